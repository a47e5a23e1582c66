// Two-dimensional complex transforms: a row pass over dimension 0 with the
// first node's kernel, then a column pass over dimension 1 with the next
// node's kernel. Kernels always see one contiguous vector: the user's row
// itself when its stride is 1 (and the build's rule lets it run there),
// otherwise a copy gathered into the work buffer. Columns go through the
// blocked batch routine, so that each gather reads runs of adjacent
// elements from every row.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/compute/batch.h"
#include "dft/compute/batch_buffer.h"
#include "dft/compute/column_frame.h"
#include "dft/compute/row_transform.h"
#include "dft/interface/commit_core_steps.h"
#include "dft/layout/layout.h"
#include "dft/layout/prefetch.h"
#include "service/machine.h"

using std::int64_t;

namespace NXR_BUILD_NS {
namespace batch {
namespace {

constexpr bool sse_class = build::vector_bits == 128;

struct DoubleComplex {
  using scalar = double;
  static constexpr auto gather = NXR_DFT(gather_z_z);
  static constexpr auto scatter = NXR_DFT(scatter_z_z);
  static constexpr auto blocked = NXR_DFT(xzdft1d_copy);
  using row_transform = RowTransform<double, row_kind::complex>;
  // Rows of the work buffer sized for the unit-stride case.
  static constexpr int64_t buffer_rows = sse_class ? 4 : 8;
};
struct SingleComplex {
  using scalar = float;
  static constexpr auto gather = NXR_DFT(gather_c_c);
  static constexpr auto scatter = NXR_DFT(scatter_c_c);
  static constexpr auto blocked = NXR_DFT(xcdft1d_copy);
  using row_transform = RowTransform<float, row_kind::complex>;
  static constexpr int64_t buffer_rows = sse_class ? 8 : 16;
};

template <class Precision>
constexpr bool is_double = sizeof(typename Precision::scalar) == sizeof(double);

// The SSE-class builds run rows straight on the user's data only while the
// whole array fits in the last-level cache; larger arrays gain from
// transforming an aligned copy of each row.
template <class Precision>
bool fits_in_cache(int64_t n0, int64_t n1) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(n0) * static_cast<std::uint64_t>(n1) *
                              (2 * sizeof(typename Precision::scalar));
  return bytes < nxr_serv_get_cache_size(0);
}

bool power_of_two(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

template <class Precision>
int column_log2_block(int64_t tested_stride) {
  if constexpr (is_double<Precision>) {
    if constexpr (sse_class) return tested_stride == 1 ? 2 : 3;
    return 3;
  } else {
    if constexpr (sse_class) return 3;
    return tested_stride == 1 ? 4 : 3;
  }
}

// Which passes ask for the next transform's lines (dft/layout/prefetch.h):
// those of SSE-class arrays beyond `times` the second-level cache (1000 x
// 1000 ran about 15 % faster in sv3 and def, double and single).
template <class Precision>
bool prefetches(int64_t n0, int64_t n1, std::uint64_t times) {
  if constexpr (!sse_class) {
    return false;
  } else {
    const std::uint64_t bytes = static_cast<std::uint64_t>(n0) * static_cast<std::uint64_t>(n1) *
                                (2 * sizeof(typename Precision::scalar));
    return layout::beyond_second_level(bytes / times);
  }
}

// Rows ask from an array beyond the second-level cache on; column blocks,
// which cost a call each, from four times that: below it much of the array
// is still cached when the columns run, and the calls cost more than the
// waits they hide (300 x 300 and 400 x 400 in place ran 3-10 % slower,
// 700 x 700 to 2000 x 1000 about 5 % faster).
constexpr std::uint64_t rows_from = 1, columns_from = 4;

// The column pass over unit-stride rows (distance 1 between columns), one
// column block a call where prefetching pays, with the next block's lines
// asked for before each call. Every column still runs alone through the
// block routine's rows, so the results are those of one call. The batch
// engine, which runs a column node whole, keeps its one call.
template <class Precision>
int unit_stride_columns(void* data, int64_t s1, node_kernel_fn column_kernel, dfti_descriptor* next,
                        int64_t n0, int64_t n1, void* scratch) {
  using S = typename Precision::scalar;
  const int32_t log2_block = column_log2_block<Precision>(1);
  if (columns_in_frame<S>(next, s1, n0, log2_block))
    return frame_columns<S, Precision::gather, Precision::scatter>(data, s1, column_kernel, next,
                                                                   n0, log2_block, scratch);
  bool chunked = prefetches<Precision>(n0, n1, columns_from) &&
                 layout::lines_spread(s1 * int64_t(2 * sizeof(S)), n1);
#if defined(NXR_BUILD_IS_sv3)
  chunked = chunked && next->active_backend != NXR_DFT(batchfft_hook)(is_double<Precision> ? 1 : 0);
#endif
  if (!chunked)
    return Precision::blocked(data, s1, column_kernel, next, n0, 1, log2_block, scratch);
  S* base = static_cast<S*>(data);
  const int64_t block = int64_t{1} << log2_block;
  for (int64_t c = 0; c < n0; c += block) {
    const int64_t next_first = c + block;
    if (next_first < n0) {
      layout::prefetch_runs(base + 2 * next_first, n1, s1 * int64_t(2 * sizeof(S)),
                            std::min(block, n0 - next_first) * int64_t(2 * sizeof(S)));
    }
    if (const int status = Precision::blocked(base + 2 * c, s1, column_kernel, next,
                                              std::min(block, n0 - c), 1, log2_block, scratch))
      return status;
  }
  return 0;
}

// Work buffer elements: one gathered row or column, or room for a block of
// column rows when the tested stride is 1.
template <class Precision>
int64_t buffer_elements(bool unit_stride, bool rows_gathered_anyway, int64_t n0, int64_t n1) {
  if (!unit_stride) return std::max(n0, n1);
  const int64_t block_rows = Precision::buffer_rows * n1;
  if constexpr (!sse_class) {
    if (!rows_gathered_anyway) return block_rows;
  }
  return std::max(block_rows, n0);
}

// Whether the rows of an in-place transform run on the user's data.
template <class Precision>
bool in_place_rows_straight(const dfti_descriptor* node, int64_t s0, int64_t n0, int64_t n1) {
  if (s0 != 1) return false;
  if constexpr (!sse_class) return true;
  if constexpr (is_double<Precision>) {
    // A node whose primitive-layer transform was prepared at commit: its
    // ordered rows are always gathered, its scrambled rows never.
    if (node->spec_z != nullptr) return node->ordering != DFTI_VAL_ORDERED;
  }
  return fits_in_cache<Precision>(n0, n1);
}

// One row (or column) through the buffer: gather, kernel, scatter. A
// failing kernel leaves the user's vector untouched.
template <class Precision>
int through_buffer(typename Precision::scalar* buffer, int64_t n, const void* from,
                   int64_t from_stride, void* to, int64_t to_stride,
                   const typename Precision::row_transform& transform) {
  // A contiguous vector is one block copy: the strided gather and scatter
  // of a single vector cost about 70 instructions each for 8 points.
  using S = typename Precision::scalar;
  const std::size_t bytes = std::size_t(n) * 2 * sizeof(S);
  if (from_stride == 1)
    std::memcpy(buffer, from, bytes);
  else
    Precision::gather(n, 1, buffer, 0, from, from_stride, 0);
  if (const int status = transform(buffer)) return status;
  if (to_stride == 1)
    std::memcpy(to, buffer, bytes);
  else
    Precision::scatter(n, 1, buffer, 0, to, to_stride, 0);
  return 0;
}

template <class Precision>
int two_dim_in_place(void* data, int64_t s0, int64_t s1, node_kernel_fn row_kernel,
                     node_kernel_fn column_kernel, dfti_descriptor* node, void* scratch) {
  using S = typename Precision::scalar;
  dfti_descriptor* next = node->next;
  const int64_t n0 = node->length;
  const int64_t n1 = next ? next->length : 1;
  const bool straight = in_place_rows_straight<Precision>(node, s0, n0, n1);
  // The buffer serves gathered rows and single double columns only; a
  // call that has neither takes none from the pool.
  std::optional<WorkBuffer> buffer;
  S* work = nullptr;
  if (!straight || (is_double<Precision> && s0 != 1 && n1 > 1)) {
    buffer.emplace(buffer_elements<Precision>(s0 == 1, !straight, n0, n1), 2 * sizeof(S));
    if (!*buffer) return 1;
    work = buffer->as<S>();
  }
  S* base = static_cast<S*>(data);
  const typename Precision::row_transform rows(row_kernel, node, scratch);

  const bool prefetched =
      straight && prefetches<Precision>(n0, n1, rows_from) && layout::row_worth_asking(n0);
  for (int64_t i1 = 0; i1 < n1; ++i1) {
    S* row = base + 2 * i1 * s1;
    if (prefetched && i1 + 1 < n1) layout::prefetch_run(row + 2 * s1, n0 * int64_t(2 * sizeof(S)));
    const int status =
        straight ? rows(row) : through_buffer<Precision>(work, n0, row, s0, row, s0, rows);
    if (status) return status;
  }
  if (n1 <= 1) return 0;

  // Double-complex columns of a strided row layout go one at a time; every
  // other case is a blocked batch of columns at distance s0.
  if (is_double<Precision> && s0 != 1) {
    const typename Precision::row_transform columns(column_kernel, next, scratch);
    for (int64_t i0 = 0; i0 < n0; ++i0) {
      S* column = base + 2 * i0 * s0;
      if (const int status = through_buffer<Precision>(work, n1, column, s1, column, s1, columns))
        return status;
    }
    return 0;
  }
  if (s0 == 1)
    return unit_stride_columns<Precision>(data, s1, column_kernel, next, n0, n1, scratch);
  return Precision::blocked(data, s1, column_kernel, next, n0, s0, column_log2_block<Precision>(s0),
                            scratch);
}

template <class Precision>
int two_dim_out_of_place(const void* input, void* output, int64_t is0, int64_t is1, int64_t os0,
                         int64_t os1, node_kernel_fn row_kernel, node_kernel_fn column_kernel,
                         dfti_descriptor* node, void* scratch) {
  using S = typename Precision::scalar;
  dfti_descriptor* next = node->next;
  const int64_t n0 = node->length;
  const int64_t n1 = next ? next->length : 1;
  bool straight = is0 == 1 && os0 == 1;
  if constexpr (sse_class)
    straight = straight && (!power_of_two(n0) || fits_in_cache<Precision>(n0, n1));
  // Rows are gathered whenever is0 != 1, also when os0 = 1, so the buffer
  // always has room for a row; rows that run straight need none.
  std::optional<WorkBuffer> buffer;
  S* work = nullptr;
  if (!straight) {
    buffer.emplace(buffer_elements<Precision>(os0 == 1, true, n0, n1), 2 * sizeof(S));
    if (!*buffer) return 1;
    work = buffer->as<S>();
  }
  const S* source = static_cast<const S*>(input);
  S* destination = static_cast<S*>(output);
  const typename Precision::row_transform rows(row_kernel, node, scratch);

  const bool prefetched =
      straight && prefetches<Precision>(n0, n1, rows_from) && layout::row_worth_asking(n0);
  for (int64_t i1 = 0; i1 < n1; ++i1) {
    const S* in_row = source + 2 * i1 * is1;
    S* out_row = destination + 2 * i1 * os1;
    if (prefetched && i1 + 1 < n1)
      layout::prefetch_run(in_row + 2 * is1, n0 * int64_t(2 * sizeof(S)));
    const int status = straight
                           ? rows(in_row, out_row)
                           : through_buffer<Precision>(work, n0, in_row, is0, out_row, os0, rows);
    if (status) return status;
  }
  if (n1 <= 1) return 0;
  if (os0 == 1)
    return unit_stride_columns<Precision>(output, os1, column_kernel, next, n0, n1, scratch);
  return Precision::blocked(output, os1, column_kernel, next, n0, os0,
                            column_log2_block<Precision>(os0), scratch);
}

}  // namespace
}  // namespace batch
}  // namespace NXR_BUILD_NS

