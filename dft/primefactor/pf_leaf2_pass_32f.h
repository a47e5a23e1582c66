// The radix-2 leaf and the radix-3 or radix-5 level above it in one pass,
// for the float one-group plans of the 128-bit builds (70 = 7 5 | 2, 110,
// 130, and the half lengths of real 100, 140 ...), as pf_leaf2_pass_64f.h
// does for double.
//
// Over a leaf of 2 that level has a rest of 2, which its stage kernel runs
// two blocks a vector (pf_sse_stage_32f.h): leg t of blocks b and b + 1
// is (re y0, re y1 | re y0', re y1') and the like for the imaginary
// parts, y0 and y1 the results of leaf transform t of each block. Here the
// two blocks' input points of transform t are loaded as whole complex
// values into one vector each, their sum and difference are the leaf's
// results, and two shuffle pairs put them into that order: the leaf's
// runs never go to the stage buffer and back. Each lane does the leaf's
// and the stage's operations in their order (sums x0 + x1, differences
// x0 - x1, the twiddle products, the same generated butterfly), so the
// bits are those of the two passes. A lone last block takes one vector a
// leg (lone_block).
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF2_PASS_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF2_PASS_32F_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_lone_leaf_32f.h"
#include "dft/primefactor/pf_sse_stage_32f.h"
#include "dft/primefactor/pf_staging.h"
#include "dft/primefactor/sse_radix.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace leaf2_pass32 {

#if NXR_BUILD_VECTOR_BITS == 128
using std::ptrdiff_t;
using V = simd::f32x4;
using D = simd::f64x2;

// Blocks `first` and `second` (equal for a lone last block): leg t is the
// 2-point transform of the inputs at x + t step and x + t step + half of
// each block (in reals); the legs go to dst + 4 t, the second block's
// `apart` reals further.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void block_pair(const float* first, const float* second,
                                              ptrdiff_t step, ptrdiff_t half, const V (&c)[P],
                                              const V (&d)[P], float* dst, ptrdiff_t apart) {
  V re[P], im[P];
#pragma GCC unroll 16
  for (int t = 0; t < P; ++t) {
    const float* a = first + t * step;
    const float* b = second + t * step;
    V x[2] = {lone_leaf32::load_two(a, b), lone_leaf32::load_two(a + half, b + half)};
    V same[2] = {x[0], x[1]};
    split_stage::butterfly<float, Inverse>(x, same);
    // x[0] = (y0 | y0'), x[1] = (y1 | y1') as complex values.
    V low, high;
    simd::interleave(x[0], x[1], low, high);
    D r, i;
    simd::deinterleave((D)low, (D)high, r, i);
    re[t] = (V)r;
    im[t] = (V)i;
  }
  sse_stage32::rest2_butterflies<P, Inverse>(re, im, c, d, dst, 0, apart);
}

// A lone last block (an odd count): its legs (y0, y1) whole in one vector
// each, the sum and difference of its two points loaded in both halves,
// twiddled by the table's pair and transformed as the stage kernel's pair
// step does (Prime: sse_radix.h), or in the fixed family's lone form: one
// vector a leg, where the two blocks' form ran both halves on copies of
// the block (98 = 7 7 | 2: 385 instructions, here about 160). The lone
// form's twiddle product is the split form's, lane by lane.
template <int P, bool Inverse, bool Prime>
[[gnu::always_inline]] inline void lone_block(const float* x, ptrdiff_t step, ptrdiff_t half,
                                              const float* tw, float* dst) {
  using Ops = sse_radix::interleaved_ops<V, float>;
  auto leg = [&](int t) {
    const float* a = x + t * step;
    const V first = lone_leaf32::load_two(a, a);
    const V second = lone_leaf32::load_two(a + half, a + half);
    const V y = _mm_movelh_ps(simd::add(first, second), simd::sub(first, second));
    if (t == 0) return y;
    const V w = simd::load<V>(tw + 4 * (t - 1));
    return Ops::template twiddle<Inverse>(y, sse_radix::real_parts(w), sse_radix::imag_parts(w));
  };
  if constexpr (Prime) {
    V legs[P];
#pragma GCC unroll 16
    for (int t = 0; t < P; ++t) legs[t] = leg(t);
    sse_radix::butterfly<float, P, Inverse, Ops>(legs, sse_radix::interleaved_store(dst, 2, false));
  } else {
    struct {
      float* dst;
      [[gnu::always_inline]] void pair(int j, V a, V b) const {
        simd::store(dst + 8 * j, a);
        simd::store(dst + 8 * j + 4, b);
      }
      [[gnu::always_inline]] void point(int k, V a) const { simd::store(dst + 4 * k, a); }
    } writer{dst};
    using split_stage_32f::radix;
    if constexpr (Inverse) split_stage_32f::dft_inv_lone<lone_leaf32::ops>(radix<P>{}, leg, writer);
    else split_stage_32f::dft_fwd_lone<lone_leaf32::ops>(radix<P>{}, leg, writer);
  }
}

