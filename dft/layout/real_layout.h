// What other folders may use of the real-element layout routines of this
// build: strided real gathers and scatters between user sequences and
// contiguous rows, the normalisation scales applied to strided vectors, and
// strided vector copies; further the gathers and scatters of complex values
// kept in arrays of reals, of split complex data, and the split-complex
// scale.
//
// Every count, stride, distance and increment is a signed 64-bit number of
// elements of the side it describes (reals on a real side, complex values on
// a complex side). Element i of a strided vector with increment inc lies at
// x + i * inc also when inc is negative: the vector then runs downwards from
// x, whose position is not moved. A length or count of 0 or below does
// nothing. Complex data is passed as untyped pointers to interleaved (real,
// imaginary) pairs.
#ifndef NXR_DFT_LAYOUT_REAL_LAYOUT_H
#define NXR_DFT_LAYOUT_REAL_LAYOUT_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

// destination[i * destination_distance + j] =
//   source[i * source_distance + j * source_stride], for i < count, j < n.
NXR_EXPORT void NXR_DFT(gather_s_s)(int64_t n, int64_t count, float* destination,
                                    int64_t destination_distance, const float* source,
                                    int64_t source_stride, int64_t source_distance);
NXR_EXPORT void NXR_DFT(gather_d_d)(int64_t n, int64_t count, double* destination,
                                    int64_t destination_distance, const double* source,
                                    int64_t source_stride, int64_t source_distance);

// destination[i * destination_distance + j * destination_stride] =
//   source[i * source_distance + j], for i < count, j < n. Where a zero
// stride or distance makes positions coincide, the highest index wins.
NXR_EXPORT void NXR_DFT(scatter_s_s)(int64_t n, int64_t count, const float* source,
                                     int64_t source_distance, float* destination,
                                     int64_t destination_stride, int64_t destination_distance);
NXR_EXPORT void NXR_DFT(scatter_d_d)(int64_t n, int64_t count, const double* source,
                                     int64_t source_distance, double* destination,
                                     int64_t destination_stride, int64_t destination_distance);

// x[i * inc] *= factor for i < n: one multiplication per real, whatever the
// factor (1 and NaN included). The complex forms scale both parts by the
// real factor.
NXR_EXPORT void NXR_DFT(dft_sscal)(const int64_t* n, const float* factor, float* x,
                                   const int64_t* inc);
NXR_EXPORT void NXR_DFT(dft_dscal)(const int64_t* n, const double* factor, double* x,
                                   const int64_t* inc);
NXR_EXPORT void NXR_DFT(dft_csscal)(const int64_t* n, const float* factor, void* x,
                                    const int64_t* inc);
NXR_EXPORT void NXR_DFT(dft_zdscal)(const int64_t* n, const double* factor, void* x,
                                    const int64_t* inc);

// y[i * inc_y] = x[i * inc_x] for i < n, bit for bit. A zero increment on
// either side copies nothing (it is not a broadcast).
NXR_EXPORT void NXR_DFT(dft_dcopy)(const int64_t* n, const double* x, const int64_t* inc_x,
                                   double* y, const int64_t* inc_y);
NXR_EXPORT void NXR_DFT(dft_ccopy)(const int64_t* n, const void* x, const int64_t* inc_x, void* y,
                                   const int64_t* inc_y);
NXR_EXPORT void NXR_DFT(dft_zcopy)(const int64_t* n, const void* x, const int64_t* inc_x, void* y,
                                   const int64_t* inc_y);

// ---- Complex values kept in arrays of reals ------------------------------
// The work block holds complex elements (work[j * ld + i], ld in complex
// elements); in the user array the value of element i of sequence j is the
// pair of reals user[p], user[p + 1] with p = i * stride + j * dist counted
// in reals, so a value may start at an odd real. Only the avx2 and avx-512
// builds carry these.
#if defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512)
NXR_EXPORT void NXR_DFT(gather_s_c)(int64_t n, int64_t m, void* work, int64_t ld,
                                    const float* source, int64_t stride, int64_t dist);
NXR_EXPORT void NXR_DFT(scatter_s_c)(int64_t n, int64_t m, const void* work, int64_t ld,
                                     float* destination, int64_t stride, int64_t dist);
NXR_EXPORT void NXR_DFT(gather_d_z)(int64_t n, int64_t m, void* work, int64_t ld,
                                    const double* source, int64_t stride, int64_t dist);
NXR_EXPORT void NXR_DFT(scatter_d_z)(int64_t n, int64_t m, const void* work, int64_t ld,
                                     double* destination, int64_t stride, int64_t dist);
#endif

// ---- Split complex -------------------------------------------------------
// Real parts and imaginary parts in separate arrays that share one layout:
// work_re[j * ld + i] = user_re[i * stride + j * dist], and the same for the
// imaginary parts (scatter: the reverse), every count in reals.
NXR_EXPORT void NXR_DFT(gather_ss_ss)(int64_t n, int64_t m, float* work_re, float* work_im,
                                      int64_t ld, const float* user_re, const float* user_im,
                                      int64_t stride, int64_t dist);
NXR_EXPORT void NXR_DFT(scatter_ss_ss)(int64_t n, int64_t m, const float* work_re,
                                       const float* work_im, int64_t ld, float* user_re,
                                       float* user_im, int64_t stride, int64_t dist);
NXR_EXPORT void NXR_DFT(gather_dd_dd)(int64_t n, int64_t m, double* work_re, double* work_im,
                                      int64_t ld, const double* user_re, const double* user_im,
                                      int64_t stride, int64_t dist);
NXR_EXPORT void NXR_DFT(scatter_dd_dd)(int64_t n, int64_t m, const double* work_re,
                                       const double* work_im, int64_t ld, double* user_re,
                                       double* user_im, int64_t stride, int64_t dist);

// re[k] *= factor and im[k] *= factor for k < n: a split-complex vector
// scaled by a real factor, one multiplication per real.
NXR_EXPORT void NXR_DFT(scal_ss)(int64_t n, float* re, float* im, float factor);
NXR_EXPORT void NXR_DFT(scal_dd)(int64_t n, double* re, double* im, double factor);

}  // extern "C"

#endif
