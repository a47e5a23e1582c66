// First pass of the 256-bit single-precision Norm core with its inputs
// gathered by halves.
//
// An iteration handles the butterflies q + s and q + N/8 + s (s = 0 to 7);
// the two of each s land side by side in one eight-value row. Loading four
// values of the first set into the low half of a register and the same
// four of the second set into its high half puts those partners in the
// same lane of the two halves, so after the butterflies a 4 x 4
// transposition inside each half (in-half shuffles only) already gives the
// rows. A full 8 x 8 transposition, with its lane-crossing permutes, is
// not needed; the 128-bit loads into the high halves take its place.
#ifndef NXR_DFT_FFT_FIRST_PASS_HALVES_H
#define NXR_DFT_FFT_FIRST_PASS_HALVES_H

#include <cstdint>

#include "dft/fft/core_passes.h"

namespace NXR_BUILD_NS {
namespace fft {

#if NXR_BUILD_CORE_BITS == 256
// Values [low, low + 4) into the low halves and [high, high + 4) into the
// high halves of (re, im), lanes in value order.
template <class Source>
[[gnu::always_inline]] inline void load_halves(const Source& source, std::int64_t low, std::int64_t high,
                                               simd::f32x8& re, simd::f32x8& im) {
  if constexpr (requires { source.data; }) {
    const float* a = source.data + 2 * low;
    const float* b = source.data + 2 * high;
    const simd::f32x8 first = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a)), _mm_loadu_ps(b), 1);
    const simd::f32x8 second =
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(a + 4)), _mm_loadu_ps(b + 4), 1);
    re = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1));
  } else {
    re = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(source.re_data + low)),
                              _mm_loadu_ps(source.re_data + high), 1);
    im = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(source.im_data + low)),
                              _mm_loadu_ps(source.im_data + high), 1);
  }
}

