// Lane moves of the two-lane 128-bit contract types (f64x2, f32x2) for
// kernels that carry two independent scalar computations side by side, one
// per lane: lane interleaves, two elements at any addresses as the two
// lanes, one lane into one element. Kept apart from the contract's main
// headers so that only the kernels that use them include them.
#ifndef NXR_COMMON_SIMD_LANES_H
#define NXR_COMMON_SIMD_LANES_H

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace simd {

// (a0, b0) and (a1, b1).
inline f64x2 unpack_low(f64x2 a, f64x2 b) { return _mm_unpacklo_pd(a, b); }
inline f64x2 unpack_high(f64x2 a, f64x2 b) { return _mm_unpackhi_pd(a, b); }
inline f64x2 load_lanes(const double* p0, const double* p1) { return load_high_half(load_low_half(p0), p1); }
inline void store_low_lane(double* p, f64x2 v) { store_low_half(p, v); }
inline void store_high_lane(double* p, f64x2 v) { store_high_half(p, v); }

// The upper half of an f32x2 stays zero.
inline f32x2 unpack_low(f32x2 a, f32x2 b) { return {_mm_movelh_ps(_mm_unpacklo_ps(a.v, b.v), _mm_setzero_ps())}; }
inline f32x2 unpack_high(f32x2 a, f32x2 b) { return {_mm_movehl_ps(_mm_setzero_ps(), _mm_unpacklo_ps(a.v, b.v))}; }
// Floats of a caller's array may lie at any address: memcpy, which
// compiles to one move.
inline f32x2 load_lanes(const float* p0, const float* p1) {
  float x0, x1;
  std::memcpy(&x0, p0, sizeof x0);
  std::memcpy(&x1, p1, sizeof x1);
  return {_mm_unpacklo_ps(_mm_set_ss(x0), _mm_set_ss(x1))};
}
inline void store_low_lane(float* p, f32x2 v) {
  const float x = _mm_cvtss_f32(v.v);
  std::memcpy(p, &x, sizeof x);
}
inline void store_high_lane(float* p, f32x2 v) {
  const float x = _mm_cvtss_f32(_mm_shuffle_ps(v.v, v.v, _MM_SHUFFLE(1, 1, 1, 1)));
  std::memcpy(p, &x, sizeof x);
}

}  // namespace simd
}  // namespace NXR_BUILD_NS

#endif
