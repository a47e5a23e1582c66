// The whole of a one-group double plan of two twiddled levels over a
// radix-4 leaf (100 = 5 5 4, 60 = 5 3 4, 36 = 3 3 4), or over a leaf of
// 6, 8 or 16 (below), in one pass, for the 256-bit builds: the leaf, then
// the two levels as the pair passes of pf_paired.h run them.
//
// Transform (b, t) of the leaf (b < Po blocks, t < Pi) reads the points
// src[m + k Po Pi], m = b + t Po, so the transforms cover the input in
// order: four to a vector, each point one contiguous load pair, the last
// group starting a vector's lanes before the end (its repeated lanes
// write the same values to the same slots). Its four results are the four
// columns of row t of inner block b, and the inner level takes exactly
// those four columns as one vector. So the leaf writes each transform's
// results as one quad of real parts and one of imaginary parts (where the
// block-split layout has two pairs of each) and the pair pass loads a
// point with two plain loads instead of two loads and two lane moves;
// with the radices fixed, every offset of the pass is a constant and no
// lane walks a table of output runs. Each lane sees the operations of the
// leaf kernel and of the pair pass on the same generated butterflies:
// their results bit for bit.
//
// Both levels hold the four columns in the lane order 0, 2, 1, 3, as the
// three-level pass does (crossed_columns in pf_paired.h); the leaf's
// transpose takes its results in that order at no cost.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF4_PAIR_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF4_PAIR_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_lone_leaf_64f.h"
#include "dft/primefactor/pf_paired.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// The stage-buffer offset (in scalars) of the run of transform m of a
// group of Po blocks of Pi transforms of P points.
template <int Po, int Pi, int P>
struct leaf_pair_runs {
  int32_t at[Po * Pi];
  constexpr leaf_pair_runs() : at{} {
    for (int m = 0; m < Po * Pi; ++m) at[m] = 2 * P * (m % Po * Pi + m / Po);
  }
};

template <int Po, int Pi, int P>
inline constexpr leaf_pair_runs<Po, Pi, P> leaf_pair_runs_of{};

// Which column pairs of a leaf of P share a quad: pairs q and q + Spread
// (Spread = 1: pairs 2 q and 2 q + 1, columns 4 q ... 4 q + 3). The
// generated network of 16 finishes its column pairs in the order 2, 6, 0,
// 4, 3, 7, 1, 5, so that quads of neighbouring pairs held the first four
// pairs' 16 vectors until the other four came, and the leaf spilled a
// sixth of its instructions; pairs four apart go out as soon as both are
// computed. The levels above only take each quad's twiddles and output
// slots from the two pairs, and each column sees the same operations.
template <int P>
inline constexpr int quad_spread = P == 16 ? P / 4 : 1;

// The pairs of quad q.
template <int Spread>
inline constexpr int quad_first_pair(int q) {
  return Spread == 1 ? 2 * q : q;
}

// The quad of column pair b.
template <int Spread>
inline constexpr int quad_of_pair(int b) {
  return Spread == 1 ? b / 2 : b & ~Spread;
}

// Where quad q of a leaf transform's run keeps its real parts, and how
// far after them its imaginary parts: the slots its columns take in the
// interleaved output, so that an outer level writing into the stage
// buffer itself only overwrites the quad it has just read.
template <int Spread>
inline constexpr ptrdiff_t quad_at(int q) {
  return 4 * quad_first_pair<Spread>(q);
}

template <int Spread>
inline constexpr ptrdiff_t quad_imag = 4 * Spread;

template <int Spread, class V>
[[gnu::always_inline]] inline void quad_store(double* run, int q, V re, V im) {
  simd::store(run + quad_at<Spread>(q), re);
  simd::store(run + quad_at<Spread>(q) + quad_imag<Spread>, im);
}

template <int Spread, class V>
[[gnu::always_inline]] inline void quad_load(const double* run, int q, V& re, V& im) {
  re = simd::load<V>(run + quad_at<Spread>(q));
  im = simd::load<V>(run + quad_at<Spread>(q) + quad_imag<Spread>);
}

