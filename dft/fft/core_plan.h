// Stage plan of the in-cache radix-4 core: the radix of the first pass and
// the radix and length of every later stage, chosen from the order alone.
// The twiddle-table builder and the core both walk this one plan, so the
// table sections are laid out in exactly the order in which the passes
// read them.
#ifndef NXR_DFT_FFT_CORE_PLAN_H
#define NXR_DFT_FFT_CORE_PLAN_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace fft {

// Width of the core's vectors (a trait of the build): the 256-bit core
// serves avx, avx2 and, until they get their own core, the avx-512 builds;
// the SSE builds run the 128-bit core. Each width has its table layout
// and its stage plan.
inline constexpr int kCoreBits = build::core_bits;
static_assert(kCoreBits == 128 || kCoreBits == 256, "no core of this width");

// Complex values per block-split group (and twiddle lanes per record).
template <class T>
inline constexpr int kCoreLanes = kCoreBits / 8 / static_cast<int>(sizeof(T));

// Values per cache block of the in-block phase: 16 KiB of data, which
// leaves room for the in-block twiddle sections in a 32 KiB first-level
// cache.
template <class T>
inline constexpr std::int64_t kBlockValues = sizeof(T) == 4 ? 2048 : 1024;

struct CoreStage {
  int radix;            // 4 or 8
  std::int64_t length;  // transform length after the stage
};

struct CorePlan {
  int first_radix = 4;
  int stage_count = 0;
  CoreStage stages[16] = {};
};

constexpr bool radix8_wide_single(int order, int done, int remaining) {
  return remaining == 3 || (remaining > 4 && done > 2 && order <= 11) ||
         (done == 4 && order % 2 == 1);
}

constexpr bool radix8_wide_double(int order, int done, int remaining) {
  if (remaining == 2 || remaining == 4) return false;
  if (order < 11) return true;
  if (order % 2 == 0) return false;
  if (order == 11) return done < 5;
  if (order == 13) return true;
  return done != 8;
}

constexpr bool radix8_narrow_single(int, int, int remaining) { return remaining % 3 == 0; }

constexpr bool radix8_narrow_double(int, int, int remaining) {
  return !(remaining == 2 || remaining == 4 || remaining == 5 || remaining == 7);
}

// Plan of this build's core for element type T (float or double).
template <class T>
constexpr CorePlan core_plan(int order) {
  constexpr bool single = sizeof(T) == 4;
  int done = 2;
  if (!single) {
    if (kCoreBits == 256)
      done = (order == 4 || order >= 11) ? 2 : 3;
    else
      done = (order == 4 || order == 5 || order == 7 || order == 8 || order == 10) ? 2 : 3;
  } else if (kCoreBits == 128 && (order == 6 || order == 9)) {
    // A radix-8 first pass leaves these orders a pass fewer (64 points 8, 8
    // against 4, 4, 4; 512 points 8, 8, 8 against 4, 4, 4, 8).
    done = 3;
  }
  CorePlan plan;
  plan.first_radix = 1 << done;
  while (done < order) {
    const int remaining = order - done;
    bool eight;
    if (single)
      eight = kCoreBits == 256 ? radix8_wide_single(order, done, remaining)
                               : radix8_narrow_single(order, done, remaining);
    else
      eight = kCoreBits == 256 ? radix8_wide_double(order, done, remaining)
                               : radix8_narrow_double(order, done, remaining);
    done += eight ? 3 : 2;
    plan.stages[plan.stage_count++] = {eight ? 8 : 4, std::int64_t{1} << done};
  }
  return plan;
}

// The plans of every order a core runs, worked out at compile time: a
// small transform is over in less time than the plan takes to derive.
inline constexpr int kPlannedOrderMax = 24;
template <class T>
inline constexpr auto kCorePlans = [] {
  struct Plans {
    CorePlan by_order[kPlannedOrderMax + 1];
  } plans{};
  for (int order = 4; order <= kPlannedOrderMax; ++order) plans.by_order[order] = core_plan<T>(order);
  return plans;
}();

template <class T>
inline const CorePlan& planned_core(int order) {
  return kCorePlans<T>.by_order[order];
}

// Scalars of one stage's twiddle section: (R - 1) complex values per
// butterfly of the stage.
constexpr std::int64_t section_scalars(const CoreStage& stage) {
  return 2 * (stage.radix - 1) * (stage.length / stage.radix);
}

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
