// The vector the lane-group codelet frames compute in: the build's widest
// vector of the element type, holding lanes<T> complex values, one per
// transform of a group.
#ifndef NXR_DFT_CODELETS_LANE_VECTORS_H
#define NXR_DFT_CODELETS_LANE_VECTORS_H

#include "common/build_tag.h"
#include "common/simd.h"

namespace NXR_BUILD_NS::lane_vectors {

template <class T>
struct vector_of;
template <>
struct vector_of<double> {
  using type = simd::native_f64;
};
template <>
struct vector_of<float> {
  using type = simd::native_f32;
};
template <class T>
using V = typename vector_of<T>::type;
template <class T>
inline constexpr int lanes = simd::lanes_of<V<T>> / 2;

}  // namespace NXR_BUILD_NS::lane_vectors

#endif
