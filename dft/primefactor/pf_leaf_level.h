// The whole of a plan of one twiddled level over an even leaf or a leaf
// of 7 in one pass, for the 256-bit builds (double 20, 24, 28, 30, 42
// over leaves of 4 and 6, 35 over 7, 40, 56, 88 over a leaf of 8, 48, 80
// and 112 over a leaf of 16; float 30 and 42 over a leaf of 6, 35 over 7,
// 24, 40, 56, 88 over a leaf of 8, 48, 80, 112, 176 over a leaf of 16;
// 30, 35, 40, 48 and 80 are the halves of real 60, 70, 80, 96 and 160):
// the leaf's results stay in a small frame, laid out as the level reads
// them, and the level writes the output in natural interleaved order.
// The double form first; the float forms below say how they differ. An
// odd count of leaf transforms is where this pays most: the leaf kernel
// alone would end on one transform in single lanes (double) or on
// 128-bit groups gathered lane by lane (float).
//
// Leaf transform t (t < Po) reads the points src[t + k Po] (k < P), so
// the transforms cover the input in order: four to a vector, each point
// one contiguous load pair, the last group starting a vector's lanes
// before the end (its repeated lanes store the same values into the same
// slots). The level's butterfly of column c takes result c of every leaf
// transform, so the leaf hands it, per transform, quads of four columns
// (real parts, then imaginary parts) in the lane order 0, 2, 1, 3 of the
// other whole-plan passes (crossed_columns in pf_paired.h), and the level
// loads each point with two plain loads. The columns go four at a time
// too, the last quad reaching back over columns done already; the output
// never overlaps the frame, so the repeated columns write what they wrote.
//
// Against the leaf kernel and the stage kernel in turn, this saves the
// single-lane last leaf transform, the stage's half-vector last columns,
// the block-split stores and splits between the two, and the general
// staging's choices. Each lane sees the operations of those kernels on
// the same generated butterflies: their results bit for bit. The input
// is read whole before the output is written, so the pass also serves
// in place.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF_LEVEL_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF_LEVEL_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_leaf4_pair.h"
#include "dft/primefactor/pf_paired.h"
#include "dft/primefactor/pf_register_plans_32f.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// outer_columns over an odd rest, whose level the stage kernel runs over
// interleaved data: its table holds column c's Po - 1 twiddles as one row
// of complex values (interleaved_twiddles), so a leg's four columns come
// from four 16-byte pieces, paired by half loads and split by one unpack
// into the crossed order. Column 0, which the stage kernel leaves
// untwiddled, keeps its values (a product by 1 may turn a -0 into +0).
template <int Po, bool Inverse>
[[gnu::always_inline]] inline void odd_rest_columns(simd::f64x4 (&xr)[Po], simd::f64x4 (&xi)[Po],
                                                    const double* tw, int c, double* out,
                                                    ptrdiff_t ro) {
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr ptrdiff_t next = 2 * (Po - 1);
#pragma GCC unroll 8
  for (int v = 1; v < Po; ++v) {
    const double* leg = tw + next * c + 2 * (v - 1);
    const V low = simd::load_halves(leg, leg + next);
    const V high = simd::load_halves(leg + 2 * next, leg + 3 * next);
    const V re = xr[v], im = xi[v];
    split_stage::twiddle<Inverse>(xr[v], xi[v], simd::first_of_pairs(low, high),
                                  simd::second_of_pairs(low, high));
    if (c == 0) {
      xr[v] = _mm256_blend_pd(xr[v], re, 0x1);
      xi[v] = _mm256_blend_pd(xi[v], im, 0x1);
    }
  }
  split_stage::butterfly<double, Inverse>(xr, xi);
#pragma GCC unroll 8
  for (int v = 0; v < Po; ++v) {
    double* at = out + 2 * v * ro;
    simd::store(at, simd::first_of_pairs(xr[v], xi[v]));
    simd::store(at + L, simd::second_of_pairs(xr[v], xi[v]));
  }
}

