// Floating-point multiplies of the primitive layer: a vector times a
// constant (every normalisation of the transforms) or times a vector (the
// chirp products of the convolution DFT), real and complex, and two
// conversions of a scaled single-precision vector to 16-bit integers.
// Vector bodies run at the build's native width; the scalar remainders
// compute exactly what one lane computes, so a result depends neither on
// the length nor on the alignment. The scalar conversions use intrinsics
// directly; they come through the vector contract, whose header must be
// the first to include them (see common/simd.h).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/primitives.h"
#include "dft/primitives/vector_primitives.h"

// Vector types as template arguments lose their alignment attributes; the
// templates below only need the type identity.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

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
  for (; i < count; ++i) dst[i] = src[i] * value;
}

template <class T>
void multiply_vectors(const T* src1, const T* src2, T* dst, int64_t count) {
  using V = native<T>;
  constexpr int lanes = simd::lanes_of<V>;
  int64_t i = 0;
  for (; i + lanes <= count; i += lanes)
    simd::store(dst + i, simd::mul(simd::load<V>(src1 + i), simd::load<V>(src2 + i)));
  for (; i < count; ++i) dst[i] = src1[i] * src2[i];
}

// p x q with the product of the real parts fused into the real component
// and p.re x q.im fused into the imaginary one; the other product is
// rounded first. Which operand is p decides the last bit, so each entry
// fixes it.
template <class T>
inline void complex_product(const T* p, const T* q, T* out) {
  const T re = simd::mul_add(p[0], q[0], -(p[1] * q[1]));
  const T im = simd::mul_add(p[0], q[1], p[1] * q[0]);
  out[0] = re;
  out[1] = im;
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
    p_block[2 * k] = p[0], p_block[2 * k + 1] = p[1];
    q_block[2 * k] = q[0], q_block[2 * k + 1] = q[1];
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

// Real constant: 1.0 copies (or leaves the data alone), either zero clears
// the destination to +0.0 whatever it held; everything else multiplies.
template <class T, class Copy, class Zero>
int constant_entry(const T* src, T value, T* dst, int32_t len, Copy copy, Zero zero) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (value == T(1)) return src == dst ? kvq_ok : copy(src, dst, len);
  if (value == T(0)) return zero(dst, len);
  multiply_constant(src, value, dst, len);
  return kvq_ok;
}

template <class T>
int vector_entry(const T* src1, const T* src2, T* dst, int32_t len) {
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  multiply_vectors(src1, src2, dst, len);
  return kvq_ok;
}

template <class T>
int complex_entry(const T* p, int p_step, const T* q, int q_step, T* dst, int32_t len) {
  if (dst == nullptr || (p_step && p == nullptr) || (q_step && q == nullptr)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  multiply_complex(p, p_step, q, q_step, dst, len);
  return kvq_ok;
}

inline int16_t saturate_16(int32_t value) {
  return static_cast<int16_t>(value > INT16_MAX ? INT16_MAX : value < INT16_MIN ? INT16_MIN : value);
}

constexpr uint32_t rounding_bits = 0x6000;

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsMulC_32f_I)(float value, float* src_dst, int32_t len) {
  return constant_entry(src_dst, value, src_dst, len, NXR_DFT(kvqsCopy_32f), NXR_DFT(kvqsZero_32f));
}
int NXR_DFT(kvqsMulC_32f)(const float* src, float value, float* dst, int32_t len) {
  return constant_entry(src, value, dst, len, NXR_DFT(kvqsCopy_32f), NXR_DFT(kvqsZero_32f));
}
int NXR_DFT(kvqsMulC_64f_I)(double value, double* src_dst, int32_t len) {
  return constant_entry(src_dst, value, src_dst, len, NXR_DFT(kvqsCopy_64f), NXR_DFT(kvqsZero_64f));
}
int NXR_DFT(kvqsMulC_64f)(const double* src, double value, double* dst, int32_t len) {
  return constant_entry(src, value, dst, len, NXR_DFT(kvqsCopy_64f), NXR_DFT(kvqsZero_64f));
}

