// The radix-2 leaf and the twiddled level above it in one pass, for the
// 256-bit builds: the double plans of 2 times odd lengths whose leaf is 2
// and whose level L runs alone (70 = 7 5 2, 98 = 7 7 2, 110, 130, 154,
// 182, 490 = 7 5 7 2, the copies of 686 = 7 | 7 7 2).
//
// Level L's rest is the leaf's 2, so each of its blocks is a p-point
// butterfly over two columns, and column c of point k is output c of leaf
// transform k of the block. Apart, the leaf stored its results and the
// stage, one block per half vector, loaded them back, at half width and
// with a loop entry per block. Here a vector holds two blocks, one per
// 128-bit half (lanes: column 0 and 1 of block b, then of block b'): each
// point is the sum and difference of two load pairs, unpacked straight
// into the stage's real and imaginary vectors, and the results leave in
// the stage's pair-split layout, each block's point one whole-vector
// store, where the next level reads them.
//
// Each lane sees the operations of the two kernels: the leaf's sum or
// difference, the stage's twiddle of every leg (column 0's included) and
// the same generated butterfly. A lone last block takes both halves (the
// two halves store the same values into the same slots); the output never
// overlaps the input.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF2_LEVEL_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF2_LEVEL_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// The blocks at x and x_next (their points count stride apart, the
// second point of each leaf transform P count stride after the first) into
// out and out_next.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void leaf2_two_blocks(const double* x, const double* x_next,
                                                    ptrdiff_t step, ptrdiff_t half, double* out,
                                                    double* out_next, const double* tw) {
  using V = simd::f64x4;
  V re[P], im[P];
#pragma GCC unroll 16
  for (int k = 0; k < P; ++k) {
    const V x0 = simd::load_halves(x + k * step, x_next + k * step);
    const V x1 = simd::load_halves(x + k * step + half, x_next + k * step + half);
    const V sums = simd::add(x0, x1);
    const V differences = simd::sub(x0, x1);
    re[k] = simd::first_of_pairs(sums, differences);
    im[k] = simd::second_of_pairs(sums, differences);
  }
  // Every block takes the same twiddles: leg k's pair of columns, real
  // parts then imaginary parts, in both halves.
#pragma GCC unroll 16
  for (int k = 1; k < P; ++k) {
    const double* leg = tw + 4 * (k - 1);
    split_stage::twiddle<Inverse>(re[k], im[k], simd::load_halves(leg, leg),
                                  simd::load_halves(leg + 2, leg + 2));
  }
  split_stage::butterfly<double, Inverse>(re, im);
#pragma GCC unroll 16
  for (int k = 0; k < P; ++k) {
    simd::store(out + 4 * k, simd::low_halves(re[k], im[k]));
    simd::store(out_next + 4 * k, simd::high_halves(re[k], im[k]));
  }
}

// For c < copies, b < blocks: the block of level L whose leaf transforms
// t < count (= P) read src[c + idx[b] + t stride] and
// src[c + idx[b] + (t + count) stride], into dst + c copy_step + 4 P b
// (scalars), as the radix-2 leaf and level L's stage leave it; tw is level
// L's twiddle table.
template <int P, bool Inverse>
[[gnu::noinline]] void leaf2_level(const double* src, int32_t stride, double* dst,
                                   [[maybe_unused]] int32_t count, int32_t blocks,
                                   const int32_t* idx, int32_t copies, int64_t copy_step,
                                   const void* twiddles) {
  const auto* tw = static_cast<const double*>(twiddles);
  const ptrdiff_t step = 2 * ptrdiff_t{stride};
  const ptrdiff_t half = step * P;
  constexpr ptrdiff_t size = 4 * P;
  const int64_t total = int64_t{copies} * blocks;
  // The next block, copies of one block first (their inputs are
  // neighbours), and where it starts and goes.
  int32_t b = 0, c = 0;
  const double* x = src + 2 * ptrdiff_t{idx[0]};
  double* out = dst;
  auto take = [&](const double*& at, double*& to) {
    at = x;
    to = out;
    if (++c < copies) {
      x += 2;
      out += copy_step;
    } else if (c = 0; ++b < blocks) {
      x = src + 2 * ptrdiff_t{idx[b]};
      out = dst + size * b;
    }
  };
  // One call site of the network: the lone last block is its own partner.
  for (int64_t i = 0; i < total; i += 2) {
    const double *at, *at_next;
    double *to, *to_next;
    take(at, to);
    if (i + 1 < total) {
      take(at_next, to_next);
    } else {
      at_next = at;
      to_next = to;
    }
    leaf2_two_blocks<P, Inverse>(at, at_next, step, half, to, to_next, tw);
  }
}

