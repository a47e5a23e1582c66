// The exported multiply kernels of the primitive layer: one mode of the
// scale-factor rule each, no checks, len >= 1. The integer, complex 16-bit
// and floating-point kernels exist in the def, sv, sv3, avx and avx2
// builds, the short-block routines of the 16-bit constant kernels in avx2
// alone, and the real and complex float kernels of the last block in the
// 128-bit builds alone; the wide-vector builds have none. The checking
// wrappers call a kernel where their build carries it
// (NXR_MULTIPLY_KERNELS, NXR_SSE_MULTIPLY_KERNELS) and the kernels' own
// inline bodies otherwise.
#ifndef NXR_DFT_PRIMITIVES_MULTIPLY_KERNELS_H
#define NXR_DFT_PRIMITIVES_MULTIPLY_KERNELS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/primitives.h"

#if !defined(NXR_BUILD_IS_avx512) && !defined(NXR_BUILD_IS_avx512_vor)
// The test names the builds left out, so a build with a new tag gets this macro by default and
// must then supply the kernels. The prototypes below stand outside both macros: a call made
// without testing them still compiles where the build has no such kernel, and fails only at link
// time.
#define NXR_MULTIPLY_KERNELS 1
#endif
#if defined(NXR_BUILD_IS_def) || defined(NXR_BUILD_IS_sv) || defined(NXR_BUILD_IS_sv3)
// This test names the builds let in, so a new build stays without it. The avx and avx2 builds
// define the macro above but not this one, and neither can stand in for the other.
#define NXR_SSE_MULTIPLY_KERNELS 1
#endif

extern "C" {

// ---- Integer vector by vector: (a, b, dst, len[, k]), in place (src, srcDst, len[, k])
NXR_EXPORT void NXR_DFT(ownsMul_8u)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len);
// In place, `sd` is both the second factor and the destination, so its old contents are lost.
NXR_EXPORT void NXR_DFT(ownsMul_8u_I)(const uint8_t* s, uint8_t* sd, int len);
// With no `k` parameter, the scale is settled by which entry is called. Under the shared rule with
// sf = 1, ties go to the even neighbour: a product of 5 gives (5 + 0) >> 1 = 2, and 7 gives (7 +
// 1) >> 1 = 4.
NXR_EXPORT void NXR_DFT(ownsMul_8u_1Sfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_8u_I_1Sfs)(const uint8_t* s, uint8_t* sd, int len);
// The largest 8-bit product is 255 * 255 = 65025. Under the rule sf = 16 can still give 1, but
// from sf = 17 on every result is 0, as 65025 / 131072 is below one half.
NXR_EXPORT void NXR_DFT(ownsMul_8u_PosSfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_8u_I_PosSfs)(const uint8_t* s, uint8_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_8u_NegSfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_8u_I_NegSfs)(const uint8_t* s, uint8_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_8u_Bound)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_8u_I_Bound)(const uint8_t* s, uint8_t* sd, int len);
// The product needs 32 bits before it is narrowed: -32768 * -32768 is 2^30, which the rule
// saturates to 32767 when sf is 0.
NXR_EXPORT void NXR_DFT(ownsMul_16s)(const int16_t* a, const int16_t* b, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16s_I)(const int16_t* s, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16s_1Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16s_I_1Sfs)(const int16_t* s, int16_t* sd, int len);
// At sf = 30 the largest product, 2^30, still gives 1. At 31 it is exactly one half, and the tie
// goes to 0, like all smaller products.
NXR_EXPORT void NXR_DFT(ownsMul_16s_PosSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16s_I_PosSfs)(const int16_t* s, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16s_NegSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16s_I_NegSfs)(const int16_t* s, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16s_Bound)(const int16_t* a, const int16_t* b, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16s_I_Bound)(const int16_t* s, int16_t* sd, int len);
// The operands cannot be swapped: `a` is unsigned and `b` signed, and 40000 read as int16_t would
// be -25536. The extreme product, 65535 * -32768 = -2147450880, still fits a signed 32-bit value.
NXR_EXPORT void NXR_DFT(ownsMul_16u16s)(const uint16_t* a, const int16_t* b, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16u16s_1Sfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16u16s_PosSfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16u16s_NegSfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16u16s_Bound)(const uint16_t* a, const int16_t* b, int16_t* d, int len);
// The destination elements are twice as wide as the sources, so `d` needs 4 * len bytes. No
// unscaled product can saturate here, since its magnitude is at most 2^30.
NXR_EXPORT void NXR_DFT(ownsMul_16s32s)(const int16_t* a, const int16_t* b, int32_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16s32s_1Sfs)(const int16_t* a, const int16_t* b, int32_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16s32s_PosSfs)(const int16_t* a, const int16_t* b, int32_t* d, int len, int k);
// A float carries 24 significant bits, so large products are not all exact: 32767 * 32767 =
// 1073676289 is odd and needs 30 bits.
NXR_EXPORT void NXR_DFT(ownsMul_16s32f)(const int16_t* a, const int16_t* b, float* d, int len);
// The largest product, 65025, fits uint16_t, so the unscaled result needs no saturation.
NXR_EXPORT void NXR_DFT(ownsMul_8u16u)(const uint8_t* a, const uint8_t* b, uint16_t* d, int len);
// Unscaled products leave the int32 range early: 46341 * 46341 = 2147488281 is already past
// 2147483647 and saturates under the rule.
NXR_EXPORT void NXR_DFT(ownsMul_32s)(const int32_t* a, const int32_t* b, int32_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_32s_I)(const int32_t* s, int32_t* sd, int len);
// The scale arrives as one `sf` argument, where the narrower types have an entry for each mode,
// some with a `k`.
NXR_EXPORT void NXR_DFT(ownsMul_32s_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf);
NXR_EXPORT void NXR_DFT(ownsMul_32s_I_Sfs)(const int32_t* s, int32_t* sd, int len, int sf);

