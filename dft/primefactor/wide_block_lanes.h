// The leaf and the stage above it in one pass, for the 512-bit builds'
// breadth-first transforms whose leaf level has as many blocks as its
// stride (the index table then a permutation), and the short ones of two
// levels whole in registers (two_levels_in_registers).
//
// Leaf butterfly t of the block whose entry is o reads element k at
// o + t S + k S C (S the stride and block count, C the level's radix), so
// element k of butterfly t of all blocks is one contiguous run: with the
// lanes across blocks, each leaf input is one load. The level's stage then
// takes, in each lane, output c of its block's C leaf butterflies, which
// that one lane already holds: the stage runs on the leaf's registers with
// one twiddle per (c, j) for all lanes, and only its results are
// transposed into rows. Run apart, the leaf transposed its outputs into
// rows and the stage read them back in groups that r = M < lanes filled in
// part (one lane of four in double at 100 points). Each lane runs the
// leaf's butterfly and the stage's products and butterfly on the same
// values, with the table's twiddles split as the stage splits them: the
// rows keep their bits.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_BLOCK_LANES_H
#define NXR_DFT_PRIMEFACTOR_WIDE_BLOCK_LANES_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/wide_depth_first.h"
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_stage.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

// One key a triple or pair of radices (each at most 16, as the drivers
// check before they look), for switches: the plans that take no kernel
// here pay a few compares, not a chain of tests.
constexpr int32_t level_key(int32_t a, int32_t c, int32_t m) { return (a * 32 + c) * 32 + m; }

// Blocks up to this count: one bit each in the permutation check, and at
// most two lane groups in double precision.
inline constexpr int32_t block_lane_limit = 8;

// The leaf and level pass for the lanes of blocks o .. o + active - 1:
// out[l][c] holds, in the lane of the block whose entry is o + lane, the
// stage's output l of column c, the element c + l M of that block.
template <class Real, int32_t M, int32_t C, bool Forward, class V>
[[gnu::always_inline]] inline void leaf_and_level(const Real* src, int64_t o, int64_t stride,
                                                  const Real* table,
                                                  typename wide_stage::vector_of<Real>::mask mask,
                                                  V (&out)[C][M]) {
  constexpr int32_t L = wide_stage::lanes<Real>;
  const int64_t step = stride * C;
  V y[C][M];
#pragma GCC unroll 16
  for (int32_t t = 0; t < C; ++t) {
    V x[M];
#pragma GCC unroll 16
    for (int32_t k = 0; k < M; ++k)
      x[k] = wide_stage::vector_of<Real>::load(src + 2 * (o + t * stride + k * step), mask);
    wide_stage::butterfly<Real, M, Forward>(x, [&](int32_t l, V v) { y[t][l] = v; });
  }
#pragma GCC unroll 16
  for (int32_t c = 0; c < M; ++c) {
    V z[C];
    z[0] = y[0][c];
#pragma GCC unroll 16
    for (int32_t j = 1; j < C; ++j) {
      const V t = broadcast_complex(table + 2 * (L * (C - 1) * (c / L) + L * (j - 1) + c % L));
      const V re_dup = simd::dup_real(t);
      const V im_signed = simd::flip_signs(simd::dup_imag(t), simd::real_sign_mask(t));
      z[j] = Forward ? simd::cmul_twiddle(y[j][c], re_dup, im_signed)
                     : simd::cmul_twiddle_conj(y[j][c], re_dup, im_signed);
    }
    wide_stage::butterfly<Real, C, Forward, true>(z, [&](int32_t l, V v) { out[l][c] = v; });
  }
}

