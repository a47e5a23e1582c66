// Odd-length real transforms of the double-precision prime-factor engine:
// the real kernels of radices 3, 5, 7, 11 and 13 and the generic ones, and
// the drivers over them (pf_real.h, pf_real_kernels.h).
//
// Leaf kernels (src, stride, dst, count, blocks, idx): forward, transform
// b count + t gathers the reals src[idx[b] + t stride + n stride count]
// and writes its half spectrum at dst[(b count + t) p]; inverse, the
// reverse. Stage kernels (src, dst, rest, blocks, twiddles): forward, per
// block of M rest reals the M half spectra of length rest merge into one of
// length M rest; inverse, the reverse; src and dst do not overlap. The
// generic kernels take the radix, the direct table and scratch (p - 1 reals
// for a leaf, 2 (M - 1) for a stage) and do one block.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/pf_real.h"
#include "dft/primefactor/pf_real_kernels.h"
#include "dft/primefactor/prime_factor.h"

extern "C" {

NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime3_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime5_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime7_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime11_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime13_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact3_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact5_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact7_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact11_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact13_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime_64f)(const double* src, int32_t stride, double* dst,
                                              int32_t p, int32_t count, const void* direct,
                                              void* scratch);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact_64f)(const double* src, double* dst, int32_t m, int32_t rest,
                                             const void* direct, const void* twiddles,
                                             void* scratch);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime3_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime5_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime7_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime11_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime13_64f)(const double* src, int32_t stride, double* dst,
                                                int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact3_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact5_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact7_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact11_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact13_64f)(const double* src, double* dst, int32_t rest,
                                               int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime_64f)(const double* src, int32_t stride, double* dst,
                                              int32_t p, int32_t count, const void* direct,
                                              void* scratch);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact_64f)(const double* src, double* dst, int32_t m, int32_t rest,
                                             const void* direct, const void* twiddles,
                                             void* scratch);

}  // extern "C"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using real_set64 = real_kernel_set<double>;

constexpr real_set64 make_real_forward() {
  real_set64 set{};
  set.leaf[3] = NXR_DFT(ownsrDftFwd_Prime3_64f);
  set.stage[3] = NXR_DFT(ownsrDftFwd_Fact3_64f);
  set.leaf[5] = NXR_DFT(ownsrDftFwd_Prime5_64f);
  set.stage[5] = NXR_DFT(ownsrDftFwd_Fact5_64f);
  set.leaf[7] = NXR_DFT(ownsrDftFwd_Prime7_64f);
  set.stage[7] = NXR_DFT(ownsrDftFwd_Fact7_64f);
  set.leaf[11] = NXR_DFT(ownsrDftFwd_Prime11_64f);
  set.stage[11] = NXR_DFT(ownsrDftFwd_Fact11_64f);
  set.leaf[13] = NXR_DFT(ownsrDftFwd_Prime13_64f);
  set.stage[13] = NXR_DFT(ownsrDftFwd_Fact13_64f);
  set.generic_leaf = NXR_DFT(ownsrDftFwd_Prime_64f);
  set.generic_stage = NXR_DFT(ownsrDftFwd_Fact_64f);
  return set;
}

constexpr real_set64 make_real_inverse() {
  real_set64 set{};
  set.leaf[3] = NXR_DFT(ownsrDftInv_Prime3_64f);
  set.stage[3] = NXR_DFT(ownsrDftInv_Fact3_64f);
  set.leaf[5] = NXR_DFT(ownsrDftInv_Prime5_64f);
  set.stage[5] = NXR_DFT(ownsrDftInv_Fact5_64f);
  set.leaf[7] = NXR_DFT(ownsrDftInv_Prime7_64f);
  set.stage[7] = NXR_DFT(ownsrDftInv_Fact7_64f);
  set.leaf[11] = NXR_DFT(ownsrDftInv_Prime11_64f);
  set.stage[11] = NXR_DFT(ownsrDftInv_Fact11_64f);
  set.leaf[13] = NXR_DFT(ownsrDftInv_Prime13_64f);
  set.stage[13] = NXR_DFT(ownsrDftInv_Fact13_64f);
  set.generic_leaf = NXR_DFT(ownsrDftInv_Prime_64f);
  set.generic_stage = NXR_DFT(ownsrDftInv_Fact_64f);
  return set;
}

constexpr real_set64 real_forward_set = make_real_forward();
constexpr real_set64 real_inverse_set = make_real_inverse();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

void NXR_DFT(ownsrDftFwd_Prime3_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<double, 3>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime5_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<double, 5>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime7_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<double, 7>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime11_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<double, 11>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Prime13_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_forward<double, 13>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftFwd_Fact3_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 3, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact5_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 5, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact7_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 7, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact11_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 11, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Fact13_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 13, true>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftFwd_Prime_64f)(const double* src, int32_t stride, double* dst, int32_t p,
                                   int32_t count, const void* direct, void* scratch) {
  real_kernels::generic_leaf_forward<double>(src, stride, dst, p, count, direct, scratch);
}
void NXR_DFT(ownsrDftFwd_Fact_64f)(const double* src, double* dst, int32_t m, int32_t rest,
                                  const void* direct, const void* twiddles, void* scratch) {
  real_kernels::generic_stage<double, true>(src, dst, m, rest, direct, twiddles, scratch);
}
void NXR_DFT(ownsrDftInv_Prime3_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<double, 3>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime5_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<double, 5>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime7_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<double, 7>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime11_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<double, 11>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Prime13_64f)(const double* src, int32_t stride, double* dst, int32_t count,
                                     int32_t blocks, const int32_t* idx) {
  real_kernels::fixed_leaf_inverse<double, 13>(src, stride, dst, count, blocks, idx);
}
void NXR_DFT(ownsrDftInv_Fact3_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 3, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact5_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 5, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact7_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 7, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact11_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 11, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Fact13_64f)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                    const void* twiddles) {
  real_kernels::fixed_stage<double, 13, false>(src, dst, rest, blocks, twiddles);
}
void NXR_DFT(ownsrDftInv_Prime_64f)(const double* src, int32_t stride, double* dst, int32_t p,
                                   int32_t count, const void* direct, void* scratch) {
  real_kernels::generic_leaf_inverse<double>(src, stride, dst, p, count, direct, scratch);
}
void NXR_DFT(ownsrDftInv_Fact_64f)(const double* src, double* dst, int32_t m, int32_t rest,
                                  const void* direct, const void* twiddles, void* scratch) {
  real_kernels::generic_stage<double, false>(src, dst, m, rest, direct, twiddles, scratch);
}

void NXR_DFT(ownsrDftFwd_PrimeFact_64f)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  real_run<double>(*static_cast<const dft_spec<double>*>(spec), real_forward_set)
      .forward(src, dst, reinterpret_cast<double*>(work));
}

void NXR_DFT(ownsrDftInv_PrimeFact_64f)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  real_run<double>(*static_cast<const dft_spec<double>*>(spec), real_inverse_set)
      .inverse(src, dst, reinterpret_cast<double*>(work));
}

}  // extern "C"
