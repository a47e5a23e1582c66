// 128-bit members of the vector contract: f32x4 and f64x2, present in every
// build. Written with SSE2 alone so that the baseline build can use them;
// the fused forms use FMA in the builds whose policy fuses.
#ifndef NXR_DFT_CODELETS_SIMD_128_H
#define NXR_DFT_CODELETS_SIMD_128_H

#ifndef NXR_DFT_CODELETS_SIMD_H
#error "include common/simd.h, not this header"
#endif
#if !defined(__SSE2__)
#error "the 128-bit vector contract needs SSE2"
#endif

#include <immintrin.h>

namespace NXR_BUILD_NS {
namespace simd {

using f32x4 = __m128;
using f64x2 = __m128d;

// The vector types carry alignment attributes that a template argument
// drops; the traits only need the type identity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
template <>
struct lane_traits<f32x4> {
  using scalar = float;
  static constexpr int lanes = 4;
};
template <>
struct lane_traits<f64x2> {
  using scalar = double;
  static constexpr int lanes = 2;
};
#pragma GCC diagnostic pop

template <>
inline f32x4 splat<f32x4>(float x) { return _mm_set1_ps(x); }
template <>
inline f64x2 splat<f64x2>(double x) { return _mm_set1_pd(x); }

template <>
inline f32x4 load<f32x4>(const float* p) { return _mm_loadu_ps(p); }
template <>
inline f64x2 load<f64x2>(const double* p) { return _mm_loadu_pd(p); }
template <>
inline f32x4 load_aligned<f32x4>(const float* p) { return _mm_load_ps(p); }
template <>
inline f64x2 load_aligned<f64x2>(const double* p) { return _mm_load_pd(p); }

template <>
inline f32x4 load_strided<f32x4>(const float* p, std::ptrdiff_t step) {
  return _mm_setr_ps(load<float>(p), load<float>(p + step), load<float>(p + 2 * step),
                     load<float>(p + 3 * step));
}
template <>
inline f64x2 load_strided<f64x2>(const double* p, std::ptrdiff_t step) {
  return _mm_setr_pd(load<double>(p), load<double>(p + step));
}

// Eight bytes at any address into or out of one half of a 128-bit vector
// (a double, or a complex float): the intrinsics' own 8-byte forms read
// through a double pointer, which a caller's misaligned array makes
// undefined; memcpy compiles to the same single move.
inline f64x2 load_low_half(const void* p) {
  double x;
  std::memcpy(&x, p, sizeof x);
  return _mm_set_sd(x);
}
inline f64x2 load_high_half(f64x2 v, const void* p) {
  double x;
  std::memcpy(&x, p, sizeof x);
  return _mm_unpacklo_pd(v, _mm_set_sd(x));
}
inline void store_low_half(void* p, f64x2 v) {
  const double x = _mm_cvtsd_f64(v);
  std::memcpy(p, &x, sizeof x);
}
inline void store_high_half(void* p, f64x2 v) {
  const double x = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
  std::memcpy(p, &x, sizeof x);
}

inline void store(float* p, f32x4 v) { _mm_storeu_ps(p, v); }
inline void store(double* p, f64x2 v) { _mm_storeu_pd(p, v); }
inline void store_aligned(float* p, f32x4 v) { _mm_store_ps(p, v); }
inline void store_aligned(double* p, f64x2 v) { _mm_store_pd(p, v); }

inline f32x4 add(f32x4 a, f32x4 b) { return _mm_add_ps(a, b); }
inline f64x2 add(f64x2 a, f64x2 b) { return _mm_add_pd(a, b); }
inline f32x4 sub(f32x4 a, f32x4 b) { return _mm_sub_ps(a, b); }
inline f64x2 sub(f64x2 a, f64x2 b) { return _mm_sub_pd(a, b); }
inline f32x4 mul(f32x4 a, f32x4 b) { return _mm_mul_ps(a, b); }
inline f64x2 mul(f64x2 a, f64x2 b) { return _mm_mul_pd(a, b); }
inline f32x4 flip_signs(f32x4 v, f32x4 mask) { return _mm_xor_ps(v, mask); }
inline f64x2 flip_signs(f64x2 v, f64x2 mask) { return _mm_xor_pd(v, mask); }
inline f32x4 neg(f32x4 a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
inline f64x2 neg(f64x2 a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }

#if NXR_BUILD_FUSED_MULTIPLY_ADD
inline f32x4 mul_add(f32x4 a, f32x4 b, f32x4 c) { return _mm_fmadd_ps(a, b, c); }
inline f64x2 mul_add(f64x2 a, f64x2 b, f64x2 c) { return _mm_fmadd_pd(a, b, c); }
inline f32x4 mul_sub(f32x4 a, f32x4 b, f32x4 c) { return _mm_fmsub_ps(a, b, c); }
inline f64x2 mul_sub(f64x2 a, f64x2 b, f64x2 c) { return _mm_fmsub_pd(a, b, c); }
inline f32x4 neg_mul_add(f32x4 a, f32x4 b, f32x4 c) { return _mm_fnmadd_ps(a, b, c); }
inline f64x2 neg_mul_add(f64x2 a, f64x2 b, f64x2 c) { return _mm_fnmadd_pd(a, b, c); }
#else
inline f32x4 mul_add(f32x4 a, f32x4 b, f32x4 c) { return add(mul(a, b), c); }
inline f64x2 mul_add(f64x2 a, f64x2 b, f64x2 c) { return add(mul(a, b), c); }
inline f32x4 mul_sub(f32x4 a, f32x4 b, f32x4 c) { return sub(mul(a, b), c); }
inline f64x2 mul_sub(f64x2 a, f64x2 b, f64x2 c) { return sub(mul(a, b), c); }
inline f32x4 neg_mul_add(f32x4 a, f32x4 b, f32x4 c) { return sub(c, mul(a, b)); }
inline f64x2 neg_mul_add(f64x2 a, f64x2 b, f64x2 c) { return sub(c, mul(a, b)); }
#endif

// Interleaved complex lanes.
inline f32x4 swap_pairs(f32x4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
inline f64x2 swap_pairs(f64x2 v) { return _mm_shuffle_pd(v, v, 1); }
inline f32x4 dup_real(f32x4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0)); }
inline f64x2 dup_real(f64x2 v) { return _mm_unpacklo_pd(v, v); }
inline f32x4 dup_imag(f32x4 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1)); }
inline f64x2 dup_imag(f64x2 v) { return _mm_unpackhi_pd(v, v); }
// Sign masks of the real and of the imaginary positions.
inline f32x4 real_sign_mask(f32x4) { return _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f); }
inline f64x2 real_sign_mask(f64x2) { return _mm_setr_pd(-0.0, 0.0); }
inline f32x4 imag_sign_mask(f32x4) { return _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f); }
inline f64x2 imag_sign_mask(f64x2) { return _mm_setr_pd(0.0, -0.0); }

