// Fixed-radix leaf and twiddled-stage kernels of the interleaved
// single-precision engine: instances of the loop drivers both engines share
// (pf_fixed_loops.h). The stage data of a rest that 4 divides are
// quad-split with a table of butterfly quads; any other rest is
// interleaved with a table of butterfly pairs (behind butterfly 0's slots
// when the rest is odd).
#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_fixed_loops.h"
#include "dft/primefactor/pf_lone_leaf_32f.h"
#include "dft/primefactor/pf_sse_stage_32f.h"

using namespace NXR_BUILD_NS::prime_factor;

namespace {

// The 128-bit builds run short block-split rests and rests of 2 over many
// blocks in loops of their own (pf_sse_stage_32f.h).
template <int P, bool Inverse>
[[gnu::always_inline]] inline void twiddled_stage(const float* src, float* dst, int32_t rest,
                                                  int32_t blocks, const void* twiddles) {
#if NXR_BUILD_VECTOR_BITS == 128
  sse_stage32::stage<P, Inverse>(src, dst, rest, blocks, twiddles);
#else
  fixed::stage<float, P, Inverse>(src, dst, rest, blocks, twiddles);
#endif
}

// The SSE builds run every transform of the odd leaves and the leaf of 6
// two to a vector in the lone form of the leaf tail, then a lone one. The
// split form's four-lane group spills most of its 22 or 26 vectors at 11
// and 13 points and took 750 and 840 instructions for four transforms, two
// pairs in the lone form about 560 and 720; at 3 to 7 points, where the
// group fits the registers, its gathers of each complex value apart, its
// lane transposes and its twice-paid sums still cost a tenth more than
// the pairs (63 = 3 | 3 7 ran 2,410 instructions against 2,194, 45 = 3 |
// 3 5 1,710 against 1,602). Same bits.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void odd_leaf(const float* src, int32_t stride, float* dst,
                                            int32_t count, int32_t blocks, const int32_t* idx) {
#if NXR_BUILD_VECTOR_BITS == 128
  static_assert(lone_leaf32::takes<P>, "the leaf has a lone form");
  if (count <= 0 || blocks <= 0) return;
  fixed::leaf_tail<float, P, Inverse, NXR_BUILD_NS::simd::f32x4>(src, std::ptrdiff_t{stride} * count, dst, idx, stride,
                                                  count, 0, 0, 0, std::ptrdiff_t{blocks} * count);
#else
  fixed::leaf<float, P, Inverse>(src, stride, dst, count, blocks, idx);
#endif
}

}  // namespace

extern "C" {

// Leaf kernels.

void NXR_DFT(ownscDftFwd_Prime2_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 2, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime2_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 2, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime3_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<3, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime3_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<3, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime4_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 4, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime4_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 4, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime5_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<5, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime5_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<5, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime6_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<6, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime6_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<6, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime7_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<7, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime7_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  odd_leaf<7, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime8_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 8, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime8_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 8, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime11_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                       int32_t blocks, const int32_t* idx) {
  odd_leaf<11, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime11_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                       int32_t blocks, const int32_t* idx) {
  odd_leaf<11, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime13_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                       int32_t blocks, const int32_t* idx) {
  odd_leaf<13, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime13_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                       int32_t blocks, const int32_t* idx) {
  odd_leaf<13, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime16_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                       int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 16, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime16_32fc)(const float* src, int32_t stride, float* dst, int32_t count,
                                       int32_t blocks, const int32_t* idx) {
  fixed::leaf<float, 16, true>(src, stride, dst, count, blocks, idx);
}

// Twiddled stages.

void NXR_DFT(ownscDftFwd_Fact3_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  twiddled_stage<3, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact3_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  twiddled_stage<3, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact4_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  twiddled_stage<4, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact4_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  twiddled_stage<4, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact5_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  twiddled_stage<5, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact5_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  twiddled_stage<5, true>(src, dst, rest, blocks, twiddles);
}

// The SSE builds take radices 7, 11 and 13 from sse_radix_32f.cpp.
#if NXR_BUILD_VECTOR_BITS >= 256
void NXR_DFT(ownscDftFwd_Fact7_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed::stage<float, 7, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact7_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed::stage<float, 7, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact11_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed::stage<float, 11, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact11_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed::stage<float, 11, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact13_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed::stage<float, 13, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact13_32fc)(const float* src, float* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed::stage<float, 13, true>(src, dst, rest, blocks, twiddles);
}

#endif
}  // extern "C"
