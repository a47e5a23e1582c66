// What other folders may use of the multi-dimensional real passes of one
// processor build: the column and slab passes that the conjugate-even real
// drivers run, one after another, on transforms of four or more dimensions.
//
// Conventions:
//   - descriptor is the first node of a chain (possibly a private copy whose
//     input strides describe a work or staging array); node d is the node of
//     dimension d; R = descriptor->committed_rank, n_k = node k's length,
//     H = n_0 / 2 + 1;
//   - strides count elements of the side they describe (reals on a real
//     side, complex elements on a conjugate-even side); the dense
//     conjugate-even strides are DS = (1, H, H * n_1, H * n_1 * n_2, ...);
//   - the outer count limits the outer dimension of a pass (R - 1, or R - 2
//     for a column pass along d = R - 1) to its first indices; the outer
//     count and d are read through their pointers and never written;
//   - rows and slabs are visited in odometer order, lowest dimension first;
//   - the answer is 0 or the first non-zero status of a called routine, at
//     which the pass stops; the destination then holds what the calls
//     before it wrote.
#ifndef NXR_DFT_COMPUTE_REAL_MULTIDIM_H
#define NXR_DFT_COMPUTE_REAL_MULTIDIM_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/interface/descriptor.h"

extern "C" {

// ---- Backward (conjugate-even to real) -----------------------------------
// Column pass along d >= 2: complex vectors of node d's length, read at the
// descriptor's input strides, written densely (DS), or at the input strides
// when the descriptor is in place in the standard layout.
NXR_EXPORT int NXR_DFT(zzd1_nd_out_par)(const void* source, void* destination,
                                        const std::int64_t* outer_count,
                                        const std::int64_t* dimension, node_kernel_fn kernel,
                                        dfti_descriptor* descriptor, dfti_descriptor* node,
                                        void* scratch);
NXR_EXPORT int NXR_DFT(ccs1_nd_out_par)(const void* source, void* destination,
                                        const std::int64_t* outer_count,
                                        const std::int64_t* dimension, node_kernel_fn kernel,
                                        dfti_descriptor* descriptor, dfti_descriptor* node,
                                        void* scratch);
// Slab pass: the two-dimensional backward routine on every slab of
// dimensions 0 and 1, from a dense source (DS) to the descriptor's output
// strides. node is the node of dimension R - 1 and is not read.
NXR_EXPORT int NXR_DFT(zzd2_nd_out_par)(const void* source, void* destination,
                                        const std::int64_t* outer_count,
                                        dfti_descriptor* descriptor, dfti_descriptor* node,
                                        void* scratch);
NXR_EXPORT int NXR_DFT(ccs2_nd_out_par)(const void* source, void* destination,
                                        const std::int64_t* outer_count,
                                        dfti_descriptor* descriptor, dfti_descriptor* node,
                                        void* scratch);

// ---- Forward (real to conjugate-even) --------------------------------------
// Column pass along d >= 2, in place on conjugate-even data at the
// descriptor's output strides.
NXR_EXPORT int NXR_DFT(ddz1_nd_out_par)(void* data, const std::int64_t* outer_count,
                                        const std::int64_t* dimension,
                                        dfti_descriptor* descriptor, node_kernel_fn kernel,
                                        dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(ssc1_nd_out_par)(void* data, const std::int64_t* outer_count,
                                        const std::int64_t* dimension,
                                        dfti_descriptor* descriptor, node_kernel_fn kernel,
                                        dfti_descriptor* node, void* scratch);
// Slab pass: the two-dimensional forward routine on every slab, from the
// descriptor's input strides (reals) to its output strides. The two kernels
// are not used: the two-dimensional routine takes its own from the nodes.
NXR_EXPORT int NXR_DFT(ddz2_nd_out_par)(const void* source, void* destination,
                                        const std::int64_t* outer_count,
                                        node_kernel_fn real_kernel,
                                        node_kernel_fn column_kernel,
                                        dfti_descriptor* descriptor, void* scratch);
NXR_EXPORT int NXR_DFT(ssc2_nd_out_par)(const void* source, void* destination,
                                        const std::int64_t* outer_count,
                                        node_kernel_fn real_kernel,
                                        node_kernel_fn column_kernel,
                                        dfti_descriptor* descriptor, void* scratch);

}  // extern "C"

#endif
