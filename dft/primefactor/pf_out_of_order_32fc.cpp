// Out-of-order complex transform of the single-precision engine: the
// kernels and drivers of pf_out_of_order.h on floats, sub-problems of up
// to 2000 elements breadth-first.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_out_of_order.h"
#include "dft/primefactor/prime_factor.h"

using namespace NXR_BUILD_NS::prime_factor::out_of_order;

extern "C" {

void NXR_DFT(ownscDftOutOrdFwd_Fact2_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 2, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact2_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 2, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact3_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 3, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact3_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 3, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact4_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 4, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact4_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 4, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact5_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 5, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact5_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 5, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact7_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 7, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact7_32fc)(const float* src, float* dst, int32_t span,
                                           int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 7, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact11_32fc)(const float* src, float* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 11, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact11_32fc)(const float* src, float* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 11, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact13_32fc)(const float* src, float* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 13, true>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdInv_Fact13_32fc)(const float* src, float* dst, int32_t span,
                                            int32_t start, int32_t count, const void* twiddles) {
  fixed_stage<float, 13, false>(src, dst, span, start, count, twiddles);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime3_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 3, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime3_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 3, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime5_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 5, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime5_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 5, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime7_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 7, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime7_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 7, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime11_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 11, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime11_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 11, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Prime13_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 13, true>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdInv_Prime13_32fc)(const float* src, float* dst, int32_t span) {
  fixed_leaf<float, 13, false>(src, dst, span);
}

void NXR_DFT(ownscDftOutOrdFwd_Fact_32fc)(const float* src, float* dst, int32_t radix, int32_t span,
                                          int32_t block, const void* dir, const void* twiddles,
                                          void* work) {
  stage_block(src, dst, radix, span, block, static_cast<const float*>(dir),
              static_cast<const float*>(twiddles), 0, true, static_cast<float*>(work));
}

void NXR_DFT(ownscDftOutOrdFwd_Prime_32fc)(const float* src, float* dst, int32_t radix,
                                           int32_t span, const void* dir, void* work) {
  leaf_stage(src, dst, radix, span, static_cast<const float*>(dir), true,
             static_cast<float*>(work));
}

void NXR_DFT(ownscDftOutOrdInv_Fact_32fc)(const float* src, float* dst, int32_t radix, int32_t span,
                                          int32_t block, const void* dir, const void* twiddles,
                                          void* work) {
  stage_block(src, dst, radix, span, block, static_cast<const float*>(dir),
              static_cast<const float*>(twiddles), 0, false, static_cast<float*>(work));
}

void NXR_DFT(ownscDftOutOrdInv_Prime_32fc)(const float* src, float* dst, int32_t radix,
                                           int32_t span, const void* dir, void* work) {
  leaf_stage(src, dst, radix, span, static_cast<const float*>(dir), false,
             static_cast<float*>(work));
}

}  // extern "C"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

constexpr out_of_order_kernels<float> make_out_of_order_forward() {
  out_of_order_kernels<float> set{};
  set.stage[2] = NXR_DFT(ownscDftOutOrdFwd_Fact2_32fc);
  set.stage[3] = NXR_DFT(ownscDftOutOrdFwd_Fact3_32fc);
  set.stage[4] = NXR_DFT(ownscDftOutOrdFwd_Fact4_32fc);
  set.stage[5] = NXR_DFT(ownscDftOutOrdFwd_Fact5_32fc);
  set.stage[7] = NXR_DFT(ownscDftOutOrdFwd_Fact7_32fc);
  set.stage[11] = NXR_DFT(ownscDftOutOrdFwd_Fact11_32fc);
  set.stage[13] = NXR_DFT(ownscDftOutOrdFwd_Fact13_32fc);
  set.leaf[3] = NXR_DFT(ownscDftOutOrdFwd_Prime3_32fc);
  set.leaf[5] = NXR_DFT(ownscDftOutOrdFwd_Prime5_32fc);
  set.leaf[7] = NXR_DFT(ownscDftOutOrdFwd_Prime7_32fc);
  set.leaf[11] = NXR_DFT(ownscDftOutOrdFwd_Prime11_32fc);
  set.leaf[13] = NXR_DFT(ownscDftOutOrdFwd_Prime13_32fc);
  set.generic_stage = NXR_DFT(ownscDftOutOrdFwd_Fact_32fc);
  set.generic_leaf = NXR_DFT(ownscDftOutOrdFwd_Prime_32fc);
  return set;
}

constexpr out_of_order_kernels<float> make_out_of_order_inverse() {
  out_of_order_kernels<float> set{};
  set.stage[2] = NXR_DFT(ownscDftOutOrdInv_Fact2_32fc);
  set.stage[3] = NXR_DFT(ownscDftOutOrdInv_Fact3_32fc);
  set.stage[4] = NXR_DFT(ownscDftOutOrdInv_Fact4_32fc);
  set.stage[5] = NXR_DFT(ownscDftOutOrdInv_Fact5_32fc);
  set.stage[7] = NXR_DFT(ownscDftOutOrdInv_Fact7_32fc);
  set.stage[11] = NXR_DFT(ownscDftOutOrdInv_Fact11_32fc);
  set.stage[13] = NXR_DFT(ownscDftOutOrdInv_Fact13_32fc);
  set.leaf[3] = NXR_DFT(ownscDftOutOrdInv_Prime3_32fc);
  set.leaf[5] = NXR_DFT(ownscDftOutOrdInv_Prime5_32fc);
  set.leaf[7] = NXR_DFT(ownscDftOutOrdInv_Prime7_32fc);
  set.leaf[11] = NXR_DFT(ownscDftOutOrdInv_Prime11_32fc);
  set.leaf[13] = NXR_DFT(ownscDftOutOrdInv_Prime13_32fc);
  set.generic_stage = NXR_DFT(ownscDftOutOrdInv_Fact_32fc);
  set.generic_leaf = NXR_DFT(ownscDftOutOrdInv_Prime_32fc);
  return set;
}

constexpr out_of_order_kernels<float> out_of_order_forward = make_out_of_order_forward();
constexpr out_of_order_kernels<float> out_of_order_inverse = make_out_of_order_inverse();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_OutOrd_32fc)(const void* spec, const float* src, float* dst,
                                      uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  out_of_order_run<float>(*static_cast<const pf::dft_spec<float>*>(spec), pf::out_of_order_forward,
                          src, dst, work, pf::single_group_limit)
      .forward();
}

void NXR_DFT(ownscDftInv_OutOrd_32fc)(const void* spec, const float* src, float* dst,
                                      uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  out_of_order_run<float>(*static_cast<const pf::dft_spec<float>*>(spec), pf::out_of_order_inverse,
                          src, dst, work, pf::single_group_limit)
      .inverse();
}

}  // extern "C"
