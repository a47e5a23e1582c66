// Real-data radix kernels of the prime-factor engines, written once over
// the precision: every spectrum they read or write is the half spectrum of
// an odd length n in n reals (X_0, then re X_k, im X_k for k = 1..(n-1)/2),
// so real data stays real through every stage and no full complex array
// exists.
//
// A weight of index e is the root (cos, -sin)(2 pi e/p): one load from the
// radix's constant table (fixed radices, whose loops the compiler unrolls
// at the constant radix) or from the level's direct table (generic
// radices). Sums are formed on the symmetric pair sums and differences, one
// multiply-add per pair and output, fused in the builds that fuse.
#ifndef NXR_DFT_PRIMEFACTOR_PF_REAL_KERNELS_H
#define NXR_DFT_PRIMEFACTOR_PF_REAL_KERNELS_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_real_leaf_64f.h"
#include "dft/primefactor/pf_roots.h"

// The vector types carry alignment attributes that template arguments drop;
// only their identity matters here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace real_kernels {

// Roots of one radix, either a double constant table or a direct table of
// the engine's precision; both hold (cos, -sin) pairs from index 0.
template <class Table>
struct roots {
  const Table* table;
  template <class Real>
  Real re(int32_t e) const { return static_cast<Real>(table[2 * e]); }
  template <class Real>
  Real im(int32_t e) const { return static_cast<Real>(table[2 * e + 1]); }
};

// Radix known at compile time (Fixed > 0) or taken from the call.
template <int32_t Fixed>
struct radix_of {
  int32_t value;
  constexpr int32_t get() const { return Fixed > 0 ? Fixed : value; }
};

// The half spectrum of p reals x[n step], n < p, into out[0..p).
// pairs: 2 h reals.
template <class Real, int32_t Fixed, class Table>
inline void leaf_forward(const Real* x, int64_t step, Real* out, radix_of<Fixed> radix,
                         roots<Table> w, Real* pairs) {
  const int32_t p = radix.get(), h = (p - 1) / 2;
  const Real x0 = x[0];
  Real sum = x0;
  for (int32_t a = 1; a <= h; ++a) {
    const Real hi = x[(p - a) * step], lo = x[a * step];
    pairs[2 * a - 2] = lo + hi;
    pairs[2 * a - 1] = lo - hi;
    sum += pairs[2 * a - 2];
  }
  for (int32_t k = 1; k <= h; ++k) {
    Real re = x0, im = 0;
    int32_t e = 0;
    for (int32_t a = 1; a <= h; ++a) {
      e += k;
      if (e >= p) e -= p;
      re = simd::mul_add(w.template re<Real>(e), pairs[2 * a - 2], re);
      im = simd::mul_add(w.template im<Real>(e), pairs[2 * a - 1], im);
    }
    out[2 * k - 1] = re;
    out[2 * k] = im;
  }
  out[0] = sum;
}

// p reals x[n step] from the half spectrum in[0..p). pairs: 2 h reals.
template <class Real, int32_t Fixed, class Table>
inline void leaf_inverse(const Real* in, Real* x, int64_t step, radix_of<Fixed> radix,
                         roots<Table> w, Real* pairs) {
  const int32_t p = radix.get(), h = (p - 1) / 2;
  const Real r0 = in[0];
  Real sum = r0;
  for (int32_t k = 1; k <= h; ++k) {
    pairs[2 * k - 2] = 2 * in[2 * k - 1];
    pairs[2 * k - 1] = 2 * in[2 * k];
    sum += pairs[2 * k - 2];
  }
  for (int32_t n = 1; n <= h; ++n) {
    // c = sum 2 R_k cos, s = sum 2 I_k (-sin): x_n = c + s, x_(p-n) = c - s.
    Real c = r0, s = 0;
    int32_t e = 0;
    for (int32_t k = 1; k <= h; ++k) {
      e += n;
      if (e >= p) e -= p;
      c = simd::mul_add(w.template re<Real>(e), pairs[2 * k - 2], c);
      s = simd::mul_add(w.template im<Real>(e), pairs[2 * k - 1], s);
    }
    x[n * step] = c + s;
    x[(p - n) * step] = c - s;
  }
  x[0] = sum;
}

// Complex value k (1 <= k) of a half spectrum.
template <class Real>
struct half_spectrum {
  Real* data;
  Real& re(int64_t k) const { return data[2 * k - 1]; }
  Real& im(int64_t k) const { return data[2 * k]; }
};

