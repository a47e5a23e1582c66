// Interleaved-complex drivers of the single-precision prime-factor engine.
// The stage data of a length that 4 divides are quad-split; a generic
// outermost stage leaves them so, and the regrouping pass returns them to
// interleaved order.
//
// Kernel sets: the fixed-radix leaf kernels of radices 2 to 16 and the
// twiddled stages of radices 2, 3, 4, 5, 7, 11 and 13; the other radices
// (odd primes above 13) take the generic kernels.
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_leaf2_level.h"
#include "dft/primefactor/pf_leaf2_pass_32f.h"
#include "dft/primefactor/pf_leaf4_pair_32f.h"
#include "dft/primefactor/pf_leaf_pair_32f.h"
#include "dft/primefactor/pf_leaf_level.h"
#include "dft/primefactor/pf_paired.h"
#include "dft/primefactor/pf_sse_one_group_32f.h"
#include "dft/primefactor/pf_stages.h"
#include "dft/primefactor/pf_three_level.h"
#include "dft/primefactor/pf_register_plans_32f.h"
#include "dft/primefactor/prime_factor.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using kernels32 = complex_kernels<float>;

constexpr kernels32 make_forward32() {
  kernels32 set{};
  set.stages = forward_stages_32();
  set.leaf[2] = NXR_DFT(ownscDftFwd_Prime2_32fc);
  set.leaf[3] = NXR_DFT(ownscDftFwd_Prime3_32fc);
  set.leaf[4] = NXR_DFT(ownscDftFwd_Prime4_32fc);
  set.leaf[5] = NXR_DFT(ownscDftFwd_Prime5_32fc);
  set.leaf[6] = NXR_DFT(ownscDftFwd_Prime6_32fc);
  set.leaf[7] = NXR_DFT(ownscDftFwd_Prime7_32fc);
  set.leaf[8] = NXR_DFT(ownscDftFwd_Prime8_32fc);
  set.leaf[11] = NXR_DFT(ownscDftFwd_Prime11_32fc);
  set.leaf[13] = NXR_DFT(ownscDftFwd_Prime13_32fc);
  set.leaf[16] = NXR_DFT(ownscDftFwd_Prime16_32fc);
  set.generic_leaf = NXR_DFT(ownscDftFwd_Prime_32fc);
  set.regroup = NXR_DFT(ownscDftReord_32fc);
  set.group = 4;
  return set;
}

constexpr kernels32 make_inverse32() {
  kernels32 set{};
  set.stages = inverse_stages_32();
  set.leaf[2] = NXR_DFT(ownscDftInv_Prime2_32fc);
  set.leaf[3] = NXR_DFT(ownscDftInv_Prime3_32fc);
  set.leaf[4] = NXR_DFT(ownscDftInv_Prime4_32fc);
  set.leaf[5] = NXR_DFT(ownscDftInv_Prime5_32fc);
  set.leaf[6] = NXR_DFT(ownscDftInv_Prime6_32fc);
  set.leaf[7] = NXR_DFT(ownscDftInv_Prime7_32fc);
  set.leaf[8] = NXR_DFT(ownscDftInv_Prime8_32fc);
  set.leaf[11] = NXR_DFT(ownscDftInv_Prime11_32fc);
  set.leaf[13] = NXR_DFT(ownscDftInv_Prime13_32fc);
  set.leaf[16] = NXR_DFT(ownscDftInv_Prime16_32fc);
  set.generic_leaf = NXR_DFT(ownscDftInv_Prime_32fc);
  set.regroup = NXR_DFT(ownscDftReord_32fc);
  set.group = 4;
  return set;
}

constexpr kernels32 forward_kernels32 = make_forward32();
constexpr kernels32 inverse_kernels32 = make_inverse32();

// The 256-bit builds run adjacent radix-3, 4 and 5 levels over quads in
// one pass (pf_paired.h); an SSE vector holds one quad, whose split costs
// nothing to save.
constexpr bool pairs_levels32 = NXR_BUILD_VECTOR_BITS == 256;

// The plans of two levels, out of line: a plan of two levels over a leaf
// of 8 or 16 in one group runs as one pass, one over the transposed leaf
// takes the short path, the others the general staging. The entry of
// every other plan keeps its short frame (inlined there, the short paths'
// registers cost all plans a longer prologue).
template <class LeafPairs>
[[gnu::noinline]] void two_level_plan32(const dft_spec<float>& plan, const kernels32& set,
                                        const paired::pair_kernels<float>& pairs,
                                        const LeafPairs& leaf_pairs, const float* src, float* dst,
                                        uint8_t* work) {
  if (leaf_pairs.run(plan, src, dst, work)) return;
  const complex_buffers<float> buffers(plan, src, dst, work);
  const complex_ends<float> ends(set, src, dst);
  if (paired::paired_staging<float>(plan, set.stages, pairs, ends, buffers.scratch, src, dst)
          .two_levels(buffers.stages))
    return;
  paired::run_complex_paired(plan, set, pairs, src, dst, work);
}