// A whole-plan pass: src read, s the stage buffer (dst out of place), dst
// written in natural interleaved order.
template <class S>
using whole_pass_fn = void(const S* src, S* s, S* dst, const void* outer_twiddles,
                           const void* inner_twiddles);

// A lone transform's results (lone_leaf) in the quads the groups write
// (leaf4_pair_run, quad_runs below): results 2 b and 2 b + 1 arrive as
// interleaved complex values, and each quad goes out in the crossed order,
// real then imaginary parts, as soon as its two pairs are in. The pairs
// and the held flags are constants once the network is inlined.
template <int P, int Spread = quad_spread<P>>
struct lone_quad_runs {
  using H = simd::f64x2;
  double* out;
  H (&results)[P];
  bool (&held)[P / 2];

  [[gnu::always_inline]] void pair(int b, H x, H y) const {
    results[2 * b] = x;
    results[2 * b + 1] = y;
    held[b] = true;
    if (!held[b ^ Spread]) return;
    const int q = quad_of_pair<Spread>(b);
    const int first = 2 * quad_first_pair<Spread>(q), second = first + 2 * Spread;
    // (first | first + 1) and (second | second + 1) unpack into the
    // crossed quads.
    const simd::f64x4 low = _mm256_insertf128_pd(_mm256_castpd128_pd256(results[first]),
                                                 results[first + 1], 1);
    const simd::f64x4 high = _mm256_insertf128_pd(_mm256_castpd128_pd256(results[second]),
                                                  results[second + 1], 1);
    quad_store<Spread>(out, q, _mm256_unpacklo_pd(low, high), _mm256_unpackhi_pd(low, high));
  }
};

// Whether a count of leaf transforms one past a multiple of the lanes ends
// on a lone transform instead of a group reaching back over three done
// already: radices whose results fill whole quads and have a lone form.
template <int P>
inline constexpr bool lone_last = P % 4 == 0 && lone_leaf::takes<P>;

// The lone transform whose points start at x, point_step apart, into the
// quads at out.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void lone_into_quads(const double* x, ptrdiff_t point_step,
                                                   double* out) {
  simd::f64x2 results[P];
  bool held[P / 2] = {};
  lone_leaf::run_into<P, Inverse>(x, point_step, lone_quad_runs<P>{out, results, held});
}

// The same out of line, for the leaf whose count is known at run time
// only: inlined after its loop, the lone network's addresses cost the
// loop's groups about 70 instructions at 240 = 5 3 16, where it does not
// run.
template <int P, bool Inverse>
[[gnu::noinline]] void lone_into_quads_apart(const double* x, ptrdiff_t point_step, double* out) {
  lone_into_quads<P, Inverse>(x, point_step, out);
}

// Leaf-4 transforms m ... m + 3 (transform n reads the points src[n +
// k total], src starting at transform m): lanes are transforms while the
// butterflies run; then each vector is one transform's four results, the
// transforms taken in the crossed order 0, 2, 1, 3.
template <bool Inverse>
[[gnu::always_inline]] inline void leaf4_crossed(const double* src, ptrdiff_t total,
                                                 simd::f64x4 (&xr)[4], simd::f64x4 (&xi)[4]) {
  using V = simd::f64x4;
  V re[4], im[4];
  const crossed_points in{{}, src, total};
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) in.point(k, re[k], im[k]);
  split_stage::butterfly<double, Inverse>(re, im);
  xr[0] = re[0], xr[1] = re[2], xr[2] = re[1], xr[3] = re[3];
  xi[0] = im[0], xi[1] = im[2], xi[2] = im[1], xi[3] = im[3];
  simd::transpose(xr);
  simd::transpose(xi);
}

