// 256-bit members of the vector contract: f32x8 and f64x4, present in the
// avx, avx2 and avx-512 builds. Only AVX instructions are used (no AVX2
// permutes), so the avx build can take them as they stand; the fused forms
// exist only where the build's policy fuses.
#ifndef NXR_DFT_CODELETS_SIMD_256_H
#define NXR_DFT_CODELETS_SIMD_256_H

#ifndef NXR_DFT_CODELETS_SIMD_H
#error "include common/simd.h, not this header"
#endif
#if !defined(__AVX__)
#error "the 256-bit vector contract needs AVX"
#endif
#if NXR_BUILD_VECTOR_BITS < 256
#error "the 256-bit vector contract belongs to the builds of 256 bits and more"
#endif

#include <immintrin.h>

namespace NXR_BUILD_NS {
namespace simd {

using f32x8 = __m256;
using f64x4 = __m256d;

// The vector types carry alignment attributes that a template argument
// drops; the traits only need the type identity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
template <>
struct lane_traits<f32x8> {
  using scalar = float;
  static constexpr int lanes = 8;
};
template <>
struct lane_traits<f64x4> {
  using scalar = double;
  static constexpr int lanes = 4;
};
#pragma GCC diagnostic pop

template <>
inline f32x8 splat<f32x8>(float x) { return _mm256_set1_ps(x); }
template <>
inline f64x4 splat<f64x4>(double x) { return _mm256_set1_pd(x); }
template <>
inline f32x8 load<f32x8>(const float* p) { return _mm256_loadu_ps(p); }
template <>
inline f64x4 load<f64x4>(const double* p) { return _mm256_loadu_pd(p); }
template <>
inline f32x8 load_aligned<f32x8>(const float* p) { return _mm256_load_ps(p); }
template <>
inline f64x4 load_aligned<f64x4>(const double* p) { return _mm256_load_pd(p); }
template <>
inline f32x8 load_strided<f32x8>(const float* p, std::ptrdiff_t step) {
  return _mm256_setr_ps(load<float>(p), load<float>(p + step), load<float>(p + 2 * step),
                        load<float>(p + 3 * step), load<float>(p + 4 * step),
                        load<float>(p + 5 * step), load<float>(p + 6 * step),
                        load<float>(p + 7 * step));
}
template <>
inline f64x4 load_strided<f64x4>(const double* p, std::ptrdiff_t step) {
  return _mm256_setr_pd(load<double>(p), load<double>(p + step), load<double>(p + 2 * step),
                        load<double>(p + 3 * step));
}
inline void store(float* p, f32x8 v) { _mm256_storeu_ps(p, v); }
inline void store(double* p, f64x4 v) { _mm256_storeu_pd(p, v); }
inline void store_aligned(float* p, f32x8 v) { _mm256_store_ps(p, v); }
inline void store_aligned(double* p, f64x4 v) { _mm256_store_pd(p, v); }
// Two complex doubles from two places as the halves of one vector, and
// back; store_low writes the low half only.
inline f64x4 load_halves(const double* low, const double* high) {
  return _mm256_loadu2_m128d(high, low);
}
inline void store_halves(double* low, double* high, f64x4 v) { _mm256_storeu2_m128d(high, low, v); }
inline void store_low(double* p, f64x4 v) { _mm_storeu_pd(p, _mm256_castpd256_pd128(v)); }

inline f32x8 add(f32x8 a, f32x8 b) { return _mm256_add_ps(a, b); }
inline f64x4 add(f64x4 a, f64x4 b) { return _mm256_add_pd(a, b); }
inline f32x8 sub(f32x8 a, f32x8 b) { return _mm256_sub_ps(a, b); }
inline f64x4 sub(f64x4 a, f64x4 b) { return _mm256_sub_pd(a, b); }
inline f32x8 mul(f32x8 a, f32x8 b) { return _mm256_mul_ps(a, b); }
inline f64x4 mul(f64x4 a, f64x4 b) { return _mm256_mul_pd(a, b); }
inline f32x8 flip_signs(f32x8 v, f32x8 mask) { return _mm256_xor_ps(v, mask); }
inline f64x4 flip_signs(f64x4 v, f64x4 mask) { return _mm256_xor_pd(v, mask); }
inline f32x8 neg(f32x8 a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
inline f64x4 neg(f64x4 a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }

#if !NXR_BUILD_FUSED_MULTIPLY_ADD
inline f32x8 mul_add(f32x8 a, f32x8 b, f32x8 c) { return add(mul(a, b), c); }
inline f64x4 mul_add(f64x4 a, f64x4 b, f64x4 c) { return add(mul(a, b), c); }
inline f32x8 mul_sub(f32x8 a, f32x8 b, f32x8 c) { return sub(mul(a, b), c); }
inline f64x4 mul_sub(f64x4 a, f64x4 b, f64x4 c) { return sub(mul(a, b), c); }
inline f32x8 neg_mul_add(f32x8 a, f32x8 b, f32x8 c) { return sub(c, mul(a, b)); }
inline f64x4 neg_mul_add(f64x4 a, f64x4 b, f64x4 c) { return sub(c, mul(a, b)); }
#else
inline f32x8 mul_add(f32x8 a, f32x8 b, f32x8 c) { return _mm256_fmadd_ps(a, b, c); }
inline f64x4 mul_add(f64x4 a, f64x4 b, f64x4 c) { return _mm256_fmadd_pd(a, b, c); }
inline f32x8 mul_sub(f32x8 a, f32x8 b, f32x8 c) { return _mm256_fmsub_ps(a, b, c); }
inline f64x4 mul_sub(f64x4 a, f64x4 b, f64x4 c) { return _mm256_fmsub_pd(a, b, c); }
inline f32x8 neg_mul_add(f32x8 a, f32x8 b, f32x8 c) { return _mm256_fnmadd_ps(a, b, c); }
inline f64x4 neg_mul_add(f64x4 a, f64x4 b, f64x4 c) { return _mm256_fnmadd_pd(a, b, c); }
#endif

inline f32x8 swap_pairs(f32x8 v) { return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
inline f64x4 swap_pairs(f64x4 v) { return _mm256_permute_pd(v, 0x5); }
inline f32x8 dup_real(f32x8 v) { return _mm256_moveldup_ps(v); }
inline f64x4 dup_real(f64x4 v) { return _mm256_movedup_pd(v); }
inline f32x8 dup_imag(f32x8 v) { return _mm256_movehdup_ps(v); }
inline f64x4 dup_imag(f64x4 v) { return _mm256_permute_pd(v, 0xF); }
inline f32x8 real_sign_mask(f32x8) {
  return _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
}
inline f64x4 real_sign_mask(f64x4) { return _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0); }
inline f32x8 imag_sign_mask(f32x8) {
  return _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f);
}
inline f64x4 imag_sign_mask(f64x4) { return _mm256_setr_pd(0.0, -0.0, 0.0, -0.0); }

// Pairs of 128-bit halves: (a.low, b.low) and (a.high, b.high). A build
// without AVX2 forms the high pair from an extract and an insert, because
// the instruction-set check counts the one-instruction permute among the
// AVX2 forms; the other builds use the permute.
inline f32x8 low_halves(f32x8 a, f32x8 b) {
  return _mm256_insertf128_ps(a, _mm256_castps256_ps128(b), 1);
}
inline f64x4 low_halves(f64x4 a, f64x4 b) {
  return _mm256_insertf128_pd(a, _mm256_castpd256_pd128(b), 1);
}
inline f32x8 high_halves(f32x8 a, f32x8 b) {
  if constexpr (!build::has("avx2")) return _mm256_insertf128_ps(b, _mm256_extractf128_ps(a, 1), 0);
  else return _mm256_permute2f128_ps(a, b, 0x31);
}
inline f64x4 high_halves(f64x4 a, f64x4 b) {
  if constexpr (!build::has("avx2")) return _mm256_insertf128_pd(b, _mm256_extractf128_pd(a, 1), 0);
  else return _mm256_permute2f128_pd(a, b, 0x31);
}

// The complex doubles at p0 ... p3 (real part first) as real and imaginary
// vectors: one 128-bit load per value, the values 0 and 2, 1 and 3 sharing
// a vector, split by one unpack within halves (no scalar inserts).
inline void load_complex_lanes(const double* p0, const double* p1, const double* p2,
                               const double* p3, f64x4& re, f64x4& im) {
  const f64x4 even =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0)), _mm_loadu_pd(p2), 1);
  const f64x4 odd =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p1)), _mm_loadu_pd(p3), 1);
  re = _mm256_unpacklo_pd(even, odd);
  im = _mm256_unpackhi_pd(even, odd);
}