namespace batch = NXR_BUILD_NS::batch;

extern "C" {

int NXR_DFT(xzdft2d)(void* data, const int64_t* s0, const int64_t* s1, node_kernel_fn row_kernel,
                     node_kernel_fn column_kernel, dfti_descriptor* node, void* scratch) {
  return batch::two_dim_in_place<batch::DoubleComplex>(data, *s0, *s1, row_kernel, column_kernel,
                                                       node, scratch);
}

int NXR_DFT(xzdft2d_out)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                         const int64_t* os0, const int64_t* os1, node_kernel_fn row_kernel,
                         node_kernel_fn column_kernel, dfti_descriptor* node, void* scratch) {
  return batch::two_dim_out_of_place<batch::DoubleComplex>(input, output, *is0, *is1, *os0, *os1,
                                                           row_kernel, column_kernel, node,
                                                           scratch);
}

int NXR_DFT(xcdft2d)(void* data, const int64_t* s0, const int64_t* s1, node_kernel_fn row_kernel,
                     node_kernel_fn column_kernel, dfti_descriptor* node, void* scratch) {
  return batch::two_dim_in_place<batch::SingleComplex>(data, *s0, *s1, row_kernel, column_kernel,
                                                       node, scratch);
}

int NXR_DFT(xcdft2d_out)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                         const int64_t* os0, const int64_t* os1, node_kernel_fn row_kernel,
                         node_kernel_fn column_kernel, dfti_descriptor* node, void* scratch) {
  return batch::two_dim_out_of_place<batch::SingleComplex>(input, output, *is0, *is1, *os0, *os1,
                                                           row_kernel, column_kernel, node,
                                                           scratch);
}

}  // extern "C"
