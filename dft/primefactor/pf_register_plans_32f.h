// Whole float plans of up to a few hundred points in registers, for the
// 256-bit builds: Q | R | P over Q <= 7 blocks (27 = 3 | 3 | 3, 45 ... 210),
// 3 | 3 | 3 | P (81 ... 189), and one level of up to seven transforms over
// a leaf of 4, 8 or 16 (20, 28, 24, 40, 48, 56, 112). Through the leaf and stage
// kernels the odd rests of these plans ran four blocks at a time across
// blocks, each lane gathered and scattered by half-vector moves with its
// twiddle address worked out a butterfly at a time (about 650 of 1,650
// instructions at 27), short leaves ended in single lanes, and the
// general staging's frame came on top.
//
// Here every value stays a whole complex value, four to a vector, and the
// plan runs in registers (spilling where it must): the leaf and the
// levels below the outermost stage take neighbouring blocks in lanes (a
// level's butterfly j of block b combines result j of block b's leaf
// transforms, which the leaf left in lane b of the same vectors, and
// every block takes the same twiddles, broadcast); 4 x 4 transposes of
// complex values turn the blocks' results into the outermost stage's
// points, columns in lanes, and the outermost stage writes the output in
// order. Each lane sees the operations of the kernels on the same
// generated networks (the lone form, the split one's graph on both parts
// at once; the twiddle's c rounded first and d fused, as twiddle();
// every column the kernels twiddle, and only those): the same bits. The
// input is read whole before the output is written, so the passes also
// serve in place.
#ifndef NXR_DFT_PRIMEFACTOR_PF_REGISTER_PLANS_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_REGISTER_PLANS_32F_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_loops.h"
#include "dft/primefactor/pf_plan.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace register_plans32 {

#if NXR_BUILD_VECTOR_BITS == 256
using V = simd::f32x8;
using D = simd::f64x4;
using H = simd::f64x2;
using std::ptrdiff_t;

// The first m floats from at (m < 8), touching none beyond: the last
// complex values of an input that ends inside a vector. m is known where
// the passes are unrolled, so the mask is an immediate.
[[gnu::always_inline]] inline V first_floats(const float* at, int m) {
  return _mm256_maskload_ps(at, _mm256_setr_epi32(m > 0 ? -1 : 0, m > 1 ? -1 : 0, m > 2 ? -1 : 0,
                                                  m > 3 ? -1 : 0, m > 4 ? -1 : 0, m > 5 ? -1 : 0,
                                                  m > 6 ? -1 : 0, 0));
}

struct from_array {
  const V* x;
  [[gnu::always_inline]] V operator()(int k) const { return x[k]; }
};

// The generated lone network of P points (an even one hands its results
// over in neighbouring pairs).
template <int P, bool Inverse>
[[gnu::always_inline]] inline void lone_points(const V (&x)[P], V (&y)[P]) {
  struct results {
    V (&y)[P];
    [[gnu::always_inline]] void point(int k, V v) const { y[k] = v; }
    [[gnu::always_inline]] void pair(int b, V first, V second) const {
      y[2 * b] = first;
      y[2 * b + 1] = second;
    }
  };
  using split_stage_32f::radix;
  const from_array in{x};
  const results out{y};
  if constexpr (Inverse) split_stage_32f::dft_inv_lone<fixed::quarter_ops>(radix<P>{}, in, out);
  else split_stage_32f::dft_fwd_lone<fixed::quarter_ops>(radix<P>{}, in, out);
}

template <bool Inverse>
[[gnu::always_inline]] inline void three_points(const V (&x)[3], V (&y)[3]) {
  lone_points<3, Inverse>(x, y);
}

// x times the twiddles w, one complex value a lane, as across_whole_group
// multiplies.
template <bool Inverse>
[[gnu::always_inline]] inline V twiddled(V x, V w) {
  const V signs = Inverse ? simd::imag_sign_mask(w) : simd::real_sign_mask(w);
  return simd::cmul_twiddle(x, simd::dup_real(w), simd::flip_signs(simd::dup_imag(w), signs));
}

