// The radix-7, 11 and 13 stage kernels of the single-precision engine in
// the SSE builds: the interleaved twiddled stages and the split outermost
// stages, each entry choosing once per call among its variants by m and by
// 16-byte alignment. The loops and the butterflies are sse_radix.h's;
// every variant gives the same bits.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/sse_radix.h"

namespace {

using namespace NXR_BUILD_NS::prime_factor::sse_radix;
using stage_fn = void(const float*, float*, int32_t, int32_t, const void*);
using outer_fn = void(const float*, float*, float*, int32_t, const float*);

// Gives the header's four-lane loop the exact stage_fn signature, so that its address can serve as
// a template argument of choose. The Aligned instances may run only once choose has found both src
// and dst on 16-byte boundaries.
template <int P, bool Inverse, bool Aligned>
void quad(const float* src, float* dst, int32_t m, int32_t blocks, const void* tw) {
  // The stage signature leaves the twiddle table untyped; the cast converts and checks nothing, so
  // tw must really point to floats.
  quad_stage_32<P, Inverse, Aligned>(src, dst, m, blocks, static_cast<const float*>(tw));
}

// Serves two roles in choose: with Aligned true it takes even m that is not a multiple of 4, with
// Aligned false it is the general loop for whatever is left. So m = 6 on aligned pointers runs the
// first, and m = 6 on misaligned pointers or m = 7 on any pointers the second.
template <int P, bool Inverse, bool Aligned>
void pairs(const float* src, float* dst, int32_t m, int32_t blocks, const void* tw) {
  pair_stage_32<P, Inverse, Aligned>(src, dst, m, blocks, static_cast<const float*>(tw));
}

// Aligned speaks of re and im alone. choose_outer never tests src, so a true here promises nothing
// about the input's alignment.
template <int P, bool Inverse, bool Aligned>
void quad_outer(const float* src, float* re, float* im, int32_t m, const float* tw) {
  quad_outer_32<P, Inverse, Aligned>(src, re, im, m, tw);
}

// The variants.
constexpr stage_fn* cDftFwd_Fact7_4a = quad<7, false, true>;
// One pointer off its 16-byte boundary is enough to select this variant, even when the other is
// aligned.
constexpr stage_fn* cDftFwd_Fact7_4m = quad<7, false, false>;
// Reached only for m = 2, 6, 10 and so on, since multiples of 4 are taken by the quad variants
// first. The misaligned pair loop has no constant of its own: the entries pass it directly as the
// general loop.
constexpr stage_fn* cDftFwd_Fact7_2a = pairs<7, false, true>;
// The second template argument is the direction and the third the alignment. Every instance has
// the same function type, so swapping the two flags would still compile.
constexpr stage_fn* cDftInv_Fact7_4a = quad<7, true, true>;
constexpr stage_fn* cDftInv_Fact7_4m = quad<7, true, false>;
constexpr stage_fn* cDftInv_Fact7_2a = pairs<7, true, true>;
constexpr stage_fn* cDftFwd_Fact11_4a = quad<11, false, true>;
constexpr stage_fn* cDftFwd_Fact11_4m = quad<11, false, false>;
constexpr stage_fn* cDftFwd_Fact11_2a = pairs<11, false, true>;
constexpr stage_fn* cDftInv_Fact11_4a = quad<11, true, true>;
constexpr stage_fn* cDftInv_Fact11_4m = quad<11, true, false>;
constexpr stage_fn* cDftInv_Fact11_2a = pairs<11, true, true>;
constexpr stage_fn* cDftFwd_Fact13_4a = quad<13, false, true>;
constexpr stage_fn* cDftFwd_Fact13_4m = quad<13, false, false>;
constexpr stage_fn* cDftFwd_Fact13_2a = pairs<13, false, true>;
constexpr stage_fn* cDftInv_Fact13_4a = quad<13, true, true>;
constexpr stage_fn* cDftInv_Fact13_4m = quad<13, true, false>;
constexpr stage_fn* cDftInv_Fact13_2a = pairs<13, true, true>;
// The split stages have no pair constants, because their fallback pair_outer_32 takes no alignment
// flag and is called by radix and direction.
constexpr outer_fn* crDftFwd_Fact11_4a = quad_outer<11, false, true>;
constexpr outer_fn* crDftFwd_Fact11_4m = quad_outer<11, false, false>;
constexpr outer_fn* crDftInv_Fact11_4a = quad_outer<11, true, true>;
constexpr outer_fn* crDftInv_Fact11_4m = quad_outer<11, true, false>;
constexpr outer_fn* crDftFwd_Fact13_4a = quad_outer<13, false, true>;
constexpr outer_fn* crDftFwd_Fact13_4m = quad_outer<13, false, false>;
constexpr outer_fn* crDftInv_Fact13_4a = quad_outer<13, true, true>;
constexpr outer_fn* crDftInv_Fact13_4m = quad_outer<13, true, false>;

// m a multiple of 4: a quad variant by the alignment of both pointers
// (blocks 0 is the final conversion); else the aligned pair loop for even
// m and aligned pointers, or the general loop. Calls outside the contract
// (m <= 0, negative blocks, blocks 0 with m not a multiple of 4) do nothing.
template <stage_fn* QuadAligned, stage_fn* QuadMisaligned, stage_fn* PairAligned, stage_fn* General>
void choose(const float* src, float* dst, int32_t m, int32_t blocks, const void* tw) {
  // The sign test has to come before the remainder test: -4 % 4 is 0, so a negative m could
  // otherwise reach a quad loop. Blocks 0 passes, as the final conversion needs it.
  if (m <= 0 || blocks < 0) return;
  // Tested once for the whole call and for both pointers together; tw is not looked at.
  const bool aligned = aligned16(src) && aligned16(dst);
  if (m % 4 == 0) {
    (aligned ? QuadAligned : QuadMisaligned)(src, dst, m, blocks, tw);
    // Without this return a multiple of 4, being even too, would go on to run a pair loop over the
    // same output.
    return;
  }
  // Odd m goes to the general loop even on aligned pointers: 7 complex floats span 56 bytes, so a
  // run that follows an aligned one starts 8 bytes off, while 6 span 48 and keep the boundary.
  if (m % 2 == 0 && aligned) PairAligned(src, dst, m, blocks, tw);
  else General(src, dst, m, blocks, tw);
}

// The split outermost stage: a quad variant by the alignment of the output
// arrays, else the interleaved loop.
template <outer_fn* QuadAligned, outer_fn* QuadMisaligned, int P, bool Inverse>
void choose_outer(const float* src, float* re, float* im, int32_t m, const float* tw) {
  if (m <= 0) return;
  // In the split arrays m floats take 4m bytes, so with m a multiple of 4 consecutive runs of m
  // keep the alignment of the first.
  if (m % 4 == 0) {
    (aligned16(re) && aligned16(im) ? QuadAligned : QuadMisaligned)(src, re, im, m, tw);
    return;
  }
  // Takes each m that is not a multiple of 4, odd or even, whatever the alignment. P and Inverse
  // must name the same radix and direction as the two quad variants, which the compiler does not
  // check.
  pair_outer_32<P, Inverse>(src, re, im, m, tw);
}

}  // namespace

