// The one-group float plans of the 128-bit builds over a leaf of 4, 8 or
// 16 with two levels of radix 3, 4 or 5 above it, or one of radix 5 (60 =
// 5 3 | 4, 80 = 5 | 16, 100 = 5 5 | 4, 144 = 3 3 | 16, 240 = 5 3 | 16; and
// 30 = 5 | 6, the half of real 60; and an outermost radix of 7, 11 or 13
// over either: 28 = 7 | 4, 84 = 7 3 | 4, 52 = 13 | 4, whose general
// driver's walk and the leaf's index walk were a seventh of the call),
// and the three-level ones of the common
// lengths (384 = 3 4 4 | 8, 360, 480, 720, 180, 300, 500), each a pass
// whose radices, rests and loops are fixed at compile time. (Two levels over leaves of 3,
// 5 and 6 gained 1-4 % for a tenth more of the unit's compile.)
//
// Through the kernel table each of the passes was an indirect call into an
// exported entry that saved six registers and chose its loop again, the
// driver walking the table for the levels (about 200 instructions of a
// 1,600-instruction 60); and the leaf gathered its lanes from the index
// table's walk, each complex value apart. Here transform m = b + Po t of
// the leaf (block b, row t; the index table of one group of two levels is
// the identity, of three levels digit-reversed over the upper two, which
// the pass checks) reads src[m + k Po Pi], so four neighbouring transforms
// come by two whole loads a point, and each lane's run goes to its slot
// (b Pi + t) 2P of the stage buffer from a constant table. The last group
// reaches back over transforms done already (the same values into the
// same slots; the stage buffer never overlaps src), except that a lone
// last transform runs the leaf tail's lone form. The levels then run the loops
// the stage entries choose for these rests, called straight. The entry
// reaches a pass, or the general driver, by a jump.
//
// Every lane does the operations of the leaf and stage kernels on the same
// generated butterflies: the results of the table's path bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_SSE_ONE_GROUP_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_SSE_ONE_GROUP_32F_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_loops.h"
#include "dft/primefactor/pf_lone_leaf_32f.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primefactor/pf_sse_stage_32f.h"
#include "dft/primefactor/pf_stages.h"
#include "dft/primefactor/sse_radix.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace sse_one_group32 {

#if NXR_BUILD_VECTOR_BITS == 128

using std::ptrdiff_t;
using V = simd::f32x4;
constexpr int L = 4;

// The stage-buffer offset (in scalars) of the run of transform m (in
// input order) of B = Po Pm blocks of Pi transforms of P points. Block b
// starts at input residue (b mod Pm) Po + b / Pm (the index table of one
// group, digit-reversed over the two upper radices; the identity when Pm
// is 1), so residue r is block (r mod Po) Pm + r / Po.
template <int Po, int Pm, int Pi, int P>
struct run_offsets {
  static constexpr int blocks = Po * Pm;
  int32_t at[blocks * Pi];
  static constexpr int block_of(int r) { return r % Po * Pm + r / Po; }
  constexpr run_offsets() : at{} {
    for (int m = 0; m < blocks * Pi; ++m) at[m] = 2 * P * (block_of(m % blocks) * Pi + m / blocks);
  }
};
template <int Po, int Pm, int Pi, int P>
inline constexpr run_offsets<Po, Pm, Pi, P> run_offsets_of{};

struct lane_runs {
  float* const (&out)[L];
  [[gnu::always_inline]] float* operator()(int l) const { return out[l]; }
};

