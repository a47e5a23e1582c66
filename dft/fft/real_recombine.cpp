// Real FFT through a half-length complex FFT: N reals read as M = N/2
// complex values z[m] = x[2m] + i x[2m+1] have the spectrum Z; the forward
// recombination turns Z in place into the real spectrum X (complex
// positions 1 .. M-1 of the Perm layout), the inverse turns a real spectrum
// into 2 Z, whose unnormalised inverse FFT gives the unnormalised inverse.
//
// Each step takes a register of consecutive k from the low end and their
// partners M - k from the high end (lanes reversed so that lane i holds
// M - k - i), reads both before writing either, and so also handles the
// middle element k = M/2, which is its own partner.
#include "dft/fft/fft.h"
#include "dft/fft/lane_ops.h"
#include "dft/fft/radix_butterflies.h"
#include "dft/fft/real_recombine_tables.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace {

#if defined(__AVX__)
using f32_vector = simd::f32x8;
using f64_vector = simd::f64x4;
#else
using f32_vector = simd::f32x4;
using f64_vector = simd::f64x2;
#endif

template <class V>
constexpr int lanes = simd::lanes_of<V>;

// Loads and stores of the two sides and the table entries. Every operand
// of a step may hold its lanes in any order as long as all agree (lane i
// of the low side, of the high side and of the entries must belong to the
// same k), and the stores undo that order. The 256-bit forms use the order
// that in-half unpacks and shuffles give (single: k + 0, 1, 4, 5, 2, 3, 6,
// 7; double: k + 0, 2, 1, 3), which spares most lane-crossing permutes.
template <class V>
void load_low(const scalar_of<V>* data, std::int64_t k, V& re, V& im) {
  simd::deinterleave(simd::load<V>(data + 2 * k), simd::load<V>(data + 2 * k + lanes<V>), re, im);
}
template <class V>
void store_low(scalar_of<V>* data, std::int64_t k, V re, V im) {
  V low, high;
  simd::interleave(re, im, low, high);
  simd::store(data + 2 * k, low);
  simd::store(data + 2 * k + lanes<V>, high);
}
// Lane i holds the value at M - k - i.
template <class V>
void load_high(const scalar_of<V>* data, std::int64_t start, V& re, V& im) {
  const V low = simd::load<V>(data + 2 * start), high = simd::load<V>(data + 2 * start + lanes<V>);
  simd::deinterleave(reverse_complex(high), reverse_complex(low), re, im);
}
template <class V>
void store_high(scalar_of<V>* data, std::int64_t start, V re, V im) {
  V low, high;
  simd::interleave(re, im, low, high);
  simd::store(data + 2 * start, reverse_complex(high));
  simd::store(data + 2 * start + lanes<V>, reverse_complex(low));
}

// Table entries first + 1 .. first + lanes as (p0, p1) registers.
inline void load_entries(const double* table, std::int64_t first, simd::f64x2& p0, simd::f64x2& p1) {
  p0 = simd::load<simd::f64x2>(table + 2 * first);
  p1 = simd::load<simd::f64x2>(table + 2 * first + 2);
}
inline void load_entries(const float* table, std::int64_t first, simd::f32x4& p0, simd::f32x4& p1) {
  simd::deinterleave(swap_neighbours(simd::load<simd::f32x4>(table + 2 * first)),
                     swap_neighbours(simd::load<simd::f32x4>(table + 2 * first + 4)), p0, p1);
}

