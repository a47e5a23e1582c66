// Interleaved-complex drivers of the double-precision prime-factor engine
// and the regrouping pass that returns a generic outermost stage's
// pair-split output to interleaved order.
//
// Kernel sets: the fixed-radix leaf kernels of radices 2 to 16 and the
// twiddled stages of radices 2, 3, 4, 5, 7, 11 and 13; the other radices
// (odd primes above 13) take the generic kernels.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_leaf2_level.h"
#include "dft/primefactor/pf_leaf2_pass_64f.h"
#include "dft/primefactor/pf_leaf4_pair.h"
#include "dft/primefactor/pf_leaf4_triple.h"
#include "dft/primefactor/pf_leaf_level.h"
#include "dft/primefactor/pf_paired.h"
#include "dft/primefactor/pf_stages.h"
#include "dft/primefactor/pf_three_level.h"
#include "dft/primefactor/pf_two_level_64f.h"
#include "dft/primefactor/prime_factor.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using kernels64 = complex_kernels<double>;

constexpr kernels64 make_forward() {
  kernels64 set{};
  set.stages = forward_stages_64();
  set.leaf[2] = NXR_DFT(ownscDftFwd_Prime2_64fc);
  set.leaf[3] = NXR_DFT(ownscDftFwd_Prime3_64fc);
  set.leaf[4] = NXR_DFT(ownscDftFwd_Prime4_64fc);
  set.leaf[5] = NXR_DFT(ownscDftFwd_Prime5_64fc);
  set.leaf[6] = NXR_DFT(ownscDftFwd_Prime6_64fc);
  set.leaf[7] = NXR_DFT(ownscDftFwd_Prime7_64fc);
  set.leaf[8] = NXR_DFT(ownscDftFwd_Prime8_64fc);
  set.leaf[11] = NXR_DFT(ownscDftFwd_Prime11_64fc);
  set.leaf[13] = NXR_DFT(ownscDftFwd_Prime13_64fc);
  set.leaf[16] = NXR_DFT(ownscDftFwd_Prime16_64fc);
  set.generic_leaf = NXR_DFT(ownscDftFwd_Prime_64fc);
  set.regroup = NXR_DFT(ownscDftReord_64fc);
  return set;
}

constexpr kernels64 make_inverse() {
  kernels64 set{};
  set.stages = inverse_stages_64();
  set.leaf[2] = NXR_DFT(ownscDftInv_Prime2_64fc);
  set.leaf[3] = NXR_DFT(ownscDftInv_Prime3_64fc);
  set.leaf[4] = NXR_DFT(ownscDftInv_Prime4_64fc);
  set.leaf[5] = NXR_DFT(ownscDftInv_Prime5_64fc);
  set.leaf[6] = NXR_DFT(ownscDftInv_Prime6_64fc);
  set.leaf[7] = NXR_DFT(ownscDftInv_Prime7_64fc);
  set.leaf[8] = NXR_DFT(ownscDftInv_Prime8_64fc);
  set.leaf[11] = NXR_DFT(ownscDftInv_Prime11_64fc);
  set.leaf[13] = NXR_DFT(ownscDftInv_Prime13_64fc);
  set.leaf[16] = NXR_DFT(ownscDftInv_Prime16_64fc);
  set.generic_leaf = NXR_DFT(ownscDftInv_Prime_64fc);
  set.regroup = NXR_DFT(ownscDftReord_64fc);
  return set;
}

constexpr kernels64 forward_kernels = make_forward();
constexpr kernels64 inverse_kernels = make_inverse();

// The 256-bit builds run adjacent radix-3, 4 and 5 levels of an even
// length in one pass (pf_paired.h); the SSE builds' vectors hold one
// butterfly pair, whose layout splits cost nothing to save.
constexpr bool pairs_levels = NXR_BUILD_VECTOR_BITS == 256;

// The pair passes, and the radix-2 leaf fused with the level above it
// (pf_leaf2_level.h) for the odd radices that level takes.
template <bool Inverse>
constexpr paired::pair_kernels<double> with_leaf_two_level() {
  paired::pair_kernels<double> set = paired::make_pair_kernels<double, Inverse>();
#if NXR_BUILD_VECTOR_BITS == 256
  paired::set_leaf_two_levels<Inverse>(set);
#endif
  return set;
}

