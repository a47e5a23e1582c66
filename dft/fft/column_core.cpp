// The 128-bit in-cache core's transform of single-precision 64 and 128
// points, run across columns: eight transforms a call, one in each lane of
// two groups of four, their points a caller's stride apart (point k of
// transform t at source + k * stride + 2t reals). A batch of such
// transforms laid out element by element then runs where it lies instead
// of being gathered into rows, transformed and scattered back (single 64
// points: 837 instructions a transform against 1,310, 128 points 2,204
// against 2,973, in sv3).
//
// Every value goes through the operations the core applies to it, in the
// same order: the first pass's butterflies over the natural-order points,
// then each stage of the core's plan with the twiddles of the core's own
// table (a plan's table, passed in), so each column gets the core's
// result bit for bit. Only the lanes differ: the core puts neighbouring
// butterflies of one transform side by side and transposes them between
// passes, here a lane is a whole transform and nothing moves across lanes
// but the split of each point into real and imaginary parts. The twiddle
// of a butterfly is one lane of the core's record, broadcast.
//
// The work area (a transform's points in the lanes, real parts then
// imaginary parts) is on the stack: 4 KiB at 64 points, 8 KiB at 128.
// Every input is read before the first output is written, so the
// destination may be the source.
#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/fft/core_plan.h"
#include "dft/fft/fft.h"
#include "dft/fft/radix_butterflies.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace {

using V = simd::f32x4;
// Floats of V: the transforms of a group.
constexpr int kLanes = 4;
// Groups of a call: two, so that a call reads and writes whole 64-byte
// lines of every point. With one group a call used half of each line and
// the next call the other half, which power-of-two strides (every point
// in a few cache sets) had evicted by then; the two groups of a butterfly
// run one after the other, each with the core's register footprint
// (single 128 points 7 % fewer instructions than one group a call, 64
// points level).
constexpr int kGroups = 2;

// Lane `Lane` of an aligned four-float record in every lane: one shuffle
// from memory.
template <int Lane>
[[gnu::always_inline]] inline V broadcast_lane(const float* record) {
  const __m128i bits = _mm_load_si128(reinterpret_cast<const __m128i*>(record));
  return _mm_castsi128_ps(_mm_shuffle_epi32(bits, Lane * 0x55));
}

// Group `group` of a call's transforms: four adjacent columns.
struct Columns {
  const float* source;
  float* destination;
  std::int64_t source_stride;
  std::int64_t destination_stride;
  [[gnu::always_inline]] void load(std::int64_t point, int group, V& re, V& im) const {
    const float* p = source + point * source_stride + 2 * kLanes * group;
    simd::deinterleave(simd::load<V>(p), simd::load<V>(p + kLanes), re, im);
  }
  [[gnu::always_inline]] void store(std::int64_t point, int group, V re, V im) const {
    V low, high;
    simd::interleave(re, im, low, high);
    float* p = destination + point * destination_stride + 2 * kLanes * group;
    simd::store(p, low);
    simd::store(p + kLanes, high);
  }
};

// Position p of group g: its real parts, then its imaginary parts, the
// groups of a position side by side.
template <int Groups>
struct Area {
  float* data;
  static constexpr std::int64_t pitch = 2 * kLanes * Groups;
  [[gnu::always_inline]] V re(std::int64_t position, int group) const {
    return simd::load_aligned<V>(data + pitch * position + 2 * kLanes * group);
  }
  [[gnu::always_inline]] V im(std::int64_t position, int group) const {
    return simd::load_aligned<V>(data + pitch * position + 2 * kLanes * group + kLanes);
  }
  [[gnu::always_inline]] void store(std::int64_t position, int group, V re, V im) const {
    simd::store_aligned(data + pitch * position + 2 * kLanes * group, re);
    simd::store_aligned(data + pitch * position + 2 * kLanes * group + kLanes, im);
  }
};

// The first pass: butterfly c over the points c + m N/F, its outputs at
// positions F rev(c) + u of the area (rev over the order's remaining bits),
// where the core's first pass puts them.
template <bool Inverse, int Order, int Groups>
[[gnu::always_inline]] inline void first_pass(const Columns& io, const Area<Groups>& area) {
  constexpr CorePlan plan = kCorePlans<float>.by_order[Order];
  constexpr int F = plan.first_radix;
  constexpr std::int64_t leg = (std::int64_t{1} << Order) / F;
  constexpr int rest = Order - log2_of(F);
  #pragma GCC unroll 1
  for (std::int64_t c = 0; c < leg; ++c) {
    const std::int64_t base = std::int64_t{F} * reverse_bits(int(c), rest);
    #pragma GCC unroll 2
    for (int g = 0; g < Groups; ++g) {
      if constexpr (F == 8) {
        // The even points' 4-point DFT before the odd points are loaded,
        // as in the core's first pass.
        dft8_even_first<Inverse, V>(
            [&](int m, V& re, V& im) { io.load(c + m * leg, g, re, im); },
            [&](int q, V re, V im, V re4, V im4) {
              area.store(base + q, g, re, im);
              area.store(base + q + 4, g, re4, im4);
            });
      } else {
        V re[F], im[F];
        #pragma GCC unroll 8
        for (int m = 0; m < F; ++m) io.load(c + m * leg, g, re[m], im[m]);
        dft4<Inverse>(re, im);
        #pragma GCC unroll 8
        for (int u = 0; u < F; ++u) area.store(base + u, g, re[u], im[u]);
      }
    }
  }
}