// 4 x 4 transposition inside each 128-bit half.
[[gnu::always_inline]] inline void transpose_halves(simd::f32x8 (&v)[4]) {
  const simd::f32x8 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
  const simd::f32x8 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
  v[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  v[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  v[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  v[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Same work and results as first_pass_norm<4, Inverse, f32x8>, in one of
// two layouts. Butterfly c lands at working position P = 4 rev(c); each
// iteration pairs eight butterflies c with partners c + Partner, and the
// row of c holds its four results in the low half and its partner's in the
// high half, stored from P.
// - Partner N/8 lands at P + 4: the rows are the usual eight-value groups.
// - Partner N/32 (order 7 and up) lands at P + 16, in the same place of
//   the next span of 16: each row is then one leg of two spans exactly as
//   the span-4 pass takes it, and span4_pass_paired reads the legs with no
//   permutes. P is 32 u + 4 b (b = 0 to 3), and the rows of the two spans
//   at 32 u and 32 u + 16 fill their 32 values' place in leg order. At
//   order 7 the partner bit N/32 = 4 is the one that tells the second set
//   of four butterflies from the first, so that set is taken 8 further on
//   (rev(c + 8) = rev(c) + 2, which lands it where the row formula below
//   puts set 1).
template <bool Inverse, bool Paired, class Source>
void first_pass_norm_halves(Source source, float* area, std::int64_t count, const std::int32_t* bitrev) {
  using V = simd::f32x8;
  const std::int64_t leg = count / 4, part = count / 8;
  const std::int64_t partner = Paired ? count / 32 : count / 8;
  // Order 7 pairs in the 256-bit builds only (core_driver.h).
  const std::int64_t second_set = build::vector_bits == 256 && partner == 4 ? 8 : 4;
  const std::int64_t iterations = count / 64;
  for (std::int64_t t = 0; t < iterations; ++t) {
    // Iteration t writes its rows from 8 t (then N/8 apart), so the rows
    // go out in address order. Unpaired, c = rev(2 t) and P = 8 t. Paired,
    // P = 32 u + 4 b with u = t / 4, b = t % 4 (c = rev(P / 4) has no bit
    // of N/32 set and its partner lands at P + 16), and the rows of the
    // spans at 32 u and 32 u + 16 take the place from 32 u in leg order,
    // row b from 32 u + 8 b = 8 t.
    const std::int64_t q = Paired ? bitrev[8 * (t / 4) + t % 4] / 2 : bitrev[2 * t] / 2;
    const std::int64_t base = 8 * t;
    #pragma GCC unroll 2
    for (int set = 0; set < 2; ++set) {
      V re[4], im[4];
      #pragma GCC unroll 4
      for (int m = 0; m < 4; ++m) {
        const std::int64_t first = q + second_set * set + m * leg;
        load_halves(source, first, first + partner, re[m], im[m]);
      }
      dft4<Inverse>(re, im);
      transpose_halves(re);
      transpose_halves(im);
      #pragma GCC unroll 4
      for (int s = 0; s < 4; ++s) {
        float* group = area + 2 * (base + reverse_bits(4 * set + s, 3) * part);
        simd::store_aligned(group, re[s]);
        simd::store_aligned(group + 8, im[s]);
      }
    }
  }
}

// span4_pass on the paired layout: leg b of the spans at 32 u and
// 32 u + 16 is the row at scalar 64 u + 16 b; results in the usual groups.
template <bool Inverse>
#if NXR_BUILD_VECTOR_BITS == 256
[[gnu::always_inline]] inline
#endif
void span4_pass_paired(float* area, std::int64_t count, const float* twiddles) {
  using V = simd::f32x8;
  V c[3], s[3];
  span4_twiddles(twiddles, c, s);
  for (std::int64_t group = 0; group < count; group += 32) {
    float* a = area + 2 * group;
    // Legs in bit-reversed order 0, 2, 1, 3.
    V re[4] = {simd::load_aligned<V>(a), simd::load_aligned<V>(a + 32), simd::load_aligned<V>(a + 16),
               simd::load_aligned<V>(a + 48)};
    V im[4] = {simd::load_aligned<V>(a + 8), simd::load_aligned<V>(a + 40), simd::load_aligned<V>(a + 24),
               simd::load_aligned<V>(a + 56)};
    #pragma GCC unroll 3
    for (int m = 1; m < 4; ++m) twiddle_product<Inverse>(re[m], im[m], c[m - 1], s[m - 1]);
    dft4<Inverse>(re, im);
    store_span4_legs(a, re, im);
  }
}

// The quarter- and eighth-paired layouts, for the whole-order copies of
// the 256-bit builds. load_halves puts partners N/32 apart into the halves
// of a register with 16-byte inserts from memory (two for every eight
// interleaved values, one for split data): operations of the shuffle
// pipes, as many as the butterflies' additions on interleaved data. Here
// eight consecutive butterflies c to c + 7 of a leg come from 32-byte
// loads alone. Interleaved data are split into real and imaginary parts
// inside the halves (lanes c, c + 1, c + 4, c + 5 | c + 2, c + 3, c + 6,
// c + 7), so the 4 x 4 transposition inside each half leaves butterfly X
// in the low half of its row and X + 2 in the high half (X = c, c + 1,
// c + 4, c + 5); split data keep their lanes in order, which pairs X with
// X + 4 (X = c to c + 3). X + 2 lands N/4 values after X and X + 4 N/8
// values after it, in the same leg of a span of 16 that far on, and the
// span-4 pass takes such two spans together: for the spans at 16 w and
// 16 w + D (w without the bit of D/16), legs 0 and 1 are the rows at
// scalars 32 w and 32 w + 16, legs 2 and 3 the rows at 32 w + 2 D and
// 32 w + 2 D + 16 (each row its eight real parts, then its eight imaginary
// parts). The span-4 pass writes every value where it read its span's
// rows, so the area holds the usual groups afterwards. The blocked route
// keeps the paired layout: its span-4 pass runs block by block, and the two
// spans of a pair may lie in different blocks.
//
// The butterflies' operations are those of first_pass_norm_halves and
// span4_pass_paired, so the results are the same bits.

// D, the distance in values between the two spans of a pair.
template <class Source>
constexpr std::int64_t partner_distance(std::int64_t count) {
  return requires(Source source) { source.data; } ? count / 4 : count / 8;
}

template <bool Inverse, class Source>
void first_pass_norm_quarters(const Source& source, float* area, std::int64_t count,
                              const std::int32_t* bitrev) {
  using V = simd::f32x8;
  constexpr bool interleaved = requires { source.data; };
  const std::int64_t leg = count / 4;
  const std::int64_t partner = 2 * partner_distance<Source>(count);
  for (std::int64_t c = 0; c < leg; c += 8) {
    V re[4], im[4];
    #pragma GCC unroll 4
    for (int m = 0; m < 4; ++m) {
      if constexpr (interleaved) {
        const float* x = source.data + 2 * (c + m * leg);
        deinterleave_within_halves(simd::load<V>(x), simd::load<V>(x + 8), re[m], im[m]);
      } else {
        re[m] = simd::load<V>(source.re_data + c + m * leg);
        im[m] = simd::load<V>(source.im_data + c + m * leg);
      }
    }
    dft4<Inverse>(re, im);
    transpose_halves(re);
    transpose_halves(im);
    // Butterfly c goes to 4 r, r = rev(c): span w = r / 4, leg b = r % 4,
    // the same leg for the four rows; rev(c + i) = r + rev_3(i) N/32, so
    // the rows of c + 1, c + 4, c + 5 (interleaved) lie N, N/4 and 5N/4
    // scalars after row c, those of c + 1, c + 2, c + 3 (split) N, N/2 and
    // 3N/2.
    // The entries are 2 r, never negative: 8 (r - b) + 16 b = 4 e + 8 b.
    const std::uint32_t entry = static_cast<std::uint32_t>(bitrev[c]), b = (entry >> 1) & 3;
    float* row = area + 4 * std::int64_t{entry} + 8 * b + ((b & 2) ? partner - 32 : 0);
    constexpr int later[4] = {0, 4, interleaved ? 1 : 2, interleaved ? 5 : 6};
    #pragma GCC unroll 4
    for (int s = 0; s < 4; ++s) {
      float* place = row + later[s] * (count / 4);
      simd::store_aligned(place, re[s]);
      simd::store_aligned(place + 8, im[s]);
    }
  }
}

// span4_pass_paired on the quarter- or eighth-paired layout; `partner`:
// D in scalars (2 D).
template <bool Inverse>
[[gnu::always_inline]] inline void span4_pass_quarters(float* area, std::int64_t count,
                                                       const float* twiddles,
                                                       std::int64_t partner) {
  using V = simd::f32x8;
  V c[3], s[3];
  span4_twiddles(twiddles, c, s);
  const std::int64_t spans = partner / 32;  // spans of 16 between partners
  for (std::int64_t first = 0; first < count / 16; first += 2 * spans) {
    for (std::int64_t w = first; w < first + spans; ++w) {
      float* a = area + 32 * w;
      float* b = a + partner;
      // Legs in bit-reversed order 0, 2, 1, 3.
      V re[4] = {simd::load_aligned<V>(a), simd::load_aligned<V>(b), simd::load_aligned<V>(a + 16),
                 simd::load_aligned<V>(b + 16)};
      V im[4] = {simd::load_aligned<V>(a + 8), simd::load_aligned<V>(b + 8),
                 simd::load_aligned<V>(a + 24), simd::load_aligned<V>(b + 24)};
      #pragma GCC unroll 3
      for (int m = 1; m < 4; ++m) twiddle_product<Inverse>(re[m], im[m], c[m - 1], s[m - 1]);
      dft4<Inverse>(re, im);
      simd::store_aligned(a, low_halves(re[0], re[1]));
      simd::store_aligned(a + 8, low_halves(im[0], im[1]));
      simd::store_aligned(a + 16, low_halves(re[2], re[3]));
      simd::store_aligned(a + 24, low_halves(im[2], im[3]));
      simd::store_aligned(b, high_halves(re[0], re[1]));
      simd::store_aligned(b + 8, high_halves(im[0], im[1]));
      simd::store_aligned(b + 16, high_halves(re[2], re[3]));
      simd::store_aligned(b + 24, high_halves(im[2], im[3]));
    }
  }
}
#endif

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
