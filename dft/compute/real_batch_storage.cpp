// Batches of real transforms whose data on both sides are real arrays (the
// packed spectra CCS, PACK and PERM). Batches of adjacent transforms
// (distance 1 on both sides) move as panels through the real panel copies,
// so that the caller's array is read and written in runs of adjacent
// elements; any other batch goes one transform at a time through a single
// row. Either way the kernel runs in place on a contiguous row of n + 2
// reals, room for the largest packed row.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/compute/batch_buffer.h"
#include "dft/compute/real_batch.h"
#include "dft/layout/real_layout.h"

using std::int64_t;

namespace NXR_BUILD_NS {
namespace real_batch {
namespace {

using DoubleForward = void(const double*, const int64_t*, const int64_t*, int64_t, double*);
using DoubleBack = void(double*, const int64_t*, const int64_t*, int64_t, const double*,
                        const dfti_descriptor*);
using SingleForward = void(const float*, const int64_t*, const int64_t*, int64_t, float*);
using SingleBack = void(float*, const int64_t*, const int64_t*, int64_t, const float*);

// The panel copies of one precision by width (entries 0 and 1 unused: a
// single transform takes the one-row path).
struct DoubleReal {
  using scalar = double;
  static constexpr int widest = 8;
  static constexpr auto gather = NXR_DFT(gather_d_d);
  static constexpr auto scatter = NXR_DFT(scatter_d_d);
  static constexpr DoubleForward* forward[widest + 1] = {
      nullptr,
      nullptr,
      NXR_DFT(dft_row_ddcopy_2),
      NXR_DFT(dft_row_ddcopy_3),
      NXR_DFT(dft_row_ddcopy_4),
      NXR_DFT(dft_row_ddcopy_5),
      NXR_DFT(dft_row_ddcopy_6),
      NXR_DFT(dft_row_ddcopy_7),
      NXR_DFT(dft_row_ddcopy_8)};
  static constexpr DoubleBack* back[widest + 1] = {
      nullptr,
      nullptr,
      NXR_DFT(dft_row_ddcopy_back_2),
      NXR_DFT(dft_row_ddcopy_back_3),
      NXR_DFT(dft_row_ddcopy_back_4),
      NXR_DFT(dft_row_ddcopy_back_5),
      NXR_DFT(dft_row_ddcopy_back_6),
      NXR_DFT(dft_row_ddcopy_back_7),
      NXR_DFT(dft_row_ddcopy_back_8)};
  static void copy_back(int width, double* destination, const int64_t* stride,
                        const int64_t* length, int64_t pitch, const double* panel,
                        const dfti_descriptor* node) {
    back[width](destination, stride, length, pitch, panel, node);
  }
};

struct SingleReal {
  using scalar = float;
  static constexpr int widest = 16;
  static constexpr auto gather = NXR_DFT(gather_s_s);
  static constexpr auto scatter = NXR_DFT(scatter_s_s);
  static constexpr SingleForward* forward[widest + 1] = {
      nullptr,
      nullptr,
      NXR_DFT(dft_row_sscopy_2),
      NXR_DFT(dft_row_sscopy_3),
      NXR_DFT(dft_row_sscopy_4),
      NXR_DFT(dft_row_sscopy_5),
      NXR_DFT(dft_row_sscopy_6),
      NXR_DFT(dft_row_sscopy_7),
      NXR_DFT(dft_row_sscopy_8),
      NXR_DFT(dft_row_sscopy_9),
      NXR_DFT(dft_row_sscopy_10),
      NXR_DFT(dft_row_sscopy_11),
      NXR_DFT(dft_row_sscopy_12),
      NXR_DFT(dft_row_sscopy_13),
      NXR_DFT(dft_row_sscopy_14),
      NXR_DFT(dft_row_sscopy_15),
      NXR_DFT(dft_row_sscopy_16)};
  static constexpr SingleBack* back[widest + 1] = {
      nullptr,
      nullptr,
      NXR_DFT(dft_row_sscopy_back_2),
      NXR_DFT(dft_row_sscopy_back_3),
      NXR_DFT(dft_row_sscopy_back_4),
      NXR_DFT(dft_row_sscopy_back_5),
      NXR_DFT(dft_row_sscopy_back_6),
      NXR_DFT(dft_row_sscopy_back_7),
      NXR_DFT(dft_row_sscopy_back_8),
      NXR_DFT(dft_row_sscopy_back_9),
      NXR_DFT(dft_row_sscopy_back_10),
      NXR_DFT(dft_row_sscopy_back_11),
      NXR_DFT(dft_row_sscopy_back_12),
      NXR_DFT(dft_row_sscopy_back_13),
      NXR_DFT(dft_row_sscopy_back_14),
      NXR_DFT(dft_row_sscopy_back_15),
      NXR_DFT(dft_row_sscopy_back_16)};
  static void copy_back(int width, float* destination, const int64_t* stride,
                        const int64_t* length, int64_t pitch, const float* panel,
                        const dfti_descriptor*) {
    back[width](destination, stride, length, pitch, panel);
  }
};

// Reals read from and written to each transform: a CCS spectrum holds
// n/2 + 1 complex values (n + 2 reals for even n, n + 1 for odd n; a
// transform of odd length owns no further real, so none is touched), the
// other packed formats n reals; in place both sides are the packed row.
void row_lengths(const dfti_descriptor* node, bool backward, int64_t* read, int64_t* written) {
  const int64_t n = node->length;
  const int64_t spectrum = 2 * (n / 2) + 2;
  *read = *written = n;
  if (node->packed_format != DFTI_VAL_CCS_FORMAT) return;
  if (node->placement == DFTI_VAL_INPLACE) {
    *read = *written = spectrum;
  } else if (backward) {
    *read = spectrum;
  } else {
    *written = spectrum;
  }
}

template <class Precision>
int run(const void* input_data, int64_t input_stride, void* output_data, int64_t output_stride,
        node_kernel_fn kernel, dfti_descriptor* node, int64_t count, int64_t input_distance,
        int64_t output_distance, bool backward, void* buffer, int32_t log2_block, void* scratch) {
  using S = typename Precision::scalar;
  const S* input = static_cast<const S*>(input_data);
  S* output = static_cast<S*>(output_data);
  S* rows = static_cast<S*>(buffer);
  const int64_t pitch = node->length + 2;
  int64_t read = 0, written = 0;
  row_lengths(node, backward, &read, &written);

  // One transform through row 0; a failed transform is not written back.
  auto one = [&](int64_t t) -> int {
    Precision::gather(read, 1, rows, 0, input + t * input_distance, input_stride, 0);
    if (const int status = kernel(rows, rows, node, scratch)) return status;
    Precision::scatter(written, 1, rows, 0, output + t * output_distance, output_stride, 0);
    return 0;
  };
  // Transforms first .. first + width - 1, adjacent on both sides.
  auto panel = [&](int64_t first, int width) -> int {
    Precision::forward[width](input + first, &input_stride, &read, pitch, rows);
    for (int j = 0; j < width; ++j) {
      S* row = rows + j * pitch;
      if (const int status = kernel(row, row, node, scratch)) return status;
    }
    Precision::copy_back(width, output + first, &output_stride, &written, pitch, rows, node);
    return 0;
  };

  // A block of one transform (or a request for none) means no panels; the
  // buffer holds 2^log2_block rows, so a narrower panel always fits.
  int width = 1;
  if (log2_block >= 1)
    width = log2_block >= 5 ? Precision::widest : std::min(1 << log2_block, Precision::widest);
  if (input_distance != 1 || output_distance != 1 || width < 2) {
    for (int64_t t = 0; t < count; ++t)
      if (const int status = one(t)) return status;
    return 0;
  }
  int64_t done = 0;
  for (; count - done >= width; done += width)
    if (const int status = panel(done, width)) return status;
  const int64_t rest = count - done;
  if (rest == 1) return one(done);
  if (rest >= 2) return panel(done, static_cast<int>(rest));
  return 0;
}

// Block sizes of the entries. The SSE-class builds, with fewer registers
// and smaller caches, choose from the count and the length.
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

// Takes the buffer of min(count, 2^log2_block) rows of n + 2 reals plus 128
// reals of slack, and runs the batch in the node's layout.
template <class Precision>
int run_in_node_layout(dfti_descriptor* node, const void* input, void* output,
                       node_kernel_fn kernel, bool backward, int64_t count, int32_t log2_block,
                       void* scratch) {
  using S = typename Precision::scalar;
  const int64_t block = int64_t{1} << log2_block;
  const int64_t rows = count < 0 ? 0 : (count < block ? count : block);
  const int64_t pitch = node->length + 2;
  if (rows > 0 && pitch > (std::numeric_limits<int64_t>::max() - 128) / rows) return 1;
  batch::WorkBuffer buffer(rows * pitch + 128, sizeof(S));
  if (!buffer) return 1;
  const bool in_place = node->placement == DFTI_VAL_INPLACE;
  return run<Precision>(input, node->input_stride, in_place ? const_cast<void*>(input) : output,
                        in_place ? node->input_stride : node->output_stride, kernel, node, count,
                        node->input_distance,
                        in_place ? node->input_distance : node->output_distance, backward,
                        buffer.as<S>(), log2_block, scratch);
}

}  // namespace
}  // namespace real_batch
}  // namespace NXR_BUILD_NS