// 2 x 2 transpose of complex lanes: (a0, a1), (b0, b1) -> (a0, b0), (a1, b1).
inline void transpose_complex(f32x4 (&v)[2]) {
  f32x4 low = _mm_movelh_ps(v[0], v[1]);
  f32x4 high = _mm_movehl_ps(v[1], v[0]);
  v[0] = low;
  v[1] = high;
}
inline void transpose_complex(f64x2 (&)[1]) {}

inline void transpose(f64x2 (&v)[2]) {
  f64x2 low = _mm_unpacklo_pd(v[0], v[1]);
  f64x2 high = _mm_unpackhi_pd(v[0], v[1]);
  v[0] = low;
  v[1] = high;
}
inline void transpose(f32x4 (&v)[4]) {
  _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
}

// Split <-> interleaved: lo holds the first half of the points.
inline void interleave(f32x4 re, f32x4 im, f32x4& lo, f32x4& hi) {
  lo = _mm_unpacklo_ps(re, im);
  hi = _mm_unpackhi_ps(re, im);
}
inline void interleave(f64x2 re, f64x2 im, f64x2& lo, f64x2& hi) {
  lo = _mm_unpacklo_pd(re, im);
  hi = _mm_unpackhi_pd(re, im);
}
inline void deinterleave(f32x4 lo, f32x4 hi, f32x4& re, f32x4& im) {
  re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
  im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}
inline void deinterleave(f64x2 lo, f64x2 hi, f64x2& re, f64x2& im) {
  re = _mm_unpacklo_pd(lo, hi);
  im = _mm_unpackhi_pd(lo, hi);
}

// f32x2: one interleaved complex float in the low half of a 128-bit
// register, the single-precision twin of f64x2 for kernels that keep one
// complex value per vector. Loads and stores move 64 bits (the upper half
// is zero and never stored), so an array of complex floats needs no
// alignment beyond its elements and no access strays past them.
struct f32x2 {
  __m128 v;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
template <>
struct lane_traits<f32x2> {
  using scalar = float;
  static constexpr int lanes = 2;
};
#pragma GCC diagnostic pop

template <>
inline f32x2 splat<f32x2>(float x) { return {_mm_set1_ps(x)}; }
template <>
inline f32x2 load<f32x2>(const float* p) {
  return {_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))};
}
template <>
inline f32x2 load_aligned<f32x2>(const float* p) { return load<f32x2>(p); }
inline void store(float* p, f32x2 v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v.v)); }
inline void store_aligned(float* p, f32x2 v) { store(p, v); }
inline f32x2 add(f32x2 a, f32x2 b) { return {_mm_add_ps(a.v, b.v)}; }
inline f32x2 sub(f32x2 a, f32x2 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline f32x2 mul(f32x2 a, f32x2 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline f32x2 flip_signs(f32x2 v, f32x2 mask) { return {_mm_xor_ps(v.v, mask.v)}; }
inline f32x2 neg(f32x2 a) { return {neg(a.v)}; }
inline f32x2 mul_add(f32x2 a, f32x2 b, f32x2 c) { return {mul_add(a.v, b.v, c.v)}; }
inline f32x2 mul_sub(f32x2 a, f32x2 b, f32x2 c) { return {mul_sub(a.v, b.v, c.v)}; }
inline f32x2 neg_mul_add(f32x2 a, f32x2 b, f32x2 c) { return {neg_mul_add(a.v, b.v, c.v)}; }
inline f32x2 swap_pairs(f32x2 v) { return {swap_pairs(v.v)}; }
inline f32x2 dup_real(f32x2 v) { return {dup_real(v.v)}; }
inline f32x2 dup_imag(f32x2 v) { return {dup_imag(v.v)}; }
inline f32x2 real_sign_mask(f32x2 v) { return {real_sign_mask(v.v)}; }
inline f32x2 imag_sign_mask(f32x2 v) { return {imag_sign_mask(v.v)}; }

}  // namespace simd
}  // namespace NXR_BUILD_NS

#endif
