// Split-complex drivers of the double-precision prime-factor engine.
//
// Kernel sets: the inner stages are the interleaved transform's; radix 2
// has its split outermost stage. The split leaf and outermost kernels of
// the other small radices are not in these sets yet, so only plans whose
// other radices are generic (odd primes above 13) run here until they are.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_split.h"
#include "dft/primefactor/prime_factor.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using split64 = split_kernels<double>;

constexpr split64 make_split_forward() {
  split64 set{};
  set.stages.stage[2] = NXR_DFT(ownscDftFwd_Fact2_64fc);
  set.stages.generic_stage = NXR_DFT(ownscDftFwd_Fact_64fc);
  set.generic_leaf = NXR_DFT(ownscrDftFwd_Prime_64f);
  set.outer[2] = NXR_DFT(ownscrDftFwd_Fact2_64f);
  set.generic_outer = NXR_DFT(ownscrDftFwd_Fact_64f);
  return set;
}

constexpr split64 make_split_inverse() {
  split64 set{};
  set.stages.stage[2] = NXR_DFT(ownscDftInv_Fact2_64fc);
  set.stages.generic_stage = NXR_DFT(ownscDftInv_Fact_64fc);
  set.generic_leaf = NXR_DFT(ownscrDftInv_Prime_64f);
  set.outer[2] = NXR_DFT(ownscrDftInv_Fact2_64f);
  set.generic_outer = NXR_DFT(ownscrDftInv_Fact_64f);
  return set;
}

constexpr split64 split_forward = make_split_forward();
constexpr split64 split_inverse = make_split_inverse();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

int NXR_DFT(ownscrDftFwd_PrimeFact_64f)(const void* spec, const double* src_re,
                                        const double* src_im, double* dst_re, double* dst_im,
                                        uint8_t* work) {
  run_split(*static_cast<const dft_spec<double>*>(spec), split_forward, src_re, src_im, dst_re,
            dst_im, work);
  return 0;
}

int NXR_DFT(ownscrDftInv_PrimeFact_64f)(const void* spec, const double* src_re,
                                        const double* src_im, double* dst_re, double* dst_im,
                                        uint8_t* work) {
  run_split(*static_cast<const dft_spec<double>*>(spec), split_inverse, src_re, src_im, dst_re,
            dst_im, work);
  return 0;
}

}  // extern "C"
