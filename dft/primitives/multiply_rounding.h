// Round-to-nearest for the span of a kernel that converts with the
// processor's rounding mode but promises ties to even: the rounding-control
// field of MXCSR is switched only when it holds another mode, and only that
// field comes back at the end (exception flags the kernel raised stay).
#ifndef NXR_DFT_PRIMITIVES_MULTIPLY_ROUNDING_H
#define NXR_DFT_PRIMITIVES_MULTIPLY_ROUNDING_H

#include "common/simd.h"  // the intrinsics, their headers' warnings quieted

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {

class nearest_rounding {
 public:
  nearest_rounding() : saved_(_mm_getcsr() & control_bits) {
    if (saved_ != 0) _mm_setcsr(_mm_getcsr() & ~control_bits);
  }
  ~nearest_rounding() {
    if (saved_ != 0) _mm_setcsr((_mm_getcsr() & ~control_bits) | saved_);
  }
  nearest_rounding(const nearest_rounding&) = delete;
  nearest_rounding& operator=(const nearest_rounding&) = delete;

 private:
  static constexpr uint32_t control_bits = 0x6000;
  uint32_t saved_;
};

}  // namespace NXR_BUILD_NS

#endif
