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

}  // extern "C"

#endif