// ---- Integer vector by constant: (src, val, dst, len[, k]), in place (val, srcDst, len[, k])
NXR_EXPORT void NXR_DFT(ownsMulC_8u)(const uint8_t* s, int val, uint8_t* d, int len);
// The constant comes first and there is no source pointer, unlike the four-argument form above. It
// is declared int, so the call does not narrow it to the element's width.
NXR_EXPORT void NXR_DFT(ownsMulC_8u_I)(int val, uint8_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_8u_1Sfs)(const uint8_t* s, int val, uint8_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_8u_I_1Sfs)(int val, uint8_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_8u_PosSfs)(const uint8_t* s, int val, uint8_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_8u_I_PosSfs)(int val, uint8_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_8u_NegSfs)(const uint8_t* s, int val, uint8_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_8u_I_NegSfs)(int val, uint8_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16s)(const int16_t* s, int val, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_I)(int val, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_1Sfs)(const int16_t* s, int val, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_I_1Sfs)(int val, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_PosSfs)(const int16_t* s, int val, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_I_PosSfs)(int val, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_NegSfs)(const int16_t* s, int val, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_I_NegSfs)(int val, int16_t* sd, int len, int k);
// The 16-bit constants have this pair of entries and the 8-bit ones do not, so a dispatch written
// for one type cannot be copied unchanged to the other.
NXR_EXPORT void NXR_DFT(ownsMulC_16s_Bound)(const int16_t* s, int val, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16s_I_Bound)(int val, int16_t* sd, int len);
// avx2 only: n <= 15 elements through one 32-byte buffer.
NXR_EXPORT void NXR_DFT(ownsMulC8_16s)(const int16_t* s, int val, int16_t* d, int n);
NXR_EXPORT void NXR_DFT(ownsMulC8_16s_1Sfs)(const int16_t* s, int val, int16_t* d, int n);
NXR_EXPORT void NXR_DFT(ownsMulC8_16s_PosSfs)(const int16_t* s, int val, int16_t* d, int n, int k);
NXR_EXPORT void NXR_DFT(ownsMulC8_16s_NegSfs)(const int16_t* s, int val, int16_t* d, int n, int k);

