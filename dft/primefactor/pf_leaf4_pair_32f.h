// The whole of a one-group float plan of two twiddled levels over a
// radix-4 leaf with five or three outer blocks (60 = 5 3 4, 100 = 5 5 4,
// 36 = 3 3 4) in one pass, for the 256-bit builds: the leaf, then the two
// levels as the pair pass of pf_paired.h (two_block_group) runs them.
//
// Transform (b, t) of the leaf (b < Po blocks, t < Pi) reads the points
// src[m + k Po Pi], m = b + Po t: row t of the transforms is Po
// neighbouring input values. The inner level takes two inner blocks per
// vector, one per 128-bit half, and any two blocks will do, since their
// twiddles depend on the column alone. Two loads of four neighbours, from
// m = Po t and Po t + 1, split by one shuffle within halves, put the
// transforms Po t + (0, 2), (1, 3), (1, 3) and (2, 4) in lanes (j, j + 4);
// after the butterfly a 4 x 4 transpose within halves, with no exchange
// of halves, leaves each of those pairs' four results as one vector of
// real parts and one of imaginary parts, the first transform in the low
// half: for five blocks the pairs (0, 2) and (1, 3) the inner level
// takes, and block 4 in a high half; for three, the pair (0, 2) and
// block 1 in a low half. The last row of three starts two transforms
// earlier, since the loads would reach two values past the input (its
// pair (0, 2) comes from lanes (3, 7), block 1 from lane 5). A block left
// alone is stored as its two quads and loaded into both halves, as the
// pair pass does with a lone block. So the leaf's transposes stay within
// halves, the pair pass loads each point with two plain loads, no lane
// walks a table of output runs, and a row of the stage buffer holds as
// many floats as the block-split layout held there. Each lane sees the
// operations of the leaf kernel and of the pair pass on the same
// generated butterflies: their results bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF4_PAIR_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF4_PAIR_32F_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_leaf4_pair.h"
#include "dft/primefactor/pf_paired.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

template <int Po, int Pi, bool Inverse>
[[gnu::noinline]] void leaf4_pair_run32(const float* src, float* s, float* dst,
                                        const void* outer_twiddles, const void* inner_twiddles) {
  using S = float;
  using V = simd::f32x8;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  constexpr int P = 4;
  static_assert(L == 2 * W && W == P && (Po == 3 || Po == 5));
  constexpr ptrdiff_t total = Po * Pi;
  // Row t of the stage buffer: the pairs of blocks (p, p + 2), as vectors
  // of real then imaginary parts, then the lone block's quads.
  constexpr int pairs = Po / 2;
  constexpr int alone = Po == 5 ? 4 : 1;
  constexpr ptrdiff_t row = 2 * P * Po;
  constexpr ptrdiff_t lone = pairs * 2 * L;
#pragma GCC unroll 1
  for (int t = 0; t < Pi; ++t) {
    const bool back = Po == 3 && t == Pi - 1;
    V re[P], im[P];
#pragma GCC unroll 4
    for (int k = 0; k < P; ++k) {
      const S* at = src + 2 * (Po * t - (back ? 2 : 0) + k * total);
      const V first = simd::load<V>(at);
      const V second = simd::load<V>(at + 2);
      re[k] = simd::first_of_pairs(first, second);
      im[k] = simd::second_of_pairs(first, second);
    }
    split_stage::butterfly<S, Inverse>(re, im);
    simd::transpose_halves(re);
    simd::transpose_halves(im);
    S* out = s + row * t;
    if constexpr (Po == 5) {
      frame_store(out, re[0], im[0]);
      frame_store(out + 2 * L, re[1], im[1]);
      simd::store_high_half(out + lone, re[3]);
      simd::store_high_half(out + lone + W, im[3]);
    } else if (!back) {
      frame_store(out, re[0], im[0]);
      simd::store_low_half(out + lone, re[1]);
      simd::store_low_half(out + lone + W, im[1]);
    } else {
      frame_store(out, re[3], im[3]);
      simd::store_high_half(out + lone, re[1]);
      simd::store_high_half(out + lone + W, im[1]);
    }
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
  // Pair p holds blocks p and p + 2; the last, the lone block in both
  // halves.
#pragma GCC unroll 1
  for (int p = 0; p <= pairs; ++p) {
    reload_after(twiddles);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) {
      const S* at = s + row * k;
      if (p < pairs) {
        frame_load(at + 2 * L * p, xr[k], xi[k]);
      } else {
        xr[k] = simd::load_both_halves(at + lone);
        xi[k] = simd::load_both_halves(at + lone + W);
      }
    }
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
    const int low = p < pairs ? p : alone;
#pragma GCC unroll 8
    for (int k = 0; k < Pi; k += 2) {
      const int partner = k + 1 < Pi ? k + 1 : k;
      simd::store(frame[low][k / 2][0], simd::low_halves(xr[k], xr[partner]));
      simd::store(frame[low][k / 2][1], simd::low_halves(xi[k], xi[partner]));
      if (p < pairs) {
        simd::store(frame[p + 2][k / 2][0], simd::high_halves(xr[k], xr[partner]));
        simd::store(frame[p + 2][k / 2][1], simd::high_halves(xi[k], xi[partner]));
      }
    }
  }
  two_block_outer<S, Po, Pi, Inverse>(frame, dst, outer_tw, W, Pi * W, 0, true);
}

template <bool Inverse>
struct leaf4_pair32_passes : leaf4_pair_table<float> {
  constexpr leaf4_pair32_passes() {
    by_radices[3][3] = leaf4_pair_run32<3, 3, Inverse>;
    by_radices[5][3] = leaf4_pair_run32<5, 3, Inverse>;
    by_radices[5][5] = leaf4_pair_run32<5, 5, Inverse>;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
