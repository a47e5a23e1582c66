// Per-build probe entry point over the 512-bit builds' stage kernels, as the
// complex and split drivers' kernel tables hold them:
//   nxr_wkprobe_<tag>_kernel(single, forward, kind, radix, a, b, n, dst,
//                            dst2, count, blocks, table) -> 1 if it ran
// kind 0 leaf (src a, stride n, dst, count, blocks, index table),
// kind 1 twiddled stage (src a, dst, r = n, blocks, twiddles),
// kind 2 split leaf (re a, im b, stride n, dst, count, blocks, index table),
// kind 3 split outermost stage (src a, dst re, dst2 im, r = n, twiddles).
// The kernels of each precision and direction are compiled in a unit of
// their own (probe_<precision>_<direction>.cpp).
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "probe.h"

extern "C" NXR_EXPORT int NXR_TAGGED(wkprobe, kernel)(int single, int forward, int kind, int radix,
                                                      const void* a, const void* b, int32_t n,
                                                      void* dst, void* dst2, int32_t count,
                                                      int32_t blocks, const void* table) {
  namespace probe = NXR_BUILD_NS::wkprobe;
  auto* run = single ? (forward ? probe::run_kernel<float, true> : probe::run_kernel<float, false>)
                     : (forward ? probe::run_kernel<double, true> : probe::run_kernel<double, false>);
  return run(kind, radix, a, b, n, dst, dst2, count, blocks, table);
}
