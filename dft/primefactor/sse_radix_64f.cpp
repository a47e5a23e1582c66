// The radix-7, 11 and 13 kernels of the double-precision engine in the
// SSE builds: the interleaved twiddled stages and the split outermost
// stages (the radix-13 first stage is sse_radix_leaf_64f.cpp's), each
// entry choosing once per call between an aligned and a misaligned
// variant. The loops and the butterflies are
// sse_radix.h's; every variant gives the same bits.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/sse_radix.h"

namespace {

using namespace NXR_BUILD_NS::prime_factor::sse_radix;
using stage_fn = void(const double*, double*, int32_t, int32_t, const void*);
using outer_fn = void(const double*, double*, double*, int32_t, const double*);

// One loop serves odd and even m alike: a complex double fills a 16-byte register by itself, so
// runs of any length m keep the alignment of the first. That is why choose looks at the pointers
// only, where single precision must also sort by m.
template <int P, bool Inverse, bool Aligned>
void stage(const double* src, double* dst, int32_t m, int32_t blocks, const void* tw) {
  // The table arrives untyped and is read as doubles; a single-precision table passed here would
  // be misread without any diagnostic.
  stage_64<P, Inverse, Aligned>(src, dst, m, blocks, static_cast<const double*>(tw));
}

// With real and imaginary parts in separate arrays a 16-byte register holds two doubles of one
// part, so this loop is for even m. Aligned describes re and im; the alignment of src is not
// tested before the call.
template <int P, bool Inverse, bool Aligned>
void pair_outer(const double* src, double* re, double* im, int32_t m, const double* tw) {
  pair_outer_64<P, Inverse, Aligned>(src, re, im, m, tw);
}

// The variants.
constexpr stage_fn* cDftFwd_Fact7_a = stage<7, false, true>;
// Chosen as soon as either src or dst is off a 16-byte boundary.
constexpr stage_fn* cDftFwd_Fact7_m = stage<7, false, false>;
// Direction comes before alignment in the template arguments, and both are plain bools: exchanging
// them gives a valid instance of the wrong kind.
constexpr stage_fn* cDftInv_Fact7_a = stage<7, true, true>;
constexpr stage_fn* cDftInv_Fact7_m = stage<7, true, false>;
constexpr stage_fn* cDftFwd_Fact11_a = stage<11, false, true>;
constexpr stage_fn* cDftFwd_Fact11_m = stage<11, false, false>;
constexpr stage_fn* cDftInv_Fact11_a = stage<11, true, true>;
constexpr stage_fn* cDftInv_Fact11_m = stage<11, true, false>;
constexpr stage_fn* cDftFwd_Fact13_a = stage<13, false, true>;
constexpr stage_fn* cDftFwd_Fact13_m = stage<13, false, false>;
constexpr stage_fn* cDftInv_Fact13_a = stage<13, true, true>;
constexpr stage_fn* cDftInv_Fact13_m = stage<13, true, false>;
// Only the split stages need a lane count in the choice, as their pair loop cannot take odd m.
// Radix 7 has no split stage here.
constexpr outer_fn* crDftFwd_Fact11_2a = pair_outer<11, false, true>;
constexpr outer_fn* crDftFwd_Fact11_2m = pair_outer<11, false, false>;
constexpr outer_fn* crDftInv_Fact11_2a = pair_outer<11, true, true>;
constexpr outer_fn* crDftInv_Fact11_2m = pair_outer<11, true, false>;
constexpr outer_fn* crDftFwd_Fact13_2a = pair_outer<13, false, true>;
constexpr outer_fn* crDftFwd_Fact13_2m = pair_outer<13, false, false>;
constexpr outer_fn* crDftInv_Fact13_2a = pair_outer<13, true, true>;
constexpr outer_fn* crDftInv_Fact13_2m = pair_outer<13, true, false>;

// The stage variants check the contract themselves: m <= 0, negative
// blocks and blocks 0 with odd m do nothing.
template <stage_fn* Aligned, stage_fn* Misaligned>
void choose(const double* src, double* dst, int32_t m, int32_t blocks, const void* tw) {
  (aligned16(src) && aligned16(dst) ? Aligned : Misaligned)(src, dst, m, blocks, tw);
}

// The split outermost stage: a pair variant by the alignment of the output
// arrays for even m, else the element loop.
template <outer_fn* PairAligned, outer_fn* PairMisaligned, int P, bool Inverse>
void choose_outer(const double* src, double* re, double* im, int32_t m, const double* tw) {
  // Checked here, unlike in choose, before the parity test: -2 % 2 is 0, so a negative even m
  // would otherwise be handed to a pair loop.
  if (m <= 0) return;
  // Even m also keeps later runs aligned, since m doubles take 8m bytes: 48 for m = 6, but 56 for
  // m = 7.
  if (m % 2 == 0) {
    (aligned16(re) && aligned16(im) ? PairAligned : PairMisaligned)(src, re, im, m, tw);
    // The pair variant has done the whole stage; falling through would compute it again with the
    // element loop.
    return;
  }
  // Odd m runs entirely element by element: for m = 7 the first six are not paired. The loop has
  // no alignment flag, so the state of re and im does not matter to the choice.
  element_outer_64<P, Inverse>(src, re, im, m, tw);
}

}  // namespace

