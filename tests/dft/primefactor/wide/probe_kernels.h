// Definition of the probe's run_kernel for the precision and direction of
// the source that includes it (probe_<precision>_<direction>.cpp, one unit
// each: a quarter of the kernels per unit).
#ifndef NXR_TESTS_WIDE_PROBE_KERNELS_H
#define NXR_TESTS_WIDE_PROBE_KERNELS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/wide_drivers.h"
#include "probe.h"

namespace NXR_BUILD_NS {
namespace wkprobe {

template <class Real, bool Forward>
int run_kernel(int kind, int radix, const void* a, const void* b, int32_t n, void* dst, void* dst2,
               int32_t count, int32_t blocks, const void* table) {
  namespace wide = prime_factor::wide;
  if (radix < 2 || radix > 16) return 0;
  const auto& complex = wide::complex_set<Real, Forward>;
  const auto& split = wide::split_set<Real, Forward>;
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

}  // namespace wkprobe
}  // namespace NXR_BUILD_NS

#endif
