// Column stages of the large FFT: radix-4 and radix-8 decimation-in-time
// butterflies over a block of adjacent columns in the block-split layout, so
// one register holds the real parts and one the imaginary parts of a run of
// adjacent butterflies and no lane ever moves. Legs hold their inputs in
// bit-reversed order and outputs go back in natural order.
//
// The last radix-4 stage of a level stores only W^K and W^2K for the first
// half of its butterflies: the second half's K is larger by Lambda/8, so its
// twiddles are W^K * W_8 and W^2K * (-i), derived here from the same record.
//
// Shared by the exported stage kernels (column_stages.cpp) and the large FFT,
// which runs its first and last stages on the rows in place. Internal to the
// large FFT's files.
#ifndef NXR_DFT_FFT_COLUMN_STAGES_H
#define NXR_DFT_FFT_COLUMN_STAGES_H

#include <bit>
#include <cstdint>

#include "dft/fft/large_fft.h"
#include "dft/fft/large_lanes.h"

// The complex-pair template below takes vector types as arguments, which
// drops their alignment attributes; nothing here depends on them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace large {
namespace {

using namespace simd;

template <class T>
struct eighth_root;
// sqrt(1/2) correctly rounded, and its negative.
template <>
struct eighth_root<float> {
  static float plus() { return std::bit_cast<float>(0x3F3504F3u); }
  static float minus() { return std::bit_cast<float>(0xBF3504F3u); }
};
template <>
struct eighth_root<double> {
  static double plus() { return std::bit_cast<double>(0x3FE6A09E667F3BCDull); }
  static double minus() { return std::bit_cast<double>(0xBFE6A09E667F3BCDull); }
};

template <class V>
struct cv {
  V re, im;
};

template <class V>
inline cv<V> operator+(cv<V> a, cv<V> b) { return {add(a.re, b.re), add(a.im, b.im)}; }
template <class V>
inline cv<V> operator-(cv<V> a, cv<V> b) { return {sub(a.re, b.re), sub(a.im, b.im)}; }

// x * (c + i s) forward, x * (c - i s) inverse: one product and one fused
// operation per component where the build fuses.
template <bool Inverse, class V>
inline cv<V> twiddle(cv<V> x, V c, V s) {
  if constexpr (!Inverse)
    return {mul_sub(x.re, c, mul(x.im, s)), mul_add(x.im, c, mul(x.re, s))};
  else
    return {mul_add(x.re, c, mul(x.im, s)), mul_sub(x.im, c, mul(x.re, s))};
}

// Rotation by -i forward, +i inverse.
template <bool Inverse, class V>
inline cv<V> rotate_quarter(cv<V> x) {
  if constexpr (!Inverse)
    return {x.im, neg(x.re)};
  else
    return {neg(x.im), x.re};
}

// Rotations by W_8 and W_8^3 (conjugated when inverse) with the constants
// +sqrt(1/2) (plus) and -sqrt(1/2) (minus).
template <bool Inverse, class V>
inline cv<V> rotate_eighth(cv<V> p, V plus, V minus) {
  if constexpr (!Inverse)
    return {mul_add(p.re, plus, mul(p.im, plus)), mul_add(p.im, plus, mul(p.re, minus))};
  else
    return {mul_add(p.re, plus, mul(p.im, minus)), mul_add(p.im, plus, mul(p.re, plus))};
}
template <bool Inverse, class V>
inline cv<V> rotate_three_eighths(cv<V> p, V plus, V minus) {
  if constexpr (!Inverse)
    return {mul_add(p.re, minus, mul(p.im, plus)), mul_add(p.im, minus, mul(p.re, minus))};
  else
    return {mul_add(p.re, minus, mul(p.im, minus)), mul_add(p.re, plus, mul(p.im, minus))};
}

// Slot i (1-based) of a twiddle record of w cosines and w sines a slot.
template <class T>
inline void twiddle_slot(const T* record, int i, lane_vector<T>& c, lane_vector<T>& s) {
  constexpr int w = group_lanes<T>;
  c = load<lane_vector<T>>(record + (i - 1) * 2 * w);
  s = load<lane_vector<T>>(record + (i - 1) * 2 * w + w);
}

// The work block in the block-split layout: the run of w values starting at
// value index v (a multiple of w) holds its real parts at 2v and its
// imaginary parts w reals later.
template <class T>
struct block_values {
  using V = lane_vector<T>;
  static constexpr int w = group_lanes<T>;
  T* data;
  cv<V> get(int64_t v) const { return {load<V>(data + 2 * v), load<V>(data + 2 * v + w)}; }
  void put(int64_t v, cv<V> x) const {
    store(data + 2 * v, x.re);
    store(data + 2 * v + w, x.im);
  }
};

// How a block's values sit in the array's rows.
enum class row_form {
  block_split,   // interleaved array whose rows are block-split (the core's output)
  interleaving,  // interleaved array, written as (re, im) pairs: the last write-back
  split,         // separate arrays of real and imaginary parts
};

// A block of 2^width_shift adjacent columns left in place in the rows:
// value v of the block is column v mod width of row v / width, rows stride
// values apart. re (and im for split rows) point at the block's first
// column of row 0. The first stage reads its legs through this and the last
// stage writes its results through it, so the block is copied neither in
// nor out.
template <class T, row_form Form>
struct row_values {
  using V = lane_vector<T>;
  static constexpr int w = group_lanes<T>;
  T* re;
  T* im;
  int64_t stride;
  int width_shift;
  int64_t position(int64_t v) const { return (v >> width_shift) * stride + (v & ((int64_t{1} << width_shift) - 1)); }
  cv<V> get(int64_t v) const {
    const int64_t p = position(v);
    if constexpr (Form == row_form::split)
      return {load<V>(re + p), load<V>(im + p)};
    else
      return {load<V>(re + 2 * p), load<V>(re + 2 * p + w)};
  }
  void put(int64_t v, cv<V> x) const {
    const int64_t p = position(v);
    if constexpr (Form == row_form::split) {
      store(re + p, x.re);
      store(im + p, x.im);
    } else if constexpr (Form == row_form::interleaving) {
      V low, high;
      interleave(x.re, x.im, low, high);
      store(re + 2 * p, low);
      store(re + 2 * p + w, high);
    } else {
      store(re + 2 * p, x.re);
      store(re + 2 * p + w, x.im);
    }
  }
};

// The radix-4 butterfly on twiddled inputs z0..z3, outputs in natural order.
template <bool Inverse, class V>
inline void dft4(cv<V> z0, cv<V> z1, cv<V> z2, cv<V> z3, cv<V>& y0, cv<V>& y1, cv<V>& y2, cv<V>& y3) {
  const cv<V> sum02 = z0 + z2, difference02 = z0 - z2;
  const cv<V> sum13 = z1 + z3;
  const cv<V> rotated13 = rotate_quarter<Inverse>(z1 - z3);
  y0 = sum02 + sum13;
  y2 = sum02 - sum13;
  y1 = difference02 + rotated13;
  y3 = difference02 - rotated13;
}

// Each stage reads its inputs through in and writes its outputs through out:
// the work block for both, or the rows for the first stage's inputs and the
// last stage's outputs. The arithmetic is the same either way.
template <class T, bool Inverse, class In, class Out>
void radix4_stage(In in, Out out, int o, int t, const T* twiddles) {
  using V = lane_vector<T>;
  constexpr int w = group_lanes<T>;
  if (t == 1) {
    // Last stage: two stored twiddles for the first half, derived ones for
    // the second half.
    const V plus = splat<V>(eighth_root<T>::plus());
    const int half = o / 2;
    for (int k = 0; k < o; k += w) {
      const bool second = k >= half;
      const T* record = twiddles + static_cast<int64_t>((second ? k - half : k) / w) * 4 * w;
      V c1, s1, c2, s2;
      twiddle_slot<T>(record, 1, c1, s1);
      twiddle_slot<T>(record, 2, c2, s2);
      if (second) {
        const V c1_turned = mul(add(c1, s1), plus);
        const V s1_turned = mul(sub(s1, c1), plus);
        c1 = c1_turned;
        s1 = s1_turned;
        const V c2_turned = s2;
        s2 = neg(c2);
        c2 = c2_turned;
      }
      const cv<V> x0 = in.get(k), x1 = in.get(k + o);
      const cv<V> x2 = in.get(k + 2 * static_cast<int64_t>(o)), x3 = in.get(k + 3 * static_cast<int64_t>(o));
      const cv<V> a = twiddle<Inverse>(x1, c2, s2);
      const cv<V> v = twiddle<Inverse>(x3, c2, s2);
      const cv<V> p = twiddle<Inverse>(x2 + v, c1, s1);
      const cv<V> d = rotate_quarter<Inverse>(twiddle<Inverse>(x2 - v, c1, s1));
      const cv<V> sum = x0 + a, difference = x0 - a;
      out.put(k, sum + p);
      out.put(k + 2 * static_cast<int64_t>(o), sum - p);
      out.put(k + o, difference + d);
      out.put(k + 3 * static_cast<int64_t>(o), difference - d);
    }
    return;
  }
  for (int group = 0; group < t; ++group) {
    const int64_t base = static_cast<int64_t>(group) * 4 * o;
    const T* record = twiddles;
    for (int k = 0; k < o; k += w, record += 3 * 2 * w) {
      V c, s;
      const cv<V> z0 = in.get(base + k);
      twiddle_slot<T>(record, 2, c, s);
      const cv<V> z2 = twiddle<Inverse>(in.get(base + o + k), c, s);
      twiddle_slot<T>(record, 1, c, s);
      const cv<V> z1 = twiddle<Inverse>(in.get(base + 2 * o + k), c, s);
      twiddle_slot<T>(record, 3, c, s);
      const cv<V> z3 = twiddle<Inverse>(in.get(base + 3 * o + k), c, s);
      cv<V> y0, y1, y2, y3;
      dft4<Inverse>(z0, z1, z2, z3, y0, y1, y2, y3);
      out.put(base + k, y0);
      out.put(base + o + k, y1);
      out.put(base + 2 * o + k, y2);
      out.put(base + 3 * o + k, y3);
    }
  }
}

template <class T, bool Inverse, class In, class Out>
void radix8_stage(In in, Out out, int o, int t, const T* twiddles) {
  using V = lane_vector<T>;
  constexpr int w = group_lanes<T>;
  // Leg b holds input rev3(b).
  static constexpr int reversed[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const V plus = splat<V>(eighth_root<T>::plus());
  const V minus = splat<V>(eighth_root<T>::minus());
  for (int group = 0; group < t; ++group) {
    const int64_t base = static_cast<int64_t>(group) * 8 * o;
    const T* record = twiddles;
    for (int k = 0; k < o; k += w, record += 7 * 2 * w) {
      cv<V> z[8];
      z[0] = in.get(base + k);
      // Unrolled, so that the legs' slots are constants and z stays in
      // registers rather than going through the stack.
      #pragma GCC unroll 8
      for (int b = 1; b < 8; ++b) {
        V c, s;
        twiddle_slot<T>(record, reversed[b], c, s);
        z[reversed[b]] = twiddle<Inverse>(in.get(base + b * static_cast<int64_t>(o) + k), c, s);
      }
      cv<V> e0, e1, e2, e3, d0, d1, d2, d3;
      dft4<Inverse>(z[0], z[2], z[4], z[6], e0, e1, e2, e3);
      dft4<Inverse>(z[1], z[3], z[5], z[7], d0, d1, d2, d3);
      d1 = rotate_eighth<Inverse>(d1, plus, minus);
      d2 = rotate_quarter<Inverse>(d2);
      d3 = rotate_three_eighths<Inverse>(d3, plus, minus);
      out.put(base + k, e0 + d0);
      out.put(base + 4 * static_cast<int64_t>(o) + k, e0 - d0);
      out.put(base + o + k, e1 + d1);
      out.put(base + 5 * static_cast<int64_t>(o) + k, e1 - d1);
      out.put(base + 2 * static_cast<int64_t>(o) + k, e2 + d2);
      out.put(base + 6 * static_cast<int64_t>(o) + k, e2 - d2);
      out.put(base + 3 * static_cast<int64_t>(o) + k, e3 + d3);
      out.put(base + 7 * static_cast<int64_t>(o) + k, e3 - d3);
    }
  }
}

}  // namespace
}  // namespace large
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
