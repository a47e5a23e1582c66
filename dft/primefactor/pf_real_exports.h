// The exported real kernels and drivers of one precision's prime-factor
// engine, defined from the templates of pf_real_kernels.h and pf_real.h:
// NXR_PF_REAL_EXPORTS(Real, P) in one source per precision (P = 32f, 64f).
//
// Leaf kernels (src, stride, dst, count, blocks, idx): forward, transform
// b count + t gathers the reals src[idx[b] + t stride + n stride count]
// and writes its half spectrum at dst[(b count + t) p]; inverse, the
// reverse. Stage kernels (src, dst, rest, blocks, twiddles): forward, per
// block of M rest reals the M half spectra of length rest merge into one of
// length M rest; inverse, the reverse; src and dst do not overlap. The
// generic kernels take the radix, the direct table and scratch (p - 1 reals
// for a leaf, 2 (M - 1) for a stage) and do one block.
#ifndef NXR_DFT_PRIMEFACTOR_PF_REAL_EXPORTS_H
#define NXR_DFT_PRIMEFACTOR_PF_REAL_EXPORTS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/pf_real.h"
#include "dft/primefactor/pf_real_kernels.h"
#include "dft/primefactor/prime_factor.h"

// The radix is pasted into the names and is also the template argument, so R has to be a literal
// number, and each expansion fixes the loop bounds and root table at compile time. No scratch is
// passed because the templates keep their pair sums on the stack. The stage twiddles hold R - 1
// complex values per row, starting at t = 1, while the generic stage reads rows of M starting at t
// = 0, so the two layouts are not interchangeable. With R = 3, row j starts at complex index 2 j:
// column 1 takes its t = 1 twiddle from reals 4 and 5.
#define NXR_PF_REAL_FIXED(Real, P, R)                                                              \
  NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime##R##_##P)(const Real* src, int32_t stride, Real* dst,  \
                                                      int32_t count, int32_t blocks,               \
                                                      const int32_t* idx) {                        \
    NXR_BUILD_NS::prime_factor::real_kernels::fixed_leaf_forward<Real, R>(src, stride, dst, count, \
                                                                          blocks, idx);            \
  }                                                                                                \
  NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime##R##_##P)(const Real* src, int32_t stride, Real* dst,  \
                                                      int32_t count, int32_t blocks,               \
                                                      const int32_t* idx) {                        \
    NXR_BUILD_NS::prime_factor::real_kernels::fixed_leaf_inverse<Real, R>(src, stride, dst, count, \
                                                                          blocks, idx);            \
  }                                                                                                \
  NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact##R##_##P)(const Real* src, Real* dst, int32_t rest,     \
                                                     int32_t blocks, const void* twiddles) {       \
    NXR_BUILD_NS::prime_factor::real_kernels::fixed_stage<Real, R, true>(src, dst, rest, blocks,     \
                                                                           twiddles);              \
  }                                                                                                \
  NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact##R##_##P)(const Real* src, Real* dst, int32_t rest,     \
                                                     int32_t blocks, const void* twiddles) {       \
    NXR_BUILD_NS::prime_factor::real_kernels::fixed_stage<Real, R, false>(src, dst, rest, blocks,    \
                                                                           twiddles);              \
  }