int NXR_DFT(kvqsMul_32f_I)(const float* src, float* src_dst, int32_t len) {
  return vector_entry(src, static_cast<const float*>(src_dst), src_dst, len);
}
int NXR_DFT(kvqsMul_32f)(const float* src1, const float* src2, float* dst, int32_t len) {
  return vector_entry(src1, src2, dst, len);
}
int NXR_DFT(kvqsMul_64f_I)(const double* src, double* src_dst, int32_t len) {
  return vector_entry(src, static_cast<const double*>(src_dst), src_dst, len);
}
int NXR_DFT(kvqsMul_64f)(const double* src1, const double* src2, double* dst, int32_t len) {
  return vector_entry(src1, src2, dst, len);
}

// Single complex constants multiply as p, double complex ones as q.
int NXR_DFT(kvqsMulC_32fc_I)(nxr_kvq_32fc value, float* src_dst, int32_t len) {
  const float constant[2] = {value.re, value.im};
  return complex_entry(constant, 0, static_cast<const float*>(src_dst), 2, src_dst, len);
}
int NXR_DFT(kvqsMulC_32fc)(const float* src, nxr_kvq_32fc value, float* dst, int32_t len) {
  const float constant[2] = {value.re, value.im};
  if (src == nullptr) return kvq_null_pointer;
  return complex_entry(constant, 0, src, 2, dst, len);
}
int NXR_DFT(kvqsMulC_64fc_I)(nxr_kvq_64fc value, double* src_dst, int32_t len) {
  const double constant[2] = {value.re, value.im};
  return complex_entry(static_cast<const double*>(src_dst), 2, constant, 0, src_dst, len);
}
int NXR_DFT(kvqsMulC_64fc)(const double* src, nxr_kvq_64fc value, double* dst, int32_t len) {
  const double constant[2] = {value.re, value.im};
  return complex_entry(src, 2, constant, 0, dst, len);
}

int NXR_DFT(kvqsMul_32fc_I)(const float* src, float* src_dst, int32_t len) {
  return complex_entry(src, 2, static_cast<const float*>(src_dst), 2, src_dst, len);
}
int NXR_DFT(kvqsMul_64fc_I)(const double* src, double* src_dst, int32_t len) {
  return complex_entry(src, 2, static_cast<const double*>(src_dst), 2, src_dst, len);
}
int NXR_DFT(kvqsMul_32fc)(const float* src1, const float* src2, float* dst, int32_t len) {
  if (src1 == nullptr) return kvq_null_pointer;
  return complex_entry(src2, 2, src1, 2, dst, len);
}
int NXR_DFT(kvqsMul_64fc)(const double* src1, const double* src2, double* dst, int32_t len) {
  if (src1 == nullptr) return kvq_null_pointer;
  return complex_entry(src2, 2, src1, 2, dst, len);
}

// Conversion under the caller's rounding mode; a product outside the 32-bit
// range or NaN converts to the integer indefinite value, which narrows to
// -32768.
int NXR_DFT(kvqsMulC_Low_32f16s)(const float* src, float value, int16_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  for (int64_t i = 0; i < len; ++i) dst[i] = saturate_16(_mm_cvtss_si32(_mm_set_ss(src[i] * value)));
  return kvq_ok;
}

// Rounds to nearest whatever the caller's mode, clamping first so that the
// conversion never overflows; the caller's rounding bits come back.
int NXR_DFT(kvqsMulC_32f16s_Sfs)(const float* src, float value, int16_t* dst, int32_t len, int scale_factor) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  float constant = value;
  if (scale_factor != 0) {
    const int sf = scale_factor < -127 ? -127 : scale_factor > 126 ? 126 : scale_factor;
    constant = constant * std::bit_cast<float>(static_cast<uint32_t>(127 - sf) << 23);
  }
  const uint32_t saved = _mm_getcsr();
  if ((saved & rounding_bits) != 0) _mm_setcsr(saved & ~rounding_bits);
  for (int64_t i = 0; i < len; ++i) {
    float product = src[i] * constant;
    product = !(product <= 32767.0f) ? 32767.0f : product;
    product = product < -32768.0f ? -32768.0f : product;
    dst[i] = static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(product)));
  }
  if ((saved & rounding_bits) != 0) _mm_setcsr((_mm_getcsr() & ~rounding_bits) | (saved & rounding_bits));
  return kvq_ok;
}

}  // extern "C"