// The leaf of radix M under level `level` (radix C, r = M) fused with that
// level's stage, lanes across the level's blocks. False, with nothing
// written, unless the index table is a permutation of the blocks.
template <class Real, int32_t M, int32_t C, bool Forward>
bool block_lane_leaf_stage(const Real* src, Real* dst, const pf_factor& level,
                           const int32_t* idx) {
  using V = typename wide_stage::vector_of<Real>::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  const int32_t blocks = level.blocks;
  // The block of each entry; entries in range that are all different are
  // a permutation.
  int32_t block_of[block_lane_limit];
  uint32_t seen = 0;
  for (int32_t b = 0; b < blocks; ++b) {
    const auto entry = static_cast<uint32_t>(idx[b]);
    if (entry >= static_cast<uint32_t>(blocks)) return false;
    seen |= 1u << entry;
    block_of[entry] = b;
  }
  if (seen != (1u << blocks) - 1) return false;
  const auto* table = static_cast<const Real*>(level.twiddles);
  for (int64_t o = 0; o < blocks; o += L) {
    const int64_t active = blocks - o < L ? blocks - o : L;
    V out[C][M];
    leaf_and_level<Real, M, C, Forward>(src, o, level.stride, table,
                                        wide_stage::lane_mask<Real>(active), out);
#pragma GCC unroll 16
    for (int32_t l = 0; l < C; ++l)
      wide_stage::store_rows<Real, M, M>(out[l], active, [&](int32_t g) {
        return dst + 2 * ((int64_t{block_of[o + g]} * C + l) * M);
      });
  }
  return true;
}

// A whole transform of two levels above the leaf (N = A C M, the top
// level's A blocks one lane group) in registers: the leaf and level pass,
// then the top stage on its outputs, whose lanes already run across the
// top stage's inputs (block j is input j when the index table is the
// identity, as the plan builder makes it under one level): L x L
// transposes of the outputs, in the order of their elements, give the top
// stage's input vectors, which apart came back from rows in memory. Each
// lane runs the top stage's products and butterfly on the same values with
// the same twiddles: the outputs keep their bits. Every input is read
// before the first store, so the transform may run in place. False, with
// nothing written, for any other index table.
template <class Real, int32_t A, int32_t C, int32_t M, bool Forward>
bool two_levels_in_registers(const Real* src, Real* dst, const pf_factor* records,
                             const int32_t* idx) {
  using ops = wide_stage::vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  static_assert(A <= L, "the top level's blocks are one lane group");
  for (int32_t b = 0; b < A; ++b)
    if (idx[b] != b) return false;
  V out[C][M];
  leaf_and_level<Real, M, C, Forward>(src, 0, A, static_cast<const Real*>(records[1].twiddles),
                                      wide_stage::lane_mask<Real>(A), out);
  constexpr int32_t X = C * M;  // the top stage's r
  const auto* table = static_cast<const Real*>(records[0].twiddles);
#pragma GCC unroll 16
  for (int32_t g = 0; g < (X + L - 1) / L; ++g) {
    V t[L];
#pragma GCC unroll 8
    for (int32_t i = 0; i < L; ++i) {
      const int32_t x = g * L + i;
      t[i] = x < X ? out[x / M][x % M] : simd::splat<V>(Real{0});
    }
    wide_stage::transpose_lanes(t);
    const auto mask = wide_stage::lane_mask<Real>(X - g * L < L ? X - g * L : L);
    const Real* group = table + 2 * int64_t{L} * (A - 1) * g;
    V w[A];
    w[0] = t[0];
#pragma GCC unroll 8
    for (int32_t j = 1; j < A; ++j) {
      const V twiddle = simd::load<V>(group + 2 * L * (j - 1));
      w[j] = Forward ? simd::cmul(t[j], twiddle) : simd::cmul_conj(t[j], twiddle);
    }
    wide_stage::butterfly<Real, A, Forward, true>(
        w, [&](int32_t m, V v) { ops::store(dst + 2 * (g * L + int64_t{m} * X), v, mask); });
  }
  return true;
}

template <class Real>
using two_level_fn = bool(const Real* src, Real* dst, const pf_factor* records, const int32_t* idx);

