// Interleaved-complex drivers of the single-precision prime-factor engine.
// The stage data of a length that 4 divides are quad-split; a generic
// outermost stage leaves them so, and the regrouping pass returns them to
// interleaved order.
//
// Kernel sets: radix 2 has its stage kernel; the straight-line leaf and
// stage kernels of the other small radices are not in these sets yet, so
// only plans whose radices are generic (odd primes above 13) run here
// until they are.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/prime_factor.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using kernels32 = complex_kernels<float>;

constexpr kernels32 make_forward32() {
  kernels32 set{};
  set.stages.stage[2] = NXR_DFT(ownscDftFwd_Fact2_32fc);
  set.stages.generic_stage = NXR_DFT(ownscDftFwd_Fact_32fc);
  set.generic_leaf = NXR_DFT(ownscDftFwd_Prime_32fc);
  set.regroup = NXR_DFT(ownscDftReord_32fc);
  set.group = 4;
  return set;
}

constexpr kernels32 make_inverse32() {
  kernels32 set{};
  set.stages.stage[2] = NXR_DFT(ownscDftInv_Fact2_32fc);
  set.stages.generic_stage = NXR_DFT(ownscDftInv_Fact_32fc);
  set.generic_leaf = NXR_DFT(ownscDftInv_Prime_32fc);
  set.regroup = NXR_DFT(ownscDftReord_32fc);
  set.group = 4;
  return set;
}

constexpr kernels32 forward_kernels32 = make_forward32();
constexpr kernels32 inverse_kernels32 = make_inverse32();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                         uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  pf::run_complex(*static_cast<const pf::dft_spec<float>*>(spec), pf::forward_kernels32, src, dst,
                  work);
}

void NXR_DFT(ownscDftInv_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                         uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  pf::run_complex(*static_cast<const pf::dft_spec<float>*>(spec), pf::inverse_kernels32, src, dst,
                  work);
}

}  // extern "C"
