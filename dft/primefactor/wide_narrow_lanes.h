// Narrower vectors for the partial lane groups of the 512-bit transforms
// in registers (wide_one_level.h) and of the twiddled stages
// (wide_stage.h): a group of one or two complex values runs its butterfly
// on 128- or 256-bit vectors in place of a masked 512-bit one. Zen 4
// executes a 512-bit operation as two 256-bit halves, so a group of one
// lane in double precision cost a full vector's two halves for a quarter
// of it. Each lane runs the same operations of the vector contract on the
// same values: the results keep their bits. Moves in AVX-512 F and AVX
// forms only, which avx512_vor has.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_NARROW_LANES_H
#define NXR_DFT_PRIMEFACTOR_WIDE_NARROW_LANES_H

#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide_narrow {

// The vector of `Count` complex lanes narrower than 512 bits, void where
// the group keeps its masked 512-bit vector. One complex float sits in the
// low half of a 128-bit vector, moved by 64-bit loads and stores.
template <class Real, int32_t Count>
struct vector_for {
  using type = void;
};
template <>
struct vector_for<double, 1> {
  using type = simd::f64x2;
};
template <>
struct vector_for<double, 2> {
  using type = simd::f64x4;
};
template <>
struct vector_for<float, 1> {
  using type = simd::f32x4;
};
template <>
struct vector_for<float, 2> {
  using type = simd::f32x4;
};

template <class Real, int32_t Count>
using vector_t = typename vector_for<Real, Count>::type;

template <class Real, int32_t Count>
inline constexpr bool narrows = !std::is_void_v<vector_t<Real, Count>>;

// Exactly `Count` complex values from p, the rest of the vector zero.
template <class Real, int32_t Count>
[[gnu::always_inline]] inline vector_t<Real, Count> load(const Real* p) {
  if constexpr (sizeof(Real) == 4 && Count == 1)
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
  else
    return simd::load<vector_t<Real, Count>>(p);
}

// The first `Count` complex values of v to p, nothing past them.
template <class Real, int32_t Count, class W>
[[gnu::always_inline]] inline void store(Real* p, W v) {
  if constexpr (sizeof(Real) == 4 && Count == 1)
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
  else
    simd::store(p, v);
}

// The low lanes of a 512-bit vector (no instruction).
template <class W>
[[gnu::always_inline]] inline W low_part(simd::f64x8 v) {
  if constexpr (sizeof(W) == 16)
    return _mm512_castpd512_pd128(v);
  else
    return _mm512_castpd512_pd256(v);
}
template <class W>
[[gnu::always_inline]] inline W low_part(simd::f32x16 v) {
  return _mm512_castps512_ps128(v);
}

// Lane i of y[0], y[1], ... (one complex value each) side by side in one
// 512-bit vector: y holds the 512-bit vector's lane count of vectors.
[[gnu::always_inline]] inline simd::f64x8 lanes_side_by_side(const simd::f64x2 (&y)[4], int32_t) {
  const __m256d low = _mm256_insertf128_pd(_mm256_castpd128_pd256(y[0]), y[1], 1);
  const __m256d high = _mm256_insertf128_pd(_mm256_castpd128_pd256(y[2]), y[3], 1);
  return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
}
[[gnu::always_inline]] inline simd::f64x8 lanes_side_by_side(const simd::f64x4 (&y)[4], int32_t i) {
  const __m256d low = i == 0 ? _mm256_permute2f128_pd(y[0], y[1], 0x20)
                             : _mm256_permute2f128_pd(y[0], y[1], 0x31);
  const __m256d high = i == 0 ? _mm256_permute2f128_pd(y[2], y[3], 0x20)
                              : _mm256_permute2f128_pd(y[2], y[3], 0x31);
  return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
}
[[gnu::always_inline]] inline simd::f32x16 lanes_side_by_side(const simd::f32x4 (&y)[8], int32_t i) {
  __m128d pair[4];
#pragma GCC unroll 4
  for (int32_t j = 0; j < 4; ++j) {
    const __m128d a = _mm_castps_pd(y[2 * j]), b = _mm_castps_pd(y[2 * j + 1]);
    pair[j] = i == 0 ? _mm_unpacklo_pd(a, b) : _mm_unpackhi_pd(a, b);
  }
  const __m256d low = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair[0]), pair[1], 1);
  const __m256d high = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair[2]), pair[3], 1);
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1));
}

}  // namespace wide_narrow
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