// The passes read src and write dst in natural interleaved order; tw is
// the level's twiddle table.
template <int Po, int P, bool Inverse>
[[gnu::noinline]] void leaf_level_run(const double* src, double* dst, const void* twiddles) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  static_assert(L == 4 && W == 2 && Po >= 3 && P >= L && (P % W == 0 || P % 2 == 1));
  // A count of transforms one past a multiple of the lanes (80 = 5 over
  // 16, 40, 20) leaves the last to the lone form.
  constexpr bool lone = lone_last<P> && Po % L == 1 && Po > L;
  constexpr int grouped = lone ? Po - 1 : Po;
  constexpr int leaf_groups = (grouped + L - 1) / L;
  constexpr int quads = (P + L - 1) / L;
  // The first column of quad q: the last one ends at column P - 1.
  constexpr auto quad_column = [](int q) { return q * L + L <= P ? q * L : P - L; };
  // Point (t, q): row t's columns of quad q, L real parts, then L
  // imaginary parts.
  alignas(32) S frame[Po][quads][2][L];
  constexpr int crossed[L] = {0, 2, 1, 3};
  // Three transforms (48 = 3 over 16, the half of real 96) take one
  // vector, its load pair one complex value apart: the lanes are
  // transforms 0, 1, 1, 2, and nothing past the input is read.
  constexpr bool narrow = Po < L;
  [[maybe_unused]] constexpr int narrow_lanes[L] = {0, 1, 1, 2};
  const auto leaf_group = [&](int g) __attribute__((always_inline)) {
    const int m = narrow ? 0 : g * L + L <= grouped ? g * L : grouped - L;
    // The one-pair unpack of a load pair gives the lanes transforms
    // m + crossed[l].
    V re[P], im[P];
    if constexpr (P == 16 && !narrow) {
      // The generated streaming network, as the two-level passes' leaf
      // runs it (leaf_quads): it loads each point as its first operation
      // needs it and hands its results over block by block, each quad of
      // columns going to the frame as soon as both its blocks are in.
      // With all 32 vectors of a leaf of 16 loaded first, the butterfly
      // spilled about a third of its values (80 = 5 over 16: 334 stack
      // accesses in 1,252 instructions, now 240 in 1,199). Over a leaf of
      // 8 (40, 56, 88) and for 48's three transforms it saved nothing.
      double* const runs[L] = {frame[m + crossed[0]][0][0], frame[m + crossed[1]][0][0],
                               frame[m + crossed[2]][0][0], frame[m + crossed[3]][0][0]};
      bool held[P / 2] = {};
      const quad_runs<P, V> writer{runs, re, im, held};
      const crossed_points in{{}, src + 2 * m, Po};
      if constexpr (Inverse) split_stage_64f::dft_inv<V>(split_stage_64f::radix<P>{}, in, writer);
      else split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in, writer);
    } else {
#pragma GCC unroll 16
      for (int k = 0; k < P; ++k) {
        const S* at = src + 2 * (m + k * Po);
        const V low = simd::load<V>(at);
        const V high = simd::load<V>(at + (narrow ? 2 : L));
        re[k] = simd::first_of_pairs(low, high);
        im[k] = simd::second_of_pairs(low, high);
      }
      split_stage::butterfly<S, Inverse>(re, im);
#pragma GCC unroll 4
      for (int q = 0; q < quads; ++q) {
        const int c = quad_column(q);
        // Lanes were transforms; now each vector is one transform's
        // results of columns c ... c + 3, taken in the crossed order.
        V xr[L] = {re[c], re[c + 2], re[c + 1], re[c + 3]};
        V xi[L] = {im[c], im[c + 2], im[c + 1], im[c + 3]};
        simd::transpose(xr);
        simd::transpose(xi);
#pragma GCC unroll 4
        for (int l = 0; l < L; ++l)
          frame_store(frame[narrow ? narrow_lanes[l] : m + crossed[l]][q][0], xr[l], xi[l]);
      }
    }
  };
  // Past a few dozen points the leaf groups unrolled would no longer fit
  // the decoded-instruction cache beside the level's butterfly (a leaf of
  // 16 is about as long as the radix-13 level).
  if constexpr (leaf_groups * P <= 24) {
#pragma GCC unroll 4
    for (int g = 0; g < leaf_groups; ++g) leaf_group(g);
  } else {
#pragma GCC unroll 1
    for (int g = 0; g < leaf_groups; ++g) leaf_group(g);
  }
  if constexpr (lone) lone_into_quads<P, Inverse>(src + 2 * grouped, Po, frame[grouped][0][0]);
  reload_after(frame);
  const auto* tw = static_cast<const S*>(twiddles);
  // The streaming network's quads pair columns as quad_runs does; the
  // narrow form writes neighbouring pairs.
  constexpr int spread = narrow ? 1 : quad_spread<P>;
