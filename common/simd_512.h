// 512-bit members of the vector contract: f32x16 and f64x8, present in the
// two avx-512 builds. Only AVX-512 foundation instructions are used (no
// BW, DQ or VL forms; sign flips go through the integer exclusive-or), so
// the coprocessor-class build can take them as they stand.
#ifndef NXR_DFT_CODELETS_SIMD_512_H
#define NXR_DFT_CODELETS_SIMD_512_H

#ifndef NXR_DFT_CODELETS_SIMD_H
#error "include common/simd.h, not this header"
#endif
#if !defined(__AVX512F__)
#error "the 512-bit vector contract needs AVX-512 F"
#endif
#if NXR_BUILD_VECTOR_BITS < 512
#error "the 512-bit vector contract belongs to the builds of 512 bits"
#endif

#include <immintrin.h>

namespace NXR_BUILD_NS {
namespace simd {

using f32x16 = __m512;
using f64x8 = __m512d;

// The vector types carry alignment attributes that a template argument
// drops; the traits only need the type identity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
template <>
struct lane_traits<f32x16> {
  using scalar = float;
  static constexpr int lanes = 16;
};
template <>
struct lane_traits<f64x8> {
  using scalar = double;
  static constexpr int lanes = 8;
};
#pragma GCC diagnostic pop

template <>
inline f32x16 splat<f32x16>(float x) { return _mm512_set1_ps(x); }
template <>
inline f64x8 splat<f64x8>(double x) { return _mm512_set1_pd(x); }
// Loads of this name take any address; load_aligned below is the form with an alignment rule.
template <>
inline f32x16 load<f32x16>(const float* p) { return _mm512_loadu_ps(p); }
template <>
inline f64x8 load<f64x8>(const double* p) { return _mm512_loadu_pd(p); }
// The address must be a multiple of 64 bytes, the full vector width, or the instruction faults.
// The same holds for the double form and for both store_aligned overloads.
template <>
inline f32x16 load_aligned<f32x16>(const float* p) { return _mm512_load_ps(p); }
template <>
inline f64x8 load_aligned<f64x8>(const double* p) { return _mm512_load_pd(p); }
template <>
inline f32x16 load_strided<f32x16>(const float* p, std::ptrdiff_t step) {
  // setr lists lanes from the lowest up, so lane i receives p[i * step], with step counted in
  // floats, not bytes. With step 2 the lanes are p[0], p[2], up to p[30], and the elements between
  // them are not read into the vector.
  return _mm512_setr_ps(
      load<float>(p), load<float>(p + step), load<float>(p + 2 * step), load<float>(p + 3 * step),
      load<float>(p + 4 * step), load<float>(p + 5 * step), load<float>(p + 6 * step),
      load<float>(p + 7 * step), load<float>(p + 8 * step), load<float>(p + 9 * step),
      load<float>(p + 10 * step), load<float>(p + 11 * step), load<float>(p + 12 * step),
      load<float>(p + 13 * step), load<float>(p + 14 * step), load<float>(p + 15 * step));
}
template <>
inline f64x8 load_strided<f64x8>(const double* p, std::ptrdiff_t step) {
  // Same lane order as the float form: step 3 gives p[0], p[3], up to p[21].
  return _mm512_setr_pd(load<double>(p), load<double>(p + step), load<double>(p + 2 * step),
                        load<double>(p + 3 * step), load<double>(p + 4 * step),
                        load<double>(p + 5 * step), load<double>(p + 6 * step),
                        load<double>(p + 7 * step));
}
inline void store(float* p, f32x16 v) { _mm512_storeu_ps(p, v); }
inline void store(double* p, f64x8 v) { _mm512_storeu_pd(p, v); }
inline void store_aligned(float* p, f32x16 v) { _mm512_store_ps(p, v); }
inline void store_aligned(double* p, f64x8 v) { _mm512_store_pd(p, v); }

inline f32x16 add(f32x16 a, f32x16 b) { return _mm512_add_ps(a, b); }
inline f64x8 add(f64x8 a, f64x8 b) { return _mm512_add_pd(a, b); }
inline f32x16 sub(f32x16 a, f32x16 b) { return _mm512_sub_ps(a, b); }
inline f64x8 sub(f64x8 a, f64x8 b) { return _mm512_sub_pd(a, b); }
inline f32x16 mul(f32x16 a, f32x16 b) { return _mm512_mul_ps(a, b); }
inline f64x8 mul(f64x8 a, f64x8 b) { return _mm512_mul_pd(a, b); }
// a * b + c with one rounding at the end, so results can differ in the last bit from mul followed
// by add.
inline f32x16 mul_add(f32x16 a, f32x16 b, f32x16 c) { return _mm512_fmadd_ps(a, b, c); }
inline f64x8 mul_add(f64x8 a, f64x8 b, f64x8 c) { return _mm512_fmadd_pd(a, b, c); }
// a * b - c, rounded once.
inline f32x16 mul_sub(f32x16 a, f32x16 b, f32x16 c) { return _mm512_fmsub_ps(a, b, c); }
inline f64x8 mul_sub(f64x8 a, f64x8 b, f64x8 c) { return _mm512_fmsub_pd(a, b, c); }
// c - a * b, rounded once: the product is negated, not the sum.
inline f32x16 neg_mul_add(f32x16 a, f32x16 b, f32x16 c) { return _mm512_fnmadd_ps(a, b, c); }
inline f64x8 neg_mul_add(f64x8 a, f64x8 b, f64x8 c) { return _mm512_fnmadd_pd(a, b, c); }

// _mm512_xor_ps/_pd are AVX-512 DQ; the integer form is foundation.
inline f32x16 flip_signs(f32x16 v, f32x16 mask) {
  // The casts only relabel the bits. The mask should have nothing but sign bits set, because the
  // exclusive-or would also flip exponent or mantissa bits found in it.
  return _mm512_castsi512_ps(
      _mm512_xor_si512(_mm512_castps_si512(v), _mm512_castps_si512(mask)));
}
inline f64x8 flip_signs(f64x8 v, f64x8 mask) {
  return _mm512_castsi512_pd(
      _mm512_xor_si512(_mm512_castpd_si512(v), _mm512_castpd_si512(mask)));
}
// -0.0f is the sign bit alone, so this turns +0 into -0, which a subtraction from zero would not
// do.
inline f32x16 neg(f32x16 a) { return flip_signs(a, _mm512_set1_ps(-0.0f)); }
inline f64x8 neg(f64x8 a) { return flip_signs(a, _mm512_set1_pd(-0.0)); }

// Within each 128-bit block lanes 0, 1, 2, 3 become 1, 0, 3, 2, so each (re, im) pair turns into
// (im, re).
inline f32x16 swap_pairs(f32x16 v) { return _mm512_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
// The immediate has one bit per lane: 0x55 sets it for even lanes, which take the upper double of
// their block, and clears it for odd lanes, which take the lower.
inline f64x8 swap_pairs(f64x8 v) { return _mm512_permute_pd(v, 0x55); }
inline f32x16 dup_real(f32x16 v) { return _mm512_moveldup_ps(v); }
inline f64x8 dup_real(f64x8 v) { return _mm512_movedup_pd(v); }
inline f32x16 dup_imag(f32x16 v) { return _mm512_movehdup_ps(v); }
// All eight selector bits are set, so both lanes of each block take the upper double, the
// imaginary part.
inline f64x8 dup_imag(f64x8 v) { return _mm512_permute_pd(v, 0xFF); }
// The unnamed argument only selects the overload. Combined with swap_pairs and flip_signs this
// mask multiplies by i: (re, im) becomes (im, re), then (-im, re). The imaginary mask gives (im,
// -re), the product with -i.
inline f32x16 real_sign_mask(f32x16) {
  // The low half of a 64-bit lane is the even float, so this constant sets the sign bit of lanes
  // 0, 2, up to 14 only.
  return _mm512_castsi512_ps(_mm512_set1_epi64(0x0000000080000000LL));
}
inline f64x8 real_sign_mask(f64x8) {
  return _mm512_setr_pd(-0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0);
}
inline f32x16 imag_sign_mask(f32x16) {
  // The upper half of each 64-bit lane is the odd float. The literal is unsigned because its value
  // does not fit in a positive long long, hence the cast.
  return _mm512_castsi512_ps(_mm512_set1_epi64(static_cast<long long>(0x8000000000000000ULL)));
}
inline f64x8 imag_sign_mask(f64x8) {
  return _mm512_setr_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0);
}

// 8 x 8 transpose of doubles: unpack pairs, then two rounds of 128-bit
// block shuffles. Written out and always inlined: as a called function on
// an array the squares went through the stack, which cost the straight-
// line kernels that use it more than their arithmetic.
[[gnu::always_inline]] inline void transpose(f64x8 (&v)[8]) {
  // Unpacking works inside 128-bit blocks: t0 holds columns 0, 2, 4, 6 of rows 0 and 1, one column
  // per block, and t1 holds columns 1, 3, 5, 7. All eight inputs are read into t0..t7 before v is
  // overwritten.
  const f64x8 t0 = _mm512_unpacklo_pd(v[0], v[1]), t1 = _mm512_unpackhi_pd(v[0], v[1]);
  const f64x8 t2 = _mm512_unpacklo_pd(v[2], v[3]), t3 = _mm512_unpackhi_pd(v[2], v[3]);
  const f64x8 t4 = _mm512_unpacklo_pd(v[4], v[5]), t5 = _mm512_unpackhi_pd(v[4], v[5]);
  const f64x8 t6 = _mm512_unpacklo_pd(v[6], v[7]), t7 = _mm512_unpackhi_pd(v[6], v[7]);
  // (2, 0, 2, 0) takes blocks 0 and 2 of each operand and (3, 1, 3, 1) blocks 1 and 3. So u0
  // holds, in order, column 0 and column 4 of rows 0-1, then the same of rows 2-3.
  const f64x8 u0 = _mm512_shuffle_f64x2(t0, t2, _MM_SHUFFLE(2, 0, 2, 0));
  const f64x8 u1 = _mm512_shuffle_f64x2(t0, t2, _MM_SHUFFLE(3, 1, 3, 1));
  const f64x8 u2 = _mm512_shuffle_f64x2(t1, t3, _MM_SHUFFLE(2, 0, 2, 0));
  const f64x8 u3 = _mm512_shuffle_f64x2(t1, t3, _MM_SHUFFLE(3, 1, 3, 1));
  const f64x8 u4 = _mm512_shuffle_f64x2(t4, t6, _MM_SHUFFLE(2, 0, 2, 0));
  const f64x8 u5 = _mm512_shuffle_f64x2(t4, t6, _MM_SHUFFLE(3, 1, 3, 1));
  const f64x8 u6 = _mm512_shuffle_f64x2(t5, t7, _MM_SHUFFLE(2, 0, 2, 0));
  const f64x8 u7 = _mm512_shuffle_f64x2(t5, t7, _MM_SHUFFLE(3, 1, 3, 1));
  // u0 rows 0/4, u1 rows 2/6, u2 rows 1/5, u3 rows 3/7 (upper half in u4..u7).
  v[0] = _mm512_shuffle_f64x2(u0, u4, _MM_SHUFFLE(2, 0, 2, 0));
  // Tracing v[5] lane 3: it goes to t5 block 1, then u7 block 0, then block 2 of v[3], ending in
  // lane 5 as a transpose requires.
  v[4] = _mm512_shuffle_f64x2(u0, u4, _MM_SHUFFLE(3, 1, 3, 1));
  v[2] = _mm512_shuffle_f64x2(u1, u5, _MM_SHUFFLE(2, 0, 2, 0));
  v[6] = _mm512_shuffle_f64x2(u1, u5, _MM_SHUFFLE(3, 1, 3, 1));
  v[1] = _mm512_shuffle_f64x2(u2, u6, _MM_SHUFFLE(2, 0, 2, 0));
  v[5] = _mm512_shuffle_f64x2(u2, u6, _MM_SHUFFLE(3, 1, 3, 1));
  v[3] = _mm512_shuffle_f64x2(u3, u7, _MM_SHUFFLE(2, 0, 2, 0));
  v[7] = _mm512_shuffle_f64x2(u3, u7, _MM_SHUFFLE(3, 1, 3, 1));
}
// Complex lanes: 4 x 4 of 128-bit blocks for doubles, 8 x 8 of 64-bit pairs
// for floats (the double transpose on the same bits).
[[gnu::always_inline]] inline void transpose_complex(f64x8 (&v)[4]) {
  // A block is one complex double and moves whole. t0 collects blocks 0 and 2 of the first two
  // rows, t1 blocks 1 and 3; t2 and t3 do the same for the last two rows.
  f64x8 t0 = _mm512_shuffle_f64x2(v[0], v[1], _MM_SHUFFLE(2, 0, 2, 0));
  f64x8 t1 = _mm512_shuffle_f64x2(v[0], v[1], _MM_SHUFFLE(3, 1, 3, 1));
  f64x8 t2 = _mm512_shuffle_f64x2(v[2], v[3], _MM_SHUFFLE(2, 0, 2, 0));
  f64x8 t3 = _mm512_shuffle_f64x2(v[2], v[3], _MM_SHUFFLE(3, 1, 3, 1));
  // The even blocks yield rows 0 and 2, the odd blocks rows 1 and 3, which is why the assignments
  // run 0, 2, 1, 3. Block 3 of the old v[1] ends as block 1 of v[3].
  v[0] = _mm512_shuffle_f64x2(t0, t2, _MM_SHUFFLE(2, 0, 2, 0));
  v[2] = _mm512_shuffle_f64x2(t0, t2, _MM_SHUFFLE(3, 1, 3, 1));
  v[1] = _mm512_shuffle_f64x2(t1, t3, _MM_SHUFFLE(2, 0, 2, 0));
  v[3] = _mm512_shuffle_f64x2(t1, t3, _MM_SHUFFLE(3, 1, 3, 1));
}
[[gnu::always_inline]] inline void transpose_complex(f32x16 (&v)[8]) {
  // A (re, im) pair of floats is as wide as one double, and the transpose only moves bits without
  // arithmetic, so no value can change whatever double the pair would spell.
  f64x8 d[8] = {_mm512_castps_pd(v[0]), _mm512_castps_pd(v[1]), _mm512_castps_pd(v[2]),
                _mm512_castps_pd(v[3]), _mm512_castps_pd(v[4]), _mm512_castps_pd(v[5]),
                _mm512_castps_pd(v[6]), _mm512_castps_pd(v[7])};
  transpose(d);
  v[0] = _mm512_castpd_ps(d[0]);
  v[1] = _mm512_castpd_ps(d[1]);
  v[2] = _mm512_castpd_ps(d[2]);
  v[3] = _mm512_castpd_ps(d[3]);
  v[4] = _mm512_castpd_ps(d[4]);
  v[5] = _mm512_castpd_ps(d[5]);
  v[6] = _mm512_castpd_ps(d[6]);
  v[7] = _mm512_castpd_ps(d[7]);
}

inline void interleave(f32x16 re, f32x16 im, f32x16& lo, f32x16& hi) {
  // Unpacking stays inside blocks: block k of a holds points 4k and 4k+1, block k of b points 4k+2
  // and 4k+3.
  f32x16 a = _mm512_unpacklo_ps(re, im);
  f32x16 b = _mm512_unpackhi_ps(re, im);
  // first is a0, a1, b0, b1; the later (3, 1, 2, 0) shuffle swaps its middle blocks to a0, b0, a1,
  // b1, which is points 0 to 7 in order. second does the same for points 8 to 15.
  f32x16 first = _mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(1, 0, 1, 0));
  f32x16 second = _mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(3, 2, 3, 2));
  lo = _mm512_shuffle_f32x4(first, first, _MM_SHUFFLE(3, 1, 2, 0));
  hi = _mm512_shuffle_f32x4(second, second, _MM_SHUFFLE(3, 1, 2, 0));
}
inline void interleave(f64x8 re, f64x8 im, f64x8& lo, f64x8& hi) {
  // Here a block holds one point: a has points 0, 2, 4, 6 and b points 1, 3, 5, 7, so lo ends with
  // points 0 to 3 and hi with 4 to 7.
  f64x8 a = _mm512_unpacklo_pd(re, im);
  f64x8 b = _mm512_unpackhi_pd(re, im);
  f64x8 first = _mm512_shuffle_f64x2(a, b, _MM_SHUFFLE(1, 0, 1, 0));
  f64x8 second = _mm512_shuffle_f64x2(a, b, _MM_SHUFFLE(3, 2, 3, 2));
  lo = _mm512_shuffle_f64x2(first, first, _MM_SHUFFLE(3, 1, 2, 0));
  hi = _mm512_shuffle_f64x2(second, second, _MM_SHUFFLE(3, 1, 2, 0));
}
inline void deinterleave(f32x16 lo, f32x16 hi, f32x16& re, f32x16& im) {
  // Gather blocks so that each 128-bit block of a holds points (4b, 4b+1)
  // and the same block of b points (4b+2, 4b+3), then pick evens and odds.
  f32x16 lo_p = _mm512_shuffle_f32x4(lo, lo, _MM_SHUFFLE(3, 1, 2, 0));
  // The swap of the middle blocks leaves points 8-9, 12-13, 10-11, 14-15 here, so the next two
  // shuffles can take whole halves.
  f32x16 hi_p = _mm512_shuffle_f32x4(hi, hi, _MM_SHUFFLE(3, 1, 2, 0));
  f32x16 a = _mm512_shuffle_f32x4(lo_p, hi_p, _MM_SHUFFLE(1, 0, 1, 0));
  f32x16 b = _mm512_shuffle_f32x4(lo_p, hi_p, _MM_SHUFFLE(3, 2, 3, 2));
  // Per block this takes lanes 0 and 2 of a, then of b: block 0 gives the real parts of points 0,
  // 1, 2, 3. The line below takes the odd lanes for the imaginary parts.
  re = _mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  im = _mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}
inline void deinterleave(f64x8 lo, f64x8 hi, f64x8& re, f64x8& im) {
  f64x8 lo_p = _mm512_shuffle_f64x2(lo, lo, _MM_SHUFFLE(3, 1, 2, 0));
  f64x8 hi_p = _mm512_shuffle_f64x2(hi, hi, _MM_SHUFFLE(3, 1, 2, 0));
  // lo_p holds points 0, 2, 1, 3 and hi_p 4, 6, 5, 7, so a gets the even points and b the odd
  // ones, and the unpacks pair them back in order.
  f64x8 a = _mm512_shuffle_f64x2(lo_p, hi_p, _MM_SHUFFLE(1, 0, 1, 0));
  f64x8 b = _mm512_shuffle_f64x2(lo_p, hi_p, _MM_SHUFFLE(3, 2, 3, 2));
  re = _mm512_unpacklo_pd(a, b);
  im = _mm512_unpackhi_pd(a, b);
}

}  // namespace simd
}  // namespace NXR_BUILD_NS

#endif
