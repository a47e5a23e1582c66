// The batched complex routines of one processor build: blocked batches of
// one-dimensional transforms run through a node's kernel. The
// two-dimensional complex transforms, which the commit cores bind, are
// declared in compute.h; the conventions below hold for them too.
//
// Conventions:
//   - xz routines move double complex, xc routines single complex data,
//     interleaved (re, im); strides, distances and counts are signed 64-bit
//     numbers of complex elements; transform t, point i of a batch lies at
//     data[t * distance + i * stride]; the length is the node's `length`;
//   - kernels are node_kernel_fn, always called in place on a contiguous
//     row (kernel(row, row, node, scratch)); the scratch pointer is handed
//     to every kernel unchanged and never read here;
//   - every call takes one work buffer from the thread's scratch pool and
//     gives it back on every way out; status 1 when it cannot be had;
//   - otherwise the status is 0 or the first non-zero status a kernel
//     returned: the batch stops at that block, whose transforms are not
//     written back (in place they keep their input, out of place their
//     output is untouched); earlier blocks are complete. Inputs of the
//     out-of-place routines are only read.
#ifndef NXR_DFT_COMPUTE_BATCH_H
#define NXR_DFT_COMPUTE_BATCH_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/compute/compute.h"
#include "dft/interface/descriptor.h"

extern "C" {

// ---- Blocked batches ------------------------------------------------------
// Blocks of 2^log2_block transforms (log2_block >= 0), the rest in one
// block per set bit of the remainder, largest first.
NXR_EXPORT int NXR_DFT(xzdft1d_copy)(void* data, std::int64_t stride, node_kernel_fn kernel,
                                     dfti_descriptor* node, std::int64_t count,
                                     std::int64_t distance, std::int32_t log2_block,
                                     void* scratch);
NXR_EXPORT int NXR_DFT(xzdft1d_out_copy)(const void* input, std::int64_t input_stride,
                                         void* output, std::int64_t output_stride,
                                         node_kernel_fn kernel, dfti_descriptor* node,
                                         std::int64_t count, std::int64_t input_distance,
                                         std::int64_t output_distance, std::int32_t log2_block,
                                         void* scratch);
NXR_EXPORT int NXR_DFT(xcdft1d_copy)(void* data, std::int64_t stride, node_kernel_fn kernel,
                                     dfti_descriptor* node, std::int64_t count,
                                     std::int64_t distance, std::int32_t log2_block,
                                     void* scratch);
NXR_EXPORT int NXR_DFT(xcdft1d_out_copy)(const void* input, std::int64_t input_stride,
                                         void* output, std::int64_t output_stride,
                                         node_kernel_fn kernel, dfti_descriptor* node,
                                         std::int64_t count, std::int64_t input_distance,
                                         std::int64_t output_distance, std::int32_t log2_block,
                                         void* scratch);

#if defined(NXR_BUILD_IS_sv3)
// ---- The batch engine's bridges (sv3) ---------------------------------------
// The batch table a node's commit attaches (its backend_block): the largest
// per-thread scratch bytes of its plans, the most transforms one engine
// call takes, then the engine's threaded in-place plans (one part, distance
// 1, the node's stride) for 2^0 to 2^12 transforms, null where none was made.
struct batchfft_table {
  static constexpr int largest_order = 12;
  std::int64_t scratch_bytes;
  std::int64_t chunk_limit;
  void* forward[largest_order + 1];
  void* inverse[largest_order + 1];
};
static_assert(sizeof(batchfft_table) == 224);

// In place: *count transforms interleaved with distance 1 at the stride the
// node's batch plans were made for, then the node's scale (single: its
// float scales). The count is cut
// into chunks of the largest power of two the table's limit and the count
// allow, the remainder in falling powers of two. 0, or a failure reported
// before anything is written (1 no scratch, 3 a plan of the chunk sequence
// missing): the batch is never left half done.
typedef int (*nxr_xbatchfft_fn)(void* input, void* output, dfti_descriptor* node,
                                const std::int64_t* count);
NXR_EXPORT int NXR_DFT(xbatchfft_fwd_64fc)(void* input, void* output, dfti_descriptor* node,
                                           const std::int64_t* count);
NXR_EXPORT int NXR_DFT(xbatchfft_inv_64fc)(void* input, void* output, dfti_descriptor* node,
                                           const std::int64_t* count);
NXR_EXPORT int NXR_DFT(xbatchfft_fwd_32fc)(void* input, void* output, dfti_descriptor* node,
                                           const std::int64_t* count);
NXR_EXPORT int NXR_DFT(xbatchfft_inv_32fc)(void* input, void* output, dfti_descriptor* node,
                                           const std::int64_t* count);
// Test seam: non-null bridges stand in for the engine's in the blocked
// loop of double (set_bridges) or single (set_single_bridges) transforms;
// null puts the engine's back.
NXR_EXPORT void NXR_DFT(xbatchfft_set_bridges)(nxr_xbatchfft_fn forward, nxr_xbatchfft_fn inverse);
NXR_EXPORT void NXR_DFT(xbatchfft_set_single_bridges)(nxr_xbatchfft_fn forward,
                                                      nxr_xbatchfft_fn inverse);
#endif

// Batches in the node's own layout: in place with its input stride and
// distance, out of place with its input and output strides and distances;
// the block size is the build's choice.
NXR_EXPORT int NXR_DFT(xzdft_mult)(dfti_descriptor* node, void* data, node_kernel_fn kernel,
                                   std::int64_t count, void* scratch);
NXR_EXPORT int NXR_DFT(xzdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                       node_kernel_fn kernel, std::int64_t count, void* scratch);
NXR_EXPORT int NXR_DFT(xcdft_mult)(dfti_descriptor* node, void* data, node_kernel_fn kernel,
                                   std::int64_t count, void* scratch);
NXR_EXPORT int NXR_DFT(xcdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                       node_kernel_fn kernel, std::int64_t count, void* scratch);

}  // extern "C"

#endif
