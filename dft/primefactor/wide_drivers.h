// Interleaved and split complex drivers of the 512-bit builds' prime-factor
// engines, one precision and direction per source (wide_drivers_*.cpp), so
// that no translation unit carries more than a quarter of the straight-line
// kernels: the stage data are interleaved at every length (no grouped
// layout, no regrouping pass, one block at level 0), over the staging the
// other builds share.
//
// Kernel choice: every radix up to 16 has a vector twiddled stage
// (wide_stage.h). The leaf and split slots carry a vector kernel (wide_leaf.h)
// for the radices a plan of these builds can put there, and the plain kernel
// of the same contract (wide_reference.h) for the others, which keeps
// every slot sound without compiling vector frames no plan reaches:
// - complex leaf: the preset plans' leaves 5 to 16 and the rule's odd
//   primes, that is 3, 5, 6, 7, 8, 9, 11, 12, 13, 14, 16;
// - split leaf: the split plans (never preset) end in an odd prime, so
//   3, 5, 7, 11, 13;
// - split outermost stage: their level 0 is a 2, a 4 or an odd prime, so
//   2, 3, 4, 5, 7, 11, 13.
// The odd radices above 16 take the plain generic kernels with the direct
// table's matrix.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_DRIVERS_H
#define NXR_DFT_PRIMEFACTOR_WIDE_DRIVERS_H

#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_split.h"
#include "dft/primefactor/wide_block_lanes.h"
#include "dft/primefactor/wide_depth_first.h"
#include "dft/primefactor/wide_entry_lanes.h"
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_one_level.h"
#include "dft/primefactor/wide_reference.h"
#include "dft/primefactor/wide_stage.h"
#include "dft/primefactor/wide_tables.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

using fixed_radices = std::integer_sequence<int32_t, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                            15, 16>;
template <class Real>
constexpr int32_t lanes = 64 / (2 * static_cast<int32_t>(sizeof(Real)));

template <class Real, bool Forward, int32_t... M>
constexpr stage_kernels<Real> make_stages(std::integer_sequence<int32_t, M...>) {
  stage_kernels<Real> set{};
  ((set.stage[M] = wide_stage::stage<Real, M, Forward>), ...);
  set.generic_stage = wide_reference::generic_stage<Real, Forward>;
  return set;
}

template <class Real, int32_t M, bool Forward>
constexpr auto* leaf_kernel() {
  if constexpr (vector_leaf(M))
    return wide_stage::leaf<Real, M, Forward>;
  else
    return wide_reference::leaf<Real, M, Forward>;
}
template <class Real, int32_t M, bool Forward>
constexpr auto* split_leaf_kernel() {
  if constexpr (vector_split_leaf(M))
    return wide_stage::split_leaf<Real, M, Forward>;
  else
    return wide_reference::split_leaf<Real, M, Forward>;
}
template <class Real, int32_t M, bool Forward>
constexpr auto* split_outer_kernel() {
  if constexpr (vector_split_outer(M))
    return wide_stage::split_outer<Real, M, Forward>;
  else
    return wide_reference::split_outer<Real, M, lanes<Real>, Forward>;
}

template <class Real, bool Forward, int32_t... M>
constexpr complex_kernels<Real> make_complex(std::integer_sequence<int32_t, M...> radices) {
  complex_kernels<Real> set{};
  set.stages = make_stages<Real, Forward>(radices);
  ((set.leaf[M] = leaf_kernel<Real, M, Forward>()), ...);
  set.generic_leaf = wide_reference::generic_leaf<Real, Forward>;
  set.regroup = nullptr;
  set.group = 1;
  return set;
}

