// Integer vectors of the build's width for the integer primitives: 256 bits
// where the processor has 256-bit integer instructions (avx2 and the
// wide-vector builds, whose integer primitives run at that width), 128 bits
// in the avx and SSE builds. Operations missing from the older instruction
// sets (32-bit minimum and maximum, signed 32 x 32 -> 64 products, unsigned
// 32 -> 16 packing) are composed from SSE2 there. Packs and unpacks work
// within 128-bit halves; an unpack followed by the matching pack restores
// element order, and `spread` prepares a vector whose halves are widened
// into separate outputs.
#ifndef NXR_DFT_PRIMITIVES_INTEGER_LANES_H
#define NXR_DFT_PRIMITIVES_INTEGER_LANES_H

#include "common/simd.h"  // the intrinsics, their headers' warnings quieted

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS::lanes {

#if defined(__AVX2__)
using ivec = __m256i;
inline constexpr int vector_bytes = 32;
#else
using ivec = __m128i;
inline constexpr int vector_bytes = 16;
#endif

#if defined(__AVX2__)
inline ivec load(const void* p) { return _mm256_loadu_si256(static_cast<const ivec*>(p)); }
inline void store(void* p, ivec v) { _mm256_storeu_si256(static_cast<ivec*>(p), v); }
inline ivec zero() { return _mm256_setzero_si256(); }
inline ivec splat8(uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
inline ivec splat16(int16_t x) { return _mm256_set1_epi16(x); }
inline ivec splat32(int32_t x) { return _mm256_set1_epi32(x); }
inline ivec splat64(int64_t x) { return _mm256_set1_epi64x(x); }
inline ivec add8(ivec a, ivec b) { return _mm256_add_epi8(a, b); }
inline ivec add16(ivec a, ivec b) { return _mm256_add_epi16(a, b); }
inline ivec add32(ivec a, ivec b) { return _mm256_add_epi32(a, b); }
inline ivec add64(ivec a, ivec b) { return _mm256_add_epi64(a, b); }
inline ivec sub16(ivec a, ivec b) { return _mm256_sub_epi16(a, b); }
inline ivec sub32(ivec a, ivec b) { return _mm256_sub_epi32(a, b); }
inline ivec sub64(ivec a, ivec b) { return _mm256_sub_epi64(a, b); }
inline ivec adds_u8(ivec a, ivec b) { return _mm256_adds_epu8(a, b); }
inline ivec adds_u16(ivec a, ivec b) { return _mm256_adds_epu16(a, b); }
inline ivec adds_s16(ivec a, ivec b) { return _mm256_adds_epi16(a, b); }
inline ivec subs_u16(ivec a, ivec b) { return _mm256_subs_epu16(a, b); }
inline ivec average_u8(ivec a, ivec b) { return _mm256_avg_epu8(a, b); }
inline ivec bit_and(ivec a, ivec b) { return _mm256_and_si256(a, b); }
inline ivec bit_or(ivec a, ivec b) { return _mm256_or_si256(a, b); }
inline ivec bit_xor(ivec a, ivec b) { return _mm256_xor_si256(a, b); }
inline ivec and_not(ivec a, ivec b) { return _mm256_andnot_si256(a, b); }  // ~a & b
inline ivec equal8(ivec a, ivec b) { return _mm256_cmpeq_epi8(a, b); }
inline ivec equal16(ivec a, ivec b) { return _mm256_cmpeq_epi16(a, b); }
inline ivec equal32(ivec a, ivec b) { return _mm256_cmpeq_epi32(a, b); }
inline ivec greater32(ivec a, ivec b) { return _mm256_cmpgt_epi32(a, b); }
inline ivec shift_left16(ivec a, int n) { return _mm256_sll_epi16(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_left32(ivec a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_right16(ivec a, int n) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_right32(ivec a, int n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_right64(ivec a, int n) { return _mm256_srl_epi64(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_left64(ivec a, int n) { return _mm256_sll_epi64(a, _mm_cvtsi32_si128(n)); }
inline ivec arith_right16(ivec a, int n) { return _mm256_sra_epi16(a, _mm_cvtsi32_si128(n)); }
inline ivec arith_right32(ivec a, int n) { return _mm256_sra_epi32(a, _mm_cvtsi32_si128(n)); }
inline ivec min32(ivec a, ivec b) { return _mm256_min_epi32(a, b); }
inline ivec max32(ivec a, ivec b) { return _mm256_max_epi32(a, b); }
inline ivec multiply_low16(ivec a, ivec b) { return _mm256_mullo_epi16(a, b); }
inline ivec multiply_high16(ivec a, ivec b) { return _mm256_mulhi_epi16(a, b); }
inline ivec multiply_even_s32(ivec a, ivec b) { return _mm256_mul_epi32(a, b); }
inline ivec unpack_low8(ivec a, ivec b) { return _mm256_unpacklo_epi8(a, b); }
inline ivec unpack_high8(ivec a, ivec b) { return _mm256_unpackhi_epi8(a, b); }
inline ivec unpack_low16(ivec a, ivec b) { return _mm256_unpacklo_epi16(a, b); }
inline ivec unpack_high16(ivec a, ivec b) { return _mm256_unpackhi_epi16(a, b); }
inline ivec unpack_low32(ivec a, ivec b) { return _mm256_unpacklo_epi32(a, b); }
inline ivec unpack_high32(ivec a, ivec b) { return _mm256_unpackhi_epi32(a, b); }
inline ivec pack_s32(ivec a, ivec b) { return _mm256_packs_epi32(a, b); }
inline ivec pack_u32(ivec a, ivec b) { return _mm256_packus_epi32(a, b); }
inline ivec pack_u16(ivec a, ivec b) { return _mm256_packus_epi16(a, b); }
// Swaps the two 16-bit halves of every 32-bit lane.
inline ivec swap_pairs16(ivec a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xB1), 0xB1); }
// Quarters (q0, q1, q2, q3) -> (q0, q2, q1, q3): the in-half unpacks then
// widen elements 0..n/2-1 into the low output and the rest into the high.
inline ivec spread(ivec a) { return _mm256_permute4x64_epi64(a, 0xD8); }
// The even 32-bit lanes of two vectors of 64-bit values, in order.
inline ivec narrow64(ivec a, ivec b) {
  const __m256 even = _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88);
  return _mm256_permute4x64_epi64(_mm256_castps_si256(even), 0xD8);
}
#else
inline ivec load(const void* p) { return _mm_loadu_si128(static_cast<const ivec*>(p)); }
inline void store(void* p, ivec v) { _mm_storeu_si128(static_cast<ivec*>(p), v); }
inline ivec zero() { return _mm_setzero_si128(); }
inline ivec splat8(uint8_t x) { return _mm_set1_epi8(static_cast<char>(x)); }
inline ivec splat16(int16_t x) { return _mm_set1_epi16(x); }
inline ivec splat32(int32_t x) { return _mm_set1_epi32(x); }
inline ivec splat64(int64_t x) { return _mm_set1_epi64x(x); }
inline ivec add8(ivec a, ivec b) { return _mm_add_epi8(a, b); }
inline ivec add16(ivec a, ivec b) { return _mm_add_epi16(a, b); }
inline ivec add32(ivec a, ivec b) { return _mm_add_epi32(a, b); }
inline ivec add64(ivec a, ivec b) { return _mm_add_epi64(a, b); }
inline ivec sub16(ivec a, ivec b) { return _mm_sub_epi16(a, b); }
inline ivec sub32(ivec a, ivec b) { return _mm_sub_epi32(a, b); }
inline ivec sub64(ivec a, ivec b) { return _mm_sub_epi64(a, b); }
inline ivec adds_u8(ivec a, ivec b) { return _mm_adds_epu8(a, b); }
inline ivec adds_u16(ivec a, ivec b) { return _mm_adds_epu16(a, b); }
inline ivec adds_s16(ivec a, ivec b) { return _mm_adds_epi16(a, b); }
inline ivec subs_u16(ivec a, ivec b) { return _mm_subs_epu16(a, b); }
inline ivec average_u8(ivec a, ivec b) { return _mm_avg_epu8(a, b); }
inline ivec bit_and(ivec a, ivec b) { return _mm_and_si128(a, b); }
inline ivec bit_or(ivec a, ivec b) { return _mm_or_si128(a, b); }
inline ivec bit_xor(ivec a, ivec b) { return _mm_xor_si128(a, b); }
inline ivec and_not(ivec a, ivec b) { return _mm_andnot_si128(a, b); }  // ~a & b
inline ivec equal8(ivec a, ivec b) { return _mm_cmpeq_epi8(a, b); }
inline ivec equal16(ivec a, ivec b) { return _mm_cmpeq_epi16(a, b); }
inline ivec equal32(ivec a, ivec b) { return _mm_cmpeq_epi32(a, b); }
inline ivec greater32(ivec a, ivec b) { return _mm_cmpgt_epi32(a, b); }
inline ivec shift_left16(ivec a, int n) { return _mm_sll_epi16(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_left32(ivec a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_right16(ivec a, int n) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_right32(ivec a, int n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_right64(ivec a, int n) { return _mm_srl_epi64(a, _mm_cvtsi32_si128(n)); }
inline ivec shift_left64(ivec a, int n) { return _mm_sll_epi64(a, _mm_cvtsi32_si128(n)); }
inline ivec arith_right16(ivec a, int n) { return _mm_sra_epi16(a, _mm_cvtsi32_si128(n)); }
inline ivec arith_right32(ivec a, int n) { return _mm_sra_epi32(a, _mm_cvtsi32_si128(n)); }
inline ivec select(ivec mask, ivec a, ivec b);
#if defined(__SSE4_1__)
inline ivec min32(ivec a, ivec b) { return _mm_min_epi32(a, b); }
inline ivec max32(ivec a, ivec b) { return _mm_max_epi32(a, b); }
inline ivec multiply_even_s32(ivec a, ivec b) { return _mm_mul_epi32(a, b); }
inline ivec pack_u32(ivec a, ivec b) { return _mm_packus_epi32(a, b); }
#else
inline ivec min32(ivec a, ivec b) { return select(_mm_cmpgt_epi32(a, b), b, a); }
inline ivec max32(ivec a, ivec b) { return select(_mm_cmpgt_epi32(a, b), a, b); }
// Signed products from the unsigned ones: a negative factor read as
// unsigned adds 2^32 times the other factor, which is taken off again.
inline ivec multiply_even_s32(ivec a, ivec b) {
  const ivec product = _mm_mul_epu32(a, b);
  const ivec a_negative = _mm_srai_epi32(a, 31), b_negative = _mm_srai_epi32(b, 31);
  const ivec correction = _mm_add_epi32(_mm_and_si128(a_negative, b), _mm_and_si128(b_negative, a));
  return _mm_sub_epi64(product, _mm_slli_epi64(correction, 32));
}
// Clamped to 0..65535, moved into the signed range, packed, moved back.
inline ivec pack_u32(ivec a, ivec b) {
  const ivec low = _mm_setzero_si128(), high = _mm_set1_epi32(65535), bias = _mm_set1_epi32(32768);
  a = _mm_sub_epi32(min32(max32(a, low), high), bias);
  b = _mm_sub_epi32(min32(max32(b, low), high), bias);
  return _mm_xor_si128(_mm_packs_epi32(a, b), _mm_set1_epi16(-32768));
}
#endif
inline ivec multiply_low16(ivec a, ivec b) { return _mm_mullo_epi16(a, b); }
inline ivec multiply_high16(ivec a, ivec b) { return _mm_mulhi_epi16(a, b); }
inline ivec unpack_low8(ivec a, ivec b) { return _mm_unpacklo_epi8(a, b); }
inline ivec unpack_high8(ivec a, ivec b) { return _mm_unpackhi_epi8(a, b); }
inline ivec unpack_low16(ivec a, ivec b) { return _mm_unpacklo_epi16(a, b); }
inline ivec unpack_high16(ivec a, ivec b) { return _mm_unpackhi_epi16(a, b); }
inline ivec unpack_low32(ivec a, ivec b) { return _mm_unpacklo_epi32(a, b); }
inline ivec unpack_high32(ivec a, ivec b) { return _mm_unpackhi_epi32(a, b); }
inline ivec pack_s32(ivec a, ivec b) { return _mm_packs_epi32(a, b); }
inline ivec pack_u16(ivec a, ivec b) { return _mm_packus_epi16(a, b); }
inline ivec swap_pairs16(ivec a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xB1), 0xB1); }
inline ivec spread(ivec a) { return a; }
inline ivec narrow64(ivec a, ivec b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), 0x88));
}
#endif

// mask ? a : b, lane by lane (mask lanes all ones or all zeros).
inline ivec select(ivec mask, ivec a, ivec b) { return bit_or(bit_and(mask, a), and_not(mask, b)); }
inline ivec clamp32(ivec v, ivec low, ivec high) { return min32(max32(v, low), high); }
// min(a, b) of unsigned 16-bit lanes, with SSE2's saturating subtraction.
inline ivec min_u16(ivec a, ivec b) { return sub16(a, subs_u16(a, b)); }

// Widening of 16-bit lanes: the in-half low or high four (eight) lanes as
// 32-bit lanes, sign- or zero-extended.
inline ivec widen_low_s16(ivec a) { return arith_right32(unpack_low16(a, a), 16); }
inline ivec widen_high_s16(ivec a) { return arith_right32(unpack_high16(a, a), 16); }
inline ivec widen_low_u16(ivec a) { return unpack_low16(a, zero()); }
inline ivec widen_high_u16(ivec a) { return unpack_high16(a, zero()); }
inline ivec widen_low_u8(ivec a) { return unpack_low8(a, zero()); }
inline ivec widen_high_u8(ivec a) { return unpack_high8(a, zero()); }

// The element-wise 16 x 16 -> 32-bit signed products of the in-half low and
// high lanes.
inline void products_s16(ivec a, ivec b, ivec& low, ivec& high) {
  const ivec lo = multiply_low16(a, b), hi = multiply_high16(a, b);
  low = unpack_low16(lo, hi);
  high = unpack_high16(lo, hi);
}

}  // namespace NXR_BUILD_NS::lanes

#endif
