// The fixed-radix leaves of the odd-length real double transforms in the
// SSE builds, and the scalar part of their forward stages, one output's
// two sums a vector.
//
// The leaf forms output k of a half spectrum as two sums over the
// symmetric pairs, re = x0 + sum cos(e) P_a and im = 0 + sum (-sin)(e) Q_a,
// and the radix's table keeps each root as (cos, -sin), so one 128-bit
// load of the root and one of (P_a, Q_a) give both terms and one product
// and one sum advance both: in scalar lanes the 11-point leaf ran about
// 440 instructions a transform (99 = 9 11: 3,970 of 6,080). The inverse
// alike, its (c, s) split into x_n = c + s and x_(p-n) = c - s at the end.
// Each lane does the scalar loop's operations in its order, so the bits
// are the same.
#ifndef NXR_DFT_PRIMEFACTOR_PF_REAL_LEAF_64F_H
#define NXR_DFT_PRIMEFACTOR_PF_REAL_LEAF_64F_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_roots.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace real_leaf_lanes {

#if NXR_BUILD_VECTOR_BITS == 128

using V = simd::f64x2;

// The radices that run so. The leaves of 3 and 5, with one or two pairs,
// ran 3 to 7 % slower in this form (real 75 and 81): their few sums cost
// less than putting the pairs together.
template <int32_t P>
inline constexpr bool takes = P >= 7;

// The half spectrum of P reals x[n step] into out: its real value at
// out[0], complex value k at out + 2 k spread - 1 (spread 1: out[0..P)).
template <int32_t P>
[[gnu::always_inline]] inline void forward(const double* x, int64_t step, double* out,
                                           int64_t spread = 1) {
  constexpr int32_t h = (P - 1) / 2;
  const double* w = fixed_roots<P>();
  const double x0 = x[0];
  double sum = x0;
  V pairs[h];
#pragma GCC unroll 8
  for (int32_t a = 1; a <= h; ++a) {
    const double hi = x[(P - a) * step], lo = x[a * step];
    const double plus = lo + hi;
    pairs[a - 1] = _mm_setr_pd(plus, lo - hi);
    sum += plus;
  }
#pragma GCC unroll 8
  for (int32_t k = 1; k <= h; ++k) {
    V acc = _mm_setr_pd(x0, 0.0);
    int32_t e = 0;
#pragma GCC unroll 8
    for (int32_t a = 1; a <= h; ++a) {
      e += k;
      if (e >= P) e -= P;
      acc = simd::mul_add(simd::load<V>(w + 2 * e), pairs[a - 1], acc);
    }
    simd::store(out + 2 * k * spread - 1, acc);
  }
  out[0] = sum;
}

// P reals x[n step] from the half spectrum in, laid out as forward's.
template <int32_t P>
[[gnu::always_inline]] inline void inverse(const double* in, double* x, int64_t step,
                                           int64_t spread = 1) {
  constexpr int32_t h = (P - 1) / 2;
  const double* w = fixed_roots<P>();
  const double r0 = in[0];
  double sum = r0;
  V pairs[h];
#pragma GCC unroll 8
  for (int32_t k = 1; k <= h; ++k) {
    pairs[k - 1] = simd::mul(simd::splat<V>(2.0), simd::load<V>(in + 2 * k * spread - 1));
    sum += _mm_cvtsd_f64(pairs[k - 1]);
  }
#pragma GCC unroll 8
  for (int32_t n = 1; n <= h; ++n) {
    V acc = _mm_setr_pd(r0, 0.0);
    int32_t e = 0;
#pragma GCC unroll 8
    for (int32_t k = 1; k <= h; ++k) {
      e += n;
      if (e >= P) e -= P;
      acc = simd::mul_add(simd::load<V>(w + 2 * e), pairs[k - 1], acc);
    }
    const double c = _mm_cvtsd_f64(acc), s = _mm_cvtsd_f64(_mm_unpackhi_pd(acc, acc));
    x[n * step] = c + s;
    x[(P - n) * step] = c - s;
  }
  x[0] = sum;
}