// Columns j ... j + L - 1 of a fixed-radix stage, one column per lane of V
// (the build's widest vector, 256 bits in the 512-bit builds too, whose
// stages of 3 and 5 have kernels of their own): each lane runs the
// operations of the column loops below in their order, so the results are
// those of the scalar loops bit for bit.
#if NXR_BUILD_VECTOR_BITS >= 256
template <class Real>
using stage_vector = std::conditional_t<std::is_same_v<Real, float>, simd::f32x8, simd::f64x4>;
#else
template <class Real>
using stage_vector = std::conditional_t<std::is_same_v<Real, float>, simd::f32x4, simd::f64x2>;
#endif

template <class V, class Real>
[[gnu::always_inline]] inline void load_parts(const Real* at, V& re, V& im) {
  simd::deinterleave(simd::load<V>(at), simd::load<V>(at + simd::lanes_of<V>), re, im);
}

template <class V, class Real>
[[gnu::always_inline]] inline void load_row_lanes(const Real* at, int64_t step, V& c, V& s) {
#if NXR_BUILD_VECTOR_BITS == 128
  if constexpr (std::is_same_v<V, simd::f64x2>) {
    // Each lane's twiddle whole, then split.
    simd::deinterleave(simd::load<V>(at), simd::load<V>(at + step), c, s);
  } else {
    // Each twiddle's two floats as one 8-byte half (see the 256-bit form).
    const simd::f64x2 low = simd::load_high_half(simd::load_low_half(at), at + step);
    const simd::f64x2 high = simd::load_high_half(simd::load_low_half(at + 2 * step), at + 3 * step);
    simd::deinterleave(_mm_castpd_ps(low), _mm_castpd_ps(high), c, s);
  }
#else
  if constexpr (std::is_same_v<V, simd::f64x4>) {
    simd::load_complex_lanes(at, at + step, at + 2 * step, at + 3 * step, c, s);
  } else if constexpr (std::is_same_v<V, simd::f32x8>) {
    // Each twiddle's two floats as one 8-byte value, four per half, split
    // by one deinterleave (half the loads of two strided gathers).
    auto pair_at = [at, step](int64_t l) {
      double bits;
      std::memcpy(&bits, at + l * step, sizeof bits);
      return bits;
    };
    const simd::f64x4 low{pair_at(0), pair_at(1), pair_at(2), pair_at(3)};
    const simd::f64x4 high{pair_at(4), pair_at(5), pair_at(6), pair_at(7)};
    simd::deinterleave((V)low, (V)high, c, s);
  } else {
    c = simd::load_strided<V>(at, step);
    s = simd::load_strided<V>(at + 1, step);
  }
#endif
}

template <class V, class Real>
[[gnu::always_inline]] inline void store_parts(Real* at, V re, V im) {
  V low, high;
  simd::interleave(re, im, low, high);
  simd::store(at, low);
  simd::store(at + simd::lanes_of<V>, high);
}

// The complex values of the lanes in reverse order (lane L - 1 first).
template <class V>
[[gnu::always_inline]] inline V reverse_complex(V v) {
  if constexpr (std::is_same_v<V, simd::f64x2>) {
    return v;
  } else if constexpr (std::is_same_v<V, simd::f32x4>) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
  }
#if NXR_BUILD_VECTOR_BITS >= 256
  else if constexpr (std::is_same_v<V, simd::f64x4>) {
    return simd::high_halves(v, simd::low_halves(v, v));
  } else {
    // Complex floats as doubles: exchange the halves, then the pairs.
    const simd::f64x4 d = (simd::f64x4)v;
    return (V)simd::swap_pairs(simd::high_halves(d, simd::low_halves(d, d)));
  }
#endif
}

// Lane l to the complex value at `last` - l (the mirrored columns), as two
// whole vectors in memory order.
template <class V, class Real>
[[gnu::always_inline]] inline void store_parts_reversed(Real* last, V re, V im) {
  constexpr int L = simd::lanes_of<V>;
  V low, high;
  simd::interleave(re, im, low, high);
  simd::store(last - 2 * (L - 1), reverse_complex(high));
  simd::store(last - 2 * (L - 1) + L, reverse_complex(low));
}

