// The two passes of the four-step decomposition. The first pass transforms
// the n2 columns of the n1 x n2 input matrix (length n1) and multiplies
// them by the twiddles on the way out, in one of three shapes: into the
// work matrix with a transposition (workspace allowed), into the output as
// rows of an n2 x n1 matrix (workspace avoided, out of place), or on rows
// of data already transposed in place. The second pass of the
// avoid-workspace shapes transforms the columns of that n2 x n1 matrix in
// groups, which puts the result in natural order.
#include <algorithm>
#include <cstdint>

#include "dft/compute/four_step_passes.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::four_step {
namespace {

constexpr int32_t buffer_alignment = 64;

// A work buffer from the calling thread's pool, given back on every way out.
class pool_buffer {
 public:
  explicit pool_buffer(uint64_t bytes)
      : block_(bytes ? nxr_serv_allocate(bytes, buffer_alignment) : nullptr) {}
  ~pool_buffer() {
    if (block_) nxr_serv_deallocate(block_);
  }
  pool_buffer(const pool_buffer&) = delete;
  pool_buffer& operator=(const pool_buffer&) = delete;
  void* get() const { return block_; }

 private:
  void* block_;
};

// Columns first_column + g ... of the input, gathered G at a time into tile
// rows (pitch ld1), transformed, and written twiddled into the work matrix
// (dest points at its column first_column; rows ld2 apart). Every group
// runs even when a kernel fails, so the answer is the OR of all statuses.
template <class Real>
int row_dft_twist(const pass_plan<Real>& plan, const typename family<Real>::element* input,
                  typename family<Real>::element* dest, int64_t count, int64_t first_column) {
  using F = family<Real>;
  using element = typename F::element;
  const int64_t n1 = plan.n1, ld1 = plan.ld1, ld2 = plan.ld2;
  pool_buffer tile_block(uint64_t(std::min(count, F::group) * ld1) * sizeof(element));
  auto* tile = static_cast<element*>(tile_block.get());
  if (!tile) return DFTI_STATUS_OUT_OF_MEMORY;
  int status = 0;
  for (int64_t g = 0; g < count; g += F::group) {
    const int64_t rows = std::min(F::group, count - g);
    F::gather(n1, rows, tile, ld1, input + g, plan.n2, 1);
    for (int64_t r = 0; r < rows; ++r)
      status |= plan.kernel(tile + r * ld1, tile + r * ld1, plan.inner, plan.scratch);
    // Each work-matrix row receives the group's few adjacent elements: a
    // whole cache line per row and pass.
    const int64_t column = first_column + g;
    for (int64_t k1 = 0; k1 < n1; ++k1) {
      element* target = dest + k1 * ld2 + g;
      for (int64_t r = 0; r < rows; ++r)
        target[r] = multiply(tile[r * ld1 + k1], twiddle(plan.table, column + r, k1, plan.sign));
    }
  }
  return status;
}

// The same gather and transforms, the twiddled tile rows written as rows of
// the n2 x n1 output matrix (dest points at row first_column). Stops at the
// first failing kernel.
template <class Real>
int row_dft_twist_transpose(const pass_plan<Real>& plan,
                            const typename family<Real>::element* input,
                            typename family<Real>::element* dest, int64_t count,
                            int64_t first_column) {
  using F = family<Real>;
  using element = typename F::element;
  const int64_t n1 = plan.n1, ld1 = plan.ld1;
  pool_buffer tile_block(uint64_t(std::min(count, F::group) * ld1) * sizeof(element));
  auto* tile = static_cast<element*>(tile_block.get());
  if (!tile) return DFTI_STATUS_OUT_OF_MEMORY;
  for (int64_t g = 0; g < count; g += F::group) {
    const int64_t rows = std::min(F::group, count - g);
    F::gather(n1, rows, tile, ld1, input + g, plan.n2, 1);
    for (int64_t r = 0; r < rows; ++r) {
      element* row = tile + r * ld1;
      if (const int status = plan.kernel(row, row, plan.inner, plan.scratch)) return status;
    }
    for (int64_t r = 0; r < rows; ++r) {
      const element* source = tile + r * ld1;
      element* target = dest + (g + r) * n1;
      const int64_t j2 = first_column + g + r;
      for (int64_t k1 = 0; k1 < n1; ++k1)
        target[k1] = multiply(source[k1], twiddle(plan.table, j2, k1, plan.sign));
    }
  }
  return 0;
}

// Rows of data already transposed in place (row j2 holds column j2 of the
// input, n1 elements), transformed and twiddled where they lie.
template <class Real>
int column_dft_twist(const pass_plan<Real>& plan, typename family<Real>::element* data,
                     int64_t count, int64_t first_column) {
  using element = typename family<Real>::element;
  const int64_t n1 = plan.n1;
  for (int64_t j = 0; j < count; ++j) {
    element* row = data + j * n1;
    if (const int status = plan.kernel(row, row, plan.inner, plan.scratch)) return status;
    const int64_t j2 = first_column + j;
    for (int64_t k1 = 0; k1 < n1; ++k1) row[k1] = multiply(row[k1], twiddle(plan.table, j2, k1, plan.sign));
  }
  return 0;
}

}  // namespace