// ---- Complex 16-bit: constants as one word, real part in the low half
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I)(int val, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_1Sfs)(int val, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_PosSfs)(int val, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_NegSfs)(int val, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_Bound)(int val, int16_t* sd, int len);
// The imaginary part, ar * bi + ai * br, reaches 2^31 when all four parts are -32768. In 32-bit
// lanes that wraps to -2^31 and would saturate to -32768 instead of 32767. Only the constant
// 0x80008000 can bring this about, so `val` alone tells whether the case is possible.
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_Ovf)(int val, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_1OvfSfs)(int val, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_PosOvfSfs)(int val, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_NegOvfSfs)(int val, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMulC_16sc_I_BoundOvf)(int val, int16_t* sd, int len);
// Here both factors vary, so the 2^31 imaginary sum depends on the data of each element and cannot
// be ruled out from one argument beforehand.
NXR_EXPORT void NXR_DFT(ownsMul_16sc)(const int16_t* a, const int16_t* b, int16_t* d, int len);
// Both parts of an `sd` element must be read before either is stored. For (1 + 2i)(3 + 4i) the
// result is -5 + 10i; with the real part stored first, the imaginary part would become 1 * 4 + 2 *
// -5 = -6.
NXR_EXPORT void NXR_DFT(ownsMul_16sc_I)(const int16_t* s, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_1Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_I_1Sfs)(const int16_t* s, int16_t* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_PosSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_I_PosSfs)(const int16_t* s, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_NegSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_I_NegSfs)(const int16_t* s, int16_t* sd, int len, int k);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_Bound)(const int16_t* a, const int16_t* b, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_16sc_I_Bound)(const int16_t* s, int16_t* sd, int len);

// ---- Floating point
NXR_EXPORT void NXR_DFT(ownsMulC_32fc)(const float* s, nxr_kvq_32fc val, float* d, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_32fc_I)(nxr_kvq_32fc val, float* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_64fc)(const double* s, nxr_kvq_64fc val, double* d, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_64fc_I)(nxr_kvq_64fc val, double* sd, int len);
// Real double vectors belong to this group and so to NXR_MULTIPLY_KERNELS, while the real float
// ones are in the 128-bit group below.
NXR_EXPORT void NXR_DFT(ownsMul_64f)(const double* a, const double* b, double* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_64f_I)(const double* s, double* sd, int len);
// The result narrows from 4-byte to 2-byte elements, so `d` needs only 2 * len bytes.
NXR_EXPORT void NXR_DFT(ownsMulC_Low_32f16s)(const float* s, float val, int16_t* d, int len);
NXR_EXPORT void NXR_DFT(ownsMulC_32f16s_Sfs)(const float* s, float val, int16_t* d, int len, int sf);

// ---- 128-bit builds: constants last
NXR_EXPORT void NXR_DFT(ownsMul_32fc_I)(const float* s, float* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMul_32fc)(const float* a, const float* b, float* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_64fc_I)(const double* s, double* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMul_64fc)(const double* a, const double* b, double* d, int len);
NXR_EXPORT void NXR_DFT(ownsMul_32f_I)(const float* s, float* sd, int len);
NXR_EXPORT void NXR_DFT(ownsMul_32f)(const float* a, const float* b, float* d, int len);
// The constant follows the length here, the reverse of the integer kernels' order. Swapping the
// two still compiles through implicit conversion: (sd, 0.5f, 8) would pass a length of 0 and a
// factor of 8.
NXR_EXPORT void NXR_DFT(ownsMulC_32f_I)(float* sd, int len, float val);
NXR_EXPORT void NXR_DFT(ownsMulC_32f)(const float* s, float* d, int len, float val);
NXR_EXPORT void NXR_DFT(ownsMulC_64f_I)(double* sd, int len, double val);
NXR_EXPORT void NXR_DFT(ownsMulC_64f)(const double* s, double* d, int len, double val);

}  // extern "C"

#endif
