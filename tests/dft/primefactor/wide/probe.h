// The probe library's kernels of one precision and direction: the kernel
// tables of the 512-bit builds' complex and split drivers (wide_drivers.h),
// so each slot runs exactly what the engine runs there.
#ifndef NXR_TESTS_WIDE_PROBE_H
#define NXR_TESTS_WIDE_PROBE_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace wkprobe {

// kind 0 leaf, 1 twiddled stage, 2 split leaf, 3 split outermost stage
// (argument meanings in probe.cpp); 0 when the slot holds no kernel.
template <class Real, bool Forward>
int run_kernel(int kind, int radix, const void* a, const void* b, int32_t n, void* dst, void* dst2,
               int32_t count, int32_t blocks, const void* table);

}  // namespace wkprobe
}  // namespace NXR_BUILD_NS

#endif