// The float form, for plans of one level above it (L = 1: 70, 98, 110,
// 130, 154, 182), whose leaf blocks b read src[b + t Po] and
// src[b + (t + P) Po] (stride Po = blocks, the index table the identity):
// four neighbouring blocks a vector, their points one load a group, the
// last group starting a vector's blocks before the end (its repeated
// blocks store the same values into the same slots). The data between
// leaf and stage is interleaved (4 does not divide the length); the lanes
// hold blocks g and g + 2 in the low half, g + 1 and g + 3 in the high
// half, each block's two columns side by side, so that the stage's
// four-block form's twiddles (one pair of columns in every block) and its
// stores of 128-bit halves serve unchanged. The 2-point leaf runs as the
// leaf kernel runs it, on whole complex values.
template <int P, bool Inverse>
[[gnu::noinline]] void leaf2_level(const float* src, int32_t stride, float* dst,
                                   [[maybe_unused]] int32_t count, int32_t blocks,
                                   [[maybe_unused]] const int32_t* idx,
                                   [[maybe_unused]] int32_t copies,
                                   [[maybe_unused]] int64_t copy_step, const void* twiddles) {
  using V = simd::f32x8;
  using D = simd::f64x4;
  constexpr int Q = 4;
  const auto* tw = static_cast<const float*>(twiddles);
  const ptrdiff_t step = 2 * ptrdiff_t{stride};
  const ptrdiff_t half = step * P;
  constexpr ptrdiff_t size = 4 * P;
  for (int32_t g = 0;;) {
    const float* x = src + 2 * ptrdiff_t{g};
    float* out = dst + size * g;
    V re[P], im[P];
#pragma GCC unroll 16
    for (int k = 0; k < P; ++k) {
      V two[2] = {simd::load<V>(x + k * step), simd::load<V>(x + k * step + half)};
      V same[2] = {two[0], two[1]};
      split_stage::butterfly<float, Inverse>(two, same);
      // Blocks g, g + 2 and g + 1, g + 3: each block's sum and difference
      // side by side.
      const D even = simd::first_of_pairs((D)two[0], (D)two[1]);
      const D odd = simd::second_of_pairs((D)two[0], (D)two[1]);
      simd::deinterleave((V)even, (V)odd, re[k], im[k]);
    }
#pragma GCC unroll 16
    for (int k = 1; k < P; ++k) {
      const V both = simd::load_both_halves(tw + 4 * (k - 1));
      V c, d;
      simd::deinterleave(both, both, c, d);
      split_stage::twiddle<Inverse>(re[k], im[k], c, d);
    }
    split_stage::butterfly<float, Inverse>(re, im);
#pragma GCC unroll 16
    for (int k = 0; k < P; ++k) {
      V low, high;
      simd::interleave(re[k], im[k], low, high);
      float* at = out + 4 * k;
      simd::store_halves(reinterpret_cast<double*>(at), reinterpret_cast<double*>(at + 2 * size),
                         (D)low);
      simd::store_halves(reinterpret_cast<double*>(at + size),
                         reinterpret_cast<double*>(at + 3 * size), (D)high);
    }
    g += Q;
    if (g >= blocks) return;
    if (g + Q > blocks) g = blocks - Q;
  }
}

// The fused passes in a pair-kernel table, by level L's radix: the odd
// radices that level takes over a leaf of 2.
template <bool Inverse, class Set>
constexpr void set_leaf_two_levels(Set& set) {
  set.leaf_two_level[3] = leaf2_level<3, Inverse>;
  set.leaf_two_level[5] = leaf2_level<5, Inverse>;
  set.leaf_two_level[7] = leaf2_level<7, Inverse>;
  set.leaf_two_level[11] = leaf2_level<11, Inverse>;
  set.leaf_two_level[13] = leaf2_level<13, Inverse>;
}

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
