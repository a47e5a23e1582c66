// The twiddled stages of the single engine, one set per direction: the
// interleaved and the split drivers run the same ones between their ends.
#ifndef NXR_DFT_PRIMEFACTOR_PF_STAGES_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_STAGES_32F_H

#include "common/build_tag.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_staging.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

constexpr stage_kernels<float> forward_stages_32() {
  stage_kernels<float> set{};
  set.stage[2] = NXR_DFT(ownscDftFwd_Fact2_32fc);
  set.stage[3] = NXR_DFT(ownscDftFwd_Fact3_32fc);
  set.stage[4] = NXR_DFT(ownscDftFwd_Fact4_32fc);
  set.stage[5] = NXR_DFT(ownscDftFwd_Fact5_32fc);
  set.stage[7] = NXR_DFT(ownscDftFwd_Fact7_32fc);
  set.stage[11] = NXR_DFT(ownscDftFwd_Fact11_32fc);
  set.stage[13] = NXR_DFT(ownscDftFwd_Fact13_32fc);
  set.generic_stage = NXR_DFT(ownscDftFwd_Fact_32fc);
  return set;
}

constexpr stage_kernels<float> inverse_stages_32() {
  stage_kernels<float> set{};
  set.stage[2] = NXR_DFT(ownscDftInv_Fact2_32fc);
  set.stage[3] = NXR_DFT(ownscDftInv_Fact3_32fc);
  set.stage[4] = NXR_DFT(ownscDftInv_Fact4_32fc);
  set.stage[5] = NXR_DFT(ownscDftInv_Fact5_32fc);
  set.stage[7] = NXR_DFT(ownscDftInv_Fact7_32fc);
  set.stage[11] = NXR_DFT(ownscDftInv_Fact11_32fc);
  set.stage[13] = NXR_DFT(ownscDftInv_Fact13_32fc);
  set.generic_stage = NXR_DFT(ownscDftInv_Fact_32fc);
  return set;
}

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
