// Lane operations of the conjugation kernels at the build's width.
//
// Conjugation is treated as an operation on a stream of components in which
// every second one (the imaginary part) changes. A vector may start at a
// real or at an imaginary part ("phase"); the mask moves by one lane with
// it. That lets a destination half an element off a vector boundary reach
// the boundary by a single component and store aligned from there on.
//
// Floating point: the sign bit of the imaginary part is inverted, so zeros,
// infinities and NaN payloads keep their other bits. 16-bit integers:
// complement, then add 1 with signed saturation, which negates every value
// exactly except -32768, which becomes 32767.
#ifndef NXR_DFT_PRIMITIVES_CONJUGATE_LANES_H
#define NXR_DFT_PRIMITIVES_CONJUGATE_LANES_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/integer_lanes.h"

// Vector types as template arguments lose their alignment attributes,
// which nothing here relies on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::conjugation {

// Reverses the order of the complex elements held in a vector.
inline simd::f64x2 reverse_complex(simd::f64x2 v) { return v; }
inline simd::f32x4 reverse_complex(simd::f32x4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)); }
#if NXR_BUILD_VECTOR_BITS >= 256
inline simd::f64x4 reverse_complex(simd::f64x4 v) { return _mm256_permute2f128_pd(v, v, 1); }
inline simd::f32x8 reverse_complex(simd::f32x8 v) {
  const simd::f32x8 halves = _mm256_permute2f128_ps(v, v, 1);
  return _mm256_shuffle_ps(halves, halves, _MM_SHUFFLE(1, 0, 3, 2));
}
#endif
#if NXR_BUILD_VECTOR_BITS >= 512
inline simd::f64x8 reverse_complex(simd::f64x8 v) { return _mm512_shuffle_f64x2(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
inline simd::f32x16 reverse_complex(simd::f32x16 v) {
  const __m512i order = _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  return _mm512_castpd_ps(_mm512_permutexvar_pd(order, _mm512_castps_pd(v)));
}
#endif
// 16sc elements are 32-bit lanes; the integer vectors are 256 bits wide
// exactly where integer_lanes.h makes them so.
inline lanes::ivec reverse_complex(lanes::ivec v) {
#if defined(__AVX2__)
  return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
#else
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
#endif
}

// Per component type: the vector, its width in components, the conjugating
// operation in either phase, and the scalar form of the imaginary-part
// change.
template <class S>
struct lanes_of;

template <class S, class V>
struct float_lanes {
  using vector = V;
  static constexpr int64_t width = simd::lanes_of<V>;
  struct operation {
    V sign;
  };
  static operation phase(bool starts_at_imaginary) {
    return {starts_at_imaginary ? simd::real_sign_mask(V{}) : simd::imag_sign_mask(V{})};
  }
  static V load(const S* p) { return simd::load<V>(p); }
  static void store(S* p, V v) { simd::store(p, v); }
  static V apply(V v, const operation& op) { return simd::flip_signs(v, op.sign); }
  static S conjugate_part(S x) {
    using Bits = std::conditional_t<sizeof(S) == 8, uint64_t, uint32_t>;
    return std::bit_cast<S>(std::bit_cast<Bits>(x) ^ (Bits{1} << (8 * sizeof(S) - 1)));
  }
};

template <>
struct lanes_of<double> : float_lanes<double, simd::native_f64> {};
template <>
struct lanes_of<float> : float_lanes<float, simd::native_f32> {};

template <>
struct lanes_of<int16_t> {
  using vector = lanes::ivec;
  static constexpr int64_t width = lanes::vector_bytes / 2;
  struct operation {
    lanes::ivec complement, one;
  };
  // Little-endian: the component at the lower address is the low half of
  // each 32-bit lane.
  static operation phase(bool starts_at_imaginary) {
    if (starts_at_imaginary) return {lanes::splat32(0x0000FFFF), lanes::splat32(1)};
    return {lanes::splat32(static_cast<int32_t>(0xFFFF0000u)), lanes::splat32(0x00010000)};
  }
  static lanes::ivec load(const int16_t* p) { return lanes::load(p); }
  static void store(int16_t* p, lanes::ivec v) { lanes::store(p, v); }
  static lanes::ivec apply(lanes::ivec v, const operation& op) {
    return lanes::adds_s16(lanes::bit_xor(v, op.complement), op.one);
  }
  static int16_t conjugate_part(int16_t x) { return x == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-x); }
};

// Whole units of `unit` bytes from p to the next multiple of `boundary`
// bytes, at most `limit`; 0 when whole units cannot reach it.
inline int64_t units_to_boundary(const void* p, size_t unit, size_t boundary, int64_t limit) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(p);
  if (address % unit != 0) return 0;
  const int64_t units = static_cast<int64_t>(((boundary - address % boundary) % boundary) / unit);
  return units < limit ? units : limit;
}

}  // namespace NXR_BUILD_NS::conjugation

#pragma GCC diagnostic pop

#endif