// Where a rest's table (interleaved_twiddles) keeps butterfly j's twiddle
// of leg k of a radix, in complex values: pairs of butterflies, from 1 on
// in an odd rest, from 0 in an even one, whose butterfly 0 the stage
// kernel multiplies by its twiddles as any other (a product by 1 may turn
// a -0 into +0, so these passes do too).
template <int Radix>
constexpr ptrdiff_t rest_twiddle(bool odd_rest, int j, int k) {
  const int start = odd_rest ? 1 : 0;
  return start * (Radix - 1) + 2 * (Radix - 1) * ((j - start) / 2) + (j - start) % 2 +
         2 * (k - 1);
}
constexpr ptrdiff_t odd_rest_twiddle(int j, int k) { return rest_twiddle<3>(true, j, k); }

[[gnu::always_inline]] inline V broadcast_complex(const float* table, ptrdiff_t at) {
  return (V)_mm256_broadcast_sd(reinterpret_cast<const double*>(table + 2 * at));
}

// Columns j ... j + 3 of a rest's table, leg k of a radix: two pairs
// (both the same with `two`, for columns j and j + 1 alone).
template <int Radix = 3>
[[gnu::always_inline]] inline V four_columns(bool odd_rest, const float* table, int j, int k,
                                             bool two = false) {
  const auto at = [=](int c) {
    return reinterpret_cast<const double*>(table + 2 * rest_twiddle<Radix>(odd_rest, c, k));
  };
  return (V)simd::load_halves(at(j), at(two ? j : j + 2));
}

// Rows a ... d of four complex values each, transposed: out[k] holds
// lane k of every row, for the first M lanes.
template <int M>
[[gnu::always_inline]] inline void transpose_rows(V a, V b, V c, V d, V* out) {
  const D t0 = _mm256_unpacklo_pd((D)a, (D)b), t1 = _mm256_unpackhi_pd((D)a, (D)b);
  const D t2 = _mm256_unpacklo_pd((D)c, (D)d), t3 = _mm256_unpackhi_pd((D)c, (D)d);
  out[0] = (V)_mm256_permute2f128_pd(t0, t2, 0x20);
  if constexpr (M > 1) out[1] = (V)_mm256_permute2f128_pd(t1, t3, 0x20);
  if constexpr (M > 2) out[2] = (V)_mm256_permute2f128_pd(t0, t2, 0x31);
  if constexpr (M > 3) out[3] = (V)_mm256_permute2f128_pd(t1, t3, 0x31);
}
[[gnu::always_inline]] inline void transpose_three(V a, V b, V c, V d, V (&out)[3]) {
  transpose_rows<3>(a, b, c, d, out);
}

// Column j's twiddle of leg k of a radix in a block-split table, in every
// lane.
template <int Radix>
[[gnu::always_inline]] inline V broadcast_block_column(const float* table, int j, int k) {
  const float* re = table + 8 * (j / 4 * (Radix - 1) + k - 1) + j % 4;
  return _mm256_blend_ps(_mm256_broadcast_ss(re), _mm256_broadcast_ss(re + 4), 0xaa);
}

// Columns j ... j + 3 (j a multiple of four) of a block-split rest's
// table, leg k of a radix: four real parts, then four imaginary parts,
// made whole complex values.
template <int Radix>
[[gnu::always_inline]] inline V quad_columns(const float* table, int j, int k) {
  const float* at = table + 8 * (j / 4 * (Radix - 1) + k - 1);
  const simd::f32x4 re = _mm_loadu_ps(at), im = _mm_loadu_ps(at + 4);
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_unpacklo_ps(re, im)),
                              _mm_unpackhi_ps(re, im), 1);
}

// Butterfly 0 of an outermost stage, untwiddled, whose points are lanes
// 0, 1 and 2 of one vector; its results go to y, y + 2 n, y + 4 n.
template <bool Inverse>
[[gnu::always_inline]] inline void first_column(V row, float* y, ptrdiff_t n) {
  const V p[3] = {row, (V)_mm256_shuffle_pd((D)row, (D)row, 0x5),
                  _mm256_permute2f128_ps(row, row, 0x11)};
  V r[3];
  three_points<Inverse>(p, r);
#pragma GCC unroll 3
  for (int q = 0; q < 3; ++q) simd::store_low_half(y + 2 * n * q, (H)_mm256_castps256_ps128(r[q]));
}