// block_pair for a level of radix 7 (98 = 7 7 | 2, 70 = 7 5 | 2):
// the legs of the two blocks as the stage kernel's split form takes them
// (sse_radix.h), each made where its butterfly first asks for it, and
// its outputs interleaved back into the two blocks' runs. The stage
// kernel ran such a rest one block a step, its pair of columns in one
// interleaved vector (14 steps of 173 instructions at 98); its split form
// gives the same values.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void prime_block_pair(const float* first, const float* second,
                                                    ptrdiff_t step, ptrdiff_t half,
                                                    const V (&c)[P], const V (&d)[P], float* dst,
                                                    ptrdiff_t apart) {
  auto in = [&](int t) {
    const float* a = first + t * step;
    const float* b = second + t * step;
    V x[2] = {lone_leaf32::load_two(a, b), lone_leaf32::load_two(a + half, b + half)};
    V same[2] = {x[0], x[1]};
    split_stage::butterfly<float, Inverse>(x, same);
    V low, high;
    simd::interleave(x[0], x[1], low, high);
    D r, i;
    simd::deinterleave((D)low, (D)high, r, i);
    const sse_radix::split_complex<V> leg{(V)r, (V)i};
    if (t == 0) return leg;
    return sse_radix::split_twiddle<Inverse>(leg, c[t], d[t]);
  };
  struct {
    float* dst;
    ptrdiff_t apart;
    V real[P];
    [[gnu::always_inline]] void operator()(int q, int part, V v) {
      if (part == 0) {
        real[q] = v;
        return;
      }
      V low, high;
      simd::interleave(real[q], v, low, high);
      simd::store(dst + 4 * q, low);
      simd::store(dst + 4 * q + apart, high);
    }
  } out{dst, apart, {}};
  sse_radix::butterfly_parts<float, P, Inverse, sse_radix::part_ops<V, float>>(in, out);
}

// The leaf of 2 and its level of P over every block, two blocks a step
// and an odd last one alone: a level of 3 or 5 in the interleaved form
// (block_pair), of 7 in the stage kernel's split form (prime_block_pair).
template <int P, bool Inverse>
void leaf_and_level(const float* src, int32_t stride, int32_t blocks, const int32_t* idx,
                    const float* tw, float* dst) {
  constexpr bool prime = P >= 7;
  const ptrdiff_t step = ptrdiff_t{2} * stride;
  const ptrdiff_t half = step * P;
  constexpr ptrdiff_t size = 4 * P;
  // The level's twiddles as the stage kernel reads them.
  V c[P], d[P];
  sse_stage32::rest2_twiddles(tw, c, d);
  int32_t b = 0;
  for (; b + 2 <= blocks; b += 2, dst += 2 * size) {
    const float* first = src + 2 * ptrdiff_t{idx[b]};
    const float* second = src + 2 * ptrdiff_t{idx[b + 1]};
    if constexpr (prime) prime_block_pair<P, Inverse>(first, second, step, half, c, d, dst, size);
    else block_pair<P, Inverse>(first, second, step, half, c, d, dst, size);
  }
  if (b < blocks) lone_block<P, Inverse, prime>(src + 2 * ptrdiff_t{idx[b]}, step, half, tw, dst);
}

// A plan of one group whose leaf and lowest level run as one pass:
// fused(level, stage buffer), then the other levels and the outermost
// stage as the staging runs them. Under one level above, the outermost
// stage's entry is called straight, as the staging's end calls a fixed
// radix (its buffers, plan view and choices took some 40 of the 64
// instructions of this frame at 50 = 5 5 | 2).
template <class Fused>
[[gnu::always_inline]] inline void leaf_level_plan(const dft_spec<float>& spec,
                                                   const complex_kernels<float>& set,
                                                   const float* src, float* dst, uint8_t* work,
                                                   Fused fused) {
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  const pf_factor& level = records[last];
  if (last == 1) {
    float* s = src == dst ? reinterpret_cast<float*>(work) : dst;
    fused(level, s);
    const pf_factor& outer = records[0];
    const int32_t n = outer.factor * outer.rest;
    set.stages.stage[outer.factor](s, dst, outer.rest, n % set.group == 0 ? 0 : 1,
                                   outer.twiddles);
    return;
  }
  const complex_buffers<float> buffers(spec, src, dst, work);
  fused(level, buffers.stages);
  const plan_view plan{records, last, spec.index_table, buffers.scratch};
  for (int32_t j = last - 1; j >= 1; --j)
    run_stage(plan, set.stages, j, buffers.stages, records[j].blocks);
  complex_ends<float>(set, src, dst).outermost(plan, buffers.stages);
}

