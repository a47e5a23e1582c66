// The integer multiply kernels, one scale mode each: plain (sf 0),
// halving (sf 1), right shift by k, left shift by k and bound (every
// non-zero product saturates to its sign). Each mode is the one rule of
// integer_scale.h applied with its own scale factor by the vector bodies
// of integer_multiply_kernels.h and integer_multiply_wide.h, so the modes
// differ only in the scale factors their callers send them. In-place forms
// are the out-of-place bodies with the destination as the second source.
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/integer_multiply_kernels.h"
#include "dft/primitives/integer_multiply_wide.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/multiply_kernels.h"

namespace NXR_BUILD_NS {
namespace {

// Far enough below every saturating left shift that any non-zero product
// saturates to the extreme of its sign.
constexpr int bound_sf = -64;

// A positive sf shifts the product right with rounding, a negative one shifts it left, and 0 only
// saturates. For 20 * 15 = 300, sf 0 caps the product to 255, sf 1 gives 150 and sf 2 gives 75; sf
// -1 caps first and then shifts to 510, which packs to 255.
void mul_8u(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int sf) {
  integer::multiply_8u(a, integer::vector_operand<uint8_t>{b}, d, len, sf);
}
// Same sign convention as the byte form, with the result held to -32768..32767: 300 * 200 = 60000
// becomes 32767 at sf 0 and 30000 at sf 1.
void mul_16s(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  integer::multiply_16s(a, integer::vector_operand<int16_t>{b}, d, len, sf);
}
// The constants arrive as ints of which the low 8 or 16 bits count.
void mul_constant_8u(const uint8_t* s, int val, uint8_t* d, int len, int sf) {
  // Narrowing keeps the value modulo 256, so 256 multiplies as 0 and -1 as 255.
  const auto v = static_cast<uint8_t>(val);
  integer::multiply_8u(s, integer::constant_operand<uint8_t>(v, v), d, len, sf);
}

#if defined(NXR_BUILD_IS_avx2)
// Constant 16-bit products through 32-byte blocks at 32-byte boundaries of
// the destination; the pieces before the first and after the last boundary
// go through one buffer of a block, so that nothing beyond the n elements
// is read or written.
void short_block_16s(const int16_t* s, int16_t val, int16_t* d, int n, int sf) {
  // n must lie in 0..16, because it sizes both copies against this 16-element buffer. The zero
  // fill gives the lanes past n a defined value, since the load below reads the whole block.
  alignas(32) int16_t buffer[16] = {};
  // All n source elements are copied before d is written, so s and d may be the same array.
  std::memcpy(buffer, s, static_cast<size_t>(n) * sizeof(int16_t));
  const integer::to_16s scale(sf);
  // All 16 lanes are multiplied whatever n is; those past n hold 0 * val and are dropped by the
  // copy back.
  lanes::store(buffer, integer::product_16s(lanes::load(buffer), lanes::splat16(val), scale));
  std::memcpy(d, buffer, static_cast<size_t>(n) * sizeof(int16_t));
}

// Runs in three steps that share the index i: a short head up to the boundary, whole blocks of 16,
// then a short tail. With d 20 bytes past a boundary and len 40, the head takes 6 elements, two
// blocks take i to 38, and the tail takes the last 2.
void mul_constant_16s(const int16_t* s, int val, int16_t* d, int len, int sf) {
  // Keeps the low 16 bits as a signed value: 65535 multiplies as -1 and 40000 as -25536.
  const auto v = static_cast<int16_t>(val);
  const auto address = reinterpret_cast<uintptr_t>(d);
  int64_t i = 0;
  // Mask 30 tests the offset within 32 bytes while ignoring bit 0, since an odd address cannot
  // reach a boundary in 2-byte steps. Inside the branch the element offset is 1..15, so the head
  // is also 1..15 elements: byte offset 20 is element 10, leaving 6.
  if ((address & 30) != 0) {
    const int64_t head = 16 - static_cast<int64_t>((address / 2) % 16);
    // An array that ends before the boundary is finished by this one call; i then equals len, and
    // both the loop and the tail are skipped.
    i = head < len ? head : len;
    short_block_16s(s, v, d, static_cast<int>(i), sf);
  }
  const integer::to_16s scale(sf);
  const lanes::ivec y = lanes::splat16(v);
  // i is 64-bit, so i + 16 cannot overflow even for len near the int maximum. Each block is loaded
  // before it is stored, which the in-place callers with s equal to d rely on.
  for (; i + 16 <= len; i += 16) lanes::store(d + i, integer::product_16s(lanes::load(s + i), y, scale));
  // At most 15 elements remain here, within the limit of the buffer.
  if (i < len) short_block_16s(s + i, v, d + i, static_cast<int>(len - i), sf);
}
#else
// Builds without AVX2 use the general 16-bit kernel with the constant as its second operand; the
// low 16 bits of val and the meaning of sf are the same as in the block version.
void mul_constant_16s(const int16_t* s, int val, int16_t* d, int len, int sf) {
  const auto v = static_cast<int16_t>(val);
  integer::multiply_16s(s, integer::constant_operand<int16_t>(v, v), d, len, sf);
}
#endif

void mul_32s(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  integer::multiply_32s_rounded(a, b, d, len, sf);
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

// ---- 8u
void NXR_DFT(ownsMul_8u)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len) { mul_8u(a, b, d, len, 0); }
// sd is both second factor and destination. The kernel reads both factors of a block or element
// before storing its result, so the old values are the ones multiplied.
void NXR_DFT(ownsMul_8u_I)(const uint8_t* s, uint8_t* sd, int len) { mul_8u(s, sd, sd, len, 0); }
// Ties go to the even neighbour: product 3 halves to 2, and so does product 5.
void NXR_DFT(ownsMul_8u_1Sfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len) { mul_8u(a, b, d, len, 1); }
void NXR_DFT(ownsMul_8u_I_1Sfs)(const uint8_t* s, uint8_t* sd, int len) { mul_8u(s, sd, sd, len, 1); }
void NXR_DFT(ownsMul_8u_PosSfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int k) {
  mul_8u(a, b, d, len, k);
}
void NXR_DFT(ownsMul_8u_I_PosSfs)(const uint8_t* s, uint8_t* sd, int len, int k) { mul_8u(s, sd, sd, len, k); }
// k is the positive count of a left shift and is negated here to fit the sign convention of sf. 3
// * 5 with k 2 gives 60.
void NXR_DFT(ownsMul_8u_NegSfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int k) {
  mul_8u(a, b, d, len, -k);
}
void NXR_DFT(ownsMul_8u_I_NegSfs)(const uint8_t* s, uint8_t* sd, int len, int k) { mul_8u(s, sd, sd, len, -k); }
// Every non-zero product becomes 255: the kernel caps it to 1 and shifts by 8, and the resulting
// 256 saturates in the pack. Zero stays 0.
void NXR_DFT(ownsMul_8u_Bound)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len) {
  mul_8u(a, b, d, len, bound_sf);
}
void NXR_DFT(ownsMul_8u_I_Bound)(const uint8_t* s, uint8_t* sd, int len) { mul_8u(s, sd, sd, len, bound_sf); }

// ---- 16s
void NXR_DFT(ownsMul_16s)(const int16_t* a, const int16_t* b, int16_t* d, int len) { mul_16s(a, b, d, len, 0); }
void NXR_DFT(ownsMul_16s_I)(const int16_t* s, int16_t* sd, int len) { mul_16s(s, sd, sd, len, 0); }
void NXR_DFT(ownsMul_16s_1Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len) { mul_16s(a, b, d, len, 1); }
void NXR_DFT(ownsMul_16s_I_1Sfs)(const int16_t* s, int16_t* sd, int len) { mul_16s(s, sd, sd, len, 1); }
// Any k from 31 up gives zeros: the largest product, 2^30, is then at most one half, and that tie
// rounds to the even 0.
void NXR_DFT(ownsMul_16s_PosSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k) {
  mul_16s(a, b, d, len, k);
}
void NXR_DFT(ownsMul_16s_I_PosSfs)(const int16_t* s, int16_t* sd, int len, int k) { mul_16s(s, sd, sd, len, k); }
// The kernel clamps before shifting: 200 * -100 with k 1 becomes -40000, which packs to -32768.
void NXR_DFT(ownsMul_16s_NegSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k) {
  mul_16s(a, b, d, len, -k);
}
void NXR_DFT(ownsMul_16s_I_NegSfs)(const int16_t* s, int16_t* sd, int len, int k) { mul_16s(s, sd, sd, len, -k); }
// The shift is held at 15, so product 1 becomes 32768 and packs to 32767, -1 becomes -32768, and 0
// stays 0. The clamp to +-32768 keeps the shifted value within +-2^30.
void NXR_DFT(ownsMul_16s_Bound)(const int16_t* a, const int16_t* b, int16_t* d, int len) {
  mul_16s(a, b, d, len, bound_sf);
}
void NXR_DFT(ownsMul_16s_I_Bound)(const int16_t* s, int16_t* sd, int len) { mul_16s(s, sd, sd, len, bound_sf); }

// ---- Mixed types
void NXR_DFT(ownsMul_16u16s)(const uint16_t* a, const int16_t* b, int16_t* d, int len) {
  integer::multiply_16u16s(a, b, d, len, 0);
}
void NXR_DFT(ownsMul_16u16s_1Sfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len) {
  integer::multiply_16u16s(a, b, d, len, 1);
}
void NXR_DFT(ownsMul_16u16s_PosSfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len, int k) {
  integer::multiply_16u16s(a, b, d, len, k);
}
void NXR_DFT(ownsMul_16u16s_NegSfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len, int k) {
  integer::multiply_16u16s(a, b, d, len, -k);
}
void NXR_DFT(ownsMul_16u16s_Bound)(const uint16_t* a, const int16_t* b, int16_t* d, int len) {
  integer::multiply_16u16s(a, b, d, len, bound_sf);
}
// No product can saturate here, as the largest magnitude is 2^30.
void NXR_DFT(ownsMul_16s32s)(const int16_t* a, const int16_t* b, int32_t* d, int len) {
  integer::multiply_16s32s(a, b, d, len, 0);
}
void NXR_DFT(ownsMul_16s32s_1Sfs)(const int16_t* a, const int16_t* b, int32_t* d, int len) {
  integer::multiply_16s32s(a, b, d, len, 1);
}
void NXR_DFT(ownsMul_16s32s_PosSfs)(const int16_t* a, const int16_t* b, int32_t* d, int len, int k) {
  integer::multiply_16s32s(a, b, d, len, k);
}
// Takes no scale factor. Products needing more than 24 significant bits are rounded: 32767 * 32767
// = 1073676289 becomes 1073676288 under round-to-nearest.
void NXR_DFT(ownsMul_16s32f)(const int16_t* a, const int16_t* b, float* d, int len) {
  integer::multiply_16s32f(a, b, d, len);
}
void NXR_DFT(ownsMul_8u16u)(const uint8_t* a, const uint8_t* b, uint16_t* d, int len) {
  integer::multiply_8u16u(a, b, d, len);
}

// ---- 32s
void NXR_DFT(ownsMul_32s)(const int32_t* a, const int32_t* b, int32_t* d, int len) { mul_32s(a, b, d, len, 0); }
void NXR_DFT(ownsMul_32s_I)(const int32_t* s, int32_t* sd, int len) { mul_32s(s, sd, sd, len, 0); }
// Here the caller's signed sf goes straight through, so one entry covers plain, right and left
// shifts.
void NXR_DFT(ownsMul_32s_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  mul_32s(a, b, d, len, sf);
}
void NXR_DFT(ownsMul_32s_I_Sfs)(const int32_t* s, int32_t* sd, int len, int sf) { mul_32s(s, sd, sd, len, sf); }

// ---- Constants; every in-place form is its out-of-place twin on srcDst.
void NXR_DFT(ownsMulC_8u)(const uint8_t* s, int val, uint8_t* d, int len) { mul_constant_8u(s, val, d, len, 0); }
// In-place constant forms take val first, unlike their twins, so the arguments are reordered in
// the call.
void NXR_DFT(ownsMulC_8u_I)(int val, uint8_t* sd, int len) { NXR_DFT(ownsMulC_8u)(sd, val, sd, len); }
void NXR_DFT(ownsMulC_8u_1Sfs)(const uint8_t* s, int val, uint8_t* d, int len) { mul_constant_8u(s, val, d, len, 1); }
void NXR_DFT(ownsMulC_8u_I_1Sfs)(int val, uint8_t* sd, int len) { NXR_DFT(ownsMulC_8u_1Sfs)(sd, val, sd, len); }
void NXR_DFT(ownsMulC_8u_PosSfs)(const uint8_t* s, int val, uint8_t* d, int len, int k) {
  mul_constant_8u(s, val, d, len, k);
}
void NXR_DFT(ownsMulC_8u_I_PosSfs)(int val, uint8_t* sd, int len, int k) {
  NXR_DFT(ownsMulC_8u_PosSfs)(sd, val, sd, len, k);
}
void NXR_DFT(ownsMulC_8u_NegSfs)(const uint8_t* s, int val, uint8_t* d, int len, int k) {
  mul_constant_8u(s, val, d, len, -k);
}
// k is passed on still positive, because the twin does the negating; a second minus here would
// turn the left shift into a right shift.
void NXR_DFT(ownsMulC_8u_I_NegSfs)(int val, uint8_t* sd, int len, int k) {
  NXR_DFT(ownsMulC_8u_NegSfs)(sd, val, sd, len, k);
}
void NXR_DFT(ownsMulC_16s)(const int16_t* s, int val, int16_t* d, int len) { mul_constant_16s(s, val, d, len, 0); }
void NXR_DFT(ownsMulC_16s_I)(int val, int16_t* sd, int len) { NXR_DFT(ownsMulC_16s)(sd, val, sd, len); }
void NXR_DFT(ownsMulC_16s_1Sfs)(const int16_t* s, int val, int16_t* d, int len) {
  mul_constant_16s(s, val, d, len, 1);
}
void NXR_DFT(ownsMulC_16s_I_1Sfs)(int val, int16_t* sd, int len) { NXR_DFT(ownsMulC_16s_1Sfs)(sd, val, sd, len); }
void NXR_DFT(ownsMulC_16s_PosSfs)(const int16_t* s, int val, int16_t* d, int len, int k) {
  mul_constant_16s(s, val, d, len, k);
}
void NXR_DFT(ownsMulC_16s_I_PosSfs)(int val, int16_t* sd, int len, int k) {
  NXR_DFT(ownsMulC_16s_PosSfs)(sd, val, sd, len, k);
}
void NXR_DFT(ownsMulC_16s_NegSfs)(const int16_t* s, int val, int16_t* d, int len, int k) {
  mul_constant_16s(s, val, d, len, -k);
}
void NXR_DFT(ownsMulC_16s_I_NegSfs)(int val, int16_t* sd, int len, int k) {
  NXR_DFT(ownsMulC_16s_NegSfs)(sd, val, sd, len, k);
}
// A zero constant (never sent) gives zeros, as the rule would.
void NXR_DFT(ownsMulC_16s_Bound)(const int16_t* s, int val, int16_t* d, int len) {
  // The sign of the result is that of s times the narrowed constant: 5 with val -3 gives -32768,
  // and -5 gives 32767.
  mul_constant_16s(s, val, d, len, bound_sf);
}
void NXR_DFT(ownsMulC_16s_I_Bound)(int val, int16_t* sd, int len) { NXR_DFT(ownsMulC_16s_Bound)(sd, val, sd, len); }

#if defined(NXR_BUILD_IS_avx2)
// Handles a single block through the buffer, with no loop, so n must not exceed 16. The constant
// is narrowed here because this path bypasses mul_constant_16s.
void NXR_DFT(ownsMulC8_16s)(const int16_t* s, int val, int16_t* d, int n) {
  short_block_16s(s, static_cast<int16_t>(val), d, n, 0);
}
void NXR_DFT(ownsMulC8_16s_1Sfs)(const int16_t* s, int val, int16_t* d, int n) {
  short_block_16s(s, static_cast<int16_t>(val), d, n, 1);
}
void NXR_DFT(ownsMulC8_16s_PosSfs)(const int16_t* s, int val, int16_t* d, int n, int k) {
  short_block_16s(s, static_cast<int16_t>(val), d, n, k);
}
void NXR_DFT(ownsMulC8_16s_NegSfs)(const int16_t* s, int val, int16_t* d, int n, int k) {
  short_block_16s(s, static_cast<int16_t>(val), d, n, -k);
}
#endif

}  // extern "C"
