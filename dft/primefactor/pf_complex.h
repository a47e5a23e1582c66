// The interleaved-complex drivers of the prime-factor engines, over the
// precision and one direction's kernel set: the leaf stage straight from
// the input, then the twiddled stages from the last level up to level 0,
// breadth-first over groups that fit the plan's group limit and
// depth-first above it.
//
// The plan's `blocks` carry the split: a level j < L whose sub-problem fits
// the limit has blocks_(j+1) = blocks_j m_j > 1, one that does not has
// blocks_(j+1) = 1. The drivers test that, never the limit itself.
#ifndef NXR_DFT_PRIMEFACTOR_PF_COMPLEX_H
#define NXR_DFT_PRIMEFACTOR_PF_COMPLEX_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_plan.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

// One direction's kernels. A null fixed entry sends that radix to the
// generic kernel of its stage.
template <class Real>
struct complex_kernels {
  // For b < blocks, t < count: DFT of src[idx[b] + t stride + k count stride]
  // into dst[(b count + t) P + k].
  using leaf_fn = void(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
                       const int32_t* idx);
  using generic_leaf_fn = void(const Real* src, int32_t stride, Real* dst, int32_t p,
                               int32_t count, const void* dir, void* scratch);
  // blocks consecutive sub-problems of M rows of r columns; blocks 0: one,
  // written interleaved.
  using stage_fn = void(const Real* src, Real* dst, int32_t r, int32_t blocks, const void* tw);
  using generic_stage_fn = void(const Real* src, Real* dst, int32_t m, int32_t r, const void* dir,
                                const void* tw, void* scratch);
  using regroup_fn = void(Real* data, int32_t n);

  static constexpr int radix_slots = 17;
  leaf_fn* leaf[radix_slots];
  stage_fn* stage[radix_slots];
  generic_leaf_fn* generic_leaf;
  generic_stage_fn* generic_stage;
  regroup_fn* regroup;
};

template <class Real>
class complex_run {
 public:
  using kernels = complex_kernels<Real>;

  complex_run(const dft_spec<Real>& spec, const kernels& set, void* scratch)
      : records_(spec.factors),
        last_(spec.last_factor_index),
        index_(spec.index_table),
        set_(set),
        scratch_(scratch) {}

  // s is the stage buffer: dst out of place, the work buffer in place.
  void run(const Real* src, Real* s, Real* dst) const {
    const int32_t n = records_[0].factor * records_[0].rest;
    if (last_ == 0) {
      leaf(src, s, 1);
    } else if (records_[1].blocks > 1) {
      group(src, s, 1);
    } else {
      for (int32_t i = 0; i < records_[0].factor; ++i)
        step(src + 2 * int64_t{i} * records_[0].stride, s + 2 * int64_t{i} * records_[0].rest, 1);
    }
    outermost(s, dst, n);
  }

 private:
  int32_t leaf_radix() const { return records_[last_ + 1].factor; }

  typename kernels::leaf_fn* leaf_kernel() const {
    const int32_t p = leaf_radix();
    return p < kernels::radix_slots ? set_.leaf[p] : nullptr;
  }
  typename kernels::stage_fn* stage_kernel(int32_t j) const {
    const int32_t m = records_[j].factor;
    return m < kernels::radix_slots ? set_.stage[m] : nullptr;
  }

  // Leaf stage of `blocks` level-L sub-problems of one group into buffer.
  void leaf(const Real* src, Real* buffer, int32_t blocks) const {
    const pf_factor& level = records_[last_];
    const int32_t p = leaf_radix();
    if (auto fixed = leaf_kernel()) {
      fixed(src, level.stride, buffer, level.factor, blocks, index_);
      return;
    }
    const void* dir = records_[last_ + 1].direct_table;
    for (int32_t b = 0; b < blocks; ++b)
      set_.generic_leaf(src + 2 * int64_t{index_[b]}, level.stride,
                        buffer + 2 * int64_t{b} * level.factor * p, p, level.factor, dir, scratch_);
  }

  // Level-j stage, in place, over `blocks` consecutive sub-problems.
  void stage(int32_t j, Real* buffer, int32_t blocks) const {
    const pf_factor& level = records_[j];
    if (auto fixed = stage_kernel(j)) {
      fixed(buffer, buffer, level.rest, blocks, level.twiddles);
      return;
    }
    const int64_t size = int64_t{level.factor} * level.rest;
    for (int32_t b = 0; b < blocks; ++b)
      set_.generic_stage(buffer + 2 * b * size, buffer + 2 * b * size, level.factor, level.rest,
                         level.direct_table, level.twiddles, scratch_);
  }

  // Breadth-first over levels L..k of one level-k sub-problem in buffer.
  void group(const Real* src, Real* buffer, int32_t k) const {
    leaf(src, buffer, records_[last_].blocks);
    for (int32_t i = last_; i >= k; --i) stage(i, buffer, records_[i].blocks);
  }

  // One level-d sub-problem (d >= 1) from src into the first size_d
  // elements of dst.
  void step(const Real* src, Real* dst, int32_t d) const {
    if (d == last_) {
      leaf(src, dst, 1);
      stage(d, dst, 1);
      return;
    }
    if (records_[d + 1].blocks > 1) {
      group(src, dst, d);
      return;
    }
    const pf_factor& level = records_[d];
    for (int32_t i = 0; i < level.factor; ++i)
      step(src + 2 * int64_t{i} * level.stride, dst + 2 * int64_t{i} * level.rest, d + 1);
    stage(d, dst, 1);
  }

  // Level 0 from the stage buffer into dst, back in interleaved order.
  void outermost(const Real* s, Real* dst, int32_t n) const {
    const pf_factor& level = records_[0];
    if (auto fixed = stage_kernel(0)) {
      fixed(s, dst, level.rest, n % 2, level.twiddles);
      return;
    }
    set_.generic_stage(s, dst, level.factor, level.rest, level.direct_table, level.twiddles,
                       scratch_);
    if (n % 2 == 0) set_.regroup(dst, n);
  }

  const pf_factor* records_;
  int32_t last_;
  const int32_t* index_;
  const kernels& set_;
  void* scratch_;
};

// Chooses the stage buffer and the generic scratch and runs the plan.
template <class Real>
void run_complex(const dft_spec<Real>& spec, const complex_kernels<Real>& set, const Real* src,
                 Real* dst, uint8_t* work) {
  const int32_t n = spec.factors[0].factor * spec.factors[0].rest;
  Real* s = dst;
  void* scratch = work;
  if (src == dst) {
    s = reinterpret_cast<Real*>(work);
    scratch = nxr::primitives::align_64(work + 2 * sizeof(Real) * int64_t{n});
  }
  complex_run<Real>(spec, set, scratch).run(src, s, dst);
}

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