// Q | R | P over Q <= 8 blocks of R leaf transforms of P points (27 = 3 |
// 3 | 3, 45, 54, 63, 75, 99, 117, 147, 165; 90 = 5 | 3 | 6, 126, 150,
// 210): the index table 0, 1, ..., Q - 1 gives leaf transform t of block
// b the points x[b + Q t + Q R k], so the blocks of a transform are
// neighbouring complex values, four to a vector (blocks 4 ... Q - 1 a
// second one); the last loads stop at the end of the input. Level
// butterfly j of block b takes result j of block b's transforms, which
// the leaf left in lane b, with the same twiddles in every lane; the
// outermost stage's butterfly c reads lane b of the level's result c of
// every block.
template <int Q, int R, int P, bool Inverse>
[[gnu::noinline]] bool blocks_in_lanes(const dft_spec<float>& plan, const float* x, float* y) {
  constexpr int groups = Q > 4 ? 2 : 1;
  constexpr int n = Q * R * P;
  constexpr int rest = R * P;
  // A length that 4 divides keeps block-split twiddle tables.
  constexpr bool quad = n % 4 == 0;
  constexpr bool odd_level = P % 2 == 1;
  constexpr bool odd_top = rest % 2 == 1;
  // (An odd outermost rest takes its untwiddled column 0 in first_column.)
  static_assert(Q <= 8 && (!odd_top || Q == 3));
  const pf_factor* f = plan.factors;
  const int32_t* idx = plan.index_table;
  if (f[1].blocks != Q || f[1].stride != Q || f[1].rest != P) return false;
  for (int b = 0; b < Q; ++b)
    if (idx[b] != b) return false;
  const auto* level_tw = static_cast<const float*>(f[1].twiddles);
  const auto* top_tw = static_cast<const float*>(f[0].twiddles);
  V mid[groups][P][R];
#pragma GCC unroll 2
  for (int g = 0; g < groups; ++g) {
    V leaf[R][P];
#pragma GCC unroll 16
    for (int t = 0; t < R; ++t) {
      V p[P];
#pragma GCC unroll 16
      for (int k = 0; k < P; ++k) {
        const int first = 4 * g + Q * t + Q * R * k;
        const float* at = x + 2 * first;
        if (first + 4 > n) {
          const int m = 2 * (n - first);
          p[k] = first_floats(at, m);
        } else {
          p[k] = simd::load<V>(at);
        }
      }
      lone_points<P, Inverse>(p, leaf[t]);
    }
    // mid[g][j][q]: lane b holds result j + P q of block 4 g + b.
#pragma GCC unroll 16
    for (int j = 0; j < P; ++j) {
      V p[R];
#pragma GCC unroll 16
      for (int k = 0; k < R; ++k) p[k] = leaf[k][j];
      if (!odd_level || j > 0) {
#pragma GCC unroll 16
        for (int k = 1; k < R; ++k)
          p[k] = twiddled<Inverse>(p[k], quad ? broadcast_block_column<R>(level_tw, j, k)
                                              : broadcast_complex(
                                                    level_tw, rest_twiddle<R>(odd_level, j, k)));
      }
      lone_points<R, Inverse>(p, mid[g][j]);
    }
  }
  const auto row = [&mid](int g, int c) { return mid[g][c % P][c / P]; };
  if constexpr (odd_top) first_column<Inverse>(row(0, 0), y, rest);
  // The columns after an untwiddled first one come in whole pairs.
  constexpr int start = odd_top ? 1 : 0;
#pragma GCC unroll 16
  for (int c = start; c < rest; c += 4) {
    const bool pair = c + 2 == rest;
    V p[4 * groups];
#pragma GCC unroll 2
    for (int g = 0; g < groups; ++g) {
      const int second = c + 1, third = pair ? c + 1 : c + 2, fourth = pair ? c + 1 : c + 3;
      // (The lanes past the blocks come out unused.)
      transpose_rows<4>(row(g, c), row(g, second), row(g, third), row(g, fourth), p + 4 * g);
    }
    V q[Q];
#pragma GCC unroll 8
    for (int k = 0; k < Q; ++k) q[k] = p[k];
#pragma GCC unroll 8
    for (int k = 1; k < Q; ++k)
      q[k] = twiddled<Inverse>(q[k], quad ? quad_columns<Q>(top_tw, c, k)
                                          : four_columns<Q>(odd_top, top_tw, c, k, pair));
    V r[Q];
    lone_points<Q, Inverse>(q, r);
#pragma GCC unroll 8
    for (int k = 0; k < Q; ++k) {
      float* at = y + 2 * (rest * k + c);
      if (pair) simd::store_low_half(at, r[k]);
      else simd::store(at, r[k]);
    }
  }
  return true;
}

