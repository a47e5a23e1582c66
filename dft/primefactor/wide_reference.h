// Plain kernels of the 512-bit builds' prime-factor engines, one per
// contract and table layout, for any radix: the leaf (first) stage from
// interleaved or split input, the twiddled stage on interleaved stage data,
// and the split outermost stage. They compute each butterfly as the
// definition, a sum over the radix's roots; the fixed radices one complex
// value at a time (they serve as the measure for the vector kernels of
// the same contracts), the generic radices above 16 with their outputs in
// vector lanes (matrix_butterfly below), the same sums in the same order.
//
// Stage data are interleaved at every length. Twiddles t(k, j) = w^(j k)
// of butterfly k and input j:
// - radices up to 16, grouped by `Lanes` butterflies (8 single, 4 double):
//   the group of butterflies Lanes c .. Lanes c + Lanes - 1 starts at
//   complex slot Lanes (m - 1) c and holds, for j = 1 .. m - 1 in turn, the
//   Lanes values t(Lanes c + l, j);
// - radices above 16, full rows: t(k, j) at slot m k + j, j = 0 .. m - 1,
//   with the direct table (m roots, then the m x m matrix of roots) for the
//   butterfly itself.
// The inverse kernels read the same tables and conjugate.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_REFERENCE_H
#define NXR_DFT_PRIMEFACTOR_WIDE_REFERENCE_H

#include <cmath>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide_reference {

inline constexpr int32_t largest_fixed = 16;

// (cos, -sin)(2 pi e/m) for every m up to 16 and e < m, rounded from long
// double to the precision.
template <class Real>
struct fixed_roots_table {
  Real re[largest_fixed + 1][largest_fixed];
  Real im[largest_fixed + 1][largest_fixed];
  fixed_roots_table() {
    const long double two_pi = 6.283185307179586476925286766559L;
    for (int32_t m = 1; m <= largest_fixed; ++m)
      for (int32_t e = 0; e < m; ++e) {
        const long double angle = two_pi * e / m;
        re[m][e] = static_cast<Real>(std::cos(angle));
        im[m][e] = static_cast<Real>(-std::sin(angle));
      }
  }
};

template <class Real>
const fixed_roots_table<Real>& fixed_roots() {
  static const fixed_roots_table<Real> table;
  return table;
}

// out_l = sum_j y_j w^(j l), w = e^(-+2 pi i/m), from the fixed table.
template <class Real, bool Forward>
inline void butterfly(const Real* y, Real* out, int32_t m, int64_t out_step) {
  const fixed_roots_table<Real>& w = fixed_roots<Real>();
  for (int32_t l = 0; l < m; ++l) {
    Real re = 0, im = 0;
    int32_t e = 0;
    for (int32_t j = 0; j < m; ++j) {
      const Real c = w.re[m][e], s = Forward ? w.im[m][e] : -w.im[m][e];
      re += y[2 * j] * c - y[2 * j + 1] * s;
      im += y[2 * j] * s + y[2 * j + 1] * c;
      e += l;
      if (e >= m) e -= m;
    }
    out[2 * l * out_step] = re;
    out[2 * l * out_step + 1] = im;
  }
}

// The generic kernels' butterfly from a direct table's matrix (entry
// (j, l) at complex slot m + j m + l), in 512-bit vectors whose lanes are
// output frequencies: row j of the matrix is contiguous in l, so each
// input point is two broadcasts and every vector of outputs one row load,
// and up to four vectors of outputs share one pass over the inputs. Each
// lane adds, for j in increasing order, the two rounded products of the
// plain sum out_l += y_j w(j, l) and their difference or sum, as the
// scalar form below them does; the inverse's conjugated root gives the
// same values through the exact identities y1 (-s) = -(y1 s),
// a - (-b) = a + b and -a + b = b - a. The last vector of a butterfly
// masks its loads and stores to the outputs that exist.
template <class Real>
struct matrix_lanes;