// Whether each quad's Po Pi points stay in the registers from the inner
// level to the outer one, mostly, instead of going through the frame
// (with the leaf's rest ri a constant): up to 20 points they save more
// stores and loads than they spill (144 = 3 3 16 7 % of its
// instructions, 240 = 5 3 16 6 % of its time, 160 = 5 4 8 7-11 %, 320 =
// 5 4 16 3-5 %), over a leaf of 4 or 6 up to 21 (84 = 7 3 4 12 % and
// 72 = 3 4 6 8 % of their time; 90, 96, 120 and 126 4-6 %); 25 points
// and more (150, 168, 210, 294 over a leaf of 6; 100 = 5 5 4) ran up to
// 8 % slower, and 336 = 7 3 16 as fast.
template <int Po, int Pi, int Ri>
inline constexpr bool held_quads = Po * Pi <= (Ri < 8 ? 21 : 20);

template <int Po, int Pi, bool Inverse>
[[gnu::noinline]] void leaf4_pair_run(const double* src, double* s, double* dst,
                                      const void* outer_twiddles, const void* inner_twiddles) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  constexpr int P = 4;
  static_assert(L == P && W == 2);
  constexpr int total = Po * Pi;
  // A count one past a multiple of the lanes (36 = 3 3 4, 100 = 5 5 4,
  // 84 = 7 3 4) ends on the lone form.
  constexpr int grouped = lone_last<P> && total % L == 1 ? total - 1 : total;
  constexpr int groups = (grouped + L - 1) / L;
  // One transform's results: P real parts, then P imaginary parts.
  constexpr ptrdiff_t run = 2 * P;
  constexpr ptrdiff_t ri = P;
  constexpr ptrdiff_t ro = Pi * ri;
  // A group's lanes take its transforms in the order 0, 2, 1, 3, which
  // one unpack within halves gives when it splits four interleaved values
  // (one shuffle a vector instead of two); each lane's arithmetic is the
  // same.
  constexpr int crossed[L] = {0, 2, 1, 3};
#pragma GCC unroll 8
  for (int g = 0; g < groups; ++g) {
    const int m = g * L + L <= grouped ? g * L : grouped - L;
    V xr[P], xi[P];
    leaf4_crossed<Inverse>(src + 2 * m, total, xr, xi);
#pragma GCC unroll 4
    for (int l = 0; l < L; ++l) {
      const int n = m + crossed[l];
      frame_store(s + run * (n % Po * Pi + n / Po), xr[l], xi[l]);
    }
  }
  if constexpr (grouped < total)
    lone_into_quads<P, Inverse>(src + 2 * grouped, total,
                                s + run * (grouped % Po * Pi + grouped / Po));
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S middle[Pi][Po][2][L];
  column_twiddles<S, Pi, V>(inner_tw, twiddles);
  reload_after(s);
  // Leg k's outer twiddles: those of columns k ri ... k ri + 3.
  constexpr ptrdiff_t tw_step = 2 * W * (ri / W * (Po - 1));
  if constexpr (held_quads<Po, Pi, P>) {
    V mr[Pi][Po], mi[Pi][Po];
#pragma GCC unroll 8
    for (int t = 0; t < Po; ++t) {
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_load(s + run * (t * Pi + k), xr[k], xi[k]);
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) mr[k][t] = xr[k], mi[k][t] = xi[k];
    }
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k)
      outer_columns<S, Po, Inverse>(mr[k], mi[k], outer_tw + k * tw_step, dst + 2 * k * ri, ro);
    return;
  }
#pragma GCC unroll 1
  for (int t = 0; t < Po; ++t) {
    reload_after(twiddles);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_load(s + run * (t * Pi + k), xr[k], xi[k]);
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_store(middle[k][t][0], xr[k], xi[k]);
  }
  reload_after(middle);
  const S* tw = outer_tw;
  S* out = dst;
#pragma GCC unroll 1
  for (int k = 0; k < Pi; ++k, out += 2 * ri, tw += tw_step) {
    V xr[Po], xi[Po];
#pragma GCC unroll 8
    for (int t = 0; t < Po; ++t) frame_load(middle[k][t][0], xr[t], xi[t]);
    outer_columns<S, Po, Inverse>(xr, xi, tw, out, ro);
  }
}