#pragma GCC unroll 1
  for (int q = 0; q < quads; ++q) {
    const int c = spread == 1 ? quad_column(q) : W * quad_first_pair<spread>(q);
    V xr[Po], xi[Po];
#pragma GCC unroll 16
    for (int t = 0; t < Po; ++t) quad_load<spread>(frame[t][0][0], q, xr[t], xi[t]);
    // Column c's legs start its block's rows of the table.
    if constexpr (P % W == 0)
      outer_columns<S, Po, Inverse, spread>(xr, xi, tw + 2 * c * (Po - 1), dst + 2 * c, P);
    else
      odd_rest_columns<Po, Inverse>(xr, xi, tw, c, dst + 2 * c, P);
  }
}

// Leg k's float twiddles of the columns 0 ... 3 and 3 ... 6 of an odd
// rest of 7 (interleaved_twiddles): column 0's row, then pairs of columns
// (1, 2), (3, 4), (5, 6), each pair's legs 4 (Po - 1) scalars apart. The
// vectors (0, 1 | 3, 4) and (2, 3 | 5, 6) of complex values give the real
// and imaginary parts in the pass's lane order with one shuffle each.
template <int Po>
[[gnu::always_inline]] inline void odd_rest_twiddles32(const float* tw, int k, simd::f32x8& c,
                                                       simd::f32x8& d) {
  constexpr ptrdiff_t next = 4 * (Po - 1);
  const float* row = tw + 2 * (k - 1);
  const float* pair = tw + 2 * (Po - 1) + 4 * (k - 1);
  const auto first = (simd::f32x4)simd::load_high_half(simd::load_low_half(row), pair);
  const auto second = (simd::f32x4)simd::load_high_half(simd::load_low_half(pair + 2), pair + next);
  const simd::f32x8 a = _mm256_insertf128_ps(_mm256_castps128_ps256(first),
                                             simd::load<simd::f32x4>(pair + next), 1);
  const simd::f32x8 b = _mm256_insertf128_ps(_mm256_castps128_ps256(second),
                                             simd::load<simd::f32x4>(pair + 2 * next), 1);
  c = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  d = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// The float form over a leaf of 6 (30, 42) or 7 (35): the level's rest is
// interleaved, its twiddles pairs of columns (interleaved_twiddles). A
// vector's two 128-bit halves take two groups of four: the leaf the
// transforms 0 ... 3 and Po - 4 ... Po - 1, the level the columns 0 ... 3
// and P - 4 ... P - 1, so that every lane is used and each of the two
// phases runs its network once. A frame point is one transform's two
// quads side by side, stored and loaded as whole vectors.
template <int Po, int P, bool Inverse>
[[gnu::noinline]] void leaf_level_run32(const float* src, float* dst, const void* twiddles) {
  using S = float;
  using V = simd::f32x8;
  constexpr int Q = 4;
  static_assert(Po >= Q && Po <= 2 * Q && (P == 6 || P == 7));
  constexpr int first[2] = {0, Po - Q};
  constexpr int column[2] = {0, P - Q};
  alignas(32) S frame[Po][2][2 * Q];
  {
    V re[P], im[P];
#pragma GCC unroll 16
    for (int k = 0; k < P; ++k)
      simd::deinterleave(simd::load<V>(src + 2 * (first[0] + k * Po)),
                         simd::load<V>(src + 2 * (first[1] + k * Po)), re[k], im[k]);
    split_stage::butterfly<S, Inverse>(re, im);
    // Within each half, lanes were transforms: after the transpose, lane
    // i of vector l holds column c + i of transform first[half] + l.
    V xr[2][Q], xi[2][Q];
#pragma GCC unroll 4
    for (int i = 0; i < Q; ++i)
#pragma GCC unroll 2
      for (int h = 0; h < 2; ++h) {
        xr[h][i] = re[column[h] + i];
        xi[h][i] = im[column[h] + i];
      }
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      simd::transpose_halves(xr[h]);
      simd::transpose_halves(xi[h]);
    }
#pragma GCC unroll 4
    for (int l = 0; l < Q; ++l) {
      frame_store(frame[first[0] + l][0], simd::low_halves(xr[0][l], xr[1][l]),
                  simd::low_halves(xi[0][l], xi[1][l]));
      frame_store(frame[first[1] + l][0], simd::high_halves(xr[0][l], xr[1][l]),
                  simd::high_halves(xi[0][l], xi[1][l]));
    }
  }
  reload_after(frame);
  const auto* tw = static_cast<const S*>(twiddles);
  V xr[Po], xi[Po];
#pragma GCC unroll 16
  for (int t = 0; t < Po; ++t) frame_load(frame[t][0], xr[t], xi[t]);
  // Leg k's pairs of columns: pair q holds columns 2q, 2q + 1, the pairs
  // of one leg 4 (Po - 1) scalars apart; the last leg's second pair read
  // from the 8 scalars that end at it, so nothing outside the table is
  // read.
  constexpr ptrdiff_t next = 4 * (Po - 1);
#pragma GCC unroll 16
  for (int k = 1; k < Po; ++k) {
    V c, d;
    if constexpr (P == 6) {
      const S* leg = tw + 4 * (k - 1);
      simd::deinterleave(split_stage::leg_pieces<Po>(k, leg + next * (column[0] / 2),
                                                     leg + next * (column[0] / 2 + 1)),
                         split_stage::leg_pieces<Po>(k, leg + next * (column[1] / 2),
                                                     leg + next * (column[1] / 2 + 1)),
                         c, d);
      split_stage::twiddle<Inverse>(xr[k], xi[k], c, d);
    } else {
      // Column 0 (lane 0) keeps its values, as in the double form.
      odd_rest_twiddles32<Po>(tw, k, c, d);
      const V re = xr[k], im = xi[k];
      split_stage::twiddle<Inverse>(xr[k], xi[k], c, d);
      xr[k] = _mm256_blend_ps(xr[k], re, 0x01);
      xi[k] = _mm256_blend_ps(xi[k], im, 0x01);
    }
  }
  split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 16
  for (int v = 0; v < Po; ++v) {
    V low, high;
    simd::interleave(xr[v], xi[v], low, high);
    simd::store(dst + 2 * (column[0] + v * P), low);
    simd::store(dst + 2 * (column[1] + v * P), high);
  }
}

