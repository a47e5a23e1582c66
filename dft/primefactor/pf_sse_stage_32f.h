// The twiddled radix-3, 4 and 5 stages of the interleaved single-precision
// engine in the 128-bit builds, over short rests and many blocks.
//
// The shared loops (pf_fixed_loops.h) enter a run per block, and an SSE
// vector holds one quad, so a rest of one or two quads over many blocks
// (60 = 5 3 | 4, 100 = 5 5 | 4, 384 = 3 4 4 | 8) spent a good part of each
// block entering the run and loading the same twiddles again. Here every
// block's groups run in one loop, and a rest of one quad loads its twiddles
// once. A rest of 2 (lengths of 2 mod 4 over a leaf of 2: 70 = 7 5 | 2)
// ran each of its two columns four blocks a vector, gathering every
// complex value apart and splatting every twiddle; here a vector holds two
// neighbouring blocks' two adjacent columns, read and written whole, with
// the two columns' twiddles in both halves.
//
// Each lane does the operations of the shared kernels on the same
// butterfly and the same twiddles: the same bits. Other rests go to the
// shared kernels.
#ifndef NXR_DFT_PRIMEFACTOR_PF_SSE_STAGE_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_SSE_STAGE_32F_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_loops.h"
#include "dft/primefactor/pf_lone_leaf_32f.h"
#include "dft/primefactor/split_stage.h"
#include "dft/primefactor/sse_radix.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace sse_stage32 {

#if NXR_BUILD_VECTOR_BITS == 128
using std::ptrdiff_t;
using V = simd::f32x4;
constexpr int W = 4;

// The butterflies of a rest of 2 on legs held as vectors of the two
// blocks' parts (re[k], im[k]): the twiddles, the generated butterfly, and
// each leg stored whole, the first block's at dst + 4 k + first, the
// second's at dst + 4 k + second. The fused leaf-2 pass ends alike.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void rest2_butterflies(V (&re)[P], V (&im)[P], const V (&c)[P],
                                                     const V (&d)[P], float* dst, ptrdiff_t first,
                                                     ptrdiff_t second) {
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) split_stage::twiddle<Inverse>(re[k], im[k], c[k], d[k]);
  split_stage::butterfly<float, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    V low, high;
    simd::interleave(re[k], im[k], low, high);
    simd::store(dst + 4 * k + first, low);
    simd::store(dst + 4 * k + second, high);
  }
}

// Both butterflies of two blocks of a rest of 2, `first` and `second`
// scalars into src and dst (equal for a lone last block: its lanes load
// before any stores and store the same values twice). Leg k of a block is
// its four scalars at 4 k.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void rest2_pair(const float* src, float* dst, const V (&c)[P],
                                              const V (&d)[P], ptrdiff_t first, ptrdiff_t second) {
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k)
    simd::deinterleave(simd::load<V>(src + 4 * k + first), simd::load<V>(src + 4 * k + second),
                       re[k], im[k]);
  rest2_butterflies<P, Inverse>(re, im, c, d, dst, first, second);
}

// The twiddles of a rest of 2 for legs 1 .. P-1: the pair of the table
// (w(0, k), w(1, k)) of each leg, deinterleaved with itself, so both halves
// hold the columns' twiddles (the fused leaf-2 pass reads them alike).
template <int P>
[[gnu::always_inline]] inline void rest2_twiddles(const float* tw, V (&c)[P], V (&d)[P]) {
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    const V pair = simd::load<V>(tw + 4 * (k - 1));
    simd::deinterleave(pair, pair, c[k], d[k]);
  }
}

template <int P, bool Inverse>
void rest2_blocks(const float* src, float* dst, const float* tw, int32_t count) {
  constexpr ptrdiff_t size = 4 * P;
  V c[P], d[P];
  rest2_twiddles(tw, c, d);
  int32_t b = 0;
  for (; b + 2 <= count; b += 2)
    rest2_pair<P, Inverse>(src + size * b, dst + size * b, c, d, 0, size);
  if (b < count) rest2_pair<P, Inverse>(src + size * b, dst + size * b, c, d, 0, 0);
}

