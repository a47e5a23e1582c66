// Bodies of the floating-point multiplies: a vector times a constant or a
// vector, real and complex, at the build's native width, and the two
// conversions of single-precision products to int16 in 16-byte vectors.
// The scalar remainders compute exactly what one lane computes, so a result
// depends neither on the length nor on the alignment. The conversions use
// intrinsics directly; they come through the vector contract, whose header
// must be the first to include them (see common/simd.h).
#ifndef NXR_DFT_PRIMITIVES_FLOAT_MULTIPLY_H
#define NXR_DFT_PRIMITIVES_FLOAT_MULTIPLY_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/multiply_rounding.h"

// Vector types as template arguments lose their alignment attributes; the
// templates below only need the type identity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::floating {

template <class T>
struct native_vector;
template <>
struct native_vector<float> {
  using type = simd::native_f32;
};
template <>
struct native_vector<double> {
  using type = simd::native_f64;
};
template <class T>
using native = typename native_vector<T>::type;

template <class T>
void multiply_constant(const T* src, T value, T* dst, int64_t count) {
  using V = native<T>;
  constexpr int lanes = simd::lanes_of<V>;
  const V factor = simd::splat<V>(value);
  int64_t i = 0;
  for (; i + lanes <= count; i += lanes) simd::store(dst + i, simd::mul(simd::load<V>(src + i), factor));
  for (; i < count; ++i) simd::store(dst + i, simd::mul(simd::load<T>(src + i), value));
}

template <class T>
void multiply_vectors(const T* src1, const T* src2, T* dst, int64_t count) {
  using V = native<T>;
  constexpr int lanes = simd::lanes_of<V>;
  int64_t i = 0;
  for (; i + lanes <= count; i += lanes)
    simd::store(dst + i, simd::mul(simd::load<V>(src1 + i), simd::load<V>(src2 + i)));
  for (; i < count; ++i)
    simd::store(dst + i, simd::mul(simd::load<T>(src1 + i), simd::load<T>(src2 + i)));
}

// p x q with p.re x q.re fused into the real component and p.re x q.im
// into the imaginary one (in the builds that fuse); the other product is
// rounded first. Which operand is p decides the last bit, so each caller
// fixes it. Without fusing, both orders give (a.re b.re - a.im b.im,
// a.re b.im + a.im b.re) exactly.
// The arrays may start at any byte: every value moves through the
// contract's unaligned scalar forms.
template <class T>
inline void complex_product(const T* p, const T* q, T* out) {
  const T p_re = simd::load<T>(p), p_im = simd::load<T>(p + 1);
  const T q_re = simd::load<T>(q), q_im = simd::load<T>(q + 1);
  simd::store(out, simd::mul_add(p_re, q_re, -(p_im * q_im)));
  simd::store(out + 1, simd::mul_add(p_re, q_im, p_im * q_re));
}

template <class V>
inline V complex_product(V p, V q) {
  const V cross = simd::flip_signs(simd::mul(simd::dup_imag(p), simd::swap_pairs(q)), simd::real_sign_mask(q));
  return simd::mul_add(simd::dup_real(p), q, cross);
}

// p_step and q_step are 0 for a constant operand (one complex value,
// broadcast) and 2 for a vector.
template <class T>
void multiply_complex(const T* p, int p_step, const T* q, int q_step, T* dst, int64_t count) {
  using V = native<T>;
  constexpr int complex_lanes = simd::lanes_of<V> / 2;
  T p_block[2 * complex_lanes], q_block[2 * complex_lanes];
  for (int k = 0; k < complex_lanes; ++k) {
    p_block[2 * k] = simd::load<T>(p), p_block[2 * k + 1] = simd::load<T>(p + 1);
    q_block[2 * k] = simd::load<T>(q), q_block[2 * k + 1] = simd::load<T>(q + 1);
  }
  const V p_constant = simd::load<V>(p_block), q_constant = simd::load<V>(q_block);
  int64_t i = 0;
  for (; i + complex_lanes <= count; i += complex_lanes) {
    const V pv = p_step ? simd::load<V>(p + 2 * i) : p_constant;
    const V qv = q_step ? simd::load<V>(q + 2 * i) : q_constant;
    simd::store(dst + 2 * i, complex_product(pv, qv));
  }
  for (; i < count; ++i) complex_product(p + p_step * i, q + q_step * i, dst + 2 * i);
}

// Single-precision products converted to int16, 16 per block: `Clamp`
// limits each product to [-32768, 32767] first (a NaN to 32767) and leaves
// the rounding to the caller's choice of mode; without it a product at or
// past 2^31, an infinity or a NaN converts to the integer indefinite value,
// which the saturating pack turns into -32768.
template <bool Clamp>
void convert_products_16s(const float* src, float value, int16_t* dst, int64_t count) {
  const __m128 factor = _mm_set1_ps(value), high = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32768.0f);
  const auto product = [=](__m128 x) {
    const __m128 t = _mm_mul_ps(x, factor);
    // The minimum answers its second operand for a NaN.
    return Clamp ? _mm_max_ps(_mm_min_ps(t, high), low) : t;
  };
  const auto eight = [=](const float* at) {
    return _mm_packs_epi32(_mm_cvtps_epi32(product(_mm_loadu_ps(at))), _mm_cvtps_epi32(product(_mm_loadu_ps(at + 4))));
  };
  integer::sweep(
      dst, count, 16,
      [=](int64_t i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), eight(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), eight(src + i + 8));
      },
      [=](int64_t i) {
        const int32_t word = _mm_cvtss_si32(product(_mm_set_ss(simd::load<float>(src + i))));
        const int16_t saturated = static_cast<int16_t>(word > 32767    ? 32767
                                                       : word < -32768 ? -32768
                                                                       : word);
        std::memcpy(dst + i, &saturated, sizeof saturated);
      });
}

// The scaled form: the constant takes the power 2^-sf (sf clamped to the
// exponent range), and the products round to nearest whatever the
// caller's mode.
inline void convert_scaled_products_16s(const float* src, float value, int16_t* dst, int64_t count, int sf) {
  if (sf != 0) {
    const int clamped = sf < -127 ? -127 : sf > 126 ? 126 : sf;
    value = value * std::bit_cast<float>(static_cast<uint32_t>(127 - clamped) << 23);
  }
  const nearest_rounding nearest;
  convert_products_16s<true>(src, value, dst, count);
}

}  // namespace NXR_BUILD_NS::floating

#pragma GCC diagnostic pop

#endif