// A float leaf of 8 or 16 points hands its results over block by block
// (four columns, in an order of its own) to runs of octets (the pair leaf
// of pf_leaf_pair_32f.h, the leaf-and-level pass below); two blocks of a
// lane, eight columns, go out as soon as both are in: one vector of real
// parts, one of imaginary parts, where the block-split layout has two
// quads of each. The inner level then loads a point with two plain loads
// instead of two half loads and two inserts. Each block is transposed
// within halves on arrival, the first two steps of the 8 x 8 transpose
// its pair needs (which mix no rows of the two blocks), so that only the
// exchange of halves waits for the partner and the network holds no more
// than it did. The blocks and held flags are constants once the network
// is inlined.
template <int P>
struct octet_runs {
  using V = simd::f32x8;
  static constexpr int L = simd::lanes_of<V>;
  static constexpr int W = fixed::block_width<float>;
  float* const (&runs)[L];
  V (&re)[P];
  V (&im)[P];
  bool (&held)[P / W];

  [[gnu::always_inline]] void block(int b, const V (&r)[W], const V (&i)[W]) const {
    V tr[W] = {r[0], r[1], r[2], r[3]};
    V ti[W] = {i[0], i[1], i[2], i[3]};
    simd::transpose_halves(tr);
    simd::transpose_halves(ti);
#pragma GCC unroll 4
    for (int q = 0; q < W; ++q) {
      re[W * b + q] = tr[q];
      im[W * b + q] = ti[q];
    }
    held[b] = true;
    if (!held[b ^ 1]) return;
    // Lane q of the pair's low block's rows holds lane q's columns in
    // its low half and lane q + 4's in its high half.
    const int first = W * (b & ~1);
#pragma GCC unroll 4
    for (int q = 0; q < W; ++q) {
      const V ar = re[first + q], br = re[first + W + q];
      const V ai = im[first + q], bi = im[first + W + q];
      frame_store(runs[q] + 2 * first, simd::low_halves(ar, br), simd::low_halves(ai, bi));
      frame_store(runs[q + W] + 2 * first, simd::high_halves(ar, br), simd::high_halves(ai, bi));
    }
  }
};

