// The twiddled stages of both engines, one set per precision and direction:
// the interleaved and the split drivers run the same ones between their
// ends.
#ifndef NXR_DFT_PRIMEFACTOR_PF_STAGES_H
#define NXR_DFT_PRIMEFACTOR_PF_STAGES_H

#include "common/build_tag.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_staging.h"

// The stage set of one precision (PC = 32fc, 64fc) and direction (Fwd, Inv).
#define NXR_PF_STAGE_SET(Real, PC, Dir)                     \
  [] {                                                      \
    stage_kernels<Real> set{};                              \
    set.stage[2] = NXR_DFT(ownscDft##Dir##_Fact2_##PC);     \
    set.stage[3] = NXR_DFT(ownscDft##Dir##_Fact3_##PC);     \
    set.stage[4] = NXR_DFT(ownscDft##Dir##_Fact4_##PC);     \
    set.stage[5] = NXR_DFT(ownscDft##Dir##_Fact5_##PC);     \
    set.stage[7] = NXR_DFT(ownscDft##Dir##_Fact7_##PC);     \
    set.stage[11] = NXR_DFT(ownscDft##Dir##_Fact11_##PC);   \
    set.stage[13] = NXR_DFT(ownscDft##Dir##_Fact13_##PC);   \
    set.generic_stage = NXR_DFT(ownscDft##Dir##_Fact_##PC); \
    return set;                                             \
  }()

namespace NXR_BUILD_NS {
namespace prime_factor {

constexpr stage_kernels<float> forward_stages_32() { return NXR_PF_STAGE_SET(float, 32fc, Fwd); }
constexpr stage_kernels<float> inverse_stages_32() { return NXR_PF_STAGE_SET(float, 32fc, Inv); }
constexpr stage_kernels<double> forward_stages_64() { return NXR_PF_STAGE_SET(double, 64fc, Fwd); }
constexpr stage_kernels<double> inverse_stages_64() { return NXR_PF_STAGE_SET(double, 64fc, Inv); }

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#undef NXR_PF_STAGE_SET

#endif