template <>
struct matrix_lanes<float> {
  using V = __m512;
  static constexpr int32_t complex_lanes = 8;
  static __mmask8 mask(int32_t count) { return static_cast<__mmask8>((1u << (count < 8 ? count : 8)) - 1); }
  static V load(const float* at, int32_t count) {
    return count >= 8 ? _mm512_loadu_ps(at) : _mm512_castpd_ps(_mm512_maskz_loadu_pd(mask(count), at));
  }
  static void store(float* at, V v, int32_t count) { _mm512_mask_storeu_pd(at, mask(count), _mm512_castps_pd(v)); }
  static V load(const float* at, __mmask8 lanes) { return _mm512_castpd_ps(_mm512_maskz_loadu_pd(lanes, at)); }
  static V splat(float x) { return _mm512_set1_ps(x); }
  static V zero() { return _mm512_setzero_ps(); }
  static V add(V a, V b) { return _mm512_add_ps(a, b); }
  static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
  static V swap_pairs(V a) { return _mm512_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)); }
  static V real_from_imag_from(V re, V im) { return _mm512_mask_blend_ps(0xAAAA, re, im); }
  // y w(j, l) for the root pairs w = (c, s) of the lanes: (y.re c - y.im s,
  // y.re s + y.im c), every product rounded.
  template <bool Forward>
  static V term(const float* y, V w) {
    const V a = mul(splat(y[0]), w), b = swap_pairs(mul(splat(y[1]), w));
    return Forward ? real_from_imag_from(sub(a, b), add(a, b)) : real_from_imag_from(add(a, b), sub(b, a));
  }
  // The same term from a root vector made ready once for several inputs:
  // swapping the lanes of a product by a broadcast value is the product
  // by the swapped root, exactly.
  template <bool Forward>
  struct root {
    V w, swapped;
    explicit root(V v) : w(v), swapped(swap_pairs(v)) {}
    V term(const float* y) const {
      const V a = mul(splat(y[0]), w), b = mul(splat(y[1]), swapped);
      return Forward ? real_from_imag_from(sub(a, b), add(a, b)) : real_from_imag_from(add(a, b), sub(b, a));
    }
  };
  // The generic stages' twiddle y t (the inverse y conj(t)) of the lanes'
  // points, every product rounded: (y.re c - y.im s, y.re s + y.im c).
  template <bool Forward>
  static V twiddled(V y, V t) {
    if (!Forward) t = _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(t), _mm512_set1_epi64(INT64_MIN)));
    const V a = mul(_mm512_moveldup_ps(y), t), b = mul(_mm512_movehdup_ps(y), swap_pairs(t));
    return real_from_imag_from(sub(a, b), add(a, b));
  }
};