// Transforms m ... m + 3, their points total complex values apart.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void in_order_group(const float* x, ptrdiff_t total,
                                                  float* const (&out)[L]) {
  const fixed::strided_points<float, true, V> in{{}, x, 1, total};
  const lane_runs runs{out};
  if constexpr (P == 8 || P == 16) {
    // The streaming form, as the leaf kernel runs these radices.
    const split_stage::BlockWriter<float, P, V, lane_runs> writer{runs};
    if constexpr (Inverse) split_stage_32f::dft_inv<V>(split_stage_32f::radix<P>{}, in, writer);
    else split_stage_32f::dft_fwd<V>(split_stage_32f::radix<P>{}, in, writer);
  } else {
    V re[P], im[P];
#pragma GCC unroll 16
    for (int n = 0; n < P; ++n) in.point(n, re[n], im[n]);
    split_stage::butterfly<float, Inverse>(re, im);
    split_stage::store_runs_at<float, P>(re, im, runs);
  }
}

// The leaf's total transforms (at least four), a lone last one by
// lone(m).
template <int P, bool Inverse, class Lone>
[[gnu::always_inline]] inline void in_order_groups(const float* src, float* s, int32_t total,
                                                   const int32_t* runs, const Lone& lone) {
  for (ptrdiff_t m = 0;;) {
    float* const out[L] = {s + runs[m], s + runs[m + 1], s + runs[m + 2], s + runs[m + 3]};
    in_order_group<P, Inverse>(src + 2 * m, total, out);
    m += L;
    if (m >= total) return;
    if (m + 1 == total) {
      lone(m);
      return;
    }
    if (m + L > total) m = total - L;
  }
}

// The leaf, a lone last transform by the leaf tail's lone form into its
// slot: inlined for 4 and 6 points (a call to the tail, which finds its
// place in the index walk, took some 45 instructions more), out of line
// for 16 (inlined, it made the groups' loop spill more: 720 took 400
// instructions more). A count Total other than 0 is the pass's constant,
// so that the points of a group sit at constant offsets from its first:
// the three-level passes over a leaf of 4 take it (with the count an
// argument, stepping to each point took an addition; 500 ran 1.4 % more
// instructions). The 16-point leaf takes it as an argument: its constant
// saved 30-60 instructions a call, 1 %, for a copy of the 16-point groups
// per pass.
template <int P, bool Inverse, int Total = 0>
[[gnu::noinline]] void in_order_leaf(const float* src, float* s, int32_t count,
                                     const int32_t* runs) {
  static_assert(lone_leaf32::takes<P>, "a lone leaf transform has its lone form");
  const int32_t total = Total > 0 ? Total : count;
  in_order_groups<P, Inverse>(src, s, total, runs, [=](ptrdiff_t m) {
    if constexpr (P == 16) lone_leaf32::lone<P, Inverse>(src + 2 * m, total, s + runs[m]);
    else lone_leaf32::run<P, Inverse, false>(src + 2 * m, nullptr, total, s + runs[m], nullptr);
  });
}

// The leaf of 4 points of a plan whose count of transforms the pass
// knows: every group unrolled, its lanes' runs at constant offsets. The
// walk of the table and the last group's placement were about twenty
// integer instructions of a 4-point group's hundred (60 = 5 3 | 4, 100 =
// 5 5 | 4). The groups, their order and the lone last transform are those
// of in_order_leaf.
template <bool Inverse, int Po, int Pm, int Pi>
[[gnu::noinline]] void in_order_leaf4(const float* src, float* s) {
  constexpr int P = 4, total = Po * Pm * Pi;
  static_assert(total >= L, "at least one whole group");
  constexpr const int32_t* runs = run_offsets_of<Po, Pm, Pi, P>.at;
  constexpr bool lone = total % L == 1;
  constexpr int groups = lone ? total / L : (total + L - 1) / L;
  auto group = [&](auto first) {
    constexpr int m = decltype(first)::value;
    float* const out[L] = {s + runs[m], s + runs[m + 1], s + runs[m + 2], s + runs[m + 3]};
    in_order_group<P, Inverse>(src + 2 * m, total, out);
  };
  [&]<std::size_t... G>(std::index_sequence<G...>) {
    (group(std::integral_constant<int, (int(G) + 1) * L <= total ? int(G) * L : total - L>{}),
     ...);
  }(std::make_index_sequence<groups>{});
  if constexpr (lone)
    lone_leaf32::run<P, Inverse, false>(src + 2 * (total - 1), nullptr, total,
                                        s + runs[total - 1], nullptr);
}

