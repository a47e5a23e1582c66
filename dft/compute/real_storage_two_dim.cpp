// Two-dimensional real transforms whose frequency side is a real array in
// CCS, PACK or PERM: rows by the row node's real kernel, the DC and Nyquist
// columns (real along the column) by the column node's real kernel, the
// interior columns (pairs of real columns) by the complex column pass.
//
// Packed rows and columns move only the reals their format defines: a CCS
// sequence of odd length holds n + 1 reals, and moving n + 2 would read or
// write one real past the caller's row or column.
#include <cstdint>
#include <cstring>

#include "dft/compute/batch_buffer.h"
#include "dft/compute/compute.h"
#include "dft/compute/real_two_dim.h"
#include "dft/layout/real_layout.h"

using std::int64_t;

namespace NXR_BUILD_NS {
namespace {

template <class Real>
struct two_dim_traits;

template <>
struct two_dim_traits<double> {
  static constexpr int64_t complex_bytes = 16;
  static constexpr int64_t column_block = 8;  // columns of one blocked column-pass panel
  static constexpr auto gather = NXR_DFT(gather_d_d);
  static constexpr auto scatter = NXR_DFT(scatter_d_d);
  static constexpr auto column_pass = NXR_DFT(d_complex_for_real_by_row);
  static node_kernel_fn real_kernel(const dfti_descriptor* node, bool forward) {
    return forward ? node->kernel_d_forward : node->kernel_d_backward;
  }
  static node_kernel_fn complex_kernel(const dfti_descriptor* node, bool forward) {
    return forward ? node->kernel_z_forward : node->kernel_z_backward;
  }
};

template <>
struct two_dim_traits<float> {
  static constexpr int64_t complex_bytes = 8;
  static constexpr int64_t column_block = 16;
  static constexpr auto gather = NXR_DFT(gather_s_s);
  static constexpr auto scatter = NXR_DFT(scatter_s_s);
  static constexpr auto column_pass = NXR_DFT(c_complex_for_real_by_row);
  static node_kernel_fn real_kernel(const dfti_descriptor* node, bool forward) {
    return forward ? node->kernel_s_forward : node->kernel_s_backward;
  }
  static node_kernel_fn complex_kernel(const dfti_descriptor* node, bool forward) {
    return forward ? node->kernel_c_forward : node->kernel_c_backward;
  }
};

// Where a packed format keeps the parts of one sequence of length n.
struct packed_shape {
  int64_t defined;   // reals the format holds
  int64_t nyquist;   // real index of the Nyquist value (even n)
  int64_t interior;  // real index of the first complex value's real part
};

packed_shape shape_of(int32_t format, int64_t n) {
  const bool even = n % 2 == 0;
  switch (format) {
    case DFTI_VAL_CCS_FORMAT:
      return {2 * (n / 2) + 2, n, 2};
    case DFTI_VAL_PACK_FORMAT:
      return {n, n - 1, 1};
    default:  // PERM
      return {n, 1, even ? 2 : 1};
  }
}

// The PERM order a CCS sequence of length n takes for the real backward
// kernels that read PERM: R0, then R(n/2) for even n, then the complex
// values from real 2 on.
template <class Real>
void ccs_to_perm(Real* target, const Real* source, int64_t n, int64_t stride) {
  // Single values by copy: the caller's array may start at any byte, where a
  // typed access to a real is undefined.
  std::memcpy(target, source, sizeof *target);
  const int64_t lead = n % 2 == 0 ? 2 : 1;
  if (lead == 2) std::memcpy(target + 1, source + n * stride, sizeof *target);
  two_dim_traits<Real>::gather(n - lead, 1, target + lead, 0, source + 2 * stride, stride, 0);
}

template <class Real>
int forward_two_dim(const Real* input, Real* output, int64_t is0, int64_t is1, int64_t os0,
                    int64_t os1, dfti_descriptor* node, void* scratch) {
  using traits = two_dim_traits<Real>;
  dfti_descriptor* column = node->next;
  const int64_t n0 = node->length;
  const int64_t n1 = column ? column->length : 1;
  const int32_t format = node->packed_format;
  const packed_shape row = shape_of(format, n0);
  const packed_shape col = shape_of(format, n1);
  const int64_t longest = node->max_length + (format == DFTI_VAL_CCS_FORMAT ? 2 : 0);
  batch::WorkBuffer work(n1 * traits::column_block > longest ? n1 * traits::column_block : longest,
                         traits::complex_bytes);
  if (!work) return 1;
  Real* buffer = work.template as<Real>();
  const bool same_array = static_cast<const void*>(input) == static_cast<const void*>(output);

  const node_kernel_fn row_kernel = traits::real_kernel(node, true);
  for (int64_t i1 = 0; i1 < n1; ++i1) {
    const Real* source = input + i1 * is1;
    Real* target = output + i1 * os1;
    int status;
    if (os0 != 1) {
      traits::gather(n0, 1, buffer, 0, source, is0, 0);
      status = row_kernel(buffer, buffer, node, scratch);
      if (status == 0) traits::scatter(row.defined, 1, buffer, 0, target, os0, 0);
    } else if (same_array) {
      status = row_kernel(const_cast<Real*>(source), const_cast<Real*>(source), node, scratch);
    } else if (is0 == 1) {
      status = row_kernel(const_cast<Real*>(source), target, node, scratch);
    } else {
      // The output row is contiguous: transform the input there.
      traits::gather(n0, 1, target, 0, source, is0, 0);
      status = row_kernel(target, target, node, scratch);
    }
    if (status != 0) return status;
  }
  if (n1 <= 1) return 0;

  const node_kernel_fn column_kernel = traits::real_kernel(column, true);
  const auto real_column = [&](int64_t position) {
    Real* start = output + position * os0;
    traits::gather(n1, 1, buffer, 0, start, os1, 0);
    const int status = column_kernel(buffer, buffer, column, scratch);
    if (status == 0) traits::scatter(col.defined, 1, buffer, 0, start, os1, 0);
    return status;
  };
  if (const int status = real_column(0); status != 0) return status;
  if (n0 % 2 == 0)
    if (const int status = real_column(row.nyquist); status != 0) return status;
  if (n0 <= 2) return 0;
  return traits::column_pass(output, output, &os0, &os1, &os0, &os1, node,
                             traits::complex_kernel(column, true), buffer, scratch, row.interior,
                             row.interior, (n0 - 1) / 2);
}

template <class Real>
int backward_two_dim(const Real* input, Real* output, int64_t is0, int64_t is1, int64_t os0,
                     int64_t os1, dfti_descriptor* node, void* scratch) {
  using traits = two_dim_traits<Real>;
  dfti_descriptor* column = node->next;
  const int64_t n0 = node->length;
  const int64_t n1 = column ? column->length : 1;
  const int32_t format = node->packed_format;
  const packed_shape row = shape_of(format, n0);
  const packed_shape col = shape_of(format, n1);
  // The real backward kernels of a multi-dimensional CCS transform that is
  // not in place read PERM order, rows and columns alike, so the sequences
  // they get are laid out that way. Keyed on the placement the kernels
  // themselves read rather than on the two pointers, so both always agree.
  const bool perm_order = format == DFTI_VAL_CCS_FORMAT && node->placement != DFTI_VAL_INPLACE;
  const packed_shape middle = perm_order ? shape_of(DFTI_VAL_PERM_FORMAT, n0) : row;
  const int64_t longest = node->max_length + (format == DFTI_VAL_CCS_FORMAT ? 2 : 0);
  batch::WorkBuffer work(n1 * traits::column_block > longest ? n1 * traits::column_block : longest,
                         traits::complex_bytes);
  if (!work) return 1;
  Real* buffer = work.template as<Real>();
  const node_kernel_fn row_kernel = traits::real_kernel(node, false);

  if (n1 <= 1) {
    if (os0 != 1) {
      if (perm_order)
        ccs_to_perm(buffer, input, n0, is0);
      else
        traits::gather(row.defined, 1, buffer, 0, input, is0, 0);
      const int status = row_kernel(buffer, buffer, node, scratch);
      if (status == 0) traits::scatter(n0, 1, buffer, 0, output, os0, 0);
      return status;
    }
    if (perm_order) {
      ccs_to_perm(output, input, n0, is0);
      return row_kernel(output, output, node, scratch);
    }
    if (is0 == 1) return row_kernel(const_cast<Real*>(input), output, node, scratch);
    traits::gather(row.defined, 1, output, 0, input, is0, 0);
    return row_kernel(output, output, node, scratch);
  }

  if (n0 > 2)
    if (const int status = traits::column_pass(input, output, &is0, &is1, &os0, &os1, node,
                                               traits::complex_kernel(column, false), buffer,
                                               scratch, row.interior, middle.interior,
                                               (n0 - 1) / 2);
        status != 0)
      return status;

  const node_kernel_fn column_kernel = traits::real_kernel(column, false);
  const auto real_column = [&](int64_t from, int64_t to) {
    const Real* source = input + from * is0;
    if (perm_order)
      ccs_to_perm(buffer, source, n1, is1);
    else
      traits::gather(col.defined, 1, buffer, 0, source, is1, 0);
    const int status = column_kernel(buffer, buffer, column, scratch);
    if (status == 0) traits::scatter(n1, 1, buffer, 0, output + to * os0, os1, 0);
    return status;
  };
  if (const int status = real_column(0, 0); status != 0) return status;
  if (n0 % 2 == 0)
    if (const int status = real_column(row.nyquist, middle.nyquist); status != 0) return status;
  if (n0 <= 1) return 0;

  // Rows kept in CCS (in place) carry two more reals than the real row.
  const int64_t held = perm_order ? n0 : middle.defined;
  for (int64_t i1 = 0; i1 < n1; ++i1) {
    Real* target = output + i1 * os1;
    if (os0 == 1) {
      if (const int status = row_kernel(target, target, node, scratch); status != 0) return status;
      continue;
    }
    traits::gather(held, 1, buffer, 0, target, os0, 0);
    const int status = row_kernel(buffer, buffer, node, scratch);
    if (status != 0) return status;
    traits::scatter(n0, 1, buffer, 0, target, os0, 0);
  }
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using NXR_BUILD_NS::backward_two_dim;
using NXR_BUILD_NS::forward_two_dim;

extern "C" {

int NXR_DFT(xdzdft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                      const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                      void* scratch) {
  return forward_two_dim(static_cast<const double*>(input), static_cast<double*>(output), *is0,
                         *is1, *os0, *os1, node, scratch);
}

int NXR_DFT(xscdft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                      const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                      void* scratch) {
  return forward_two_dim(static_cast<const float*>(input), static_cast<float*>(output), *is0,
                         *is1, *os0, *os1, node, scratch);
}

int NXR_DFT(xzddft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                      const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                      void* scratch) {
  return backward_two_dim(static_cast<const double*>(input), static_cast<double*>(output), *is0,
                          *is1, *os0, *os1, node, scratch);
}

int NXR_DFT(xcsdft2d)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                      const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                      void* scratch) {
  return backward_two_dim(static_cast<const float*>(input), static_cast<float*>(output), *is0,
                          *is1, *os0, *os1, node, scratch);
}

}  // extern "C"
