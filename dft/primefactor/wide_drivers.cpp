// Drivers of the 512-bit builds' prime-factor engines, both precisions: the
// interleaved and split complex transforms over the staging the other
// builds share, with interleaved stage data at every length (no grouped
// layout, no regrouping pass, one block at level 0), and the out-of-order
// transforms, whose scalar kernels read the rows these builds' plans lay
// out for them. The odd real transforms are wide_real_32f.cpp and
// wide_real_64f.cpp.
//
// Kernel choice: every radix up to 16 has a vector leaf, twiddled stage,
// split leaf and split outermost stage (wide_stage.h); the odd radices
// above take the plain generic kernels with the direct table's matrix
// (wide_reference.h, whose fixed-radix kernels the tests measure against).
#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_out_of_order_exports.h"
#include "dft/primefactor/pf_split.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primefactor/wide_engine.h"
#include "dft/primefactor/wide_reference.h"
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_stage.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {
namespace {

namespace ref = wide_reference;

template <class Real>
constexpr int32_t lanes = 64 / (2 * static_cast<int32_t>(sizeof(Real)));

template <class Real, bool Forward, int32_t... M>
constexpr stage_kernels<Real> make_stages(std::integer_sequence<int32_t, M...>) {
  stage_kernels<Real> set{};
  ((set.stage[M] = wide_stage::stage<Real, M, Forward>), ...);
  set.generic_stage = ref::generic_stage<Real, Forward>;
  return set;
}

// Radices 2 .. 16.
using fixed_radices = std::integer_sequence<int32_t, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                            15, 16>;

template <class Real, bool Forward, int32_t... M>
constexpr complex_kernels<Real> make_complex(std::integer_sequence<int32_t, M...> radices) {
  complex_kernels<Real> set{};
  set.stages = make_stages<Real, Forward>(radices);
  ((set.leaf[M] = wide_stage::leaf<Real, M, Forward>), ...);
  set.generic_leaf = ref::generic_leaf<Real, Forward>;
  set.regroup = nullptr;
  set.group = 1;
  return set;
}

template <class Real, bool Forward, int32_t... M>
constexpr split_kernels<Real> make_split(std::integer_sequence<int32_t, M...> radices) {
  split_kernels<Real> set{};
  set.stages = make_stages<Real, Forward>(radices);
  ((set.leaf[M] = wide_stage::split_leaf<Real, M, Forward>), ...);
  set.generic_leaf = ref::generic_split_leaf<Real, Forward>;
  ((set.outer[M] = wide_stage::split_outer<Real, M, Forward>), ...);
  set.generic_outer = ref::generic_split_outer<Real, Forward>;
  return set;
}

template <class Real, bool Forward>
constexpr complex_kernels<Real> complex_set = make_complex<Real, Forward>(fixed_radices{});
template <class Real, bool Forward>
constexpr split_kernels<Real> split_set = make_split<Real, Forward>(fixed_radices{});

template <class Real, bool Forward>
void complex_transform(const void* spec, const Real* src, Real* dst, uint8_t* work) {
  run_complex(*static_cast<const dft_spec<Real>*>(spec), complex_set<Real, Forward>, src, dst,
              work);
}

template <class Real, bool Forward>
void split_transform(const void* spec, const Real* src_re, const Real* src_im, Real* dst_re,
                     Real* dst_im, uint8_t* work) {
  run_split(*static_cast<const dft_spec<Real>*>(spec), split_set<Real, Forward>, src_re, src_im,
            dst_re, dst_im, work);
}

}  // namespace
}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

namespace wide_pf = NXR_BUILD_NS::prime_factor::wide;

extern "C" {

void NXR_DFT(ownscDftFwd_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                         uint8_t* work) {
  wide_pf::complex_transform<float, true>(spec, src, dst, work);
}
void NXR_DFT(ownscDftInv_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                         uint8_t* work) {
  wide_pf::complex_transform<float, false>(spec, src, dst, work);
}
int NXR_DFT(ownscDftFwd_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  wide_pf::complex_transform<double, true>(spec, src, dst, work);
  return 0;
}
int NXR_DFT(ownscDftInv_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                        uint8_t* work) {
  wide_pf::complex_transform<double, false>(spec, src, dst, work);
  return 0;
}

void NXR_DFT(ownscrDftFwd_PrimeFact_32f)(const void* spec, const float* src_re,
                                         const float* src_im, float* dst_re, float* dst_im,
                                         uint8_t* work) {
  wide_pf::split_transform<float, true>(spec, src_re, src_im, dst_re, dst_im, work);
}
void NXR_DFT(ownscrDftInv_PrimeFact_32f)(const void* spec, const float* src_re,
                                         const float* src_im, float* dst_re, float* dst_im,
                                         uint8_t* work) {
  wide_pf::split_transform<float, false>(spec, src_re, src_im, dst_re, dst_im, work);
}
int NXR_DFT(ownscrDftFwd_PrimeFact_64f)(const void* spec, const double* src_re,
                                        const double* src_im, double* dst_re, double* dst_im,
                                        uint8_t* work) {
  wide_pf::split_transform<double, true>(spec, src_re, src_im, dst_re, dst_im, work);
  return 0;
}
int NXR_DFT(ownscrDftInv_PrimeFact_64f)(const void* spec, const double* src_re,
                                        const double* src_im, double* dst_re, double* dst_im,
                                        uint8_t* work) {
  wide_pf::split_transform<double, false>(spec, src_re, src_im, dst_re, dst_im, work);
  return 0;
}

}  // extern "C"

NXR_PF_OUT_OF_ORDER_EXPORTS(float, 32fc, NXR_BUILD_NS::prime_factor::wide::wide_group_limit)
NXR_PF_OUT_OF_ORDER_EXPORTS(double, 64fc, NXR_BUILD_NS::prime_factor::wide::wide_group_limit)