// The last two butterflies of a lone block (at src and dst, from the two
// columns), one vector a leg as the table's pair of twiddles holds them, in
// the fixed family's lone form: both halves of a two-block vector on
// copies of the block ran twice its operations (54 = 3 | 3 6, 90, 150).
// The lone form's twiddle product is the split form's, lane by lane.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void lone_last_two(const float* src, float* dst, const float* pair,
                                                 ptrdiff_t r) {
  using Ops = sse_radix::interleaved_ops<V, float>;
  auto leg = [&](int k) {
    const V x = simd::load<V>(src + 2 * k * r);
    if (k == 0) return x;
    const V w = simd::load<V>(pair + 4 * (k - 1));
    return Ops::template twiddle<Inverse>(x, sse_radix::real_parts(w), sse_radix::imag_parts(w));
  };
  struct {
    float* dst;
    ptrdiff_t r;
    [[gnu::always_inline]] void pair(int j, V a, V b) const {
      simd::store(dst + 4 * j * r, a);
      simd::store(dst + 4 * j * r + 2 * r, b);
    }
    [[gnu::always_inline]] void point(int k, V a) const { simd::store(dst + 2 * k * r, a); }
  } writer{dst, r};
  using split_stage_32f::radix;
  if constexpr (Inverse) split_stage_32f::dft_inv_lone<lone_leaf32::ops>(radix<P>{}, leg, writer);
  else split_stage_32f::dft_fwd_lone<lone_leaf32::ops>(radix<P>{}, leg, writer);
}

// The last two butterflies r - 2 and r - 1 of `count` blocks of an
// interleaved rest r, two blocks a vector, read and written whole as a
// rest of 2 is, with the two columns' pair of twiddles (at `pair` for leg
// 1) in both halves; a last block alone by lone_last_two.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void last_two_of_blocks(const float* src, float* dst,
                                                      const float* pair, ptrdiff_t r,
                                                      int32_t count) {
  const ptrdiff_t size = 2 * P * r;
  V c[P], d[P];
  rest2_twiddles(pair, c, d);
  src += 2 * (r - 2);
  dst += 2 * (r - 2);
  int32_t b = 0;
  for (; b + 2 <= count; b += 2) {
    const float* s = src + size * b;
    float* o = dst + size * b;
    V re[P], im[P];
#pragma GCC unroll 32
    for (int k = 0; k < P; ++k)
      simd::deinterleave(simd::load<V>(s + 2 * k * r), simd::load<V>(s + 2 * k * r + size), re[k],
                         im[k]);
#pragma GCC unroll 32
    for (int k = 1; k < P; ++k) split_stage::twiddle<Inverse>(re[k], im[k], c[k], d[k]);
    split_stage::butterfly<float, Inverse>(re, im);
#pragma GCC unroll 32
    for (int k = 0; k < P; ++k) {
      V low, high;
      simd::interleave(re[k], im[k], low, high);
      simd::store(o + 2 * k * r, low);
      simd::store(o + 2 * k * r + size, high);
    }
  }
  if (b < count) lone_last_two<P, Inverse>(src + size * b, dst + size * b, pair, r);
}

// Every block of an interleaved rest r (4 does not divide it, r > 2) over
// two blocks or more (90 = 5 | 3 6 and 54 = 3 | 3 6 at 6, 150 = 5 | 5 6;
// 27 = 3 | 3 3 at 3, 81, 63 = 3 | 3 7 at 7; 75 = 3 | 5 5 at 5): each
// block's groups of four, then the last two butterflies of a rest 2 or 3
// past a multiple of four two blocks a vector (last_two_of_blocks), and
// butterfly 0 of an odd rest four blocks a vector, untwiddled, as the
// shared kernel runs it (whose frame for all its paths took about a
// hundred instructions a call). The shared kernel ran those last two columns
// four blocks a vector too, gathering each complex value apart and
// splatting each twiddle (about 210 instructions a radix-3 group against
// 130). Each lane does the shared kernel's operations on the same
// twiddles: the same bits.
template <int P, bool Inverse, int Mod>
[[gnu::noinline]] void rest_blocks_by_pairs(const float* src, float* dst, const float* tw,
                                            ptrdiff_t r, int32_t count) {
  static_assert(Mod >= 1 && Mod < W, "an interleaved rest");
  const ptrdiff_t size = 2 * P * r;
  constexpr ptrdiff_t start = Mod % 2;
  for (int32_t b = 0; b < count; ++b)
    for (ptrdiff_t j = start; j + W < r + (Mod == 1 ? 1 : 0); j += W)
      fixed::interleaved_group<float, P, Inverse, true, V>(src + size * b, dst + size * b, tw, r,
                                                           j);
  if constexpr (Mod != 1) {
    // The pairs of columns (start, start + 1), (start + 2, start + 3) ...
    // of each leg behind butterfly 0's slots.
    const float* pair = tw + 2 * start * (P - 1) + 4 * (P - 1) * ((r - 2 - start) / 2);
    last_two_of_blocks<P, Inverse>(src, dst, pair, r, count);
  }
  if constexpr (start == 0) return;
  for (int32_t b = 0; b < count; b += 4) {
    ptrdiff_t lane[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) lane[i] = size * (b + i < count ? i : count - 1 - b);
    fixed::across_group<float, P, Inverse, false>(src + size * b, dst + size * b, tw, r, lane, 0);
  }
}

