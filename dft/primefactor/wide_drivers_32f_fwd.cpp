// The single-precision forward complex and split drivers of the 512-bit
// builds' prime-factor engine (wide_drivers.h).
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primefactor/wide_drivers.h"

namespace wide_pf = NXR_BUILD_NS::prime_factor::wide;

// Emits the single-precision forward instances of the driver templates and wraps the complex and
// split transforms in C entry points. Kernels are bound at compile time through the true argument,
// while the plan record picks among them by radix at run time. Each separate pass relies on its
// plan test having accepted the same record.
template const NXR_BUILD_NS::prime_factor::complex_kernels<float>&
wide_pf::complex_table<float, true>();
template const NXR_BUILD_NS::prime_factor::split_kernels<float>&
wide_pf::split_table<float, true>();
template NXR_BUILD_NS::prime_factor::wide::stage_pair_fn<float>*
wide_pf::pair_table<float, true>(int32_t, int32_t);
template NXR_BUILD_NS::prime_factor::wide::whole_route
wide_pf::in_registers_route<float, true>(const void*);
template bool wide_pf::entry_lane_plan<float, true>(const void*);
// Uses the fused kernel without a null test and writes run_of[idx[b]] unchecked, so
// entry_lane_plan must have returned true first.
template void wide_pf::entry_lane_transform<float, true>(const void*, const float*, float*, uint8_t*);
template bool wide_pf::plain_breadth_first_plan<float, true>(const void*);
template void wide_pf::plain_breadth_first_transform<float, true>(const void*, const float*, float*,
                                                              uint8_t*);

extern "C" {

void NXR_DFT(ownscDftFwd_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                         uint8_t* work) {
  // The first pass that accepts the plan completes the transform; run_complex is the last resort.
  wide_pf::complex_transform<float, true>(spec, src, dst, work);
}
void NXR_DFT(ownscrDftFwd_PrimeFact_32f)(const void* spec, const float* src_re,
                                         const float* src_im, float* dst_re, float* dst_im,
                                         uint8_t* work) {
  wide_pf::split_transform<float, true>(spec, src_re, src_im, dst_re, dst_im, work);
}

}  // extern "C"
