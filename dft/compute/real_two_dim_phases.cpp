// Row and column phases of single-precision two-dimensional real
// transforms: one phase on a range of rows (the real kernel of dimension 0)
// or of complex columns (the column pass), every data argument by address
// and the status written to a cell, so that a caller can share the rows or
// columns of one transform among several workers, each with its own cell.
#include <algorithm>
#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/compute/batch_buffer.h"
#include "dft/compute/real_two_dim.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"
#include "service/machine.h"

using std::int32_t;
using std::int64_t;

namespace NXR_BUILD_NS::real_two_dim {
namespace {

using batch::WorkBuffer;

constexpr bool sse_class = build::vector_bits == 128;

int64_t column_length(const dfti_descriptor* node) { return node->next ? node->next->length : 1; }

// Reals one packed row spectrum occupies in real storage.
int64_t packed_reals(const dfti_descriptor* node) {
  return node->packed_format == DFTI_VAL_CCS_FORMAT ? node->length + 2 : node->length;
}

// In-place rows: kernel on each row, straight when the row is dense,
// otherwise gather `read` reals, transform, scatter `written` reals.
int rows_in_place(float* data, int64_t stride, int64_t distance, int64_t count, int64_t read,
                  int64_t written, int64_t buffer_reals, node_kernel_fn kernel,
                  dfti_descriptor* node, void* scratch) {
  // The straight path does not use read, written or buffer_reals: the kernel works in the user's
  // array, so each row there needs room for the longer of its two forms.
  if (stride == 1) {
    for (int64_t t = 0; t < count; ++t) {
      float* row = data + t * distance;
      // The first nonzero status ends the phase: rows before this one stay transformed, later ones
      // are not reached.
      if (const int status = kernel(row, row, node, scratch)) return status;
    }
    return 0;
  }
  // One buffer serves the rows in turn and must hold the larger of read and written, because the
  // kernel turns one into the other in place. A failed allocation answers 1 before any row
  // changes.
  WorkBuffer buffer(buffer_reals, sizeof(float));
  if (!buffer) return 1;
  float* work = buffer.as<float>();
  for (int64_t t = 0; t < count; ++t) {
    float* row = data + t * distance;
    NXR_DFT(gather_s_s)(read, 1, work, 0, row, stride, 0);
    // A failure here leaves the user's row as it was, since the kernel has only been given the
    // gathered copy.
    if (const int status = kernel(work, work, node, scratch)) return status;
    // The count can differ from the one gathered: with length 8, stride 3 and the CCS format, a
    // forward row reads reals 0 to 21 and writes as far as real 27.
    NXR_DFT(scatter_s_s)(written, 1, work, 0, row, stride, 0);
  }
  return 0;
}

// The SSE-class builds run dense output rows straight only for lengths
// that are not powers of two or arrays that fit in the last-level cache.
bool straight_rows_allowed(const dfti_descriptor* node) {
  if constexpr (!sse_class) return true;
  const int64_t n = node->length;
  // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64 and
  // answers true. Zero would pass that test as well, hence the separate check on n.
  if (n <= 0 || (n & (n - 1)) != 0) return true;
  // Eight bytes are counted for each point of the whole array, so 1024 by 1024 gives 8 MiB. An
  // array exactly as large as the cache goes through the buffer.
  const std::uint64_t bytes = static_cast<std::uint64_t>(n) *
                              static_cast<std::uint64_t>(column_length(node)) * 8u;
  return bytes < nxr_serv_get_cache_size(0);
}

// Strides and distances count reals on the input side and complex elements on the output side,
// hence the factor 2 in the output offsets. Each row takes n reals and gives n / 2 + 1 complex
// values.
int rows_out_of_place(const float* input, void* output_pointer, int64_t input_stride,
                      int64_t input_distance, int64_t output_stride, int64_t output_distance,
                      int64_t count, node_kernel_fn kernel, dfti_descriptor* node,
                      void* scratch) {
  const int64_t n = node->length;
  const int64_t half = n / 2 + 1;
  float* output = static_cast<float*>(output_pointer);
  if (output_stride == 1 && straight_rows_allowed(node)) {
    for (int64_t t = 0; t < count; ++t) {
      float* in_row = const_cast<float*>(input + t * input_distance);
      float* out_row = output + 2 * t * output_distance;
      if (input_stride != 1) {
        // The output row doubles as the gather buffer, and the kernel then runs in place on it.
        // The n reals fit because the row spans 2 * (n / 2 + 1) of them: 10 for n = 8, 8 for n =
        // 7.
        NXR_DFT(gather_s_s)(n, 1, out_row, 0, in_row, input_stride, 0);
        in_row = out_row;
      }
      if (const int status = kernel(in_row, out_row, node, scratch)) return status;
    }
    return 0;
  }
  WorkBuffer buffer(half, 2 * sizeof(float));
  if (!buffer) return 1;
  float* work = buffer.as<float>();
  for (int64_t t = 0; t < count; ++t) {
    NXR_DFT(gather_s_s)(n, 1, work, 0, input + t * input_distance, input_stride, 0);
    if (const int status = kernel(work, work, node, scratch)) return status;
    NXR_DFT(scatter_c_c)(half, 1, work, 0, output + 2 * t * output_distance, output_stride, 0);
  }
  return 0;
}

typedef int (*column_pass_fn)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                              const int64_t*, dfti_descriptor*, node_kernel_fn, void*, void*,
                              int64_t, int64_t, int64_t);

// count complex columns from the first; a block of 16 columns of the work
// area when both element strides are 1, one column otherwise.
int columns(column_pass_fn pass, const void* input, void* output, const int64_t* e,
            const int64_t* r, const int64_t* f, const int64_t* g, int64_t count,
            node_kernel_fn kernel, dfti_descriptor* node, void* scratch) {
  const int64_t m = column_length(node);
  // With m = 100, unit strides on both sides ask for 1600 complex elements, or 12800 bytes, and
  // any other pair for 100. The size has to cover the block of columns the pass works on.
  WorkBuffer buffer(*e == 1 && *f == 1 ? 16 * m : m, 2 * sizeof(float));
  if (!buffer) return 1;
  // The phase has no argument for a first column, so a caller that shares the columns out moves
  // the data pointers to each worker's first one.
  return pass(input, output, e, r, f, g, node, kernel, buffer.as<void>(), scratch, 0, 0, count);
}

}  // namespace
}  // namespace NXR_BUILD_NS::real_two_dim

