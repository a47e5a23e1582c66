// Register arithmetic of the 512-bit in-cache core on split registers (one
// register of real parts, one of imaginary parts): the twiddle product and
// the radix-4 and radix-8 stage butterflies with the association the core
// keeps in every build that carries it, so that the avx512 and avx512_vor
// builds give the same bits; and the 8- and 16-point transforms of the
// first step. Rotations by -i and +i only exchange which register is added
// to which; the sqrt(1/2) rotations are folded into fused multiply-adds.
#ifndef NXR_DFT_FFT_WIDE_BUTTERFLIES_H
#define NXR_DFT_FFT_WIDE_BUTTERFLIES_H

#include <bit>
#include <cstdint>

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide {

template <class V>
using scalar_t = typename simd::lane_traits<V>::scalar;

// sqrt(1/2), cos(pi/8) and sin(pi/8), correctly rounded.
template <class T>
inline T root_half() {
  if constexpr (sizeof(T) == 4)
    return std::bit_cast<float>(std::uint32_t{0x3F3504F3u});
  else
    return std::bit_cast<double>(std::uint64_t{0x3FE6A09E667F3BCDull});
}
template <class T>
inline T cos_pi8() {
  if constexpr (sizeof(T) == 4)
    return std::bit_cast<float>(std::uint32_t{0x3F6C835Eu});
  else
    return 0.92387953251128674;
}
template <class T>
inline T sin_pi8() {
  if constexpr (sizeof(T) == 4)
    return std::bit_cast<float>(std::uint32_t{0x3EC3EF15u});
  else
    return 0.38268343236508978;
}

// x * t (forward) or x * conj(t) (inverse), t = (c, s) with s the stored
// -sin: the rounded product of the real part of t, then one fused step.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void product(V& re, V& im, V c, V s) {
  const V rc = simd::mul(c, re), ic = simd::mul(c, im);
  if constexpr (!Inverse) {
    const V out_re = simd::neg_mul_add(im, s, rc);
    im = simd::mul_add(re, s, ic);
    re = out_re;
  } else {
    const V out_re = simd::mul_add(im, s, rc);
    im = simd::neg_mul_add(re, s, ic);
    re = out_re;
  }
}

// b0 - i b1 (forward) or b0 + i b1 (inverse) into (out_re, out_im), and
// the other sign into (alt_re, alt_im).
template <bool Inverse, class V>
[[gnu::always_inline]] inline void rotate_pair(V b0r, V b0i, V b1r, V b1i, V& minus_re,
                                               V& minus_im, V& plus_re, V& plus_im) {
  if constexpr (!Inverse) {
    minus_re = simd::add(b0r, b1i);
    minus_im = simd::sub(b0i, b1r);
    plus_re = simd::sub(b0r, b1i);
    plus_im = simd::add(b0i, b1r);
  } else {
    minus_re = simd::sub(b0r, b1i);
    minus_im = simd::add(b0i, b1r);
    plus_re = simd::add(b0r, b1i);
    plus_im = simd::sub(b0i, b1r);
  }
}

// Stage butterflies. Input y[k] is slot k (residue rev(k)), already
// multiplied by its twiddle; output m replaces slot m (natural order).
template <bool Inverse, class V>
[[gnu::always_inline]] inline void radix4(V* re, V* im) {
  const V a0r = simd::add(re[0], re[1]), a0i = simd::add(im[0], im[1]);
  const V b0r = simd::sub(re[0], re[1]), b0i = simd::sub(im[0], im[1]);
  const V a1r = simd::add(re[2], re[3]), a1i = simd::add(im[2], im[3]);
  const V b1r = simd::sub(re[2], re[3]), b1i = simd::sub(im[2], im[3]);
  re[0] = simd::add(a0r, a1r);
  im[0] = simd::add(a0i, a1i);
  re[2] = simd::sub(a0r, a1r);
  im[2] = simd::sub(a0i, a1i);
  rotate_pair<Inverse>(b0r, b0i, b1r, b1i, re[1], im[1], re[3], im[3]);
}

