// The lone form of a double leaf: each point one interleaved complex
// vector of 128 bits, run through the generated lone form of the leaf's
// network (dft_fwd_lone), which gives the scalar form's bits, fused or
// not; the results leave in the runs the scalar lanes write (pair-split
// for an even radix) or in those a caller's writer gives.
//
// The 256-bit builds take it for the transform left over when a leaf's
// count is one past a multiple of four (80, 144, 400 over a leaf of 16,
// 65 = 5 13, 117 = 3 3 13), and for each of a count below four: four
// lanes would compute it four times, and one transform in scalar lanes
// holds twice the values in the registers and pays every sum twice.
// The SSE builds take it for every transform of every fixed radix (2 to
// 8, 11, 13, 16). Two transforms in the lanes of a split pair gather
// each point from two places (four loads a point), transpose every pair of
// results on the way out and, from 8 points on, hold more values than the
// sixteen registers: the 16-point pair ran about 540 instructions, 127 of
// them register copies and 61 spills, where the lone form runs about 250
// a transform. The transforms' order and the slots they write are the
// pair loop's.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LONE_LEAF_64F_H
#define NXR_DFT_PRIMEFACTOR_PF_LONE_LEAF_64F_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace lone_leaf {

// The lone forms' operations on the interleaved complex values a vector V
// holds, one or two (split_stage.py: dft_fwd_lone); each precision adds
// pair(re, im), the constant of one complex value in every slot.
template <class V>
struct lone_ops {
  static V add(V a, V b) { return simd::add(a, b); }
  static V sub(V a, V b) { return simd::sub(a, b); }
  static V mul(V a, V b) { return simd::mul(a, b); }
  static V mul_add(V a, V b, V c) { return simd::mul_add(a, b, c); }
  static V neg_mul_add(V a, V b, V c) { return simd::neg_mul_add(a, b, c); }
  static V swap(V a) { return simd::swap_pairs(a); }
  // (-im, re) and (im, -re): the sign flips are exact, as the split form's
  // negations are.
  static V mul_by_i(V a) { return simd::flip_signs(swap(a), simd::real_sign_mask(a)); }
  static V mul_by_minus_i(V a) { return simd::flip_signs(swap(a), simd::imag_sign_mask(a)); }
};

#if NXR_BUILD_VECTOR_BITS <= 256
using V = simd::f64x2;

// The lone form's operations on one complex double (re, im).
struct ops : lone_ops<V> {
  static V pair(double re, double im) { return _mm_setr_pd(re, im); }
};

// Point k at x + 2 k point_step.
struct points {
  const double* x;
  std::ptrdiff_t point_step;
  [[gnu::always_inline]] V operator()(int k) const {
    return simd::load<V>(x + 2 * k * point_step);
  }
};

// The run of an even radix in blocks of two results (re re im im), of an
// odd one interleaved, as the leaf's scalar lanes write them.
struct run_writer {
  double* out;
  [[gnu::always_inline]] void pair(int b, V low, V high) const {
    V re, im;
    simd::interleave(low, high, re, im);
    simd::store(out + 4 * b, re);
    simd::store(out + 4 * b + 2, im);
  }
  [[gnu::always_inline]] void point(int k, V x) const { simd::store(out + 2 * k, x); }
};

// Every radix with a generated lone form (in scalar lanes the 13-point
// transform left over at 65 = 5 13 ran 523 instructions, about 190 in
// this form; a group of four runs 576).
template <int P>
inline constexpr bool takes = P == 2 || P == 3 || P == 4 || P == 5 || P == 6 || P == 7 ||
                              P == 8 || P == 11 || P == 13 || P == 16;

// The radices whose every leaf transform takes the lone form in the SSE
// builds: all with a generated one.
template <int P>
inline constexpr bool takes_every = takes<P>;

