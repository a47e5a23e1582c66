// Transforms of one level (N = C x M: a leaf of radix M under one stage of
// radix C, r = M) in the 512-bit builds, short enough to stay in
// registers from the first load to the last store: the preset plans of
// one level up to 240 points (24 = 3 8 ... 240 = 15 16), which are also
// the halves of the even real lengths up to 480, and the rule's plans of
// one level with a leaf of 5, 7, 11 or 13 (20 = 4 5 ... 121 = 11 11).
//
// The leaf's lanes run across its C butterflies (element k of butterfly t
// at t + k C, one contiguous run), the stage's across its M columns: the
// leaf's outputs are transposed in L x L blocks of registers into the
// stage's inputs, where apart they went through rows in memory (padded to
// whole vectors where M is not) and came back in loads that could not
// start before the last leaf group's stores. Each lane runs the leaf's and
// the stage's butterflies and the stage's products on the same values
// with the same twiddles: the outputs keep their bits. Inputs are all read
// before the first store, so the transform may run in place.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_ONE_LEVEL_H
#define NXR_DFT_PRIMEFACTOR_WIDE_ONE_LEVEL_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_narrow_lanes.h"
#include "dft/primefactor/wide_stage.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

template <class Real, int32_t M, int32_t C, bool Forward>
void one_level_in_registers(const Real* src, Real* dst, const void* twiddles) {
  using ops = wide_stage::vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  constexpr int32_t leaf_groups = (C + L - 1) / L;   // of butterflies t
  constexpr int32_t stage_groups = (M + L - 1) / L;  // of columns x
  const auto* table = static_cast<const Real*>(twiddles);
  // z[t][h]: input t of the stage for columns h L .. h L + L - 1.
  V z[C][stage_groups];
  // A last leaf group of one or two butterflies runs on a narrower vector
  // (wide_narrow_lanes.h), its outputs put side by side into the stage's
  // inputs.
  constexpr int32_t partial = C % L;
  constexpr bool narrow_leaf = partial != 0 && wide_narrow::narrows<Real, partial>;
  if constexpr (narrow_leaf) {
    using W = wide_narrow::vector_t<Real, partial>;
    constexpr int32_t g = C / L;
    W x[M], y[M];
#pragma GCC unroll 16
    for (int32_t k = 0; k < M; ++k)
      x[k] = wide_narrow::load<Real, partial>(src + 2 * (g * L + int64_t{k} * C));
    wide_stage::butterfly<Real, M, Forward>(x, [&](int32_t l, W v) { y[l] = v; });
#pragma GCC unroll 4
    for (int32_t h = 0; h < stage_groups; ++h) {
      W t[L];
#pragma GCC unroll 8
      for (int32_t i = 0; i < L; ++i)
        t[i] = h * L + i < M ? y[h * L + i] : simd::splat<W>(Real{0});
#pragma GCC unroll 2
      for (int32_t i = 0; i < partial; ++i) z[g * L + i][h] = wide_narrow::lanes_side_by_side(t, i);
    }
  }
#pragma GCC unroll 16
  // The last, partial group first: its few transposed lanes are all that
  // is live while a full group's outputs are transposed (at 80 points in
  // double, 5 = 4 + 1 butterflies, the other order spilled; 7 % faster).
  for (int32_t g = (narrow_leaf ? C / L : leaf_groups) - 1; g >= 0; --g) {
    constexpr int32_t full = L;
    const int32_t n = C - g * L < full ? C - g * L : full;
    const auto mask = wide_stage::lane_mask<Real>(n);
    V x[M], y[M];
#pragma GCC unroll 16
    for (int32_t k = 0; k < M; ++k) x[k] = ops::load(src + 2 * (g * L + int64_t{k} * C), mask);
    wide_stage::butterfly<Real, M, Forward>(x, [&](int32_t l, V v) { y[l] = v; });
#pragma GCC unroll 4
    for (int32_t h = 0; h < stage_groups; ++h) {
      V t[L];
#pragma GCC unroll 8
      for (int32_t i = 0; i < L; ++i)
        t[i] = h * L + i < M ? y[h * L + i] : simd::splat<V>(Real{0});
      wide_stage::transpose_lanes(t);
#pragma GCC unroll 8
      for (int32_t i = 0; i < L; ++i)
        if (g * L + i < C) z[g * L + i][h] = t[i];
    }
  }
  const auto stage_group = [&](int32_t h, auto mask) __attribute__((always_inline)) {
    const Real* group = table + 2 * int64_t{L} * (C - 1) * h;
    V w[C];
    w[0] = z[0][h];
#pragma GCC unroll 16
    for (int32_t j = 1; j < C; ++j) {
      const V t = simd::load<V>(group + 2 * L * (j - 1));
      w[j] = Forward ? simd::cmul(z[j][h], t) : simd::cmul_conj(z[j][h], t);
    }
    wide_stage::butterfly<Real, C, Forward, true>(
        w, [&](int32_t l, V v) { ops::store(dst + 2 * (h * L + int64_t{l} * M), v, mask); });
  };
  constexpr int32_t full_groups = M / L, last_columns = M % L;
#pragma GCC unroll 4
  for (int32_t h = 0; h < full_groups; ++h) stage_group(h, wide_stage::lane_mask<Real>(L));
  if constexpr (last_columns != 0) {
    if constexpr (wide_narrow::narrows<Real, last_columns>) {
      // The last columns on a narrower vector, as the leaf's last group.
      constexpr int32_t h = full_groups;
      wide_stage::registers_tail<Real, C, last_columns, Forward>(
          [&](int32_t j) { return z[j][h]; }, dst + 2 * h * L, M,
          table + 2 * int64_t{L} * (C - 1) * h);
    } else {
      stage_group(full_groups, wide_stage::lane_mask<Real>(last_columns));
    }
  }
}

