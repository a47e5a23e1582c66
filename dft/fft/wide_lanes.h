// Lane moves of the 512-bit core beyond the vector contract: the square
// transposition of the first step (16 x 16 floats, 8 x 8 doubles), written
// with AVX-512 foundation shuffles only so that the avx512_vor build
// compiles the same code.
#ifndef NXR_DFT_FFT_WIDE_LANES_H
#define NXR_DFT_FFT_WIDE_LANES_H

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide {

[[gnu::always_inline]] inline void transpose_square(simd::f64x8 (&v)[8]) { simd::transpose(v); }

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
  #pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    const f32x16 a = u[c], b = u[4 + c], e = u[8 + c], d = u[12 + c];
    const f32x16 ab_low = _mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(1, 0, 1, 0));
    const f32x16 ab_high = _mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(3, 2, 3, 2));
    const f32x16 ed_low = _mm512_shuffle_f32x4(e, d, _MM_SHUFFLE(1, 0, 1, 0));
    const f32x16 ed_high = _mm512_shuffle_f32x4(e, d, _MM_SHUFFLE(3, 2, 3, 2));
    v[c] = _mm512_shuffle_f32x4(ab_low, ed_low, _MM_SHUFFLE(2, 0, 2, 0));
    v[4 + c] = _mm512_shuffle_f32x4(ab_low, ed_low, _MM_SHUFFLE(3, 1, 3, 1));
    v[8 + c] = _mm512_shuffle_f32x4(ab_high, ed_high, _MM_SHUFFLE(2, 0, 2, 0));
    v[12 + c] = _mm512_shuffle_f32x4(ab_high, ed_high, _MM_SHUFFLE(3, 1, 3, 1));
  }
}

}  // namespace wide
}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