// Leaves of 6, 8 and 16 (72 = 3 4 6, 120 = 5 4 6, 144 = 3 3 16, 160 =
// 5 4 8, 200 = 5 5 8, 400 = 5 5 16): each leaf transform's results are
// P / 4 quads of columns, and the inner level runs quad by quad, as the
// one-level pass (pf_leaf_level.h) runs its columns. A leaf of 6 leaves
// two columns over, which the leaf stores as the block-split pair they
// are in the stage layout, so that the pair pass's form for the last two
// columns of a rest of 2 mod 4 (last_pair_group: two inner blocks, then
// two outer legs, a vector) takes them as it finds them. The leaf is one
// function per radix and the levels one per pair of radices, so that the
// leaf's network is compiled once for every plan it serves. The
// generated networks of 8 and 16 hand their results over block by block
// (two columns), in an order of their own; a quad goes out, transposed
// into the crossed order, as soon as its two blocks are in. The blocks
// and the held flags are constants once the network is inlined, so the
// choice costs nothing at run time.
// With OutputSlots false, each quad is one frame point of 2 L scalars, as
// frame_store lays it out (the three-level frames).
template <int P, class V, int Spread = quad_spread<P>, bool OutputSlots = true>
struct quad_runs {
  static_assert(P % simd::lanes_of<V> == 0);
  double* const (&runs)[simd::lanes_of<V>];
  V (&re)[P];
  V (&im)[P];
  bool (&held)[P / 2];

  [[gnu::always_inline]] void block(int b, const V (&r)[2], const V (&i)[2]) const {
    re[2 * b] = r[0];
    re[2 * b + 1] = r[1];
    im[2 * b] = i[0];
    im[2 * b + 1] = i[1];
    held[b] = true;
    if (!held[b ^ Spread]) return;
    const int q = quad_of_pair<Spread>(b);
    const int c = 2 * quad_first_pair<Spread>(q), d = c + 2 * Spread;
    V xr[4] = {re[c], re[d], re[c + 1], re[d + 1]};
    V xi[4] = {im[c], im[d], im[c + 1], im[d + 1]};
    simd::transpose(xr);
    simd::transpose(xi);
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
      if constexpr (OutputSlots) quad_store<Spread>(runs[l], q, xr[l], xi[l]);
      else frame_store(runs[l] + 8 * q, xr[l], xi[l]);
    }
  }
};

// Four transforms of a leaf of 6 (lanes m + 0, 2, 1, 3 of `in`) into
// their runs: no streaming network, the butterfly of the leaf kernel; the
// first four columns as a quad, the last two as the block-split pair.
template <bool Inverse>
[[gnu::always_inline]] inline void leaf6_group(const crossed_points& in,
                                               double* const (&runs)[4]) {
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int P = 6;
  V re[P], im[P];
#pragma GCC unroll 8
  for (int k = 0; k < P; ++k) in.point(k, re[k], im[k]);
  split_stage::butterfly<double, Inverse>(re, im);
  V xr[L] = {re[0], re[2], re[1], re[3]};
  V xi[L] = {im[0], im[2], im[1], im[3]};
  V pair[L] = {re[4], re[5], im[4], im[5]};
  simd::transpose(xr);
  simd::transpose(xi);
  simd::transpose(pair);
#pragma GCC unroll 4
  for (int l = 0; l < L; ++l) {
    frame_store(runs[l], xr[l], xi[l]);
    simd::store(runs[l] + 2 * L, pair[l]);
  }
}