template <>
struct matrix_lanes<double> {
  using V = __m512d;
  static constexpr int32_t complex_lanes = 4;
  static __mmask8 mask(int32_t count) { return static_cast<__mmask8>((1u << (count < 4 ? 2 * count : 8)) - 1); }
  static V load(const double* at, int32_t count) {
    return count >= 4 ? _mm512_loadu_pd(at) : _mm512_maskz_loadu_pd(mask(count), at);
  }
  static void store(double* at, V v, int32_t count) { _mm512_mask_storeu_pd(at, mask(count), v); }
  static V load(const double* at, __mmask8 lanes) { return _mm512_maskz_loadu_pd(lanes, at); }
  static V splat(double x) { return _mm512_set1_pd(x); }
  static V zero() { return _mm512_setzero_pd(); }
  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V swap_pairs(V a) { return _mm512_permute_pd(a, 0x55); }
  static V real_from_imag_from(V re, V im) { return _mm512_mask_blend_pd(0xaa, re, im); }
  // The double terms keep the values these kernels have always given:
  // one product of each part fused with the other, rounded one (forward
  // y.re c - y.im s and y.re s + y.im c with y.re's products fused; the
  // inverse y.re c + y.im s and y.im c - y.re s with the products by c
  // fused).
  template <bool Forward>
  static V term(const double* y, V w) {
    if (Forward) return _mm512_fmaddsub_pd(splat(y[0]), w, swap_pairs(mul(splat(y[1]), w)));
    const V point = _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(y))));  // (y.re, y.im)
    return _mm512_fmsubadd_pd(point, _mm512_movedup_pd(w), mul(_mm512_permute_pd(w, 0xff), swap_pairs(point)));
  }
  // The same terms from a root vector made ready once for several inputs
  // (the swapped product by a broadcast value is the product by the
  // swapped root, exactly).
  template <bool Forward>
  struct root {
    V first, second;  // forward: w and w swapped; inverse: (c, c) and (s, s)
    explicit root(V v)
        : first(Forward ? v : _mm512_movedup_pd(v)),
          second(Forward ? swap_pairs(v) : _mm512_permute_pd(v, 0xff)) {}
    V term(const double* y) const {
      if (Forward) return _mm512_fmaddsub_pd(splat(y[0]), first, mul(splat(y[1]), second));
      const V point = _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(y))));
      return _mm512_fmsubadd_pd(point, first, mul(second, swap_pairs(point)));
    }
  };
  // The twiddle as these kernels have always formed it: forward with
  // y.re's products fused, the inverse (y conj(t)) with every product
  // rounded.
  template <bool Forward>
  static V twiddled(V y, V t) {
    const V re = _mm512_movedup_pd(y), im = _mm512_permute_pd(y, 0xff);
    if (Forward) return _mm512_fmaddsub_pd(re, t, swap_pairs(mul(im, t)));
    const V conjugate = _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(t), _mm512_setr_epi64(0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN, 0, INT64_MIN)));
    const V a = mul(re, conjugate), b = mul(im, swap_pairs(conjugate));
    return real_from_imag_from(sub(a, b), add(a, b));
  }
};

// Outputs l0 .. l0 + count - 1 (count > (G - 1) lanes) of T butterflies
// on the same matrix into G vectors each; `Partial`: the last vector holds
// fewer than a vector's outputs (count not a multiple of the lanes). The
// butterflies share each row load and what the root's terms make of it,
// and the accumulators stay in registers over the rows.
template <class Real, bool Forward, int G, int T, bool Partial>
[[gnu::always_inline]] inline void matrix_group(const Real* const (&y)[T], int32_t m,
                                                const Real* matrix, int32_t l0, int32_t count,
                                                typename matrix_lanes<Real>::V (&out)[T][G]) {
  using L = matrix_lanes<Real>;
  using V = typename L::V;
  using root = typename L::template root<Forward>;
  constexpr int32_t C = L::complex_lanes;
  V sum[T][G];
#pragma GCC unroll 4
  for (int t = 0; t < T; ++t)
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) sum[t][g] = L::zero();
  const __mmask8 last = L::mask(count - C * (G - 1));
  for (int32_t j = 0; j < m; ++j) {
    const Real* row = matrix + 2 * (int64_t{j} * m + l0);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const root w(Partial && g == G - 1 ? L::load(row + 2 * C * g, last) : L::load(row + 2 * C * g, C));
#pragma GCC unroll 4
      for (int t = 0; t < T; ++t) sum[t][g] = L::add(sum[t][g], w.term(y[t] + 2 * j));
    }
  }
#pragma GCC unroll 4
  for (int t = 0; t < T; ++t)
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) out[t][g] = sum[t][g];
}

// out_l for l < m of T butterflies on one matrix: take(t, l0, count,
// vectors, n) receives the n vectors of outputs l0 .. l0 + count - 1 of
// butterfly t.
template <class Real, bool Forward, int T, class Vectors>
inline void matrix_butterflies(const Real* const (&y)[T], int32_t m, const Real* dir,
                               Vectors take) {
  using L = matrix_lanes<Real>;
  using V = typename L::V;
  constexpr int32_t C = L::complex_lanes;
  const Real* matrix = dir + 2 * int64_t{m};
  for (int32_t l0 = 0; l0 < m; l0 += 4 * C) {
    const int32_t count = m - l0 < 4 * C ? m - l0 : 4 * C;
    const auto run = [&]<int G, bool Partial>() {
      V out[T][G];
      matrix_group<Real, Forward, G, T, Partial>(y, m, matrix, l0, count, out);
      for (int t = 0; t < T; ++t) take(t, l0, count, out[t], G);
    };
    const bool partial = count % C != 0;
    switch ((count + C - 1) / C) {
      case 1: partial ? run.template operator()<1, true>() : run.template operator()<1, false>(); break;
      case 2: partial ? run.template operator()<2, true>() : run.template operator()<2, false>(); break;
      case 3: partial ? run.template operator()<3, true>() : run.template operator()<3, false>(); break;
      default: partial ? run.template operator()<4, true>() : run.template operator()<4, false>(); break;
    }
  }
}

