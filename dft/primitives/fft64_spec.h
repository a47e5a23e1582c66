// The power-of-two FFT spec of the primitive layer, double precision: the
// twin of fft_spec.h for interleaved complex, split complex and real data
// (Perm, Pack and CCS), out of place and in place (_I). Exported per build
// as nxr_dft_<tag>_<name>.
#ifndef NXR_DFT_PRIMITIVES_FFT64_SPEC_H
#define NXR_DFT_PRIMITIVES_FFT64_SPEC_H

#include <cstdint>

#include "dft/primitives/primitives.h"

extern "C" {

// Declares the C interface of the double-precision transforms, in three families: interleaved
// complex (64fc), split complex (C_64f) and real (R_64f). The order of calls is sizes, Init,
// buffer size, transforms; InitAlloc replaces the first two, and Free takes the spec it made. A
// spec holds no direction, since Init is not given one, so the same spec serves Fwd and Inv calls
// of its family. Functions return an int status and hand results back through pointers.
NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_C_64fc)(int order, int flag, int hint, int32_t* spec_bytes,
                                              int32_t* init_bytes, int32_t* work_bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_C_64f)(int order, int flag, int hint, int32_t* spec_bytes,
                                             int32_t* init_bytes, int32_t* work_bytes);
// Real specs are sized by a routine of their own, so sizes obtained for a complex spec of the same
// order must not be reused here.
NXR_EXPORT int NXR_DFT(kvqsFFTGetSize_R_64f)(int order, int flag, int hint, int32_t* spec_bytes,
                                             int32_t* init_bytes, int32_t* work_bytes);
// Needs an initialised spec, because order and flag are not passed again. Use the variant of the
// family that made the spec.
NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_C_64fc)(const void* spec, int32_t* bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_C_64f)(const void* spec, int32_t* bytes);
NXR_EXPORT int NXR_DFT(kvqsFFTGetBufSize_R_64f)(const void* spec, int32_t* bytes);

// The caller supplies both the spec memory and the init buffer, sized by the GetSize call of the
// same family with the same order and flag. The spec comes back through result, and that pointer
// is what the later calls take.
NXR_EXPORT int NXR_DFT(kvqsFFTInit_C_64fc)(void** result, int order, int flag, int hint,
                                           uint8_t* spec_memory, uint8_t* init_buffer);
NXR_EXPORT int NXR_DFT(kvqsFFTInit_C_64f)(void** result, int order, int flag, int hint,
                                          uint8_t* spec_memory, uint8_t* init_buffer);
NXR_EXPORT int NXR_DFT(kvqsFFTInit_R_64f)(void** result, int order, int flag, int hint,
                                          uint8_t* spec_memory, uint8_t* init_buffer);
// Takes no memory from the caller, so the spec made here is to be given back through the Free call
// of the same family.
NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_C_64fc)(void** result, int order, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_C_64f)(void** result, int order, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsFFTInitAlloc_R_64f)(void** result, int order, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsFFTFree_C_64fc)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsFFTFree_C_64f)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsFFTFree_R_64f)(void* spec);

// src and dst hold (re, im) pairs: a transform of order 3 has 8 points and so covers 16 doubles on
// each side. The spec is passed as const, and scratch space is a separate argument.
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_64fc)(const double* src, double* dst, const void* spec,
                                             uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_64fc)(const double* src, double* dst, const void* spec,
                                             uint8_t* work);
// The single array is both input and output, so the input is lost.
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_64fc_I)(double* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_64fc_I)(double* data, const void* spec, uint8_t* work);
// Real and imaginary parts lie in separate arrays, each with one double per point: 8 in each array
// at order 3.
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_64f)(const double* src_re, const double* src_im,
                                            double* dst_re, double* dst_im, const void* spec,
                                            uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_64f)(const double* src_re, const double* src_im,
                                            double* dst_re, double* dst_im, const void* spec,
                                            uint8_t* work);
// Each part is overwritten by its own result: re by the real parts, im by the imaginary parts.
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_CToC_64f_I)(double* re, double* im, const void* spec,
                                              uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CToC_64f_I)(double* re, double* im, const void* spec,
                                              uint8_t* work);

// The three forward calls differ only in how the spectrum is laid out in dst, so the inverse that
// undoes one must be the one named for the same layout.
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPerm_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPack_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToCCS_64f)(const double* src, double* dst, const void* spec,
                                              uint8_t* work);
// Here src is the spectrum and dst the real signal. Nothing in the arguments tells the layouts
// apart, so a spectrum in the wrong one cannot be detected from its type.
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PermToR_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PackToR_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CCSToR_64f)(const double* src, double* dst, const void* spec,
                                              uint8_t* work);
// One array holds the real signal on one side of the call and the spectrum on the other, so it
// must have room for the larger of the two in the chosen layout.
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPerm_64f_I)(double* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToPack_64f_I)(double* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTFwd_RToCCS_64f_I)(double* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PermToR_64f_I)(double* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_PackToR_64f_I)(double* data, const void* spec, uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsFFTInv_CCSToR_64f_I)(double* data, const void* spec, uint8_t* work);

}  // extern "C"

#endif