// The leaf of a two-level whole-plan pass: transform n = b + t Po (b < Po
// blocks, t < Pi) reads src[n + k Po Pi] and writes its run of 2 P
// scalars at s + 2 P (b Pi + t), quads of real then imaginary parts (and
// a leaf of 6 its last two columns block-split). Its lanes take n = m +
// 0, 2, 1, 3 (the split of a load pair), and the last group starts a
// vector's lanes before the end, its repeated lanes writing the same
// values to the same slots. The runs come from the plan's table of
// offsets (leaf_pair_runs): two divisions by the block count a group
// cost 192 = 3 4 16 a tenth of its time, and walking the blocks and rows
// instead about 40 instructions a group.
template <int P, bool Inverse>
[[gnu::noinline]] void leaf_quads(const double* src, double* s, int32_t total,
                                  const int32_t* offsets) {
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int crossed[L] = {0, 2, 1, 3};
  // The groups' transforms; the one past them, if any, runs alone.
  const ptrdiff_t grouped = lone_last<P> && total % L == 1 ? total - 1 : total;
  for (ptrdiff_t m = 0;;) {
    double* const runs[L] = {s + offsets[m + crossed[0]], s + offsets[m + crossed[1]],
                             s + offsets[m + crossed[2]], s + offsets[m + crossed[3]]};
    const crossed_points in{{}, src + 2 * m, total};
    if constexpr (P == 6) {
      leaf6_group<Inverse>(in, runs);
    } else {
      V re[P], im[P];
      bool held[P / 2] = {};
      const quad_runs<P, V> writer{runs, re, im, held};
      if constexpr (Inverse) split_stage_64f::dft_inv<V>(split_stage_64f::radix<P>{}, in, writer);
      else split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in, writer);
    }
    m += L;
    if (m >= grouped) break;
    if (m + L > grouped) m = grouped - L;
  }
  if constexpr (lone_last<P>)
    if (grouped < total)
      lone_into_quads_apart<P, Inverse>(src + 2 * grouped, total, s + offsets[grouped]);
}

// The two levels of the pass over the leaf's quads (the leaf radix ri
// over four of them): quad j's inner butterflies of the Po blocks into a
// small frame, then its outer butterflies of the columns 4 j + k ri. The
// outer level writes quad j of row k of block v exactly where the leaf
// put quad j of transform (v, k), so out of place (dst the stage buffer)
// each quad is read whole before it is written, and the columns past the
// last quad are left as they are. Quad j holds the column pairs
// quad_first_pair(j) and Spread pairs after it.

template <int Po, int Pi, bool Inverse, int Spread, bool Held>
[[gnu::always_inline]] inline void quad_levels_inline(const double* s, double* dst,
                                                      const double* outer_tw,
                                                      const double* inner_tw, int32_t ri) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  const int32_t quads = ri / L;
  const ptrdiff_t run = 2 * ptrdiff_t{ri};
  const ptrdiff_t ro = Pi * ptrdiff_t{ri};
  const ptrdiff_t tw_step = 2 * W * (Po - 1) * (ptrdiff_t{ri} / W);
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S middle[Pi][Po][2][L];
#pragma GCC unroll 1
  for (int32_t j = 0; j < quads; ++j) {
    const ptrdiff_t pair = quad_first_pair<Spread>(j);
    column_twiddles<S, Pi, V, Spread>(inner_tw + 2 * W * pair * (Pi - 1), twiddles);
    reload_after(s);
    const S* quad = s + quad_at<Spread>(j);
    if constexpr (Held) {
      const S* tw = outer_tw + 2 * W * (Po - 1) * pair;
      S* out = dst + 2 * W * pair;
      V mr[Pi][Po], mi[Pi][Po];
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) {
        V xr[Pi], xi[Pi];
#pragma GCC unroll 8
        for (int k = 0; k < Pi; ++k)
          quad_load<Spread>(quad + run * (v * Pi + k), 0, xr[k], xi[k]);
        split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
        for (int k = 0; k < Pi; ++k) mr[k][v] = xr[k], mi[k][v] = xi[k];
      }
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k)
        outer_columns<S, Po, Inverse, Spread>(mr[k], mi[k], tw + k * tw_step,
                                              out + 2 * k * ptrdiff_t{ri}, ro);
      continue;
    }