// out_l for l < m: contiguous outputs (out_step 1) leave as masked vector
// stores, strided ones through `store(l, re, im)`.
template <class Real, bool Forward, class Vectors>
inline void matrix_butterfly_groups(const Real* y, int32_t m, const Real* dir, Vectors take) {
  using V = typename matrix_lanes<Real>::V;
  const Real* const inputs[1] = {y};
  matrix_butterflies<Real, Forward, 1>(
      inputs, m, dir,
      [&](int, int32_t l0, int32_t count, const V* out, int vectors) { take(l0, count, out, vectors); });
}

// store(l, re, im) takes output l.
template <class Real, bool Forward, class Store>
inline void matrix_butterfly(const Real* y, int32_t m, const Real* dir, Store store) {
  using L = matrix_lanes<Real>;
  using V = typename L::V;
  constexpr int32_t C = L::complex_lanes;
  matrix_butterfly_groups<Real, Forward>(y, m, dir, [&](int32_t l0, int32_t count, const V* out, int vectors) {
    alignas(64) Real values[8 * C];
    for (int g = 0; g < vectors; ++g) L::store(values + 2 * C * g, out[g], C);
    for (int32_t l = 0; l < count; ++l) store(l0 + l, values[2 * l], values[2 * l + 1]);
  });
}

template <class Real, bool Forward>
inline void matrix_butterfly(const Real* y, Real* out, int32_t m, int64_t out_step,
                             const Real* dir) {
  using L = matrix_lanes<Real>;
  using V = typename L::V;
  constexpr int32_t C = L::complex_lanes;
  if (out_step != 1) {
    matrix_butterfly<Real, Forward>(y, m, dir, [&](int32_t l, Real re, Real im) {
      out[2 * l * out_step] = re;
      out[2 * l * out_step + 1] = im;
    });
    return;
  }
  matrix_butterfly_groups<Real, Forward>(y, m, dir, [&](int32_t l0, int32_t count, const V* vectors, int n) {
    for (int g = 0; g < n; ++g) L::store(out + 2 * (l0 + C * g), vectors[g], count - C * g);
  });
}

// y * t, or y * conj(t) for the inverse.
template <class Real, bool Forward>
inline void twiddle(Real* y, const Real* t) {
  const Real c = t[0], s = Forward ? t[1] : -t[1];
  const Real re = y[0] * c - y[1] * s;
  const Real im = y[0] * s + y[1] * c;
  y[0] = re;
  y[1] = im;
}

// y_j t_j for j < m, the twiddles of one butterfly of a generic stage.
template <class Real, bool Forward>
inline void twiddle_row(Real* y, const Real* t, int32_t m) {
  using L = matrix_lanes<Real>;
  constexpr int32_t C = L::complex_lanes;
  for (int32_t j = 0; j < m; j += C)
    L::store(y + 2 * j, L::template twiddled<Forward>(L::load(y + 2 * j, m - j), L::load(t + 2 * j, m - j)), m - j);
}

template <int32_t Lanes>
inline int64_t grouped_slot(int32_t m, int64_t k, int32_t j) {
  return Lanes * int64_t{m - 1} * (k / Lanes) + Lanes * int64_t{j - 1} + k % Lanes;
}

