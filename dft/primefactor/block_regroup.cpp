// Regrouping pass of both engines: a generic last stage of a transform whose
// length is a multiple of the group width W (4 floats, 2 doubles) leaves the
// caller's array block-split (W real parts, then W imaginary parts); this
// rewrites it in place as interleaved complex values, two groups per step.
// Whole groups only: a trailing partial group is already interleaved.
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/primefactor/generic_kernels.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace generic_radix {
namespace {

template <class Real>
inline void regroup_one(Real* group) {
  using V = std::conditional_t<sizeof(Real) == 4, simd::f32x4, simd::f64x2>;
  constexpr int width = sizeof(Real) == 4 ? 4 : 2;
  V first, second;
  simd::interleave(simd::load<V>(group), simd::load<V>(group + width), first, second);
  simd::store(group, first);
  simd::store(group + width, second);
}

template <class Real>
void regroup(Real* data, int32_t n) {
  constexpr int width = sizeof(Real) == 4 ? 4 : 2;
  const int64_t groups = n < width ? 0 : n / width;
  int64_t g = 0;
  for (; g + 2 <= groups; g += 2) {
    regroup_one(data + 2 * width * g);
    regroup_one(data + 2 * width * (g + 1));
  }
  if (g < groups) regroup_one(data + 2 * width * g);
}

}  // namespace
}  // namespace generic_radix
}  // namespace NXR_BUILD_NS

extern "C" void NXR_DFT(ownscDftReord_32fc)(float* data, int32_t n) {
  NXR_BUILD_NS::generic_radix::regroup(data, n);
}

extern "C" void NXR_DFT(ownscDftReord_64fc)(double* data, int32_t n) {
  NXR_BUILD_NS::generic_radix::regroup(data, n);
}
