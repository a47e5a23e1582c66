// Out-of-order complex transform of the double-precision engine: the
// kernels and drivers of pf_out_of_order.h on doubles, sub-problems of up
// to 500 elements breadth-first.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_out_of_order.h"
#include "dft/primefactor/prime_factor.h"

using namespace NXR_BUILD_NS::prime_factor::out_of_order;

extern "C" {

void NXR_DFT(ownscDftOutOrdFwd_Fact2_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 2, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact2_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 2, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact3_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 3, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact3_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 3, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact4_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 4, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact4_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 4, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact5_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 5, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact5_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 5, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact7_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 7, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact7_64fc)(const double* src, double* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 7, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact11_64fc)(const double* src, double* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 11, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact11_64fc)(const double* src, double* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 11, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact13_64fc)(const double* src, double* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 13, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact13_64fc)(const double* src, double* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<double, 13, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime3_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 3, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime3_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 3, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime5_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 5, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime5_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 5, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime7_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 7, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime7_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 7, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime11_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 11, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime11_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 11, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime13_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 13, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime13_64fc)(const double* src, double* dst, int32_t span) {
  fixed_leaf<double, 13, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact_64fc)(const double* src, double* dst, int32_t radix,
                                          int32_t span, int32_t block, const void* dir,
                                          const void* twiddles, void* work) {
  stage_block(src, dst, radix, span, block, static_cast<const double*>(dir),
              static_cast<const double*>(twiddles), 0, true, static_cast<double*>(work));
}

void NXR_DFT(ownscDftOutOrdFwd_Prime_64fc)(const double* src, double* dst, int32_t radix,
                                           int32_t span, const void* dir, void* work) {
  leaf_stage(src, dst, radix, span, static_cast<const double*>(dir), true,
             static_cast<double*>(work));
}

void NXR_DFT(ownscDftOutOrdInv_Fact_64fc)(const double* src, double* dst, int32_t radix,
                                          int32_t span, int32_t block, const void* dir,
                                          const void* twiddles, void* work) {
  stage_block(src, dst, radix, span, block, static_cast<const double*>(dir),
              static_cast<const double*>(twiddles), 0, false, static_cast<double*>(work));
}

void NXR_DFT(ownscDftOutOrdInv_Prime_64fc)(const double* src, double* dst, int32_t radix,
                                           int32_t span, const void* dir, void* work) {
  leaf_stage(src, dst, radix, span, static_cast<const double*>(dir), false,
             static_cast<double*>(work));
}

}  // extern "C"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

constexpr out_of_order_kernels<double> make_out_of_order_forward() {
  out_of_order_kernels<double> set{};
  set.stage[2] = NXR_DFT(ownscDftOutOrdFwd_Fact2_64fc);
  set.stage[3] = NXR_DFT(ownscDftOutOrdFwd_Fact3_64fc);
  set.stage[4] = NXR_DFT(ownscDftOutOrdFwd_Fact4_64fc);
  set.stage[5] = NXR_DFT(ownscDftOutOrdFwd_Fact5_64fc);
  set.stage[7] = NXR_DFT(ownscDftOutOrdFwd_Fact7_64fc);
  set.stage[11] = NXR_DFT(ownscDftOutOrdFwd_Fact11_64fc);
  set.stage[13] = NXR_DFT(ownscDftOutOrdFwd_Fact13_64fc);
  set.leaf[3] = NXR_DFT(ownscDftOutOrdFwd_Prime3_64fc);
  set.leaf[5] = NXR_DFT(ownscDftOutOrdFwd_Prime5_64fc);
  set.leaf[7] = NXR_DFT(ownscDftOutOrdFwd_Prime7_64fc);
  set.leaf[11] = NXR_DFT(ownscDftOutOrdFwd_Prime11_64fc);
  set.leaf[13] = NXR_DFT(ownscDftOutOrdFwd_Prime13_64fc);
  set.generic_stage = NXR_DFT(ownscDftOutOrdFwd_Fact_64fc);
  set.generic_leaf = NXR_DFT(ownscDftOutOrdFwd_Prime_64fc);
  return set;
}

constexpr out_of_order_kernels<double> make_out_of_order_inverse() {
  out_of_order_kernels<double> set{};
  set.stage[2] = NXR_DFT(ownscDftOutOrdInv_Fact2_64fc);
  set.stage[3] = NXR_DFT(ownscDftOutOrdInv_Fact3_64fc);
  set.stage[4] = NXR_DFT(ownscDftOutOrdInv_Fact4_64fc);
  set.stage[5] = NXR_DFT(ownscDftOutOrdInv_Fact5_64fc);
  set.stage[7] = NXR_DFT(ownscDftOutOrdInv_Fact7_64fc);
  set.stage[11] = NXR_DFT(ownscDftOutOrdInv_Fact11_64fc);
  set.stage[13] = NXR_DFT(ownscDftOutOrdInv_Fact13_64fc);
  set.leaf[3] = NXR_DFT(ownscDftOutOrdInv_Prime3_64fc);
  set.leaf[5] = NXR_DFT(ownscDftOutOrdInv_Prime5_64fc);
  set.leaf[7] = NXR_DFT(ownscDftOutOrdInv_Prime7_64fc);
  set.leaf[11] = NXR_DFT(ownscDftOutOrdInv_Prime11_64fc);
  set.leaf[13] = NXR_DFT(ownscDftOutOrdInv_Prime13_64fc);
  set.generic_stage = NXR_DFT(ownscDftOutOrdInv_Fact_64fc);
  set.generic_leaf = NXR_DFT(ownscDftOutOrdInv_Prime_64fc);
  return set;
}

constexpr out_of_order_kernels<double> out_of_order_forward = make_out_of_order_forward();
constexpr out_of_order_kernels<double> out_of_order_inverse = make_out_of_order_inverse();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_OutOrd_64fc)(const void* spec, const double* src, double* dst,
                                      uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  out_of_order_run<double>(*static_cast<const pf::dft_spec<double>*>(spec),
                           pf::out_of_order_forward, src, dst, work, pf::default_group_limit)
      .forward();
}

void NXR_DFT(ownscDftInv_OutOrd_64fc)(const void* spec, const double* src, double* dst,
                                      uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  out_of_order_run<double>(*static_cast<const pf::dft_spec<double>*>(spec),
                           pf::out_of_order_inverse, src, dst, work, pf::default_group_limit)
      .inverse();
}

}  // extern "C"
