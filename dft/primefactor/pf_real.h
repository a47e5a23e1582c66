// Odd-length real transforms of the prime-factor engines, written once over
// the precision: every stage works on half spectra of odd length (N reals
// for N points), so the data moved is half that of a complex transform.
//
// Unlike the complex staging, the real stages run out of place, so the
// drivers alternate between two buffers. The buffer that takes the leaf
// stage is chosen by the parity of the level count so that the last stage
// lands in the destination without a copy; only in place with an odd count
// does a second work region take the leaf stage's output.
//
// The breadth-first/depth-first split is read from the plan's `blocks`, as
// in the complex staging: a level-d sub-problem within the group limit has
// blocks_(d+1) > 1.
//
// Work (in reals): A0 = the first N, A1 = the next N (in place with an odd
// level count only); depth-first steps stack their own areas behind A0,
// each sub-problem's results assembled there before its stage; the generic
// kernels' scratch follows the regions in use. All of it stays within the
// plan's work size of 2 (N + g) reals.
#ifndef NXR_DFT_PRIMEFACTOR_PF_REAL_H
#define NXR_DFT_PRIMEFACTOR_PF_REAL_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

// One direction's real kernels. A null fixed entry sends that radix to the
// generic kernel.
template <class Real>
struct real_kernel_set {
  using leaf_fn = void(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
                       const int32_t* idx);
  using generic_leaf_fn = void(const Real* src, int32_t stride, Real* dst, int32_t p,
                               int32_t count, const void* dir, void* scratch);
  using stage_fn = void(const Real* src, Real* dst, int32_t r, int32_t blocks, const void* tw);
  using generic_stage_fn = void(const Real* src, Real* dst, int32_t m, int32_t r, const void* dir,
                                const void* tw, void* scratch);
  static constexpr int radix_slots = 14;
  leaf_fn* leaf[radix_slots];
  generic_leaf_fn* generic_leaf;
  stage_fn* stage[radix_slots];
  generic_stage_fn* generic_stage;
};

template <class Real>
class real_run {
 public:
  real_run(const dft_spec<Real>& spec, const real_kernel_set<Real>& set)
      : records_(spec.factors), last_(spec.last_factor_index), index_(spec.index_table), set_(set) {}

  void forward(const Real* src, Real* dst, Real* work) const {
    const int64_t n = size(0);
    Real* a0 = work;
    Real* scratch = work + n;
    if (last_ == 0) {
      forward_leaf(src, a0, 1, scratch);
      stage(0, a0, dst, 1, scratch);
      return;
    }
    if (records_[1].blocks == 1) {
      for (int32_t j = 0; j < records_[0].factor; ++j)
        forward_step(src + int64_t{j} * records_[0].stride, a0 + int64_t{j} * records_[0].rest, 1,
                     scratch);
      stage(0, a0, dst, 1, scratch);
      return;
    }
    Real* first = a0;   // takes the leaf stage
    Real* second = dst;
    if (last_ % 2 == 1) {
      if (src != dst) {
        first = dst;
        second = a0;
      } else {
        first = work + n;
        second = a0;
        scratch = work + 2 * n;
      }
    }
    forward_leaf(src, first, records_[last_].blocks, scratch);
    Real* in = first;
    Real* out = second;
    for (int32_t i = last_; i >= 0; --i) {
      Real* target = i == 0 ? dst : out;
      stage(i, in, target, records_[i].blocks, scratch);
      out = in;
      in = target;
    }
  }

  void inverse(const Real* src, Real* dst, Real* work) const {
    const int64_t n = size(0);
    Real* a0 = work;
    Real* scratch = work + n;
    if (last_ == 0 || records_[1].blocks == 1) {
      stage(0, src, a0, 1, scratch);
      if (last_ == 0) {
        inverse_leaf(a0, dst, 1, scratch);
        return;
      }
      for (int32_t j = 0; j < records_[0].factor; ++j)
        inverse_step(a0 + int64_t{j} * records_[0].rest, dst + int64_t{j} * records_[0].stride, 1,
                     scratch);
      return;
    }
    Real* first = a0;  // takes level 0
    Real* second = dst;
    if (last_ % 2 == 1) {
      if (src != dst) {
        first = dst;
        second = a0;
      } else {
        first = work + n;
        second = a0;
        scratch = work + 2 * n;
      }
    }
    const Real* in = src;
    Real* out = first;
    Real* other = second;
    for (int32_t i = 0; i <= last_; ++i) {
      stage(i, in, out, records_[i].blocks, scratch);
      in = out;
      Real* next = other;
      other = out;
      out = next;
    }
    inverse_leaf(in, dst, records_[last_].blocks, scratch);
  }