#if NXR_BUILD_VECTOR_BITS == 256
// A plan of one level over a radix-2 leaf in one group (70 = 7 5 2, 110,
// 130, 154, 182; 50 = 5 5 2, the inside of real 100): the fused leaf and
// level, then the outermost stage. Under an outermost level it does not
// pair with, that is what the general staging comes to after about a
// hundred instructions of its walk, a twentieth of such a transform.
// Where the two levels pair, the staging ran the radix-2 leaf alone, a
// pass of loads, lane moves and stores around one addition a point, then
// both levels in one pair pass: the same operations on the same values in
// another order, but real 100 took 1,977 instructions a call that way and
// takes 1,721 this way. False where the plan is not of this form (the
// caller has checked its leaf and its two levels).
[[gnu::noinline]] bool leaf_two_then_outermost(const dft_spec<double>& plan, const kernels64& set,
                                               const paired::pair_kernels<double>& pairs,
                                               const double* src, double* dst, uint8_t* work) {
  const complex_buffers<double> buffers(plan, src, dst, work);
  const complex_ends<double> ends(set, src, dst);
  return paired::paired_staging<double>(plan, set.stages, pairs, ends, buffers.scratch, src, dst)
      .leaf_two_level_plan(buffers.stages);
}

// The plans no whole-plan pass takes, out of line: tried in the entry, the
// call above kept the entry's arguments in saved registers for every plan.
[[gnu::noinline]] void staged_plans(const dft_spec<double>& plan, const kernels64& set,
                                    const paired::pair_kernels<double>& pairs, const double* src,
                                    double* dst, uint8_t* work) {
  if (plan.last_factor_index == 1 && plan.factors[2].factor == 2 &&
      leaf_two_then_outermost(plan, set, pairs, src, dst, work))
    return;
  paired::run_complex_paired(plan, set, pairs, src, dst, work);
}
#endif

template <bool Inverse>
void run(const void* spec, const double* src, double* dst, uint8_t* work) {
  const auto& plan = *static_cast<const dft_spec<double>*>(spec);
  const kernels64& set = Inverse ? inverse_kernels : forward_kernels;
  if constexpr (pairs_levels) {
#if NXR_BUILD_VECTOR_BITS == 256
    static constexpr paired::leaf_pair_passes<Inverse> whole_passes{};
    if (whole_passes.run(plan, src, dst, work)) return;
    static constexpr paired::leaf4_triple_passes<Inverse> triples{};
    if (triples.run(plan, src, dst, work)) return;
    static constexpr paired::leaf_level_passes<Inverse> one_level{};
    if (one_level.run(plan, src, dst)) return;
    static constexpr paired::three_level_passes<Inverse> three_levels{};
    if (three_levels.run(plan, src, dst)) return;
#endif
    static constexpr paired::pair_kernels<double> pairs = with_leaf_two_level<Inverse>();
#if NXR_BUILD_VECTOR_BITS == 256
    staged_plans(plan, set, pairs, src, dst, work);
#else
    paired::run_complex_paired(plan, set, pairs, src, dst, work);
#endif
  } else {
#if NXR_BUILD_VECTOR_BITS == 128
    if (leaf2_pass::takes(plan)) {
      leaf2_pass::run<Inverse>(plan, set, src, dst, work);
      return;
    }
    if (two_level::takes(plan)) {
      two_level::run<Inverse>(plan, set, src, dst, work);
      return;
    }
    if (two_level::takes_three(plan)) {
      two_level::run_three<Inverse>(plan, set, src, dst, work);
      return;
    }
#endif
    run_complex(plan, set, src, dst, work);
  }
}

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

int NXR_DFT(ownscDftFwd_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  run<false>(spec, src, dst, work);
  return 0;
}

int NXR_DFT(ownscDftInv_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  run<true>(spec, src, dst, work);
  return 0;
}

}  // extern "C"
