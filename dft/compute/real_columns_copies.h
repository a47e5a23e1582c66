// Inside the compute folder: the block copies of the real column passes.
// A forward copy of width k turns k neighbouring (real, imaginary) pairs of
// m strided rows into k contiguous complex columns of the work block,
//   work[2m*t + 2i + p] = row_source[i*stride + 2t + p]   (t < k, i < m, p < 2),
// and a back-copy does the reverse,
//   destination[i*stride + 2t + p] = work[2m*t + 2i + p].
// Strides and m are counted in reals and read through their pointers; the
// back-copies take the column node as a fifth argument and ignore it.
#ifndef NXR_DFT_COMPUTE_REAL_COLUMNS_COPIES_H
#define NXR_DFT_COMPUTE_REAL_COLUMNS_COPIES_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

namespace NXR_BUILD_NS::real_columns {

typedef void (*double_copy_fn)(const double* source, const std::int64_t* stride,
                               const std::int64_t* m, double* work);
typedef void (*double_back_fn)(double* destination, const std::int64_t* stride,
                               const std::int64_t* m, const double* work, dfti_descriptor* node);
typedef void (*single_copy_fn)(const float* source, const std::int64_t* stride,
                               const std::int64_t* m, float* work);
typedef void (*single_back_fn)(float* destination, const std::int64_t* stride,
                               const std::int64_t* m, const float* work, dfti_descriptor* node);

// Index k - 1 holds the copy of width k.
extern const double_copy_fn double_copies[8];
extern const double_back_fn double_back_copies[8];
extern const single_copy_fn single_copies[16];
extern const single_back_fn single_back_copies[16];

}  // namespace NXR_BUILD_NS::real_columns

#endif
