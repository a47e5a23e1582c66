// The last two stages of the 128-bit double-precision core at 2^14 points
// (a global radix-4 stage, then the radix-8 last stage) in one walk over
// the working area.
//
// Past one cache block a stage's legs lie a multiple of 4 KiB apart, so
// every leg of a butterfly falls into the same set of the first-level
// cache. At 2^14 points the radix-8 last stage (32 KiB between legs) moved
// a quarter of the bytes a cycle of the radix-4 stage before it and took
// 40 % of the transform's time. The two stages close over the 32 values
// k + j L + m 4L (L the radix-4 span): here the eight radix-4 butterflies
// of such a set leave their results in a small buffer on the stack, which
// stays in the first-level cache, and the four radix-8 butterflies take
// them from there and store, so the area is read and written once for the
// two stages. Each set is taken for two register groups at once (four
// values, a whole cache line of every leg).
//
// The butterflies are those of radix_pass, with the same twiddle records,
// so every value goes through the same operations: the results are the
// same bits as the two passes.
#ifndef NXR_DFT_FFT_FUSED_GLOBAL_STAGES_H
#define NXR_DFT_FFT_FUSED_GLOBAL_STAGES_H

#include <bit>
#include <cstdint>
#include <type_traits>

#include "dft/fft/core_passes.h"
#include "dft/fft/core_plan.h"

namespace NXR_BUILD_NS {
namespace fft {

#if NXR_BUILD_CORE_BITS == 128
// The stack buffer as the sink of a first-stage butterfly whose legs start
// at position 0: output q (position q·2^shift) goes to the buffer's group
// q·stride/2 from `base`.
struct StagedSink {
  double* base;
  int shift;
  int stride;  // values between the outputs of one butterfly
  void store(std::int64_t position, simd::f64x2 re, simd::f64x2 im) const {
    double* slot = base + 2 * stride * (position >> shift);
    simd::store_aligned(slot, re);
    simd::store_aligned(slot + 2, im);
  }
};

// Output q of a second-stage butterfly read from the buffer (buffer
// position q·Stride) to the sink's position base + q·span.
template <class Sink, int Stride>
struct SpreadSink {
  const Sink& sink;
  std::int64_t base;
  std::int64_t span;
  void store(std::int64_t position, simd::f64x2 re, simd::f64x2 im) const {
    sink.store(base + position / Stride * span, re, im);
  }
};

template <int R1, int R2, bool Inverse, class Sink>
[[gnu::noinline]] void fused_stage_pair(const double* area, std::int64_t count, std::int64_t span,
                                        const double* first_twiddles,
                                        const double* second_twiddles, const Sink& sink) {
  using V = simd::f64x2;
  constexpr int lanes = 2;
  constexpr int values = 4;  // two register groups a set
  constexpr std::int64_t first_record = 2 * (R1 - 1) * lanes;
  constexpr std::int64_t second_record = 2 * (R2 - 1) * lanes;
  const std::int64_t outer = R1 * span;
  const int shift = std::countr_zero(static_cast<std::uint64_t>(span));
  // Set value k + j L + m R1 L at buffer group (m R1 + j) values + e.
  alignas(64) double staged[2 * values * R1 * R2];
  for (std::int64_t group = 0; group < count; group += R2 * outer) {
    for (std::int64_t k = 0; k < span; k += values) {
      #pragma GCC unroll 1
      for (int m = 0; m < R2; ++m) {
        #pragma GCC unroll 2
        for (int e = 0; e < values; e += lanes) {
          const double* legs = area + 2 * (group + m * outer + k + e);
          radix_butterfly<R1, Inverse, V>(legs, 0, span, first_twiddles + (k + e) / lanes * first_record,
                                          StagedSink{staged + 2 * (m * R1 * values + e), shift, values});
        }
      }
      #pragma GCC unroll 1
      for (int j = 0; j < R1; ++j) {
        #pragma GCC unroll 2
        for (int e = 0; e < values; e += lanes) {
          const std::int64_t first = group + k + e + j * span;
          radix_butterfly<R2, Inverse, V>(staged + 2 * (j * values + e), 0, R1 * values,
                                          second_twiddles + (k + e + j * span) / lanes * second_record,
                                          SpreadSink<Sink, R1 * values>{sink, first, outer});
        }
      }
    }
  }
}
#endif

// 1 when the core runs the last two stages of `plan` fused, else 0: in
// the 128-bit double core, a global radix-4 stage then the radix-8 last
// stage, up to 2^14 points (16384 points 10 to 11 % faster). Past that
// area (its source, destination and twiddles no longer fit the
// second-level cache together), and for two radix-8 stages (64 legs a
// set), the fused walk ran 5 to 14 % slower than the two passes. A set's
// four values are half a cache line of each array of split storage, so
// split results keep the two passes (the fused walk ran 40 to 50 % slower
// there).
template <class V, class Sink>
int fused_last_stages([[maybe_unused]] const CorePlan& plan, [[maybe_unused]] int first,
                      [[maybe_unused]] std::int64_t count) {
#if NXR_BUILD_CORE_BITS == 128
  if constexpr (sizeof(scalar_of<V>) == 8 && !std::is_same_v<Sink, SplitSink<V>>) {
    const int last = plan.stage_count - 1;
    return count <= 16384 && last - 1 >= first && plan.stages[last].radix == 8 &&
           plan.stages[last - 1].radix == 4;
  }
#endif
  return 0;
}

// The last two stages, the first of them `stage`, its twiddle section at
// `table` and the last stage's right after it.
template <bool Inverse, class V, class Sink>
void run_fused_stages([[maybe_unused]] const CoreStage& stage, [[maybe_unused]] const scalar_of<V>* area,
                      [[maybe_unused]] std::int64_t count, [[maybe_unused]] const scalar_of<V>* table,
                      [[maybe_unused]] const Sink& sink) {
#if NXR_BUILD_CORE_BITS == 128
  if constexpr (sizeof(scalar_of<V>) == 8) {
    const std::int64_t span = stage.length / stage.radix;
    const double* second = table + section_scalars(stage);
    fused_stage_pair<4, 8, Inverse>(area, count, span, table, second, sink);
  }
#endif
}

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
