// Inside the compute folder: what the two-dimensional conjugate-even real
// routines of one precision use, gathered in one traits type so that a
// single body of code serves double and single precision.
#ifndef NXR_DFT_COMPUTE_REAL_TWO_DIM_PRECISION_H
#define NXR_DFT_COMPUTE_REAL_TWO_DIM_PRECISION_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/compute/batch.h"
#include "dft/compute/real_two_dim.h"
#include "dft/interface/descriptor.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"

namespace NXR_BUILD_NS::real_two_dim {

struct DoublePrecision {
  using scalar = double;
  static constexpr auto gather_real = NXR_DFT(gather_d_d);
  static constexpr auto scatter_real = NXR_DFT(scatter_d_d);
  static constexpr auto gather_complex = NXR_DFT(gather_z_z);
  static constexpr auto scatter_complex = NXR_DFT(scatter_z_z);
  static constexpr auto blocked = NXR_DFT(xzdft1d_copy);
  static constexpr auto blocked_out = NXR_DFT(xzdft1d_out_copy);
  static constexpr auto interior_columns = NXR_DFT(zd_complex_for_real_by_row);
  // Columns per block of the column passes (128 bytes of every row).
  static constexpr std::int64_t block = 8;
  static constexpr std::int32_t log2_block = 3;
  static constexpr node_kernel_fn dfti_descriptor::*real_forward = &dfti_descriptor::kernel_d_forward;
  static constexpr node_kernel_fn dfti_descriptor::*real_backward =
      &dfti_descriptor::kernel_d_backward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_forward =
      &dfti_descriptor::kernel_z_forward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_backward =
      &dfti_descriptor::kernel_z_backward;
  // The single routine runs its interior columns before the DC and Nyquist
  // columns; the results are the same, the positions never overlap.
  static constexpr bool interior_first = false;
};

struct SinglePrecision {
  using scalar = float;
  static constexpr auto gather_real = NXR_DFT(gather_s_s);
  static constexpr auto scatter_real = NXR_DFT(scatter_s_s);
  static constexpr auto gather_complex = NXR_DFT(gather_c_c);
  static constexpr auto scatter_complex = NXR_DFT(scatter_c_c);
  static constexpr auto blocked = NXR_DFT(xcdft1d_copy);
  static constexpr auto blocked_out = NXR_DFT(xcdft1d_out_copy);
  static constexpr auto interior_columns = NXR_DFT(cs_complex_for_real_by_row);
  static constexpr std::int64_t block = 16;
  static constexpr std::int32_t log2_block = 4;
  static constexpr node_kernel_fn dfti_descriptor::*real_forward = &dfti_descriptor::kernel_s_forward;
  static constexpr node_kernel_fn dfti_descriptor::*real_backward =
      &dfti_descriptor::kernel_s_backward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_forward =
      &dfti_descriptor::kernel_c_forward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_backward =
      &dfti_descriptor::kernel_c_backward;
  static constexpr bool interior_first = true;
};

// Bytes of one complex element of the precision.
template <class P>
constexpr std::int64_t complex_bytes = 2 * sizeof(typename P::scalar);

}  // namespace NXR_BUILD_NS::real_two_dim

#endif