// Lane l from the complex value at `last` - l, as store_parts_reversed
// writes them.
template <class V, class Real>
[[gnu::always_inline]] inline void load_parts_reversed(const Real* last, V& re, V& im) {
  constexpr int L = simd::lanes_of<V>;
  const V low = simd::load<V>(last - 2 * (L - 1)), high = simd::load<V>(last - 2 * (L - 1) + L);
  simd::deinterleave(reverse_complex(high), reverse_complex(low), re, im);
}

// Output q of an odd radix-M column from the sums and differences of its
// mirrored input pairs: the cosine part base + sum c_e sums[a], the sine
// part sum s_e diffs[a], e = a q mod M, accumulated in a's order (both
// directions use it; they differ in how they form the pairs and combine
// the two parts).
template <class V, class Real, int32_t M>
[[gnu::always_inline]] inline void rotated_sums(roots<double> w, int32_t q, V base_re, V base_im,
                                                const V (&sum_re)[(M - 1) / 2],
                                                const V (&sum_im)[(M - 1) / 2],
                                                const V (&diff_re)[(M - 1) / 2],
                                                const V (&diff_im)[(M - 1) / 2], V& cos_re,
                                                V& cos_im, V& sin_re, V& sin_im) {
  cos_re = base_re;
  cos_im = base_im;
  sin_re = simd::splat<V>(Real(0));
  sin_im = simd::splat<V>(Real(0));
  int32_t e = 0;
#pragma GCC unroll 8
  for (int32_t a = 1; a <= (M - 1) / 2; ++a) {
    e += q;
    if (e >= M) e -= M;
    const V c = simd::splat<V>(w.template re<Real>(e));
    const V s = simd::splat<V>(w.template im<Real>(e));
    cos_re = simd::mul_add(c, sum_re[a - 1], cos_re);
    cos_im = simd::mul_add(c, sum_im[a - 1], cos_im);
    sin_re = simd::mul_add(s, diff_re[a - 1], sin_re);
    sin_im = simd::mul_add(s, diff_im[a - 1], sin_im);
  }
}

template <class V, class Real, int32_t M>
[[gnu::always_inline]] inline void stage_forward_columns(const Real* src, Real* dst, int32_t r,
                                                         roots<double> w, const Real* tw,
                                                         int32_t j) {
  constexpr int32_t h = (M - 1) / 2;
  constexpr int64_t per_row = M - 1;
  const Real* row = tw + 2 * (int64_t{j} * per_row - 1);
  auto z = [&](int32_t t, V& re, V& im) {
    V y_re, y_im, c, s;
    load_parts(src + int64_t{t} * r + 2 * j - 1, y_re, y_im);
    load_row_lanes(row + 2 * t, 2 * per_row, c, s);
    re = simd::neg_mul_add(s, y_im, simd::mul(c, y_re));
    im = simd::mul_add(s, y_re, simd::mul(c, y_im));
  };
  V z0_re, z0_im;
  load_parts(src + 2 * j - 1, z0_re, z0_im);
  V a0_re = z0_re, a0_im = z0_im;
  V sum_re[h], sum_im[h], diff_re[h], diff_im[h];
#pragma GCC unroll 8
  for (int32_t a = 1; a <= h; ++a) {
    V lo_re, lo_im, hi_re, hi_im;
    z(a, lo_re, lo_im);
    z(M - a, hi_re, hi_im);
    sum_re[a - 1] = simd::add(lo_re, hi_re);
    sum_im[a - 1] = simd::add(lo_im, hi_im);
    diff_re[a - 1] = simd::sub(lo_re, hi_re);
    diff_im[a - 1] = simd::sub(lo_im, hi_im);
    a0_re = simd::add(a0_re, sum_re[a - 1]);
    a0_im = simd::add(a0_im, sum_im[a - 1]);
  }
#pragma GCC unroll 8
  for (int32_t q = 1; q <= h; ++q) {
    V a_re, a_im, t_re, t_im;
    rotated_sums<V, Real, M>(w, q, z0_re, z0_im, sum_re, sum_im, diff_re, diff_im, a_re, a_im,
                             t_re, t_im);
    const int64_t up = j + int64_t{q} * r, mirror = int64_t{q} * r - j;
    store_parts(dst + 2 * up - 1, simd::sub(a_re, t_im), simd::add(a_im, t_re));
    store_parts_reversed(dst + 2 * mirror - 1, simd::add(a_re, t_im), simd::sub(t_re, a_im));
  }
  store_parts(dst + 2 * int64_t{j} - 1, a0_re, a0_im);
}