#if NXR_BUILD_VECTOR_BITS == 256
// A plan of one level over the leaf (18, 20, 22, 33), which no one-pass
// form takes: the leaf and the outermost stage called straight, as the
// general staging calls them, without its frame, its choices and its
// division by the group (about a hundred instructions of 500 to 1,200).
template <bool Inverse>
[[gnu::noinline]] void one_level_plan32(const dft_spec<float>& plan, const float* src,
                                        float* dst, uint8_t* work) {
  const kernels32& set = Inverse ? inverse_kernels32 : forward_kernels32;
  const complex_buffers<float> buffers(plan, src, dst, work);
  const complex_ends<float> ends(set, src, dst);
  const plan_view view{plan.factors, 0, plan.index_table, buffers.scratch};
  ends.leaf(view, 0, buffers.stages, 1);
  ends.outermost(view, buffers.stages);
}
#endif

// The leaves of even radices take a depth-first step's copies at once
// (pf_leaf_copies.h): copy by copy, the leaf of 6000 = 5 3 | 5 5 16 reads
// one element in five of the whole input per copy, so each of its 750
// lines came into the first-level cache once per copy and the leaf waited
// on the refills. (The 2-point leaf holds fewer scalars than a vector has
// lanes: its runs cannot take the lane transpose.)
template <bool Inverse>
constexpr paired::pair_kernels<float> with_leaf_copies32() {
  paired::pair_kernels<float> set = paired::make_pair_kernels<float, Inverse>();
#if NXR_BUILD_VECTOR_BITS == 256
  set.leaf_copies[4] = paired::leaf_copies_in_order<float, 4, Inverse>;
  set.leaf_copies[6] = paired::leaf_copies_in_order<float, 6, Inverse>;
  set.leaf_copies[8] = paired::leaf_copies_in_order<float, 8, Inverse>;
  set.leaf_copies[16] = paired::leaf_copies_in_order<float, 16, Inverse>;
  // (and the radix-2 leaf fused with the level above it, pf_leaf2_level.h)
  paired::set_leaf_two_levels<Inverse>(set);
#endif
  return set;
}

// A plan whose levels all run breadth-first in one group, every radix with
// a fixed kernel (the short lengths of the 128-bit builds: 60, 80, 100,
// 144, 240, 384): the leaf, the levels and the outermost stage called
// straight, as the general staging calls them, without its walk (about a
// hundred instructions a call, a tenth of a short transform). A leaf of 2
// under radix 3 or 5 runs with its level in one pass (pf_leaf2_pass_32f.h).
template <bool Inverse>
[[gnu::always_inline]] inline bool run_one_group32(const dft_spec<float>& plan,
                                                   const kernels32& set, const float* src,
                                                   float* dst, uint8_t* work) {
  constexpr int slots = stage_kernels<float>::radix_slots;
  const pf_factor* records = plan.factors;
  const int32_t last = plan.last_factor_index;
  if (last > 2 || (last > 0 && records[1].blocks <= 1)) return false;
  const int32_t p = records[last + 1].factor;
  const int32_t m = records[0].factor;
  const auto leaf = p < slots ? set.leaf[p] : nullptr;
  const auto outermost = m < slots ? set.stages.stage[m] : nullptr;
  if (leaf == nullptr || outermost == nullptr) return false;
  stage_kernels<float>::stage_fn* levels[2] = {};
  for (int32_t j = 1; j <= last; ++j) {
    const int32_t radix = records[j].factor;
    levels[j - 1] = radix < slots ? set.stages.stage[radix] : nullptr;
    if (levels[j - 1] == nullptr) return false;
  }
#if NXR_BUILD_VECTOR_BITS == 128
  if (p == 2 && last > 0 && (records[last].factor == 3 || records[last].factor == 5)) {
    leaf2_pass32::run<Inverse>(plan, set, src, dst, work);
    return true;
  }
#endif
  float* s = src == dst ? reinterpret_cast<float*>(work) : dst;
  const pf_factor& leaf_level = records[last];
  leaf(src, leaf_level.stride, s, leaf_level.factor, last == 0 ? 1 : leaf_level.blocks,
       plan.index_table);
  for (int32_t j = last; j >= 1; --j)
    levels[j - 1](s, s, records[j].rest, records[j].blocks, records[j].twiddles);
  const int32_t n = m * records[0].rest;
  outermost(s, dst, records[0].rest, n % set.group == 0 ? 0 : 1, records[0].twiddles);
  return true;
}