#pragma GCC unroll 1
    for (int v = 0; v < Po; ++v) {
      reload_after(twiddles);
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) quad_load<Spread>(quad + run * (v * Pi + k), 0, xr[k], xi[k]);
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_store(middle[k][v][0], xr[k], xi[k]);
    }
    reload_after(middle);
    // Leg k's columns start at W pair + k ri (ri is even): the twiddles
    // of column pair pair + k ri / W and the output step from leg to leg.
    const S* tw = outer_tw + 2 * W * (Po - 1) * pair;
    S* out = dst + 2 * W * pair;
#pragma GCC unroll 1
    for (int k = 0; k < Pi; ++k, tw += tw_step, out += 2 * ptrdiff_t{ri}) {
      V xr[Po], xi[Po];
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) frame_load(middle[k][v][0], xr[v], xi[v]);
      outer_columns<S, Po, Inverse, Spread>(xr, xi, tw, out, ro);
    }
  }
}

// Each plan's levels are a function of their own, so the leaf's rest is
// a constant there too.
template <int Po, int Pi, bool Inverse, int Spread, int Ri>
[[gnu::noinline]] void quad_levels(const double* s, double* dst, const double* outer_tw,
                                   const double* inner_tw) {
  quad_levels_inline<Po, Pi, Inverse, Spread, held_quads<Po, Pi, Ri>>(s, dst, outer_tw, inner_tw,
                                                                     Ri);
}

// A leaf of 6 (72 = 3 4 6, 96 = 4 4 6, 120 = 5 4 6): its network is a
// tenth of what a leaf of 16 compiles to, so each plan takes the leaf and
// both levels in one function whose offsets are all constants. Shared
// through the runs table and a rest known at run time only, a group of
// leaf transforms spent a fifth of its instructions forming addresses,
// and the levels and the last two columns a tenth of theirs.
template <int Po, int Pi, bool Inverse>
[[gnu::noinline]] void leaf6_pair_run(const double* src, double* s, double* dst,
                                      const void* outer_twiddles, const void* inner_twiddles) {
  constexpr int P = 6;
  constexpr int L = simd::lanes_of<simd::f64x4>;
  constexpr int total = Po * Pi;
  constexpr int groups = (total + L - 1) / L;
  constexpr int crossed[L] = {0, 2, 1, 3};
  constexpr const leaf_pair_runs<Po, Pi, P>& offsets = leaf_pair_runs_of<Po, Pi, P>;
  const auto* outer_tw = static_cast<const double*>(outer_twiddles);
  const auto* inner_tw = static_cast<const double*>(inner_twiddles);
  if constexpr (groups <= 6) {
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
      // The last group starts a vector's lanes before the end.
      const int m = g * L + L <= total ? g * L : total - L;
      double* const runs[L] = {s + offsets.at[m + crossed[0]], s + offsets.at[m + crossed[1]],
                               s + offsets.at[m + crossed[2]], s + offsets.at[m + crossed[3]]};
      leaf6_group<Inverse>(crossed_points{{}, src + 2 * m, total}, runs);
    }
  } else {
    // Unrolled, the 7 to 13 groups of 150 = 5 5 6 to 294 = 7 7 6 took
    // up to 12 KB a function (87 KB in all) for 0-4 % of their time.
#pragma GCC unroll 1
    for (int g = 0; g < groups; ++g) {
      const int m = g * L + L <= total ? g * L : total - L;
      double* const runs[L] = {s + offsets.at[m + crossed[0]], s + offsets.at[m + crossed[1]],
                               s + offsets.at[m + crossed[2]], s + offsets.at[m + crossed[3]]};
      leaf6_group<Inverse>(crossed_points{{}, src + 2 * m, total}, runs);
    }
  }
  quad_levels_inline<Po, Pi, Inverse, 1, held_quads<Po, Pi, P>>(s, dst, outer_tw, inner_tw, P);
  two_block_group<double, Po, Pi, Inverse, true>(s, dst, outer_tw, inner_tw, P, P - 2, true);
}