template <class V, class Real, int32_t M>
[[gnu::always_inline]] inline void stage_inverse_columns(const Real* src, Real* dst, int32_t r,
                                                         roots<double> w, const Real* tw,
                                                         int32_t j) {
  constexpr int32_t h = (M - 1) / 2;
  constexpr int64_t per_row = M - 1;
  const Real* row = tw + 2 * (int64_t{j} * per_row - 1);
  V u0_re, u0_im;
  load_parts(src + 2 * j - 1, u0_re, u0_im);
  V v0_re = u0_re, v0_im = u0_im;
  V sum_re[h], sum_im[h], diff_re[h], diff_im[h];
#pragma GCC unroll 8
  for (int32_t q = 1; q <= h; ++q) {
    const int64_t up = j + int64_t{q} * r, mirror = int64_t{q} * r - j;
    V lo_re, lo_im, hi_re, hi_im;
    load_parts(src + 2 * up - 1, lo_re, lo_im);
    load_parts_reversed(src + 2 * mirror - 1, hi_re, hi_im);
    hi_im = simd::neg(hi_im);
    sum_re[q - 1] = simd::add(lo_re, hi_re);
    sum_im[q - 1] = simd::add(lo_im, hi_im);
    diff_re[q - 1] = simd::sub(lo_re, hi_re);
    diff_im[q - 1] = simd::sub(lo_im, hi_im);
    v0_re = simd::add(v0_re, sum_re[q - 1]);
    v0_im = simd::add(v0_im, sum_im[q - 1]);
  }
  auto put = [&](int32_t t, V re, V im) {
    V c, s;
    load_row_lanes(row + 2 * t, 2 * per_row, c, s);
    store_parts(dst + int64_t{t} * r + 2 * j - 1, simd::mul_add(s, im, simd::mul(c, re)),
                simd::neg_mul_add(s, re, simd::mul(c, im)));
  };
#pragma GCC unroll 8
  for (int32_t t = 1; t <= h; ++t) {
    V e_re, e_im, t_re, t_im;
    rotated_sums<V, Real, M>(w, t, u0_re, u0_im, sum_re, sum_im, diff_re, diff_im, e_re, e_im,
                             t_re, t_im);
    put(t, simd::add(e_re, t_im), simd::sub(e_im, t_re));
    put(M - t, simd::sub(e_re, t_im), simd::add(e_im, t_re));
  }
  store_parts(dst + 2 * int64_t{j} - 1, v0_re, v0_im);
}

