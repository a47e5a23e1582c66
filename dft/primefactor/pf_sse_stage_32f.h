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
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace sse_stage32 {

#if NXR_BUILD_VECTOR_BITS == 128
using std::ptrdiff_t;
using V = simd::f32x4;
constexpr int W = 4;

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

template <int P, bool Inverse>
void rest2_blocks(const float* src, float* dst, const float* tw, int32_t count) {
  constexpr ptrdiff_t size = 4 * P;
  // The pair of the table (w(0, k), w(1, k)) of each leg, deinterleaved
  // with itself: the columns' twiddles in both halves.
  V c[P], d[P];
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    const V pair = simd::load<V>(tw + 4 * (k - 1));
    simd::deinterleave(pair, pair, c[k], d[k]);
  }
  int32_t b = 0;
  for (; b + 2 <= count; b += 2)
    rest2_pair<P, Inverse>(src + size * b, dst + size * b, c, d, 0, size);
  if (b < count) rest2_pair<P, Inverse>(src + size * b, dst + size * b, c, d, 0, 0);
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

template <int P, bool Inverse>
void stage(const float* src, float* dst, int32_t rest, int32_t blocks, const void* twiddles) {
  const auto* tw = static_cast<const float*>(twiddles);
  if (rest == 2 && blocks >= 0) {
    rest2_blocks<P, Inverse>(src, dst, tw, blocks == 0 ? 1 : blocks);
    return;
  }
  // (block count 0 writes interleaved: the shared kernel's run.)
  if (rest > 0 && rest % W == 0 && blocks > 0) {
    if (rest == W) quad_blocks<P, Inverse>(src, dst, tw, blocks);
    else fixed::block_runs<float, P, Inverse>(src, dst, tw, rest, blocks);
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