template <bool Inverse, class V>
[[gnu::always_inline]] inline void radix8(V* re, V* im) {
  V ar[4], ai[4], br[4], bi[4];
  #pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    ar[q] = simd::add(re[2 * q], re[2 * q + 1]);
    ai[q] = simd::add(im[2 * q], im[2 * q + 1]);
    br[q] = simd::sub(re[2 * q], re[2 * q + 1]);
    bi[q] = simd::sub(im[2 * q], im[2 * q + 1]);
  }
  const V e0r = simd::add(ar[0], ar[1]), e0i = simd::add(ai[0], ai[1]);
  const V e2r = simd::sub(ar[0], ar[1]), e2i = simd::sub(ai[0], ai[1]);
  const V o0r = simd::add(ar[2], ar[3]), o0i = simd::add(ai[2], ai[3]);
  const V o2r = simd::sub(ar[2], ar[3]), o2i = simd::sub(ai[2], ai[3]);
  V e1r, e1i, e3r, e3i, o1r, o1i, o3r, o3i;
  rotate_pair<Inverse>(br[0], bi[0], br[1], bi[1], e1r, e1i, e3r, e3i);
  rotate_pair<Inverse>(br[2], bi[2], br[3], bi[3], o1r, o1i, o3r, o3i);
  const V s1 = simd::add(o1r, o1i), d1 = simd::sub(o1r, o1i);
  const V s3 = simd::add(o3r, o3i), d3 = simd::sub(o3r, o3i);
  const V c = simd::splat<V>(root_half<scalar_t<V>>());
  re[0] = simd::add(e0r, o0r);
  im[0] = simd::add(e0i, o0i);
  re[4] = simd::sub(e0r, o0r);
  im[4] = simd::sub(e0i, o0i);
  if constexpr (!Inverse) {
    re[2] = simd::add(e2r, o2i);
    im[2] = simd::sub(e2i, o2r);
    re[6] = simd::sub(e2r, o2i);
    im[6] = simd::add(e2i, o2r);
    re[1] = simd::mul_add(c, s1, e1r);
    im[1] = simd::neg_mul_add(c, d1, e1i);
    re[5] = simd::neg_mul_add(c, s1, e1r);
    im[5] = simd::mul_add(c, d1, e1i);
    re[3] = simd::neg_mul_add(c, d3, e3r);
    im[3] = simd::neg_mul_add(c, s3, e3i);
    re[7] = simd::mul_add(c, d3, e3r);
    im[7] = simd::mul_add(c, s3, e3i);
  } else {
    re[2] = simd::sub(e2r, o2i);
    im[2] = simd::add(e2i, o2r);
    re[6] = simd::add(e2r, o2i);
    im[6] = simd::sub(e2i, o2r);
    re[1] = simd::mul_add(c, d1, e1r);
    im[1] = simd::mul_add(c, s1, e1i);
    re[5] = simd::neg_mul_add(c, d1, e1r);
    im[5] = simd::neg_mul_add(c, s1, e1i);
    re[3] = simd::neg_mul_add(c, s3, e3r);
    im[3] = simd::mul_add(c, d3, e3i);
    re[7] = simd::mul_add(c, s3, e3r);
    im[7] = simd::neg_mul_add(c, d3, e3i);
  }
}

template <int Radix, bool Inverse, class V>
[[gnu::always_inline]] inline void stage_butterfly(V* re, V* im) {
  if constexpr (Radix == 4)
    radix4<Inverse>(re, im);
  else
    radix8<Inverse>(re, im);
}

// First-step transforms on vertical data: u[m] holds input m of one
// transform per lane; afterwards u[q] holds output q in natural order.

// 8 points: the stage butterfly on the inputs in bit-reversed slot order.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft8_natural(V* re, V* im) {
  V r[8] = {re[0], re[4], re[2], re[6], re[1], re[5], re[3], re[7]};
  V i[8] = {im[0], im[4], im[2], im[6], im[1], im[5], im[3], im[7]};
  radix8<Inverse>(r, i);
  #pragma GCC unroll 8
  for (int q = 0; q < 8; ++q) {
    re[q] = r[q];
    im[q] = i[q];
  }
}