// One block: the M half spectra of length r at src + t r merge into the
// half spectrum of length M r at dst. tw: row j of per_row complex
// twiddles w^(j t) from t = first. pairs: 4 h reals.
// Columns 1 ... from - 1 are left to the caller (the vector columns).
template <class Real, int32_t Fixed, class Table>
[[gnu::always_inline]] inline void stage_forward(const Real* src, Real* dst, radix_of<Fixed> radix, int32_t r, roots<Table> w,
                   const Real* tw, int32_t first, Real* pairs, int32_t from = 1) {
  const int32_t m = radix.get(), h = (m - 1) / 2;
  const int64_t per_row = m - first;
  half_spectrum<Real> out{dst};
  // Column 0 holds reals: the leaf's butterfly at stride r.
  {
    const Real y0 = src[0];
    Real sum = y0;
    for (int32_t a = 1; a <= h; ++a) {
      const Real lo = src[int64_t{a} * r], hi = src[int64_t{m - a} * r];
      pairs[2 * a - 2] = lo + hi;
      pairs[2 * a - 1] = lo - hi;
      sum += pairs[2 * a - 2];
    }
    for (int32_t q = 1; q <= h; ++q) {
      Real re = y0, im = 0;
      int32_t e = 0;
      for (int32_t a = 1; a <= h; ++a) {
        e += q;
        if (e >= m) e -= m;
        re = simd::mul_add(w.template re<Real>(e), pairs[2 * a - 2], re);
        im = simd::mul_add(w.template im<Real>(e), pairs[2 * a - 1], im);
      }
      out.re(int64_t{q} * r) = re;
      out.im(int64_t{q} * r) = im;
    }
    dst[0] = sum;
  }
  for (int32_t j = from; j <= (r - 1) / 2; ++j) {
    const Real* row = tw + 2 * (int64_t{j} * per_row - first);
    auto z = [&](int32_t t, Real& re, Real& im) {
      const Real y_re = src[int64_t{t} * r + 2 * j - 1], y_im = src[int64_t{t} * r + 2 * j];
      const Real c = row[2 * t], s = row[2 * t + 1];
      re = simd::neg_mul_add(s, y_im, c * y_re);
      im = simd::mul_add(s, y_re, c * y_im);
    };
    const Real z0_re = src[2 * j - 1], z0_im = src[2 * j];
    Real a0_re = z0_re, a0_im = z0_im;
    for (int32_t a = 1; a <= h; ++a) {
      Real lo_re, lo_im, hi_re, hi_im;
      z(a, lo_re, lo_im);
      z(m - a, hi_re, hi_im);
      Real* pair = pairs + 4 * (a - 1);
      pair[0] = lo_re + hi_re;
      pair[1] = lo_im + hi_im;
      pair[2] = lo_re - hi_re;
      pair[3] = lo_im - hi_im;
      a0_re += pair[0];
      a0_im += pair[1];
    }
    for (int32_t q = 1; q <= h; ++q) {
      // A = Z_0 + sum cos S_a; T = sum (-sin) D_a; V_q = A + i T, V_(M-q) = A - i T.
      Real a_re = z0_re, a_im = z0_im, t_re = 0, t_im = 0;
      int32_t e = 0;
      for (int32_t a = 1; a <= h; ++a) {
        e += q;
        if (e >= m) e -= m;
        const Real c = w.template re<Real>(e), s = w.template im<Real>(e);
        const Real* pair = pairs + 4 * (a - 1);
        a_re = simd::mul_add(c, pair[0], a_re);
        a_im = simd::mul_add(c, pair[1], a_im);
        t_re = simd::mul_add(s, pair[2], t_re);
        t_im = simd::mul_add(s, pair[3], t_im);
      }
      const int64_t up = j + int64_t{q} * r, mirror = int64_t{q} * r - j;
      out.re(up) = a_re - t_im;
      out.im(up) = a_im + t_re;
      // V_(M-q) sits in the upper half: stored as its conjugate mirror.
      out.re(mirror) = a_re + t_im;
      out.im(mirror) = t_re - a_im;
    }
    out.re(j) = a0_re;
    out.im(j) = a0_im;
  }
}

// One block, the reverse: the half spectrum of length M r at src splits
// into the M half spectra of length r at dst + t r.
template <class Real, int32_t Fixed, class Table>
[[gnu::always_inline]] inline void stage_inverse(const Real* src, Real* dst, radix_of<Fixed> radix, int32_t r, roots<Table> w,
                   const Real* tw, int32_t first, Real* pairs, int32_t from = 1) {
  const int32_t m = radix.get(), h = (m - 1) / 2;
  const int64_t per_row = m - first;
  half_spectrum<Real> in{const_cast<Real*>(src)};
  {
    const Real x0 = src[0];
    Real sum = x0;
    for (int32_t q = 1; q <= h; ++q) {
      pairs[2 * q - 2] = 2 * in.re(int64_t{q} * r);
      pairs[2 * q - 1] = 2 * in.im(int64_t{q} * r);
      sum += pairs[2 * q - 2];
    }
    for (int32_t t = 1; t <= h; ++t) {
      Real c = x0, s = 0;
      int32_t e = 0;
      for (int32_t q = 1; q <= h; ++q) {
        e += t;
        if (e >= m) e -= m;
        c = simd::mul_add(w.template re<Real>(e), pairs[2 * q - 2], c);
        s = simd::mul_add(w.template im<Real>(e), pairs[2 * q - 1], s);
      }
      dst[int64_t{t} * r] = c + s;
      dst[int64_t{m - t} * r] = c - s;
    }
    dst[0] = sum;
  }
  for (int32_t j = from; j <= (r - 1) / 2; ++j) {
    const Real* row = tw + 2 * (int64_t{j} * per_row - first);
    const Real u0_re = in.re(j), u0_im = in.im(j);
    Real v0_re = u0_re, v0_im = u0_im;
    for (int32_t q = 1; q <= h; ++q) {
      const int64_t up = j + int64_t{q} * r, mirror = int64_t{q} * r - j;
      // U_(M-q) = conj(X[q r - j]).
      const Real lo_re = in.re(up), lo_im = in.im(up);
      const Real hi_re = in.re(mirror), hi_im = -in.im(mirror);
      Real* pair = pairs + 4 * (q - 1);
      pair[0] = lo_re + hi_re;
      pair[1] = lo_im + hi_im;
      pair[2] = lo_re - hi_re;
      pair[3] = lo_im - hi_im;
      v0_re += pair[0];
      v0_im += pair[1];
    }
    auto put = [&](int32_t t, Real re, Real im) {
      // Y_t[j] = conj(w^(j t)) V_t.
      const Real c = row[2 * t], s = row[2 * t + 1];
      dst[int64_t{t} * r + 2 * j - 1] = simd::mul_add(s, im, c * re);
      dst[int64_t{t} * r + 2 * j] = simd::neg_mul_add(s, re, c * im);
    };
    for (int32_t t = 1; t <= h; ++t) {
      // E = U_0 + sum cos P_q; T = sum (-sin) Q_q; V_t = E - i T, V_(M-t) = E + i T.
      Real e_re = u0_re, e_im = u0_im, t_re = 0, t_im = 0;
      int32_t e = 0;
      for (int32_t q = 1; q <= h; ++q) {
        e += t;
        if (e >= m) e -= m;
        const Real c = w.template re<Real>(e), s = w.template im<Real>(e);
        const Real* pair = pairs + 4 * (q - 1);
        e_re = simd::mul_add(c, pair[0], e_re);
        e_im = simd::mul_add(c, pair[1], e_im);
        t_re = simd::mul_add(s, pair[2], t_re);
        t_im = simd::mul_add(s, pair[3], t_im);
      }
      put(t, e_re + t_im, e_im - t_re);
      put(m - t, e_re - t_im, e_im + t_re);
    }
    dst[2 * j - 1] = v0_re;
    dst[2 * j] = v0_im;
  }
}