// The complex floats at p[0] ... p[7] as real and imaginary vectors: one
// 64-bit load per value, the values 0 1 4 5 and 2 3 6 7 sharing a vector
// so that one shuffle within halves splits them (no exchange of halves).
// A complex float needs only a float's alignment: the low half comes
// through the unaligned 64-bit load (_mm_load_sd reads through a double
// pointer), the high half through the load-high builtin, which takes any
// address.
inline void load_complex_lanes(const float* const (&p)[8], f32x8& re, f32x8& im) {
  auto pair = [](const float* low, const float* high) {
    return _mm_castpd_ps(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadu_si64(low)),
                                      reinterpret_cast<const double*>(high)));
  };
  const f32x8 even = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(p[0], p[1])), pair(p[4], p[5]), 1);
  const f32x8 odd = _mm256_insertf128_ps(_mm256_castps128_ps256(pair(p[2], p[3])), pair(p[6], p[7]), 1);
  re = _mm256_shuffle_ps(even, odd, _MM_SHUFFLE(2, 0, 2, 0));
  im = _mm256_shuffle_ps(even, odd, _MM_SHUFFLE(3, 1, 3, 1));
}

// Within each 128-bit half, the first lanes of a and b, or the second:
// (a0, b0, a2, b2) and (a1, b1, a3, b3). On two vectors of interleaved
// complex doubles they split real and imaginary parts in the lane order
// 0, 2, 1, 3 (one shuffle a part where deinterleave takes two).
inline f64x4 first_of_pairs(f64x4 a, f64x4 b) { return _mm256_unpacklo_pd(a, b); }
inline f64x4 second_of_pairs(f64x4 a, f64x4 b) { return _mm256_unpackhi_pd(a, b); }
// On two vectors of interleaved complex floats a (values 0 ... 3) and b
// (values 4 ... 7), the real or the imaginary parts in the lane order
// 0 1 4 5 2 3 6 7: one shuffle within halves a part.
inline f32x8 first_of_pairs(f32x8 a, f32x8 b) {
  return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
}
inline f32x8 second_of_pairs(f32x8 a, f32x8 b) {
  return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// The lower or upper four lanes stored at p; four floats at p loaded into
// both halves.
inline void store_low_half(float* p, f32x8 v) { _mm_storeu_ps(p, _mm256_castps256_ps128(v)); }
inline void store_high_half(float* p, f32x8 v) { _mm_storeu_ps(p, _mm256_extractf128_ps(v, 1)); }
inline f32x8 load_both_halves(const float* p) {
  return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(p));
}
// The pairs p0 p1 and q0 q1 zipped: (p0, q0, p1, q1). Each pair is loaded
// into both halves (a load, no shuffle), then one shuffle within halves
// picks the first elements low and the second high. Two blocks of a
// block-split table read this way come out in the lane order 0, 2, 1, 3,
// where low_halves and high_halves would take a shuffle each for the order
// 0, 1, 2, 3.
inline f64x4 load_zipped_pairs(const double* p, const double* q) {
  return _mm256_shuffle_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(p)),
                           _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(q)), 0xC);
}

