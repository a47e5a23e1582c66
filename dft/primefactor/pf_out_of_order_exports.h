// The exported out-of-order kernels and drivers of one precision's
// prime-factor engine, defined from the templates of pf_out_of_order.h:
// NXR_PF_OUT_OF_ORDER_EXPORTS(Real, PC, group_limit) in one source per
// precision (PC = 32fc, 64fc); group_limit bounds the sub-problems run
// breadth-first.
#ifndef NXR_DFT_PRIMEFACTOR_PF_OUT_OF_ORDER_EXPORTS_H
#define NXR_DFT_PRIMEFACTOR_PF_OUT_OF_ORDER_EXPORTS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_out_of_order.h"
#include "dft/primefactor/prime_factor.h"

// The macros here give the templates C-linkage names in three layers: kernels for one level, a
// table of those kernels per direction, and two drivers that walk a plan through the table. The
// drivers reach a kernel only through that table, so its slots settle which radix and direction
// run. A fixed stage covers blocks start to start + count - 1 in one call, with its pair scratch
// on its own stack. Its twiddles hold R - 1 entries a block, as leg 0 has none: for R = 5, block 3
// starts at complex entry 12. A butterfly's R values are all read before any is written, so src
// may equal dst.
#define NXR_PF_OOO_FIXED_STAGE(Real, PC, R)                                                       \
  void NXR_DFT(ownscDftOutOrdFwd_Fact##R##_##PC)(const Real* src, Real* dst, int32_t span,        \
                                                 int32_t start, int32_t count,                    \
                                                 const void* twiddles) {                          \
    NXR_BUILD_NS::prime_factor::out_of_order::fixed_stage<Real, R, true>(src, dst, span, start,   \
                                                                      count, twiddles);           \
  }                                                                                               \
  void NXR_DFT(ownscDftOutOrdInv_Fact##R##_##PC)(const Real* src, Real* dst, int32_t span,        \
                                                 int32_t start, int32_t count,                    \
                                                 const void* twiddles) {                          \
    NXR_BUILD_NS::prime_factor::out_of_order::fixed_stage<Real, R, false>(src, dst, span, start,  \
                                                                      count, twiddles);           \
  }

// The leaf has neither twiddles nor a block number: it is one pass of span butterflies whose legs
// lie span apart, and result r goes back to the slot leg r came from. With R = 5 and span = 12,
// butterfly k = 2 reads complex values 2, 14, 26, 38 and 50 and writes those same indices in dst.
// That keeps it valid in place, which the inverse driver relies on when it runs the leaf last,
// from dst to dst; the forward driver runs it first, from src to dst. The span passed must be the
// transform length divided by R.
#define NXR_PF_OOO_FIXED_LEAF(Real, PC, R)                                                        \
  void NXR_DFT(ownscDftOutOrdFwd_Prime##R##_##PC)(const Real* src, Real* dst, int32_t span) {     \
    NXR_BUILD_NS::prime_factor::out_of_order::fixed_leaf<Real, R, true>(src, dst, span);          \
  }                                                                                               \
  void NXR_DFT(ownscDftOutOrdInv_Prime##R##_##PC)(const Real* src, Real* dst, int32_t span) {     \
    NXR_BUILD_NS::prime_factor::out_of_order::fixed_leaf<Real, R, false>(src, dst, span);         \
  }