// The root (c, s) as (c, c) and (s, s): SSE2 (def) has no duplicating
// load.
[[gnu::always_inline]] inline void duplicated(const double* root, V& c, V& s) {
#if NXR_BUILD_CODE == 0
  const V both = simd::load<V>(root);
  c = _mm_unpacklo_pd(both, both);
  s = _mm_unpackhi_pd(both, both);
#else
  c = _mm_loaddup_pd(root);
  s = _mm_loaddup_pd(root + 1);
#endif
}

// v (w_re, w_im) times the root (c, s) of the stage's twiddle row as the
// scalar column forms it: (c re - s im, c im + s re).
[[gnu::always_inline]] inline V rotate(V v, const double* root) {
  V c, s;
  duplicated(root, c, s);
  const V cross = simd::mul(s, simd::swap_pairs(v));
  return simd::add(simd::mul(c, v), simd::flip_signs(cross, simd::real_sign_mask(v)));
}

// The forward stage's scalar part over one block (stage_forward of
// pf_real_kernels.h from column `from`, fixed radix M, twiddle rows of M -
// 1 roots): column 0 of reals as a leaf at stride r, then each column j
// with its complex values whole, A and T of output q in one vector each
// (real 77 = 7 11: 2,776 -> 2,451 instructions, 9 % less time; 385, 539
// and 1155 alike). The vector columns leave one column a block to this
// part wherever (r - 1)/2 is odd.
template <int32_t M>
[[gnu::always_inline]] inline void stage_columns(const double* src, double* dst, int32_t r,
                                                 const double* tw, int32_t from) {
  constexpr int32_t h = (M - 1) / 2;
  const double* w = fixed_roots<M>();
  forward<M>(src, r, dst, r);
  for (int32_t j = from; j <= (r - 1) / 2; ++j) {
    const double* row = tw + 2 * (int64_t{j} * (M - 1) - 1);
    const V z0 = simd::load<V>(src + 2 * j - 1);
    V a0 = z0;
    V plus[h], minus[h];
#pragma GCC unroll 8
    for (int32_t a = 1; a <= h; ++a) {
      const V lo = rotate(simd::load<V>(src + int64_t{a} * r + 2 * j - 1), row + 2 * a);
      const V hi = rotate(simd::load<V>(src + int64_t{M - a} * r + 2 * j - 1), row + 2 * (M - a));
      plus[a - 1] = simd::add(lo, hi);
      minus[a - 1] = simd::sub(lo, hi);
    }
#pragma GCC unroll 8
    for (int32_t a = 1; a <= h; ++a) a0 = simd::add(a0, plus[a - 1]);
#pragma GCC unroll 8
    for (int32_t q = 1; q <= h; ++q) {
      V sums = z0, turns = simd::splat<V>(0.0);
      int32_t e = 0;
#pragma GCC unroll 8
      for (int32_t a = 1; a <= h; ++a) {
        e += q;
        if (e >= M) e -= M;
        V c, s;
        duplicated(w + 2 * e, c, s);
        sums = simd::mul_add(c, plus[a - 1], sums);
        turns = simd::mul_add(s, minus[a - 1], turns);
      }
      const int64_t up = j + int64_t{q} * r, mirror = int64_t{q} * r - j;
      const V swapped = simd::swap_pairs(turns);
      // (a_re - t_im, a_im + t_re), and the mirror's conjugate (a_re +
      // t_im, t_re - a_im).
      simd::store(dst + 2 * up - 1,
                  simd::add(sums, simd::flip_signs(swapped, simd::real_sign_mask(sums))));
      simd::store(dst + 2 * mirror - 1,
                  simd::add(simd::flip_signs(sums, simd::imag_sign_mask(sums)), swapped));
    }
    simd::store(dst + 2 * j - 1, a0);
  }
}

