// The even-length real recombination of the SSE2 build in double
// precision, two pairs a step in split form: the complex values k, k + 1
// and their partners half - k - 1, half - k are loaded whole and parted
// into a vector of real parts and one of imaginary parts, so that each
// step of the pass is one operation for both pairs, and the table's block
// (p0 p0' p1 p1') of the two entries gives p0 and p1 with a load each. A
// vector of one complex double spends an exclusive-or or a lane swap on
// most steps, and without SSE3 an exclusive-or and an addition for each
// subtract-add. Each part takes the scalar pass's operations in the scalar
// pass's order (x + (-y) and x - y are one operation), so the bits are the
// same.
#ifndef NXR_DFT_PRIMITIVES_REAL_RECOMBINATION_SPLIT_64F_H
#define NXR_DFT_PRIMITIVES_REAL_RECOMBINATION_SPLIT_64F_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace recombination_lanes {
namespace split64 {

using V = simd::f64x2;

// Pairs k and k + 1 (k odd, so that their entries k - 1 and k are one
// block of the table); their partners lie above k + 1.
[[gnu::always_inline]] inline void forward_two(double* data, int32_t half, const double* table,
                                               int64_t k) {
  double* a = data + 2 * k;
  double* b = data + 2 * (half - k - 1);
  V zk_re, zk_im, zm_re, zm_im;
  // The partner of k is the higher of the two mirrored values.
  simd::deinterleave(simd::load<V>(a), simd::load<V>(a + 2), zk_re, zk_im);
  simd::deinterleave(simd::load<V>(b + 2), simd::load<V>(b), zm_re, zm_im);
  const V p0 = simd::load<V>(table + 2 * (k - 1));
  const V p1 = simd::load<V>(table + 2 * (k - 1) + 2);
  const V d_re = simd::sub(zk_re, zm_re), d_im = simd::add(zk_im, zm_im);
  const V u_re = simd::add(simd::mul(d_re, p1), simd::mul(d_im, p0));
  const V u_im = simd::sub(simd::mul(d_im, p1), simd::mul(d_re, p0));
  V lo, hi;
  simd::interleave(simd::add(u_re, zm_re), simd::sub(u_im, zm_im), lo, hi);
  simd::store(a, lo);
  simd::store(a + 2, hi);
  simd::interleave(simd::sub(zk_re, u_re), simd::sub(u_im, zk_im), lo, hi);
  simd::store(b + 2, lo);
  simd::store(b, hi);
}

// The inverse pass's two pairs from src into dst (which may be src).
[[gnu::always_inline]] inline void inverse_two(const double* src, double* dst, int32_t half,
                                               const double* table, int64_t k) {
  const int64_t mirror = half - k - 1;
  V xk_re, xk_im, xm_re, xm_im;
  simd::deinterleave(simd::load<V>(src + 2 * k), simd::load<V>(src + 2 * k + 2), xk_re, xk_im);
  simd::deinterleave(simd::load<V>(src + 2 * mirror + 2), simd::load<V>(src + 2 * mirror), xm_re,
                     xm_im);
  const V p0 = simd::load<V>(table + 2 * (k - 1));
  const V p1 = simd::load<V>(table + 2 * (k - 1) + 2);
  const V s_re = simd::add(xk_re, xm_re), s_im = simd::sub(xk_im, xm_im);
  const V d_re = simd::sub(xk_re, xm_re), d_im = simd::add(xk_im, xm_im);
  const V v_re = simd::sub(simd::mul(d_re, p1), simd::mul(d_im, p0));
  const V v_im = simd::add(simd::mul(d_im, p1), simd::mul(d_re, p0));
  V lo, hi;
  simd::interleave(simd::add(s_re, v_re), simd::add(s_im, v_im), lo, hi);
  simd::store(dst + 2 * k, lo);
  simd::store(dst + 2 * k + 2, hi);
  simd::interleave(simd::sub(s_re, v_re), simd::sub(v_im, s_im), lo, hi);
  simd::store(dst + 2 * mirror + 2, lo);
  simd::store(dst + 2 * mirror, hi);
}

}  // namespace split64
}  // namespace recombination_lanes
}  // namespace NXR_BUILD_NS

#endif