// Point n of the two groups of four transforms of leaf_level_blocks32,
// in the lanes first_of_pairs leaves them; each part takes its own loads
// (the network asks for the two at different times, and the vectors kept
// between them spilled).
template <int Po>
struct two_group_points {
  using V = simd::f32x8;
  const float* low;
  const float* high;
  [[gnu::always_inline]] V re(int n) const {
    return simd::first_of_pairs(simd::load<V>(low + 2 * n * Po), simd::load<V>(high + 2 * n * Po));
  }
  [[gnu::always_inline]] V im(int n) const {
    const float* a = low + 2 * n * Po;
    const float* b = high + 2 * n * Po;
    asm("" : "+r"(a), "+r"(b));
    return simd::second_of_pairs(simd::load<V>(a), simd::load<V>(b));
  }
};

// The float form over a leaf of 8 or 16 under an odd radix (24, 40, 56,
// 88; 48, 80, 112, 176): the level's rest is whole quads, its twiddles
// block-split quads (two blocks a vector, as the stage kernel reads them).
// The leaf runs as above, its 128-bit halves taking two groups of four
// transforms: 0 ... 3 and Po - 4 ... Po - 1 for one vector (five and seven
// transforms), else 8g ... 8g + 7 with the last vector starting eight
// before the end. A frame point is one transform's eight columns of a
// column vector, natural order, as the level reads and stores them.
template <int Po, int P, bool Inverse>
[[gnu::noinline]] void leaf_level_blocks32(const float* src, float* dst, const void* twiddles) {
  using S = float;
  using V = simd::f32x8;
  constexpr int Q = 4;
  constexpr int L = 2 * Q;
  static_assert((Po == 3 || Po >= Q) && Po % 2 == 1 && P % L == 0);
  // Three transforms (24, 48; the halves of real 48 and 96): each half
  // holds transforms 0, 1, 1, 2 from two 128-bit loads one complex value
  // apart, both halves the same.
  constexpr bool narrow = Po < Q;
  constexpr int narrow_lanes[Q] = {0, 1, 1, 2};
  constexpr int leaf_groups = Po < L ? 1 : (Po + L - 1) / L;
  constexpr int column_vectors = P / L;
  alignas(32) S frame[Po][column_vectors][2 * L];
  const auto leaf_group = [&](int g) __attribute__((always_inline)) {
    const int m = Po < L ? 0 : (g * L + L <= Po ? g * L : Po - L);
    const int first[2] = {m, Po < L ? Po - Q : m + Q};
    const auto spread = [&first](int half, int l) __attribute__((always_inline)) {
      return first[l / 2] + 2 * half + l % 2;
    };
    if constexpr (!narrow && P == 16 && Po < 11) {
      // The streaming network: 32 vectors at once spilled, and each
      // block of columns goes to the frame as soon as its pair is in
      // (80 about 6 % faster). Under radix 11 (176) the level's 22
      // vectors changed its spills for the worse: a tenth more
      // instructions.
      float* const runs[L] = {frame[spread(0, 0)][0], frame[spread(0, 1)][0],
                              frame[spread(0, 2)][0], frame[spread(0, 3)][0],
                              frame[spread(1, 0)][0], frame[spread(1, 1)][0],
                              frame[spread(1, 2)][0], frame[spread(1, 3)][0]};
      const two_group_points<Po> in{src + 2 * first[0], src + 2 * first[1]};
      V re[P], im[P];
      bool held[P / Q] = {};
      const octet_runs<P> writer{runs, re, im, held};
      if constexpr (Inverse) split_stage_32f::dft_inv<V>(split_stage_32f::radix<P>{}, in, writer);
      else split_stage_32f::dft_fwd<V>(split_stage_32f::radix<P>{}, in, writer);
      return;
    }
    V re[P], im[P];
#pragma GCC unroll 16
    for (int k = 0; k < P; ++k) {
      if constexpr (narrow) {
        const S* at = src + 2 * k * Po;
        const V low = simd::load_both_halves(at);
        const V high = simd::load_both_halves(at + 2);
        re[k] = simd::first_of_pairs(low, high);
        im[k] = simd::second_of_pairs(low, high);
      } else {
        // One in-half shuffle a part, where the groups' natural order takes
        // two half loads and two lane inserts more: the low half holds
        // transforms first[0], first[0] + 1, first[1], first[1] + 1, the
        // high half the two after each (spread).
        const V a = simd::load<V>(src + 2 * (first[0] + k * Po));
        const V b = simd::load<V>(src + 2 * (first[1] + k * Po));
        re[k] = simd::first_of_pairs(a, b);
        im[k] = simd::second_of_pairs(a, b);
      }
    }
    split_stage::butterfly<S, Inverse>(re, im);
#pragma GCC unroll 2
    for (int v = 0; v < column_vectors; ++v) {
      // As in leaf_level_run32: after the transposes, lane i of xr[h][l]
      // holds column 8v + 4h + i of the transform in lane l of its half.
      V xr[2][Q], xi[2][Q];
#pragma GCC unroll 4
      for (int i = 0; i < Q; ++i)
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
          xr[h][i] = re[L * v + Q * h + i];
          xi[h][i] = im[L * v + Q * h + i];
        }
#pragma GCC unroll 2
      for (int h = 0; h < 2; ++h) {
        simd::transpose_halves(xr[h]);
        simd::transpose_halves(xi[h]);
      }
#pragma GCC unroll 4
      for (int l = 0; l < Q; ++l) {
        frame_store(frame[narrow ? narrow_lanes[l] : spread(0, l)][v],
                    simd::low_halves(xr[0][l], xr[1][l]), simd::low_halves(xi[0][l], xi[1][l]));
        if constexpr (!narrow)
          frame_store(frame[spread(1, l)][v], simd::high_halves(xr[0][l], xr[1][l]),
                      simd::high_halves(xi[0][l], xi[1][l]));
      }
    }
  };
