// Twiddle tables of the 512-bit in-cache core (the avx512 builds).
//
// A table is the run of the stage sections in the order the stages run.
// A section is one twiddle block per lane block of positions; a block
// holds, for i = 1 .. R-1, the lanes' cos(2 pi i k / (R len)) followed by
// the lanes' -sin(2 pi i k / (R len)), so that a stage fetches the
// multipliers of one lane block with two register loads and no shuffle.
// Every value is a copy of one base-table entry with or without its sign
// flipped. The single-precision table starts with a 128-byte head, the
// radix-4 stage on 4-point transforms (4 positions, 96 bytes, then 32
// zero bytes), which only a core that starts from 4-point transforms reads.
#include <cstdint>
#include <cstring>

#include "dft/fft/fft.h"
#include "dft/fft/sine_folding.h"
#include "dft/fft/wide_plan.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide {
namespace {

template <class T>
T* write_section(T* out, const FoldedSine<T>& sine, int base_order, int radix, std::int64_t len,
                 std::int64_t lanes) {
  const std::int64_t stride = (std::int64_t{1} << base_order) / (radix * len);
  for (std::int64_t first = 0; first < len; first += lanes)
    for (int i = 1; i < radix; ++i) {
      for (std::int64_t k = first; k < first + lanes; ++k) *out++ = sine.cosine(i * k * stride);
      for (std::int64_t k = first; k < first + lanes; ++k) *out++ = sine.minus_sine(i * k * stride);
    }
  return out;
}

template <class T>
void* build_table(int order, const T* base_table, int base_order, void* destination) {
  // Orders the core cannot run (single order 5 would need a radix-8
  // section on 4-point transforms, more than the 8 N bytes the table
  // reports) get no table.
  const int smallest = sizeof(T) == 4 ? 4 : 5;
  if (order < smallest || (sizeof(T) == 4 && order == 5)) return destination;
  const FoldedSine<T> sine = folded(base_table, base_order);
  T* out = static_cast<T*>(destination);
  if constexpr (sizeof(T) == 4) {
    out = write_section(out, sine, base_order, 4, 4, 4);
    std::memset(out, 0, kSingleHeadBytes - 96);
    out += (kSingleHeadBytes - 96) / sizeof(T);
  }
  const Plan plan = plan_for<T>(order);
  for (int s = 0; s < plan.count; ++s)
    out = write_section(out, sine, base_order, plan.stages[s].radix, plan.stages[s].len,
                        kLanes<T>);
  const std::int64_t bytes = static_cast<std::int64_t>(2 * sizeof(T)) << order;
  return align64(static_cast<unsigned char*>(destination) + bytes);
}

}  // namespace
}  // namespace wide
}  // namespace fft
}  // namespace NXR_BUILD_NS

extern "C" {

void* NXR_DFT(kvqs_initTabTwd_L1_32f)(int order, const float* base_table, int base_order,
                                      void* destination) {
  return NXR_BUILD_NS::fft::wide::build_table<float>(order, base_table, base_order, destination);
}
void* NXR_DFT(kvqs_initTabTwd_L1_64f)(int order, const double* base_table, int base_order,
                                      void* destination) {
  return NXR_BUILD_NS::fft::wide::build_table<double>(order, base_table, base_order, destination);
}

}  // extern "C"