template <class Real, bool Forward, int32_t... M>
constexpr split_kernels<Real> make_split(std::integer_sequence<int32_t, M...> radices) {
  split_kernels<Real> set{};
  set.stages = make_stages<Real, Forward>(radices);
  ((set.leaf[M] = split_leaf_kernel<Real, M, Forward>()), ...);
  set.generic_leaf = wide_reference::generic_split_leaf<Real, Forward>;
  ((set.outer[M] = split_outer_kernel<Real, M, Forward>()), ...);
  set.generic_outer = wide_reference::generic_split_outer<Real, Forward>;
  return set;
}

template <class Real, bool Forward>
inline constexpr complex_kernels<Real> complex_set = make_complex<Real, Forward>(fixed_radices{});
template <class Real, bool Forward>
inline constexpr split_kernels<Real> split_set = make_split<Real, Forward>(fixed_radices{});

template <class Real, bool Forward>
const complex_kernels<Real>& complex_table() {
  return complex_set<Real, Forward>;
}
template <class Real, bool Forward>
const split_kernels<Real>& split_table() {
  return split_set<Real, Forward>;
}
template <class Real, bool Forward>
stage_pair_fn<Real>* pair_table(int32_t upper_radix, int32_t lower_radix) {
  return stage_pair_kernel<Real, Forward>(upper_radix, lower_radix);
}

// Depth-first transforms run the leaf stage of all sub-problems in one
// call before the staging: the depth-first recursion lays its sub-problems'
// leaf rows out exactly as one breadth-first leaf over all blocks would, so
// the leaf can take the whole input with the index table of every level,
// whose blocks then equal the stride and make it a permutation: contiguous
// row loads instead of gathers at the depth-first stride. Each row is the
// same butterfly on the same values, so the results keep their bits. Taken
// when the blocks fit the leaf's output map.
inline int32_t whole_leaf_blocks(const pf_factor* records, int32_t last) {
  if (last == 0 || records[1].blocks > 1) return 0;  // one level, or breadth-first already
  const int32_t blocks = records[last].stride;
  return blocks <= wide_stage::output_map_entries ? blocks : 0;
}

// The index table of a breadth-first plan over all levels (build_index_table
// with every level spread): entry B is the input offset of leaf block B.
inline void whole_leaf_index(const pf_factor* records, int32_t last, int32_t* index) {
  index[0] = 0;
  int32_t filled = 1;
  for (int32_t j = last - 1; j >= 0; --j) {
    const int32_t radix = records[j].factor;
    for (int32_t t = radix - 1; t >= 0; --t)
      for (int32_t k = filled - 1; k >= 0; --k) index[t * filled + k] = index[k] * radix + t;
    filled *= radix;
  }
}

// Breadth-first transforms whose leaf rows do not fill whole vectors (leaf
// 3, 5, 6, 7, 9, 11, 13, 14, and 12 in single precision) run the leaf into
// rows padded to whole vectors in the frame and the stage above it from
// there (wide_stage.h says why), then the other stages as the staging
// would. Same butterflies on the same values: the results keep their bits.
template <class Real>
constexpr bool padded_leaf(int32_t m) {
  return vector_leaf(m) && m % lanes<Real> != 0;
}

// Padded rows up to this many bytes live in the driver's frame; longer
// transforms take the staging.
inline constexpr int32_t padded_rows_bytes = 8192;

template <class Real>
struct padded_kernels {
  typename complex_kernels<Real>::leaf_fn* leaf[stage_kernels<Real>::radix_slots];
  typename stage_kernels<Real>::stage_fn* stage[stage_kernels<Real>::radix_slots];
};

template <class Real, int32_t M, bool Forward>
constexpr typename complex_kernels<Real>::leaf_fn* padded_leaf_kernel() {
  if constexpr (padded_leaf<Real>(M))
    return wide_stage::leaf_to_whole_rows<Real, M, Forward>;
  else
    return nullptr;
}

template <class Real, bool Forward, int32_t... M>
constexpr padded_kernels<Real> make_padded(std::integer_sequence<int32_t, M...>) {
  padded_kernels<Real> set{};
  ((set.leaf[M] = padded_leaf_kernel<Real, M, Forward>()), ...);
  ((set.stage[M] = wide_stage::stage_from_whole_rows<Real, M, Forward>), ...);
  return set;
}