// The lambda is called on the spot, so the table can initialise the drivers' static constexpr
// kernels; its body must therefore stay a constant expression. The name set_type is looked up
// where the macro expands, which is why each driver declares that alias first. Slots are indexed
// by the radix itself: P = 32f with Dir = Fwd puts ownsrDftFwd_Prime7_32f in leaf[7]. Indices not
// assigned here keep the value-initialised state from set{}. A radix added here also needs its
// NXR_PF_REAL_FIXED line in NXR_PF_REAL_KERNELS, which has to expand earlier so that the names are
// declared.
#define NXR_PF_REAL_SET(P, Dir)                                                                    \
  [] {                                                                                             \
    set_type set{};                                                                                \
    set.leaf[3] = NXR_DFT(ownsrDft##Dir##_Prime3_##P);                                             \
    set.stage[3] = NXR_DFT(ownsrDft##Dir##_Fact3_##P);                                             \
    set.leaf[5] = NXR_DFT(ownsrDft##Dir##_Prime5_##P);                                             \
    set.stage[5] = NXR_DFT(ownsrDft##Dir##_Fact5_##P);                                             \
    set.leaf[7] = NXR_DFT(ownsrDft##Dir##_Prime7_##P);                                             \
    set.stage[7] = NXR_DFT(ownsrDft##Dir##_Fact7_##P);                                             \
    set.leaf[11] = NXR_DFT(ownsrDft##Dir##_Prime11_##P);                                           \
    set.stage[11] = NXR_DFT(ownsrDft##Dir##_Fact11_##P);                                           \
    set.leaf[13] = NXR_DFT(ownsrDft##Dir##_Prime13_##P);                                           \
    set.stage[13] = NXR_DFT(ownsrDft##Dir##_Fact13_##P);                                           \
    set.generic_leaf = NXR_DFT(ownsrDft##Dir##_Prime_##P);                                         \
    set.generic_stage = NXR_DFT(ownsrDft##Dir##_Fact_##P);                                         \
    return set;                                                                                    \
  }()

// The kernels of one precision: NXR_PF_REAL_KERNELS(Real, P).
#define NXR_PF_REAL_KERNELS(Real, P)                                                               \
  extern "C" {                                                                                     \
  NXR_PF_REAL_FIXED(Real, P, 3)                                                                    \
  NXR_PF_REAL_FIXED(Real, P, 5)                                                                    \
  NXR_PF_REAL_FIXED(Real, P, 7)                                                                    \
  NXR_PF_REAL_FIXED(Real, P, 11)                                                                   \
  NXR_PF_REAL_FIXED(Real, P, 13)                                                                   \
  NXR_EXPORT void NXR_DFT(ownsrDftFwd_Prime_##P)(const Real* src, int32_t stride, Real* dst,       \
                                                 int32_t p, int32_t count, const void* direct,     \
                                                 void* scratch) {                                  \
    NXR_BUILD_NS::prime_factor::real_kernels::generic_leaf_forward<Real>(src, stride, dst, p,      \
                                                                         count, direct, scratch);  \
  }                                                                                                \
  NXR_EXPORT void NXR_DFT(ownsrDftInv_Prime_##P)(const Real* src, int32_t stride, Real* dst,       \
                                                 int32_t p, int32_t count, const void* direct,     \
                                                 void* scratch) {                                  \
    NXR_BUILD_NS::prime_factor::real_kernels::generic_leaf_inverse<Real>(src, stride, dst, p,      \
                                                                         count, direct, scratch);  \
  }                                                                                                \
  NXR_EXPORT void NXR_DFT(ownsrDftFwd_Fact_##P)(const Real* src, Real* dst, int32_t m,             \
                                                int32_t rest, const void* direct,                  \
                                                const void* twiddles, void* scratch) {             \
    NXR_BUILD_NS::prime_factor::real_kernels::generic_stage<Real, true>(src, dst, m, rest, direct, \
                                                                        twiddles, scratch);        \
  }                                                                                                \
  NXR_EXPORT void NXR_DFT(ownsrDftInv_Fact_##P)(const Real* src, Real* dst, int32_t m,             \
                                                int32_t rest, const void* direct,                  \
                                                const void* twiddles, void* scratch) {             \
    NXR_BUILD_NS::prime_factor::real_kernels::generic_stage<Real, false>(                          \
        src, dst, m, rest, direct, twiddles, scratch);                                             \
  }                                                                                                \
  }  // extern "C"

// The drivers of one precision over the kernel sets FwdSet and InvSet
// (constant expressions of real_kernel_set<Real>, which may name set_type;
// parenthesised where they hold a comma).
#define NXR_PF_REAL_DRIVERS(Real, P, FwdSet, InvSet)                                               \
  extern "C" {                                                                                     \
  void NXR_DFT(ownsrDftFwd_PrimeFact_##P)(const void* spec, const Real* src, Real* dst,            \
                                          uint8_t* work) {                                         \
    using set_type = NXR_BUILD_NS::prime_factor::real_kernel_set<Real>;                            \
    static constexpr set_type kernels = FwdSet;                                                    \
    NXR_BUILD_NS::prime_factor::real_run<Real>(                                                    \
        *static_cast<const nxr::primitives::dft_spec<Real>*>(spec), kernels)                          \
        .forward(src, dst, reinterpret_cast<Real*>(work));                                         \
  }                                                                                                \
  void NXR_DFT(ownsrDftInv_PrimeFact_##P)(const void* spec, const Real* src, Real* dst,            \
                                          uint8_t* work) {                                         \
    using set_type = NXR_BUILD_NS::prime_factor::real_kernel_set<Real>;                            \
    static constexpr set_type kernels = InvSet;                                                    \
    NXR_BUILD_NS::prime_factor::real_run<Real>(                                                    \
        *static_cast<const nxr::primitives::dft_spec<Real>*>(spec), kernels)                          \
        .inverse(src, dst, reinterpret_cast<Real*>(work));                                         \
  }                                                                                                \
  }  // extern "C"

// Kernels and drivers of one precision, every radix on the kernels above.
#define NXR_PF_REAL_EXPORTS(Real, P)                                                               \
  NXR_PF_REAL_KERNELS(Real, P)                                                                     \
  NXR_PF_REAL_DRIVERS(Real, P, NXR_PF_REAL_SET(P, Fwd), NXR_PF_REAL_SET(P, Inv))

#endif