namespace real_batch = NXR_BUILD_NS::real_batch;

extern "C" {

int NXR_DFT(xddft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                              int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                              int64_t count, int64_t input_distance, int64_t output_distance,
                              int32_t direction, void* buffer, int32_t log2_block, void* scratch) {
  return real_batch::run<real_batch::DoubleReal>(input, input_stride, output, output_stride,
                                                 kernel, node, count, input_distance,
                                                 output_distance, direction != 0, buffer,
                                                 log2_block, scratch);
}

int NXR_DFT(xsdft1d_out_copy)(const void* input, int64_t input_stride, void* output,
                              int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                              int64_t count, int64_t input_distance, int64_t output_distance,
                              int32_t backward, void* panel, int32_t log2_block, void* scratch) {
  return real_batch::run<real_batch::SingleReal>(input, input_stride, output, output_stride,
                                                 kernel, node, count, input_distance,
                                                 output_distance, backward != 0, panel,
                                                 log2_block, scratch);
}

int NXR_DFT(xddft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                            node_kernel_fn kernel, int32_t direction, int64_t count,
                            void* scratch) {
  return real_batch::run_in_node_layout<real_batch::DoubleReal>(
      node, input, output, kernel, direction != 0, count,
      real_batch::double_log2_block(count, node->length), scratch);
}

int NXR_DFT(xsdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                            node_kernel_fn kernel, int32_t backward, int64_t count,
                            void* scratch) {
  return real_batch::run_in_node_layout<real_batch::SingleReal>(
      node, input, output, kernel, backward != 0, count,
      real_batch::single_log2_block(count, node->length), scratch);
}

}  // extern "C"
