// Register-level arithmetic of the in-cache core: the twiddle product, the
// 4- and 8-point butterflies on split (real-part, imaginary-part) registers,
// with the forward and inverse forms chosen at compile time. Rotations by
// -i or +i cost nothing: they only decide which register is added to or
// subtracted from which.
#ifndef NXR_DFT_FFT_RADIX_BUTTERFLIES_H
#define NXR_DFT_FFT_RADIX_BUTTERFLIES_H

#include <bit>
#include <cstdint>

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace fft {

template <class V>
using scalar_of = typename simd::lane_traits<V>::scalar;

// sqrt(1/2) as the radix-8 rotations use it: one unit in the last place
// above the correctly rounded float, one below the correctly rounded
// double. Kept bit for bit so that results match across our builds.
template <class T>
inline T radix8_root_half() {
  if constexpr (sizeof(T) == 4)
    return std::bit_cast<float>(std::uint32_t{0x3F3504F4u});
  else
    return std::bit_cast<double>(std::uint64_t{0x3FE6A09E667F3BCCull});
}

// x * (c + i s), or x * (c - i s) for the inverse, with s the stored -sin:
// one multiplication and one multiply-add per component.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void twiddle_product(V& re, V& im, V c, V s) {
  const V rc = simd::mul(re, c), ic = simd::mul(im, c);
  if constexpr (!Inverse) {
    const V new_re = simd::neg_mul_add(im, s, rc);
    im = simd::mul_add(re, s, ic);
    re = new_re;
  } else {
    const V new_re = simd::mul_add(im, s, rc);
    im = simd::neg_mul_add(re, s, ic);
    re = new_re;
  }
}

// In place: Y0..Y3 (natural order) -> their 4-point DFT.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft4(V* re, V* im) {
  const V ar = simd::add(re[0], re[2]), ai = simd::add(im[0], im[2]);
  const V cr = simd::sub(re[0], re[2]), ci = simd::sub(im[0], im[2]);
  const V br = simd::add(re[1], re[3]), bi = simd::add(im[1], im[3]);
  const V dr = simd::sub(re[1], re[3]), di = simd::sub(im[1], im[3]);
  re[0] = simd::add(ar, br);
  im[0] = simd::add(ai, bi);
  re[2] = simd::sub(ar, br);
  im[2] = simd::sub(ai, bi);
  if constexpr (!Inverse) {  // C - iD and C + iD
    re[1] = simd::add(cr, di);
    im[1] = simd::sub(ci, dr);
    re[3] = simd::sub(cr, di);
    im[3] = simd::add(ci, dr);
  } else {
    re[1] = simd::sub(cr, di);
    im[1] = simd::add(ci, dr);
    re[3] = simd::add(cr, di);
    im[3] = simd::sub(ci, dr);
  }
}

// The odd half of the 8-point DFT below, turned by W8^q (q = 0..3): W8
// and W8^3 are sums and differences of the parts scaled by +-sqrt(1/2).
template <bool Inverse, class V>
[[gnu::always_inline]] inline void turn_odd_half(const V* odd_r, const V* odd_i, V* rr, V* ri) {
  using T = scalar_of<V>;
  const V plus = simd::splat<V>(radix8_root_half<T>());
  const V minus = simd::splat<V>(-radix8_root_half<T>());
  rr[0] = odd_r[0];
  ri[0] = odd_i[0];
  const V p1r = simd::mul(odd_r[1], plus), p1i = simd::mul(odd_i[1], plus);
  const V p3r = simd::mul(odd_r[3], minus), p3i = simd::mul(odd_i[3], minus);
  if constexpr (!Inverse) {
    rr[1] = simd::add(p1r, p1i);
    ri[1] = simd::sub(p1i, p1r);
    rr[2] = odd_i[2];
    ri[2] = simd::neg(odd_r[2]);
    rr[3] = simd::sub(p3r, p3i);
    ri[3] = simd::add(p3i, p3r);
  } else {
    rr[1] = simd::sub(p1r, p1i);
    ri[1] = simd::add(p1i, p1r);
    rr[2] = simd::neg(odd_i[2]);
    ri[2] = odd_r[2];
    rr[3] = simd::add(p3r, p3i);
    ri[3] = simd::sub(p3i, p3r);
  }
}

