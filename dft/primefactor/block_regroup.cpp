// Regrouping pass of the single-precision engine: a generic last stage of a
// transform whose length is a multiple of 4 leaves the caller's array
// block-split (four real parts, then four imaginary parts); this rewrites it
// in place as interleaved complex values, two groups per step.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/primefactor/generic_kernels.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace generic_radix {
namespace {

inline void regroup_quad(float* group) {
  using V = simd::f32x4;
  V first, second;
  simd::interleave(simd::load<V>(group), simd::load<V>(group + 4), first, second);
  simd::store(group, first);
  simd::store(group + 4, second);
}

}  // namespace
}  // namespace generic_radix
}  // namespace NXR_BUILD_NS

extern "C" void NXR_DFT(ownscDftReord_32fc)(float* data, int32_t n) {
  using NXR_BUILD_NS::generic_radix::regroup_quad;
  const int64_t groups = n < 4 ? 0 : n / 4;
  int64_t g = 0;
  for (; g + 2 <= groups; g += 2) {
    regroup_quad(data + 8 * g);
    regroup_quad(data + 8 * g + 8);
  }
  if (g < groups) regroup_quad(data + 8 * g);
}