// Butterfly k (lane Lane of its twiddle record) of a stage of radix R and
// span L in the group from `group`: legs group + k + rev(m) L, leg m > 0
// times the record's twiddle m, results to group + k + q L of the sink.
// The radix-8 form takes its even legs through their 4-point DFT before it
// loads the odd ones, as the core's radix-8 butterfly does: with every leg
// loaded first the sixteen values and their twiddles spilled more.
template <int Radix, bool Inverse, int Lane, int Groups, class Sink>
[[gnu::always_inline]] inline void stage_butterfly(const Area<Groups>& area, int group,
                                                   std::int64_t at, std::int64_t span,
                                                   const float* record, const Sink& sink) {
  constexpr int bits = log2_of(Radix);
  const auto leg = [&](int m, V& re, V& im) {
    const std::int64_t position = at + reverse_bits(m, bits) * span;
    re = area.re(position, group);
    im = area.im(position, group);
    if (m > 0) {
      const float* slot = record + 2 * kLanes * (m - 1);
      twiddle_product<Inverse>(re, im, broadcast_lane<Lane>(slot),
                               broadcast_lane<Lane>(slot + kLanes));
    }
  };
  if constexpr (Radix == 8) {
    dft8_even_first<Inverse, V>(leg, [&](int q, V re, V im, V re4, V im4) {
      sink.store(at + q * span, group, re, im);
      sink.store(at + (q + 4) * span, group, re4, im4);
    });
  } else {
    static_assert(Radix == 4);
    V re[Radix], im[Radix];
    #pragma GCC unroll 8
    for (int m = 0; m < Radix; ++m) leg(m, re[m], im[m]);
    dft4<Inverse>(re, im);
    #pragma GCC unroll 8
    for (int q = 0; q < Radix; ++q) sink.store(at + q * span, group, re[q], im[q]);
  }
}

template <bool Inverse, int Order, int Stage, int Groups, class Sink>
[[gnu::always_inline]] inline void stage_pass(const Area<Groups>& area, const float* section,
                                              const Sink& sink) {
  constexpr CorePlan plan = kCorePlans<float>.by_order[Order];
  constexpr CoreStage stage = plan.stages[Stage];
  constexpr int R = stage.radix;
  constexpr std::int64_t span = stage.length / R;
  constexpr std::int64_t record = 2 * (R - 1) * kLanes;
  static_assert(span % kLanes == 0, "the 128-bit core's stages span whole records");
  #pragma GCC unroll 1
  for (std::int64_t group = 0; group < (std::int64_t{1} << Order); group += R * span) {
    #pragma GCC unroll 1
    for (std::int64_t k = 0; k < span; k += kLanes) {
      const float* at_record = section + (k / kLanes) * record;
      [&]<int... Lane>(std::integer_sequence<int, Lane...>) {
        const auto butterflies = [&](int g) {
          (stage_butterfly<R, Inverse, Lane>(area, g, group + k + Lane, span, at_record, sink),
           ...);
        };
        #pragma GCC unroll 2
        for (int g = 0; g < Groups; ++g) butterflies(g);
      }(std::make_integer_sequence<int, kLanes>{});
    }
  }
}

template <bool Inverse, int Order, int Groups, int Stage = 0>
[[gnu::always_inline]] inline void stages(const Columns& io, const Area<Groups>& area,
                                          const float* section) {
  constexpr CorePlan plan = kCorePlans<float>.by_order[Order];
  if constexpr (Stage + 1 == plan.stage_count) {
    stage_pass<Inverse, Order, Stage>(area, section, io);
  } else {
    stage_pass<Inverse, Order, Stage>(area, section, area);
    stages<Inverse, Order, Groups, Stage + 1>(io, area,
                                              section + section_scalars(plan.stages[Stage]));
  }
}

template <bool Inverse, int Order>
void columns(const float* source, float* destination, std::int64_t source_stride,
             std::int64_t destination_stride, const float* twiddles) {
  alignas(64) float work[Area<kGroups>::pitch << Order];
  const Columns io{source, destination, source_stride, destination_stride};
  const Area<kGroups> area{work};
  first_pass<Inverse, Order>(io, area);
  stages<Inverse, Order>(io, area, twiddles);
}

}  // namespace

void core_columns_forward(const float* source, float* destination, std::int64_t source_stride,
                          std::int64_t destination_stride, std::int64_t count,
                          const float* twiddles) {
  if (count == 64)
    columns<false, 6>(source, destination, source_stride, destination_stride, twiddles);
  else
    columns<false, 7>(source, destination, source_stride, destination_stride, twiddles);
}
void core_columns_inverse(const float* source, float* destination, std::int64_t source_stride,
                          std::int64_t destination_stride, std::int64_t count,
                          const float* twiddles) {
  if (count == 64)
    columns<true, 6>(source, destination, source_stride, destination_stride, twiddles);
  else
    columns<true, 7>(source, destination, source_stride, destination_stride, twiddles);
}

}  // namespace fft
}  // namespace NXR_BUILD_NS