// Every block of a rest of one quad, the table's one quad of twiddles per
// leg loaded once.
template <int P, bool Inverse>
void quad_blocks(const float* src, float* dst, const float* tw, int32_t count) {
  constexpr ptrdiff_t size = 2 * W * P;
  V c[P], d[P];
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    c[k] = simd::load<V>(tw + 2 * W * (k - 1));
    d[k] = simd::load<V>(tw + 2 * W * (k - 1) + W);
  }
  for (int32_t b = 0; b < count; ++b) {
    const float* s = src + size * b;
    float* o = dst + size * b;
    V re[P], im[P];
#pragma GCC unroll 32
    for (int k = 0; k < P; ++k) {
      re[k] = simd::load<V>(s + 2 * W * k);
      im[k] = simd::load<V>(s + 2 * W * k + W);
    }
#pragma GCC unroll 32
    for (int k = 1; k < P; ++k) split_stage::twiddle<Inverse>(re[k], im[k], c[k], d[k]);
    split_stage::butterfly<float, Inverse>(re, im);
#pragma GCC unroll 32
    for (int k = 0; k < P; ++k) {
      simd::store(o + 2 * W * k, re[k]);
      simd::store(o + 2 * W * k + W, im[k]);
    }
  }
}

// Every block of a block-split rest of R butterflies known at compile
// time (the levels of the one-group passes: 240 = 5 3 | 16, 384 =
// 3 4 4 | 8). With the rest a run-time value every group worked out its
// legs' and twiddles' addresses from the column (about 15 integer
// instructions a group, a fifth of a radix-3 group); here they are
// constant offsets from the block's start. The groups and their order are
// those of fixed::block_runs.
template <int P, bool Inverse, int R>
[[gnu::noinline]] void rest_blocks(const float* src, float* dst, const float* tw,
                                   int32_t count) {
  static_assert(R % W == 0, "a block-split rest is whole quads");
  constexpr ptrdiff_t size = 2 * P * R;
  for (int32_t b = 0; b < count; ++b, src += size, dst += size) {
#pragma GCC unroll 8
    for (int j = 0; j < R; j += W)
      fixed::block_group<float, P, Inverse, false, V>(src, dst, tw, R, j);
  }
}

// The same for a rest known at run time only (the levels of the general
// driver: 1000 = 5 5 5 | 8 runs rests of 8 and 40): each group's pointers
// step from the group before, so its legs sit at offsets the loop keeps
// in registers and its twiddles at constant ones. Worked out from the
// column (fixed::block_runs) they cost about 10 integer instructions a
// radix-5 group, a twentieth of 1000's call.
template <int P, bool Inverse>
[[gnu::noinline]] void stepped_blocks(const float* src, float* dst, const float* tw,
                                      ptrdiff_t r, int32_t count) {
  const ptrdiff_t size = 2 * P * r;
  for (int32_t b = 0; b < count; ++b, src += size, dst += size) {
    const float* s = src;
    float* d = dst;
    const float* t = tw;
    for (ptrdiff_t j = 0; j < r; j += W, s += 2 * W, d += 2 * W, t += 2 * W * (P - 1))
      fixed::block_group<float, P, Inverse, false, V>(s, d, t, r, 0);
  }
}