// 16 points, decimation in frequency: sums and differences at distance 8,
// the differences rotated by W16^m (sqrt(1/2), cos(pi/8), sin(pi/8) as
// fused multiply-adds), then an 8-point transform of each half giving the
// even and the odd outputs.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft16_natural(V* re, V* im) {
  using T = scalar_t<V>;
  V ar[8], ai[8], dr[8], di[8];
  #pragma GCC unroll 8
  for (int m = 0; m < 8; ++m) {
    ar[m] = simd::add(re[m], re[m + 8]);
    ai[m] = simd::add(im[m], im[m + 8]);
    dr[m] = simd::sub(re[m], re[m + 8]);
    di[m] = simd::sub(im[m], im[m + 8]);
  }
  // d[m] *= W^m with W = exp(-+2 pi i / 16); sg = -1 forward, +1 inverse
  // for the imaginary part of W.
  const V h = simd::splat<V>(root_half<T>());
  const V c = simd::splat<V>(cos_pi8<T>());
  const V s = simd::splat<V>(sin_pi8<T>());
  // Multiplication of (x, y) by (p, q) written out: p x - q y, p y + q x,
  // for constant p, q >= 0 with the signs of the quadrant applied.
  auto rotate = [](V x, V y, V p, V q, bool neg_q, V& out_re, V& out_im) {
    // (x + i y)(p - i q) when neg_q, else (x + i y)(p + i q).
    if (neg_q) {
      out_re = simd::mul_add(q, y, simd::mul(p, x));
      out_im = simd::neg_mul_add(q, x, simd::mul(p, y));
    } else {
      out_re = simd::neg_mul_add(q, y, simd::mul(p, x));
      out_im = simd::mul_add(q, x, simd::mul(p, y));
    }
  };
  constexpr bool f = !Inverse;  // forward: angles negative
  V xr, xi;
  // m = 1: (c, -+s)
  rotate(dr[1], di[1], c, s, f, xr, xi);
  dr[1] = xr;
  di[1] = xi;
  // m = 2: h (1 -+ i): re = h (x +- y), im = h (y -+ x)
  {
    const V sum = simd::add(dr[2], di[2]), diff = simd::sub(di[2], dr[2]);
    const V sum_i = simd::add(di[2], dr[2]), diff_r = simd::sub(dr[2], di[2]);
    if (f) {
      dr[2] = simd::mul(h, sum);
      di[2] = simd::mul(h, diff);
    } else {
      dr[2] = simd::mul(h, diff_r);
      di[2] = simd::mul(h, sum_i);
    }
  }
  // m = 3: (s, -+c)
  rotate(dr[3], di[3], s, c, f, xr, xi);
  dr[3] = xr;
  di[3] = xi;
  // m = 4: -+i
  {
    const V x = dr[4], y = di[4];
    if (f) {
      dr[4] = y;
      di[4] = simd::neg(x);
    } else {
      dr[4] = simd::neg(y);
      di[4] = x;
    }
  }
  // m = 5: (-s, -+c) = -+i (c -+ ... ): rotate by (s, c) then by -+i... written
  // directly: (x + i y)(-s - i c) forward = (-s x + c y) + i(-s y - c x).
  {
    const V x = dr[5], y = di[5];
    const V sx = simd::mul(s, x), sy = simd::mul(s, y);
    if (f) {
      dr[5] = simd::mul_sub(c, y, sx);
      di[5] = simd::neg(simd::mul_add(c, x, sy));
    } else {
      dr[5] = simd::neg(simd::mul_add(c, y, sx));
      di[5] = simd::mul_sub(c, x, sy);
    }
  }
  // m = 6: h (-1 -+ i): forward re = h (y - x), im = -h (x + y)
  {
    const V x = dr[6], y = di[6];
    const V sum = simd::add(x, y), diff = simd::sub(y, x);
    if (f) {
      dr[6] = simd::mul(h, diff);
      di[6] = simd::neg(simd::mul(h, sum));
    } else {
      dr[6] = simd::neg(simd::mul(h, sum));
      di[6] = simd::mul(h, simd::sub(x, y));
    }
  }
  // m = 7: (-c, -+s): forward (x + i y)(-c - i s) = (-c x + s y) + i(-c y - s x)
  {
    const V x = dr[7], y = di[7];
    const V cx = simd::mul(c, x), cy = simd::mul(c, y);
    if (f) {
      dr[7] = simd::mul_sub(s, y, cx);
      di[7] = simd::neg(simd::mul_add(s, x, cy));
    } else {
      dr[7] = simd::neg(simd::mul_add(s, y, cx));
      di[7] = simd::mul_sub(s, x, cy);
    }
  }
  dft8_natural<Inverse>(ar, ai);
  dft8_natural<Inverse>(dr, di);
  #pragma GCC unroll 8
  for (int p = 0; p < 8; ++p) {
    re[2 * p] = ar[p];
    im[2 * p] = ai[p];
    re[2 * p + 1] = dr[p];
    im[2 * p + 1] = di[p];
  }
}