// Leaf: for b < blocks, t < count, the DFT of the P inputs at idx[b] +
// t stride + j count stride into dst[(b count + t) P + j].
template <class Real, int32_t P, bool Forward>
void leaf(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
          const int32_t* idx) {
  Real y[2 * P];
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t) {
      const Real* x = src + 2 * (idx[b] + t * stride);
      for (int32_t j = 0; j < P; ++j) {
        y[2 * j] = x[2 * j * step];
        y[2 * j + 1] = x[2 * j * step + 1];
      }
      butterfly<Real, Forward>(y, dst + 2 * (b * count + t) * P, P, 1);
    }
}

template <class Real, int32_t P, bool Forward>
void split_leaf(const Real* src_re, const Real* src_im, int32_t stride, Real* dst, int32_t count,
                int32_t blocks, const int32_t* idx) {
  Real y[2 * P];
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t) {
      const int64_t at = idx[b] + t * stride;
      for (int32_t j = 0; j < P; ++j) {
        y[2 * j] = src_re[at + j * step];
        y[2 * j + 1] = src_im[at + j * step];
      }
      butterfly<Real, Forward>(y, dst + 2 * (b * count + t) * P, P, 1);
    }
}

// Twiddled stage: blocks consecutive sub-problems of M r values; butterfly
// k reads k + j r, multiplies j >= 1 by t(k, j) and writes k + l r; src may
// equal dst.
template <class Real, int32_t M, int32_t Lanes, bool Forward>
void stage(const Real* src, Real* dst, int32_t r, int32_t blocks, const void* twiddles) {
  const auto* tw = static_cast<const Real*>(twiddles);
  Real y[2 * M];
  const int64_t size = int64_t{M} * r;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t k = 0; k < r; ++k) {
      const Real* x = src + 2 * (b * size + k);
      for (int32_t j = 0; j < M; ++j) {
        y[2 * j] = x[2 * j * int64_t{r}];
        y[2 * j + 1] = x[2 * j * int64_t{r} + 1];
        if (j > 0) twiddle<Real, Forward>(y + 2 * j, tw + 2 * grouped_slot<Lanes>(M, k, j));
      }
      butterfly<Real, Forward>(y, dst + 2 * (b * size + k), M, r);
    }
}

// Split outermost stage: one sub-problem of M r interleaved values into
// natural-order split output.
template <class Real, int32_t M, int32_t Lanes, bool Forward>
void split_outer(const Real* src, Real* dst_re, Real* dst_im, int32_t r, const void* twiddles) {
  const auto* tw = static_cast<const Real*>(twiddles);
  Real y[2 * M], out[2 * M];
  for (int64_t k = 0; k < r; ++k) {
    for (int32_t j = 0; j < M; ++j) {
      y[2 * j] = src[2 * (k + j * int64_t{r})];
      y[2 * j + 1] = src[2 * (k + j * int64_t{r}) + 1];
      if (j > 0) twiddle<Real, Forward>(y + 2 * j, tw + 2 * grouped_slot<Lanes>(M, k, j));
    }
    butterfly<Real, Forward>(y, out, M, 1);
    for (int32_t l = 0; l < M; ++l) {
      dst_re[k + l * int64_t{r}] = out[2 * l];
      dst_im[k + l * int64_t{r}] = out[2 * l + 1];
    }
  }
}

// Generic kernels, radices above 16, one block per call. scratch holds p
// (m) complex values.
// Radices up to this many run two leaf butterflies in one pass over the
// matrix, their inputs staged on the stack (the plans of these builds stop
// at 75).
inline constexpr int32_t paired_radix_limit = 128;

// Butterflies t and t + 1 of a generic leaf, their inputs y[0] and y[1],
// into dst[(t + i) p + l].
template <class Real, bool Forward>
inline void matrix_butterfly_pair(const Real* const (&y)[2], Real* dst, int32_t p,
                                  const Real* dir) {
  using L = matrix_lanes<Real>;
  using V = typename L::V;
  constexpr int32_t C = L::complex_lanes;
  matrix_butterflies<Real, Forward, 2>(y, p, dir, [&](int t, int32_t l0, int32_t count, const V* out, int n) {
    for (int g = 0; g < n; ++g) L::store(dst + 2 * (int64_t{t} * p + l0 + C * g), out[g], count - C * g);
  });
}