// 3 | 3 | 3 | P (81 = 3 | 3 3 3 | 3, 108, 135, 162, 189; 216 over a leaf
// of 8 ran half again slower than the general staging): the index table 0, 3, 6,
// 1, 4, 7, 2, 5, 8 gives block 3 c + b of the leaf the transforms x[c +
// 3 b + 9 t + 27 k], so the three blocks of the second level, each the
// whole of a 9 P-point transform below the outermost stage, are three
// neighbouring complex values: they take the lanes, and every one of
// their butterflies takes the same twiddles in all lanes. The outermost
// stage's butterfly c then reads lane k of the second level's result c,
// columns in lanes again after a transpose.
template <int P, bool Inverse>
[[gnu::noinline]] bool nine_blocks(const dft_spec<float>& plan, const float* x, float* y) {
  constexpr int n = 27 * P;
  constexpr bool quad = n % 4 == 0;
  const pf_factor* f = plan.factors;
  const int32_t* idx = plan.index_table;
  if (plan.last_factor_index != 2 || f[0].factor != 3 || f[1].factor != 3 ||
      f[1].rest != 3 * P || f[1].blocks != 3 || f[2].factor != 3 || f[2].rest != P ||
      f[2].stride != 9 || f[2].blocks != 9 || f[3].factor != P)
    return false;
  for (int c = 0; c < 3; ++c)
    for (int b = 0; b < 3; ++b)
      if (idx[3 * c + b] != c + 3 * b) return false;
  // A level's twiddle of column j, leg k, in every lane.
  const auto level_twiddle = [](const void* table, int rest, int j, int k) {
    const auto* tw = static_cast<const float*>(table);
    return quad ? broadcast_block_column<3>(tw, j, k)
                : broadcast_complex(tw, rest_twiddle<3>(rest % 2 == 1, j, k));
  };
  // leaf[b][t][q]: lane c holds result q of the leaf transform t of block
  // 3 c + b.
  V leaf[3][3][P];
#pragma GCC unroll 3
  for (int b = 0; b < 3; ++b) {
#pragma GCC unroll 3
    for (int t = 0; t < 3; ++t) {
      V p[P];
#pragma GCC unroll 16
      for (int k = 0; k < P; ++k) {
        const float* at = x + 2 * (3 * b + 9 * t + 27 * k);
        if (b == 2 && t == 2 && k == P - 1)
          p[k] = first_floats(at, 6);
        else
          p[k] = simd::load<V>(at);
      }
      lone_points<P, Inverse>(p, leaf[b][t]);
    }
  }
  // inner[b][j][q]: result j + P q of block 3 c + b of the first level.
  V inner[3][P][3];
#pragma GCC unroll 3
  for (int b = 0; b < 3; ++b) {
#pragma GCC unroll 16
    for (int j = 0; j < P; ++j) {
      V p[3] = {leaf[b][0][j], leaf[b][1][j], leaf[b][2][j]};
      if (P % 2 == 0 || j > 0) {
#pragma GCC unroll 2
        for (int k = 1; k < 3; ++k)
          p[k] = twiddled<Inverse>(p[k], level_twiddle(f[2].twiddles, P, j, k));
      }
      three_points<Inverse>(p, inner[b][j]);
    }
  }
  // middle[c]: lane k holds result c of block k of the second level.
  constexpr int rest = 9 * P;
  V middle[rest];
#pragma GCC unroll 48
  for (int j = 0; j < 3 * P; ++j) {
    V p[3] = {inner[0][j % P][j / P], inner[1][j % P][j / P], inner[2][j % P][j / P]};
    if (P % 2 == 0 || j > 0) {
#pragma GCC unroll 2
      for (int k = 1; k < 3; ++k)
        p[k] = twiddled<Inverse>(p[k], level_twiddle(f[1].twiddles, 3 * P, j, k));
    }
    V r[3];
    three_points<Inverse>(p, r);
#pragma GCC unroll 3
    for (int q = 0; q < 3; ++q) middle[j + 3 * P * q] = r[q];
  }
  const auto* top_tw = static_cast<const float*>(f[0].twiddles);
  constexpr bool odd_top = rest % 2 == 1;
  if constexpr (odd_top) first_column<Inverse>(middle[0], y, rest);
  constexpr int start = odd_top ? 1 : 0;
#pragma GCC unroll 48
  for (int c = start; c < rest; c += 4) {
    // The last group of an odd rest holds two columns only.
    const bool pair = c + 2 == rest;
    V p[3];
    transpose_three(middle[c], middle[c + 1], middle[pair ? c + 1 : c + 2],
                    middle[pair ? c + 1 : c + 3], p);
#pragma GCC unroll 2
    for (int k = 1; k < 3; ++k)
      p[k] = twiddled<Inverse>(p[k], quad ? quad_columns<3>(top_tw, c, k)
                                          : four_columns(odd_top, top_tw, c, k, pair));
    V r[3];
    three_points<Inverse>(p, r);
#pragma GCC unroll 3
    for (int q = 0; q < 3; ++q) {
      float* at = y + 2 * (rest * q + c);
      if (pair) simd::store_low_half(at, r[q]);
      else simd::store(at, r[q]);
    }
  }
  return true;
}