// In place: Y0..Y7 (natural order) -> their 8-point DFT, as two 4-point
// DFTs over the even and odd inputs joined by a radix-2 step.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void dft8(V* re, V* im) {
  V er[4] = {re[0], re[2], re[4], re[6]}, ei[4] = {im[0], im[2], im[4], im[6]};
  V odd_r[4] = {re[1], re[3], re[5], re[7]}, odd_i[4] = {im[1], im[3], im[5], im[7]};
  dft4<Inverse>(er, ei);
  dft4<Inverse>(odd_r, odd_i);
  V rr[4], ri[4];
  turn_odd_half<Inverse>(odd_r, odd_i, rr, ri);
  #pragma GCC unroll 16
  for (int q = 0; q < 4; ++q) {
    re[q] = simd::add(er[q], rr[q]);
    im[q] = simd::add(ei[q], ri[q]);
    re[q + 4] = simd::sub(er[q], rr[q]);
    im[q + 4] = simd::sub(ei[q], ri[q]);
  }
}

// Outputs q and q + 4 of an 8-point DFT from its even half (er, ei) and
// its odd half turned by turn_odd_half (rr, ri): er + rr and er - rr. The
// quarter turn of term 2 is a swap of parts and a negation, which the
// compiler keeps as an exclusive-or; here it is folded into the sum and
// the difference instead (x + (-y) and x - y round alike, as do x - (-y)
// and x + y): one operation less a butterfly, same bits, avx2 double 512
// to 2048 points 1 to 2 % less time. Only the 256-bit registers take it;
// the 128-bit builds keep the code they were measured with.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void join_radix8_halves(const V* er, const V* ei, const V* odd_r,
                                                      const V* odd_i, const V* rr, const V* ri,
                                                      int q, V& re, V& im, V& re4, V& im4) {
  if (q == 2) {
    // Forward: rr[2] = odd_i[2], ri[2] = -odd_r[2]; inverse: -odd_i[2], odd_r[2].
    re = Inverse ? simd::sub(er[2], odd_i[2]) : simd::add(er[2], odd_i[2]);
    im = Inverse ? simd::add(ei[2], odd_r[2]) : simd::sub(ei[2], odd_r[2]);
    re4 = Inverse ? simd::add(er[2], odd_i[2]) : simd::sub(er[2], odd_i[2]);
    im4 = Inverse ? simd::sub(ei[2], odd_r[2]) : simd::add(ei[2], odd_r[2]);
    return;
  }
  re = simd::add(er[q], rr[q]);
  im = simd::add(ei[q], ri[q]);
  re4 = simd::sub(er[q], rr[q]);
  im4 = simd::sub(ei[q], ri[q]);
}

// The 8-point DFT of legs leg(m, re, im) (m in natural order) with the
// even legs fetched and put through their 4-point DFT before the odd legs
// are fetched, so the sixteen inputs are never all live at once (with every
// leg loaded first, 256-bit butterflies spilled 12 to 14 vectors, this order
// 6); outputs q and q + 4 to out(q, re, im, re4, im4) for q = 0 .. 3. The
// operations are those of dft8.
template <bool Inverse, class V, class Leg, class Out>
[[gnu::always_inline]] inline void dft8_even_first(Leg leg, Out out) {
  V er[4], ei[4];
  #pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) leg(2 * j, er[j], ei[j]);
  dft4<Inverse>(er, ei);
  V odd_r[4], odd_i[4];
  #pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) leg(2 * j + 1, odd_r[j], odd_i[j]);
  dft4<Inverse>(odd_r, odd_i);
  V rr[4], ri[4];
  turn_odd_half<Inverse>(odd_r, odd_i, rr, ri);
  #pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    if constexpr (sizeof(V) == 32) {
      V re, im, re4, im4;
      join_radix8_halves<Inverse>(er, ei, odd_r, odd_i, rr, ri, q, re, im, re4, im4);
      out(q, re, im, re4, im4);
    } else {
      out(q, simd::add(er[q], rr[q]), simd::add(ei[q], ri[q]), simd::sub(er[q], rr[q]),
          simd::sub(ei[q], ri[q]));
    }
  }
}

template <int Radix, bool Inverse, class V>
[[gnu::always_inline]] inline void dft(V* re, V* im) {
  if constexpr (Radix == 4)
    dft4<Inverse>(re, im);
  else
    dft8<Inverse>(re, im);
}

// Bit reversal of small indices (radix legs, lanes).
constexpr int reverse_bits(int value, int bits) {
  int result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1) << (bits - 1 - b);
  return result;
}

constexpr int log2_of(int value) { return value <= 1 ? 0 : 1 + log2_of(value / 2); }

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