// v times the conjugate of the root (c, s), loaded as rotate() loads it:
// (c re + s im, c im - s re), as the inverse stage's scalar column forms
// it.
[[gnu::always_inline]] inline V rotate_back(V v, const double* root) {
  V c, s;
  duplicated(root, c, s);
  const V cross = simd::mul(s, simd::swap_pairs(v));
  return simd::add(simd::mul(c, v), simd::flip_signs(cross, simd::imag_sign_mask(v)));
}

// The inverse stage's scalar part over one block (stage_inverse from
// column `from`), as stage_columns does the forward one's (inverse real
// 77, 385 and 1155 8 to 11 % less time).
template <int32_t M>
[[gnu::always_inline]] inline void stage_columns_inverse(const double* src, double* dst, int32_t r,
                                                         const double* tw, int32_t from) {
  constexpr int32_t h = (M - 1) / 2;
  const double* w = fixed_roots<M>();
  inverse<M>(src, dst, r, r);
  for (int32_t j = from; j <= (r - 1) / 2; ++j) {
    const double* row = tw + 2 * (int64_t{j} * (M - 1) - 1);
    const V u0 = simd::load<V>(src + 2 * j - 1);
    V v0 = u0;
    V plus[h], minus[h];
#pragma GCC unroll 8
    for (int32_t q = 1; q <= h; ++q) {
      const int64_t up = j + int64_t{q} * r, mirror = int64_t{q} * r - j;
      // U_(M-q) = conj(X[q r - j]).
      const V lo = simd::load<V>(src + 2 * up - 1);
      const V hi = simd::flip_signs(simd::load<V>(src + 2 * mirror - 1), simd::imag_sign_mask(lo));
      plus[q - 1] = simd::add(lo, hi);
      minus[q - 1] = simd::sub(lo, hi);
      v0 = simd::add(v0, plus[q - 1]);
    }
#pragma GCC unroll 8
    for (int32_t t = 1; t <= h; ++t) {
      V sums = u0, turns = simd::splat<V>(0.0);
      int32_t e = 0;
#pragma GCC unroll 8
      for (int32_t q = 1; q <= h; ++q) {
        e += t;
        if (e >= M) e -= M;
        V c, s;
        duplicated(w + 2 * e, c, s);
        sums = simd::mul_add(c, plus[q - 1], sums);
        turns = simd::mul_add(s, minus[q - 1], turns);
      }
      const V swapped = simd::swap_pairs(turns);
      // V_t = (e_re + t_im, e_im - t_re), V_(M-t) = (e_re - t_im, e_im + t_re).
      const V lower = simd::add(sums, simd::flip_signs(swapped, simd::imag_sign_mask(sums)));
      const V upper = simd::add(sums, simd::flip_signs(swapped, simd::real_sign_mask(sums)));
      simd::store(dst + int64_t{t} * r + 2 * j - 1, rotate_back(lower, row + 2 * t));
      simd::store(dst + int64_t{M - t} * r + 2 * j - 1, rotate_back(upper, row + 2 * (M - t)));
    }
    simd::store(dst + 2 * j - 1, v0);
  }
}

// fixed_leaf_forward's and fixed_leaf_inverse's loops over these.
template <int32_t P>
void leaf_forward(const double* src, int32_t stride, double* dst, int32_t count, int32_t blocks,
                  const int32_t* idx) {
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t)
      forward<P>(src + idx[b] + t * stride, step, dst + (b * count + t) * P);
}

template <int32_t P>
void leaf_inverse(const double* src, int32_t stride, double* dst, int32_t count, int32_t blocks,
                  const int32_t* idx) {
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t)
      inverse<P>(src + (b * count + t) * P, dst + idx[b] + t * stride, step);
}

#endif

}  // namespace real_leaf_lanes
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
