// The fixed-radix leaves of the odd-length real double transforms in the
// SSE builds, one output's two sums a vector.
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

// The half spectrum of P reals x[n step] into out[0..P).
template <int32_t P>
[[gnu::always_inline]] inline void forward(const double* x, int64_t step, double* out) {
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
    simd::store(out + 2 * k - 1, acc);
  }
  out[0] = sum;
}

// P reals x[n step] from the half spectrum in[0..P).
template <int32_t P>
[[gnu::always_inline]] inline void inverse(const double* in, double* x, int64_t step) {
  constexpr int32_t h = (P - 1) / 2;
  const double* w = fixed_roots<P>();
  const double r0 = in[0];
  double sum = r0;
  V pairs[h];
#pragma GCC unroll 8
  for (int32_t k = 1; k <= h; ++k) {
    pairs[k - 1] = simd::mul(simd::splat<V>(2.0), simd::load<V>(in + 2 * k - 1));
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