#if NXR_BUILD_VECTOR_BITS == 128
template <bool Inverse>
[[gnu::noinline]] void run_general32(const dft_spec<float>& plan, const float* src, float* dst,
                                     uint8_t* work) {
  const kernels32& set = Inverse ? inverse_kernels32 : forward_kernels32;
  if (run_one_group32<Inverse>(plan, set, src, dst, work)) return;
  run_complex(plan, set, src, dst, work);
}

// A plan over a leaf of 2: one level of radix 7, 11 or 13 over it, or the
// fused leaf-2 pass where run_one_group32 would take it (one group of one
// or two levels, the lower of radix 3 or 5, every radix with a stage
// kernel), reached by a jump.
template <bool Inverse>
[[gnu::noinline]] void leaf_two_plan32(const dft_spec<float>& plan, const float* src, float* dst,
                                       uint8_t* work) {
  const kernels32& set = Inverse ? inverse_kernels32 : forward_kernels32;
  constexpr int slots = stage_kernels<float>::radix_slots;
  const pf_factor* records = plan.factors;
  const int32_t last = plan.last_factor_index;
  auto staged = [&set](int32_t radix) {
    return radix < slots && set.stages.stage[radix] != nullptr;
  };
  const int32_t lower = records[last].factor;
  if (last == 0) {
    if (const auto pass = leaf2_pass32::one_level_of<Inverse>(records[0].factor))
      if (records[0].rest == 2 && records[0].stride == 1 && plan.index_table[0] == 0)
        return pass(src, dst, static_cast<const float*>(records[0].twiddles));
  } else if (last <= 2 && records[1].blocks > 1 && staged(records[0].factor) &&
             staged(records[1].factor)) {
    if (lower == 3 || lower == 5) return leaf2_pass32::run<Inverse>(plan, set, src, dst, work);
    if (lower == 7) return leaf2_pass32::run_prime<Inverse>(plan, set, src, dst, work);
  }
  run_general32<Inverse>(plan, src, dst, work);
}
#endif

template <bool Inverse>
void run32(const void* spec, const float* src, float* dst, uint8_t* work) {
  const auto& plan = *static_cast<const dft_spec<float>*>(spec);
  const kernels32& set = Inverse ? inverse_kernels32 : forward_kernels32;
  if constexpr (pairs_levels32) {
    static constexpr paired::pair_kernels<float> pairs = with_leaf_copies32<Inverse>();
    if (plan.last_factor_index == 1) {
#if NXR_BUILD_VECTOR_BITS == 256
      if (register_plans32::run_two_levels<Inverse>(plan, src, dst)) return;
      static constexpr paired::leaf4_pair32_passes<Inverse> whole_passes{};
      if (whole_passes.run(plan, src, dst, work)) return;
      static constexpr paired::leaf_pair32_passes leaf_pairs{std::bool_constant<Inverse>{}};
      two_level_plan32(plan, set, pairs, leaf_pairs, src, dst, work);
#endif
    } else {
#if NXR_BUILD_VECTOR_BITS == 256
      if (register_plans32::run_three_levels<Inverse>(plan, src, dst)) return;
      static constexpr paired::leaf_level_passes32<Inverse> one_level{};
      if (one_level.run(plan, src, dst)) return;
      if (plan.last_factor_index == 0) return one_level_plan32<Inverse>(plan, src, dst, work);
      static constexpr paired::three_level_passes32<Inverse> three_levels{};
      if (three_levels.run(plan, src, dst)) return;
#endif
      paired::run_complex_paired(plan, set, pairs, src, dst, work);
    }
  } else {
#if NXR_BUILD_VECTOR_BITS == 128
    // The one-group passes, or the general driver, by a jump.
    constexpr sse_one_group32::run_fn* general = run_general32<Inverse>;
    constexpr sse_one_group32::run_fn* leaf_two = leaf_two_plan32<Inverse>;
    if (const auto whole = sse_one_group32::find<Inverse, general, leaf_two>(plan))
      whole(plan, src, dst, work);
    else
      general(plan, src, dst, work);
#else
    if (run_one_group32<Inverse>(plan, set, src, dst, work)) return;
    run_complex(plan, set, src, dst, work);
#endif
  }
}

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                         uint8_t* work) {
  NXR_BUILD_NS::prime_factor::run32<false>(spec, src, dst, work);
}

void NXR_DFT(ownscDftInv_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                         uint8_t* work) {
  NXR_BUILD_NS::prime_factor::run32<true>(spec, src, dst, work);
}

}  // extern "C"