template <int Po, int Pi, int P, bool Inverse>
void leaf_pair_run(const double* src, double* s, double* dst, const void* outer_twiddles,
                   const void* inner_twiddles) {
  const auto* outer_tw = static_cast<const double*>(outer_twiddles);
  const auto* inner_tw = static_cast<const double*>(inner_twiddles);
  leaf_quads<P, Inverse>(src, s, Po * Pi, leaf_pair_runs_of<Po, Pi, P>.at);
  quad_levels<Po, Pi, Inverse, quad_spread<P>, P>(s, dst, outer_tw, inner_tw);
  if constexpr (P % 4 != 0)
    last_pair_group<double, Po, Pi, Inverse, true>(s, dst, outer_tw, inner_tw, P, P - 2);
}

// Runs a plan's whole pass.
template <class S>
[[gnu::always_inline]] inline void run_whole_pass(whole_pass_fn<S>* whole, const dft_spec<S>& plan,
                                                  const S* src, S* dst, uint8_t* work) {
  const complex_buffers<S> buffers(plan, src, dst, work);
  whole(src, buffers.stages, dst, plan.factors[0].twiddles, plan.factors[1].twiddles);
}

// The whole-plan passes of one precision by their radices, and the one a
// plan takes, or null: two levels of radix 3 or 5 over a leaf of 4 in one
// group (the planner puts the larger radix outermost).
template <class S>
struct leaf4_pair_table {
  static constexpr int slots = 6;
  whole_pass_fn<S>* by_radices[slots][slots]{};

  whole_pass_fn<S>* find(const dft_spec<S>& spec) const {
    const pf_factor* records = spec.factors;
    if (spec.last_factor_index != 1 || records[2].factor != 4) return nullptr;
    const int32_t po = records[0].factor, pi = records[1].factor;
    // One group: every block of level 1 in one leaf call, its index table
    // the blocks in order.
    if (po >= slots || pi >= slots || records[1].blocks != po) return nullptr;
    return by_radices[po][pi];
  }

  // Runs the plan's whole pass where it has one; false where not.
  [[gnu::always_inline]] bool run(const dft_spec<S>& plan, const S* src, S* dst,
                                  uint8_t* work) const {
    whole_pass_fn<S>* const whole = find(plan);
    if (whole == nullptr) return false;
    run_whole_pass(whole, plan, src, dst, work);
    return true;
  }
};

// The double passes: two levels of radix 3, 4 or 5 over a leaf of 4, 6,
// 8 or 16 in one group, as the planner makes them, and those of an outer
// level of radix 7, 11 or 13 (84 = 7 3 4, 132 = 11 3 4, 168 = 7 4 6, 280
// = 7 5 8). The pair passes leave a level of 7 points or more to the
// one-level kernels, since a pass that keeps two levels' points in
// registers would spill them; this one runs the outer level one leg of
// four columns at a time from the middle frame, so its butterfly holds
// only its own points and reads its twiddles as they come. Over the
// leaves of 6, 8 and 16 an outer level of 7 (126 = 7 3 6, 210 = 7 5 6,
// 224 = 7 4 8, 294 = 7 7 6, 336 = 7 3 16, 392 = 7 7 8) took a fifth
// fewer instructions and time than the staged levels; one of 11 or 13
// (198 = 11 3 6, 312 = 13 4 6, 352 = 11 4 8, and over a leaf of 4 308 =
// 11 7 4, 364 = 13 7 4) took up to a tenth fewer instructions but up to
// 5 % more time in the avx2 build, and stays staged.
template <bool Inverse>
struct leaf_pair_passes {
  static constexpr int outer_slots = 14;
  static constexpr int inner_slots = 8;
  static constexpr int leaves = 4;
  whole_pass_fn<double>* by_radices[leaves][outer_slots][inner_slots]{};

  // Leaf radix 4, 8, 16, 6 to its slot, others to none.
  static constexpr int8_t leaf_slots[17] = {-1, -1, -1, -1, 0,  -1, 3,  -1, 1,
                                            -1, -1, -1, -1, -1, -1, -1, 2};

