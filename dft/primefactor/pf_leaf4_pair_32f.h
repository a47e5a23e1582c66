// The whole of a one-group float plan of two twiddled levels over a
// radix-4 leaf with five outer blocks (60 = 5 3 4, 100 = 5 5 4) in one
// pass, for the 256-bit builds: the leaf, then the two levels as the pair
// pass of pf_paired.h (two_block_group) runs them.
//
// Transform (b, t) of the leaf (b < 5 blocks, t < Pi) reads the points
// src[m + k 5 Pi], m = b + 5 t: row t of the transforms is five
// neighbouring input values. The inner level takes two inner blocks per
// vector, one per 128-bit half, and any two blocks will do, since their
// twiddles depend on the column alone. Two loads of four neighbours,
// from m = 5 t and 5 t + 1, split by one shuffle within halves, put
// transforms (0, 2), (1, 3), (1, 3) and (2, 4) of row t in lanes
// (j, j + 4); after the butterfly a 4 x 4 transpose within halves, with
// no exchange of halves, leaves each of those pairs' four results as one
// vector of real parts and one of imaginary parts, block b in the low
// half and b + 2 in the high one: exactly the vectors the inner level
// takes for blocks (0, 2) and (1, 3). Block 4's quads are stored alone
// and loaded into both halves, as the pair pass does with a lone block.
// So the leaf's transposes stay within halves, the pair pass loads each
// point with two plain loads, no lane walks a table of output runs, and a
// row of 40 floats in the stage buffer holds what the block-split layout
// held there. Each lane sees the operations of the leaf kernel and of the
// pair pass on the same generated butterflies: their results bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF4_PAIR_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF4_PAIR_32F_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_paired.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// src read, s the stage buffer (dst out of place), dst written in
// natural interleaved order.
using leaf4_pair32_fn = void(const float* src, float* s, float* dst, const void* outer_twiddles,
                             const void* inner_twiddles);

template <int Pi, bool Inverse>
[[gnu::noinline]] void leaf4_pair_run32(const float* src, float* s, float* dst,
                                        const void* outer_twiddles, const void* inner_twiddles) {
  using S = float;
  using V = simd::f32x8;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  constexpr int P = 4;
  constexpr int Po = 5;
  static_assert(L == 2 * W && W == P);
  constexpr ptrdiff_t total = Po * Pi;
  // Row t of the stage buffer: blocks (0, 2), then (1, 3), as vectors of
  // real then imaginary parts, then block 4's quads.
  constexpr ptrdiff_t row = 2 * P * Po;
  constexpr ptrdiff_t lone = 4 * L;
#pragma GCC unroll 1
  for (int t = 0; t < Pi; ++t) {
    V re[P], im[P];
#pragma GCC unroll 4
    for (int k = 0; k < P; ++k) {
      const S* at = src + 2 * (Po * t + k * total);
      const V first = simd::load<V>(at);
      const V second = simd::load<V>(at + 2);
      re[k] = simd::first_of_pairs(first, second);
      im[k] = simd::second_of_pairs(first, second);
    }
    split_stage::butterfly<S, Inverse>(re, im);
    simd::transpose_halves(re);
    simd::transpose_halves(im);
    S* out = s + row * t;
    frame_store(out, re[0], im[0]);
    frame_store(out + 2 * L, re[1], im[1]);
    simd::store_high_half(out + lone, re[3]);
    simd::store_high_half(out + lone + W, im[3]);
  }
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S frame[Po + 1][(Pi + 1) / 2][2][L];
#pragma GCC unroll 8
  for (int k = 1; k < Pi; ++k) {
    V wc, wd;
    fixed::load_blocks(inner_tw + 2 * W * (k - 1), 0, wc, wd);
    frame_store(twiddles + 2 * L * k, wc, wd);
  }
  reload_after(s);
  // Pair p holds blocks p and p + 2 (block 4 in both halves for p = 2).
#pragma GCC unroll 1
  for (int p = 0; p < 3; ++p) {
    reload_after(twiddles);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) {
      const S* at = s + row * k;
      if (p < 2) {
        frame_load(at + 2 * L * p, xr[k], xi[k]);
      } else {
        xr[k] = simd::load_both_halves(at + lone);
        xi[k] = simd::load_both_halves(at + lone + W);
      }
    }
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
    const int low = p < 2 ? p : 4;
#pragma GCC unroll 8
    for (int k = 0; k < Pi; k += 2) {
      const int partner = k + 1 < Pi ? k + 1 : k;
      simd::store(frame[low][k / 2][0], simd::low_halves(xr[k], xr[partner]));
      simd::store(frame[low][k / 2][1], simd::low_halves(xi[k], xi[partner]));
      if (p < 2) {
        simd::store(frame[p + 2][k / 2][0], simd::high_halves(xr[k], xr[partner]));
        simd::store(frame[p + 2][k / 2][1], simd::high_halves(xi[k], xi[partner]));
      }
    }
  }
  two_block_outer<S, Po, Pi, Inverse>(frame, dst, outer_tw, W, Pi * W, 0, true);
}

// The pass of a plan, or null: levels of radix 5 over 3 or 5 over a leaf
// of 4 in one group.
template <bool Inverse>
struct leaf4_pair32_passes {
  static constexpr int slots = 6;
  leaf4_pair32_fn* by_inner[slots];

  constexpr leaf4_pair32_passes() : by_inner{} {
    by_inner[3] = leaf4_pair_run32<3, Inverse>;
    by_inner[5] = leaf4_pair_run32<5, Inverse>;
  }

  leaf4_pair32_fn* find(const dft_spec<float>& spec) const {
    const pf_factor* records = spec.factors;
    if (spec.last_factor_index != 1 || records[2].factor != 4 || records[0].factor != 5)
      return nullptr;
    const int32_t pi = records[1].factor;
    // One group: every block of level 1 in one leaf call, its index table
    // the blocks in order.
    if (pi >= slots || records[1].blocks != 5) return nullptr;
    return by_inner[pi];
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
