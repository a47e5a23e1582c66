// Fixed-radix leaf and twiddled-stage kernels of the interleaved
// double-precision engine: instances of the loop drivers both engines share
// (pf_fixed_loops.h; the twiddled stages step their loops as pf_stage_64f.h
// says). An odd rest is interleaved with a twiddle row per
// butterfly; an even rest is pair-split with a table of butterfly pairs.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_fixed_loops.h"
#include "dft/primefactor/pf_lone_leaf_64f.h"
#include "dft/primefactor/pf_stage_64f.h"

using namespace NXR_BUILD_NS::prime_factor;

namespace {

// The double leaf of radix P: in the SSE builds every transform takes the
// lone form (pf_lone_leaf_64f.h), in the others the shared loops.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void double_leaf(const double* src, int32_t stride, double* dst,
                                               int32_t count, int32_t blocks, const int32_t* idx) {
#if NXR_BUILD_VECTOR_BITS == 128
  // The test is a constant of P and the call depends on P, so for a radix without a lone form the
  // call to every<P, Inverse> is discarded and never instantiated. A plain if would have to
  // compile it.
  if constexpr (lone_leaf::takes_every<P>) {
    lone_leaf::every<P, Inverse>(src, stride, dst, count, blocks, idx);
    // Without the return the shared leaf below would run as well and write the same transforms to
    // dst a second time.
    return;
  }
#endif
  // Reached for every radix in the wider builds, and in the 128-bit builds only for a radix that
  // takes_every refuses. It stands outside the if constexpr, so it has to compile for every P used
  // here, even where the return above comes first.
  fixed::leaf<double, P, Inverse>(src, stride, dst, count, blocks, idx);
}

}  // namespace

extern "C" {

// Leaf kernels.

void NXR_DFT(ownscDftFwd_Prime3_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  // Radix and direction are template arguments, so the C function itself never switches on either.
  // With count 2, stride 5, one block and idx[0] = 1, transform 0 takes inputs 1, 11 and 21 into
  // slots 0 to 2, and transform 1 takes inputs 6, 16 and 26 into slots 3 to 5.
  double_leaf<3, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime3_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  double_leaf<3, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime4_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  // Four is even, so each transform leaves its results pair-split, which is the layout a stage
  // over a rest of 4 reads.
  double_leaf<4, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime4_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  double_leaf<4, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime5_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  // Five is odd, so the results stay interleaved, and a stage directly above this leaf has the odd
  // rest 5 and reads one twiddle row per butterfly.
  double_leaf<5, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime5_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  double_leaf<5, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime6_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  // Radix 6 has a leaf but no twiddled stage in this file, so these kernels can take it only as
  // the innermost factor.
  double_leaf<6, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime6_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  double_leaf<6, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime7_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  double_leaf<7, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime7_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  double_leaf<7, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime8_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  // With count 3 and blocks 2, block 0 fills slots 0 to 23 and the first transform of block 1
  // starts at slot (1 * 3 + 0) * 8 = 24, so dst has to hold 48 complex values.
  double_leaf<8, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime8_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  double_leaf<8, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime11_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  // Neighbouring inputs of one transform lie count times stride apart. For count 4 and stride 1,
  // input 10 of transform 3 is element idx[b] + 3 + 40.
  double_leaf<11, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime11_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  double_leaf<11, true>(src, stride, dst, count, blocks, idx);
}

// The SSE builds take the radix-13 leaf from sse_radix_64f.cpp.
#if NXR_BUILD_VECTOR_BITS >= 256
void NXR_DFT(ownscDftFwd_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  // Under this guard double_leaf<13> comes down to the shared loops. Dropping the guard would
  // define the symbol both here and in sse_radix_64f.cpp, and the 128-bit build would fail on the
  // duplicate.
  double_leaf<13, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  double_leaf<13, true>(src, stride, dst, count, blocks, idx);
}

#endif
void NXR_DFT(ownscDftFwd_Prime16_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  // Outside the guard again, so every build takes radix 16 from here; in the 128-bit builds
  // takes_every<16> decides which form it runs.
  double_leaf<16, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime16_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  double_leaf<16, true>(src, stride, dst, count, blocks, idx);
}

// Twiddled stages. The SSE builds take radix 5 from pf_scheduled_64fc.cpp
// and radices 7, 11 and 13 from sse_radix_64f.cpp.

void NXR_DFT(ownscDftFwd_Fact3_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  // With rest 5 a block is 15 elements. Butterfly 1 takes elements 1, 6 and 11, multiplies the
  // last two by its twiddles and writes its three results back to 1, 6 and 11.
  fixed64::stage<3, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact3_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<3, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact4_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  // With the even rest 6, butterflies 4 and 5 form the third pair. Each pair has four doubles for
  // each k from 1 to 3, so 12 doubles a pair and 36 for the table.
  fixed64::stage<4, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact4_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<4, true>(src, dst, rest, blocks, twiddles);
}

#if NXR_BUILD_VECTOR_BITS >= 256
// The stages from here to the #endif exist only in builds of 256 bits or more. Moving one out of
// the guard would give the 128-bit builds a second definition of it.
void NXR_DFT(ownscDftFwd_Fact5_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<5, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact5_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<5, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact7_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<7, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact7_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<7, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact11_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed64::stage<11, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact11_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed64::stage<11, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact13_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  // With rest 2 a block is 26 elements and holds a single butterfly pair, whose table is 12
  // twiddles a butterfly, 48 doubles in all.
  fixed64::stage<13, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact13_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed64::stage<13, true>(src, dst, rest, blocks, twiddles);
}

#endif
}  // extern "C"