  constexpr leaf_pair_passes() {
    by_radices[0][3][3] = leaf4_pair_run<3, 3, Inverse>;
    by_radices[0][5][3] = leaf4_pair_run<5, 3, Inverse>;
    by_radices[0][5][5] = leaf4_pair_run<5, 5, Inverse>;
    by_radices[0][7][3] = leaf4_pair_run<7, 3, Inverse>;
    by_radices[0][7][5] = leaf4_pair_run<7, 5, Inverse>;
    by_radices[0][7][7] = leaf4_pair_run<7, 7, Inverse>;
    by_radices[0][11][3] = leaf4_pair_run<11, 3, Inverse>;
    by_radices[0][11][5] = leaf4_pair_run<11, 5, Inverse>;
    by_radices[0][13][3] = leaf4_pair_run<13, 3, Inverse>;
    by_radices[0][13][5] = leaf4_pair_run<13, 5, Inverse>;
    by_radices[1][5][4] = leaf_pair_run<5, 4, 8, Inverse>;
    by_radices[1][5][5] = leaf_pair_run<5, 5, 8, Inverse>;
    by_radices[1][7][4] = leaf_pair_run<7, 4, 8, Inverse>;
    by_radices[1][7][5] = leaf_pair_run<7, 5, 8, Inverse>;
    by_radices[1][7][7] = leaf_pair_run<7, 7, 8, Inverse>;
    by_radices[2][3][3] = leaf_pair_run<3, 3, 16, Inverse>;
    by_radices[2][3][4] = leaf_pair_run<3, 4, 16, Inverse>;
    by_radices[2][5][3] = leaf_pair_run<5, 3, 16, Inverse>;
    by_radices[2][5][4] = leaf_pair_run<5, 4, 16, Inverse>;
    by_radices[2][5][5] = leaf_pair_run<5, 5, 16, Inverse>;
    by_radices[2][7][3] = leaf_pair_run<7, 3, 16, Inverse>;
    by_radices[2][7][4] = leaf_pair_run<7, 4, 16, Inverse>;
    by_radices[3][3][4] = leaf6_pair_run<3, 4, Inverse>;
    by_radices[3][4][4] = leaf6_pair_run<4, 4, Inverse>;
    by_radices[3][5][3] = leaf6_pair_run<5, 3, Inverse>;
    by_radices[3][5][4] = leaf6_pair_run<5, 4, Inverse>;
    by_radices[3][5][5] = leaf6_pair_run<5, 5, Inverse>;
    by_radices[3][7][3] = leaf6_pair_run<7, 3, Inverse>;
    by_radices[3][7][4] = leaf6_pair_run<7, 4, Inverse>;
    by_radices[3][7][5] = leaf6_pair_run<7, 5, Inverse>;
    by_radices[3][7][7] = leaf6_pair_run<7, 7, Inverse>;
  }

  whole_pass_fn<double>* find(const dft_spec<double>& spec) const {
    const pf_factor* records = spec.factors;
    if (spec.last_factor_index != 1) return nullptr;
    const uint32_t p = static_cast<uint32_t>(records[2].factor);
    const int32_t po = records[0].factor, pi = records[1].factor;
    // One group: every block of level 1 in one leaf call, its index table
    // the blocks in order.
    if (p > 16 || po >= outer_slots || pi >= inner_slots || records[1].blocks != po) return nullptr;
    const int leaf = leaf_slots[p];
    return leaf < 0 ? nullptr : by_radices[leaf][po][pi];
  }

  // Runs the plan's whole pass where it has one; false where not.
  [[gnu::always_inline]] bool run(const dft_spec<double>& plan, const double* src, double* dst,
                                  uint8_t* work) const {
    whole_pass_fn<double>* const whole = find(plan);
    if (whole == nullptr) return false;
    run_whole_pass(whole, plan, src, dst, work);
    return true;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
