// The lane-pair contract of the single-precision batch engine's generated
// kernels and twiddle passes (tools/codegen/families/batchsingle.py): a
// 128-bit vector holds two complex floats of one transform, and a point
// moves as one 8-byte unit into or out of one half, so a transform of odd
// length is never read or written past its last point.
#ifndef NXR_DFT_BATCH_SINGLE_LANES_H
#define NXR_DFT_BATCH_SINGLE_LANES_H

#include <cstdint>

#include "common/simd.h"
#include "dft/batch/single.h"

namespace NXR_BUILD_NS::batch::single::kernels {

using Complex = nxrgComplex32;
using V = simd::f32x4;

inline V load_point(const void* p) { return _mm_castpd_ps(simd::load_low_half(p)); }
inline V load_high_point(V v, const void* p) {
  return _mm_castpd_ps(simd::load_high_half(_mm_castps_pd(v), p));
}
inline void store_low_point(void* p, V v) { simd::store_low_half(p, _mm_castps_pd(v)); }
inline void store_high_point(void* p, V v) { simd::store_high_half(p, _mm_castps_pd(v)); }

// Half `low` of a into the low half and half `high` of b into the high
// half: one shuffle.
template <int low, int high>
inline V lanes(V a, V b) {
  return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2 * high + 1, 2 * high, 2 * low + 1, 2 * low));
}

// count transforms of n points: point j of transform t at
// src[t·in_dist + j·in_stride], output k at dst[t·out_dist + k·out_stride].
// All points of a transform are read before the first is written.
using Kernel = void (*)(const Complex* src, int64_t in_stride, int64_t in_dist, Complex* dst,
                        int64_t out_stride, int64_t out_dist, int64_t count);
// rows twiddled butterflies of radix r: leg j of row l at
// src[l·in_row + j·in_stride], output k at dst[l·out_row + k·out_stride];
// leg j's factor (c, c, −s, s) at tw[j] + l·step[j] (legs without a
// factor are not read).
using Pass = void (*)(const Complex* src, int64_t in_stride, int64_t in_row, Complex* dst,
                      int64_t out_stride, int64_t out_row, int64_t rows, const float* const* tw,
                      const int64_t* step);

inline constexpr int longest = 128;
struct Table {
  Kernel kernel[longest + 1];
  Pass pass[longest + 1];
};
extern const Table inverse;
extern const Table forward;

}  // namespace NXR_BUILD_NS::batch::single::kernels

#endif