// The slot index is the radix itself, and set{} leaves the unnamed slots null: stage[6] or leaf[4]
// is null, which sends the driver to the generic kernel, as does a radix of 14 or more, tested
// before the arrays are indexed. A new fixed radix needs its kernels in the exports and its slot
// here, and its stage twiddles must then hold R - 1 entries a block where the generic stage reads
// R. Radices above 13 also need longer arrays and wider tests in the run class. The lambda is
// called on the spot and only stores function addresses, so the result can initialise a constexpr
// table.
#define NXR_PF_OOO_SET(Real, PC, Dir)                                                             \
  [] {                                                                                            \
    NXR_BUILD_NS::prime_factor::out_of_order::out_of_order_kernels<Real> set{};                   \
    set.stage[2] = NXR_DFT(ownscDftOutOrd##Dir##_Fact2_##PC);                                     \
    set.stage[3] = NXR_DFT(ownscDftOutOrd##Dir##_Fact3_##PC);                                     \
    set.stage[4] = NXR_DFT(ownscDftOutOrd##Dir##_Fact4_##PC);                                     \
    set.stage[5] = NXR_DFT(ownscDftOutOrd##Dir##_Fact5_##PC);                                     \
    set.stage[7] = NXR_DFT(ownscDftOutOrd##Dir##_Fact7_##PC);                                     \
    set.stage[11] = NXR_DFT(ownscDftOutOrd##Dir##_Fact11_##PC);                                   \
    set.stage[13] = NXR_DFT(ownscDftOutOrd##Dir##_Fact13_##PC);                                   \
    set.leaf[3] = NXR_DFT(ownscDftOutOrd##Dir##_Prime3_##PC);                                     \
    set.leaf[5] = NXR_DFT(ownscDftOutOrd##Dir##_Prime5_##PC);                                     \
    set.leaf[7] = NXR_DFT(ownscDftOutOrd##Dir##_Prime7_##PC);                                     \
    set.leaf[11] = NXR_DFT(ownscDftOutOrd##Dir##_Prime11_##PC);                                   \
    set.leaf[13] = NXR_DFT(ownscDftOutOrd##Dir##_Prime13_##PC);                                   \
    set.generic_stage = NXR_DFT(ownscDftOutOrd##Dir##_Fact_##PC);                                 \
    set.generic_leaf = NXR_DFT(ownscDftOutOrd##Dir##_Prime_##PC);                                 \
    return set;                                                                                   \
  }()

// The generic stage passes first = 0, so its twiddles hold radix entries a block and entry 0 is
// skipped: for radix 17, block 3 starts at complex entry 51. Its radix must be 2, 4 or odd, and at
// most 160, the size of the stack buffers. For odd radices work must be aligned for Real and hold
// 2 (radix - 1) of them. The kernel tables are static because the run object keeps a reference.
// For n = 60 as leaf 5 over factors 3 and 4, forward runs the leaf at span 12, factor 4 at span 3
// over 5 blocks, then factor 3 at span 1 over 20; inverse runs the reverse.
#define NXR_PF_OUT_OF_ORDER_EXPORTS(Real, PC, group_limit)                                        \
  extern "C" {                                                                                    \
  NXR_PF_OOO_FIXED_STAGE(Real, PC, 2)                                                             \
  NXR_PF_OOO_FIXED_STAGE(Real, PC, 3)                                                             \
  NXR_PF_OOO_FIXED_STAGE(Real, PC, 4)                                                             \
  NXR_PF_OOO_FIXED_STAGE(Real, PC, 5)                                                             \
  NXR_PF_OOO_FIXED_STAGE(Real, PC, 7)                                                             \
  NXR_PF_OOO_FIXED_STAGE(Real, PC, 11)                                                            \
  NXR_PF_OOO_FIXED_STAGE(Real, PC, 13)                                                            \
  NXR_PF_OOO_FIXED_LEAF(Real, PC, 3)                                                              \
  NXR_PF_OOO_FIXED_LEAF(Real, PC, 5)                                                              \
  NXR_PF_OOO_FIXED_LEAF(Real, PC, 7)                                                              \
  NXR_PF_OOO_FIXED_LEAF(Real, PC, 11)                                                             \
  NXR_PF_OOO_FIXED_LEAF(Real, PC, 13)                                                             \
  void NXR_DFT(ownscDftOutOrdFwd_Fact_##PC)(const Real* src, Real* dst, int32_t radix,            \
                                            int32_t span, int32_t block, const void* dir,         \
                                            const void* twiddles, void* work) {                   \
    NXR_BUILD_NS::prime_factor::out_of_order::stage_block(                                        \
        src, dst, radix, span, block, static_cast<const Real*>(dir),                              \
        static_cast<const Real*>(twiddles), 0, true, static_cast<Real*>(work));                   \
  }                                                                                               \
  void NXR_DFT(ownscDftOutOrdFwd_Prime_##PC)(const Real* src, Real* dst, int32_t radix,           \
                                             int32_t span, const void* dir, void* work) {         \
    NXR_BUILD_NS::prime_factor::out_of_order::leaf_stage(                                         \
        src, dst, radix, span, static_cast<const Real*>(dir), true, static_cast<Real*>(work));    \
  }                                                                                               \
  void NXR_DFT(ownscDftOutOrdInv_Fact_##PC)(const Real* src, Real* dst, int32_t radix,            \
                                            int32_t span, int32_t block, const void* dir,         \
                                            const void* twiddles, void* work) {                   \
    NXR_BUILD_NS::prime_factor::out_of_order::stage_block(                                        \
        src, dst, radix, span, block, static_cast<const Real*>(dir),                              \
        static_cast<const Real*>(twiddles), 0, false, static_cast<Real*>(work));                  \
  }                                                                                               \
  void NXR_DFT(ownscDftOutOrdInv_Prime_##PC)(const Real* src, Real* dst, int32_t radix,           \
                                             int32_t span, const void* dir, void* work) {         \
    NXR_BUILD_NS::prime_factor::out_of_order::leaf_stage(                                         \
        src, dst, radix, span, static_cast<const Real*>(dir), false, static_cast<Real*>(work));   \
  }                                                                                               \
  void NXR_DFT(ownscDftFwd_OutOrd_##PC)(const void* spec, const Real* src, Real* dst,             \
                                        uint8_t* work) {                                          \
    using kernel_set = NXR_BUILD_NS::prime_factor::out_of_order::out_of_order_kernels<Real>;      \
    static constexpr kernel_set kernels = NXR_PF_OOO_SET(Real, PC, Fwd);                          \
    NXR_BUILD_NS::prime_factor::out_of_order::out_of_order_run<Real>(                             \
        *static_cast<const nxr::primitives::dft_spec<Real>*>(spec), kernels, src, dst, work,      \
        group_limit)                                                                              \
        .forward();                                                                               \
  }                                                                                               \
  void NXR_DFT(ownscDftInv_OutOrd_##PC)(const void* spec, const Real* src, Real* dst,             \
                                        uint8_t* work) {                                          \
    using kernel_set = NXR_BUILD_NS::prime_factor::out_of_order::out_of_order_kernels<Real>;      \
    static constexpr kernel_set kernels = NXR_PF_OOO_SET(Real, PC, Inv);                          \
    NXR_BUILD_NS::prime_factor::out_of_order::out_of_order_run<Real>(                             \
        *static_cast<const nxr::primitives::dft_spec<Real>*>(spec), kernels, src, dst, work,      \
        group_limit)                                                                              \
        .inverse();                                                                               \
  }                                                                                               \
  }  // extern "C"

#endif