// The leaf of 8 points, a lone last transform by the leaf's tail (any
// other call made the groups' loop of 384 and 480 longer or slower): it
// is transform lone_t of block lone_b of the index walk (blocks of count
// transforms `step` apart). The count of transforms and the walk are the
// pass's constants: the points of a group sit at constant offsets from
// its first (with the count an argument, stepping to each point took an
// addition; 384 and 480 ran 2 % more instructions).
template <int P, bool Inverse, int total, int step, int count, int lone_b, int lone_t>
[[gnu::noinline]] void in_order_leaf_walk(const float* src, float* s, const int32_t* runs,
                                          const int32_t* idx) {
  in_order_groups<P, Inverse>(src, s, total, runs, [=](ptrdiff_t) {
    const ptrdiff_t i = ptrdiff_t{lone_b} * count + lone_t;
    fixed::leaf_tail<float, P, Inverse, V>(src, total, s, idx, step, count, lone_b, lone_t, i,
                                           i + 1);
  });
}

// The leaf of a plan of one level of Po transforms, three or five (24 =
// 3 | 8, 48 = 3 | 16; 33 = 3 | 11, 39 = 3 | 13, 55 = 5 | 11, 65 = 5 | 13),
// its runs next to each other: two transforms to a vector in the lone
// form, then a lone one (in the paired form over 8 and 16 points). At 11
// and 13 points the split form's four-lane group spills most of its 22 or
// 26 vectors: a group took 840 instructions at 13 against 360 for two
// transforms in the lone form, and through the leaf kernel (a two-lane
// group and a single-lane one) the leaf of 33 and 39 took 1,600 and 2,200
// instructions. At 16 points one group whose fourth lane repeats the
// third took 590, the lone and paired forms 510.
template <int P, int Po, bool Inverse>
[[gnu::noinline]] void few_transforms_leaf(const float* src, float* s) {
  static_assert(lone_leaf32::takes<P> && Po % 2 == 1, "pairs and a lone transform");
  constexpr ptrdiff_t run = 2 * P;
#pragma GCC unroll 2
  for (int m = 0; m + 1 < Po; m += 2)
    lone_leaf32::run<P, Inverse, true>(src + 2 * m, src + 2 * (m + 1), Po, s + m * run,
                                       s + (m + 1) * run);
  lone_leaf32::run<P, Inverse, false>(src + 2 * (Po - 1), nullptr, Po, s + (Po - 1) * run,
                                      nullptr);
}

// The outermost stage over a rest of quads, one copy per radix and
// direction for all the passes.
template <int Po, bool Inverse>
[[gnu::noinline]] void outermost_quads(const float* s, float* dst, const float* tw, ptrdiff_t r) {
  fixed::block_run<float, Po, Inverse, true>(s, dst, tw, r);
}

// An outermost stage of radix 7, 11 or 13 keeps its own butterflies
// (sse_radix.h), which are not those of the fixed family: its quad loop
// of the final conversion, with the pass's rest as a constant. Through
// the stage entry the loop worked out its 14 to 26 leg addresses from a
// run-time rest and spilled them (52 = 13 | 4: 93 instructions of 1,350
// more).
template <int Po, bool Inverse, int R>
[[gnu::noinline]] void prime_outermost(const float* s, float* dst, const float* tw) {
  for (int k = 0; k < R; k += L)
    sse_radix::split_group<float, Po, Inverse, V, true>(s + 2 * k, dst + 2 * k, R,
                                                        tw + 2 * L * (Po - 1) * (k / L), false);
}