template <class Real, bool Forward>
inline constexpr padded_kernels<Real> padded_set = make_padded<Real, Forward>(fixed_radices{});

template <class Real, bool Forward>
void padded_transform(const dft_spec<Real>& spec, const Real* src, Real* dst, uint8_t* work) {
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  const padded_kernels<Real>& padded = padded_set<Real, Forward>;
  const stage_kernels<Real>& stages = complex_set<Real, Forward>.stages;
  alignas(64) Real rows[padded_rows_bytes / sizeof(Real)];
  const pf_factor& leaf = records[last];
  padded.leaf[records[last + 1].factor](src, leaf.stride, rows, leaf.factor,
                                        last == 0 ? 1 : leaf.blocks, spec.index_table);
  const pf_factor& top = records[0];
  if (last == 0) {
    padded.stage[top.factor](rows, dst, top.rest, 1, top.twiddles);
    return;
  }
  Real* s = complex_buffers<Real>(spec, src, dst, work).stages;
  padded.stage[leaf.factor](rows, s, leaf.rest, leaf.blocks, leaf.twiddles);
  for (int32_t j = last - 1; j >= 1; --j)
    stages.stage[records[j].factor](s, s, records[j].rest, records[j].blocks, records[j].twiddles);
  stages.stage[top.factor](s, dst, top.rest, 1, top.twiddles);
}

// The stages of a breadth-first plan from level `first` (>= 0) up, in
// place in s, the outermost one to dst; two levels below it in one pass
// where level_pair_kernel has them, level 1's stage and the outermost one
// in one pass where that pays (pair_within_cache).
template <class Real, bool Forward>
[[gnu::always_inline]] inline void upper_stages(const pf_factor* records, int32_t first, Real* s,
                                                Real* dst) {
  const stage_kernels<Real>& stages = complex_set<Real, Forward>.stages;
  const pf_factor& top = records[0];
  stage_pair_fn<Real>* pair = first >= 1 && pair_within_cache<Real>(records)
                                  ? top_pair<Real, Forward>(records, first)
                                  : nullptr;
  for (int32_t j = first; j >= (pair != nullptr ? 2 : 1); --j) {
    stage_pair_fn<Real>* two = j - 1 >= (pair != nullptr ? 2 : 1)
                                   ? level_pair_kernel<Real, Forward>(
                                         records[j - 1].factor, records[j].factor,
                                         records[j - 1].blocks)
                                   : nullptr;
    if (two != nullptr) {
      two(s, s, records[j], records[j - 1], records[j - 1].blocks);
      --j;
      continue;
    }
    stages.stage[records[j].factor](s, s, records[j].rest, records[j].blocks, records[j].twiddles);
  }
  if (pair != nullptr)
    pair(s, dst, records[1], top, 1);
  else
    stages.stage[top.factor](s, dst, top.rest, 1, top.twiddles);
}

