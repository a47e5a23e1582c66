// Batches of real transforms with a conjugate-even complex side: real rows
// to half spectra (forward) and half spectra to real rows (backward), and
// the complex passes of the multi-dimensional backward transforms, whose
// output is written at distance 1. Blocks of transforms are gathered into
// rows of a work buffer, transformed there in place and scattered out.
//
// A row holds h = n/2 + 1 complex values, 2h reals: room for n reals and
// for the h complex values of the same transform, so the real kernels run
// in place on one row.
#include <cstdint>
#include <limits>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/compute/batch.h"
#include "dft/compute/batch_buffer.h"
#include "dft/compute/real_batch.h"
#include "dft/compute/row_transform.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"

using std::int64_t;

namespace NXR_BUILD_NS {
namespace real_batch {
namespace {

struct DoublePrecision {
  using scalar = double;
  static constexpr auto gather_complex = NXR_DFT(gather_z_z);
  static constexpr auto scatter_complex = NXR_DFT(scatter_z_z);
  static constexpr auto gather_real = NXR_DFT(gather_d_d);
  static constexpr auto scatter_real = NXR_DFT(scatter_d_d);
};
struct SinglePrecision {
  using scalar = float;
  static constexpr auto gather_complex = NXR_DFT(gather_c_c);
  static constexpr auto scatter_complex = NXR_DFT(scatter_c_c);
  static constexpr auto gather_real = NXR_DFT(gather_s_s);
  static constexpr auto scatter_real = NXR_DFT(scatter_s_s);
};

// The blocked loop of the complex batches: full blocks of 2^log2_block
// transforms, then one block for each set bit of the rest, largest first.
// process(first, size) answers the block's status; the first non-zero one
// ends the batch.
template <class Process>
int run_blocks(int64_t count, int32_t log2_block, Process&& process) {
  const int64_t block = int64_t{1} << log2_block;
  int64_t done = 0;
  for (; count - done >= block; done += block)
    if (const int status = process(done, block)) return status;
  for (int32_t k = log2_block - 1; k >= 0; --k) {
    const int64_t size = int64_t{1} << k;
    if (count - done >= size) {
      if (const int status = process(done, size)) return status;
      done += size;
    }
  }
  return 0;
}

// Blocks beyond 2^62 transforms cannot be addressed; a negative exponent
// means single transforms.
int32_t usable_log2_block(int32_t log2_block) {
  return log2_block < 0 ? 0 : (log2_block > 62 ? 62 : log2_block);
}

// The row pitch in reals: 2h, and one line more when 2h reals lie within
// four lines of a multiple of 4 KiB. Such rows start in one or two cache
// sets, and the gathers and scatters, which move one element of every row
// of a block in turn, then evicted their own lines (blocks of 1024- and
// 2048-point single columns ran 5 to 20 % slower). The pitch stays even,
// so a row is also a whole number of complex values.
template <class S>
int64_t row_pitch(int64_t n) {
  const int64_t pitch = 2 * (n / 2 + 1);
  const int64_t offset = (pitch * int64_t(sizeof(S))) % 4096;
  return (offset < 256 || offset > 4096 - 256) ? pitch + 64 / int64_t(sizeof(S)) : pitch;
}
// Rows of that pitch, `rows` of them, as a count of reals; 0 when it does
// not fit in 64 bits.
template <class S>
int64_t row_reals(int64_t n, int64_t rows) {
  const int64_t pitch = row_pitch<S>(n);
  if (rows > std::numeric_limits<int64_t>::max() / pitch) return 0;
  return rows * pitch;
}

// Runs the kernel on rows 0 .. size - 1 in order; the first failure ends
// the block.
template <class S, batch::row_kind kind>
int transform_rows(S* rows, int64_t pitch, int64_t size,
                   const batch::RowTransform<S, kind>& transform) {
  for (int64_t j = 0; j < size; ++j)
    if (const int status = transform(rows + j * pitch)) return status;
  return 0;
}

// Half spectra in (complex elements), n reals out (real elements).
template <class Precision>
int to_real(const void* input_data, int64_t input_stride, void* output_data,
            int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node, int64_t count,
            int64_t input_distance, int64_t output_distance, int32_t log2_block, void* scratch) {
  using S = typename Precision::scalar;
  const S* input = static_cast<const S*>(input_data);
  S* output = static_cast<S*>(output_data);
  const int64_t n = node->length;
  const int64_t h = n / 2 + 1;
  log2_block = usable_log2_block(log2_block);
  const int64_t reals = row_reals<S>(n, int64_t{1} << log2_block);
  const int64_t pitch = row_pitch<S>(n);
  if (reals == 0) return 1;
  batch::WorkBuffer buffer(reals, sizeof(S));
  if (!buffer) return 1;
  S* rows = buffer.as<S>();
  const batch::RowTransform<S, batch::row_kind::real> transform(kernel, node, scratch);
  return run_blocks(count, log2_block, [&](int64_t first, int64_t size) -> int {
    Precision::gather_complex(h, size, rows, pitch / 2, input + 2 * first * input_distance,
                              input_stride, input_distance);
    if (const int status = transform_rows(rows, pitch, size, transform)) return status;
    Precision::scatter_real(n, size, rows, pitch, output + first * output_distance,
                            output_stride, output_distance);
    return 0;
  });
}

// n reals in (real elements), half spectra out (complex elements). The
// buffer is twice what the rows of a block occupy.
template <class Precision>
int to_conjugate_even(const void* input_data, int64_t input_stride, void* output_data,
                      int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                      int64_t count, int64_t input_distance, int64_t output_distance,
                      int32_t log2_block, void* scratch) {
  using S = typename Precision::scalar;
  const S* input = static_cast<const S*>(input_data);
  S* output = static_cast<S*>(output_data);
  const int64_t n = node->length;
  const int64_t h = n / 2 + 1;
  log2_block = usable_log2_block(log2_block);
  const int64_t reals = row_reals<S>(n, int64_t{1} << log2_block);
  const int64_t pitch = row_pitch<S>(n);
  if (reals == 0 || reals > std::numeric_limits<int64_t>::max() / 2) return 1;
  batch::WorkBuffer buffer(2 * reals, sizeof(S));
  if (!buffer) return 1;
  S* rows = buffer.as<S>();
  const batch::RowTransform<S, batch::row_kind::real> transform(kernel, node, scratch);
  return run_blocks(count, log2_block, [&](int64_t first, int64_t size) -> int {
    Precision::gather_real(n, size, rows, pitch, input + first * input_distance, input_stride,
                           input_distance);
    if (const int status = transform_rows(rows, pitch, size, transform)) return status;
    Precision::scatter_complex(h, size, rows, pitch / 2, output + 2 * first * output_distance,
                               output_stride, output_distance);
    return 0;
  });
}

// Block sizes of the node-layout entries. The SSE-class builds, with fewer
// registers and smaller caches, choose from the count and the length.
int32_t double_log2_block(int64_t count, int64_t n) {
  if constexpr (build::vector_bits == 128) return (count > 16384 || n > 32) ? 3 : 2;
  return 3;
}
int32_t single_log2_block(int64_t count, int64_t n) {
  if constexpr (build::vector_bits == 128) {
    if (count < 64) return 3;
    return (count > 32768 || n > 32) ? 4 : 3;
  }
  return 4;
}

// The node's layout; in place the output is the input, addressed with the
// input stride and distance.
struct NodeLayout {
  void* output;
  int64_t output_stride, output_distance;
};
NodeLayout node_layout(const dfti_descriptor* node, const void* input, void* output) {
  if (node->placement == DFTI_VAL_INPLACE)
    return {const_cast<void*>(input), node->input_stride, node->input_distance};
  return {output, node->output_stride, node->output_distance};
}

}  // namespace
}  // namespace real_batch
}  // namespace NXR_BUILD_NS

