// Order of work of the in-cache core: the first pass, then the stages of
// the plan. Stages whose transforms fit one cache block (16 KiB of data)
// run block by block, each block reading the same in-block twiddle
// sections again; the remaining stages walk the whole working area; the
// last stage writes the destination through a sink.
#ifndef NXR_DFT_FFT_CORE_DRIVER_H
#define NXR_DFT_FFT_CORE_DRIVER_H

#include <bit>
#include <cstdint>
#include <type_traits>

#include "dft/fft/core_passes.h"
#include "dft/fft/core_plan.h"
#include "dft/fft/first_pass_halves.h"
#include "dft/fft/first_pass_interleaved.h"

namespace NXR_BUILD_NS {
namespace fft {

// The sink of the last stage. The 128- and 256-bit builds take it by
// reference: a two-pointer sink passed by value reaches the callee as two
// 8-byte stores on the stack that it reads back as one 16-byte load,
// which cannot take its data from the store buffer and waits for the
// stores to reach the cache (split 64 double in sv3: 4 % of the call).
// The 512-bit builds keep the form they were measured with.
#if NXR_BUILD_VECTOR_BITS == 512
template <class Sink>
using SinkArg = Sink;
#else
template <class Sink>
using SinkArg = const Sink&;
#endif

// What the first pass left in the working area for the span-4 stage of
// the 256-bit single-precision core: the usual groups, the paired layout
// or the quarter- and eighth-paired ones (first_pass_halves.h).
enum FirstPassLayout : int {
  kGroupLayout = 0,
  kPairedLayout = 1,
  kQuarterLayout = 2,
  kEighthLayout = 3
};

template <class V>
inline bool aligned32(const scalar_of<V>* pointer) {
  return (reinterpret_cast<std::uintptr_t>(pointer) & 31) == 0;
}

#if NXR_BUILD_VECTOR_BITS != 512
// The run-time route's passes, called: the passes are always inlined
// (core_passes.h), and the stage driver would otherwise carry every pass
// form of the build inline (single 4096 ran 4 % slower).
template <int Radix, bool Inverse, class V, class Sink>
[[gnu::noinline]] void called_radix_pass(const scalar_of<V>* area, std::int64_t count,
                                         std::int64_t span, const scalar_of<V>* twiddles,
                                         Sink sink) {
  radix_pass<Radix, Inverse, V>(area, count, span, twiddles, sink);
}
#if NXR_BUILD_CORE_BITS == 256
template <bool Inverse, bool Paired>
[[gnu::noinline]] void called_span4_pass(float* area, std::int64_t count, const float* twiddles) {
  if constexpr (Paired)
    span4_pass_paired<Inverse>(area, count, twiddles);
  else
    span4_pass<Inverse>(area, count, twiddles);
}
#endif

// `paired`: the first pass's layout (FirstPassLayout), which only the
// span-4 stage reads. `Inlined`
// (the whole-order copies below) takes the passes inline; the run-time
// route calls them.
template <bool Inverse, class V, bool Inlined, class Sink>
[[gnu::always_inline]] inline void stage_passes(const CoreStage& stage, const scalar_of<V>* area,
                                                std::int64_t count,
                                                const scalar_of<V>* twiddles, Sink sink,
                                                [[maybe_unused]] int paired) {
  const std::int64_t span = stage.length / stage.radix;
  if (span < simd::lanes_of<V>) {
#if NXR_BUILD_CORE_BITS == 256
    // Only the 256-bit single-precision core has spans shorter than a
    // register (its span-4 stage), which is never the last stage.
    if constexpr (simd::lanes_of<V> == 8 && sizeof(scalar_of<V>) == 4) {
      float* data = const_cast<float*>(area);
      if constexpr (!Inlined) {
        if (paired)
          called_span4_pass<Inverse, true>(data, count, twiddles);
        else
          called_span4_pass<Inverse, false>(data, count, twiddles);
        return;
      }
      if (paired >= kQuarterLayout)
        span4_pass_quarters<Inverse>(data, count, twiddles,
                                     paired == kQuarterLayout ? count / 2 : count / 4);
      else if (paired)
        span4_pass_paired<Inverse>(data, count, twiddles);
      else
        span4_pass<Inverse>(data, count, twiddles);
    }
#endif
    return;
  }
  if constexpr (!Inlined) {
    if (stage.radix == 4)
      called_radix_pass<4, Inverse, V>(area, count, span, twiddles, sink);
    else
      called_radix_pass<8, Inverse, V>(area, count, span, twiddles, sink);
    return;
  }
  if (stage.radix == 4)
    radix_pass<4, Inverse, V>(area, count, span, twiddles, sink);
  else
    radix_pass<8, Inverse, V>(area, count, span, twiddles, sink);
}

template <bool Inverse, class V, class Sink>
void run_stage(const CoreStage& stage, const scalar_of<V>* area, std::int64_t count,
               const scalar_of<V>* twiddles, Sink sink, bool paired = false) {
  stage_passes<Inverse, V, false>(stage, area, count, twiddles, sink, paired);
}
#else
// `paired`: the working area holds the first pass's paired layout
// (first_pass_halves.h), which only the span-4 stage reads.
template <bool Inverse, class V, class Sink>
void run_stage(const CoreStage& stage, const scalar_of<V>* area, std::int64_t count,
               const scalar_of<V>* twiddles, Sink sink, [[maybe_unused]] bool paired = false) {
  const std::int64_t span = stage.length / stage.radix;
  if (span < simd::lanes_of<V>) {
#if NXR_BUILD_CORE_BITS == 256
    // Only the 256-bit single-precision core has spans shorter than a
    // register (its span-4 stage), which is never the last stage.
    if constexpr (simd::lanes_of<V> == 8 && sizeof(scalar_of<V>) == 4) {
      if (paired)
        span4_pass_paired<Inverse>(const_cast<float*>(area), count, twiddles);
      else
        span4_pass<Inverse>(const_cast<float*>(area), count, twiddles);
    }
#endif
    return;
  }
  if (stage.radix == 4)
    radix_pass<4, Inverse, V>(area, count, span, twiddles, sink);
  else
    radix_pass<8, Inverse, V>(area, count, span, twiddles, sink);
}
#endif

// Number of leading stages that run inside cache blocks (never the last).
template <class V>
int in_block_stages(const CorePlan& plan, std::int64_t block) {
  int stages = 0;
  while (stages < plan.stage_count - 1 && plan.stages[stages].length <= block) ++stages;
  return stages;
}

// Runs stages [first, stage_count) over the whole area; the last one
// writes through `sink`.
template <bool Inverse, class V, class Sink>
void run_global_stages(const CorePlan& plan, int first, scalar_of<V>* area, std::int64_t count,
                       const scalar_of<V>* twiddles, SinkArg<Sink> sink) {
  const scalar_of<V>* table = twiddles;
  for (int s = 0; s < first; ++s) table += section_scalars(plan.stages[s]);
  for (int s = first; s < plan.stage_count - 1; ++s) {
    run_stage<Inverse, V>(plan.stages[s], area, count, table, AreaSink<V>{area});
    table += section_scalars(plan.stages[s]);
  }
  run_stage<Inverse, V>(plan.stages[plan.stage_count - 1], area, count, table, sink);
}

template <bool Inverse, class V>
void run_block_stages(const CorePlan& plan, int stages, scalar_of<V>* block_area,
                      std::int64_t block, const scalar_of<V>* twiddles, bool paired = false) {
  const scalar_of<V>* table = twiddles;
  for (int s = 0; s < stages; ++s) {
    run_stage<Inverse, V>(plan.stages[s], block_area, block, table, AreaSink<V>{block_area}, paired);
    table += section_scalars(plan.stages[s]);
  }
}

// Every stage of a one-block transform of order Order over the whole
// area, walked at compile time so that every radix, span and trip count
// is a constant; two consecutive radix-4 stages whose first has a span of
// at least a register run as one pair pass (core_passes.h). The last
// stage or pair writes through `sink`. Only the whole-transform copies of
// the small orders run it (fixed_order_norm below): with spans known only
// at run time the pair spilled three times as much and ran slower than the
// two passes, and a stage loop the compiler does not unroll keeps every
// pass form of the build in the copy. The 128-bit core runs no pair: its
// sixteen registers hold a quarter of the pair's thirty-two values, and
// the spills cost more than the pass they save (single 64 points 7 % more
// instructions with the pair, 512 no faster).
template <bool Inverse, class V, class Sink>
[[gnu::always_inline]] inline void fixed_stage(const CoreStage& stage, const scalar_of<V>* area,
                                               std::int64_t count, const scalar_of<V>* twiddles,
                                               Sink sink, int paired) {
#if NXR_BUILD_VECTOR_BITS != 512
  stage_passes<Inverse, V, true>(stage, area, count, twiddles, sink, paired);
#else
  run_stage<Inverse, V>(stage, area, count, twiddles, sink, paired);
#endif
}

template <bool Inverse, class V, int Order, int Stage = 0, class Sink>
[[gnu::always_inline]] inline void run_fixed_stages(scalar_of<V>* area,
                                                    const scalar_of<V>* table, Sink sink,
                                                    int paired) {
  constexpr CorePlan plan = kCorePlans<scalar_of<V>>.by_order[Order];
  if constexpr (Stage < plan.stage_count) {
    constexpr std::int64_t count = std::int64_t{1} << Order;
    constexpr CoreStage stage = plan.stages[Stage];
    constexpr bool pair = kCoreBits == 256 && Stage + 1 < plan.stage_count &&
                          stage.radix == 4 && plan.stages[Stage + 1].radix == 4 &&
                          stage.length / 4 >= simd::lanes_of<V>;
    constexpr int next = Stage + (pair ? 2 : 1);
    const scalar_of<V>* after = table + section_scalars(stage);
    if constexpr (pair) {
      if constexpr (next == plan.stage_count)
        radix4_pair_pass<Inverse, V>(area, count, stage.length / 4, table, after, sink);
      else
        radix4_pair_pass<Inverse, V>(area, count, stage.length / 4, table, after,
                                     AreaSink<V>{area});
      after += section_scalars(plan.stages[Stage + 1]);
    } else if constexpr (next == plan.stage_count) {
      fixed_stage<Inverse, V>(stage, area, count, table, sink, paired);
    } else {
      fixed_stage<Inverse, V>(stage, area, count, table, AreaSink<V>{area}, paired);
    }
    run_fixed_stages<Inverse, V, Order, next>(area, after, sink, paired);
  }
}

// Whole transform from a natural-order source. A nonzero FixedOrder (the
// order of `count`, orders up to 8192 of the 128- and 256-bit builds
// only) runs the stages through run_fixed_stages. UpperZero (the
// interleaved double first passes of the 128- and 256-bit builds only):
// the source's upper half holds +0 and is not read.
template <bool Inverse, class V, int FixedOrder = 0, bool UpperZero = false, class Source,
          class Sink>
void run_norm(Source source, scalar_of<V>* area, std::int64_t count,
              const scalar_of<V>* twiddles, const std::int32_t* bitrev, SinkArg<Sink> sink) {
  const int order = std::countr_zero(static_cast<std::uint64_t>(count));
  const CorePlan& plan = planned_core<scalar_of<V>>(order);
  bool first_done = false;
  int paired = kGroupLayout;
#if NXR_BUILD_CORE_BITS == 256
  // The 256-bit single-precision first pass is always radix 4. From 256
  // points on (128 in the 256-bit builds; the 512-bit builds keep the code
  // they were measured with) it writes the paired layout, which the span-4
  // stage reads without permutes; the whole-order copies of the 256-bit
  // builds write the quarter- or eighth-paired layout instead, whose first
  // pass takes its inputs with 32-byte loads alone.
  if constexpr (simd::lanes_of<V> == 8 && sizeof(scalar_of<V>) == 4) {
    if constexpr (FixedOrder != 0 && build::vector_bits == 256) {
      // A row's four butterflies share their leg only from 128 points.
      static_assert(FixedOrder >= 7);
      paired = requires { source.data; } ? kQuarterLayout : kEighthLayout;
      first_pass_norm_quarters<Inverse>(source, area, count, bitrev);
    } else {
      paired = count >= (build::vector_bits == 256 ? 128 : 256) ? kPairedLayout : kGroupLayout;
      if (paired)
        first_pass_norm_halves<Inverse, true>(source, area, count, bitrev);
      else
        first_pass_norm_halves<Inverse, false>(source, area, count, bitrev);
    }
    first_done = true;
  }
  if constexpr (simd::lanes_of<V> == 4 && sizeof(scalar_of<V>) == 8 && requires { source.data; }) {
    if (plan.first_radix == 4) {
      first_pass_norm_interleaved<Inverse, UpperZero>(source.data, area, count, bitrev);
      first_done = true;
    }
  }
#else
  if constexpr (sizeof(scalar_of<V>) == 8 && requires { source.data; }) {
    if (plan.first_radix == 4)
      first_pass_norm_interleaved<4, Inverse, UpperZero>(source.data, area, count, bitrev);
    else
      first_pass_norm_interleaved<8, Inverse, UpperZero>(source.data, area, count, bitrev);
    first_done = true;
  }
#endif
  if (!first_done) {
    if (plan.first_radix == 4)
      first_pass_norm<4, Inverse, V>(source, area, count, bitrev);
    else
      first_pass_norm<8, Inverse, V>(source, area, count, bitrev);
  }
  if constexpr (FixedOrder != 0) {
    run_fixed_stages<Inverse, V, FixedOrder>(area, twiddles, sink, paired);
    return;
  }
  const std::int64_t block = count < kBlockValues<scalar_of<V>> ? count : kBlockValues<scalar_of<V>>;
  const int stages = in_block_stages<V>(plan, block);
  // The small plans have no in-block stages: their one block would only
  // cost a call.
  if (stages > 0)
    for (std::int64_t begin = 0; begin < count; begin += block)
      run_block_stages<Inverse, V>(plan, stages, area + 2 * begin, block, twiddles, paired);
  run_global_stages<Inverse, V>(plan, stages, area, count, twiddles, sink);
}

// The whole transform of one small order with everything inlined: the
// plan, the spans and the trip counts become constants, so the passes
// address their legs from fixed offsets, and the driver's calls between
// passes (about a tenth of a 128-point transform) disappear; in the SSE
// builds the copies run 14 to 21 % fewer instructions than the general
// driver at 64 to 512 points. Two radix-4 stages in a row run as one pair
// pass in the 256-bit builds, which constant spans make cheaper than two
// passes. The same operations run in the same order on
// every value, so the results are the same bits. Interleaved and split
// data take the same copies, each with its own source and sink.
template <bool Inverse, class V, int Order, class Source, class Sink>
[[gnu::flatten]] void fixed_order_norm(Source source, scalar_of<V>* area,
                                       const scalar_of<V>* twiddles, const std::int32_t* bitrev,
                                       SinkArg<Sink> sink) {
  run_norm<Inverse, V, Order>(source, area, std::int64_t{1} << Order, twiddles, bitrev, sink);
}

// Orders 7 (6 in the 128-bit builds, whose core starts there) to 13;
// null for any other. Past the largest one-block plan (1024 double, 2048
// single values) the copies walk the whole area stage by stage instead of
// block by block; up to 8192 points that area stays in the second-level
// cache, and the constant spans save more than the blocks did (avx2
// double 2048 to 8192 17 to 20 % fewer instructions, 5 to 10 % faster;
// SSE builds 3 to 6 % fewer, 2 to 7 % faster). At 16384 points the two
// routes ran level.
template <class V, class Source, class Sink>
using fixed_order_entry = void (*)(Source, scalar_of<V>*, const scalar_of<V>*,
                                   const std::int32_t*, SinkArg<Sink>);
template <bool Inverse, class V, class Source, class Sink>
fixed_order_entry<V, Source, Sink> fixed_order_for(std::int64_t count) {
  switch (count) {
    // Double 64 points, and interleaved double 128, of the 128-bit core
    // run straight-line kernels (straight_line_orders.h).
    case 64:
      if constexpr (kCoreBits == 128 && sizeof(scalar_of<V>) == 4)
        return fixed_order_norm<Inverse, V, 6, Source, Sink>;
      return nullptr;
    case 128:
      if constexpr (kCoreBits == 128 && sizeof(scalar_of<V>) == 8 &&
                    std::is_same_v<Source, InterleavedSource<V>>)
        return nullptr;
      return fixed_order_norm<Inverse, V, 7, Source, Sink>;
    case 256: return fixed_order_norm<Inverse, V, 8, Source, Sink>;
    case 512: return fixed_order_norm<Inverse, V, 9, Source, Sink>;
    case 1024: return fixed_order_norm<Inverse, V, 10, Source, Sink>;
    case 2048: return fixed_order_norm<Inverse, V, 11, Source, Sink>;
    case 4096: return fixed_order_norm<Inverse, V, 12, Source, Sink>;
    case 8192: return fixed_order_norm<Inverse, V, 13, Source, Sink>;
    default: return nullptr;
  }
}

// Whole transform from a bit-reversed source: the first pass runs block
// by block, each block going on through its in-block stages while it is
// still in cache.
template <bool Inverse, class V, class Source, class Sink>
void run_plain(Source source, scalar_of<V>* area, std::int64_t count,
               const scalar_of<V>* twiddles, SinkArg<Sink> sink) {
  const int order = std::countr_zero(static_cast<std::uint64_t>(count));
  const CorePlan& plan = planned_core<scalar_of<V>>(order);
  const std::int64_t block = count < kBlockValues<scalar_of<V>> ? count : kBlockValues<scalar_of<V>>;
  const int stages = in_block_stages<V>(plan, block);
  for (std::int64_t begin = 0; begin < count; begin += block) {
    if (plan.first_radix == 4)
      first_pass_plain<4, Inverse, V>(source, area, begin, block);
    else
      first_pass_plain<8, Inverse, V>(source, area, begin, block);
    run_block_stages<Inverse, V>(plan, stages, area + 2 * begin, block, twiddles);
  }
  run_global_stages<Inverse, V>(plan, stages, area, count, twiddles, sink);
}

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
