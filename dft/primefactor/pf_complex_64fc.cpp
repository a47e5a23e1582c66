// Interleaved-complex drivers of the double-precision prime-factor engine
// and the regrouping pass that returns a generic outermost stage's
// pair-split output to interleaved order.
//
// Kernel sets: radix 2 has its leaf and stage kernels; the straight-line
// kernels of the other small radices are not in these sets yet, so only
// plans whose other radices are generic (odd primes above 13) run here
// until they are.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/prime_factor.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using kernels64 = complex_kernels<double>;

constexpr kernels64 make_forward() {
  kernels64 set{};
  set.stages.stage[2] = NXR_DFT(ownscDftFwd_Fact2_64fc);
  set.stages.generic_stage = NXR_DFT(ownscDftFwd_Fact_64fc);
  set.leaf[2] = NXR_DFT(ownscDftFwd_Prime2_64fc);
  set.generic_leaf = NXR_DFT(ownscDftFwd_Prime_64fc);
  set.regroup = NXR_DFT(ownscDftReord_64fc);
  return set;
}

constexpr kernels64 make_inverse() {
  kernels64 set{};
  set.stages.stage[2] = NXR_DFT(ownscDftInv_Fact2_64fc);
  set.stages.generic_stage = NXR_DFT(ownscDftInv_Fact_64fc);
  set.leaf[2] = NXR_DFT(ownscDftInv_Prime2_64fc);
  set.generic_leaf = NXR_DFT(ownscDftInv_Prime_64fc);
  set.regroup = NXR_DFT(ownscDftReord_64fc);
  return set;
}

constexpr kernels64 forward_kernels = make_forward();
constexpr kernels64 inverse_kernels = make_inverse();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

int NXR_DFT(ownscDftFwd_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  run_complex(*static_cast<const dft_spec<double>*>(spec), forward_kernels, src, dst, work);
  return 0;
}

int NXR_DFT(ownscDftInv_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  run_complex(*static_cast<const dft_spec<double>*>(spec), inverse_kernels, src, dst, work);
  return 0;
}

}  // extern "C"