namespace two_dim = NXR_BUILD_NS::real_two_dim;

extern "C" {

void NXR_DFT(sc2_c_dft)(void* data, const int64_t* stride, const int64_t* distance,
                        const int64_t* count, node_kernel_fn kernel, dfti_descriptor* node,
                        int32_t* status, void* scratch) {
  // The packed row is never shorter than node->length, so twice its size covers both what is
  // gathered and what is scattered: 20 reals for a CCS row of length 8.
  const int64_t written = two_dim::packed_reals(node);
  *status = two_dim::rows_in_place(static_cast<float*>(data), *stride, *distance, *count,
                                   node->length, written, 2 * written, kernel, node, scratch);
}

void NXR_DFT(cs2_c_dft)(void* data, const int64_t* stride, const int64_t* distance,
                        const int64_t* count, node_kernel_fn kernel, dfti_descriptor* node,
                        int32_t* status, void* scratch) {
  // Mirror of sc2_c_dft: the packed count is gathered and node->length reals are scattered, so the
  // buffer is sized from the read side.
  const int64_t read = two_dim::packed_reals(node);
  *status = two_dim::rows_in_place(static_cast<float*>(data), *stride, *distance, *count, read,
                                   node->length, 2 * read, kernel, node, scratch);
}

void NXR_DFT(ccs2_c_dft)(void* data, const int64_t* stride, const int64_t* distance,
                         const int64_t* count, node_kernel_fn kernel, dfti_descriptor* node,
                         int32_t* status, void* scratch) {
  // The packed format plays no part here: n reals are gathered and n scattered.
  const int64_t n = node->length;
  *status = two_dim::rows_in_place(static_cast<float*>(data), *stride, *distance, *count, n, n,
                                   2 * n, kernel, node, scratch);
}

void NXR_DFT(ssc2_c_out_dft)(const void* input, void* output, const int64_t* input_stride,
                             const int64_t* input_distance, const int64_t* output_stride,
                             const int64_t* output_distance, const int64_t* count,
                             node_kernel_fn kernel, dfti_descriptor* node, int32_t* status,
                             void* scratch) {
  *status = two_dim::rows_out_of_place(static_cast<const float*>(input), output, *input_stride,
                                       *input_distance, *output_stride, *output_distance, *count,
                                       kernel, node, scratch);
}

// One stride and one distance describe both sides, so the choice of the 16-column buffer depends
// on *stride alone.
void NXR_DFT(sc2_r_dft)(void* data, const int64_t* stride, const int64_t* distance,
                        const int64_t* count, node_kernel_fn column_kernel, dfti_descriptor* node,
                        int32_t* status, void* scratch) {
  *status = two_dim::columns(NXR_DFT(c_complex_for_real_by_row), data, data, stride, distance,
                             stride, distance, *count, column_kernel, node, scratch);
}

// The body matches sc2_r_dft; the direction comes from column_kernel alone.
void NXR_DFT(cs2_r_dft)(void* data, const int64_t* stride, const int64_t* distance,
                        const int64_t* count, node_kernel_fn column_kernel, dfti_descriptor* node,
                        int32_t* status, void* scratch) {
  *status = two_dim::columns(NXR_DFT(c_complex_for_real_by_row), data, data, stride, distance,
                             stride, distance, *count, column_kernel, node, scratch);
}

void NXR_DFT(cs2_r_out_dft)(const void* input, void* output, const int64_t* count,
                            node_kernel_fn column_kernel, dfti_descriptor* node, int32_t* status,
                            void* scratch) {
  // The layout comes from the node, not from arguments. It is copied to locals because the pass
  // takes each value by address, and they live until columns() has returned.
  const int64_t e = node->input_stride, f = node->output_stride;
  // A node without a second dimension gets distance 0, which goes with its column length of 1.
  const int64_t r = node->next ? node->next->input_stride : 0;
  const int64_t g = node->next ? node->next->output_stride : 0;
  *status = two_dim::columns(NXR_DFT(c_complex_for_real_by_row), input, output, &e, &r, &f, &g,
                             *count, column_kernel, node, scratch);
}

void NXR_DFT(ccs2_r_out_dft)(const void* input, void* output, const int64_t* count,
                             node_kernel_fn column_kernel, dfti_descriptor* node, int32_t* status,
                             void* scratch) {
  const int64_t e = node->input_stride, f = node->output_stride;
  const int64_t r = node->next ? node->next->input_stride : 0;
  const int64_t g = node->next ? node->next->output_stride : 0;
  *status = two_dim::columns(NXR_DFT(cs_complex_for_real_by_row), input, output, &e, &r, &f, &g,
                             *count, column_kernel, node, scratch);
}

}  // extern "C"
