// Lane moves the in-cache core and the recombination need beyond the vector
// contract: 128-bit half exchanges and broadcasts (256-bit single-precision
// span-4 pass) and reversal of complex lanes (pairs taken from both ends of
// a spectrum).
#ifndef NXR_DFT_FFT_LANE_OPS_H
#define NXR_DFT_FFT_LANE_OPS_H

#include "dft/codelets/simd.h"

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

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
