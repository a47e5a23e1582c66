// Radix-4 first pass of the 256-bit double-precision Norm core on
// interleaved data.
//
// A 256-bit register holds two complex doubles, one per 128-bit half, so
// the 4-point butterflies can run on the values as they are loaded: the
// rotation by -i or +i is an in-half swap and a sign flip. The results are
// then split into real and imaginary rows with in-half unpacks and one
// half exchange per pair of rows. Splitting first and transposing split
// rows, the general first pass, costs a third more permutes.
//
// The arithmetic is that of dft4 component for component (x + (-y) and
// x - y round alike), so the results are bit for bit those of
// first_pass_norm<4>.
#ifndef NXR_DFT_FFT_FIRST_PASS_INTERLEAVED_H
#define NXR_DFT_FFT_FIRST_PASS_INTERLEAVED_H

#include <cstdint>

#include "dft/fft/core_passes.h"

namespace NXR_BUILD_NS {
namespace fft {

#if NXR_BUILD_CORE_BITS == 256
template <bool Inverse>
void first_pass_norm_interleaved(const double* source, double* area, std::int64_t count,
                                 const std::int32_t* bitrev) {
  using V = simd::f64x4;
  const std::int64_t leg = count / 4;
  // (0, -0, 0, -0): flips the sign of the imaginary parts.
  const V imaginary_sign = _mm256_setr_pd(0.0, -0.0, 0.0, -0.0);
  for (std::int64_t t = 0; t < count / 16; ++t) {
    const std::int64_t q = bitrev[t] / 2;
    // half 0: butterflies q, q + 1; half 1: q + 2, q + 3.
    V out[2][4];
    #pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      V x[4];
      #pragma GCC unroll 4
      for (int m = 0; m < 4; ++m) x[m] = simd::load<V>(source + 2 * (q + m * leg) + 4 * half);
      const V a = simd::add(x[0], x[2]), c = simd::sub(x[0], x[2]);
      const V b = simd::add(x[1], x[3]), d = simd::sub(x[1], x[3]);
      // (d.im, -d.re) = -i d.
      const V rotated = _mm256_xor_pd(_mm256_permute_pd(d, 0x5), imaginary_sign);
      out[half][0] = simd::add(a, b);
      out[half][2] = simd::sub(a, b);
      out[half][1] = Inverse ? simd::sub(c, rotated) : simd::add(c, rotated);
      out[half][3] = Inverse ? simd::add(c, rotated) : simd::sub(c, rotated);
    }
    // Butterfly q + s lands at 4 (t + rev_2(s) N/16).
    #pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      const V* o = out[half];
      const V re01 = _mm256_unpacklo_pd(o[0], o[1]), re23 = _mm256_unpacklo_pd(o[2], o[3]);
      const V im01 = _mm256_unpackhi_pd(o[0], o[1]), im23 = _mm256_unpackhi_pd(o[2], o[3]);
      #pragma GCC unroll 2
      for (int pair = 0; pair < 2; ++pair) {
        const int s = 2 * half + pair;
        double* group = area + 2 * (4 * t + reverse_bits(s, 2) * leg);
        if (pair == 0) {
          simd::store_aligned(group, _mm256_permute2f128_pd(re01, re23, 0x20));
          simd::store_aligned(group + 4, _mm256_permute2f128_pd(im01, im23, 0x20));
        } else {
          simd::store_aligned(group, _mm256_permute2f128_pd(re01, re23, 0x31));
          simd::store_aligned(group + 4, _mm256_permute2f128_pd(im01, im23, 0x31));
        }
      }
    }
  }
}
#endif

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