// A plan of one group over a leaf of 2 whose level is 7. (Levels of 11
// and 13 gained 3-9 % at lengths already ahead of the rival benchmark, 286 = 13 11
// | 2 and 338 = 13 13 | 2, for a copy of their butterflies each.)
template <bool Inverse>
[[gnu::noinline]] void run_prime(const dft_spec<float>& spec, const complex_kernels<float>& set,
                                 const float* src, float* dst, uint8_t* work) {
  leaf_level_plan(spec, set, src, dst, work, [&](const pf_factor& level, float* stages) {
    leaf_and_level<7, Inverse>(src, level.stride, level.blocks, spec.index_table,
                               static_cast<const float*>(level.twiddles), stages);
  });
}

// A plan of one group over a leaf of 2 whose level is 3 or 5.
template <bool Inverse>
[[gnu::noinline]] void run(const dft_spec<float>& spec, const complex_kernels<float>& set,
                           const float* src, float* dst, uint8_t* work) {
  leaf_level_plan(spec, set, src, dst, work, [&](const pf_factor& level, float* stages) {
    const auto* tw = static_cast<const float*>(level.twiddles);
    if (level.factor == 3)
      leaf_and_level<3, Inverse>(src, level.stride, level.blocks, spec.index_table, tw, stages);
    else leaf_and_level<5, Inverse>(src, level.stride, level.blocks, spec.index_table, tw, stages);
  });
}

// A plan of one level of radix 7, 11 or 13 over the leaf of 2 (26 = 13 |
// 2, 22 = 11 | 2): leaf transform t reads src[t] and src[t + P], and leg
// t of the level's one group of two columns is its sum and difference
// (the stage kernel's pair (y0, y1) of leg t). Two neighbouring legs come
// by two whole loads and two shuffles, the last by half loads; they are
// twiddled and transformed in registers as the stage kernel's pair step
// does, and each output goes to dst at 4 q. Through the leaf kernel each
// transform found its points in the index walk (240 of 26's 1,060
// instructions) and the run went to the stage buffer and back; the stage
// kernel's step, its stride hidden for all rests, formed the addresses of
// its 26 loads and stores with some 140 integer instructions, and the
// general driver's walk of the plan took 70 more.
template <int P, bool Inverse>
[[gnu::noinline]] void one_level(const float* src, float* dst, const float* tw) {
  using Ops = sse_radix::interleaved_ops<V, float>;
  const float* upper = src + 2 * P;
  V x[P];
#pragma GCC unroll 16
  for (int t = 0; t + 1 < P; t += 2) {
    const V a = simd::load<V>(src + 2 * t), b = simd::load<V>(upper + 2 * t);
    const D sums = (D)simd::add(a, b), differences = (D)simd::sub(a, b);
    x[t] = (V)_mm_unpacklo_pd(sums, differences);
    x[t + 1] = (V)_mm_unpackhi_pd(sums, differences);
  }
  {
    const V a = (V)simd::load_low_half(src + 2 * (P - 1));
    const V b = (V)simd::load_low_half(upper + 2 * (P - 1));
    x[P - 1] = (V)_mm_unpacklo_pd((D)simd::add(a, b), (D)simd::sub(a, b));
  }
#pragma GCC unroll 16
  for (int j = 1; j < P; ++j) {
    const V w = simd::load<V>(tw + 4 * (j - 1));
    x[j] = Ops::template twiddle<Inverse>(x[j], sse_radix::real_parts(w), sse_radix::imag_parts(w));
  }
  sse_radix::butterfly<float, P, Inverse, Ops>(x, sse_radix::interleaved_store(dst, 2, false));
}

template <bool Inverse>
using one_level_fn = void(const float*, float*, const float*);

// The pass for one level of radix p over the leaf of 2, or null.
template <bool Inverse>
constexpr one_level_fn<Inverse>* one_level_of(int32_t p) {
  switch (p) {
    case 7: return one_level<7, Inverse>;
    case 11: return one_level<11, Inverse>;
    case 13: return one_level<13, Inverse>;
    default: return nullptr;
  }
}
#endif

}  // namespace leaf2_pass32
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