// The natural-order transform of as many points as a vector has lanes
// (8 doubles or 16 floats), one point a vector in re[m], im[m].
template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft_natural(V* re, V* im) {
  if constexpr (simd::lanes_of<V> == 16)
    dft16_natural<Inverse>(re, im);
  else
    dft8_natural<Inverse>(re, im);
}

// The same transforms on interleaved data, for the first step out of
// place: one register holds (re, im) of L/2 columns, so a 16-point
// transform keeps 16 registers live where the split form keeps 32 (which
// spilled a third of them). Every real and imaginary part is formed
// by the operation, operands and rounding of the split form: a product by
// +1 or -1 inside a fused multiply-add is exact, so fma(b, +-1, a) is the
// split form's a +- b; a product by a negated constant is the negated
// product; and a negated sum stays a sign flip after the fused step, so
// that signed zeros match too.
template <class V>
[[gnu::always_inline]] inline V alternating(scalar_t<V> even, scalar_t<V> odd) {
  if constexpr (simd::lanes_of<V> == 16)
    return _mm512_setr_ps(even, odd, even, odd, even, odd, even, odd, even, odd, even, odd, even, odd,
                          even, odd);
  else
    return _mm512_setr_pd(even, odd, even, odd, even, odd, even, odd);
}

// a + (b.im, -b.re) or a + (-b.im, b.re): a - i b and a + i b.
template <class V>
[[gnu::always_inline]] inline V minus_i_sum(V a, V b) {
  return simd::mul_add(simd::swap_pairs(b), alternating<V>(1, -1), a);
}
template <class V>
[[gnu::always_inline]] inline V plus_i_sum(V a, V b) {
  return simd::mul_add(simd::swap_pairs(b), alternating<V>(-1, 1), a);
}

// radix8 on interleaved slots.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void radix8_pairs(V* v) {
  using T = scalar_t<V>;
  V a[4], b[4];
  #pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    a[q] = simd::add(v[2 * q], v[2 * q + 1]);
    b[q] = simd::sub(v[2 * q], v[2 * q + 1]);
  }
  const V e0 = simd::add(a[0], a[1]), e2 = simd::sub(a[0], a[1]);
  const V o0 = simd::add(a[2], a[3]), o2 = simd::sub(a[2], a[3]);
  // e1, o1 take b0 - i b1 forward (b0 + i b1 inverse), e3, o3 the other.
  const V e1 = Inverse ? plus_i_sum(b[0], b[1]) : minus_i_sum(b[0], b[1]);
  const V e3 = Inverse ? minus_i_sum(b[0], b[1]) : plus_i_sum(b[0], b[1]);
  const V o1 = Inverse ? plus_i_sum(b[2], b[3]) : minus_i_sum(b[2], b[3]);
  const V o3 = Inverse ? minus_i_sum(b[2], b[3]) : plus_i_sum(b[2], b[3]);
  // (re + im, re - im) and (re - im, re + im) of a value: the split form's
  // s and d in either order.
  auto sum_difference = [](V x) { return simd::mul_add(x, alternating<V>(1, -1), simd::swap_pairs(x)); };
  auto difference_sum = [](V x) { return simd::mul_add(simd::swap_pairs(x), alternating<V>(-1, 1), x); };
  const T c = root_half<T>();
  const V cc = simd::splat<V>(c);
  v[0] = simd::add(e0, o0);
  v[4] = simd::sub(e0, o0);
  if constexpr (!Inverse) {
    v[2] = minus_i_sum(e2, o2);
    v[6] = plus_i_sum(e2, o2);
    const V sd1 = sum_difference(o1), ds3 = difference_sum(o3);
    v[1] = simd::mul_add(sd1, alternating<V>(c, -c), e1);
    v[5] = simd::mul_add(sd1, alternating<V>(-c, c), e1);
    v[3] = simd::neg_mul_add(cc, ds3, e3);
    v[7] = simd::mul_add(cc, ds3, e3);
  } else {
    v[2] = plus_i_sum(e2, o2);
    v[6] = minus_i_sum(e2, o2);
    const V ds1 = difference_sum(o1), sd3 = sum_difference(o3);
    v[1] = simd::mul_add(cc, ds1, e1);
    v[5] = simd::neg_mul_add(cc, ds1, e1);
    v[3] = simd::mul_add(sd3, alternating<V>(-c, c), e3);
    v[7] = simd::mul_add(sd3, alternating<V>(c, -c), e3);
  }
}

