// What other folders may use of the complex layout routines of one processor
// build: gathers and scatters between a caller's strided layout and
// contiguous work rows, and the panel copies that turn a small group of
// adjacent strided sequences into contiguous panel rows and back.
//
// Conventions (every routine, every build):
//   - complex data are interleaved (re, im) pairs; z routines move pairs of
//     doubles (16 bytes), c routines pairs of floats (8 bytes);
//   - counts, strides, distances and leading dimensions are signed 64-bit
//     numbers of complex elements; negative strides and distances address
//     backwards from the pointer given;
//   - element i of sequence j is user[i * stride + j * dist] in the caller's
//     layout and work[j * ld + i] in the work block; padding elements of a
//     work row (ld > n) are neither read nor written;
//   - copies are bit for bit (NaN payloads included); nothing is allocated
//     and nothing is checked but n or m of 0 or below, which do nothing;
//   - the two areas must not overlap, and a scatter layout must give every
//     (i, j) its own position.
#ifndef NXR_DFT_LAYOUT_LAYOUT_H
#define NXR_DFT_LAYOUT_LAYOUT_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

// ---- Gather and scatter -------------------------------------------------
// gather:  work[j * ld + i] = source[i * stride + j * dist]
// scatter: destination[i * stride + j * dist] = work[j * ld + i]
// for every j < m and i < n. With m = 1 any dist (and ld) may be passed.
NXR_EXPORT void NXR_DFT(gather_z_z)(std::int64_t n, std::int64_t m, void* work, std::int64_t ld,
                                    const void* source, std::int64_t stride, std::int64_t dist);
NXR_EXPORT void NXR_DFT(scatter_z_z)(std::int64_t n, std::int64_t m, const void* work,
                                     std::int64_t ld, void* destination, std::int64_t stride,
                                     std::int64_t dist);
NXR_EXPORT void NXR_DFT(gather_c_c)(std::int64_t n, std::int64_t m, void* work, std::int64_t ld,
                                    const void* source, std::int64_t stride, std::int64_t dist);
NXR_EXPORT void NXR_DFT(scatter_c_c)(std::int64_t n, std::int64_t m, const void* work,
                                     std::int64_t ld, void* destination, std::int64_t stride,
                                     std::int64_t dist);

// ---- Panel copies -------------------------------------------------------
// W adjacent sequences of n elements (element i of sequence k at
// strided[i * stride + k]) and a panel of W contiguous rows of n elements
// (row k at panel[k * n]). Stride and n are read through their pointers;
// n <= 0 copies nothing. A stride below W (overlapping rows) is not
// supported.
//
// Forward copies: panel[k * n + i] = strided[i * stride + k].
//   (strided source, &stride, &n, panel)
// Back copies: strided[i * stride + k] = panel[k * n + i]; only those
// elements of the strided array are written.
//   (strided destination, &stride, &n, panel)

// Panels of the gathers and scatters (panel 16-byte aligned, strided array
// 8-byte aligned).
NXR_EXPORT void NXR_DFT(dft_row_zcopy_4_r_mod8)(const void* source, const std::int64_t* stride,
                                                const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_8_r_mod8)(const void* source, const std::int64_t* stride,
                                                const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_8_r_mod8)(const void* source, const std::int64_t* stride,
                                                const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_16_r_mod8)(const void* source, const std::int64_t* stride,
                                                 const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_back_4_rout_mod8)(void* destination,
                                                        const std::int64_t* stride,
                                                        const std::int64_t* n,
                                                        const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_back_8_rout_mod8)(void* destination,
                                                        const std::int64_t* stride,
                                                        const std::int64_t* n,
                                                        const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_back_8_rout_mod8)(void* destination,
                                                        const std::int64_t* stride,
                                                        const std::int64_t* n,
                                                        const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_back_16_rout_mod8)(void* destination,
                                                         const std::int64_t* stride,
                                                         const std::int64_t* n,
                                                         const void* panel);

// Panels of the batched and column passes (no alignment needed), the same
// mapping with the count of strided rows as n.
NXR_EXPORT void NXR_DFT(dft_row_zcopy_8)(const void* source, const std::int64_t* stride,
                                         const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_4)(const void* source, const std::int64_t* stride,
                                         const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_2)(const void* source, const std::int64_t* stride,
                                         const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_back_8)(void* destination, const std::int64_t* stride,
                                              const std::int64_t* n, const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_back_4)(void* destination, const std::int64_t* stride,
                                              const std::int64_t* n, const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_zcopy_back_2)(void* destination, const std::int64_t* stride,
                                              const std::int64_t* n, const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_16)(const void* source, const std::int64_t* stride,
                                          const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_8)(const void* source, const std::int64_t* stride,
                                         const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_4)(const void* source, const std::int64_t* stride,
                                         const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_2)(const void* source, const std::int64_t* stride,
                                         const std::int64_t* n, void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_back_16)(void* destination, const std::int64_t* stride,
                                               const std::int64_t* n, const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_back_8)(void* destination, const std::int64_t* stride,
                                              const std::int64_t* n, const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_back_4)(void* destination, const std::int64_t* stride,
                                              const std::int64_t* n, const void* panel);
NXR_EXPORT void NXR_DFT(dft_row_ccopy_back_2)(void* destination, const std::int64_t* stride,
                                              const std::int64_t* n, const void* panel);

}  // extern "C"

#endif
