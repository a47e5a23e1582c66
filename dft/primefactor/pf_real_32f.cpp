// Odd-length real transforms of the single-precision prime-factor engine:
// the same kernels and drivers as the double engine's (pf_real_64f.cpp,
// whose comment gives their contracts) on floats; the fixed radices'
// roots are the float roundings of the double constants. Its plan builder
// lays the twiddles of an odd rest in the rows these kernels read when the
// spec is a real one.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/pf_real.h"
#include "dft/primefactor/pf_real_kernels.h"
#include "dft/primefactor/prime_factor.h"

extern "C" {

NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime3_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime5_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime7_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime11_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime13_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact3_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact5_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact7_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact11_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact13_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime_32f)(const float* src, int32_t stride, float* dst,
                                              int32_t p, int32_t count, const void* direct,
                                              void* scratch);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact_32f)(const float* src, float* dst, int32_t m, int32_t rest,
                                             const void* direct, const void* twiddles,
                                             void* scratch);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime3_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime5_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime7_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime11_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime13_32f)(const float* src, int32_t stride, float* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact3_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact5_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact7_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact11_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact13_32f)(const float* src, float* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime_32f)(const float* src, int32_t stride, float* dst,
                                              int32_t p, int32_t count, const void* direct,
                                              void* scratch);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact_32f)(const float* src, float* dst, int32_t m, int32_t rest,
                                             const void* direct, const void* twiddles,
                                             void* scratch);

}  // extern "C"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using real_set32 = real_kernel_set<float>;

constexpr real_set32 make_real_forward32() {
  real_set32 set{};
  set.leaf[3] = NXR_DFT(ownsrDftFwd_Prime3_32f);
  set.stage[3] = NXR_DFT(ownsrDftFwd_Fact3_32f);
  set.leaf[5] = NXR_DFT(ownsrDftFwd_Prime5_32f);
  set.stage[5] = NXR_DFT(ownsrDftFwd_Fact5_32f);
  set.leaf[7] = NXR_DFT(ownsrDftFwd_Prime7_32f);
  set.stage[7] = NXR_DFT(ownsrDftFwd_Fact7_32f);
  set.leaf[11] = NXR_DFT(ownsrDftFwd_Prime11_32f);
  set.stage[11] = NXR_DFT(ownsrDftFwd_Fact11_32f);
  set.leaf[13] = NXR_DFT(ownsrDftFwd_Prime13_32f);
  set.stage[13] = NXR_DFT(ownsrDftFwd_Fact13_32f);
  set.generic_leaf = NXR_DFT(ownsrDftFwd_Prime_32f);
  set.generic_stage = NXR_DFT(ownsrDftFwd_Fact_32f);
  return set;
}

constexpr real_set32 make_real_inverse32() {
  real_set32 set{};
  set.leaf[3] = NXR_DFT(ownsrDftInv_Prime3_32f);
  set.stage[3] = NXR_DFT(ownsrDftInv_Fact3_32f);
  set.leaf[5] = NXR_DFT(ownsrDftInv_Prime5_32f);
  set.stage[5] = NXR_DFT(ownsrDftInv_Fact5_32f);
  set.leaf[7] = NXR_DFT(ownsrDftInv_Prime7_32f);
  set.stage[7] = NXR_DFT(ownsrDftInv_Fact7_32f);
  set.leaf[11] = NXR_DFT(ownsrDftInv_Prime11_32f);
  set.stage[11] = NXR_DFT(ownsrDftInv_Fact11_32f);
  set.leaf[13] = NXR_DFT(ownsrDftInv_Prime13_32f);
  set.stage[13] = NXR_DFT(ownsrDftInv_Fact13_32f);
  set.generic_leaf = NXR_DFT(ownsrDftInv_Prime_32f);
  set.generic_stage = NXR_DFT(ownsrDftInv_Fact_32f);
  return set;
}

constexpr real_set32 real_forward_set32 = make_real_forward32();
constexpr real_set32 real_inverse_set32 = make_real_inverse32();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

void NXR_DFT(ownsrDftFwd_Prime3_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<float, 3>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime5_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<float, 5>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime7_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<float, 7>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime11_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<float, 11>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime13_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<float, 13>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Fact3_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 3, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact5_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 5, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact7_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 7, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact11_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 11, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact13_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 13, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Prime_32f)(const float* src, int32_t stride, float* dst, int32_t p,
                                   int32_t count, const void* direct, void* scratch) {
  real_kernels::generic_leaf_forward<float>(src, stride, dst, p, count, direct, scratch);
}
void NXR_DFT(ownsrDftFwd_Fact_32f)(const float* src, float* dst, int32_t m, int32_t rest,
                                  const void* direct, const void* twiddles, void* scratch) {
  real_kernels::generic_stage<float, true>(src, dst, m, rest, direct, twiddles, scratch);
}
void NXR_DFT(ownsrDftInv_Prime3_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<float, 3>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime5_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<float, 5>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime7_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<float, 7>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime11_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<float, 11>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime13_32f)(const float* src, int32_t stride, float* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<float, 13>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Fact3_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 3, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact5_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 5, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact7_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 7, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact11_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 11, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact13_32f)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<float, 13, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Prime_32f)(const float* src, int32_t stride, float* dst, int32_t p,
                                   int32_t count, const void* direct, void* scratch) {
  real_kernels::generic_leaf_inverse<float>(src, stride, dst, p, count, direct, scratch);
}
void NXR_DFT(ownsrDftInv_Fact_32f)(const float* src, float* dst, int32_t m, int32_t rest,
                                  const void* direct, const void* twiddles, void* scratch) {
  real_kernels::generic_stage<float, false>(src, dst, m, rest, direct, twiddles, scratch);
}

void NXR_DFT(ownsrDftFwd_PrimeFact_32f)(const void* spec, const float* src, float* dst,
                                        uint8_t* work) {
  real_run<float>(*static_cast<const dft_spec<float>*>(spec), real_forward_set32)
      .forward(src, dst, reinterpret_cast<float*>(work));
}

void NXR_DFT(ownsrDftInv_PrimeFact_32f)(const void* spec, const float* src, float* dst,
                                        uint8_t* work) {
  real_run<float>(*static_cast<const dft_spec<float>*>(spec), real_inverse_set32)
      .inverse(src, dst, reinterpret_cast<float*>(work));
}

}  // extern "C"
