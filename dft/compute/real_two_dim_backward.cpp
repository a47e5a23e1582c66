// Backward two-dimensional real transforms from conjugate-even storage: the
// columns first, into an intermediate array D of real rows, then every row
// through the row node's real backward kernel.
//
// The DC column and, for even N0, the Nyquist column are conjugate-even down
// the column, so the column node's real backward kernel turns each into N1
// reals; the interior columns are complex and go in blocks through the
// column pass. The real backward kernels of a multi-dimensional transform
// read PERM order when input and output are separate arrays and the
// complex-pair (CCS) order in place, so D is laid out for that reader:
//
//   not in place        D = output,          PERM rows at (os0, os1)
//   in place, os0 = 1   D = output (= input), CCS rows at (1, os1)
//   in place, os0 != 1  D = a zero-filled temporary of N1 dense CCS rows;
//                       writing reals at stride os0 over the complex input
//                       would overwrite values not read yet.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/build_tag.h"
#include "dft/compute/batch_buffer.h"
#include "dft/compute/real_two_dim_precision.h"

using std::int64_t;

namespace NXR_BUILD_NS::real_two_dim {
namespace {

using batch::WorkBuffer;

// Where the columns leave their results, in reals; positions count d0.
template <class S>
struct Intermediate {
  S* base;
  int64_t d0, d1;
  int64_t interior;  // first interior column
  int64_t nyquist;
};

// One conjugate-even column (or row) of `count` values at `stride` complex
// elements, in the order the real backward kernel reads: PERM for separate
// arrays, the whole complex sequence in place.
template <class P>
void prepare_real_vector(const typename P::scalar* source, int64_t stride, int64_t count,
                         bool perm_order, typename P::scalar* vector) {
  if (!perm_order) {
    // In place a dense row may already be where the kernel reads it.
    if (vector != source || stride != 1)
      P::gather_complex(count / 2 + 1, 1, vector, 0, source, stride, 0);
    return;
  }
  // Single values by copy: the caller's arrays may start at any byte, where
  // a typed access to a real is undefined.
  std::memcpy(vector, source, sizeof *vector);
  int64_t first = 1;
  if (count % 2 == 0) {
    std::memcpy(vector + 1, source + 2 * (count / 2) * stride, sizeof *vector);
    first = 2;
  }
  P::gather_complex((count - 1) / 2, 1, vector + first, 0, source + 2 * stride, stride, 0);
}

template <class P>
int real_column(const typename P::scalar* column, int64_t is1, int64_t n1, bool perm_order,
                const Intermediate<typename P::scalar>& d, int64_t position,
                dfti_descriptor* next, typename P::scalar* work, void* scratch) {
  prepare_real_vector<P>(column, is1, n1, perm_order, work);
  if (const int status = (next->*P::real_backward)(work, work, next, scratch)) return status;
  P::scatter_real(n1, 1, work, 0, d.base + position * d.d0, d.d1, 0);
  return 0;
}

template <class P>
int backward_one_row(const typename P::scalar* input, typename P::scalar* output, int64_t is0,
                     int64_t os0, bool in_place, dfti_descriptor* node, typename P::scalar* work,
                     void* scratch) {
  using S = typename P::scalar;
  const int64_t n0 = node->length;
  S* row = os0 == 1 ? output : work;
  prepare_real_vector<P>(input, is0, n0, !in_place, row);
  if (const int status = (node->*P::real_backward)(row, row, node, scratch)) return status;
  if (os0 != 1) P::scatter_real(n0, 1, work, 0, output, os0, 0);
  return 0;
}

template <class P>
int backward(const void* input_pointer, void* output_pointer, int64_t is0, int64_t is1,
             int64_t os0, int64_t os1, dfti_descriptor* node, void* scratch) {
  using S = typename P::scalar;
  dfti_descriptor* next = node->next;
  const int64_t n0 = node->length;
  const int64_t n1 = next ? next->length : 1;
  const int64_t half = n0 / 2;
  const bool in_place = node->placement == DFTI_VAL_INPLACE;
  WorkBuffer buffer(std::max(std::min<int64_t>(n0, P::block) * n1, node->max_length + 2),
                    complex_bytes<P>);
  if (!buffer) return 1;
  S* work = buffer.template as<S>();
  const S* input = static_cast<const S*>(input_pointer);
  S* output = static_cast<S*>(output_pointer);
  if (n1 <= 1) {
    if (n1 < 1) return 0;
    return backward_one_row<P>(input, output, is0, os0, in_place, node, work, scratch);
  }

  // With a single real per row there is no row pass to read a temporary,
  // so the DC column goes straight to the output.
  const bool use_temporary = in_place && os0 != 1 && n0 > 1;
  // Taken only where it serves: an empty holder still asks the pool for
  // one element.
  std::optional<WorkBuffer> temporary;
  if (use_temporary) {
    temporary.emplace(n1 * (half + 1), complex_bytes<P>);
    if (!*temporary) return 1;
  }
  Intermediate<S> d;
  if (!in_place) {
    d = {output, os0, os1, n0 % 2 == 0 ? 2 : 1, 1};
  } else if (!use_temporary) {
    d = {output, os0, os1, 2, 2 * half};
  } else {
    d = {temporary->template as<S>(), 2, 2 * half + 2, 1, half};
    std::memset(d.base, 0, static_cast<std::size_t>(n1 * (half + 1) * complex_bytes<P>));
  }

  const int64_t interior_count = (n0 - 1) / 2;
  const auto interior = [&]() -> int {
    if (n0 <= 2) return 0;
    return P::interior_columns(input, d.base, &is0, &is1, &d.d0, &d.d1, node,
                               next->*P::complex_backward, work, scratch, 1, d.interior,
                               interior_count);
  };
  if constexpr (P::interior_first)
    if (const int status = interior()) return status;
  if (const int status = real_column<P>(input, is1, n1, !in_place, d, 0, next, work, scratch))
    return status;
  if constexpr (!P::interior_first)
    if (const int status = interior()) return status;
  if (n0 % 2 == 0)
    if (const int status = real_column<P>(input + 2 * half * is0, is1, n1, !in_place, d,
                                          d.nyquist, next, work, scratch))
      return status;
  if (n0 <= 1) return 0;

  const node_kernel_fn row_kernel = node->*P::real_backward;
  for (int64_t i1 = 0; i1 < n1; ++i1) {
    S* out_row = output + i1 * os1;
    if (os0 == 1) {
      if (const int status = row_kernel(out_row, out_row, node, scratch)) return status;
      continue;
    }
    if (use_temporary)
      P::gather_complex(half + 1, 1, work, 0, d.base + i1 * d.d1, 1, 0);
    else
      P::gather_real(n0, 1, work, 0, out_row, os0, 0);
    if (const int status = row_kernel(work, work, node, scratch)) return status;
    P::scatter_real(n0, 1, work, 0, out_row, os0, 0);
  }
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS::real_two_dim

namespace two_dim = NXR_BUILD_NS::real_two_dim;

extern "C" {

int NXR_DFT(xzzddft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                       const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                       void* scratch) {
  return two_dim::backward<two_dim::DoublePrecision>(input, output, *is0, *is1, *os0, *os1, node,
                                                     scratch);
}

int NXR_DFT(xccsdft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                       const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                       void* scratch) {
  return two_dim::backward<two_dim::SinglePrecision>(input, output, *is0, *is1, *os0, *os1, node,
                                                     scratch);
}

}  // extern "C"