// Q | P, one level of Q <= 8 over Q transforms of a leaf of P (a multiple
// of four: 20 = 5 | 4, 28 = 7 | 4, 24, 40, 48, 56, 112): transform t
// reads x[t + Q k], so four transforms are four neighbouring complex
// values and take the lanes, the last ones (from 4) a second vector; the
// last loads stop at the end of the input. The outermost stage's
// butterfly c reads lane k % 4 of result c of the transforms' first or
// second vector; its twiddles come from the block-split table, every
// column (0 included) twiddled as the stage kernel does.
template <int Q, int P, bool Inverse>
[[gnu::noinline]] void quad_leaf_level(const float* x, float* y, const void* twiddles) {
  const auto* top_tw = static_cast<const float*>(twiddles);
  static_assert(Q <= 8 && P % 4 == 0);
  constexpr int groups = Q > 4 ? 2 : 1;
  // The lanes a vector of transforms holds, and the mask of the last load.
  constexpr auto held = [](int g) { return g == 0 ? (Q < 4 ? Q : 4) : Q - 4; };
  V leaf[groups][P];
#pragma GCC unroll 2
  for (int g = 0; g < groups; ++g) {
    V p[P];
#pragma GCC unroll 16
    for (int k = 0; k < P; ++k) {
      const float* at = x + 2 * (4 * g + Q * k);
      if (k == P - 1 && held(g) < 4) {
        const int n = 2 * held(g);
        p[k] = first_floats(at, n);
      } else {
        p[k] = simd::load<V>(at);
      }
    }
    lone_points<P, Inverse>(p, leaf[g]);
  }
#pragma GCC unroll 4
  for (int c = 0; c < P; c += 4) {
    V p[groups * 4];
    transpose_rows<held(0)>(leaf[0][c], leaf[0][c + 1], leaf[0][c + 2], leaf[0][c + 3], p);
    if constexpr (groups > 1)
      transpose_rows<held(1)>(leaf[1][c], leaf[1][c + 1], leaf[1][c + 2], leaf[1][c + 3], p + 4);
    V q[Q];
#pragma GCC unroll 8
    for (int k = 0; k < Q; ++k) q[k] = p[k];
#pragma GCC unroll 8
    for (int k = 1; k < Q; ++k) q[k] = twiddled<Inverse>(q[k], quad_columns<Q>(top_tw, c, k));
    V r[Q];
    lone_points<Q, Inverse>(q, r);
#pragma GCC unroll 8
    for (int k = 0; k < Q; ++k) simd::store(y + 2 * (c + P * k), r[k]);
  }
}

// The passes of two levels by radices; each checks the rest of its plan's
// shape and answers false where it is not its own. The entry below only
// looks one up: the other plans pay a few loads and compares.
using plan_pass = bool(const dft_spec<float>& plan, const float* src, float* dst);