#pragma GCC unroll 1
  for (int g = 0; g < leaf_groups; ++g) leaf_group(g);
  reload_after(frame);
  const auto* tw = static_cast<const S*>(twiddles);
  // Block b of the table (columns 4b ... 4b + 3) holds its legs' quads of
  // real, then imaginary parts, Po - 1 legs a block: the stage's layout,
  // which the pair passes' outer butterfly reads.
  static_assert(fixed::block_width<S> == Q);
  constexpr ptrdiff_t block = 2 * Q * (Po - 1);
#pragma GCC unroll 1
  for (int v = 0; v < column_vectors; ++v) {
    V xr[Po], xi[Po];
#pragma GCC unroll 16
    for (int t = 0; t < Po; ++t) frame_load(frame[t][v], xr[t], xi[t]);
    outer_butterfly<S, Po, Inverse, V>(xr, xi, tw + 2 * block * v, dst + 2 * L * v, P, true);
  }
}

// The passes by outer radix and leaf radix, and the one a plan takes, or
// null: one level (L = 0) over the leaf, the leaf's transforms contiguous.
template <class S>
struct leaf_level_table {
  using fn = void(const S* src, S* dst, const void* tw);
  static constexpr int outer_slots = 14;
  static constexpr int leaf_slots = 17;
  fn* by_radices[outer_slots][leaf_slots]{};

