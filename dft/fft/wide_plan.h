// Stage plan of the 512-bit in-cache core (the avx512 builds), shared by
// its twiddle-table builders and its drivers so that the sections are laid
// out in exactly the order in which the stages read them.
//
// The core keeps its working array in the lane-block layout: blocks of
// `lanes` consecutive complex values (16 floats or 8 doubles, one 512-bit
// register), the block's real parts followed by its imaginary parts. The
// first step forms `lanes`-point transforms; then radix-8 stages run while
// the factor still to combine exceeds 16, one radix-4 stage when it is
// exactly 16, and a last stage of radix 4 or 8.
#ifndef NXR_DFT_FFT_WIDE_PLAN_H
#define NXR_DFT_FFT_WIDE_PLAN_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide {

// Complex values per lane block (and per twiddle block) for scalar type T.
template <class T>
inline constexpr int kLanes = 64 / static_cast<int>(sizeof(T));

// Bytes of the single-precision table's head: the radix-4 stage of length
// 16 on 4-point transforms, which only a core starting from 4-point
// transforms reads; the natural-order cores skip it.
inline constexpr std::int64_t kSingleHeadBytes = 128;

struct Stage {
  int radix;        // 4 or 8
  std::int64_t len; // length of the sub-transforms the stage combines
};

struct Plan {
  int count = 0;  // stages after the first step, the last one included
  Stage stages[12] = {};
};

// Stages after the first step of `first` points (the lane count) for a
// transform of 2^order points.
inline constexpr Plan plan_of(int order, int first) {
  Plan plan;
  std::int64_t remaining = (std::int64_t{1} << order) / first;
  std::int64_t len = first;
  while (remaining > 16) {
    remaining /= 8;
    plan.stages[plan.count++] = {8, len};
    len *= 8;
  }
  if (remaining > 8) {
    remaining /= 4;
    plan.stages[plan.count++] = {4, len};
    len *= 4;
  }
  if (remaining > 1) plan.stages[plan.count++] = {static_cast<int>(remaining), len};
  return plan;
}

template <class T>
inline constexpr Plan plan_for(int order) {
  return plan_of(order, kLanes<T>);
}

// Scalars of a stage's twiddle section: (R - 1) complex values per position.
inline constexpr std::int64_t section_scalars(const Stage& stage) {
  return 2 * (stage.radix - 1) * stage.len;
}

}  // namespace wide
}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
