// Lane moves the in-cache core and the recombination need beyond the vector
// contract: 128-bit half exchanges and broadcasts (256-bit single-precision
// span-4 pass) and reversal of complex lanes (pairs taken from both ends of
// a spectrum).
#ifndef NXR_DFT_FFT_LANE_OPS_H
#define NXR_DFT_FFT_LANE_OPS_H

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace fft {

// Reverses the order of the complex values (re, im pairs) of a register.
inline simd::f32x4 reverse_complex(simd::f32x4 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
}
inline simd::f64x2 reverse_complex(simd::f64x2 v) { return v; }
// Swaps neighbouring complex values: (z0, z1, z2, z3) -> (z1, z0, z3, z2).
inline simd::f32x4 swap_neighbours(simd::f32x4 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));
}

#if defined(__AVX__)
inline simd::f32x8 reverse_complex(simd::f32x8 v) {
  const simd::f32x8 halves = _mm256_permute2f128_ps(v, v, 0x01);
  return _mm256_permute_ps(halves, _MM_SHUFFLE(1, 0, 3, 2));
}
inline simd::f64x4 reverse_complex(simd::f64x4 v) { return _mm256_permute2f128_pd(v, v, 0x01); }
inline simd::f32x8 swap_neighbours(simd::f32x8 v) {
  return _mm256_permute_ps(v, _MM_SHUFFLE(1, 0, 3, 2));
}
// (a.low, b.low) and (a.high, b.high).
inline simd::f32x8 low_halves(simd::f32x8 a, simd::f32x8 b) {
  return _mm256_permute2f128_ps(a, b, 0x20);
}
inline simd::f32x8 high_halves(simd::f32x8 a, simd::f32x8 b) {
  return _mm256_permute2f128_ps(a, b, 0x31);
}
// Four floats repeated in both halves.
inline simd::f32x8 broadcast_half(const float* p) {
  return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p));
}
#endif

// Splits interleaved (re, im) pairs into a register of real parts and one
// of imaginary parts without moving values across 128-bit halves: the
// lane-crossing half of a full deinterleave is left out, so the lanes come
// out in the order of `deinterleaved_value`. A pass that transposes its
// registers anyway only has to address its rows through that order.
template <class V>
[[gnu::always_inline]] inline void deinterleave_within_halves(V low, V high, V& re, V& im) {
  simd::deinterleave(low, high, re, im);
}
#if defined(__AVX__)
[[gnu::always_inline]] inline void deinterleave_within_halves(simd::f32x8 low, simd::f32x8 high,
                                                              simd::f32x8& re, simd::f32x8& im) {
  re = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
  im = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}
[[gnu::always_inline]] inline void deinterleave_within_halves(simd::f64x4 low, simd::f64x4 high,
                                                              simd::f64x4& re, simd::f64x4& im) {
  re = _mm256_unpacklo_pd(low, high);
  im = _mm256_unpackhi_pd(low, high);
}
#endif

// Which of the complex values given to deinterleave_within_halves (0 to
// lanes - 1, in memory order) lane `lane` holds: 256-bit single precision
// takes (0, 1, 4, 5, 2, 3, 6, 7), double (0, 2, 1, 3); narrower registers
// keep memory order.
template <class V>
constexpr int deinterleaved_value(int lane) {
  if constexpr (sizeof(V) == 32) {
    if constexpr (simd::lanes_of<V> == 8) {
      constexpr int order[8] = {0, 1, 4, 5, 2, 3, 6, 7};
      return order[lane];
    } else {
      constexpr int order[4] = {0, 2, 1, 3};
      return order[lane];
    }
  }
  return lane;
}

// Transposition of a square of registers (lanes x lanes), written out so
// that the whole square stays in registers; a looped form leaves the
// intermediate rows on the stack.
template <class V, int Count>
[[gnu::always_inline]] inline void transpose_lanes(V (&v)[Count]) {
  simd::transpose(v);
}
#if defined(__AVX__)
[[gnu::always_inline]] inline void transpose_lanes(simd::f32x8 (&v)[8]) {
  const simd::f32x8 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
  const simd::f32x8 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
  const simd::f32x8 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
  const simd::f32x8 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
  const simd::f32x8 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const simd::f32x8 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const simd::f32x8 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const simd::f32x8 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const simd::f32x8 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const simd::f32x8 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const simd::f32x8 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const simd::f32x8 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  v[0] = low_halves(u0, u4);
  v[1] = low_halves(u1, u5);
  v[2] = low_halves(u2, u6);
  v[3] = low_halves(u3, u7);
  v[4] = high_halves(u0, u4);
  v[5] = high_halves(u1, u5);
  v[6] = high_halves(u2, u6);
  v[7] = high_halves(u3, u7);
}
#endif

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