namespace real_batch = NXR_BUILD_NS::real_batch;

extern "C" {

int NXR_DFT(xzddft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                               int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                               int64_t count, int64_t input_distance, int64_t output_distance,
                               int32_t log2_block, void* scratch) {
  return real_batch::to_real<real_batch::DoublePrecision>(input, input_stride, output,
                                                          output_stride, kernel, node, count,
                                                          input_distance, output_distance,
                                                          log2_block, scratch);
}

int NXR_DFT(xcsdft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                               int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                               int64_t count, int64_t input_distance, int64_t output_distance,
                               int32_t log2_block, void* scratch) {
  return real_batch::to_real<real_batch::SinglePrecision>(input, input_stride, output,
                                                          output_stride, kernel, node, count,
                                                          input_distance, output_distance,
                                                          log2_block, scratch);
}

int NXR_DFT(xdzdft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                               int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                               int64_t count, int64_t input_distance, int64_t output_distance,
                               int32_t log2_block, void* scratch) {
  return real_batch::to_conjugate_even<real_batch::DoublePrecision>(
      input, input_stride, output, output_stride, kernel, node, count, input_distance,
      output_distance, log2_block, scratch);
}

int NXR_DFT(xscdft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                               int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                               int64_t count, int64_t input_distance, int64_t output_distance,
                               int32_t log2_block, void* scratch) {
  return real_batch::to_conjugate_even<real_batch::SinglePrecision>(
      input, input_stride, output, output_stride, kernel, node, count, input_distance,
      output_distance, log2_block, scratch);
}

int NXR_DFT(xzddft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                             node_kernel_fn kernel, int64_t count, void* scratch) {
  const real_batch::NodeLayout out = real_batch::node_layout(node, input, output);
  return NXR_DFT(xzddft1d_out_copy)(input, node->input_stride, out.output, out.output_stride,
                                    kernel, node, count, node->input_distance,
                                    out.output_distance,
                                    real_batch::double_log2_block(count, node->length), scratch);
}

int NXR_DFT(xcsdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                             node_kernel_fn kernel, int64_t count, void* scratch) {
  const real_batch::NodeLayout out = real_batch::node_layout(node, input, output);
  return NXR_DFT(xcsdft1d_out_copy)(input, node->input_stride, out.output, out.output_stride,
                                    kernel, node, count, node->input_distance,
                                    out.output_distance,
                                    real_batch::single_log2_block(count, node->length), scratch);
}

int NXR_DFT(xdzdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                             node_kernel_fn kernel, int64_t count, void* scratch) {
  const real_batch::NodeLayout out = real_batch::node_layout(node, input, output);
  return NXR_DFT(xdzdft1d_out_copy)(input, node->input_stride, out.output, out.output_stride,
                                    kernel, node, count, node->input_distance,
                                    out.output_distance,
                                    real_batch::double_log2_block(count, node->length), scratch);
}

int NXR_DFT(xscdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                             node_kernel_fn kernel, int64_t count, void* scratch) {
  const real_batch::NodeLayout out = real_batch::node_layout(node, input, output);
  return NXR_DFT(xscdft1d_out_copy)(input, node->input_stride, out.output, out.output_stride,
                                    kernel, node, count, node->input_distance,
                                    out.output_distance,
                                    real_batch::single_log2_block(count, node->length), scratch);
}

// The complex passes are the complex out-of-place batch with the output
// distance fixed at 1.
int NXR_DFT(xzddft1d_copy)(const void* input, void* output, int64_t input_stride,
                           int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                           int64_t count, int64_t input_distance, int32_t log2_block,
                           void* scratch) {
  return NXR_DFT(xzdft1d_out_copy)(input, input_stride, output, output_stride, kernel, node, count,
                                   input_distance, 1, log2_block, scratch);
}

int NXR_DFT(xcsdft1d_copy)(const void* input, void* output, int64_t input_stride,
                           int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                           int64_t count, int64_t input_distance, int32_t log2_block,
                           void* scratch) {
  return NXR_DFT(xcdft1d_out_copy)(input, input_stride, output, output_stride, kernel, node, count,
                                   input_distance, 1, log2_block, scratch);
}

}  // extern "C"