template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft8_pairs(V* v) {
  V r[8] = {v[0], v[4], v[2], v[6], v[1], v[5], v[3], v[7]};
  radix8_pairs<Inverse>(r);
  #pragma GCC unroll 8
  for (int q = 0; q < 8; ++q) v[q] = r[q];
}

// dft16_natural on interleaved inputs u[m]; afterwards u[q] holds output q.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft16_pairs(V* u) {
  using T = scalar_t<V>;
  V a[8], d[8];
  #pragma GCC unroll 8
  for (int m = 0; m < 8; ++m) {
    a[m] = simd::add(u[m], u[m + 8]);
    d[m] = simd::sub(u[m], u[m + 8]);
  }
  const T h = root_half<T>(), c = cos_pi8<T>(), s = sin_pi8<T>();
  constexpr bool f = !Inverse;
  // m = 1 and 3: p (x, y) then the fused step with q (y, x) signed.
  d[1] = simd::mul_add(simd::swap_pairs(d[1]), f ? alternating<V>(s, -s) : alternating<V>(-s, s),
                       simd::mul(simd::splat<V>(c), d[1]));
  d[3] = simd::mul_add(simd::swap_pairs(d[3]), f ? alternating<V>(c, -c) : alternating<V>(-c, c),
                       simd::mul(simd::splat<V>(s), d[3]));
  // m = 2 and 6: h times a sum and a difference of the parts.
  d[2] = simd::mul(simd::splat<V>(h), f ? simd::mul_add(simd::swap_pairs(d[2]), alternating<V>(1, -1), d[2])
                                        : simd::mul_add(simd::swap_pairs(d[2]), alternating<V>(-1, 1), d[2]));
  d[6] = f ? simd::mul(simd::mul_add(d[6], alternating<V>(-1, 1), simd::swap_pairs(d[6])), alternating<V>(h, -h))
           : simd::mul(simd::mul_add(d[6], alternating<V>(1, -1), simd::swap_pairs(d[6])), alternating<V>(-h, h));
  // m = 4: -+i.
  d[4] = simd::flip_signs(simd::swap_pairs(d[4]), f ? simd::imag_sign_mask(d[4]) : simd::real_sign_mask(d[4]));
  // m = 5 and 7: one part a fused difference, the other a negated fused sum.
  d[5] = simd::flip_signs(simd::mul_add(simd::swap_pairs(d[5]), simd::splat<V>(c),
                                        simd::mul(d[5], f ? alternating<V>(-s, s) : alternating<V>(s, -s))),
                          f ? simd::imag_sign_mask(d[5]) : simd::real_sign_mask(d[5]));
  d[7] = simd::flip_signs(simd::mul_add(simd::swap_pairs(d[7]), simd::splat<V>(s),
                                        simd::mul(d[7], f ? alternating<V>(-c, c) : alternating<V>(c, -c))),
                          f ? simd::imag_sign_mask(d[7]) : simd::real_sign_mask(d[7]));
  dft8_pairs<Inverse>(a);
  dft8_pairs<Inverse>(d);
  #pragma GCC unroll 8
  for (int p = 0; p < 8; ++p) {
    u[2 * p] = a[p];
    u[2 * p + 1] = d[p];
  }
}

}  // namespace wide
}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
