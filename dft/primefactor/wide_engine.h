// What the 512-bit builds' prime-factor engines share between their plan
// builders and their drivers. Internal to the folder.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_ENGINE_H
#define NXR_DFT_PRIMEFACTOR_WIDE_ENGINE_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

// Sub-problems up to this many complex elements run breadth-first, in
// both precisions.
inline constexpr int32_t wide_group_limit = 2000;

// Radices up to this one have twiddled-stage and leaf kernels of their
// own; the odd radices above take the generic kernels and full rows.
inline constexpr int32_t largest_fixed_radix_wide = 16;

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