// Breadth-first transforms (one level, or every level's blocks in one
// group) whose radices all have kernels of their own run the leaf and the
// stages straight from the plan's records, in the staging's order on the
// staging's buffers, without its per-call layers: at these lengths those
// were a tenth of the instructions; inlined into the entry, which spares
// its own frame and saved registers. Padded leaf rows as above. False for
// every other plan.
template <class Real, bool Forward>
[[gnu::always_inline]] inline bool breadth_first_transform(const dft_spec<Real>& spec,
                                                           const Real* src, Real* dst,
                                                           uint8_t* work) {
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  if (last > 0 && records[1].blocks <= 1) return false;
  constexpr int32_t slots = stage_kernels<Real>::radix_slots;
  const int32_t p = records[last + 1].factor;
  if (p >= slots) return false;
  for (int32_t j = 0; j <= last; ++j)
    if (records[j].factor >= slots) return false;
  if (last == 0) {
    // Short one-level transforms in registers (wide_one_level.h).
    one_level_fn<Real>* whole = one_level_kernel<Real, Forward>(p, records[0].factor);
    if (whole != nullptr && records[0].stride == 1 && records[0].rest == p) {
      whole(src, dst, records[0].twiddles);
      return true;
    }
  } else {
    // Short transforms of two levels in registers, otherwise the leaf and
    // the level above it in one pass (wide_block_lanes.h).
    const pf_factor& level = records[last];
    if (last == 1) {
      two_level_fn<Real>* whole = two_level_kernel<Real, Forward>(records[0].factor, level.factor, p);
      if (whole != nullptr && level.blocks == records[0].factor && level.stride == level.blocks &&
          level.rest == p && records[0].rest == level.factor * p &&
          whole(src, dst, records, spec.index_table))
        return true;
    }
    block_lane_fn<Real>* fused = block_lane_kernel<Real, Forward>(p, level.factor);
    if (fused != nullptr && level.blocks == level.stride && level.blocks <= block_lane_limit &&
        fills_lanes<Real>(level.blocks) && level.rest == p) {
      Real* s = complex_buffers<Real>(spec, src, dst, work).stages;
      if (fused(src, s, level, spec.index_table)) {
        const stage_kernels<Real>& stages = complex_set<Real, Forward>.stages;
        for (int32_t j = last - 1; j >= 1; --j)
          stages.stage[records[j].factor](s, s, records[j].rest, records[j].blocks,
                                          records[j].twiddles);
        stages.stage[records[0].factor](s, dst, records[0].rest, 1, records[0].twiddles);
        return true;
      }
    }
  }
  // Many blocks: the leaf and the level above it in one pass with lanes
  // along the entries (wide_entry_lanes.h), where the rows apart left the
  // level's stage of r = p columns in vectors filled in part (1200 points
  // 8 % faster in double, 28 % in single precision; 768 34 % and 57 %).
  const pf_factor& level = records[last];
  entry_leaf_fn<Real>* entry_fused =
      last >= 1 && level.blocks >= entry_lane_min_blocks
          ? entry_leaf_kernel<Real, Forward>(p, level.factor)
          : nullptr;
  if (entry_fused != nullptr && level.blocks == level.stride &&
      level.blocks <= wide_stage::output_map_entries) {
    int32_t run_of[wide_stage::output_map_entries];
    if (breadth_first_runs(level, spec.index_table, run_of)) {
      Real* s = complex_buffers<Real>(spec, src, dst, work).stages;
      entry_fused(src, s, level, run_of);
      upper_stages<Real, Forward>(records, last - 1, s, dst);
      return true;
    }
  }
  if (padded_leaf<Real>(p)) {
    // N / p rows of whole_rows(p) elements within the frame's bytes,
    // without the division (its latency showed at these lengths).
    const int64_t n = int64_t{records[0].factor} * records[0].rest;
    if (n * wide_stage::whole_rows<Real>(p) * 2 * int64_t{sizeof(Real)} <=
        int64_t{padded_rows_bytes} * p) {
      padded_transform<Real, Forward>(spec, src, dst, work);
      return true;
    }
  }
  const complex_kernels<Real>& set = complex_set<Real, Forward>;
  const pf_factor& leaf = records[last];
  Real* s = complex_buffers<Real>(spec, src, dst, work).stages;
  set.leaf[p](src, leaf.stride, s, leaf.factor, last == 0 ? 1 : leaf.blocks, spec.index_table);
  upper_stages<Real, Forward>(records, last, s, dst);
  return true;
}

