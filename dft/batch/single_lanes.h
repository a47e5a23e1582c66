// The lane-pair contract of the single-precision batch engine's generated
// kernels and twiddle passes (tools/codegen/families/batchsingle.py): a
// 128-bit vector holds two complex floats of one transform, and a point
// moves as one 8-byte unit into or out of one half, so a transform of odd
// length is never read or written past its last point.
#ifndef NXR_DFT_BATCH_SINGLE_LANES_H
#define NXR_DFT_BATCH_SINGLE_LANES_H

#include <cstdint>
#include <type_traits>

#include "common/simd.h"
#include "dft/batch/single_kernels.h"
#include "dft/batch/step_point.h"

namespace NXR_BUILD_NS::batch::single::kernels {

using V = simd::f32x4;

inline V load_point(const void* p) { return _mm_castpd_ps(simd::load_low_half(p)); }
inline V load_high_point(V v, const void* p) {
  return _mm_loadh_pi(v, static_cast<const __m64*>(p));
}
inline void store_low_point(void* p, V v) { _mm_storel_pi(static_cast<__m64*>(p), v); }
inline void store_high_point(void* p, V v) { _mm_storeh_pi(static_cast<__m64*>(p), v); }

// The high half negated: with the halves exchanged and one addition, the
// sum of a vector's halves low and their difference high.
inline V flip_high(V v) { return _mm_xor_ps(v, _mm_set_ps(-0.0f, -0.0f, 0.0f, 0.0f)); }

// Half `low` of a into the low half and half `high` of b into the high
// half: one shuffle.
template <int low, int high>
inline V lanes(V a, V b) {
  return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2 * high + 1, 2 * high, 2 * low + 1, 2 * low));
}

// A stride of one point, known when a body is compiled. A kernel runs its
// body with it where the points are dense: every address is then a
// constant offset from the transform's start, and two neighbouring points
// of one vector move as one 16-byte unit. With a stride known only at run
// time, each point's offset is a product the compiler keeps per point,
// which at 32 points and more no longer fits the registers.
struct Unit {};
constexpr int64_t operator*(int64_t k, Unit) { return k; }

// A stride known only at run time, for bodies of up to 32 points: the
// compiler would keep one offset a·stride per point across the loop over
// transforms and spill them; through a Chain every fourth point is
// reached from the one four before (one addition a group and transform,
// which the empty asm keeps from being folded back into per-point
// offsets) and the three after it by one to three strides, so four
// offsets serve the body. The longer bodies keep per-point offsets: there
// the group pointers cost more vector spills than the offsets do.
struct Chain {
  int64_t stride;
};

inline Unit chained(Unit unit) { return unit; }
inline Chain chained(int64_t stride) { return {stride}; }

// A run-time stride for the 64- and 128-point kernels, which load and
// store the points a + 16·m of one residue a together: point a + 16·m is
// row a's pointer plus m·16 strides, offsets the whole body shares, and
// row a's pointer is row a − 4's plus four strides (one addition a row
// and transform, kept from being folded back by the empty asm). The rows
// of one class a mod 4 follow each other in the bodies' load and store
// orders, so few row pointers are live at a time, where per-point offsets
// spilled n − 1 offsets a call and reloaded one for every access.
struct Sixteens {
  int64_t stride;
};

inline Unit by_sixteens(Unit unit) { return unit; }
inline Sixteens by_sixteens(int64_t stride) { return {stride}; }

template <int64_t a, class P>
[[gnu::always_inline]] inline P* sixteens_row(P* p, int64_t stride) {
  if constexpr (a == 0) {
    return p;
  } else {
    P* row;
    if constexpr (a < 4) row = p + a * stride;
    else row = sixteens_row<a - 4>(p, stride) + 4 * stride;
    asm("" : "+r"(row));
    return row;
  }
}