// The exported shapes. Fixed leaf: for b < blocks, t < count, transform
// b count + t reads (forward) or writes (inverse) the reals at idx[b] +
// t stride + n stride count and owns the half spectrum at (b count + t) p.
template <class Real, int32_t P>
void fixed_leaf_forward(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
                        const int32_t* idx) {
#if NXR_BUILD_VECTOR_BITS == 128
  if constexpr (std::is_same_v<Real, double> && real_leaf_lanes::takes<P>) {
    real_leaf_lanes::leaf_forward<P>(src, stride, dst, count, blocks, idx);
    return;
  }
#endif
  Real pairs[P - 1];
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t)
      leaf_forward(src + idx[b] + t * stride, step, dst + (b * count + t) * P, radix_of<P>{P},
                   roots<double>{fixed_roots<P>()}, pairs);
}

template <class Real, int32_t P>
void fixed_leaf_inverse(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
                        const int32_t* idx) {
#if NXR_BUILD_VECTOR_BITS == 128
  if constexpr (std::is_same_v<Real, double> && real_leaf_lanes::takes<P>) {
    real_leaf_lanes::leaf_inverse<P>(src, stride, dst, count, blocks, idx);
    return;
  }
#endif
  Real pairs[P - 1];
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t)
      leaf_inverse(src + (b * count + t) * P, dst + idx[b] + t * stride, step, radix_of<P>{P},
                   roots<double>{fixed_roots<P>()}, pairs);
}

// Generic leaf: one block of count transforms of radix p.
template <class Real>
void generic_leaf_forward(const Real* src, int32_t stride, Real* dst, int32_t p, int32_t count,
                          const void* direct, void* scratch) {
  const int64_t step = int64_t{stride} * count;
  for (int64_t t = 0; t < count; ++t)
    leaf_forward(src + t * stride, step, dst + t * p, radix_of<0>{p},
                 roots<Real>{static_cast<const Real*>(direct)}, static_cast<Real*>(scratch));
}

template <class Real>
void generic_leaf_inverse(const Real* src, int32_t stride, Real* dst, int32_t p, int32_t count,
                          const void* direct, void* scratch) {
  const int64_t step = int64_t{stride} * count;
  for (int64_t t = 0; t < count; ++t)
    leaf_inverse(src + t * p, dst + t * stride, step, radix_of<0>{p},
                 roots<Real>{static_cast<const Real*>(direct)}, static_cast<Real*>(scratch));
}