#if defined(__AVX__)
// Single precision, lane i holding k + o(i), o = (0, 1, 4, 5, 2, 3, 6, 7).
template <>
void load_low(const float* data, std::int64_t k, simd::f32x8& re, simd::f32x8& im) {
  deinterleave_within_halves(simd::load<simd::f32x8>(data + 2 * k),
                             simd::load<simd::f32x8>(data + 2 * k + 8), re, im);
}
template <>
void store_low(float* data, std::int64_t k, simd::f32x8 re, simd::f32x8 im) {
  simd::store(data + 2 * k, _mm256_unpacklo_ps(re, im));
  simd::store(data + 2 * k + 8, _mm256_unpackhi_ps(re, im));
}
// Lane i holds M - k - o(i): with the halves of both registers exchanged,
// one in-half shuffle picks the values in falling order.
template <>
void load_high(const float* data, std::int64_t start, simd::f32x8& re, simd::f32x8& im) {
  const simd::f32x8 low = simd::load<simd::f32x8>(data + 2 * start);
  const simd::f32x8 high = simd::load<simd::f32x8>(data + 2 * start + 8);
  const simd::f32x8 high_swapped = _mm256_permute2f128_ps(high, high, 0x01);
  const simd::f32x8 low_swapped = _mm256_permute2f128_ps(low, low, 0x01);
  re = _mm256_shuffle_ps(high_swapped, low_swapped, _MM_SHUFFLE(0, 2, 0, 2));
  im = _mm256_shuffle_ps(high_swapped, low_swapped, _MM_SHUFFLE(1, 3, 1, 3));
}
template <>
void store_high(float* data, std::int64_t start, simd::f32x8 re, simd::f32x8 im) {
  simd::store(data + 2 * start, reverse_complex(_mm256_unpackhi_ps(re, im)));
  simd::store(data + 2 * start + 8, reverse_complex(_mm256_unpacklo_ps(re, im)));
}
// Double precision, lane i holding k + o(i), o = (0, 2, 1, 3).
template <>
void load_low(const double* data, std::int64_t k, simd::f64x4& re, simd::f64x4& im) {
  deinterleave_within_halves(simd::load<simd::f64x4>(data + 2 * k),
                             simd::load<simd::f64x4>(data + 2 * k + 4), re, im);
}
template <>
void store_low(double* data, std::int64_t k, simd::f64x4 re, simd::f64x4 im) {
  simd::store(data + 2 * k, _mm256_unpacklo_pd(re, im));
  simd::store(data + 2 * k + 4, _mm256_unpackhi_pd(re, im));
}
template <>
void load_high(const double* data, std::int64_t start, simd::f64x4& re, simd::f64x4& im) {
  const simd::f64x4 low = simd::load<simd::f64x4>(data + 2 * start);
  const simd::f64x4 high = simd::load<simd::f64x4>(data + 2 * start + 4);
  deinterleave_within_halves(reverse_complex(high), reverse_complex(low), re, im);
}
template <>
void store_high(double* data, std::int64_t start, simd::f64x4 re, simd::f64x4 im) {
  simd::store(data + 2 * start, reverse_complex(_mm256_unpackhi_pd(re, im)));
  simd::store(data + 2 * start + 4, reverse_complex(_mm256_unpacklo_pd(re, im)));
}

// Double entries come in blocks (p0(k), p0(k+1), p1(k), p1(k+1)).
inline void load_entries(const double* table, std::int64_t first, simd::f64x4& p0, simd::f64x4& p1) {
  const simd::f64x4 a = simd::load<simd::f64x4>(table + 2 * first);
  const simd::f64x4 b = simd::load<simd::f64x4>(table + 2 * first + 4);
  const simd::f64x4 even = _mm256_unpacklo_pd(a, b), odd = _mm256_unpackhi_pd(a, b);
  p0 = _mm256_permute2f128_pd(even, odd, 0x20);
  p1 = _mm256_permute2f128_pd(even, odd, 0x31);
}
// Single entries are stored with neighbours swapped (k + 1, k, k + 3, ...).
inline void load_entries(const float* table, std::int64_t first, simd::f32x8& p0, simd::f32x8& p1) {
  const simd::f32x8 a = simd::load<simd::f32x8>(table + 2 * first);
  const simd::f32x8 b = simd::load<simd::f32x8>(table + 2 * first + 8);
  p0 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 2, 0, 2));
  p1 = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 3, 1, 3));
}
#endif

// X[k] = conj Z[M-k] + D (p1 - i p0), D = Z[k] - conj Z[M-k], with the 0.5
// factors inside p0 and p1.
template <class V>
[[gnu::always_inline]] inline void forward_one_level(scalar_of<V>* data, std::int64_t half_count, std::int64_t k, V p0, V p1) {
  const std::int64_t start = half_count - k - lanes<V> + 1;
  V zr, zi, pr, pi;
  load_low(data, k, zr, zi);
  load_high(data, start, pr, pi);
  const V dr = simd::sub(zr, pr), di = simd::add(zi, pi);
  const V ur = simd::mul_add(di, p0, simd::mul(dr, p1));
  const V ui = simd::neg_mul_add(dr, p0, simd::mul(di, p1));
  store_high(data, start, simd::sub(zr, ur), simd::sub(ui, zi));
  store_low(data, k, simd::add(pr, ur), simd::sub(ui, pi));
}

// X[k] = E - i W H, X[M-k] = conj(E + i W H), with E and H the halves of
// the sum and difference of Z[k] and conj Z[M-k].
template <class V>
[[gnu::always_inline]] inline void forward_two_level(scalar_of<V>* data, std::int64_t half_count, std::int64_t k, V wr, V wi) {
  const std::int64_t start = half_count - k - lanes<V> + 1;
  V zr, zi, pr, pi;
  load_low(data, k, zr, zi);
  load_high(data, start, pr, pi);
  const V one_half = simd::splat<V>(scalar_of<V>(0.5));
  const V hpr = simd::mul(one_half, pr), hpi = simd::mul(one_half, pi);
  const V er = simd::mul_add(one_half, zr, hpr), ei = simd::mul_sub(one_half, zi, hpi);
  const V hr = simd::mul_sub(one_half, zr, hpr), hi = simd::mul_add(one_half, zi, hpi);
  const V tr = simd::add(simd::mul(wr, hi), simd::mul(wi, hr));
  const V ti = simd::sub(simd::mul(wi, hi), simd::mul(wr, hr));
  store_high(data, start, simd::sub(er, tr), simd::sub(ti, ei));
  store_low(data, k, simd::add(er, tr), simd::add(ei, ti));
}

