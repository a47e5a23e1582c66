// The whole of a one-group double plan of a radix-7, 11 or 13 level over
// a radix-3, 5 or 7 level over a leaf of 4 (84 = 7 3 4, 140 = 7 5 4,
// 132 = 11 3 4, 196 = 7 7 4, 308 = 11 7 4) in one pass, for the 256-bit
// builds: the leaf-4 pass of pf_leaf4_pair.h over these radices.
//
// The pair passes leave a level of 7 points or more to the one-level
// kernels, since a pass that keeps two levels' points in registers would
// spill them. This pass does not keep them: its outer level runs one leg
// of four columns at a time from the middle frame, as the leaf-4 pass
// does, so the outer butterfly holds only its own 7 to 13 points and
// reads its twiddles as they come. Against the leaf, the one-level stage
// of the inner radix and the one-level outermost stage in turn, it saves
// the leaf's block-split stores, the stage's splits of them, the
// block-split stores between the two stages, the outermost stage's
// half-vector last columns and the general staging's choices. Each lane
// sees the operations of those kernels on the same generated
// butterflies: their results bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR7_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR7_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_leaf4_pair.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// The passes by outer and inner radix, and the one a plan takes, or null:
// two levels over a leaf of 4 in one group, the outer radix 7 or more
// (the planner puts the larger radix outermost).
template <bool Inverse>
struct leaf4_large_outer_passes {
  static constexpr int outer_slots = 14;
  static constexpr int inner_slots = 8;
  whole_pass_fn<double>* by_radices[outer_slots][inner_slots]{};

  constexpr leaf4_large_outer_passes() {
    by_radices[7][3] = leaf4_pair_run<7, 3, Inverse>;
    by_radices[7][5] = leaf4_pair_run<7, 5, Inverse>;
    by_radices[11][3] = leaf4_pair_run<11, 3, Inverse>;
  }

  whole_pass_fn<double>* find(const dft_spec<double>& spec) const {
    const pf_factor* records = spec.factors;
    if (spec.last_factor_index != 1 || records[2].factor != 4) return nullptr;
    const int32_t po = records[0].factor, pi = records[1].factor;
    if (po >= outer_slots || pi >= inner_slots || records[1].blocks != po) return nullptr;
    return by_radices[po][pi];
  }

  // Runs the plan's whole pass where it has one; false where not.
  [[gnu::always_inline]] bool run(const dft_spec<double>& plan, const double* src, double* dst,
                                  uint8_t* work) const {
    whole_pass_fn<double>* const whole = find(plan);
    if (whole == nullptr) return false;
    const complex_buffers<double> buffers(plan, src, dst, work);
    whole(src, buffers.stages, dst, plan.factors[0].twiddles, plan.factors[1].twiddles);
    return true;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