// 4 x 4 transpose of doubles: unpack pairs within 128-bit halves, then
// exchange halves.
inline void transpose(f64x4 (&v)[4]) {
  f64x4 t0 = _mm256_unpacklo_pd(v[0], v[1]);
  f64x4 t1 = _mm256_unpackhi_pd(v[0], v[1]);
  f64x4 t2 = _mm256_unpacklo_pd(v[2], v[3]);
  f64x4 t3 = _mm256_unpackhi_pd(v[2], v[3]);
  v[0] = low_halves(t0, t2);
  v[1] = low_halves(t1, t3);
  v[2] = high_halves(t0, t2);
  v[3] = high_halves(t1, t3);
}
// 8 x 8 transpose of floats.
inline void transpose(f32x8 (&v)[8]) {
  f32x8 t[8], u[8];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm256_unpacklo_ps(v[2 * i], v[2 * i + 1]);
    t[2 * i + 1] = _mm256_unpackhi_ps(v[2 * i], v[2 * i + 1]);
  }
#pragma GCC unroll 2
  for (int i = 0; i < 2; ++i) {
    u[4 * i + 0] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], _MM_SHUFFLE(1, 0, 1, 0));
    u[4 * i + 1] = _mm256_shuffle_ps(t[4 * i], t[4 * i + 2], _MM_SHUFFLE(3, 2, 3, 2));
    u[4 * i + 2] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(1, 0, 1, 0));
    u[4 * i + 3] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(3, 2, 3, 2));
  }
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    v[i] = low_halves(u[i], u[i + 4]);
    v[i + 4] = high_halves(u[i], u[i + 4]);
  }
}
// A 4 x 4 transpose of floats within each 128-bit half (no exchange of
// halves): lane i of v[j] and lane j of v[i] change places, and lanes
// 4 + i and 4 + j likewise.
inline void transpose_halves(f32x8 (&v)[4]) {
  const f32x8 t0 = _mm256_unpacklo_ps(v[0], v[1]);
  const f32x8 t1 = _mm256_unpackhi_ps(v[0], v[1]);
  const f32x8 t2 = _mm256_unpacklo_ps(v[2], v[3]);
  const f32x8 t3 = _mm256_unpackhi_ps(v[2], v[3]);
  v[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  v[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  v[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  v[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
// Complex lanes: 2 x 2 of 128-bit halves for doubles, 4 x 4 of 64-bit pairs
// for floats (the double transpose on the same bits).
inline void transpose_complex(f64x4 (&v)[2]) {
  f64x4 low = low_halves(v[0], v[1]);
  f64x4 high = high_halves(v[0], v[1]);
  v[0] = low;
  v[1] = high;
}
inline void transpose_complex(f32x8 (&v)[4]) {
  f64x4 d[4];
  for (int i = 0; i < 4; ++i) d[i] = _mm256_castps_pd(v[i]);
  transpose(d);
  for (int i = 0; i < 4; ++i) v[i] = _mm256_castpd_ps(d[i]);
}

inline void interleave(f32x8 re, f32x8 im, f32x8& lo, f32x8& hi) {
  f32x8 a = _mm256_unpacklo_ps(re, im);
  f32x8 b = _mm256_unpackhi_ps(re, im);
  lo = low_halves(a, b);
  hi = high_halves(a, b);
}
inline void interleave(f64x4 re, f64x4 im, f64x4& lo, f64x4& hi) {
  f64x4 a = _mm256_unpacklo_pd(re, im);
  f64x4 b = _mm256_unpackhi_pd(re, im);
  lo = low_halves(a, b);
  hi = high_halves(a, b);
}
inline void deinterleave(f32x8 lo, f32x8 hi, f32x8& re, f32x8& im) {
  f32x8 a = low_halves(lo, hi);
  f32x8 b = high_halves(lo, hi);
  re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}
inline void deinterleave(f64x4 lo, f64x4 hi, f64x4& re, f64x4& im) {
  f64x4 a = low_halves(lo, hi);
  f64x4 b = high_halves(lo, hi);
  re = _mm256_unpacklo_pd(a, b);
  im = _mm256_unpackhi_pd(a, b);
}

}  // namespace simd
}  // namespace NXR_BUILD_NS

#endif
