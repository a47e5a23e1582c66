// The double-precision inverse complex and split drivers of the 512-bit
// builds' prime-factor engine (wide_drivers.h).
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primefactor/wide_drivers.h"

namespace wide_pf = NXR_BUILD_NS::prime_factor::wide;

// Emits the double-precision inverse instances of the driver templates, with the false argument
// selecting the inverse kernels, and wraps the complex and split transforms in C entry points.
// Both hand the plan on as an untyped pointer that the drivers cast to dft_spec<double>, so a
// record of the other precision would be misread.
template const NXR_BUILD_NS::prime_factor::complex_kernels<double>&
wide_pf::complex_table<double, false>();
template const NXR_BUILD_NS::prime_factor::split_kernels<double>&
wide_pf::split_table<double, false>();
template NXR_BUILD_NS::prime_factor::wide::stage_pair_fn<double>*
wide_pf::pair_table<double, false>(int32_t, int32_t);
template NXR_BUILD_NS::prime_factor::wide::whole_route
wide_pf::in_registers_route<double, false>(const void*);
template bool wide_pf::entry_lane_plan<double, false>(const void*);
template void wide_pf::entry_lane_transform<double, false>(const void*, const double*, double*, uint8_t*);
// Four complex doubles fill a vector, so a leaf of 12 needs no padding (12 % 4 = 0) and is not
// refused on that ground.
template bool wide_pf::plain_breadth_first_plan<double, false>(const void*);
template void wide_pf::plain_breadth_first_transform<double, false>(const void*, const double*, double*,
                                                              uint8_t*);

extern "C" {

int NXR_DFT(ownscDftInv_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  wide_pf::complex_transform<double, false>(spec, src, dst, work);
  // The driver returns void, so 0 is the only status.
  return 0;
}
int NXR_DFT(ownscrDftInv_PrimeFact_64f)(const void* spec, const double* src_re,
                                        const double* src_im, double* dst_re, double* dst_im,
                                        uint8_t* work) {
  wide_pf::split_transform<double, false>(spec, src_re, src_im, dst_re, dst_im, work);
  return 0;
}

}  // extern "C"