// The whole vector groups of one block's columns from 1; the first column
// left to the scalar loop. A function of its own: inlined, its registers and
// invariants made the scalar loop's setup dearer by some 80 instructions a
// call, which short stages (a few columns, no group) paid in full.
template <class Real, int32_t M, bool Forward>
[[gnu::noinline]] int32_t vector_columns(const Real* src, Real* dst, int32_t r, int32_t blocks,
                                         const Real* tw) {
  using V = stage_vector<Real>;
  constexpr int32_t L = simd::lanes_of<V>;
  const int64_t size = int64_t{M} * r;
  const int32_t end = 1 + (r - 1) / 2 / L * L;
  for (int64_t b = 0; b < blocks; ++b)
    for (int32_t j = 1; j < end; j += L) {
      if constexpr (Forward)
        stage_forward_columns<V, Real, M>(src + b * size, dst + b * size, r,
                                          roots<double>{fixed_roots<M>()}, tw, j);
      else
        stage_inverse_columns<V, Real, M>(src + b * size, dst + b * size, r,
                                          roots<double>{fixed_roots<M>()}, tw, j);
    }
  return end;
}

// Fixed stage: blocks consecutive blocks of M r reals in both arrays, every
// block reading the same twiddle rows (M - 1 per row).
template <class Real, int32_t M, bool Forward>
[[gnu::always_inline]] inline void scalar_columns(const Real* src, Real* dst, int32_t r,
                                                  const Real* tw, Real* pairs, int32_t from) {
#if NXR_BUILD_VECTOR_BITS == 128
  if constexpr (Forward && std::is_same_v<Real, double> && real_leaf_lanes::takes<M>) {
    real_leaf_lanes::stage_columns<M>(src, dst, r, tw, from);
    return;
  }
  if constexpr (!Forward && std::is_same_v<Real, double> && real_leaf_lanes::takes<M>) {
    real_leaf_lanes::stage_columns_inverse<M>(src, dst, r, tw, from);
    return;
  }
#endif
  if constexpr (Forward)
    stage_forward(src, dst, radix_of<M>{M}, r, roots<double>{fixed_roots<M>()}, tw, 1, pairs, from);
  else
    stage_inverse(src, dst, radix_of<M>{M}, r, roots<double>{fixed_roots<M>()}, tw, 1, pairs, from);
}

template <class Real, int32_t M, bool Forward>
[[gnu::always_inline]] inline void fixed_stage(const Real* src, Real* dst, int32_t r,
                                               int32_t blocks, const void* twiddles) {
  Real pairs[2 * (M - 1)];
  const int64_t size = int64_t{M} * r;
  const auto* tw = static_cast<const Real*>(twiddles);
  // The columns in vector groups first, the rest by the scalar loop. The
  // rests too short for a group keep a loop from the constant first column,
  // whose setup the compiler takes out of the block loop. In the 128-bit
  // builds the compiler already pairs the real and imaginary parts of a
  // double radix-3 column in one register, and two columns a vector (with
  // the transposes) gain only from about four groups on.
  constexpr int32_t lanes = simd::lanes_of<stage_vector<Real>>;
  constexpr int32_t fewest_groups = NXR_BUILD_VECTOR_BITS == 128 && lanes == 2 && M == 3 ? 4 : 1;
  if ((r - 1) / 2 >= fewest_groups * lanes) {
    const int32_t from = vector_columns<Real, M, Forward>(src, dst, r, blocks, tw);
    for (int64_t b = 0; b < blocks; ++b)
      scalar_columns<Real, M, Forward>(src + b * size, dst + b * size, r, tw, pairs, from);
    return;
  }
  for (int64_t b = 0; b < blocks; ++b)
    scalar_columns<Real, M, Forward>(src + b * size, dst + b * size, r, tw, pairs, 1);
}

// Generic stage: one block, M twiddles per row (t = 0 included).
template <class Real, bool Forward>
void generic_stage(const Real* src, Real* dst, int32_t m, int32_t r, const void* direct,
                   const void* twiddles, void* scratch) {
  const roots<Real> w{static_cast<const Real*>(direct)};
  const auto* tw = static_cast<const Real*>(twiddles);
  auto* pairs = static_cast<Real*>(scratch);
  if constexpr (Forward)
    stage_forward(src, dst, radix_of<0>{m}, r, w, tw, 0, pairs);
  else
    stage_inverse(src, dst, radix_of<0>{m}, r, w, tw, 0, pairs);
}

}  // namespace real_kernels
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