extern "C" {

void NXR_DFT(ownscDftFwd_Fact7_64fc)(const double* src, double* dst, int32_t m, int32_t blocks,
                                     const void* tw) {
  // The aligned variant comes first. Both arguments have the same type, so reversing them would
  // compile and send misaligned pointers to the aligned loop.
  choose<cDftFwd_Fact7_a, cDftFwd_Fact7_m>(src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftInv_Fact7_64fc)(const double* src, double* dst, int32_t m, int32_t blocks,
                                     const void* tw) {
  choose<cDftInv_Fact7_a, cDftInv_Fact7_m>(src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftFwd_Fact11_64fc)(const double* src, double* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftFwd_Fact11_a, cDftFwd_Fact11_m>(src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftInv_Fact11_64fc)(const double* src, double* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftInv_Fact11_a, cDftInv_Fact11_m>(src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftFwd_Fact13_64fc)(const double* src, double* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftFwd_Fact13_a, cDftFwd_Fact13_m>(src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftInv_Fact13_64fc)(const double* src, double* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftInv_Fact13_a, cDftInv_Fact13_m>(src, dst, m, blocks, tw);
}

// Takes no block count, since the split stage handles one set of m columns per call, and writes
// the real and imaginary parts to two arrays.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact11_64f)(const double* src, double* re, double* im,
                                                 int32_t m, const double* tw) {
  // The radix and direction are given again as 11 and false for the odd-m loop. They must agree
  // with the two constants, or the result would change kind with the parity of m.
  choose_outer<crDftFwd_Fact11_2a, crDftFwd_Fact11_2m, 11, false>(src, re, im, m, tw);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact11_64f)(const double* src, double* re, double* im,
                                                 int32_t m, const double* tw) {
  choose_outer<crDftInv_Fact11_2a, crDftInv_Fact11_2m, 11, true>(src, re, im, m, tw);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact13_64f)(const double* src, double* re, double* im,
                                                 int32_t m, const double* tw) {
  choose_outer<crDftFwd_Fact13_2a, crDftFwd_Fact13_2m, 13, false>(src, re, im, m, tw);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact13_64f)(const double* src, double* re, double* im,
                                                 int32_t m, const double* tw) {
  // Here the flag is true to match the inverse constants; a false would give inverse results for
  // even m and forward ones for odd m.
  choose_outer<crDftInv_Fact13_2a, crDftInv_Fact13_2m, 13, true>(src, re, im, m, tw);
}

}  // extern "C"
