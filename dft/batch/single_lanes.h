// The lane-pair contract of the single-precision batch engine's generated
// kernels and twiddle passes (tools/codegen/families/batchsingle.py): a
// 128-bit vector holds two complex floats of one transform, and a point
// moves as one 8-byte unit into or out of one half, so a transform of odd
// length is never read or written past its last point.
#ifndef NXR_DFT_BATCH_SINGLE_LANES_H
#define NXR_DFT_BATCH_SINGLE_LANES_H

#include <cstdint>

#include "common/simd.h"
#include "dft/batch/single_kernels.h"

namespace NXR_BUILD_NS::batch::single::kernels {

using V = simd::f32x4;

inline V load_point(const void* p) { return _mm_castpd_ps(simd::load_low_half(p)); }
inline V load_high_point(V v, const void* p) {
  return _mm_castpd_ps(simd::load_high_half(_mm_castps_pd(v), p));
}
inline void store_low_point(void* p, V v) { simd::store_low_half(p, _mm_castps_pd(v)); }
inline void store_high_point(void* p, V v) { simd::store_high_half(p, _mm_castps_pd(v)); }

// The high half negated: with the halves exchanged and one addition, the
// sum of a vector's halves low and their difference high.
inline V flip_high(V v) { return _mm_xor_ps(v, _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f)); }

// Half `low` of a into the low half and half `high` of b into the high
// half: one shuffle.
template <int low, int high>
inline V lanes(V a, V b) {
  return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2 * high + 1, 2 * high, 2 * low + 1, 2 * low));
}

}  // namespace NXR_BUILD_NS::batch::single::kernels

#endif