template <int Po, bool Inverse, int R>
[[gnu::always_inline]] inline void outermost(const float* s, float* dst, const float* tw) {
  if constexpr (Po <= 5) {
    outermost_quads<Po, Inverse>(s, dst, tw, R);
  } else if constexpr (R <= 16) {
    prime_outermost<Po, Inverse, R>(s, dst, tw);
  } else {
    // (Past four quads the constant saved 1-2 % of a call, for a copy of
    // the loop per rest.)
    constexpr stage_kernels<float> stages = Inverse ? inverse_stages_32() : forward_stages_32();
    stages.stage[Po](s, dst, R, 0, tw);
  }
}

using run_fn = void(const dft_spec<float>&, const float*, float*, uint8_t*);

// The level of radix Pi over rests of P in Po blocks and the outermost
// stage of radix Po over the rest Pi P in one pass, a column quad q at a
// time: the level's butterflies of quad q of every block, then the
// outermost stage's of the Pi column quads they make (column k P + 4 q,
// its leg b block b's result k), so that the level's results stay in
// registers rather than going to the stage buffer and coming back (30
// stores and as many loads a quad at 240 = 5 3 | 16; 5-7 % of the
// instructions of 144, 240, 360, 384 and 720). A quad's loads and
// stores touch the same slots, the stage buffer's and dst's (equal out of
// place), and no other quad's. Each butterfly takes the operations of the
// level's and the outermost stage's groups on the same twiddles: the same
// bits.
template <int Po, int Pi, bool Inverse, int P>
[[gnu::noinline]] void level_and_outermost(const float* s, float* dst, const float* inner_tw,
                                           const float* outer_tw) {
  static_assert(P % L == 0, "the rests are whole quads");
  constexpr ptrdiff_t r = Pi * P;
  for (int q = 0; q < P / L; ++q) {
    V re[Po][Pi], im[Po][Pi];
#pragma GCC unroll 8
    for (int b = 0; b < Po; ++b) {
      const float* block = s + 2 * r * b + 2 * L * q;
#pragma GCC unroll 8
      for (int t = 0; t < Pi; ++t) {
        re[b][t] = simd::load<V>(block + 2 * P * t);
        im[b][t] = simd::load<V>(block + 2 * P * t + L);
      }
#pragma GCC unroll 8
      for (int t = 1; t < Pi; ++t) {
        const float* at = inner_tw + 2 * L * (q * (Pi - 1) + t - 1);
        split_stage::twiddle<Inverse>(re[b][t], im[b][t], simd::load<V>(at),
                                      simd::load<V>(at + L));
      }
      split_stage::butterfly<float, Inverse>(re[b], im[b]);
    }
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) {
      const int column = k * P + L * q;
      V legs_re[Po], legs_im[Po];
#pragma GCC unroll 8
      for (int b = 0; b < Po; ++b) {
        legs_re[b] = re[b][k];
        legs_im[b] = im[b][k];
      }
#pragma GCC unroll 8
      for (int b = 1; b < Po; ++b) {
        const float* at = outer_tw + 2 * L * (column / L * (Po - 1) + b - 1);
        split_stage::twiddle<Inverse>(legs_re[b], legs_im[b], simd::load<V>(at),
                                      simd::load<V>(at + L));
      }
      split_stage::butterfly<float, Inverse>(legs_re, legs_im);
#pragma GCC unroll 8
      for (int b = 0; b < Po; ++b)
        fixed::store_complex(dst + 2 * (column + r * b), legs_re[b], legs_im[b]);
    }
  }
}

// The plans whose upper two stages run as one pass: up to 20 legs a quad
// (40 vectors, spilled in part). With 25 (100 = 5 5 | 4, 400 = 5 5 | 16)
// the spills took what the stage buffer's loads and stores had, and the
// pass ran 2-6 % slower.
template <int P, int Po, int Pi>
inline constexpr bool fused_upper = Pi > 1 && Po <= 5 && P % L == 0 && Po * Pi <= 20;