template <class Real, bool Forward>
void complex_transform(const void* plan, const Real* src, Real* dst, uint8_t* work) {
  const auto& spec = *static_cast<const dft_spec<Real>*>(plan);
  const complex_kernels<Real>& set = complex_set<Real, Forward>;
  const int32_t last = spec.last_factor_index;
  if (breadth_first_transform<Real, Forward>(spec, src, dst, work)) return;
  if (run_by_entry_lanes<Real, Forward>(spec, set, src, dst, work)) return;
  if (run_by_group_lanes<Real, Forward, fixed_radices>(spec, set, src, dst, work)) return;
  const int32_t blocks = whole_leaf_blocks(spec.factors, last);
  if (blocks == 0) {
    run_complex(spec, set, src, dst, work);
    return;
  }
  const complex_buffers<Real> buffers(spec, src, dst, work);
  int32_t index[wide_stage::output_map_entries];
  whole_leaf_index(spec.factors, last, index);
  const complex_ends<Real> ends(set, src, dst);
  ends.leaf(plan_view{spec.factors, last, index, buffers.scratch}, 0, buffers.stages, blocks);
  stages_above_leaf<Real, Forward>(spec, set.stages, ends, buffers.scratch, last,
                          top_pair<Real, Forward>(spec.factors, last), dst)
      .run(buffers.stages);
}

// The passes in registers of breadth_first_transform as routes of their
// own: the plan tests that transform makes on every call hold for the
// transform record's life, so in_registers_route makes them once. At 20
// points they were about a third of a call's instructions.
template <class Real, bool Forward>
int one_level_route(const void* plan, const void* src, void* dst, uint8_t*) {
  if (src == nullptr || dst == nullptr) return -8;
  const pf_factor* records = static_cast<const dft_spec<Real>*>(plan)->factors;
  one_level_kernel<Real, Forward>(records[1].factor, records[0].factor)(
      static_cast<const Real*>(src), static_cast<Real*>(dst), records[0].twiddles);
  return 0;
}

template <class Real, bool Forward>
int two_level_route(const void* plan, const void* src, void* dst, uint8_t*) {
  if (src == nullptr || dst == nullptr) return -8;
  const auto& spec = *static_cast<const dft_spec<Real>*>(plan);
  const pf_factor* records = spec.factors;
  two_level_kernel<Real, Forward>(records[0].factor, records[1].factor, records[2].factor)(
      static_cast<const Real*>(src), static_cast<Real*>(dst), records, spec.index_table);
  return 0;
}

template <class Real, bool Forward>
whole_route in_registers_route(const void* plan) {
  const auto& spec = *static_cast<const dft_spec<Real>*>(plan);
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  if (last < 0 || last > 1) return nullptr;
  constexpr int32_t slots = stage_kernels<Real>::radix_slots;
  const int32_t p = records[last + 1].factor;
  if (p >= slots) return nullptr;
  for (int32_t j = 0; j <= last; ++j)
    if (records[j].factor >= slots) return nullptr;
  if (last == 0)
    return one_level_kernel<Real, Forward>(p, records[0].factor) != nullptr &&
                   records[0].stride == 1 && records[0].rest == p
               ? one_level_route<Real, Forward>
               : nullptr;
  const pf_factor& level = records[1];
  if (level.blocks <= 1 ||
      two_level_kernel<Real, Forward>(records[0].factor, level.factor, p) == nullptr ||
      level.blocks != records[0].factor || level.stride != level.blocks || level.rest != p ||
      records[0].rest != level.factor * p)
    return nullptr;
  // The pass declines any other index table (two_levels_in_registers).
  for (int32_t b = 0; b < records[0].factor; ++b)
    if (spec.index_table[b] != b) return nullptr;
  return two_level_route<Real, Forward>;
}