// The generic leaves' walk: two butterflies a pass over the matrix while
// two remain (radices to paired_radix_limit), then one at a time; `point`
// writes input point index (t stride + j step) of the leaf into a slot as
// (re, im), from interleaved or split data.
template <class Real, bool Forward, class Point>
void generic_leaf_points(Point point, int32_t stride, Real* dst, int32_t p, int32_t count, const void* dir,
                         void* scratch) {
  auto* y = static_cast<Real*>(scratch);
  const int64_t step = int64_t{stride} * count;
  int64_t t = 0;
  if (p <= paired_radix_limit) {
    alignas(64) Real pair[2][2 * paired_radix_limit];
    const Real* const inputs[2] = {pair[0], pair[1]};
    for (; t + 2 <= count; t += 2) {
      for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < p; ++j) point(pair[i] + 2 * j, (t + i) * stride + j * step);
      matrix_butterfly_pair<Real, Forward>(inputs, dst + 2 * t * p, p, static_cast<const Real*>(dir));
    }
  }
  for (; t < count; ++t) {
    for (int32_t j = 0; j < p; ++j) point(y + 2 * j, t * stride + j * step);
    matrix_butterfly<Real, Forward>(y, dst + 2 * t * p, p, 1, static_cast<const Real*>(dir));
  }
}

template <class Real, bool Forward>
void generic_leaf(const Real* src, int32_t stride, Real* dst, int32_t p, int32_t count,
                  const void* dir, void* scratch) {
  const auto point = [src](Real* slot, int64_t at) {
    slot[0] = src[2 * at];
    slot[1] = src[2 * at + 1];
  };
  generic_leaf_points<Real, Forward>(point, stride, dst, p, count, dir, scratch);
}

template <class Real, bool Forward>
void generic_split_leaf(const Real* src_re, const Real* src_im, int32_t stride, Real* dst,
                        int32_t p, int32_t count, const void* dir, void* scratch) {
  const auto point = [src_re, src_im](Real* slot, int64_t at) {
    slot[0] = src_re[at];
    slot[1] = src_im[at];
  };
  generic_leaf_points<Real, Forward>(point, stride, dst, p, count, dir, scratch);
}

template <class Real, bool Forward>
void generic_stage(const Real* src, Real* dst, int32_t m, int32_t r, const void* dir,
                   const void* twiddles, void* scratch) {
  const auto* tw = static_cast<const Real*>(twiddles);
  auto* y = static_cast<Real*>(scratch);
  for (int64_t k = 0; k < r; ++k) {
    for (int32_t j = 0; j < m; ++j) {
      y[2 * j] = src[2 * (k + j * int64_t{r})];
      y[2 * j + 1] = src[2 * (k + j * int64_t{r}) + 1];
    }
    twiddle_row<Real, Forward>(y, tw + 2 * (int64_t{m} * k), m);
    matrix_butterfly<Real, Forward>(y, dst + 2 * k, m, r, static_cast<const Real*>(dir));
  }
}

template <class Real, bool Forward>
void generic_split_outer(const Real* src, Real* dst_re, Real* dst_im, int32_t m, int32_t r,
                         const void* dir, const void* twiddles, void* scratch) {
  const auto* tw = static_cast<const Real*>(twiddles);
  auto* y = static_cast<Real*>(scratch);
  for (int64_t k = 0; k < r; ++k) {
    for (int32_t j = 0; j < m; ++j) {
      y[2 * j] = src[2 * (k + j * int64_t{r})];
      y[2 * j + 1] = src[2 * (k + j * int64_t{r}) + 1];
    }
    twiddle_row<Real, Forward>(y, tw + 2 * (int64_t{m} * k), m);
    matrix_butterfly<Real, Forward>(y, m, static_cast<const Real*>(dir),
                                    [&](int32_t l, Real re, Real im) {
                                      dst_re[k + l * int64_t{r}] = re;
                                      dst_im[k + l * int64_t{r}] = im;
                                    });
  }
}

}  // namespace wide_reference
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