// The whole plan: the leaf, the level of radix Pi over rests of P in Po
// blocks (none when Pi is 1), the outermost stage of radix Po over a rest
// of Pi P, interleaved into dst. A plan of other rests or blocks or
// another index table goes to the general driver, so that the entry
// reaches this pass by a jump, with no frame of its own.
template <int P, int Po, int Pi, bool Inverse, run_fn* General>
[[gnu::noinline]] void run(const dft_spec<float>& plan, const float* src, float* dst,
                           uint8_t* work) {
  static_assert(P % 4 == 0 || Pi == 1, "the levels' rests are whole quads");
  const pf_factor* records = plan.factors;
  const int32_t* idx = plan.index_table;
  if constexpr (Pi > 1) {
    const pf_factor& inner = records[1];
    if (inner.blocks != Po || inner.rest != P || inner.stride != Po || records[0].rest != Pi * P)
      return General(plan, src, dst, work);
#pragma GCC unroll 8
    for (int b = 0; b < Po; ++b)
      if (idx[b] != b) return General(plan, src, dst, work);
  } else {
    if (records[0].rest != P || records[0].stride != 1 || idx[0] != 0)
      return General(plan, src, dst, work);
  }
  constexpr int total = Po * Pi;
  constexpr int lone = total % L == 1 ? total - 1 : 0;
  // The index walk of the leaf kernel: Po blocks of Pi transforms Po
  // apart, or one block of Po neighbours for one level.
  constexpr int step = Pi > 1 ? Po : 1, blocks = Pi > 1 ? Po : 1, count = total / blocks;
  float* s = src == dst ? reinterpret_cast<float*>(work) : dst;
  if constexpr (P == 8)
    in_order_leaf_walk<P, Inverse, total, step, count, lone % blocks, lone / blocks>(
        src, s, run_offsets_of<Po, 1, Pi, P>.at, idx);
  else if constexpr (P == 4) in_order_leaf4<Inverse, Po, 1, Pi>(src, s);
  else in_order_leaf<P, Inverse>(src, s, total, run_offsets_of<Po, 1, Pi, P>.at);
  const auto* tw = static_cast<const float*>(records[0].twiddles);
  if constexpr (fused_upper<P, Po, Pi>) {
    level_and_outermost<Po, Pi, Inverse, P>(s, dst, static_cast<const float*>(records[1].twiddles),
                                            tw);
    return;
  }
  if constexpr (Pi > 1) {
    const auto* inner_tw = static_cast<const float*>(records[1].twiddles);
    if constexpr (P == 4) sse_stage32::quad_blocks<Pi, Inverse>(s, s, inner_tw, Po);
    else sse_stage32::rest_blocks<Pi, Inverse, P>(s, s, inner_tw, Po);
  }
  if constexpr (P % 4 == 0) outermost<Po, Inverse, Pi * P>(s, dst, tw);
  // (a leaf of 6 under radix 5: 30, the half of real 60, a lone block of
  // an interleaved rest of 6)
  else sse_stage32::single_block<Po, Inverse>(s, dst, tw, P);
}

// A plan of one level over a leaf of Po transforms (few_transforms_leaf),
// the outermost stage called as the general driver calls it.
template <int P, int Po, bool Inverse, run_fn* General>
[[gnu::noinline]] void run_few(const dft_spec<float>& plan, const float* src, float* dst,
                               uint8_t* work) {
  const pf_factor& outer = plan.factors[0];
  if (outer.rest != P || outer.stride != 1 || plan.index_table[0] != 0)
    return General(plan, src, dst, work);
  float* s = src == dst ? reinterpret_cast<float*>(work) : dst;
  few_transforms_leaf<P, Po, Inverse>(src, s);
  sse_stage32::stage<Po, Inverse>(s, dst, P, (Po * P) % L == 0 ? 0 : 1, outer.twiddles);
}

