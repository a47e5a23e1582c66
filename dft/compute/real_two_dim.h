// The two-dimensional real routines of one processor build: single
// two-dimensional real transforms whose frequency side is conjugate-even
// complex data (those the commit cores bind are declared in compute.h), the
// exported row and column phases of single-precision two-dimensional real
// transforms, and the column passes that move the complex columns of row
// spectra through a column kernel.
//
// Conventions:
//   - node is the row node (dimension 0, N0 = node->length reals per row);
//     node->next is the column node (dimension 1, N1 = next->length rows);
//   - strides are signed 64-bit numbers passed by address (callers pass the
//     nodes' input_stride / output_stride fields); they count elements of
//     the side they describe: complex elements on a conjugate-even side,
//     reals on a real side;
//   - conjugate-even rows hold H = N0 / 2 + 1 complex values;
//   - every routine answers 0, 1 when a buffer cannot be had, or the first
//     non-zero status of a kernel or called routine; the work it took is
//     given back on every way out.
#ifndef NXR_DFT_COMPUTE_REAL_TWO_DIM_H
#define NXR_DFT_COMPUTE_REAL_TWO_DIM_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/compute/compute.h"
#include "dft/interface/descriptor.h"

extern "C" {

// ---- Two-dimensional real transforms, conjugate-even storage --------------
// Forward through the caller's temporary of N1 contiguous rows of H complex
// elements: rows go into the temporary, columns from it straight into the
// output. os1 is not read: the column pass takes the output strides from
// the two nodes' output_stride fields.
NXR_EXPORT int NXR_DFT(xdzzdft2d_tmp)(const void* input, void* output, const std::int64_t* is0,
                                      const std::int64_t* is1, const std::int64_t* os0,
                                      const std::int64_t* os1, void* temporary,
                                      dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xsccdft2d_tmp)(const void* input, void* output, const std::int64_t* is0,
                                      const std::int64_t* is1, const std::int64_t* os0,
                                      const std::int64_t* os1, void* temporary,
                                      dfti_descriptor* node, void* scratch);

// ---- Row and column phases of single-precision 2-D real transforms --------
// Every argument describing the data is passed by address; the status goes
// to *status (0, 1 for a buffer, or the first failing kernel's status).
// Row phases: count rows, row t at data + t * distance.
NXR_EXPORT void NXR_DFT(sc2_c_dft)(void* data, const std::int64_t* stride,
                                   const std::int64_t* distance, const std::int64_t* count,
                                   node_kernel_fn kernel, dfti_descriptor* node,
                                   std::int32_t* status, void* scratch);
NXR_EXPORT void NXR_DFT(cs2_c_dft)(void* data, const std::int64_t* stride,
                                   const std::int64_t* distance, const std::int64_t* count,
                                   node_kernel_fn kernel, dfti_descriptor* node,
                                   std::int32_t* status, void* scratch);
NXR_EXPORT void NXR_DFT(ccs2_c_dft)(void* data, const std::int64_t* stride,
                                    const std::int64_t* distance, const std::int64_t* count,
                                    node_kernel_fn kernel, dfti_descriptor* node,
                                    std::int32_t* status, void* scratch);
NXR_EXPORT void NXR_DFT(ssc2_c_out_dft)(const void* input, void* output,
                                        const std::int64_t* input_stride,
                                        const std::int64_t* input_distance,
                                        const std::int64_t* output_stride,
                                        const std::int64_t* output_distance,
                                        const std::int64_t* count, node_kernel_fn kernel,
                                        dfti_descriptor* node, std::int32_t* status,
                                        void* scratch);
// Column phases: count complex columns from the first, through the single
// real-storage (sc2, cs2) or conjugate-even (ccs2) column pass.
NXR_EXPORT void NXR_DFT(sc2_r_dft)(void* data, const std::int64_t* stride,
                                   const std::int64_t* distance, const std::int64_t* count,
                                   node_kernel_fn column_kernel, dfti_descriptor* node,
                                   std::int32_t* status, void* scratch);
NXR_EXPORT void NXR_DFT(cs2_r_dft)(void* data, const std::int64_t* stride,
                                   const std::int64_t* distance, const std::int64_t* count,
                                   node_kernel_fn column_kernel, dfti_descriptor* node,
                                   std::int32_t* status, void* scratch);
NXR_EXPORT void NXR_DFT(cs2_r_out_dft)(const void* input, void* output, const std::int64_t* count,
                                       node_kernel_fn column_kernel, dfti_descriptor* node,
                                       std::int32_t* status, void* scratch);
NXR_EXPORT void NXR_DFT(ccs2_r_out_dft)(const void* input, void* output,
                                        const std::int64_t* count, node_kernel_fn column_kernel,
                                        dfti_descriptor* node, std::int32_t* status,
                                        void* scratch);

// ---- Column passes -----------------------------------------------------------
// c complex columns of m = node->next->length points, each copied into work
// as m contiguous complex values, transformed in place by kernel (called
// with node->next) and copied out. e, r: input element and row strides
// (reals for d and c, complex elements for zd and cs); f, g: output element
// and row strides (reals). a: first input column (real position for d and
// c, complex element for zd and cs); b: real position of the first output
// column. Column j, row i is read from real i*r + (a + 2j)*e (d, c) or
// complex i*r + (a + j)*e (zd, cs), written to reals i*g + (b + 2j)*f and
// the next one at f; zd and cs on their strided path with node->placement
// 43 write complex values at real i*g + b*f*(j + 1). work holds 8*m (double)
// or 16*m (single) complex values, 16-byte aligned, when e = f = 1, else m.
// Returns 0 or the first non-zero kernel status (the failing block is not
// written back).
NXR_EXPORT int NXR_DFT(d_complex_for_real_by_row)(
    const void* input, void* output, const std::int64_t* e, const std::int64_t* r,
    const std::int64_t* f, const std::int64_t* g, dfti_descriptor* node, node_kernel_fn kernel,
    void* work, void* scratch, std::int64_t a, std::int64_t b, std::int64_t c);
NXR_EXPORT int NXR_DFT(c_complex_for_real_by_row)(
    const void* input, void* output, const std::int64_t* e, const std::int64_t* r,
    const std::int64_t* f, const std::int64_t* g, dfti_descriptor* node, node_kernel_fn kernel,
    void* work, void* scratch, std::int64_t a, std::int64_t b, std::int64_t c);
NXR_EXPORT int NXR_DFT(zd_complex_for_real_by_row)(
    const void* input, void* output, const std::int64_t* e, const std::int64_t* r,
    const std::int64_t* f, const std::int64_t* g, dfti_descriptor* node, node_kernel_fn kernel,
    void* work, void* scratch, std::int64_t a, std::int64_t b, std::int64_t c);
NXR_EXPORT int NXR_DFT(cs_complex_for_real_by_row)(
    const void* input, void* output, const std::int64_t* e, const std::int64_t* r,
    const std::int64_t* f, const std::int64_t* g, dfti_descriptor* node, node_kernel_fn kernel,
    void* work, void* scratch, std::int64_t a, std::int64_t b, std::int64_t c);

}  // extern "C"

#endif
