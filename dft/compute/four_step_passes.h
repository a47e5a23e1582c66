// The passes the four-step kernels are made of, shared by the exported
// pass entry points and the kernels, which choose the shape themselves.
// Internal to the folder.
#ifndef NXR_DFT_COMPUTE_FOUR_STEP_PASSES_H
#define NXR_DFT_COMPUTE_FOUR_STEP_PASSES_H

#include <cstdint>

#include "dft/compute/four_step_family.h"

namespace NXR_BUILD_NS::four_step {

// Where the first pass leaves its twiddled columns.
enum class shape {
  work_matrix,          // transposed into the n1 x n2 work matrix (workspace allowed)
  into_output,          // as rows of the n2 x n1 output matrix (avoided, not in place)
  transposed_in_place,  // on the data, already transposed in place (avoided, in place)
};

// What the first pass needs of the record and the call.
template <class Real>
struct pass_plan {
  int64_t n1;
  int64_t n2;
  int64_t ld1;
  int64_t ld2;
  node_kernel_fn kernel;    // the length-n1 inner kernel of the direction
  dfti_descriptor* inner;   // its descriptor
  void* scratch;            // its scratch
  const typename family<Real>::element* table;
  int sign;                 // +1 forward twiddles, -1 conjugated
};

// count columns from first_column (input and dest already point there).
template <class Real>
int first_pass(shape how, const pass_plan<Real>& plan, typename family<Real>::element* input,
               typename family<Real>::element* dest, int64_t count, int64_t first_column);

// count columns of the n2 x n1 row-major matrix at data, transformed in
// place by the length-n2 kernel and scaled unless the scale is exactly 1.
template <class Real>
int column_pass(typename family<Real>::element* data, int64_t n1, int64_t n2, int64_t ld2,
                node_kernel_fn kernel, int64_t count, Real scale, dfti_descriptor* inner,
                void* scratch);

}  // namespace NXR_BUILD_NS::four_step

#endif