template <int64_t a, class P, class S>
inline P* point(P* p, S stride) {
  if constexpr (std::is_same_v<S, Chain>) {
    return step_point<true, a>(p, stride.stride);
  } else if constexpr (std::is_same_v<S, Sixteens>) {
    return sixteens_row<a % 16>(p, stride.stride) + (a / 16) * (16 * stride.stride);
  } else {
    return p + a * stride;
  }
}

template <int64_t a, class S>
inline V load_points(const Complex* p, S stride) {
  return load_point(point<a>(p, stride));
}
// Points a (low) and b (high); nothing outside the two is read.
template <int64_t a, int64_t b, class S>
inline V load_points(const Complex* p, S stride) {
  if constexpr (std::is_same_v<S, Unit> && b == a + 1)
    return simd::load<V>(reinterpret_cast<const float*>(p + a));
  else
    return load_high_point(load_point(point<a>(p, stride)), point<b>(p, stride));
}
// The 64-point kernel runs its body four or six times (the strides'
// forms, and its pairs): the compiler then kept some of these accesses
// out of line, a call each.
template <int64_t a>
[[gnu::always_inline]] inline V load_points(const Complex* p, Sixteens stride) {
  return load_point(point<a>(p, stride));
}
template <int64_t a, int64_t b>
[[gnu::always_inline]] inline V load_points(const Complex* p, Sixteens stride) {
  return load_high_point(load_point(point<a>(p, stride)), point<b>(p, stride));
}
template <int64_t k>
[[gnu::always_inline]] inline void store_neighbours(Complex* p, Sixteens stride, V v) {
  store_low_point(point<k>(p, stride), v);
  store_high_point(point<k + 1>(p, stride), v);
}

// Outputs k (low) and k + 1 (high) of one vector.
template <int64_t k, class S>
inline void store_neighbours(Complex* p, S stride, V v) {
  if constexpr (std::is_same_v<S, Unit>) {
    simd::store(reinterpret_cast<float*>(p + k), v);
  } else {
    store_low_point(point<k>(p, stride), v);
    store_high_point(point<k + 1>(p, stride), v);
  }
}
// Output k from the low or the high half.
template <int64_t k, class S>
inline void store_low(Complex* p, S stride, V v) {
  store_low_point(point<k>(p, stride), v);
}
template <int64_t k, class S>
inline void store_high(Complex* p, S stride, V v) {
  store_high_point(point<k>(p, stride), v);
}

// The outputs of two neighbouring transforms t and t + 1 of a batch whose
// transforms are one element apart, written together: t's body has put
// its outputs densely into `stage`, and t + 1's body, run with these
// steps from t's base, writes each output k of both as one 16-byte unit
// (t low, t + 1 high). Written point by point, such a batch stores 8
// bytes into every line per transform, twice the stores that reach each
// line; past the second-level cache those stores, each waiting on its
// line, cost about a third of the kernel's time. The values, and so the
// bits, are those of the two bodies run alone.
template <class S>
struct Paired {
  S steps;
  const Complex* stage;
};

inline Paired<Chain> chained(Paired<int64_t> paired) {
  return {chained(paired.steps), paired.stage};
}
inline Paired<Sixteens> by_sixteens(Paired<int64_t> paired) {
  return {by_sixteens(paired.steps), paired.stage};
}

template <int64_t k, class S>
inline void store_neighbours(Complex* p, Paired<S> paired, V v) {
  const V staged = simd::load<V>(reinterpret_cast<const float*>(paired.stage + k));
  simd::store(reinterpret_cast<float*>(point<k>(p, paired.steps)), _mm_movelh_ps(staged, v));
  simd::store(reinterpret_cast<float*>(point<k + 1>(p, paired.steps)), _mm_movehl_ps(v, staged));
}
template <int64_t k, class S>
inline void store_low(Complex* p, Paired<S> paired, V v) {
  const V staged = load_point(paired.stage + k);
  simd::store(reinterpret_cast<float*>(point<k>(p, paired.steps)), _mm_movelh_ps(staged, v));
}
template <int64_t k, class S>
inline void store_high(Complex* p, Paired<S> paired, V v) {
  const V staged = load_point(paired.stage + k);
  simd::store(reinterpret_cast<float*>(point<k>(p, paired.steps)), lanes<0, 1>(staged, v));
}

