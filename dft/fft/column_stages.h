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

#include <algorithm>
#include <bit>
#include <cstdint>
#include <type_traits>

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
// imaginary parts w reals later. A stage reads and writes through legs: the
// values from a leg's start on, contiguous for run values.
template <class T>
struct block_values {
  using V = lane_vector<T>;
  static constexpr int w = group_lanes<T>;
  struct leg_values {
    T* at;
    cv<V> get(int64_t k) const { return {load<V>(at + 2 * k), load<V>(at + 2 * k + w)}; }
    void put(int64_t k, cv<V> x) const {
      store(at + 2 * k, x.re);
      store(at + 2 * k + w, x.im);
    }
  };
  T* data;
  int64_t run() const { return INT64_MAX; }
  leg_values leg(int64_t start) const { return {data + 2 * start}; }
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
// nor out. Runs are one row's columns.
template <class T, row_form Form>
struct row_values {
  using V = lane_vector<T>;
  static constexpr int w = group_lanes<T>;
  struct leg_values {
    T* re;
    T* im;
    cv<V> get(int64_t k) const {
      if constexpr (Form == row_form::split)
        return {load<V>(re + k), load<V>(im + k)};
      else
        return {load<V>(re + 2 * k), load<V>(re + 2 * k + w)};
    }
    void put(int64_t k, cv<V> x) const {
      if constexpr (Form == row_form::split) {
        store(re + k, x.re);
        store(im + k, x.im);
      } else if constexpr (Form == row_form::interleaving) {
        V low, high;
        interleave(x.re, x.im, low, high);
        store(re + 2 * k, low);
        store(re + 2 * k + w, high);
      } else {
        store(re + 2 * k, x.re);
        store(re + 2 * k + w, x.im);
      }
    }
  };
  T* re;
  T* im;
  int64_t stride;
  int width_shift;
  int64_t run() const { return int64_t{1} << width_shift; }
  // start: a multiple of the run.
  leg_values leg(int64_t start) const {
    const int64_t p = (start >> width_shift) * stride;
    if constexpr (Form == row_form::split)
      return {re + p, im + p};
    else
      return {re + 2 * p, nullptr};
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
  const int64_t span = std::min<int64_t>({o, in.run(), out.run()});
  if (t == 1) {
    // Last stage: two stored twiddles for the first half, derived ones for
    // the second half.
    const V plus = splat<V>(eighth_root<T>::plus());
    const int half = o / 2;
    // Runs never straddle the halves: a whole run of the rows or, on the
    // block, one half (or one group of w when a half is not whole groups).
    const int64_t run = half % w == 0 ? std::min<int64_t>(span, half) : w;
    for (int64_t start = 0; start < o; start += run) {
      const auto x0_leg = in.leg(start), x1_leg = in.leg(start + o);
      const auto x2_leg = in.leg(start + 2 * static_cast<int64_t>(o)), x3_leg = in.leg(start + 3 * static_cast<int64_t>(o));
      const auto y0_leg = out.leg(start), y1_leg = out.leg(start + o);
      const auto y2_leg = out.leg(start + 2 * static_cast<int64_t>(o)), y3_leg = out.leg(start + 3 * static_cast<int64_t>(o));
      const bool second_half = start >= half;
      const T* first_record = twiddles + ((second_half ? start - half : start) / w) * 4 * w;
      // One loop per half, so the choice of twiddles is made once a run.
      const auto butterflies = [&](auto half_tag) {
        constexpr bool second = decltype(half_tag)::value;
        const T* record = first_record;
        for (int64_t c = 0; c < run; c += w, record += 4 * w) {
          V c1, s1, c2, s2;
          twiddle_slot<T>(record, 1, c1, s1);
          twiddle_slot<T>(record, 2, c2, s2);
          if constexpr (second) {
            const V c1_turned = mul(add(c1, s1), plus);
            const V s1_turned = mul(sub(s1, c1), plus);
            c1 = c1_turned;
            s1 = s1_turned;
            const V c2_turned = s2;
            s2 = neg(c2);
            c2 = c2_turned;
          }
          const cv<V> x0 = x0_leg.get(c), x1 = x1_leg.get(c);
          const cv<V> x2 = x2_leg.get(c), x3 = x3_leg.get(c);
          const cv<V> a = twiddle<Inverse>(x1, c2, s2);
          const cv<V> v = twiddle<Inverse>(x3, c2, s2);
          const cv<V> p = twiddle<Inverse>(x2 + v, c1, s1);
          const cv<V> d = rotate_quarter<Inverse>(twiddle<Inverse>(x2 - v, c1, s1));
          const cv<V> sum = x0 + a, difference = x0 - a;
          y0_leg.put(c, sum + p);
          y2_leg.put(c, sum - p);
          y1_leg.put(c, difference + d);
          y3_leg.put(c, difference - d);
        }
      };
      if (second_half)
        butterflies(std::true_type{});
      else
        butterflies(std::false_type{});
    }
    return;
  }
  for (int group = 0; group < t; ++group) {
    const int64_t base = static_cast<int64_t>(group) * 4 * o;
    const T* record = twiddles;
    for (int64_t start = 0; start < o; start += span) {
      const int64_t at = base + start;
      const auto x0_leg = in.leg(at), x1_leg = in.leg(at + o);
      const auto x2_leg = in.leg(at + 2 * static_cast<int64_t>(o)), x3_leg = in.leg(at + 3 * static_cast<int64_t>(o));
      const auto y0_leg = out.leg(at), y1_leg = out.leg(at + o);
      const auto y2_leg = out.leg(at + 2 * static_cast<int64_t>(o)), y3_leg = out.leg(at + 3 * static_cast<int64_t>(o));
      for (int64_t k = 0; k < span; k += w, record += 3 * 2 * w) {
        V c, s;
        const cv<V> z0 = x0_leg.get(k);
        twiddle_slot<T>(record, 2, c, s);
        const cv<V> z2 = twiddle<Inverse>(x1_leg.get(k), c, s);
        twiddle_slot<T>(record, 1, c, s);
        const cv<V> z1 = twiddle<Inverse>(x2_leg.get(k), c, s);
        twiddle_slot<T>(record, 3, c, s);
        const cv<V> z3 = twiddle<Inverse>(x3_leg.get(k), c, s);
        cv<V> y0, y1, y2, y3;
        dft4<Inverse>(z0, z1, z2, z3, y0, y1, y2, y3);
        y0_leg.put(k, y0);
        y1_leg.put(k, y1);
        y2_leg.put(k, y2);
        y3_leg.put(k, y3);
      }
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
  const int64_t span = std::min<int64_t>({o, in.run(), out.run()});
  for (int group = 0; group < t; ++group) {
    const int64_t base = static_cast<int64_t>(group) * 8 * o;
    const T* record = twiddles;
    for (int64_t start = 0; start < o; start += span) {
      const int64_t at = base + start;
      decltype(in.leg(0)) x_leg[8];
      decltype(out.leg(0)) y_leg[8];
      #pragma GCC unroll 8
      for (int b = 0; b < 8; ++b) {
        x_leg[b] = in.leg(at + b * static_cast<int64_t>(o));
        y_leg[b] = out.leg(at + b * static_cast<int64_t>(o));
      }
      for (int64_t k = 0; k < span; k += w, record += 7 * 2 * w) {
        cv<V> z[8];
        z[0] = x_leg[0].get(k);
        // Unrolled, so that the legs' slots are constants and z stays in
        // registers rather than going through the stack.
        #pragma GCC unroll 8
        for (int b = 1; b < 8; ++b) {
          V c, s;
          twiddle_slot<T>(record, reversed[b], c, s);
          z[reversed[b]] = twiddle<Inverse>(x_leg[b].get(k), c, s);
        }
        cv<V> e0, e1, e2, e3, d0, d1, d2, d3;
        dft4<Inverse>(z[0], z[2], z[4], z[6], e0, e1, e2, e3);
        dft4<Inverse>(z[1], z[3], z[5], z[7], d0, d1, d2, d3);
        d1 = rotate_eighth<Inverse>(d1, plus, minus);
        d2 = rotate_quarter<Inverse>(d2);
        d3 = rotate_three_eighths<Inverse>(d3, plus, minus);
        y_leg[0].put(k, e0 + d0);
        y_leg[4].put(k, e0 - d0);
        y_leg[1].put(k, e1 + d1);
        y_leg[5].put(k, e1 - d1);
        y_leg[2].put(k, e2 + d2);
        y_leg[6].put(k, e2 - d2);
        y_leg[3].put(k, e3 + d3);
        y_leg[7].put(k, e3 - d3);
      }
    }
  }
}

}  // namespace
}  // namespace large
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
