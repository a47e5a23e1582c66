// Batches of complex one-dimensional transforms with one node's kernel. The
// kernel wants one contiguous row, the caller's transforms lie at a stride
// and a distance, so blocks of transforms are gathered into rows of a work
// buffer, transformed there in place and scattered back (or to the output).
// The sv3 build first offers interleaved transforms of either precision to
// the batch engine, which transforms them where they lie.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/batch/batch.h"
#include "dft/batch/single.h"
#include "dft/compute/batch.h"
#include "dft/compute/batch_buffer.h"
#include "dft/compute/row_transform.h"
#include "dft/interface/commit_core_steps.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"
#include "service/memory.h"
#include "service/service.h"

using std::int64_t;

namespace NXR_BUILD_NS {
namespace batch {
namespace {

// Element type of a precision: gathers, scatters, element size and the
// rows' transform.
struct DoubleComplex {
  using scalar = double;
  static constexpr auto gather = NXR_DFT(gather_z_z);
  static constexpr auto scatter = NXR_DFT(scatter_z_z);
  using row_transform = RowTransform<double, row_kind::complex>;
};
struct SingleComplex {
  using scalar = float;
  static constexpr auto gather = NXR_DFT(gather_c_c);
  static constexpr auto scatter = NXR_DFT(scatter_c_c);
  using row_transform = RowTransform<float, row_kind::complex>;
};

// The layout of one side of a batch.
struct Side {
  const void* base;
  int64_t stride;
  int64_t distance;
  template <class S>
  S* at(int64_t transform) const {
    return const_cast<S*>(static_cast<const S*>(base)) + 2 * transform * distance;
  }
};

// The row pitch of the work buffer, in elements. Rows whose size is a
// multiple of 2 KiB would start in the same few cache sets, and the
// gather and scatter, which write and read one element of every row in
// turn, would then evict their own lines (a block of 1024-point columns
// ran 10 to 30 % slower); one line of padding spreads the rows over the
// sets and keeps each row 64-byte aligned.
template <class S>
int64_t padded_pitch(int64_t n) {
  constexpr int64_t element = 2 * sizeof(S);
  return (n * element) % 2048 == 0 ? n + 64 / element : n;
}

// Runs `count` transforms from `input` to `output` (the same side in place)
// in blocks of 2^log2_block and then one block per set bit of the rest.
template <class Precision>
int run_blocks(const Side& input, const Side& output, node_kernel_fn kernel,
               dfti_descriptor* node, int64_t count, int32_t log2_block, void* scratch) {
  using S = typename Precision::scalar;
  const int64_t n = node->length;
  // Blocks beyond 2^62 transforms cannot be addressed; a negative exponent
  // means single transforms.
  if (log2_block < 0) log2_block = 0;
  if (log2_block > 62) log2_block = 62;
  const int64_t block = int64_t{1} << log2_block;
  const int64_t pitch = padded_pitch<S>(n);
  if (n > 0 && block > INT64_MAX / pitch) return 1;
  const typename Precision::row_transform transform(kernel, node, scratch);

  // Transforms lying element by element whose row kernel has a column
  // form run it where they lie, a vector's lanes of transforms a call: the
  // same results without the copies, which at 64 points took about as long
  // as the kernel (every point of a column on a page of its own). The rest
  // of a vector takes the rows below. Only columns that share no element
  // (a stride of at least the count) go there: where transforms overlap,
  // what each reads and leaves depends on the order of the work, which the
  // blocks fix. Columns crowded into a few cache sets keep the rows too.
  const auto apart = [count](const Side& side) {
    return side.distance == 1 && (side.stride >= count || -side.stride >= count);
  };
  const fft_columns::column_run<S> columns =
      apart(input) && apart(output) ? transform.columns() : fft_columns::column_run<S>{};
  const int64_t lanes = columns.lanes();
  const auto spread = [n, &columns](const Side& side) {
    return columns.runs_well(side.base, side.stride, n);
  };
  const int64_t on_columns =
      columns && spread(input) && spread(output) ? count - count % lanes : 0;
  if (on_columns == count) {
    for (int64_t t = 0; t < count; t += lanes)
      columns(input.at<S>(t), output.at<S>(t), 2 * input.stride, 2 * output.stride);
    return 0;
  }
  WorkBuffer buffer(block * pitch, 2 * sizeof(S));
  if (!buffer) return 1;
  S* rows = buffer.as<S>();
  for (int64_t t = 0; t < on_columns; t += lanes)
    columns(input.at<S>(t), output.at<S>(t), 2 * input.stride, 2 * output.stride);

  auto process = [&](int64_t first, int64_t size) -> int {
    Precision::gather(n, size, rows, pitch, input.at<S>(first), input.stride, input.distance);
    for (int64_t j = 0; j < size; ++j) {
      S* row = rows + 2 * j * pitch;
      // The first failure ends the block; its rows are never written back,
      // so its transforms keep their input (or their output stays unwritten).
      if (const int status = transform(row)) return status;
    }
    Precision::scatter(n, size, rows, pitch, output.at<S>(first), output.stride, output.distance);
    return 0;
  };

  int64_t done = on_columns;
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

#if defined(NXR_BUILD_IS_sv3)
// The engine's side of one precision: its threaded in-place compute
// entries, its bridges, the node's scale of each direction and the
// scaling routine.
struct DoubleEngine {
  using element = nxrgComplex64;
  using scalar = double;
  static constexpr int hook_precision = 1;
  static constexpr auto forward = nxr_dft_sv3_nxrgDFTFwdBatchIT_64fc;
  static constexpr auto inverse = nxr_dft_sv3_nxrgDFTInvBatchIT_64fc;
  static constexpr auto scale_points = NXR_DFT(dft_zdscal);
  static constexpr nxr_xbatchfft_fn own_forward = NXR_DFT(xbatchfft_fwd_64fc);
  static constexpr nxr_xbatchfft_fn own_inverse = NXR_DFT(xbatchfft_inv_64fc);
  static double scale(const dfti_descriptor* node, bool forward_direction) {
    return forward_direction ? node->node_forward_scale : node->node_backward_scale;
  }
  static node_kernel_fn forward_kernel(const dfti_descriptor* node) {
    return node->kernel_z_forward;
  }
};
struct SingleEngine {
  using element = nxrgComplex32;
  using scalar = float;
  static constexpr int hook_precision = 0;
  static constexpr auto forward = nxr_dft_sv3_nxrgDFTFwdBatchIT_32fc;
  static constexpr auto inverse = nxr_dft_sv3_nxrgDFTInvBatchIT_32fc;
  static constexpr auto scale_points = NXR_DFT(dft_csscal);
  static constexpr nxr_xbatchfft_fn own_forward = NXR_DFT(xbatchfft_fwd_32fc);
  static constexpr nxr_xbatchfft_fn own_inverse = NXR_DFT(xbatchfft_inv_32fc);
  static float scale(const dfti_descriptor* node, bool forward_direction) {
    return forward_direction ? node->node_forward_scale_f : node->node_backward_scale_f;
  }
  static node_kernel_fn forward_kernel(const dfti_descriptor* node) {
    return node->kernel_c_forward;
  }
};

// The test seam's stand-ins, per precision.
template <class Engine>
struct Bridges {
  static inline std::atomic<nxr_xbatchfft_fn> forward{nullptr};
  static inline std::atomic<nxr_xbatchfft_fn> inverse{nullptr};
};

// The stride a node's batch plans were made for.
int64_t planned_stride(const dfti_descriptor* node) {
  return node->placement == DFTI_VAL_NOT_INPLACE ? node->output_stride : node->input_stride;
}

// The chunks of a batch of `count` transforms: as many of the largest power
// of two the limit and the count allow as fit, then the remainder's set
// bits in falling order. Calls visit(order) for each chunk of 2^order.
template <class Visit>
void for_each_chunk(int64_t count, int64_t limit, Visit visit) {
  int order = 0;
  while (order < batchfft_table::largest_order && (int64_t{2} << order) <= std::min(count, limit))
    ++order;
  while (count > 0) {
    while ((int64_t{1} << order) > count) --order;
    visit(order);
    count -= int64_t{1} << order;
  }
}

// The engine's plans run the batch in chunks, one thread, then the node's
// scale (any scale but 1.0, NaN too). Every chunk's plan is looked up
// before the first chunk runs: a missing one answers 3 with nothing
// written, so the caller's loop that takes over transforms every
// transform once. A plan that exists cannot refuse its chunk (its scratch
// is the table's largest), so no batch is left half done.
template <class Engine>
int run_engine_chunks(void* data, void* base, dfti_descriptor* node, int64_t count, bool forward) {
  const auto* table = static_cast<const batchfft_table*>(node->backend_block);
  if (!table) return 3;
  void* const* plans = forward ? table->forward : table->inverse;
  bool complete = true;
  for_each_chunk(count, table->chunk_limit,
                 [&](int order) { complete = complete && plans[order] != nullptr; });
  if (!complete) return 3;

  const int32_t alignment = nxr_serv_cpu_detect() == 4 ? 4096 : 256;
  void* scratch = nxr_serv_allocate(uint64_t(table->scratch_bytes), alignment);
  if (!scratch) return 1;
  const nxrgBatchThread thread{1, 0, scratch};
  auto* chunk = static_cast<typename Engine::element*>(data);
  int status = 0;
  for_each_chunk(count, table->chunk_limit, [&](int order) {
    if (status != 0) return;
    status = int(forward ? Engine::forward(chunk, &thread, plans[order])
                         : Engine::inverse(chunk, &thread, plans[order]));
    chunk += int64_t{1} << order;
  });
  nxr_serv_deallocate(scratch);
  if (status != 0) return status;

  // The scaling walks the stride the plans ran at, which an in-place node
  // keeps as its input stride.
  const typename Engine::scalar scale = Engine::scale(node, forward);
  if (!(scale == 1)) {
    const int64_t stride = planned_stride(node);
    auto* first = static_cast<typename Engine::element*>(base);
    for (int64_t t = 0; t < count; ++t)
      Engine::scale_points(&node->length, &scale, first + t, &stride);
  }
  return 0;
}

// Interleaved transforms (distance 1) of a node holding the batch plans of
// the engine's precision, at the stride the plans were made for, go to
// the engine whole. Another stride would run plans made for the wrong
// layout, so it takes the blocked loop like any other batch. The engine
// refuses before it writes anything, and a refusal leaves the batch to
// the blocked loop.
template <class Engine>
bool engine_ran(void* data, int64_t stride, node_kernel_fn kernel, dfti_descriptor* node,
                int64_t count, int64_t distance) {
  if (distance != 1 || node->active_backend != NXR_DFT(batchfft_hook)(Engine::hook_precision))
    return false;
  if (stride != planned_stride(node)) return false;
  const bool forward = kernel == Engine::forward_kernel(node);
  nxr_xbatchfft_fn bridge = (forward ? Bridges<Engine>::forward : Bridges<Engine>::inverse).load();
  if (!bridge) bridge = forward ? Engine::own_forward : Engine::own_inverse;
  return bridge(data, data, node, &count) == 0;
}
#endif

}  // namespace
}  // namespace batch
}  // namespace NXR_BUILD_NS

namespace batch = NXR_BUILD_NS::batch;

extern "C" {

int NXR_DFT(xzdft1d_copy)(void* data, int64_t stride, node_kernel_fn kernel, dfti_descriptor* node,
                          int64_t count, int64_t distance, int32_t log2_block, void* scratch) {
#if defined(NXR_BUILD_IS_sv3)
  if (batch::engine_ran<batch::DoubleEngine>(data, stride, kernel, node, count, distance)) return 0;
#endif
  const batch::Side side{data, stride, distance};
  return batch::run_blocks<batch::DoubleComplex>(side, side, kernel, node, count, log2_block,
                                                 scratch);
}

int NXR_DFT(xzdft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                              int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                              int64_t count, int64_t input_distance, int64_t output_distance,
                              int32_t log2_block, void* scratch) {
  return batch::run_blocks<batch::DoubleComplex>({input, input_stride, input_distance},
                                                 {output, output_stride, output_distance}, kernel,
                                                 node, count, log2_block, scratch);
}

int NXR_DFT(xcdft1d_copy)(void* data, int64_t stride, node_kernel_fn kernel, dfti_descriptor* node,
                          int64_t count, int64_t distance, int32_t log2_block, void* scratch) {
#if defined(NXR_BUILD_IS_sv3)
  if (batch::engine_ran<batch::SingleEngine>(data, stride, kernel, node, count, distance)) return 0;
#endif
  const batch::Side side{data, stride, distance};
  return batch::run_blocks<batch::SingleComplex>(side, side, kernel, node, count, log2_block,
                                                 scratch);
}

int NXR_DFT(xcdft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                              int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                              int64_t count, int64_t input_distance, int64_t output_distance,
                              int32_t log2_block, void* scratch) {
  return batch::run_blocks<batch::SingleComplex>({input, input_stride, input_distance},
                                                 {output, output_stride, output_distance}, kernel,
                                                 node, count, log2_block, scratch);
}

int NXR_DFT(xzdft_mult)(dfti_descriptor* node, void* data, node_kernel_fn kernel, int64_t count,
                        void* scratch) {
  return NXR_DFT(xzdft1d_copy)(data, node->input_stride, kernel, node, count,
                               node->input_distance,
                               batch::double_log2_block(count, node->length), scratch);
}

int NXR_DFT(xzdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                            node_kernel_fn kernel, int64_t count, void* scratch) {
  return NXR_DFT(xzdft1d_out_copy)(input, node->input_stride, output, node->output_stride, kernel,
                                   node, count, node->input_distance, node->output_distance,
                                   batch::double_log2_block(count, node->length), scratch);
}

int NXR_DFT(xcdft_mult)(dfti_descriptor* node, void* data, node_kernel_fn kernel, int64_t count,
                        void* scratch) {
  return NXR_DFT(xcdft1d_copy)(data, node->input_stride, kernel, node, count,
                               node->input_distance,
                               batch::single_log2_block(count, node->length), scratch);
}

int NXR_DFT(xcdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                            node_kernel_fn kernel, int64_t count, void* scratch) {
  return NXR_DFT(xcdft1d_out_copy)(input, node->input_stride, output, node->output_stride, kernel,
                                   node, count, node->input_distance, node->output_distance,
                                   batch::single_log2_block(count, node->length), scratch);
}

#if defined(NXR_BUILD_IS_sv3)
int NXR_DFT(xbatchfft_fwd_64fc)(void* data, void* base, dfti_descriptor* node,
                                const int64_t* count) {
  return batch::run_engine_chunks<batch::DoubleEngine>(data, base, node, *count, true);
}
int NXR_DFT(xbatchfft_inv_64fc)(void* data, void* base, dfti_descriptor* node,
                                const int64_t* count) {
  return batch::run_engine_chunks<batch::DoubleEngine>(data, base, node, *count, false);
}
int NXR_DFT(xbatchfft_fwd_32fc)(void* data, void* base, dfti_descriptor* node,
                                const int64_t* count) {
  return batch::run_engine_chunks<batch::SingleEngine>(data, base, node, *count, true);
}
int NXR_DFT(xbatchfft_inv_32fc)(void* data, void* base, dfti_descriptor* node,
                                const int64_t* count) {
  return batch::run_engine_chunks<batch::SingleEngine>(data, base, node, *count, false);
}

void NXR_DFT(xbatchfft_set_bridges)(nxr_xbatchfft_fn forward, nxr_xbatchfft_fn inverse) {
  batch::Bridges<batch::DoubleEngine>::forward.store(forward);
  batch::Bridges<batch::DoubleEngine>::inverse.store(inverse);
}
void NXR_DFT(xbatchfft_set_single_bridges)(nxr_xbatchfft_fn forward, nxr_xbatchfft_fn inverse) {
  batch::Bridges<batch::SingleEngine>::forward.store(forward);
  batch::Bridges<batch::SingleEngine>::inverse.store(inverse);
}
#endif

}  // extern "C"
