// The leaf fused with the stage above it, for the 512-bit builds: in
// depth-first plans whose groups do not fill whole vectors (two groups at
// 2400 and 4000 points, so single precision had no fused pass and double
// ran half vectors put together from two 256-bit loads), and in
// breadth-first plans of more leaf blocks than the block-lane pass takes
// (wide_block_lanes.h), one group whose index table is a permutation.
//
// Block b of group o reads element k of leaf butterfly t at
// e + t S + k S C, its entry e = o + idx[b] (idx the group's index table),
// S the leaf level's stride and C its radix. The entries of all groups'
// blocks are 0 .. S - 1, each once, so element k of butterfly t of the
// blocks with entries e .. e + L - 1 is one contiguous vector: here the
// lanes run along the entries, whichever blocks and groups they belong
// to, each lane's leaf and stage on its own block (leaf_and_stage_lanes),
// and each lane's C M results go to its block's run in the stage buffer.
// Every value meets the leaf's butterfly and the stage's products and
// butterfly as in the passes apart, with the twiddles split as the stage
// splits them: the rows keep their bits.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_ENTRY_LANES_H
#define NXR_DFT_PRIMEFACTOR_WIDE_ENTRY_LANES_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/wide_depth_first.h"
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_stage.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

// Where the run of each entry's block starts in the stage buffer (complex
// elements): group o's block b, whose entry is o + idx[b] (idx the
// group's index table), at the group's place plus b C M, as the group-lane
// passes put it.
inline void entry_runs(const pf_factor* records, int32_t last, const int32_t* idx,
                       int32_t* run_of) {
  const group_leaf_shape shape = depth_first_groups(records, last);
  const pf_factor& leaf = records[last];
  const int64_t run = int64_t{leaf.factor} * leaf.rest;
  for (int32_t o = 0; o < shape.groups; ++o) {
    const auto first = static_cast<int32_t>(group_position(records, shape.level, o));
    for (int32_t b = 0; b < leaf.blocks; ++b)
      run_of[o + idx[b]] = first + static_cast<int32_t>(b * run);
  }
}

// Leaf radix M under level `leaf` (radix C, r = M): lanes along the
// entries, results to the runs from run_of[entry].
template <class Real, int32_t M, int32_t C, bool Forward>
void entry_lane_leaf_stage(const Real* src, Real* dst, const pf_factor& leaf,
                           const int32_t* run_of) {
  using ops = wide_stage::vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  const int64_t blocks = leaf.stride, stride = leaf.stride, step = stride * C;
  V re_dup[M][C], im_signed[M][C];
  broadcast_level_twiddles<Real, M, C>(static_cast<const Real*>(leaf.twiddles), re_dup, im_signed);
  for (int64_t e = 0; e < blocks; e += L) {
    const int64_t active = blocks - e < L ? blocks - e : L;
    const auto mask = wide_stage::lane_mask<Real>(active);
    V out[C][M];
    leaf_and_stage_lanes<Real, M, C, Forward>(
        [&](int32_t t, int32_t k) {
          return ops::load(src + 2 * (e + t * stride + k * step), mask);
        },
        re_dup, im_signed, out);
    store_runs<Real, C * M>(&out[0][0], active, [&](int32_t g) {
      return dst + 2 * int64_t{run_of[e + g]};
    });
  }
}

// Breadth-first plans take the entry-lane pass from this many leaf blocks
// on: at 9 (225 points) its last lane group of one block cost more than
// the pass saved (5 % slower in double, 20 % in single precision), at 12
// (300) and above it was level or faster.
inline constexpr int32_t entry_lane_min_blocks = 12;

// The same for a breadth-first plan, whose leaf level has as many blocks
// as its stride: block b's entry is idx[b] and its run starts at b C M.
// False unless the table is a permutation of the blocks (entries in range,
// each found again by its block).
inline bool breadth_first_runs(const pf_factor& leaf, const int32_t* idx, int32_t* run_of) {
  const int32_t blocks = leaf.blocks;
  const int32_t run = leaf.factor * leaf.rest;
  for (int32_t b = 0; b < blocks; ++b) {
    const auto entry = static_cast<uint32_t>(idx[b]);
    if (entry >= static_cast<uint32_t>(blocks)) return false;
    run_of[entry] = b * run;
  }
  for (int32_t b = 0; b < blocks; ++b)
    if (run_of[idx[b]] != b * run) return false;
  return true;
}

template <class Real>
using entry_leaf_fn = void(const Real* src, Real* dst, const pf_factor& leaf,
                           const int32_t* run_of);

// The (leaf radix, level radix) pairs, those of fused_leaf_kernel.
template <class Real, bool Forward>
constexpr entry_leaf_fn<Real>* entry_leaf_kernel(int32_t m, int32_t c) {
  if (m == 5 && c == 5) return entry_lane_leaf_stage<Real, 5, 5, Forward>;
  if (m == 5 && c == 4) return entry_lane_leaf_stage<Real, 5, 4, Forward>;
  if (m == 3 && c == 4) return entry_lane_leaf_stage<Real, 3, 4, Forward>;
  if (m == 3 && c == 3) return entry_lane_leaf_stage<Real, 3, 3, Forward>;
  if (m == 5 && c == 3) return entry_lane_leaf_stage<Real, 5, 3, Forward>;
  return nullptr;
}

// A depth-first plan whose groups do not fill whole vectors, with a fused
// leaf and stage pair, its whole leaf level within the block map: the
// fused pass over all blocks, then the stages left as run_by_group_lanes
// runs them. False for any other plan.
template <class Real, bool Forward>
bool run_by_entry_lanes(const dft_spec<Real>& spec, const complex_kernels<Real>& set,
                        const Real* src, Real* dst, uint8_t* work) {
  constexpr int32_t L = wide_stage::lanes<Real>;
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  if (last == 0 || records[1].blocks > 1) return false;
  if (depth_first_groups(records, last).groups % L == 0) return false;
  entry_leaf_fn<Real>* fused =
      entry_leaf_kernel<Real, Forward>(records[last + 1].factor, records[last].factor);
  if (fused == nullptr || records[last].stride > wide_stage::output_map_entries) return false;
  int32_t run_of[wide_stage::output_map_entries];
  entry_runs(records, last, spec.index_table, run_of);
  const complex_buffers<Real> buffers(spec, src, dst, work);
  fused(src, buffers.stages, records[last], run_of);
  const complex_ends<Real> ends(set, src, dst);
  stages_above_leaf<Real, Forward>(spec, set.stages, ends, buffers.scratch, last - 1,
                                   top_pair<Real, Forward>(records, last), dst)
      .run(buffers.stages);
  return true;
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
