// The leaf and the stage above it in one pass, for the 512-bit builds'
// breadth-first transforms whose leaf level has as many blocks as its
// stride (the index table then a permutation): 100 = 4 5 5 in double
// precision, 144 = 6 3 8 in single.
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

// Blocks up to this count: one bit each in the permutation check, and at
// most two lane groups in double precision.
inline constexpr int32_t block_lane_limit = 8;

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
  const int64_t stride = level.stride, step = stride * C;
  const auto* table = static_cast<const Real*>(level.twiddles);
  for (int64_t o = 0; o < blocks; o += L) {
    const int64_t active = blocks - o < L ? blocks - o : L;
    const auto mask = wide_stage::lane_mask<Real>(active);
    V y[C][M];
#pragma GCC unroll 16
    for (int32_t t = 0; t < C; ++t) {
      V x[M];
#pragma GCC unroll 16
      for (int32_t k = 0; k < M; ++k)
        x[k] = wide_stage::vector_of<Real>::load(src + 2 * (o + t * stride + k * step), mask);
      wide_stage::butterfly<Real, M, Forward>(x, [&](int32_t l, V v) { y[t][l] = v; });
    }
    V out[C][M];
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
#pragma GCC unroll 16
    for (int32_t l = 0; l < C; ++l)
      wide_stage::store_rows<Real, M, M>(out[l], active, [&](int32_t g) {
        return dst + 2 * ((int64_t{block_of[o + g]} * C + l) * M);
      });
  }
  return true;
}

template <class Real>
using block_lane_fn = bool(const Real* src, Real* dst, const pf_factor& level, const int32_t* idx);

// The (leaf radix, level radix) pairs of the preset plans this serves,
// where the blocks fill more than half the lanes they take (at 100 points
// in single precision, four blocks in eight lanes measured no faster than
// the leaf and stage apart). Not 384's leaf of 8 under a radix 8: its 64
// vectors of leaf outputs spilled, and the pass took a third longer.
template <class Real, bool Forward>
constexpr block_lane_fn<Real>* block_lane_kernel(int32_t m, int32_t c, int32_t blocks) {
  constexpr int32_t L = wide_stage::lanes<Real>;
  if (2 * blocks <= (blocks + L - 1) / L * L) return nullptr;
  if (m == 5 && c == 5) return block_lane_leaf_stage<Real, 5, 5, Forward>;
  if (m == 8 && c == 3) return block_lane_leaf_stage<Real, 8, 3, Forward>;
  return nullptr;
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
