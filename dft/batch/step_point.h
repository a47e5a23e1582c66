// Points of a batch body `step` elements apart, reached without one
// spilled offset per point.
#ifndef NXR_DFT_BATCH_STEP_POINT_H
#define NXR_DFT_BATCH_STEP_POINT_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS::batch {

// Point j of a body over points `step` elements apart. Up to 32 points
// (Chained), every fourth point is reached from the one four before (one
// addition a group and transform, which the empty asm keeps the compiler
// from folding back into one offset j·step per point, offsets it would
// keep across the loop over transforms and spill) and the three after it
// by one to three steps. Longer bodies keep the per-point offsets: there
// the group pointers cost more spills than they save.
template <bool Chained, int64_t j, class P>
[[gnu::always_inline]] inline P* step_point(P* p, int64_t step) {
  if constexpr (!Chained || j < 4) {
    return p + j * step;
  } else {
    P* group = step_point<Chained, (j & ~int64_t(3)) - 4>(p, step) + 4 * step;
    asm("" : "+r"(group));
    return group + (j & 3) * step;
  }
}

}  // namespace NXR_BUILD_NS::batch

#endif
