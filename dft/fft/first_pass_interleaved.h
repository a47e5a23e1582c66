// First passes of the double-precision Norm core on interleaved data:
// radix 4 in the 256-bit builds, radix 4 and 8 in the 128-bit builds.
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
// UpperZero: legs 2 and 3 (the source's upper half) are known to hold +0
// and are taken from a register (a chirp convolution's zero padding): the
// same operations on the same values.
template <bool Inverse, bool UpperZero = false>
void first_pass_norm_interleaved(const double* source, double* area, std::int64_t count,
                                 const std::int32_t* bitrev) {
  using V = simd::f64x4;
  const std::int64_t leg = count / 4;
  // (0, -0, 0, -0): flips the sign of the imaginary parts.
  const V imaginary_sign = _mm256_setr_pd(0.0, -0.0, 0.0, -0.0);
  const V zero = _mm256_setzero_pd();
  for (std::int64_t t = 0; t < count / 16; ++t) {
    const std::int64_t q = bitrev[t] / 2;
    // half 0: butterflies q, q + 1; half 1: q + 2, q + 3.
    V out[2][4];
    #pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      V x[4];
      #pragma GCC unroll 4
      for (int m = 0; m < 4; ++m)
        x[m] = UpperZero && m >= 2 ? zero : simd::load<V>(source + 2 * (q + m * leg) + 4 * half);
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

#if NXR_BUILD_CORE_BITS == 128
// Radix-4 and radix-8 first passes of the 128-bit double-precision Norm
// core on interleaved data, one complex value per register as loaded.
// The general first pass splits two values into a real and an imaginary
// row, runs two butterflies across the lanes and transposes the results
// back into groups: two shuffles a value. Here a butterfly's inputs are
// used as they come, rotations by -i or +i and by the eighth roots are
// in-register swaps and sign flips, and only the results are paired into
// groups (outputs 2g and 2g + 1 of one butterfly form one group): one
// shuffle a value, plus one a radix-4 and five a radix-8 butterfly. The
// radix-4 pass runs 11 % fewer instructions, the radix-8 pass about as
// many; whole transforms of 128 to 1024 points 2 to 3 % fewer, 1 to 6 %
// faster.
//
// Every component goes through the operations of dft4 and dft8 in their
// order (x + (-y) and x - y round alike, as do x - (-y) and x + y), so the
// results are bit for bit those of first_pass_norm.

// c + rotated and c - rotated, with rotated = -i d: the odd outputs of a
// forward 4-point DFT (the inverse swaps them).
template <bool Inverse>
[[gnu::always_inline]] inline void rotated_pair(simd::f64x2 c, simd::f64x2 d, simd::f64x2& one,
                                                simd::f64x2& three) {
  // (d.im, -d.re) = -i d.
  const simd::f64x2 rotated = simd::flip_signs(simd::swap_pairs(d), simd::imag_sign_mask(d));
  one = Inverse ? simd::sub(c, rotated) : simd::add(c, rotated);
  three = Inverse ? simd::add(c, rotated) : simd::sub(c, rotated);
}

// In place: y0..y3 (natural order, one complex value each) -> their
// 4-point DFT.
template <bool Inverse>
[[gnu::always_inline]] inline void complex_dft4(simd::f64x2* y) {
  const simd::f64x2 a = simd::add(y[0], y[2]), c = simd::sub(y[0], y[2]);
  const simd::f64x2 b = simd::add(y[1], y[3]), d = simd::sub(y[1], y[3]);
  y[0] = simd::add(a, b);
  y[2] = simd::sub(a, b);
  rotated_pair<Inverse>(c, d, y[1], y[3]);
}

// turn_odd_half on one complex value per register: o1 and o3 are scaled by
// +-sqrt(1/2) and turned, o2 is turned by -i (forward) or +i.
template <bool Inverse>
[[gnu::always_inline]] inline void complex_turn_odd_half(simd::f64x2* o) {
  using V = simd::f64x2;
  const V imaginary = simd::imag_sign_mask(o[0]), real = simd::real_sign_mask(o[0]);
  const V p1 = simd::mul(o[1], simd::splat<V>(radix8_root_half<double>()));
  const V p3 = simd::mul(o[3], simd::splat<V>(-radix8_root_half<double>()));
  // Forward: (p1.re + p1.im, p1.im - p1.re), (o2.im, -o2.re),
  // (p3.re - p3.im, p3.im + p3.re); the inverse flips the other parts.
  o[1] = simd::add(p1, simd::flip_signs(simd::swap_pairs(p1), Inverse ? real : imaginary));
  o[2] = simd::flip_signs(simd::swap_pairs(o[2]), Inverse ? real : imaginary);
  o[3] = simd::add(p3, simd::flip_signs(simd::swap_pairs(p3), Inverse ? imaginary : real));
}

// UpperZero: the source's upper half (legs F/2 to F - 1) is known to hold
// +0, which is then taken from a register instead of memory (a chirp
// convolution's zero padding): the same operations on the same values.
template <int F, bool Inverse, bool UpperZero = false>
void first_pass_norm_interleaved(const double* source, double* area, std::int64_t count,
                                 const std::int32_t* bitrev) {
  using V = simd::f64x2;
  constexpr int shift = log2_of(F) - 2;
  const std::int64_t leg = count / F;
  const V zero = simd::splat<V>(0.0);
  const auto load_leg = [&](const double* x, int m) {
    return UpperZero && 2 * m >= F ? zero : simd::load<V>(x + 2 * m * leg);
  };
  for (std::int64_t t = 0; t < count / (4 * F); ++t) {
    const std::int64_t q = bitrev[t << shift] / 2;
    // Butterfly q + s lands at F t + rev_2(s) N/4. Four butterflies a step
    // read whole 64-byte lines of every leg. Two a step read each line in
    // halves a quarter of the pass apart, so once the source outgrows the
    // first-level cache most lines came twice from the second level
    // (2^14 to 2^17 points 3 to 8 % slower, same instructions).
    #pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
      const double* x = source + 2 * (q + s);
      V y[F];
      if constexpr (F == 4) {
        #pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) y[m] = load_leg(x, m);
        complex_dft4<Inverse>(y);
      } else {
        // The order of radix8_butterfly: the even legs through their
        // 4-point DFT before the odd legs are loaded.
        V even[4], odd[4];
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) even[j] = load_leg(x, 2 * j);
        complex_dft4<Inverse>(even);
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) odd[j] = load_leg(x, 2 * j + 1);
        complex_dft4<Inverse>(odd);
        complex_turn_odd_half<Inverse>(odd);
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
          y[j] = simd::add(even[j], odd[j]);
          y[j + 4] = simd::sub(even[j], odd[j]);
        }
      }
      double* group = area + 2 * (F * t + reverse_bits(s, 2) * (count / 4));
      #pragma GCC unroll 4
      for (int g = 0; g < F / 2; ++g) {
        V re, im;
        simd::deinterleave(y[2 * g], y[2 * g + 1], re, im);
        simd::store_aligned(group + 4 * g, re);
        simd::store_aligned(group + 4 * g + 2, im);
      }
    }
  }
}
#endif

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
