// The power-of-two FFT spec of the primitive layer, in single (32f, 32fc)
// and double precision (64f, 64fc): size queries, initialisation in caller
// memory or allocated, release, and the transforms of complex interleaved
// (_C_<P>c, CToC_<P>c), complex split (_C_<P>, CToC_<P>) and real data
// (_R_<P>; Perm, Pack and CCS), out of place and in place (_I). Exported per
// build as nxr_dft_<tag>_<name>; each precision's names are stamped from the
// one list below.
#ifndef NXR_DFT_PRIMITIVES_FFT_SPEC_H
#define NXR_DFT_PRIMITIVES_FFT_SPEC_H

#include <cstdint>

#include "dft/primitives/primitives.h"

// Declares the C interface of the FFT specs from a single list, so both precisions offer the same
// entries with the same parameters. A caller either queries the sizes, provides spec and
// initialisation memory and calls an Init entry, or lets an InitAlloc entry allocate and later
// calls the Free entry of the same layout. The transforms then take the finished spec as const,
// together with a work buffer whose size GetBufSize reports. Specs travel as void*, so the
// compiler cannot tell a split spec from an interleaved one, or float from double; the caller must
// keep entry and spec matched.
#define NXR_FFT_SPEC_ENTRIES(Real, P, PC)                                                            \
  NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_C_##PC)(int order, int flag, int hint, int32_t* spec_bytes,  \
                                                int32_t* init_bytes, int32_t* work_bytes);           \
  NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_C_##P)(int order, int flag, int hint, int32_t* spec_bytes,   \
                                               int32_t* init_bytes, int32_t* work_bytes);            \
  NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_R_##P)(int order, int flag, int hint, int32_t* spec_bytes,   \
                                               int32_t* init_bytes, int32_t* work_bytes);            \
  NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_C_##PC)(const void* spec, int32_t* bytes);                \
  NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_C_##P)(const void* spec, int32_t* bytes);                 \
  NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_R_##P)(const void* spec, int32_t* bytes);                 \
                                                                                                     \
  NXR_EXPORT int NXR_DFT(kvqsFFTInit_C_##PC)(void** result, int order, int flag, int hint,           \
                                             uint8_t* spec_memory, uint8_t* init_buffer);            \
  NXR_EXPORT int NXR_DFT(kvqsFFTInit_C_##P)(void** result, int order, int flag, int hint,            \
                                            uint8_t* spec_memory, uint8_t* init_buffer);             \
  NXR_EXPORT int NXR_DFT(kvqsFFTInit_R_##P)(void** result, int order, int flag, int hint,            \
                                            uint8_t* spec_memory, uint8_t* init_buffer);             \
  NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_C_##PC)(void** result, int order, int flag, int hint);     \
  NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_C_##P)(void** result, int order, int flag, int hint);      \
  NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_R_##P)(void** result, int order, int flag, int hint);      \
  NXR_EXPORT int NXR_DFT(kvqsFFTFree_C_##PC)(void* spec);                                            \
  NXR_EXPORT int NXR_DFT(kvqsFFTFree_C_##P)(void* spec);                                             \
  NXR_EXPORT int NXR_DFT(kvqsFFTFree_R_##P)(void* spec);                                             \
                                                                                                     \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_##PC)(const Real* src, Real* dst, const void* spec,         \
                                               uint8_t* work);                                       \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_##PC)(const Real* src, Real* dst, const void* spec,         \
                                               uint8_t* work);                                       \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_##PC##_I)(Real* data, const void* spec, uint8_t* work);     \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_##PC##_I)(Real* data, const void* spec, uint8_t* work);     \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_##P)(const Real* src_re, const Real* src_im,                \
                                              Real* dst_re, Real* dst_im, const void* spec,          \
                                              uint8_t* work);                                        \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_##P)(const Real* src_re, const Real* src_im,                \
                                              Real* dst_re, Real* dst_im, const void* spec,          \
                                              uint8_t* work);                                        \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_##P##_I)(Real* re, Real* im, const void* spec,              \
                                                uint8_t* work);                                      \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_##P##_I)(Real* re, Real* im, const void* spec,              \
                                                uint8_t* work);                                      \
                                                                                                     \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPerm_##P)(const Real* src, Real* dst, const void* spec,       \
                                                 uint8_t* work);                                     \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPack_##P)(const Real* src, Real* dst, const void* spec,       \
                                                 uint8_t* work);                                     \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToCCS_##P)(const Real* src, Real* dst, const void* spec,        \
                                                uint8_t* work);                                      \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_PermToR_##P)(const Real* src, Real* dst, const void* spec,       \
                                                 uint8_t* work);                                     \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_PackToR_##P)(const Real* src, Real* dst, const void* spec,       \
                                                 uint8_t* work);                                     \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_CCSToR_##P)(const Real* src, Real* dst, const void* spec,        \
                                                uint8_t* work);                                      \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPerm_##P##_I)(Real* data, const void* spec, uint8_t* work);   \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPack_##P##_I)(Real* data, const void* spec, uint8_t* work);   \
  NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToCCS_##P##_I)(Real* data, const void* spec, uint8_t* work);    \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_PermToR_##P##_I)(Real* data, const void* spec, uint8_t* work);   \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_PackToR_##P##_I)(Real* data, const void* spec, uint8_t* work);   \
  NXR_EXPORT int NXR_DFT(kvqsFFTInv_CCSToR_##P##_I)(Real* data, const void* spec, uint8_t* work);

extern "C" {

// Real sets the type of the data pointers, while P and PC are pasted into the names before NXR_DFT
// adds the build's tag: 32f and 32fc give kvqsFFTFwd_CToC_32f_I for split data and
// kvqsFFTFwd_CToC_32fc_I for interleaved data. The list ends in its own semicolon, so none follows
// here. Expanding it inside extern "C" gives the names C linkage, which rules out overloading and
// is why the precision has to be part of the name. An entry added to the list is declared for both
// precisions at once and needs a definition for each.
NXR_FFT_SPEC_ENTRIES(float, 32f, 32fc)
NXR_FFT_SPEC_ENTRIES(double, 64f, 64fc)
#undef NXR_FFT_SPEC_ENTRIES

// Bit-reversal index table of the in-cache cores for order n >= 2:
// 2^(n-2) entries 2 rev(k) (n-2 bits), then a 0; returns the first 64-byte
// boundary after it. Nothing is written for n < 2.
NXR_EXPORT uint8_t* NXR_DFT(kvqs_initTabBitRevNorm)(int order, int32_t* table);

}  // extern "C"

#endif