extern "C" {

void NXR_DFT(ownscDftFwd_Fact7_32fc)(const float* src, float* dst, int32_t m, int32_t blocks,
                                     const void* tw) {
  // The order is aligned quad, misaligned quad, aligned pair, general. All four share one type, so
  // a variant in the wrong slot compiles and would run under conditions it was not built for.
  choose<cDftFwd_Fact7_4a, cDftFwd_Fact7_4m, cDftFwd_Fact7_2a, pairs<7, false, false>>(src, dst, m,
                                                                                       blocks, tw);
}

void NXR_DFT(ownscDftInv_Fact7_32fc)(const float* src, float* dst, int32_t m, int32_t blocks,
                                     const void* tw) {
  choose<cDftInv_Fact7_4a, cDftInv_Fact7_4m, cDftInv_Fact7_2a, pairs<7, true, false>>(src, dst, m,
                                                                                      blocks, tw);
}

void NXR_DFT(ownscDftFwd_Fact11_32fc)(const float* src, float* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftFwd_Fact11_4a, cDftFwd_Fact11_4m, cDftFwd_Fact11_2a, pairs<11, false, false>>(
      src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftInv_Fact11_32fc)(const float* src, float* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftInv_Fact11_4a, cDftInv_Fact11_4m, cDftInv_Fact11_2a, pairs<11, true, false>>(
      src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftFwd_Fact13_32fc)(const float* src, float* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftFwd_Fact13_4a, cDftFwd_Fact13_4m, cDftFwd_Fact13_2a, pairs<13, false, false>>(
      src, dst, m, blocks, tw);
}

void NXR_DFT(ownscDftInv_Fact13_32fc)(const float* src, float* dst, int32_t m, int32_t blocks,
                                      const void* tw) {
  choose<cDftInv_Fact13_4a, cDftInv_Fact13_4m, cDftInv_Fact13_2a, pairs<13, true, false>>(
      src, dst, m, blocks, tw);
}

// Unlike the interleaved stages above, the split entries carry NXR_EXPORT.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact11_32f)(const float* src, float* re, float* im, int32_t m,
                                                 const float* tw) {
  choose_outer<crDftFwd_Fact11_4a, crDftFwd_Fact11_4m, 11, false>(src, re, im, m, tw);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact11_32f)(const float* src, float* re, float* im, int32_t m,
                                                 const float* tw) {
  choose_outer<crDftInv_Fact11_4a, crDftInv_Fact11_4m, 11, true>(src, re, im, m, tw);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact13_32f)(const float* src, float* re, float* im, int32_t m,
                                                 const float* tw) {
  choose_outer<crDftFwd_Fact13_4a, crDftFwd_Fact13_4m, 13, false>(src, re, im, m, tw);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact13_32f)(const float* src, float* re, float* im, int32_t m,
                                                 const float* tw) {
  choose_outer<crDftInv_Fact13_4a, crDftInv_Fact13_4m, 13, true>(src, re, im, m, tw);
}

}  // extern "C"
