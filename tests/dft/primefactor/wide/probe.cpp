// Per-build probe entry point over the 512-bit builds' stage kernels, as the
// complex and split drivers' kernel tables hold them:
//   nxr_wkprobe_<tag>_kernel(single, forward, kind, radix, a, b, n, dst,
//                            dst2, count, blocks, table) -> 1 if it ran
// kind 0 leaf (src a, stride n, dst, count, blocks, index table),
// kind 1 twiddled stage (src a, dst, r = n, blocks, twiddles),
// kind 2 split leaf (re a, im b, stride n, dst, count, blocks, index table),
// kind 3 split outermost stage (src a, dst re, dst2 im, r = n, twiddles),
// kind 4 pair of stages (wide_stage_pair.h: upper radix `radix`, lower
// radix `count`, lower rest n, src a, dst, blocks, lower twiddles `table`,
// upper twiddles b).
// The tables are the library's own: the probe links the build's driver
// units (wide_drivers_<precision>_<direction>.cpp) rather than compiling
// their kernels again, so each slot runs exactly what the engine runs there.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/wide_tables.h"

namespace {

template <class Real, bool Forward>
int run_kernel(int kind, int radix, const void* a, const void* b, int32_t n, void* dst, void* dst2,
               int32_t count, int32_t blocks, const void* table) {
  namespace wide = NXR_BUILD_NS::prime_factor::wide;
  if (radix < 2 || radix > 16) return 0;
  if (kind == 4) {
    auto* pair = wide::pair_table<Real, Forward>(radix, count);
    if (pair == nullptr) return 0;
    NXR_BUILD_NS::prime_factor::pf_factor lower{}, upper{};
    lower.factor = count;
    lower.rest = n;
    lower.twiddles = const_cast<void*>(table);
    upper.factor = radix;
    upper.rest = count * n;
    upper.twiddles = const_cast<void*>(b);
    pair(static_cast<const Real*>(a), static_cast<Real*>(dst), lower, upper, blocks);
    return 1;
  }
  const auto& complex = wide::complex_table<Real, Forward>();
  const auto& split = wide::split_table<Real, Forward>();
  const auto* x = static_cast<const Real*>(a);
  auto* y = static_cast<Real*>(dst);
  const auto* idx = static_cast<const int32_t*>(table);
  // Slots a plan never reaches hold the plain kernels, which the tests
  // use as their measure rather than test.
  if ((kind == 0 && !wide::vector_leaf(radix)) || (kind == 2 && !wide::vector_split_leaf(radix)) ||
      (kind == 3 && !wide::vector_split_outer(radix)))
    return 0;
  switch (kind) {
    case 0: complex.leaf[radix](x, n, y, count, blocks, idx); break;
    case 1: complex.stages.stage[radix](x, y, n, blocks, table); break;
    case 2: split.leaf[radix](x, static_cast<const Real*>(b), n, y, count, blocks, idx); break;
    default: split.outer[radix](x, y, static_cast<Real*>(dst2), n, table); break;
  }
  return 1;
}

}  // namespace

extern "C" NXR_EXPORT int NXR_TAGGED(wkprobe, kernel)(int single, int forward, int kind, int radix,
                                                      const void* a, const void* b, int32_t n,
                                                      void* dst, void* dst2, int32_t count,
                                                      int32_t blocks, const void* table) {
  auto* run = single ? (forward ? run_kernel<float, true> : run_kernel<float, false>)
                     : (forward ? run_kernel<double, true> : run_kernel<double, false>);
  return run(kind, radix, a, b, n, dst, dst2, count, blocks, table);
}