// Out of place, count transforms of n points one element apart as
// neighbouring pairs (Paired), the pairs' 16-byte units starting on 16
// bytes. A transform left alone, before the pairs where the output starts
// at 8 mod 16 or after them where the count is odd, is copied from the
// stage point by point, so that the loop holds two copies of the body, not
// four. In place, each output line is already in the first-level cache
// from the transform's own loads, and the pairs' added instructions (about
// 6 % at 64 points) are not won back. A function of its own: beside
// each_transform's four bodies, the compiler gave up inlining the bodies'
// loads and stores.
template <int n, class Body>
[[gnu::noinline]] void each_pair(Body body, const Complex* src, int64_t stride, int64_t in_dist,
                                 Complex* dst, int64_t count) {
  alignas(16) Complex stage[n];
  bool alone = (reinterpret_cast<uintptr_t>(dst) & 8) != 0;
  for (int64_t t = 0; t < count;) {
    body(src, stride, stage, Unit{});
    if (alone || t + 1 == count) {
      for (int k = 0; k < n; ++k) dst[k * stride] = stage[k];
      t += 1, src += in_dist, dst += 1;
      alone = false;
    } else {
      body(src + in_dist, stride, dst, Paired<int64_t>{stride, stage});
      t += 2, src += 2 * in_dist, dst += 2;
    }
  }
}

// count transforms through body(src, in_stride, dst, out_stride), the
// strides as Unit where they are one (contiguous batches, and the
// sub-transforms of a split, which write their outputs densely) and as
// one variable where they are equal (in place, and adjacent transforms),
// so that a load and a store of one point share their offset. With
// `pairs` (the transform's length), neighbouring transforms out of place
// go through Paired (the kernels the generator lists: elsewhere the pairs
// cost more than they save).
template <int pairs = 0, class Body>
inline void each_transform(Body body, const Complex* src, int64_t in_stride, int64_t in_dist,
                           Complex* dst, int64_t out_stride, int64_t out_dist, int64_t count) {
  if (out_stride == 1 && in_stride == 1) {
    for (int64_t t = 0; t < count; ++t, src += in_dist, dst += out_dist)
      body(src, Unit{}, dst, Unit{});
  } else if (out_stride == 1) {
    for (int64_t t = 0; t < count; ++t, src += in_dist, dst += out_dist)
      body(src, in_stride, dst, Unit{});
  } else if (out_stride == in_stride) {
    if constexpr (pairs > 0) {
      if (out_dist == 1 && src != dst && count >= 2 &&
          count <= (out_stride < 0 ? -out_stride : out_stride))
        return each_pair<pairs>(body, src, in_stride, in_dist, dst, count);
    }
    for (int64_t t = 0; t < count; ++t, src += in_dist, dst += out_dist)
      body(src, in_stride, dst, in_stride);
  } else {
    for (int64_t t = 0; t < count; ++t, src += in_dist, dst += out_dist)
      body(src, in_stride, dst, out_stride);
  }
}

// rows twiddled rows through body(src, in_stride, dst, out_stride); the
// splits run their passes with equal steps on both sides.
template <class Body>
inline void each_row(Body body, const Complex* src, int64_t in_stride, int64_t in_row, Complex* dst,
                     int64_t out_stride, int64_t out_row, int64_t rows) {
  if (out_stride == in_stride) {
    for (int64_t l = 0; l < rows; ++l, src += in_row, dst += out_row)
      body(src, in_stride, dst, in_stride);
  } else {
    for (int64_t l = 0; l < rows; ++l, src += in_row, dst += out_row)
      body(src, in_stride, dst, out_stride);
  }
}

}  // namespace NXR_BUILD_NS::batch::single::kernels

#endif