 private:
  int64_t size(int32_t d) const { return int64_t{records_[d].factor} * records_[d].rest; }

  // A level-d sub-problem within the group limit runs breadth-first.
  bool grouped(int32_t d) const { return d < last_ && records_[d + 1].blocks > 1; }

  void forward_leaf(const Real* src, Real* dst, int32_t blocks, Real* scratch) const {
    const pf_factor& level = records_[last_];
    const int32_t p = records_[last_ + 1].factor;
    if (auto fixed = p < real_kernel_set<Real>::radix_slots ? set_.leaf[p] : nullptr) {
      fixed(src, level.stride, dst, level.factor, blocks, index_);
      return;
    }
    const int64_t span = int64_t{level.factor} * p;
    for (int32_t b = 0; b < blocks; ++b)
      set_.generic_leaf(src + index_[b], level.stride, dst + b * span, p, level.factor,
                        records_[last_ + 1].direct_table, scratch);
  }

  void inverse_leaf(const Real* src, Real* dst, int32_t blocks, Real* scratch) const {
    const pf_factor& level = records_[last_];
    const int32_t p = records_[last_ + 1].factor;
    if (auto fixed = p < real_kernel_set<Real>::radix_slots ? set_.leaf[p] : nullptr) {
      fixed(src, level.stride, dst, level.factor, blocks, index_);
      return;
    }
    const int64_t span = int64_t{level.factor} * p;
    for (int32_t b = 0; b < blocks; ++b)
      set_.generic_leaf(src + b * span, level.stride, dst + index_[b], p, level.factor,
                        records_[last_ + 1].direct_table, scratch);
  }

  // Level-i stage over `blocks` consecutive sub-problems, out of place.
  void stage(int32_t i, const Real* src, Real* dst, int32_t blocks, Real* scratch) const {
    const pf_factor& level = records_[i];
    const int32_t m = level.factor;
    if (auto fixed = m < real_kernel_set<Real>::radix_slots ? set_.stage[m] : nullptr) {
      fixed(src, dst, level.rest, blocks, level.twiddles);
      return;
    }
    const int64_t span = size(i);
    for (int32_t b = 0; b < blocks; ++b)
      set_.generic_stage(src + b * span, dst + b * span, m, level.rest, level.direct_table,
                         level.twiddles, scratch);
  }

  // The level-d sub-problem whose input starts at src into the size_d reals
  // at dst; scratch holds the step's own area, then the deeper steps'.
  void forward_step(const Real* src, Real* dst, int32_t d, Real* scratch) const {
    Real* own = scratch;
    Real* deeper = scratch + size(d);
    if (d == last_) {
      forward_leaf(src, own, 1, deeper);
      stage(d, own, dst, 1, deeper);
      return;
    }
    if (!grouped(d)) {
      const pf_factor& level = records_[d];
      for (int32_t j = 0; j < level.factor; ++j)
        forward_step(src + int64_t{j} * level.stride, own + int64_t{j} * level.rest, d + 1, deeper);
      stage(d, own, dst, 1, deeper);
      return;
    }
    // Alternate so that the level-d stage writes dst.
    Real* in = (last_ - d) % 2 == 0 ? own : dst;
    Real* out = in == own ? dst : own;
    forward_leaf(src, in, records_[last_].blocks, deeper);
    for (int32_t i = last_; i >= d; --i) {
      stage(i, in, out, records_[i].blocks, deeper);
      Real* swap = in;
      in = out;
      out = swap;
    }
  }

  // The level-d sub-problem's spectrum at src (work memory, overwritten)
  // into the output positions from dst.
  void inverse_step(Real* src, Real* dst, int32_t d, Real* scratch) const {
    Real* own = scratch;
    Real* deeper = scratch + size(d);
    if (d == last_ || !grouped(d)) {
      stage(d, src, own, 1, deeper);
      if (d == last_) {
        inverse_leaf(own, dst, 1, deeper);
        return;
      }
      const pf_factor& level = records_[d];
      for (int32_t j = 0; j < level.factor; ++j)
        inverse_step(own + int64_t{j} * level.rest, dst + int64_t{j} * level.stride, d + 1, deeper);
      return;
    }
    Real* in = src;
    Real* out = own;
    for (int32_t i = d; i <= last_; ++i) {
      stage(i, in, out, records_[i].blocks, deeper);
      Real* swap = in;
      in = out;
      out = swap;
    }
    inverse_leaf(in, dst, records_[last_].blocks, deeper);
  }

  const pf_factor* records_;
  int32_t last_;
  const int32_t* index_;
  const real_kernel_set<Real>& set_;
};

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
