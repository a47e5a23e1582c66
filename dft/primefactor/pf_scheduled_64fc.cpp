// Kernels of the interleaved double engine in the SSE builds that run
// faster compiled with instruction scheduling before register allocation,
// which the CMakeLists gives this unit: the radix-5 twiddled stage
// (fixed64::stage of pf_stage_64f.h, which the other builds take from
// pf_fixed_64fc.cpp) and the radix-2 leaf fused with the level above it
// (pf_leaf2_pass_64f.h).
//
// Two-operand SSE leaves these butterfly loops short of registers, and in
// the order the generated butterflies list their operations the products
// and sums of one leg wait on each other while those of the next could
// run. Scheduled (same process, def, sv and sv3 alike): 1000 and 6000,
// whose radix-5 pair loop ran 5 % fewer instructions (fewer spills), 7 to
// 10 % less time; 70, 110 and 130 (the fused leaf) 3 to 6 %. Others
// measured slower so and stay where they are: the radix-4 stage (384 1 to
// 1.5 %), the two-level passes of pf_two_level_64f.h (100 by 30 %, 90,
// 96, 120, 160, 192 by 2 to 7 %; 240 5 % faster in sv3 but 2 % slower in
// def and sv); radix 3 ran alike either way. Scheduling moves instructions
// only: the operations and their operands are the same, and so are the
// bits.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_leaf2_pass_64f.h"
#include "dft/primefactor/pf_stage_64f.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

template void leaf2_pass::run<false>(const dft_spec<double>&, const complex_kernels<double>&,
                                     const double*, double*, uint8_t*);
template void leaf2_pass::run<true>(const dft_spec<double>&, const complex_kernels<double>&,
                                    const double*, double*, uint8_t*);

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

void NXR_DFT(ownscDftFwd_Fact5_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<5, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact5_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<5, true>(src, dst, rest, blocks, twiddles);
}

}  // extern "C"