// Z'[k] = S + D (p1 + i p0), Z'[M-k] = conj(S - D (p1 + i p0)), S and D the
// sum and difference of X[k] and conj X[M-k].
template <class V>
[[gnu::always_inline]] inline void inverse_block(const scalar_of<V>* source, scalar_of<V>* destination, std::int64_t half_count,
                   std::int64_t k, V p0, V p1) {
  const std::int64_t start = half_count - k - lanes<V> + 1;
  V xr, xi, pr, pi;
  load_low(source, k, xr, xi);
  load_high(source, start, pr, pi);
  const V sr = simd::add(xr, pr), si = simd::sub(xi, pi);
  const V dr = simd::sub(xr, pr), di = simd::add(xi, pi);
  const V vr = simd::neg_mul_add(di, p0, simd::mul(dr, p1));
  const V vi = simd::mul_add(dr, p0, simd::mul(di, p1));
  store_high(destination, start, simd::sub(sr, vr), simd::sub(vi, si));
  store_low(destination, k, simd::add(sr, vr), simd::add(si, vi));
}

// Calls block(k, W.re or p0, W.im or p1) for every register of k = 1 .. M/2,
// with the one-level entries or the fine-coarse products of the two-level
// form.
template <class V, class Block>
void for_each_block(std::int64_t half_count, const scalar_of<V>* table, const Block& block) {
  using T = scalar_of<V>;
  const int real_order = std::countr_zero(static_cast<std::uint64_t>(half_count)) + 1;
  if (!two_level_recombination<T>(real_order)) {
    for (std::int64_t k = 1; k <= half_count / 2; k += lanes<V>) {
      V p0, p1;
      load_entries(table, k - 1, p0, p1);
      block(k, p0, p1);
    }
    return;
  }
  const std::int64_t fine = recombination_fine_count<T>();
  const T* coarse = table + 2 * fine;
  for (std::int64_t q = 0; q < half_count / (2 * fine); ++q) {
    const V cr = simd::splat<V>(coarse[2 * q]), ci = simd::splat<V>(coarse[2 * q + 1]);
    for (std::int64_t r = 1; r <= fine; r += lanes<V>) {
      V fr, fi;
      load_entries(table, r - 1, fr, fi);
      const V wr = simd::sub(simd::mul(fr, cr), simd::mul(fi, ci));
      const V wi = simd::add(simd::mul(fr, ci), simd::mul(fi, cr));
      block(fine * q + r, wr, wi);
    }
  }
}

template <class V>
void forward(scalar_of<V>* data, std::int64_t half_count, const scalar_of<V>* table) {
  const int real_order = std::countr_zero(static_cast<std::uint64_t>(half_count)) + 1;
  if (two_level_recombination<scalar_of<V>>(real_order))
    for_each_block<V>(half_count, table, [&](std::int64_t k, V wr, V wi) {
      forward_two_level(data, half_count, k, wr, wi);
    });
  else
    for_each_block<V>(half_count, table, [&](std::int64_t k, V p0, V p1) {
      forward_one_level(data, half_count, k, p0, p1);
    });
}

template <class V>
void inverse(const scalar_of<V>* source, scalar_of<V>* destination, std::int64_t half_count,
             const scalar_of<V>* table) {
  for_each_block<V>(half_count, table, [&](std::int64_t k, V p0, V p1) {
    inverse_block(source, destination, half_count, k, p0, p1);
  });
}

}  // namespace
}  // namespace fft
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::fft;

extern "C" {

void NXR_DFT(kvqs_cRealRecombine_32f)(float* data, int half_count, const float* table) {
  forward<f32_vector>(data, half_count, table);
}
void NXR_DFT(kvqs_cRealRecombine_64f)(double* data, int half_count, const double* table) {
  forward<f64_vector>(data, half_count, table);
}
void NXR_DFT(kvqs_cCcsRecombine_32f)(const float* source, float* destination, int half_count,
                                     const float* table) {
  inverse<f32_vector>(source, destination, half_count, table);
}
void NXR_DFT(kvqs_cCcsRecombine_64f)(const double* source, double* destination, int half_count,
                                     const double* table) {
  inverse<f64_vector>(source, destination, half_count, table);
}

}  // extern "C"
