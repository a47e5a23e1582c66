// The staging shared by the prime-factor drivers of every data kind and
// precision: the leaf stage straight from the input, then the twiddled
// stages from the last level up to level 0, breadth-first over groups that
// fit the plan's group limit and depth-first above it. The data kinds
// differ only at the two ends, which an Ends type supplies: how the leaf
// reads the input (interleaved or split arrays) and how the outermost
// stage writes the output.
//
// The plan's `blocks` carry the split: a level j < L whose sub-problem fits
// the limit has blocks_(j+1) = blocks_j m_j > 1, one that does not has
// blocks_(j+1) = 1. The staging tests that, never the limit itself.
#ifndef NXR_DFT_PRIMEFACTOR_PF_STAGING_H
#define NXR_DFT_PRIMEFACTOR_PF_STAGING_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_plan.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

// One direction's twiddled-stage kernels of the interleaved stage buffer. A
// null fixed entry sends that radix to the generic kernel.
template <class Real>
struct stage_kernels {
  // blocks consecutive sub-problems of M rows of r columns; blocks 0: one,
  // written interleaved.
  using stage_fn = void(const Real* src, Real* dst, int32_t r, int32_t blocks, const void* tw);
  using generic_stage_fn = void(const Real* src, Real* dst, int32_t m, int32_t r, const void* dir,
                                const void* tw, void* scratch);
  static constexpr int radix_slots = 17;
  stage_fn* stage[radix_slots];
  generic_stage_fn* generic_stage;
};

// What the ends of a run see of the plan.
struct plan_view {
  const pf_factor* records;
  int32_t last;
  const int32_t* index;
  void* scratch;
  const pf_factor& leaf_level() const { return records[last]; }
  int32_t leaf_radix() const { return records[last + 1].factor; }
  const void* leaf_table() const { return records[last + 1].direct_table; }
  int32_t length() const { return records[0].factor * records[0].rest; }
};

// Level-j stage of a plan, in place, over `blocks` consecutive sub-problems.
template <class Real>
inline void run_stage(const plan_view& plan, const stage_kernels<Real>& set, int32_t j,
                      Real* buffer, int32_t blocks) {
  const pf_factor& level = plan.records[j];
  const int32_t m = level.factor;
  if (auto fixed = m < stage_kernels<Real>::radix_slots ? set.stage[m] : nullptr) {
    fixed(buffer, buffer, level.rest, blocks, level.twiddles);
    return;
  }
  const int64_t size = int64_t{m} * level.rest;
  for (int32_t b = 0; b < blocks; ++b)
    set.generic_stage(buffer + 2 * b * size, buffer + 2 * b * size, m, level.rest,
                      level.direct_table, level.twiddles, plan.scratch);
}

template <class Real, class Ends>
class staging {
 public:
  staging(const dft_spec<Real>& spec, const stage_kernels<Real>& set, const Ends& ends,
          void* scratch)
      : plan_{spec.factors, spec.last_factor_index, spec.index_table, scratch},
        set_(set),
        ends_(ends) {}

  // s is the stage buffer of N elements.
  void run(Real* s) const {
    const pf_factor* records = plan_.records;
    if (plan_.last == 0) {
      ends_.leaf(plan_, 0, s, 1);
    } else if (records[1].blocks > 1) {
      group(0, s, 1);
    } else {
      for (int32_t i = 0; i < records[0].factor; ++i)
        step(int64_t{i} * records[0].stride, s + 2 * int64_t{i} * records[0].rest, 1);
    }
    ends_.outermost(plan_, s);
  }

 private:
  void stage(int32_t j, Real* buffer, int32_t blocks) const {
    run_stage(plan_, set_, j, buffer, blocks);
  }

  // Breadth-first over levels L..k of one level-k sub-problem whose input
  // starts `offset` elements into the input.
  void group(int64_t offset, Real* buffer, int32_t k) const {
    ends_.leaf(plan_, offset, buffer, plan_.leaf_level().blocks);
    for (int32_t i = plan_.last; i >= k; --i) stage(i, buffer, plan_.records[i].blocks);
  }

  // One level-d sub-problem (d >= 1) into the first size_d elements of dst.
  void step(int64_t offset, Real* dst, int32_t d) const {
    if (d == plan_.last) {
      ends_.leaf(plan_, offset, dst, 1);
      stage(d, dst, 1);
      return;
    }
    if (plan_.records[d + 1].blocks > 1) {
      group(offset, dst, d);
      return;
    }
    const pf_factor& level = plan_.records[d];
    for (int32_t i = 0; i < level.factor; ++i)
      step(offset + int64_t{i} * level.stride, dst + 2 * int64_t{i} * level.rest, d + 1);
    stage(d, dst, 1);
  }

  plan_view plan_;
  const stage_kernels<Real>& set_;
  const Ends& ends_;
};

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
