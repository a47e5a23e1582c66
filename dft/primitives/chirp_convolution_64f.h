// Chirp convolution (Bluestein) DFT, double precision: the twins of the
// single-precision routines declared in dft_spec.h, same arguments.
// Exported per build as nxr_dft_<tag>_<name>.
#ifndef NXR_DFT_PRIMITIVES_CHIRP_CONVOLUTION_64F_H
#define NXR_DFT_PRIMITIVES_CHIRP_CONVOLUTION_64F_H

#include <cstdint>

#include "dft/primitives/primitives.h"

extern "C" {

// Declares the C entry points for double-precision chirp convolution: size query, two ways to
// initialise, and complex, split, and real transforms. The sizes are queried first, then memory is
// supplied to the init call, and the resulting spec is passed to the transforms as const.
NXR_EXPORT int NXR_DFT(ownsGetSizeDftConv_64f)(void* spec, int32_t n, int32_t base_length,
                                               int32_t* spec_bytes, int32_t* init_bytes,
                                               int32_t* work_bytes);
// Takes the same n and base_length as the size query, because the buffers passed here are sized
// from them.
NXR_EXPORT int NXR_DFT(ownsInitDftConv_64f)(void* spec, int32_t n, const double* base,
                                            int32_t base_length, uint8_t* spec_memory,
                                            uint8_t* init_buffer);
// Has no memory parameters, so the storage is obtained inside the call.
NXR_EXPORT int NXR_DFT(ownsInitAllocDftConv_64f)(void* spec, int32_t n, const double* base,
                                                 int32_t base_length);
NXR_EXPORT int NXR_DFT(ownscDft_Conv_64fc)(const void* spec, const double* src, double* dst,
                                           int32_t n, int dir, uint8_t* work);
// Unlike the interleaved form there is no n, so the length has to come from the spec.
NXR_EXPORT int NXR_DFT(ownscDft_Conv_64f)(const void* spec, const double* src_re,
                                          const double* src_im, double* dst_re, double* dst_im,
                                          int dir, uint8_t* work);
NXR_EXPORT int NXR_DFT(ownsrDftFwd_Conv_64f)(const void* spec, const double* src, double* dst,
                                             uint8_t* work);
NXR_EXPORT int NXR_DFT(ownsrDftInv_Conv_64f)(const void* spec, const double* src, double* dst,
                                             uint8_t* work);

}  // extern "C"

#endif
