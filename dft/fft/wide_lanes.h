// Lane moves of the 512-bit core beyond the vector contract: the square
// transposition of the first step (16 x 16 floats, 8 x 8 doubles), written
// with AVX-512 foundation shuffles only so that the avx512_vor build
// compiles the same code.
#ifndef NXR_DFT_FFT_WIDE_LANES_H
#define NXR_DFT_FFT_WIDE_LANES_H

#include <type_traits>

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide {

// 4 x 4 transposition of the 128-bit blocks of four registers (out_L takes
// block L of a, b, c and d in turn), in two rounds of block shuffles.
template <class V, class Shuffle>
[[gnu::always_inline]] inline void transpose_blocks(V a, V b, V c, V d, V& out0, V& out1, V& out2,
                                                    V& out3, Shuffle shuffle) {
  const V ab_low = shuffle(a, b, std::integral_constant<int, _MM_SHUFFLE(1, 0, 1, 0)>{});
  const V ab_high = shuffle(a, b, std::integral_constant<int, _MM_SHUFFLE(3, 2, 3, 2)>{});
  const V cd_low = shuffle(c, d, std::integral_constant<int, _MM_SHUFFLE(1, 0, 1, 0)>{});
  const V cd_high = shuffle(c, d, std::integral_constant<int, _MM_SHUFFLE(3, 2, 3, 2)>{});
  out0 = shuffle(ab_low, cd_low, std::integral_constant<int, _MM_SHUFFLE(2, 0, 2, 0)>{});
  out1 = shuffle(ab_low, cd_low, std::integral_constant<int, _MM_SHUFFLE(3, 1, 3, 1)>{});
  out2 = shuffle(ab_high, cd_high, std::integral_constant<int, _MM_SHUFFLE(2, 0, 2, 0)>{});
  out3 = shuffle(ab_high, cd_high, std::integral_constant<int, _MM_SHUFFLE(3, 1, 3, 1)>{});
}

// Neighbouring rows are interleaved by doubles, which leaves in block L of
// t[2p] rows 2p, 2p + 1 of column 2L and in block L of t[2p + 1] those of
// column 2L + 1; a block transposition of the even and of the odd ones
// finishes the columns. Written out so that the square stays in registers.
[[gnu::always_inline]] inline void transpose_square(simd::f64x8 (&v)[8]) {
  using simd::f64x8;
  const f64x8 t0 = _mm512_unpacklo_pd(v[0], v[1]), t1 = _mm512_unpackhi_pd(v[0], v[1]);
  const f64x8 t2 = _mm512_unpacklo_pd(v[2], v[3]), t3 = _mm512_unpackhi_pd(v[2], v[3]);
  const f64x8 t4 = _mm512_unpacklo_pd(v[4], v[5]), t5 = _mm512_unpackhi_pd(v[4], v[5]);
  const f64x8 t6 = _mm512_unpacklo_pd(v[6], v[7]), t7 = _mm512_unpackhi_pd(v[6], v[7]);
  auto shuffle = [](f64x8 a, f64x8 b, auto imm) { return _mm512_shuffle_f64x2(a, b, decltype(imm)::value); };
  transpose_blocks(t0, t2, t4, t6, v[0], v[2], v[4], v[6], shuffle);
  transpose_blocks(t1, t3, t5, t7, v[1], v[3], v[5], v[7], shuffle);
}

// Pairs of rows are interleaved by floats, then by pairs of floats, which
// leaves in 128-bit block L of u[4g + c] the rows 4g .. 4g + 3 of column
// 4L + c; a 4 x 4 transposition of 128-bit blocks finishes each column.
[[gnu::always_inline]] inline void transpose_square(simd::f32x16 (&v)[16]) {
  using simd::f32x16;
  f32x16 t[16], u[16];
  #pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    t[2 * i] = _mm512_unpacklo_ps(v[2 * i], v[2 * i + 1]);
    t[2 * i + 1] = _mm512_unpackhi_ps(v[2 * i], v[2 * i + 1]);
  }
  #pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) {
    const __m512d a = _mm512_castps_pd(t[4 * g]), b = _mm512_castps_pd(t[4 * g + 1]);
    const __m512d c = _mm512_castps_pd(t[4 * g + 2]), d = _mm512_castps_pd(t[4 * g + 3]);
    u[4 * g + 0] = _mm512_castpd_ps(_mm512_unpacklo_pd(a, c));
    u[4 * g + 1] = _mm512_castpd_ps(_mm512_unpackhi_pd(a, c));
    u[4 * g + 2] = _mm512_castpd_ps(_mm512_unpacklo_pd(b, d));
    u[4 * g + 3] = _mm512_castpd_ps(_mm512_unpackhi_pd(b, d));
  }
  auto shuffle = [](f32x16 a, f32x16 b, auto imm) { return _mm512_shuffle_f32x4(a, b, decltype(imm)::value); };
  #pragma GCC unroll 4
  for (int c = 0; c < 4; ++c)
    transpose_blocks(u[c], u[4 + c], u[8 + c], u[12 + c], v[c], v[4 + c], v[8 + c], v[12 + c], shuffle);
}

// Interleaved complex values to and from one register of real parts and
// one of imaginary parts: one two-source permutation per register, where
// the contract's general forms take three shuffles each. The core moves
// every value through these on its way in and out.
[[gnu::always_inline]] inline void split_pairs(simd::f64x8 low, simd::f64x8 high, simd::f64x8& re,
                                               simd::f64x8& im) {
  const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
  const __m512i odd = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
  re = _mm512_permutex2var_pd(low, even, high);
  im = _mm512_permutex2var_pd(low, odd, high);
}
[[gnu::always_inline]] inline void split_pairs(simd::f32x16 low, simd::f32x16 high, simd::f32x16& re,
                                               simd::f32x16& im) {
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  re = _mm512_permutex2var_ps(low, even, high);
  im = _mm512_permutex2var_ps(low, odd, high);
}
[[gnu::always_inline]] inline void join_pairs(simd::f64x8 re, simd::f64x8 im, simd::f64x8& low,
                                              simd::f64x8& high) {
  const __m512i first = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
  const __m512i second = _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15);
  low = _mm512_permutex2var_pd(re, first, im);
  high = _mm512_permutex2var_pd(re, second, im);
}
[[gnu::always_inline]] inline void join_pairs(simd::f32x16 re, simd::f32x16 im, simd::f32x16& low,
                                              simd::f32x16& high) {
  const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i second = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  low = _mm512_permutex2var_ps(re, first, im);
  high = _mm512_permutex2var_ps(re, second, im);
}

}  // namespace wide
}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
