// What other folders may use of the compute layer: the 32 compute entry
// points a commit core installs in a descriptor's compute slots, the
// complex transform-loop drivers they run, the split-storage pointer pair,
// the untagged forwarders that take a transform to the drivers when more
// than one thread shares it, and the routines a commit core binds in a
// node's kernel slots (two-dimensional complex and real transforms, the
// four-step setup and kernels). The other headers of the folder are its
// own.
#ifndef NXR_DFT_COMPUTE_COMPUTE_H
#define NXR_DFT_COMPUTE_COMPUTE_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/compute/forwarders.h"
#include "dft/interface/descriptor.h"

extern "C" {

// Compute entry points (compute_fn): direction, precision, forward domain,
// kind the descriptor was created as (1d / md, identical in behaviour) and
// placement (i in place, o not in place).
int NXR_DFT(compute_fwd_d_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);

// Complex transform-loop drivers of this build: count transforms of the
// descriptor's layout. data, input and output point at transform 0 (offsets
// already applied) or, for split storage, at a split_pair.
int NXR_DFT(xzforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xzbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xzforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xzbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xcforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xcbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xcforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xcbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);

// Real-data drivers of this build, which the real-domain entry points run.
// The in-place conjugate-even drivers (xdz, xzd, xsc, xcs without _out)
// receive the input and output views of their one array.
int NXR_DFT(xdforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xdbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xsforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xsbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xdzforward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xzdbackward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xscforward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xcsbackward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xdforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xdbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xsforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xsbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xdzforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xzdbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                             void *scratch);
int NXR_DFT(xscforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xcsbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                             void *scratch);

// ---- Routines the commit cores bind in node kernel slots -------------------

// Two-dimensional complex transforms (further conventions in batch.h):
// node describes dimension 0 (N0 points per row), node->next dimension 1
// (N1 rows); element (i1, i0) lies at data[i1 * s1 + i0 * s0]. Strides are
// passed by address (the nodes' input_stride / output_stride fields). The
// row kernel runs with node, the column kernel with node->next; forward or
// backward is the caller's choice of kernels, and scaling is theirs too.
NXR_EXPORT int NXR_DFT(xzdft2d)(void* data, const std::int64_t* s0, const std::int64_t* s1,
                                node_kernel_fn row_kernel, node_kernel_fn column_kernel,
                                dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xzdft2d_out)(const void* input, void* output, const std::int64_t* is0,
                                    const std::int64_t* is1, const std::int64_t* os0,
                                    const std::int64_t* os1, node_kernel_fn row_kernel,
                                    node_kernel_fn column_kernel, dfti_descriptor* node,
                                    void* scratch);
NXR_EXPORT int NXR_DFT(xcdft2d)(void* data, const std::int64_t* s0, const std::int64_t* s1,
                                node_kernel_fn row_kernel, node_kernel_fn column_kernel,
                                dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xcdft2d_out)(const void* input, void* output, const std::int64_t* is0,
                                    const std::int64_t* is1, const std::int64_t* os0,
                                    const std::int64_t* os1, node_kernel_fn row_kernel,
                                    node_kernel_fn column_kernel, dfti_descriptor* node,
                                    void* scratch);

// Four-step decomposition of very long one-dimensional complex transforms
// (four_step.h). Setup: 0 when the record is attached to node and complete; 102 for a
// length with no two-way split; 1 when memory runs out; or the failing
// status of an inner descriptor. On any nonzero answer nothing stays
// attached to node and root is left as it was.
int NXR_DFT(xz_init_data_1d_via_2d)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(xc_init_data_1d_via_2d)(dfti_descriptor* node, dfti_descriptor* root);

// Node kernels (node_kernel_fn) of a node that holds a record. The scratch
// argument is not used: every buffer is obtained here.
int NXR_DFT(xz_1d_via_2d_f)(void* input, void* output, dfti_descriptor* node, void* scratch);
int NXR_DFT(xz_1d_via_2d_b)(void* input, void* output, dfti_descriptor* node, void* scratch);
int NXR_DFT(xc_1d_via_2d_f)(void* input, void* output, dfti_descriptor* node, void* scratch);
int NXR_DFT(xc_1d_via_2d_b)(void* input, void* output, dfti_descriptor* node, void* scratch);

// Two-dimensional real transforms whose frequency side is conjugate-even
// complex data (conventions in real_two_dim.h). Forward: real input (is0, is1 in reals) to conjugate-even output (os0,
// os1 in complex elements). Kernels come from the nodes: the row node's
// real forward kernel, the column node's complex forward kernel.
NXR_EXPORT int NXR_DFT(xdzzdft2d)(const void* input, void* output, const std::int64_t* is0,
                                  const std::int64_t* is1, const std::int64_t* os0,
                                  const std::int64_t* os1, dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xsccdft2d)(const void* input, void* output, const std::int64_t* is0,
                                  const std::int64_t* is1, const std::int64_t* os0,
                                  const std::int64_t* os1, dfti_descriptor* node, void* scratch);

// Backward: conjugate-even input (is0, is1 in complex elements) to real
// output (os0, os1 in reals). The node's placement says whether input and
// output are one array (43).
NXR_EXPORT int NXR_DFT(xzzddft2d)(const void* input, void* output, const std::int64_t* is0,
                                  const std::int64_t* is1, const std::int64_t* os0,
                                  const std::int64_t* os1, dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xccsdft2d)(const void* input, void* output, const std::int64_t* is0,
                                  const std::int64_t* is1, const std::int64_t* os0,
                                  const std::int64_t* os1, dfti_descriptor* node, void* scratch);

// Two-dimensional real transforms whose frequency side is kept in a real
// array in one of the packed formats CCS, PACK or PERM (the node's
// packed_format). Conventions:
//   - node is the row node (N0 = node->length reals per row); node->next is
//     the column node (N1 = next->length rows);
//   - strides count reals and are passed by address (callers pass the nodes'
//     input_stride / output_stride fields): is0 / os0 the element stride,
//     is1 / os1 the row stride of the input / output;
//   - a CCS array holds N1 + 2 rows of N0 + 2 reals, PACK and PERM arrays N1
//     rows of N0 reals;
//   - input and output may be the same array (in place);
//   - the kernels come from the nodes: the row node's real kernel for the
//     rows, the column node's real kernel for the DC and Nyquist columns and
//     its complex kernel for the interior columns;
//   - each answers 0, 1 when its work buffer cannot be had (nothing
//     written), or the first non-zero status of a kernel or called routine.

// Forward: real input to packed real output.
NXR_EXPORT int NXR_DFT(xdzdft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xscdft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);

// Backward: packed real input to real output.
NXR_EXPORT int NXR_DFT(xzddft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xcsdft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);

}  // extern "C"

namespace NXR_BUILD_NS {
// Binds the routes of the entries above (descriptor.h, short_forward to
// direct_backward) for the descriptor as just committed; the commit cores
// call it as their last step before they install the entries (the 512-bit
// builds, which have no short kernels, bind only the direct routes).
// Internal to the build: no exported name.
void bind_direct_routes(dfti_descriptor *d);
}  // namespace NXR_BUILD_NS

#endif