// Three levels: the leaf (B = Po Pm blocks of Pi transforms), the level
// of radix Pi over rests of P in B blocks, of Pm over rests of Pi P in Po
// blocks, and the outermost stage of radix Po over a rest of Pm Pi P.
template <int P, int Po, int Pm, int Pi, bool Inverse, run_fn* General>
[[gnu::noinline]] void run3(const dft_spec<float>& plan, const float* src, float* dst,
                            uint8_t* work) {
  static_assert(P % 4 == 0, "the levels' rests are whole quads");
  using offsets = run_offsets<Po, Pm, Pi, P>;
  constexpr int blocks = offsets::blocks;
  const pf_factor* records = plan.factors;
  const int32_t* idx = plan.index_table;
  if (records[2].blocks != blocks || records[2].rest != P || records[2].stride != blocks ||
      records[1].blocks != Po || records[1].rest != Pi * P || records[1].stride != Po ||
      records[0].rest != Pm * Pi * P)
    return General(plan, src, dst, work);
#pragma GCC unroll 32
  for (int b = 0; b < blocks; ++b)
    if (idx[b] != b % Pm * Po + b / Pm) return General(plan, src, dst, work);
  constexpr int total = blocks * Pi;
  constexpr int lone = total % L == 1 ? total - 1 : 0;
  float* s = src == dst ? reinterpret_cast<float*>(work) : dst;
  if constexpr (P == 8)
    in_order_leaf_walk<P, Inverse, total, blocks, Pi, offsets::block_of(lone % blocks),
                       lone / blocks>(src, s, run_offsets_of<Po, Pm, Pi, P>.at, idx);
  else if constexpr (P == 4)
    in_order_leaf<P, Inverse, total>(src, s, total, run_offsets_of<Po, Pm, Pi, P>.at);
  else in_order_leaf<P, Inverse>(src, s, total, run_offsets_of<Po, Pm, Pi, P>.at);
  const auto* inner_tw = static_cast<const float*>(records[2].twiddles);
  if constexpr (P == 4) sse_stage32::quad_blocks<Pi, Inverse>(s, s, inner_tw, blocks);
  else sse_stage32::rest_blocks<Pi, Inverse, P>(s, s, inner_tw, blocks);
  const auto* middle_tw = static_cast<const float*>(records[1].twiddles);
  const auto* outer_tw = static_cast<const float*>(records[0].twiddles);
  if constexpr (fused_upper<Pi * P, Po, Pm>) {
    level_and_outermost<Po, Pm, Inverse, Pi * P>(s, dst, middle_tw, outer_tw);
  } else {
    sse_stage32::rest_blocks<Pm, Inverse, Pi * P>(s, s, middle_tw, Po);
    outermost_quads<Po, Inverse>(s, dst, outer_tw, Pm * Pi * P);
  }
}

// The three-level plans of the common lengths over leaves of 8 and 16
// (384 = 3 4 4 | 8, 360 = 5 3 3 | 8, 480 = 5 4 3 | 8, 720 = 5 3 3 | 16),
// and those over a leaf of 4 of the halves of real 360, 600 and 1000 (180
// = 5 3 3 | 4, 300 = 5 3 5 | 4, 500 = 5 5 5 | 4: through the general
// driver their leaves walked the index table, about 36 integer
// instructions a group of a hundred, and they took 7-12 % more
// instructions).
template <bool Inverse, run_fn* General>
constexpr run_fn* three_levels(int32_t p, int32_t po, int32_t pm, int32_t pi) {
  const int32_t key = ((p * 8 + po) * 8 + pm) * 8 + pi;
  constexpr auto of = [](int32_t p, int32_t po, int32_t pm, int32_t pi) {
    return ((p * 8 + po) * 8 + pm) * 8 + pi;
  };
  switch (key) {
    case of(8, 3, 4, 4): return run3<8, 3, 4, 4, Inverse, General>;
    case of(8, 5, 3, 3): return run3<8, 5, 3, 3, Inverse, General>;
    case of(8, 5, 4, 3): return run3<8, 5, 4, 3, Inverse, General>;
    case of(16, 5, 3, 3): return run3<16, 5, 3, 3, Inverse, General>;
    case of(4, 5, 5, 5): return run3<4, 5, 5, 5, Inverse, General>;
    case of(4, 5, 3, 5): return run3<4, 5, 3, 5, Inverse, General>;
    case of(4, 5, 3, 3): return run3<4, 5, 3, 3, Inverse, General>;
    default: return nullptr;
  }
}

