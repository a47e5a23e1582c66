// Forward two-dimensional real transforms into conjugate-even storage: each
// row of N0 reals becomes H = N0/2 + 1 complex values through the row
// node's real kernel, then all H columns, DC and Nyquist included, go
// through the column node's complex kernel.
//
// Kernels always see one contiguous vector. A row whose input is strided
// but whose output row is contiguous is gathered straight into the output
// row (it holds 2H >= N0 reals), so no extra copy is made. The variant with
// a caller's temporary keeps the row spectra contiguous there and lets the
// out-of-place blocked routine write every column straight into its final
// strided place.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "common/build_tag.h"
#include "dft/compute/batch_buffer.h"
#include "dft/compute/column_frame.h"
#include "dft/compute/real_two_dim_precision.h"

using std::int64_t;

namespace NXR_BUILD_NS::real_two_dim {
namespace {

using batch::WorkBuffer;

template <class P>
int forward(const void* input, void* output, int64_t is0, int64_t is1, int64_t os0, int64_t os1,
            dfti_descriptor* node, void* scratch) {
  using S = typename P::scalar;
  dfti_descriptor* next = node->next;
  const int64_t n0 = node->length;
  const int64_t n1 = next ? next->length : 1;
  const int64_t half = n0 / 2 + 1;
  // The buffer serves rows and columns written at a stride only; a call
  // with unit-stride output rows takes none from the pool.
  std::optional<WorkBuffer> buffer;
  S* work = nullptr;
  if (os0 != 1) {
    buffer.emplace(std::max(P::block * n1, node->max_length + 2), complex_bytes<P>);
    if (!*buffer) return 1;
    work = buffer->template as<S>();
  }
  const node_kernel_fn row_kernel = node->*P::real_forward;
  const S* source = static_cast<const S*>(input);
  S* destination = static_cast<S*>(output);

  for (int64_t i1 = 0; i1 < n1; ++i1) {
    S* in_row = const_cast<S*>(source + i1 * is1);
    S* out_row = destination + 2 * i1 * os1;
    if (os0 == 1) {
      if (is0 != 1) {
        P::gather_real(n0, 1, out_row, 0, in_row, is0, 0);
        in_row = out_row;
      }
      if (const int status = row_kernel(in_row, out_row, node, scratch)) return status;
      continue;
    }
    if (is0 != 1) {
      P::gather_real(n0, 1, work, 0, in_row, is0, 0);
      in_row = work;
    }
    if (const int status = row_kernel(in_row, work, node, scratch)) return status;
    P::scatter_complex(half, 1, work, 0, out_row, os0, 0);
  }
  if (n1 <= 1) return 0;

  const node_kernel_fn column_kernel = next->*P::complex_forward;
  if (os0 == 1) {
    if (batch::columns_in_frame<S>(next, os1, half, P::log2_block))
      return batch::frame_columns<S, P::gather_complex, P::scatter_complex>(
          output, os1, column_kernel, next, half, P::log2_block, scratch);
    return P::blocked(output, os1, column_kernel, next, half, 1, P::log2_block, scratch);
  }
  for (int64_t k0 = 0; k0 < half; ++k0) {
    S* column = destination + 2 * k0 * os0;
    P::gather_complex(n1, 1, work, 0, column, os1, 0);
    if (const int status = column_kernel(work, work, next, scratch)) return status;
    P::scatter_complex(n1, 1, work, 0, column, os1, 0);
  }
  return 0;
}

template <class P>
int forward_through_temporary(const void* input, void* output, int64_t is0, int64_t is1,
                              int64_t os0, void* temporary, dfti_descriptor* node,
                              void* scratch) {
  using S = typename P::scalar;
  dfti_descriptor* next = node->next;
  const int64_t n0 = node->length;
  const int64_t n1 = next ? next->length : 1;
  const int64_t half = n0 / 2 + 1;
  const node_kernel_fn row_kernel = node->*P::real_forward;
  const S* source = static_cast<const S*>(input);
  S* rows = static_cast<S*>(temporary);

  for (int64_t i1 = 0; i1 < n1; ++i1) {
    S* in_row = const_cast<S*>(source + i1 * is1);
    S* row = rows + 2 * i1 * half;
    if (is0 != 1) {
      P::gather_real(n0, 1, row, 0, in_row, is0, 0);
      in_row = row;
    }
    if (const int status = row_kernel(in_row, row, node, scratch)) return status;
  }
  if (n1 < 1) return 0;
  if (n1 == 1) {
    P::scatter_complex(half, 1, rows, 0, output, os0, 0);
    return 0;
  }

  // The blocked routine takes its own work area; this buffer is still
  // asked for so that the routine fails alike whatever the shape.
  const int64_t block = half >= P::block ? P::block : half;
  WorkBuffer buffer(2 * node->max_length * block, complex_bytes<P>);
  if (!buffer) return 1;
  return P::blocked_out(temporary, half, output, next->output_stride, next->*P::complex_forward,
                        next, half, 1, node->output_stride, P::log2_block, scratch);
}

}  // namespace
}  // namespace NXR_BUILD_NS::real_two_dim

namespace two_dim = NXR_BUILD_NS::real_two_dim;

extern "C" {

int NXR_DFT(xdzzdft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                       const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                       void* scratch) {
  return two_dim::forward<two_dim::DoublePrecision>(input, output, *is0, *is1, *os0, *os1, node,
                                                    scratch);
}

int NXR_DFT(xsccdft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                       const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                       void* scratch) {
  return two_dim::forward<two_dim::SinglePrecision>(input, output, *is0, *is1, *os0, *os1, node,
                                                    scratch);
}

int NXR_DFT(xdzzdft2d_tmp)(const void* input, void* output, const int64_t* is0,
                           const int64_t* is1, const int64_t* os0, const int64_t*,
                           void* temporary, dfti_descriptor* node, void* scratch) {
  return two_dim::forward_through_temporary<two_dim::DoublePrecision>(
      input, output, *is0, *is1, *os0, temporary, node, scratch);
}

int NXR_DFT(xsccdft2d_tmp)(const void* input, void* output, const int64_t* is0,
                           const int64_t* is1, const int64_t* os0, const int64_t*,
                           void* temporary, dfti_descriptor* node, void* scratch) {
  return two_dim::forward_through_temporary<two_dim::SinglePrecision>(
      input, output, *is0, *is1, *os0, temporary, node, scratch);
}

}  // extern "C"