// The preset plans of two levels this serves, where the pass measured
// faster than the leaf, level and top stage apart: 100 = 4 5 5, in double
// precision 252 = 4 9 7 and 320 = 4 5 16, in single 144 = 6 3 8,
// 162 = 6 3 9, 250 = 5 10 5, 288 = 6 3 16 and 336 = 7 3 16. Not 216 = 3 9 8,
// 288 = 3 6 16 in double, nor 320 = 5 4 16, 360 = 5 9 8 and 384 = 6 8 8 in
// single: their 64 to 96 vectors of leaf outputs spilled, and they ran
// 10-70 % longer. Then the rule's short plans of two levels whose top
// level's blocks fit one lane group, where they went through padded leaf
// rows (18 = 2 3 3 in 57 % of the time in both precisions, 45 = 3 3 5 in
// 66 %): in double 75, 78, 99, 117, 132, 147, 156 and 196 (5-30 % faster),
// in single 132 = 4 3 11, 125 = 5 5 5 and 175 = 5 5 7 (5-20 %); the others
// in single, three or four blocks in eight lanes, ran no faster.
template <class Real, bool Forward>
constexpr two_level_fn<Real>* two_level_kernel(int32_t a, int32_t c, int32_t m) {
  if constexpr (sizeof(Real) == 8) {
    switch (level_key(a, c, m)) {
      case level_key(2, 3, 3): return two_levels_in_registers<Real, 2, 3, 3, Forward>;
      case level_key(3, 3, 5): return two_levels_in_registers<Real, 3, 3, 5, Forward>;
      case level_key(3, 5, 5): return two_levels_in_registers<Real, 3, 5, 5, Forward>;
      case level_key(2, 3, 13): return two_levels_in_registers<Real, 2, 3, 13, Forward>;
      case level_key(3, 3, 11): return two_levels_in_registers<Real, 3, 3, 11, Forward>;
      case level_key(3, 3, 13): return two_levels_in_registers<Real, 3, 3, 13, Forward>;
      case level_key(4, 3, 11): return two_levels_in_registers<Real, 4, 3, 11, Forward>;
      case level_key(4, 3, 13): return two_levels_in_registers<Real, 4, 3, 13, Forward>;
      case level_key(3, 7, 7): return two_levels_in_registers<Real, 3, 7, 7, Forward>;
      case level_key(4, 7, 7): return two_levels_in_registers<Real, 4, 7, 7, Forward>;
      case level_key(4, 5, 5): return two_levels_in_registers<Real, 4, 5, 5, Forward>;
      case level_key(4, 9, 7): return two_levels_in_registers<Real, 4, 9, 7, Forward>;
      case level_key(4, 5, 16): return two_levels_in_registers<Real, 4, 5, 16, Forward>;
      default: return nullptr;
    }
  } else {
    switch (level_key(a, c, m)) {
      case level_key(2, 3, 3): return two_levels_in_registers<Real, 2, 3, 3, Forward>;
      case level_key(3, 3, 5): return two_levels_in_registers<Real, 3, 3, 5, Forward>;
      case level_key(4, 3, 11): return two_levels_in_registers<Real, 4, 3, 11, Forward>;
      case level_key(5, 5, 5): return two_levels_in_registers<Real, 5, 5, 5, Forward>;
      case level_key(5, 5, 7): return two_levels_in_registers<Real, 5, 5, 7, Forward>;
      case level_key(4, 5, 5): return two_levels_in_registers<Real, 4, 5, 5, Forward>;
      case level_key(6, 3, 8): return two_levels_in_registers<Real, 6, 3, 8, Forward>;
      case level_key(6, 3, 9): return two_levels_in_registers<Real, 6, 3, 9, Forward>;
      case level_key(5, 10, 5): return two_levels_in_registers<Real, 5, 10, 5, Forward>;
      case level_key(6, 3, 16): return two_levels_in_registers<Real, 6, 3, 16, Forward>;
      case level_key(7, 3, 16): return two_levels_in_registers<Real, 7, 3, 16, Forward>;
      default: return nullptr;
    }
  }
}

template <class Real>
using block_lane_fn = bool(const Real* src, Real* dst, const pf_factor& level, const int32_t* idx);

// The (leaf radix, level radix) pairs this serves (200 = 8 5 5 in both
// precisions), where the blocks fill whole lane groups: with part of a
// group empty it measured slower than the leaf and stage apart (150 =
// 6 5 5, 2-8 %), and at 100 points in single precision, four blocks in
// eight lanes, no faster. Not 384's leaf of 8 under a radix 8: its 64
// vectors of leaf outputs spilled, and the pass took a third longer.
template <class Real, bool Forward>
constexpr block_lane_fn<Real>* block_lane_kernel(int32_t m, int32_t c) {
  switch (level_key(0, c, m)) {
    case level_key(0, 5, 5): return block_lane_leaf_stage<Real, 5, 5, Forward>;
    case level_key(0, 3, 8): return block_lane_leaf_stage<Real, 8, 3, Forward>;
    default: return nullptr;
  }
}

// Whether `blocks` fill whole lane groups.
template <class Real>
constexpr bool fills_lanes(int32_t blocks) {
  return blocks > 0 && blocks % wide_stage::lanes<Real> == 0;
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
