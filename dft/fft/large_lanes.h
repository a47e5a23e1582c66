// Lane width of the large FFT's block-split layout in each build: the
// 256-bit builds (avx, avx2, and the avx-512 builds until they get their own
// large FFT) group 8 floats or 4 doubles, the SSE builds 4 floats or 2
// doubles. Column kernels, copies and table builders agree through these.
#ifndef NXR_DFT_FFT_LARGE_LANES_H
#define NXR_DFT_FFT_LARGE_LANES_H

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace large {

#if defined(__AVX__)
using lane_f32 = simd::f32x8;
using lane_f64 = simd::f64x4;
#else
using lane_f32 = simd::f32x4;
using lane_f64 = simd::f64x2;
#endif

template <class T>
struct lanes_for;
template <>
struct lanes_for<float> {
  using type = lane_f32;
};
template <>
struct lanes_for<double> {
  using type = lane_f64;
};
template <class T>
using lane_vector = typename lanes_for<T>::type;

// Complex values in one block-split group (real parts, then imaginary parts).
template <class T>
inline constexpr int group_lanes = static_cast<int>(sizeof(typename lanes_for<T>::type) / sizeof(T));

}  // namespace large
}  // namespace NXR_BUILD_NS

#endif
