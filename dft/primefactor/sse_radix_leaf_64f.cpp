// The radix-13 first stage (the leaf) of the double-precision engine in the
// SSE builds, sse_radix.h's first_stage_64, in a unit of its own so that
// it is compiled with the instruction scheduling before register
// allocation that the CMakeLists names. Its interleaved butterfly holds the
// six sums, six differences and the first point through all six pairs of
// outputs, past the sixteen registers with the sums it accumulates, and in
// the generated order each pair's products and sums wait on one another:
// scheduled, it runs a few more instructions but 65 (5 | 13), 117 (3 3 |
// 13), 143, 169 and 195 took 5 % less time in sv3, 65 and 117 8 to 10 %
// less in def and sv. The twiddled radix-7, 11 and 13 stages of
// sse_radix_64f.cpp ran up to 10 % slower so and stay as they are.
// Scheduling moves instructions only: the operations and their operands are
// the same, and so are the bits.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/sse_radix.h"

namespace {

using namespace NXR_BUILD_NS::prime_factor::sse_radix;

// The misaligned variants, out of line as sse_radix_64f.cpp keeps its own.
template <bool Inverse>
void misaligned_first(const double* src, int32_t stride, double* dst, int32_t count, int32_t blocks,
                      const int32_t* index) {
  first_stage_64<13, Inverse, false>(src, stride, dst, count, blocks, index);
}

// A first stage with no transforms reads and writes nothing.
template <bool Inverse>
void choose_first(const double* src, int32_t stride, double* dst, int32_t count, int32_t blocks,
                  const int32_t* index) {
  if (count <= 0 || blocks <= 0) return;
  if (aligned16(src) && aligned16(dst))
    first_stage_64<13, Inverse, true>(src, stride, dst, count, blocks, index);
  else misaligned_first<Inverse>(src, stride, dst, count, blocks, index);
}

}  // namespace

extern "C" {

void NXR_DFT(ownscDftFwd_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* index) {
  choose_first<false>(src, stride, dst, count, blocks, index);
}

void NXR_DFT(ownscDftInv_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* index) {
  choose_first<true>(src, stride, dst, count, blocks, index);
}

}  // extern "C"