template <class Real>
int first_pass(shape how, const pass_plan<Real>& plan, typename family<Real>::element* input,
               typename family<Real>::element* dest, int64_t count, int64_t first_column) {
  switch (how) {
    case shape::work_matrix:
      return row_dft_twist(plan, input, dest, count, first_column);
    case shape::into_output:
      return row_dft_twist_transpose(plan, input, dest, count, first_column);
    case shape::transposed_in_place:
      return column_dft_twist(plan, input, count, first_column);
  }
  return DFTI_STATUS_INTERNAL_ERROR;
}

template <class Real>
int column_pass(typename family<Real>::element* data, int64_t n1, int64_t n2, int64_t ld2,
                node_kernel_fn kernel, int64_t count, Real scale, dfti_descriptor* inner,
                void* scratch) {
  using F = family<Real>;
  using element = typename F::element;
  pool_buffer rows_block(uint64_t(std::min(count, F::group) * ld2) * sizeof(element));
  auto* rows = static_cast<element*>(rows_block.get());
  if (!rows) return DFTI_STATUS_OUT_OF_MEMORY;
  const int64_t unit = 1;
  // A NaN scale is applied like any other value that is not exactly 1.
  const bool scaled = !(scale == Real(1));
  for (int64_t g = 0; g < count; g += F::group) {
    const int64_t width = std::min(F::group, count - g);
    F::gather(n2, width, rows, ld2, data + g, n1, 1);
    for (int64_t r = 0; r < width; ++r) {
      element* row = rows + r * ld2;
      if (const int status = kernel(row, row, inner, scratch)) return status;
      if (scaled) F::scale_vector(&n2, &scale, row, &unit);
    }
    F::scatter(n2, width, rows, ld2, data + g, n1, 1);
  }
  return 0;
}

template int first_pass<double>(shape, const pass_plan<double>&, std::complex<double>*,
                                std::complex<double>*, int64_t, int64_t);
template int first_pass<float>(shape, const pass_plan<float>&, std::complex<float>*,
                               std::complex<float>*, int64_t, int64_t);
template int column_pass<double>(std::complex<double>*, int64_t, int64_t, int64_t, node_kernel_fn,
                                 int64_t, double, dfti_descriptor*, void*);
template int column_pass<float>(std::complex<float>*, int64_t, int64_t, int64_t, node_kernel_fn,
                                int64_t, float, dfti_descriptor*, void*);

namespace {

template <class Real>
int exported_first_pass(dfti_descriptor* node, int64_t n1, int64_t n2, void* input, void* dest,
                        node_kernel_fn kernel, int64_t count, void* scratch,
                        data_1d_via_2d* record, int64_t first_column, int sign) {
  using element = typename family<Real>::element;
  const pass_plan<Real> plan{n1,     n2,     record->ld1, record->ld2,
                             kernel, record->inner1,       scratch,
                             static_cast<const element*>(record->twiddles), sign};
  const shape how = record->mode == 0                          ? shape::work_matrix
                    : node->placement == DFTI_VAL_NOT_INPLACE ? shape::into_output
                                                               : shape::transposed_in_place;
  return first_pass<Real>(how, plan, static_cast<element*>(input), static_cast<element*>(dest),
                          count, first_column);
}

}  // namespace
}  // namespace NXR_BUILD_NS::four_step

using NXR_BUILD_NS::four_step::column_pass;
using NXR_BUILD_NS::four_step::exported_first_pass;

extern "C" {

int NXR_DFT(xz_4step_1_2)(dfti_descriptor* node, int64_t n1, int64_t n2, void* input, void* dest,
                          node_kernel_fn kernel, int64_t count, void* scratch,
                          data_1d_via_2d* record, int64_t first_column, int sign) {
  return exported_first_pass<double>(node, n1, n2, input, dest, kernel, count, scratch, record,
                                     first_column, sign);
}

int NXR_DFT(xc_4step_1_2)(dfti_descriptor* node, int64_t n1, int64_t n2, void* input, void* dest,
                          node_kernel_fn kernel, int64_t count, void* scratch,
                          data_1d_via_2d* record, int64_t first_column, int sign) {
  return exported_first_pass<float>(node, n1, n2, input, dest, kernel, count, scratch, record,
                                    first_column, sign);
}

int NXR_DFT(xz_4step_3)(void* data, int64_t n1, int64_t n2, int64_t ld2, node_kernel_fn kernel,
                        int64_t count, double scale, dfti_descriptor* inner2, void* scratch) {
  return column_pass<double>(static_cast<std::complex<double>*>(data), n1, n2, ld2, kernel, count,
                             scale, inner2, scratch);
}

int NXR_DFT(xc_4step_3)(void* data, int64_t n1, int64_t n2, int64_t ld2, node_kernel_fn kernel,
                        int64_t count, float scale, dfti_descriptor* inner2, void* scratch) {
  return column_pass<float>(static_cast<std::complex<float>*>(data), n1, n2, ld2, kernel, count,
                            scale, inner2, scratch);
}

}  // extern "C"