template <bool Inverse, run_fn* General, int P, int Po>
constexpr run_fn* by_inner(int32_t pi) {
  switch (pi) {
    case 3: return run<P, Po, 3, Inverse, General>;
    case 4:
      // (The planner makes a leaf of 16 of 4 4 under an outermost 7, 11
      // or 13.)
      if constexpr (P == 4 && Po > 5) return nullptr;
      return run<P, Po, 4, Inverse, General>;
    case 5: return run<P, Po, 5, Inverse, General>;
    default: return nullptr;
  }
}

template <bool Inverse, run_fn* General, int P>
constexpr run_fn* by_outer(int32_t po, int32_t pi) {
  if (pi == 1) {
    // One level: five transforms, a vector and a lone one (four are a
    // power of two), or three in one vector.
    switch (po) {
      case 3:
        if constexpr (P != 4) return run_few<P, 3, Inverse, General>;
        return nullptr;
      case 5: return run<P, 5, 1, Inverse, General>;
      case 7: return run<P, 7, 1, Inverse, General>;
      case 11: return run<P, 11, 1, Inverse, General>;
      case 13: return run<P, 13, 1, Inverse, General>;
      default: return nullptr;
    }
  }
  switch (po) {
    case 3: return by_inner<Inverse, General, P, 3>(pi);
    case 4: return by_inner<Inverse, General, P, 4>(pi);
    case 5: return by_inner<Inverse, General, P, 5>(pi);
    // (Under an outermost 11 or 13 the pass saved 7-12 % of plans already
    // ahead of the rival benchmark, for a sixth more of the unit's compile.)
    case 7: return by_inner<Inverse, General, P, 7>(pi);
    default: return nullptr;
  }
}

// The plans of one level over the leaves of 11 and 13 points whose
// transforms fill fewer than two vectors.
template <bool Inverse, run_fn* General, int P>
constexpr run_fn* few_of(int32_t po, int32_t pi) {
  if (pi != 1) return nullptr;
  if (po == 3) return run_few<P, 3, Inverse, General>;
  if (po == 5) return run_few<P, 5, Inverse, General>;
  return nullptr;
}

// The pass for a plan's radices, or null; the pass checks the rest of the
// plan's shape. The plans of one or two levels over a leaf of 2 go to
// LeafTwo, which checks theirs.
template <bool Inverse, run_fn* General, run_fn* LeafTwo>
[[gnu::always_inline]] inline run_fn* find(const dft_spec<float>& plan) {
  const pf_factor* records = plan.factors;
  const int32_t last = plan.last_factor_index;
  if (last > 1) {
    if (last > 2) return nullptr;
    return three_levels<Inverse, General>(records[3].factor, records[0].factor, records[1].factor,
                                          records[2].factor);
  }
  const int32_t po = records[0].factor, pi = last == 0 ? 1 : records[1].factor;
  switch (records[last + 1].factor) {
    case 2: return LeafTwo;
    case 4: return by_outer<Inverse, General, 4>(po, pi);
    case 6: return pi == 1 && po == 5 ? run<6, 5, 1, Inverse, General> : nullptr;
    case 8: return by_outer<Inverse, General, 8>(po, pi);
    case 16: return by_outer<Inverse, General, 16>(po, pi);
    case 11: return few_of<Inverse, General, 11>(po, pi);
    case 13: return few_of<Inverse, General, 13>(po, pi);
    default: return nullptr;
  }
}

#endif

}  // namespace sse_one_group32
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