template <class Real>
using one_level_fn = void(const Real* src, Real* dst, const void* twiddles);

// The (leaf radix, stage radix) pairs of the one-level preset plans, then
// those of the rule's plans (each measured 20-60 % faster than the padded
// leaf and the stage apart, 121 = 11 11 included). At
// the largest (16 x 15, 60 vectors of leaf outputs) the compiler spills,
// and the pass still ran about a tenth faster than leaf and stage apart.
// One key a pair (each at most 16, as the drivers check before they
// look), for a switch the compiler makes a table lookup.
constexpr int32_t radix_pair(int32_t m, int32_t c) { return m * 32 + c; }

template <class Real, bool Forward>
constexpr one_level_fn<Real>* one_level_kernel(int32_t m, int32_t c) {
  switch (radix_pair(m, c)) {
    case radix_pair(5, 4): return one_level_in_registers<Real, 5, 4, Forward>;
    case radix_pair(7, 3): return one_level_in_registers<Real, 7, 3, Forward>;
    case radix_pair(8, 3): return one_level_in_registers<Real, 8, 3, Forward>;
    case radix_pair(9, 3): return one_level_in_registers<Real, 9, 3, Forward>;
    case radix_pair(7, 4): return one_level_in_registers<Real, 7, 4, Forward>;
    case radix_pair(5, 5): return one_level_in_registers<Real, 5, 5, Forward>;
    case radix_pair(6, 5): return one_level_in_registers<Real, 6, 5, Forward>;
    case radix_pair(7, 5): return one_level_in_registers<Real, 7, 5, Forward>;
    case radix_pair(6, 6): return one_level_in_registers<Real, 6, 6, Forward>;
    case radix_pair(8, 5): return one_level_in_registers<Real, 8, 5, Forward>;
    case radix_pair(6, 7): return one_level_in_registers<Real, 6, 7, Forward>;
    case radix_pair(7, 7): return one_level_in_registers<Real, 7, 7, Forward>;
    case radix_pair(8, 6): return one_level_in_registers<Real, 8, 6, Forward>;
    case radix_pair(5, 10): return one_level_in_registers<Real, 5, 10, Forward>;
    case radix_pair(6, 9): return one_level_in_registers<Real, 6, 9, Forward>;
    case radix_pair(8, 7): return one_level_in_registers<Real, 8, 7, Forward>;
    case radix_pair(6, 10): return one_level_in_registers<Real, 6, 10, Forward>;
    case radix_pair(9, 7): return one_level_in_registers<Real, 9, 7, Forward>;
    case radix_pair(11, 6): return one_level_in_registers<Real, 11, 6, Forward>;
    case radix_pair(7, 10): return one_level_in_registers<Real, 7, 10, Forward>;
    case radix_pair(8, 9): return one_level_in_registers<Real, 8, 9, Forward>;
    case radix_pair(16, 5): return one_level_in_registers<Real, 16, 5, Forward>;
    case radix_pair(6, 14): return one_level_in_registers<Real, 6, 14, Forward>;
    case radix_pair(8, 11): return one_level_in_registers<Real, 8, 11, Forward>;
    case radix_pair(9, 10): return one_level_in_registers<Real, 9, 10, Forward>;
    case radix_pair(16, 6): return one_level_in_registers<Real, 16, 6, Forward>;
    case radix_pair(14, 7): return one_level_in_registers<Real, 14, 7, Forward>;
    case radix_pair(7, 15): return one_level_in_registers<Real, 7, 15, Forward>;
    case radix_pair(12, 9): return one_level_in_registers<Real, 12, 9, Forward>;
    case radix_pair(16, 7): return one_level_in_registers<Real, 16, 7, Forward>;
    case radix_pair(8, 15): return one_level_in_registers<Real, 8, 15, Forward>;
    case radix_pair(9, 14): return one_level_in_registers<Real, 9, 14, Forward>;
    case radix_pair(14, 10): return one_level_in_registers<Real, 14, 10, Forward>;
    case radix_pair(16, 9): return one_level_in_registers<Real, 16, 9, Forward>;
    case radix_pair(16, 10): return one_level_in_registers<Real, 16, 10, Forward>;
    case radix_pair(12, 14): return one_level_in_registers<Real, 12, 14, Forward>;
    case radix_pair(16, 11): return one_level_in_registers<Real, 16, 11, Forward>;
    case radix_pair(12, 15): return one_level_in_registers<Real, 12, 15, Forward>;
    case radix_pair(16, 12): return one_level_in_registers<Real, 16, 12, Forward>;
    case radix_pair(16, 13): return one_level_in_registers<Real, 16, 13, Forward>;
    case radix_pair(14, 15): return one_level_in_registers<Real, 14, 15, Forward>;
    case radix_pair(16, 14): return one_level_in_registers<Real, 16, 14, Forward>;
    case radix_pair(16, 15): return one_level_in_registers<Real, 16, 15, Forward>;
    case radix_pair(11, 2): return one_level_in_registers<Real, 11, 2, Forward>;
    case radix_pair(13, 2): return one_level_in_registers<Real, 13, 2, Forward>;
    case radix_pair(11, 3): return one_level_in_registers<Real, 11, 3, Forward>;
    case radix_pair(13, 3): return one_level_in_registers<Real, 13, 3, Forward>;
    case radix_pair(11, 4): return one_level_in_registers<Real, 11, 4, Forward>;
    case radix_pair(13, 4): return one_level_in_registers<Real, 13, 4, Forward>;
    case radix_pair(11, 5): return one_level_in_registers<Real, 11, 5, Forward>;
    case radix_pair(13, 5): return one_level_in_registers<Real, 13, 5, Forward>;
    case radix_pair(11, 7): return one_level_in_registers<Real, 11, 7, Forward>;
    case radix_pair(13, 7): return one_level_in_registers<Real, 13, 7, Forward>;
    case radix_pair(11, 11): return one_level_in_registers<Real, 11, 11, Forward>;
    default: return nullptr;
  }
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
