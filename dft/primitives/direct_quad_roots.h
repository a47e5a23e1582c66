// The direct kernels' per-call copies of the roots as (cos, cos, sin,
// sin): single precision in every build, complex double in the 256- and
// 512-bit builds, and the lane transposition their quad sums leave by
// (direct_kernels.cpp, direct_double_lanes.h, direct_kernels_wide.cpp).
#ifndef NXR_DFT_PRIMITIVES_DIRECT_QUAD_ROOTS_H
#define NXR_DFT_PRIMITIVES_DIRECT_QUAD_ROOTS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace {

// The single-precision kernels' copy of the roots as (cos, cos, sin, sin),
// every build (direct_kernels.cpp, direct_kernels_wide.cpp).
inline void float_quad_roots(int32_t n, const float* roots, float* quad) {
  int32_t r = 0;
  for (; r + 1 < n; r += 2) {
    const __m128 pairs = _mm_loadu_ps(roots + 2 * r);
    _mm_store_ps(quad + 4 * r, _mm_unpacklo_ps(pairs, pairs));
    _mm_store_ps(quad + 4 * r + 4, _mm_unpackhi_ps(pairs, pairs));
  }
  if (r < n) {
    const __m128 pair = _mm_castpd_ps(simd::load_low_half(roots + 2 * r));
    _mm_store_ps(quad + 4 * r, _mm_unpacklo_ps(pair, pair));
  }
}

}  // namespace
}  // namespace NXR_BUILD_NS

#if NXR_BUILD_VECTOR_BITS >= 256
namespace NXR_BUILD_NS {
namespace {

inline void quad_roots(int32_t n, const double* roots, double* quad) {
  for (int32_t r = 0; r < n; ++r) {
    const __m128d pair = _mm_loadu_pd(roots + 2 * r);
    _mm256_store_pd(quad + 4 * r, _mm256_set_m128d(_mm_unpackhi_pd(pair, pair), _mm_unpacklo_pd(pair, pair)));
  }
}

// Four lanes' (a, b, c, d) vectors to the four components' vectors of
// those lanes, or back.
inline void transposed(__m256d (&v)[4]) {
  const __m256d t0 = _mm256_unpacklo_pd(v[0], v[1]), t1 = _mm256_unpackhi_pd(v[0], v[1]);
  const __m256d t2 = _mm256_unpacklo_pd(v[2], v[3]), t3 = _mm256_unpackhi_pd(v[2], v[3]);
  v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
  v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
  v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
  v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

}  // namespace
}  // namespace NXR_BUILD_NS
#endif

#endif
