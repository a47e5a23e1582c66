// The power-of-two FFT spec of the primitive layer, single precision:
// size queries, initialisation in caller memory or allocated, release, and
// the transforms of complex interleaved, complex split and real data (Perm,
// Pack and CCS), out of place and in place (_I). Exported per build as
// nxr_dft_<tag>_<name>.
#ifndef NXR_DFT_PRIMITIVES_FFT_SPEC_H
#define NXR_DFT_PRIMITIVES_FFT_SPEC_H

#include <cstdint>

#include "dft/primitives/primitives.h"

extern "C" {

NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_C_32fc)(int order, int flag, int hint, int32_t* spec_bytes,
                                              int32_t* init_bytes, int32_t* work_bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_C_32f)(int order, int flag, int hint, int32_t* spec_bytes,
                                             int32_t* init_bytes, int32_t* work_bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_R_32f)(int order, int flag, int hint, int32_t* spec_bytes,
                                             int32_t* init_bytes, int32_t* work_bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_C_32fc)(const void* spec, int32_t* bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_C_32f)(const void* spec, int32_t* bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_R_32f)(const void* spec, int32_t* bytes);

NXR_EXPORT int NXR_DFT(kvqsFFTInit_C_32fc)(void** result, int order, int flag, int hint,
                                           uint8_t* spec_memory, uint8_t* init_buffer);
NXR_EXPORT int NXR_DFT(kvqsFFTInit_C_32f)(void** result, int order, int flag, int hint,
                                          uint8_t* spec_memory, uint8_t* init_buffer);
NXR_EXPORT int NXR_DFT(kvqsFFTInit_R_32f)(void** result, int order, int flag, int hint,
                                          uint8_t* spec_memory, uint8_t* init_buffer);
NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_C_32fc)(void** result, int order, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_C_32f)(void** result, int order, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_R_32f)(void** result, int order, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsFFTFree_C_32fc)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsFFTFree_C_32f)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsFFTFree_R_32f)(void* spec);

NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_32fc)(const float* src, float* dst, const void* spec,
                                             uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_32fc)(const float* src, float* dst, const void* spec,
                                             uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_32fc_I)(float* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_32fc_I)(float* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_32f)(const float* src_re, const float* src_im,
                                            float* dst_re, float* dst_im, const void* spec,
                                            uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_32f)(const float* src_re, const float* src_im,
                                            float* dst_re, float* dst_im, const void* spec,
                                            uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_32f_I)(float* re, float* im, const void* spec,
                                              uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_32f_I)(float* re, float* im, const void* spec,
                                              uint8_t* work);

NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPerm_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPack_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToCCS_32f)(const float* src, float* dst, const void* spec,
                                              uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PermToR_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PackToR_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CCSToR_32f)(const float* src, float* dst, const void* spec,
                                              uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPerm_32f_I)(float* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPack_32f_I)(float* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToCCS_32f_I)(float* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PermToR_32f_I)(float* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PackToR_32f_I)(float* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CCSToR_32f_I)(float* data, const void* spec, uint8_t* work);

// Bit-reversal index table of the in-cache cores for order n >= 2:
// 2^(n-2) entries 2 rev(k) (n-2 bits), then a 0; returns the first 64-byte
// boundary after it. Nothing is written for n < 2.
NXR_EXPORT uint8_t* NXR_DFT(kvqs_initTabBitRevNorm)(int order, int32_t* table);

}  // extern "C"

#endif