template <bool Inverse>
struct pass_table {
  // Q | R | P, by Q / 2 (Q odd), R and P.
  plan_pass* two_levels[4][8][16]{};
  constexpr pass_table() {
    two_levels[1][3][3] = blocks_in_lanes<3, 3, 3, Inverse>;
    two_levels[1][3][5] = blocks_in_lanes<3, 3, 5, Inverse>;
    two_levels[1][3][6] = blocks_in_lanes<3, 3, 6, Inverse>;
    two_levels[1][3][7] = blocks_in_lanes<3, 3, 7, Inverse>;
    two_levels[1][3][11] = blocks_in_lanes<3, 3, 11, Inverse>;
    two_levels[1][3][13] = blocks_in_lanes<3, 3, 13, Inverse>;
    two_levels[1][5][5] = blocks_in_lanes<3, 5, 5, Inverse>;
    two_levels[1][5][7] = blocks_in_lanes<3, 5, 7, Inverse>;
    two_levels[1][5][11] = blocks_in_lanes<3, 5, 11, Inverse>;
    two_levels[1][7][7] = blocks_in_lanes<3, 7, 7, Inverse>;
    two_levels[2][3][6] = blocks_in_lanes<5, 3, 6, Inverse>;
    two_levels[3][3][6] = blocks_in_lanes<7, 3, 6, Inverse>;
    two_levels[2][5][6] = blocks_in_lanes<5, 5, 6, Inverse>;
    two_levels[3][5][6] = blocks_in_lanes<7, 5, 6, Inverse>;
    // Over a leaf of 8, 72 and 96 only: the octet passes (pf_leaf_pair_32f.h)
    // ran 120 and 160 as fast or faster, and the leaf of 16 spills here
    // (144, 192, 240 level or slower).
    two_levels[1][3][8] = blocks_in_lanes<3, 3, 8, Inverse>;
    two_levels[1][4][8] = blocks_in_lanes<3, 4, 8, Inverse>;
  }
};

template <bool Inverse>
inline constexpr pass_table<Inverse> passes{};

// A plan of two levels (last_factor_index 1).
template <bool Inverse>
[[gnu::always_inline]] inline bool run_two_levels(const dft_spec<float>& plan, const float* src,
                                                  float* dst) {
  // The leaves the table holds under an outermost 3 and under 5 or 7. (The
  // other plans over leaves of 4, 8 and 16 belong to the other whole-plan
  // passes, which come after this test: they should not pay for a table
  // look-up.)
  constexpr uint32_t under_three =
      1u << 3 | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 11 | 1u << 13;
  constexpr uint32_t under_others = 1u << 6;
  const pf_factor* f = plan.factors;
  const auto level = static_cast<uint32_t>(f[1].factor), leaf = static_cast<uint32_t>(f[2].factor);
  const auto top = static_cast<uint32_t>(f[0].factor);
  const uint32_t leaves = top == 3 ? under_three : under_others;
  if (leaf >= 16 || (leaves >> leaf & 1) == 0 || (level | top) >= 8 || top % 2 == 0)
    return false;
  // (One flat index: the table's dimensions are powers of two.)
  const uint32_t at = (top >> 1) << 7 | level << 4 | leaf;
  plan_pass* const pass = (&passes<Inverse>.two_levels[0][0][0])[at];
  return pass != nullptr && pass(plan, src, dst);
}

// A plan of three levels. (The plans of one level take quad_leaf_level
// through the one-level passes' table, pf_leaf_level.h.)
template <bool Inverse>
[[gnu::always_inline]] inline bool run_three_levels(const dft_spec<float>& plan,
                                                    const float* src, float* dst) {
  switch (plan.length) {
    case 81: return nine_blocks<3, Inverse>(plan, src, dst);
    case 108: return nine_blocks<4, Inverse>(plan, src, dst);
    case 135: return nine_blocks<5, Inverse>(plan, src, dst);
    case 162: return nine_blocks<6, Inverse>(plan, src, dst);
    case 189: return nine_blocks<7, Inverse>(plan, src, dst);
  }
  return false;
}
#endif

}  // namespace register_plans32
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif  // NXR_DFT_PRIMEFACTOR_PF_REGISTER_PLANS_32F_H