  fn* find(const dft_spec<S>& spec) const {
    const pf_factor* records = spec.factors;
    if (spec.last_factor_index != 0 || records[0].stride != 1) return nullptr;
    const int32_t po = records[0].factor, p = records[1].factor;
    if (po >= outer_slots || p >= leaf_slots || records[0].rest != p) return nullptr;
    return by_radices[po][p];
  }

  // Runs the plan's pass where it has one; false where not.
  [[gnu::always_inline]] bool run(const dft_spec<S>& plan, const S* src, S* dst) const {
    fn* const whole = find(plan);
    if (whole == nullptr) return false;
    whole(src + 2 * int64_t{plan.index_table[0]}, dst, plan.factors[0].twiddles);
    return true;
  }
};

template <bool Inverse>
struct leaf_level_passes32 : leaf_level_table<float> {
  constexpr leaf_level_passes32() {
    by_radices[5][6] = leaf_level_run32<5, 6, Inverse>;
    by_radices[7][6] = leaf_level_run32<7, 6, Inverse>;
    by_radices[5][7] = leaf_level_run32<5, 7, Inverse>;
    // Over a leaf of 8 or 16, radix 13 is left out as in the double
    // passes below. Up to seven transforms of a leaf of 4, 8 or 16 run in
    // registers (pf_register_plans_32f.h), but for 80 = 5 | 16, a few per
    // cent slower there.
    by_radices[3][8] = register_plans32::quad_leaf_level<3, 8, Inverse>;
    by_radices[3][16] = register_plans32::quad_leaf_level<3, 16, Inverse>;
    by_radices[5][4] = register_plans32::quad_leaf_level<5, 4, Inverse>;
    by_radices[5][8] = register_plans32::quad_leaf_level<5, 8, Inverse>;
    by_radices[5][16] = leaf_level_blocks32<5, 16, Inverse>;
    by_radices[7][4] = register_plans32::quad_leaf_level<7, 4, Inverse>;
    by_radices[7][8] = register_plans32::quad_leaf_level<7, 8, Inverse>;
    by_radices[7][16] = register_plans32::quad_leaf_level<7, 16, Inverse>;
    by_radices[11][8] = leaf_level_blocks32<11, 8, Inverse>;
    by_radices[11][16] = leaf_level_blocks32<11, 16, Inverse>;
  }
};

template <bool Inverse>
struct leaf_level_passes : leaf_level_table<double> {
  constexpr leaf_level_passes() {
    by_radices[4][6] = leaf_level_run<4, 6, Inverse>;
    by_radices[5][4] = leaf_level_run<5, 4, Inverse>;
    by_radices[5][6] = leaf_level_run<5, 6, Inverse>;
    by_radices[5][7] = leaf_level_run<5, 7, Inverse>;
    by_radices[7][4] = leaf_level_run<7, 4, Inverse>;
    by_radices[7][6] = leaf_level_run<7, 6, Inverse>;
    // An odd count of leaf transforms of 8 or 16. Over 16, radices 11 and
    // 13 (176, 208) gained too little for their code: the leaf's 32
    // vectors and the level's 22 or 26 spill either way. The radix-13
    // level is left out in both precisions: its pass, some 11 to 16 KB,
    // ran up to half again slower or faster with where it sat in the
    // library (the decoded-instruction cache), against a gain of a tenth.
    by_radices[5][8] = leaf_level_run<5, 8, Inverse>;
    by_radices[7][8] = leaf_level_run<7, 8, Inverse>;
    by_radices[11][8] = leaf_level_run<11, 8, Inverse>;
    by_radices[3][16] = leaf_level_run<3, 16, Inverse>;
    by_radices[5][16] = leaf_level_run<5, 16, Inverse>;
    by_radices[7][16] = leaf_level_run<7, 16, Inverse>;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