// The transform whose points start at x, its run of P slots at out.
template <int P, bool Inverse, class Writer>
[[gnu::always_inline]] inline void run_into(const double* x, std::ptrdiff_t point_step,
                                            const Writer& writer) {
  using split_stage_64f::radix;
  const points in{x, point_step};
  if constexpr (Inverse) split_stage_64f::dft_inv_lone<ops>(radix<P>{}, in, writer);
  else split_stage_64f::dft_fwd_lone<ops>(radix<P>{}, in, writer);
}

template <int P, bool Inverse>
[[gnu::always_inline]] inline void run(const double* x, std::ptrdiff_t point_step, double* out) {
  run_into<P, Inverse>(x, point_step, run_writer{out});
}

// Points this far apart (complex values) belong to a leaf that gathers
// from an input larger than the second-level cache: the depth-first plans
// of 10^5 and 2 10^5 points, whose leaf of 8 reads its points 12 500 and
// 25 000 values apart. Their lines come from the last-level cache with
// nothing fetching them ahead (each line serves one point of a transform
// and its neighbours return only in a later sub-problem), and the leaf,
// an eighth of the instructions at 10^5, took over a quarter of the time.
inline constexpr std::ptrdiff_t kGatherStep = 4096;
// Transforms ahead whose points are fetched (1, 2 and 4 measured alike).
inline constexpr int32_t kGatherAhead = 2;

// The transforms of a gathering leaf, each first asking for the points of
// the transform kGatherAhead places on (in the next block near a block's
// end), so that their lines are on their way while this one computes.
// Prefetches change no value; the order and the slots are every's. The
// loop holds a second copy of the radix's network (a few CPU-s over the
// SSE builds): a test inside every's loop cost the leaves in cache 1 to
// 3 % more instructions, and every's loop called once a transform (one
// copy) cost the calls' set-up more than the fetches saved at 10^5.
template <int P, bool Inverse>
[[gnu::noinline]] void every_gathering(const double* src, std::ptrdiff_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  const std::ptrdiff_t point_step = stride * count;
  for (int32_t b = 0; b < blocks; ++b) {
    const double* x = src + 2 * std::ptrdiff_t{idx[b]};
    const double* following = b + 1 < blocks ? src + 2 * std::ptrdiff_t{idx[b + 1]} : x;
    for (int32_t t = 0; t < count; ++t) {
      // (Past the next block's last transform, that one's points: every
      // address stays a point of the input.)
      const int32_t ahead = t + kGatherAhead;
      const int32_t into = ahead - count < count ? ahead - count : count - 1;
      const double* next = ahead < count ? x + 2 * kGatherAhead * stride
                                         : following + 2 * into * stride;
#pragma GCC unroll 16
      for (int k = 0; k < P; ++k) __builtin_prefetch(next + 2 * k * point_step);
      run<P, Inverse>(x, point_step, dst);
      x += 2 * stride;
      dst += 2 * P;
    }
  }
}

// Every transform of a leaf (fixed::leaf's arguments): transform t of
// block b reads from src + idx[b] + t stride, its points count stride
// apart, and writes its run of P slots as number b count + t.
template <int P, bool Inverse>
[[gnu::noinline]] void every(const double* src, int32_t stride, double* dst, int32_t count,
                             int32_t blocks, const int32_t* idx) {
  if (count <= 0 || blocks <= 0) return;
  const std::ptrdiff_t point_step = std::ptrdiff_t{stride} * count;
  if (point_step >= kGatherStep) {
    every_gathering<P, Inverse>(src, stride, dst, count, blocks, idx);
    return;
  }
  for (int32_t b = 0; b < blocks; ++b) {
    const double* x = src + 2 * std::ptrdiff_t{idx[b]};
    for (int32_t t = 0; t < count; ++t) {
      run<P, Inverse>(x, point_step, dst);
      x += 2 * std::ptrdiff_t{stride};
      dst += 2 * P;
    }
  }
}
#else
template <int P>
inline constexpr bool takes = false;
// Named by the leaf's test of takes only.
template <int P, bool Inverse>
void run(const double* x, std::ptrdiff_t point_step, double* out);
#endif

}  // namespace lone_leaf
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