// One block of an interleaved rest (the outermost stage, or a level of
// one block). The shared kernel runs every butterfly left over by its
// groups of four, four blocks at a time: with one block, a group of four
// equal lanes each (butterfly 0 of an odd rest untwiddled, the last two).
// Here a rest r = 4 m + 2 (m >= 1; complex 30, the half lengths of real
// 60 and 100) ends in one group reaching back over two butterflies done
// already, storing the last two: m + 1 groups, not m + 2 (the 256-bit
// builds' ending). A rest r = 4 m + 3 (m >= 1; the half lengths of real
// 70, 110, 150) takes butterfly 0 into one group with 1 ... 3, its lane
// keeping its untwiddled values, and ends in a group reaching back over
// one, storing three: m + 1 groups, not m + 3. A rest r = 4 m + 1 (m >= 1;
// 39 = 3 | 13, 65 = 5 | 13, 63 = 3 | 3 7 at 21) takes butterfly 0 into the
// first group alike, then groups from 5 on, and ends in the group of 1 ...
// 4 reaching back over three, storing butterfly 4: m + 1 groups, not m and
// one of four equal lanes. The table keeps the pairs
// (1, 2), (3, 4) ... of each leg behind butterfly 0's slots, so lanes
// 1 ... 3 of the first group take their twiddles from the first two pairs
// moved up by one lane. Each lane does the shared kernel's operations on
// its butterfly. In place, a group reaching back reads results of the
// group before in the lanes it drops.
template <int P, bool Inverse, int Kept>
[[gnu::always_inline]] inline void last_group(const float* src, float* dst, const float* tw,
                                              ptrdiff_t r, ptrdiff_t j) {
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k)
    split_stage::load_complex<true>(src + 2 * (j + k * r), 1, re[k], im[k]);
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    V c, d;
    split_stage::interleaved_twiddles<float, P>(tw, r, j, k, c, d);
    split_stage::twiddle<Inverse>(re[k], im[k], c, d);
  }
  split_stage::butterfly<float, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    float* at = dst + 2 * (j + k * r);
    V low, high;
    simd::interleave(re[k], im[k], low, high);
    if constexpr (Kept == 1) {
      simd::store_high_half(at + 6, (simd::f64x2)high);
    } else {
      if constexpr (Kept == 3) simd::store_high_half(at + 2, (simd::f64x2)low);
      simd::store(at + 4, high);
    }
  }
}

template <int P, bool Inverse>
[[gnu::noinline]] void single_block(const float* src, float* dst, const float* tw, ptrdiff_t r) {
  if (r % 2 == 0) {
    ptrdiff_t j = 0;
    for (; j + W < r; j += W)
      fixed::interleaved_group<float, P, Inverse, true, V>(src, dst, tw, r, j);
    last_group<P, Inverse, 2>(src, dst, tw, r, r - W);
    return;
  }
  constexpr ptrdiff_t next = 4 * (P - 1);
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) split_stage::load_complex<true>(src + 2 * k * r, 1, re[k], im[k]);
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    const float* pair = tw + 2 * (P - 1) + 4 * (k - 1);
    V c, d;
    simd::deinterleave(simd::load<V>(pair), simd::load<V>(pair + next), c, d);
    c = _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 1, 0, 0));
    d = _mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 1, 0, 0));
    const V re0 = re[k], im0 = im[k];
    split_stage::twiddle<Inverse>(re[k], im[k], c, d);
    re[k] = _mm_move_ss(re[k], re0);
    im[k] = _mm_move_ss(im[k], im0);
  }
  split_stage::butterfly<float, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) fixed::store_complex(dst + 2 * k * r, re[k], im[k]);
  if (r % W == 1) {
    // (Groups start on a pair: 5, 9 ... to the end, and butterfly 4 from
    // the group of 1 ... 4.)
    for (ptrdiff_t j = 5; j < r; j += W)
      fixed::interleaved_group<float, P, Inverse, true, V>(src, dst, tw, r, j);
    last_group<P, Inverse, 1>(src, dst, tw, r, 1);
    return;
  }
  last_group<P, Inverse, 3>(src, dst, tw, r, 3);
  for (ptrdiff_t j = 7; j < r; j += W)
    fixed::interleaved_group<float, P, Inverse, true, V>(src, dst, tw, r, j);
}

template <int P, bool Inverse>
[[gnu::always_inline]] inline void stage(const float* src, float* dst, int32_t rest, int32_t blocks,
                                         const void* twiddles) {
  const auto* tw = static_cast<const float*>(twiddles);
  // (block count 0 writes interleaved: the shared kernel's run.)
  if (rest > 0 && rest % W == 0 && blocks > 0) {
    if (rest == W) quad_blocks<P, Inverse>(src, dst, tw, blocks);
    else stepped_blocks<P, Inverse>(src, dst, tw, rest, blocks);
    return;
  }
  if (rest == 2 && blocks >= 0) {
    rest2_blocks<P, Inverse>(src, dst, tw, blocks == 0 ? 1 : blocks);
    return;
  }
  if (rest % W != 0 && rest > 2 && blocks >= 2) {
    if (rest % W == 1) rest_blocks_by_pairs<P, Inverse, 1>(src, dst, tw, rest, blocks);
    else if (rest % W == 2) rest_blocks_by_pairs<P, Inverse, 2>(src, dst, tw, rest, blocks);
    else rest_blocks_by_pairs<P, Inverse, 3>(src, dst, tw, rest, blocks);
    return;
  }
  if (rest >= 5 && rest % W != 0 && (blocks == 0 || blocks == 1)) {
    single_block<P, Inverse>(src, dst, tw, rest);
    return;
  }
  fixed::stage<float, P, Inverse>(src, dst, rest, blocks, twiddles);
}
#endif

}  // namespace sse_stage32
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
