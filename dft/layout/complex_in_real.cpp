// Gathers and scatters of complex values kept in arrays of reals, for the
// complex halves of real transforms: user strides and distances count reals
// and a value may start at an odd real. When both are even (the layouts real
// backends produce: a stride of 2 reals for consecutive values, 2 for
// adjacent sequences) the user array is an array of complex values whatever
// its starting real, and the complex gather and scatter paths apply as they
// stand, tiles and contiguous runs included; an odd stride or distance
// leaves nothing to vectorise across, and the values move one at a time.
// Only the avx2 and avx-512 builds carry these routines.
#include "common/build_tag.h"

#include <cstdint>

#include "dft/layout/complex_moves.h"
#include "dft/layout/real_layout.h"

namespace NXR_BUILD_NS {
namespace real_layout {
namespace {

// Even stride, and an even distance unless there is only one sequence
// (whose distance is never used).
bool complex_aligned(int64_t m, int64_t stride, int64_t dist) {
  return stride % 2 == 0 && (m == 1 || dist % 2 == 0);
}

template <class S>
void gather_values(int64_t n, int64_t m, S* work, int64_t ld, const S* source, int64_t stride,
                   int64_t dist) {
  if (n <= 0 || m <= 0) return;
  if (complex_aligned(m, stride, dist)) {
    layout::gather(n, m, work, ld, source, stride / 2, dist / 2);
    return;
  }
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < n; ++i)
      layout::move_element(work + 2 * (j * ld + i), source + i * stride + j * dist);
}

template <class S>
void scatter_values(int64_t n, int64_t m, const S* work, int64_t ld, S* destination,
                    int64_t stride, int64_t dist) {
  if (n <= 0 || m <= 0) return;
  if (complex_aligned(m, stride, dist)) {
    layout::scatter(n, m, work, ld, destination, stride / 2, dist / 2);
    return;
  }
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < n; ++i)
      layout::move_element(destination + i * stride + j * dist, work + 2 * (j * ld + i));
}

}  // namespace
}  // namespace real_layout
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::real_layout;

extern "C" {

void NXR_DFT(gather_s_c)(int64_t n, int64_t m, void* work, int64_t ld, const float* source,
                         int64_t stride, int64_t dist) {
  gather_values(n, m, static_cast<float*>(work), ld, source, stride, dist);
}

void NXR_DFT(scatter_s_c)(int64_t n, int64_t m, const void* work, int64_t ld, float* destination,
                          int64_t stride, int64_t dist) {
  scatter_values(n, m, static_cast<const float*>(work), ld, destination, stride, dist);
}

void NXR_DFT(gather_d_z)(int64_t n, int64_t m, void* work, int64_t ld, const double* source,
                         int64_t stride, int64_t dist) {
  gather_values(n, m, static_cast<double*>(work), ld, source, stride, dist);
}

void NXR_DFT(scatter_d_z)(int64_t n, int64_t m, const void* work, int64_t ld,
                          double* destination, int64_t stride, int64_t dist) {
  scatter_values(n, m, static_cast<const double*>(work), ld, destination, stride, dist);
}

}  // extern "C"
