// The ends of a split-complex prime-factor run: the leaf reads the caller's
// real and imaginary arrays, the outermost stage writes them, and every
// stage in between works in the work buffer, in place or not.
#ifndef NXR_DFT_PRIMEFACTOR_PF_SPLIT_H
#define NXR_DFT_PRIMEFACTOR_PF_SPLIT_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_staging.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

// One direction's kernels of the split transform. A null fixed entry sends
// that radix to the generic kernel.
template <class Real>
struct split_kernels {
  using leaf_fn = void(const Real* src_re, const Real* src_im, int32_t stride, Real* dst,
                       int32_t count, int32_t blocks, const int32_t* idx);
  using generic_leaf_fn = void(const Real* src_re, const Real* src_im, int32_t stride, Real* dst,
                               int32_t p, int32_t count, const void* dir, void* scratch);
  // One sub-problem of M rows of r columns, natural-order split output.
  using outer_fn = void(const Real* src, Real* dst_re, Real* dst_im, int32_t r, const void* tw);
  using generic_outer_fn = void(const Real* src, Real* dst_re, Real* dst_im, int32_t m, int32_t r,
                                const void* dir, const void* tw, void* scratch);

  stage_kernels<Real> stages;
  leaf_fn* leaf[stage_kernels<Real>::radix_slots];
  generic_leaf_fn* generic_leaf;
  outer_fn* outer[stage_kernels<Real>::radix_slots];
  generic_outer_fn* generic_outer;
};

template <class Real>
class split_ends {
 public:
  split_ends(const split_kernels<Real>& set, const Real* src_re, const Real* src_im, Real* dst_re,
             Real* dst_im)
      : set_(set), src_re_(src_re), src_im_(src_im), dst_re_(dst_re), dst_im_(dst_im) {}

  void leaf(const plan_view& plan, int64_t offset, Real* buffer, int32_t blocks) const {
    const pf_factor& level = plan.leaf_level();
    const int32_t p = plan.leaf_radix();
    const Real* re = src_re_ + offset;
    const Real* im = src_im_ + offset;
    if (auto fixed = p < stage_kernels<Real>::radix_slots ? set_.leaf[p] : nullptr) {
      fixed(re, im, level.stride, buffer, level.factor, blocks, plan.index);
      return;
    }
    for (int32_t b = 0; b < blocks; ++b)
      set_.generic_leaf(re + plan.index[b], im + plan.index[b], level.stride,
                        buffer + 2 * int64_t{b} * level.factor * p, p, level.factor,
                        plan.leaf_table(), plan.scratch);
  }

  // The split outermost kernels write natural order from either stage
  // layout: no regrouping.
  void outermost(const plan_view& plan, const Real* s) const {
    const pf_factor& level = plan.records[0];
    const int32_t m = level.factor;
    if (auto fixed = m < stage_kernels<Real>::radix_slots ? set_.outer[m] : nullptr) {
      fixed(s, dst_re_, dst_im_, level.rest, level.twiddles);
      return;
    }
    set_.generic_outer(s, dst_re_, dst_im_, m, level.rest, level.direct_table, level.twiddles,
                       plan.scratch);
  }

 private:
  const split_kernels<Real>& set_;
  const Real* src_re_;
  const Real* src_im_;
  Real* dst_re_;
  Real* dst_im_;
};

// The stage buffer is always the work buffer, so the caller's arrays are
// read once by the leaf and written once by the outermost stage, and an
// in-place call needs nothing apart.
template <class Real>
void run_split(const dft_spec<Real>& spec, const split_kernels<Real>& set, const Real* src_re,
               const Real* src_im, Real* dst_re, Real* dst_im, uint8_t* work) {
  const int32_t n = spec.factors[0].factor * spec.factors[0].rest;
  Real* s = reinterpret_cast<Real*>(work);
  void* scratch = nxr::primitives::align_64(work + 2 * sizeof(Real) * int64_t{n});
  const split_ends<Real> ends(set, src_re, src_im, dst_re, dst_im);
  staging<Real, split_ends<Real>>(spec, set.stages, ends, scratch).run(s);
}

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
