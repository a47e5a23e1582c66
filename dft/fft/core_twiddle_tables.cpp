// Base sine table and the twiddle table of the in-cache core.
//
// The core table is a run of sections, one per stage after the first pass,
// in the order the stages run; a section is a run of records of `lanes`
// consecutive butterflies, each record holding for i = 1 .. R-1 the lanes'
// cos(2 pi i k / L) followed by the lanes' -sin(2 pi i k / L). The lanes
// match the core's block-split groups, so one aligned vector load fetches
// the cosines or the sines of a whole register of butterflies.
#include <algorithm>
#include <cmath>

#include "dft/fft/core_plan.h"
#include "dft/fft/fft.h"
#include "dft/fft/sine_folding.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace {

template <class T>
void* build_base_table(int order, void* destination) {
  const std::int64_t count = std::int64_t{1} << order;
  const std::int64_t quarter = count / 4;
  const double step = 6.283185307179586 / static_cast<double>(count);
  T* table = static_cast<T*>(destination);
  // Sine up to the octant and cosine of the complement above it: each
  // argument stays below pi/4, where the library functions are most exact.
  for (std::int64_t k = 0; k <= count / 8; ++k)
    table[k] = static_cast<T>(std::sin(static_cast<double>(k) * step));
  for (std::int64_t k = count / 8 + 1; k <= quarter; ++k)
    table[k] = static_cast<T>(std::cos(static_cast<double>(quarter - k) * step));
  return align64(table + quarter + 1);
}

template <class T>
void* build_core_table(int order, const T* base_table, int base_order, void* destination) {
  const FoldedSine<T> sine = folded(base_table, base_order);
  const CorePlan plan = core_plan<T>(order);
  T* out = static_cast<T*>(destination);
  for (int s = 0; s < plan.stage_count; ++s) {
    const CoreStage& stage = plan.stages[s];
    const std::int64_t butterflies = stage.length / stage.radix;
    const std::int64_t lanes = std::min<std::int64_t>(kCoreLanes<T>, butterflies);
    const std::int64_t stride = (std::int64_t{1} << base_order) / stage.length;
    for (std::int64_t first = 0; first < butterflies; first += lanes) {
      for (int leg = 1; leg < stage.radix; ++leg) {
        for (std::int64_t t = 0; t < lanes; ++t) *out++ = sine.cosine(leg * (first + t) * stride);
        for (std::int64_t t = 0; t < lanes; ++t)
          *out++ = sine.minus_sine(leg * (first + t) * stride);
      }
    }
  }
  const std::int64_t bytes = static_cast<std::int64_t>(2 * sizeof(T)) << order;
  return align64(static_cast<unsigned char*>(destination) + bytes);
}

}  // namespace

void* radix4_core_table(int order, const float* base_table, int base_order, void* destination) {
  return build_core_table<float>(order, base_table, base_order, destination);
}
void* radix4_core_table(int order, const double* base_table, int base_order, void* destination) {
  return build_core_table<double>(order, base_table, base_order, destination);
}

}  // namespace fft
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::fft;

extern "C" {

void* NXR_DFT(kvqs_initTabTwdBase_32f)(int order, void* destination) {
  return build_base_table<float>(order, destination);
}
void* NXR_DFT(kvqs_initTabTwdBase_64f)(int order, void* destination) {
  return build_base_table<double>(order, destination);
}
// The 512-bit builds export the builders of their own core under these
// names (wide_tables.cpp).
#if NXR_BUILD_VECTOR_BITS != 512
void* NXR_DFT(kvqs_initTabTwd_L1_32f)(int order, const float* base_table, int base_order,
                                      void* destination) {
  return build_core_table<float>(order, base_table, base_order, destination);
}
void* NXR_DFT(kvqs_initTabTwd_L1_64f)(int order, const double* base_table, int base_order,
                                      void* destination) {
  return build_core_table<double>(order, base_table, base_order, destination);
}
#endif

}  // extern "C"