template <class Real, bool Forward>
bool entry_lane_plan(const void* plan) {
  const auto& spec = *static_cast<const dft_spec<Real>*>(plan);
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  // The passes breadth_first_transform tries before this one take no plan
  // of entry_lane_min_blocks leaf blocks or more (those with the blocks in
  // one vector's lanes, block_lane_limit), but for the two-level ones in
  // registers, tested below.
  if (last < 1 || records[1].blocks <= 1) return false;
  constexpr int32_t slots = stage_kernels<Real>::radix_slots;
  const int32_t p = records[last + 1].factor;
  if (p >= slots) return false;
  for (int32_t j = 0; j <= last; ++j)
    if (records[j].factor >= slots) return false;
  static_assert(block_lane_limit < entry_lane_min_blocks);
  const pf_factor& level = records[last];
  if (level.blocks < entry_lane_min_blocks ||
      entry_leaf_kernel<Real, Forward>(p, level.factor) == nullptr ||
      level.blocks != level.stride || level.blocks > wide_stage::output_map_entries)
    return false;
  if (last == 1 && two_level_kernel<Real, Forward>(records[0].factor, level.factor, p) != nullptr)
    return false;
  int32_t run_of[wide_stage::output_map_entries];
  return breadth_first_runs(level, spec.index_table, run_of);
}

template <class Real, bool Forward>
void entry_lane_transform(const void* plan, const Real* src, Real* dst, uint8_t* work) {
  const auto& spec = *static_cast<const dft_spec<Real>*>(plan);
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  const pf_factor& level = records[last];
  const int32_t* idx = spec.index_table;
  const int32_t run = level.factor * level.rest;
  int32_t run_of[wide_stage::output_map_entries];
  for (int32_t b = 0; b < level.blocks; ++b) run_of[idx[b]] = b * run;
  Real* s = complex_buffers<Real>(spec, src, dst, work).stages;
  entry_leaf_kernel<Real, Forward>(records[last + 1].factor, level.factor)(src, s, level, run_of);
  upper_stages<Real, Forward>(records, last - 1, s, dst);
}

// Whether breadth_first_transform ends in its last pass for the record: the
// leaf over every block, then the stages above it, none of the passes
// before taking the plan.
template <class Real, bool Forward>
bool plain_breadth_first_plan(const void* plan) {
  const auto& spec = *static_cast<const dft_spec<Real>*>(plan);
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  if (last < 0 || (last > 0 && records[1].blocks <= 1)) return false;
  constexpr int32_t slots = stage_kernels<Real>::radix_slots;
  const int32_t p = records[last + 1].factor;
  if (p >= slots || padded_leaf<Real>(p)) return false;
  for (int32_t j = 0; j <= last; ++j)
    if (records[j].factor >= slots) return false;
  const pf_factor& level = records[last];
  if (last == 0) return one_level_kernel<Real, Forward>(p, records[0].factor) == nullptr;
  if (last == 1 && two_level_kernel<Real, Forward>(records[0].factor, level.factor, p) != nullptr)
    return false;
  if (block_lane_kernel<Real, Forward>(p, level.factor) != nullptr) return false;
  return entry_leaf_kernel<Real, Forward>(p, level.factor) == nullptr ||
         level.blocks < entry_lane_min_blocks;
}

template <class Real, bool Forward>
void plain_breadth_first_transform(const void* plan, const Real* src, Real* dst, uint8_t* work) {
  const auto& spec = *static_cast<const dft_spec<Real>*>(plan);
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  const pf_factor& leaf = records[last];
  Real* s = complex_buffers<Real>(spec, src, dst, work).stages;
  complex_set<Real, Forward>.leaf[records[last + 1].factor](
      src, leaf.stride, s, leaf.factor, last == 0 ? 1 : leaf.blocks, spec.index_table);
  upper_stages<Real, Forward>(records, last, s, dst);
}

template <class Real, bool Forward>
void split_transform(const void* spec, const Real* src_re, const Real* src_im, Real* dst_re,
                     Real* dst_im, uint8_t* work) {
  run_split(*static_cast<const dft_spec<Real>*>(spec), split_set<Real, Forward>, src_re, src_im,
            dst_re, dst_im, work);
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
