// Radix-2 leaf of the double-precision engine: sums and differences of
// inputs count * stride apart, stored as the pair-split pair
// (re y0, re y1, im y0, im y1) that the stages of an even length read. One
// interleave per transform turns the two interleaved results into it. The
// forward and inverse transforms are the same computation.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/prime_factor.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

void leaf_radix2(const double* src, int32_t stride, double* dst, int32_t count, int32_t blocks,
                 const int32_t* idx) {
  using V = simd::f64x2;
  const int64_t step = 2 * int64_t{stride};
  const int64_t half = step * count;
  for (int32_t b = 0; b < blocks; ++b) {
    const double* x = src + 2 * int64_t{idx[b]};
    int32_t j = 0;
#if NXR_BUILD_VECTOR_BITS == 256
    // Two transforms a vector, one per 128-bit half: their two runs are
    // neighbours, so they leave as two whole-vector stores, where the
    // pass above loads them whole.
    using W = simd::f64x4;
    for (; j + 2 <= count; j += 2, x += 2 * step, dst += 8) {
      const W x0 = simd::load_halves(x, x + step);
      const W x1 = simd::load_halves(x + half, x + half + step);
      const W sums = simd::add(x0, x1);
      const W differences = simd::sub(x0, x1);
      const W reals = simd::first_of_pairs(sums, differences);
      const W imags = simd::second_of_pairs(sums, differences);
      simd::store(dst, simd::low_halves(reals, imags));
      simd::store(dst + 4, simd::high_halves(reals, imags));
    }
#endif
    for (; j < count; ++j, x += step, dst += 4) {
      const V x0 = simd::load<V>(x);
      const V x1 = simd::load<V>(x + half);
      V reals, imags;
      simd::interleave(simd::add(x0, x1), simd::sub(x0, x1), reals, imags);
      simd::store(dst, reals);
      simd::store(dst + 2, imags);
    }
  }
}

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_Prime2_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  NXR_BUILD_NS::prime_factor::leaf_radix2(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime2_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  NXR_BUILD_NS::prime_factor::leaf_radix2(src, stride, dst, count, blocks, idx);
}

}  // extern "C"
