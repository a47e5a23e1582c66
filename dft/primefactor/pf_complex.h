// The ends of an interleaved-complex prime-factor run: the leaf reads the
// caller's interleaved input, the outermost stage writes the caller's
// output in natural interleaved order.
#ifndef NXR_DFT_PRIMEFACTOR_PF_COMPLEX_H
#define NXR_DFT_PRIMEFACTOR_PF_COMPLEX_H

#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "dft/primefactor/pf_staging.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

// One direction's kernels of the interleaved transform. A null fixed entry
// sends that radix to the generic kernel.
template <class Real>
struct complex_kernels {
  // For b < blocks, t < count: DFT of src[idx[b] + t stride + k count stride]
  // into dst[(b count + t) P + k].
  using leaf_fn = void(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
                       const int32_t* idx);
  using generic_leaf_fn = void(const Real* src, int32_t stride, Real* dst, int32_t p,
                               int32_t count, const void* dir, void* scratch);
  using regroup_fn = void(Real* data, int32_t n);

  stage_kernels<Real> stages;
  leaf_fn* leaf[stage_kernels<Real>::radix_slots];
  generic_leaf_fn* generic_leaf;
  regroup_fn* regroup;
  // Complex values per block-split group of the stage buffer (pairs of
  // doubles, quads of floats): the stages of a length it divides keep that
  // layout, and the outermost stage has to return it to interleaved order.
  int32_t group = 2;
};

template <class Real>
class complex_ends {
 public:
  complex_ends(const complex_kernels<Real>& set, const Real* src, Real* dst)
      : set_(set), src_(src), dst_(dst) {}

  void leaf(const plan_view& plan, int64_t offset, Real* buffer, int32_t blocks) const {
    const pf_factor& level = plan.leaf_level();
    const int32_t p = plan.leaf_radix();
    const Real* src = src_ + 2 * offset;
    if (auto fixed = p < stage_kernels<Real>::radix_slots ? set_.leaf[p] : nullptr) {
      fixed(src, level.stride, buffer, level.factor, blocks, plan.index);
      return;
    }
    for (int32_t b = 0; b < blocks; ++b)
      set_.generic_leaf(src + 2 * int64_t{plan.index[b]}, level.stride,
                        buffer + 2 * int64_t{b} * level.factor * p, p, level.factor,
                        plan.leaf_table(), plan.scratch);
  }

  // Level 0 from the stage buffer into dst, back in interleaved order.
  void outermost(const plan_view& plan, const Real* s) const {
    const pf_factor& level = plan.records[0];
    const int32_t n = plan.length();
    const int32_t m = level.factor;
    // A group of 1 (the wide builds' interleaved stage data) is no layout.
    const bool grouped = set_.group > 1 && n % set_.group == 0;
    if (auto fixed = m < stage_kernels<Real>::radix_slots ? set_.stages.stage[m] : nullptr) {
      fixed(s, dst_, level.rest, grouped ? 0 : 1, level.twiddles);
      return;
    }
    set_.stages.generic_stage(s, dst_, m, level.rest, level.direct_table, level.twiddles,
                              plan.scratch);
    if (grouped) set_.regroup(dst_, n);
  }

 private:
  const complex_kernels<Real>& set_;
  const Real* src_;
  Real* dst_;
};

// Out of place the stages run in dst and the generic kernels take the work
// buffer as scratch; in place the work buffer is the stage buffer and the
// scratch follows it.
template <class Real>
struct complex_buffers {
  Real* stages;
  void* scratch;
  complex_buffers(const dft_spec<Real>& spec, const Real* src, Real* dst, uint8_t* work)
      : stages(dst), scratch(work) {
    if (src == dst) {
      const int32_t n = spec.factors[0].factor * spec.factors[0].rest;
      stages = reinterpret_cast<Real*>(work);
      scratch = nxr::primitives::align_64(work + 2 * sizeof(Real) * int64_t{n});
    }
  }
};

template <class Real>
void run_complex(const dft_spec<Real>& spec, const complex_kernels<Real>& set, const Real* src,
                 Real* dst, uint8_t* work) {
  const complex_buffers<Real> buffers(spec, src, dst, work);
  const complex_ends<Real> ends(set, src, dst);
  staging<Real, complex_ends<Real>>(spec, set.stages, ends, buffers.scratch).run(buffers.stages);
}

// A plan whose leaf and lowest level (radix 3 or 5) run as one pass:
// fused(radix, src, stride, blocks, index table, twiddles, stage buffer),
// radix an integral constant, then the other levels and the outermost
// stage as run_complex runs them.
template <class Real, class Fused>
[[gnu::always_inline]] inline void run_fused_leaf_level(const dft_spec<Real>& spec,
                                                        const complex_kernels<Real>& set,
                                                        const Real* src, Real* dst, uint8_t* work,
                                                        Fused fused) {
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  const pf_factor& level = records[last];
  const complex_buffers<Real> buffers(spec, src, dst, work);
  const auto* tw = static_cast<const Real*>(level.twiddles);
  if (level.factor == 3)
    fused(std::integral_constant<int, 3>{}, src, level.stride, level.blocks, spec.index_table, tw,
          buffers.stages);
  else
    fused(std::integral_constant<int, 5>{}, src, level.stride, level.blocks, spec.index_table, tw,
          buffers.stages);
  const plan_view plan{records, last, spec.index_table, buffers.scratch};
  for (int32_t j = last - 1; j >= 1; --j)
    run_stage(plan, set.stages, j, buffers.stages, records[j].blocks);
  complex_ends<Real>(set, src, dst).outermost(plan, buffers.stages);
}

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
