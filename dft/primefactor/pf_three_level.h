// The whole of a plan of three twiddled levels over an even leaf in one
// pass, for the 256-bit builds, with the radices and every count fixed at
// compile time (double 384 = 4 4 4 6, 216 = 3 4 3 6, 288 = 3 4 4 6,
// 360 = 5 4 3 6, 480 = 5 4 4 6, 640 = 5 4 4 8, 768 = 3 4 4 16,
// 1280 = 5 4 4 16; float 216 = 3 3 3 8, 360 = 5 3 3 8, 384 = 3 4 4 8,
// 640 = 5 4 4 8, 720 = 5 3 3 16, 768 = 3 4 4 16, 1000 = 5 5 5 8): the leaf, then the inner, middle and outer levels as
// the three-level pass of pf_paired.h runs them, but without its
// out-of-line phases, their run-time loops and address arithmetic, and
// without the block-split stage buffer between the leaf and the inner
// level. The double form over a leaf of 6 first; the forms over leaves of
// 8 and 16 below say how they differ.
//
// Transform m of the leaf reads the points src[m + k T] (T = Po Pm Pi
// transforms, k < 6), so the transforms cover the input in order: four to
// a vector, each point one contiguous load pair. Transform m is row
// t = m / (Po Pm) of inner block b = v Pm + u, where m mod (Po Pm) =
// u Po + v (the plan's index table is that digit reversal), so with
// Po = 4 the four lanes of a group are the four outer blocks v of one
// middle block u and one row t. Its columns 0 ... 3 go to the inner level
// as one quad per transform (as in pf_leaf4_pair.h: real parts, then
// imaginary parts, lanes in the order 0, 2, 1, 3 of crossed_columns); its
// columns 4 and 5 stay two outer blocks to a vector (v and v + 2: one
// exchange of halves makes them), as the three-level pass's last columns
// of a rest of 2 mod 4 do, which fills every lane of the inner and middle
// butterflies. The outer butterflies run over v, so there the halves
// regroup into middle blocks u and u + 1 (one unpack a vector), each half
// its own twiddles, and each result interleaves with one unpack.
//
// Each lane sees the operations of the leaf kernel and of the
// three-level pass on the same generated butterflies: their results bit
// for bit. The input is read whole into the frame before the output is
// written, so the pass also serves in place.
#ifndef NXR_DFT_PRIMEFACTOR_PF_THREE_LEVEL_H
#define NXR_DFT_PRIMEFACTOR_PF_THREE_LEVEL_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// Quads of a three-level frame: point (b, t, q) holds columns L q ...
// L q + L - 1 (L the lanes of a vector; over a double leaf of 16 the
// columns of first_column below) of row t of inner block b = v Pm + u,
// real parts, then imaginary parts, in the leaf's lane order.
template <class S>
using frame_vector = std::conditional_t<sizeof(S) == 8, simd::native_f64, simd::native_f32>;
template <class S, int Po, int Pm, int Pi, int Q>
using quad_frame = S[Po * Pm][Pi][Q][2][simd::lanes_of<frame_vector<S>>];

// The first transform of leaf group g of `lanes` transforms: the last
// group ends at the last of `total`, its repeated lanes storing the same
// values into the same points.
constexpr int group_first(int g, int lanes, int total) {
  return g * lanes + lanes <= total ? g * lanes : total - lanes;
}

// The first column of quad q of a leaf's results: quads of L neighbouring
// columns, or with a Spread the column pairs of quad_first_pair (double
// only).
template <class S, int Spread>
constexpr int first_column(int q) {
  constexpr int L = simd::lanes_of<frame_vector<S>>;
  return Spread == 1 ? q * L : fixed::block_width<S> * quad_first_pair<Spread>(q);
}

// The inner level over the quads: the twiddles of a column are the same in
// every inner block and are split once.
template <class S, int Po, int Pm, int Pi, int Q, bool Inverse, int Spread = 1>
[[gnu::always_inline]] inline void inner_quads(quad_frame<S, Po, Pm, Pi, Q>& quads,
                                               const S* inner_tw) {
  using V = frame_vector<S>;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  alignas(32) S twiddles[Q][Pi][2][L];
#pragma GCC unroll 4
  for (int q = 0; q < Q; ++q)
    column_twiddles<S, Pi, V, Spread>(inner_tw + 2 * W * (first_column<S, Spread>(q) / W * (Pi - 1)),
                                      twiddles[q][0][0]);
  reload_after(quads);
#pragma GCC unroll 1
  for (int b = 0; b < Po * Pm; ++b) {
#pragma GCC unroll 1
    for (int q = 0; q < Q; ++q) {
      reload_after(twiddles);
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_load(quads[b][k][q][0], xr[k], xi[k]);
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles[q][0][0]);
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_store(quads[b][k][q][0], xr[k], xi[k]);
    }
  }
}

// The middle level over the quads: leg t of the inner level is column
// t ri + c of the middle one.
template <class S, int Po, int Pm, int Pi, int Q, bool Inverse, int Spread = 1>
[[gnu::always_inline]] inline void middle_quads(quad_frame<S, Po, Pm, Pi, Q>& quads,
                                                const S* middle_tw, ptrdiff_t ri) {
  using V = frame_vector<S>;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  alignas(32) S twiddles[Q][Pm][2][L];
#pragma GCC unroll 1
  for (int t = 0; t < Pi; ++t) {
#pragma GCC unroll 4
    for (int q = 0; q < Q; ++q)
      column_twiddles<S, Pm, V, Spread>(
          middle_tw + 2 * W * ((t * ri + first_column<S, Spread>(q)) / W * (Pm - 1)),
          twiddles[q][0][0]);
#pragma GCC unroll 1
    for (int v = 0; v < Po; ++v) {
#pragma GCC unroll 1
      for (int q = 0; q < Q; ++q) {
        reload_after(twiddles);
        V xr[Pm], xi[Pm];
#pragma GCC unroll 8
        for (int u = 0; u < Pm; ++u) frame_load(quads[v * Pm + u][t][q][0], xr[u], xi[u]);
        split_twiddled_butterfly<S, Pm, Inverse>(xr, xi, twiddles[q][0][0]);
#pragma GCC unroll 8
        for (int u = 0; u < Pm; ++u) frame_store(quads[v * Pm + u][t][q][0], xr[u], xi[u]);
      }
    }
  }
}

// The outer level from the quads: column l = first_column(q) + t ri + u
// rm, written interleaved at l + v ro (double quads hold their columns
// crossed; one unpack takes them back).
template <class S, int Po, int Pm, int Pi, int Q, bool Inverse, int Spread = 1>
[[gnu::always_inline]] inline void outer_quads(const quad_frame<S, Po, Pm, Pi, Q>& quads, S* dst,
                                               const S* outer_tw, ptrdiff_t ri) {
  using V = frame_vector<S>;
  constexpr int W = fixed::block_width<S>;
  const ptrdiff_t rm = Pi * ri;
  const ptrdiff_t ro = Pm * rm;
  reload_after(quads);
#pragma GCC unroll 1
  for (int u = 0; u < Pm; ++u) {
#pragma GCC unroll 1
    for (int t = 0; t < Pi; ++t) {
#pragma GCC unroll 1
      for (int q = 0; q < Q; ++q) {
        const ptrdiff_t l = first_column<S, Spread>(q) + t * ri + u * rm;
        V xr[Po], xi[Po];
#pragma GCC unroll 8
        for (int v = 0; v < Po; ++v) frame_load(quads[v * Pm + u][t][q][0], xr[v], xi[v]);
        const S* tw = outer_tw + 2 * W * (l / W * (Po - 1));
        if constexpr (crossed_columns<S, V>)
          outer_columns<S, Po, Inverse, Spread>(xr, xi, tw, dst + 2 * l, ro);
        else outer_butterfly<S, Po, Inverse, V>(xr, xi, tw, dst + 2 * l, ro, true);
      }
    }
  }
}

#if NXR_BUILD_VECTOR_BITS == 256
// The middle and outer levels together, double crossed quads: for leg t
// and quad q the Po Pm points of the two levels are one small
// two-dimensional transform, so they go from the middle butterflies to
// the outer ones in the registers (those that spill, through the stack)
// instead of being stored to the frame by one phase and loaded again by
// the next. Each point sees the operations of middle_quads and then of
// outer_quads; the frame is only read, so the order of the output's
// stores is free.
// Where the pass takes middle_outer_quads: up to 20 points (768 =
// 3 4 4 16 8-10 % of its time, 108 = 3 3 3 4 12 %, 960 = 5 4 3 16 and
// 288 7 %, 384 = 4 4 4 6 3 %); the 21 of 7 3 (378 to 1008) spilled
// enough to run from 9 % faster to 6 % slower.
template <int Po, int Pm>
inline constexpr bool middle_outer_held = Po * Pm <= 20;

template <int Po, int Pm, int Pi, int Q, bool Inverse, int Spread = 1>
[[gnu::always_inline]] inline void middle_outer_quads(
    const quad_frame<double, Po, Pm, Pi, Q>& quads, double* dst, const double* middle_tw,
    const double* outer_tw, ptrdiff_t ri) {
  using S = double;
  using V = frame_vector<S>;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  static_assert(crossed_columns<S, V>);
  const ptrdiff_t rm = Pi * ri;
  const ptrdiff_t ro = Pm * rm;
  alignas(32) S twiddles[Pm][2][L];
  reload_after(quads);
#pragma GCC unroll 1
  for (int t = 0; t < Pi; ++t) {
#pragma GCC unroll 1
    for (int q = 0; q < Q; ++q) {
      const ptrdiff_t c = first_column<S, Spread>(q) + t * ri;
      column_twiddles<S, Pm, V, Spread>(middle_tw + 2 * W * (c / W * (Pm - 1)), twiddles[0][0]);
      V mr[Pm][Po], mi[Pm][Po];
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) {
        V xr[Pm], xi[Pm];
#pragma GCC unroll 8
        for (int u = 0; u < Pm; ++u) frame_load(quads[v * Pm + u][t][q][0], xr[u], xi[u]);
        split_twiddled_butterfly<S, Pm, Inverse>(xr, xi, twiddles[0][0]);
#pragma GCC unroll 8
        for (int u = 0; u < Pm; ++u) mr[u][v] = xr[u], mi[u][v] = xi[u];
      }
#pragma GCC unroll 8
      for (int u = 0; u < Pm; ++u) {
        const ptrdiff_t l = c + u * rm;
        outer_columns<S, Po, Inverse, Spread>(mr[u], mi[u], outer_tw + 2 * W * (l / W * (Po - 1)),
                                              dst + 2 * l, ro);
      }
    }
  }
}
#endif

// The 6-point leaf of four consecutive transforms a vector (point k of
// transform j at in + 2 (k total + j)): outputs re/im, and columns 0 to 3
// of the transforms in lane order 0, 2, 1, 3 transposed into xr/xi, one
// transform's four columns a vector, as the crossed quads take them.
template <bool Inverse, int total>
[[gnu::always_inline]] inline void leaf6_lanes(const double* in, simd::f64x4 (&re)[6],
                                               simd::f64x4 (&im)[6], simd::f64x4 (&xr)[4],
                                               simd::f64x4 (&xi)[4]) {
  using V = simd::f64x4;
  constexpr int L = 4;
#pragma GCC unroll 8
  for (int k = 0; k < 6; ++k) {
    const V low = simd::load<V>(in + 2 * k * total);
    const V high = simd::load<V>(in + 2 * k * total + L);
    re[k] = simd::first_of_pairs(low, high);
    im[k] = simd::second_of_pairs(low, high);
  }
  split_stage::butterfly<double, Inverse>(re, im);
  xr[0] = re[0], xr[1] = re[2], xr[2] = re[1], xr[3] = re[3];
  xi[0] = im[0], xi[1] = im[2], xi[2] = im[1], xi[3] = im[3];
  simd::transpose(xr);
  simd::transpose(xi);
}

template <int Po, int Pm, int Pi, bool Inverse>
[[gnu::noinline]] void three_level_run(const double* src, double* dst, const void* outer_twiddles,
                                       const void* middle_twiddles, const void* inner_twiddles) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  constexpr int P = 6;
  static_assert(L == 4 && W == 2 && Po == L && Pm % 2 == 0);
  constexpr int blocks = Po * Pm;
  constexpr ptrdiff_t ri = P;
  constexpr ptrdiff_t rm = Pi * ri;
  constexpr ptrdiff_t ro = Pm * rm;
  constexpr int total = blocks * Pi;
  // Columns 0 ... 3 of row t of inner block b; columns 4 and 5 of the
  // outer blocks h and h + 2 of middle block u, row t.
  alignas(32) quad_frame<double, Po, Pm, Pi, 1> quads;
  alignas(32) S halves[2][Pm][Pi][2][L];
  constexpr int crossed[L] = {0, 2, 1, 3};
#pragma GCC unroll 1
  for (int t = 0; t < Pi; ++t) {
#pragma GCC unroll 1
    for (int u = 0; u < Pm; ++u) {
      // Lanes are the transforms of blocks v = 0, 2, 1, 3.
      const S* in = src + 2 * (t * blocks + u * Po);
      V re[P], im[P], xr[L], xi[L];
      leaf6_lanes<Inverse, total>(in, re, im, xr, xi);
#pragma GCC unroll 4
      for (int l = 0; l < L; ++l) frame_store(quads[crossed[l] * Pm + u][t][0][0], xr[l], xi[l]);
      // Low halves: blocks 0 and 2; high halves: 1 and 3.
      frame_store(halves[0][u][t][0], simd::low_halves(re[4], re[5]),
                  simd::low_halves(im[4], im[5]));
      frame_store(halves[1][u][t][0], simd::high_halves(re[4], re[5]),
                  simd::high_halves(im[4], im[5]));
    }
  }
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* middle_tw = static_cast<const S*>(middle_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  inner_quads<double, Po, Pm, Pi, 1, Inverse>(quads, inner_tw);
  // The halves' twiddles of columns 4, 4, 5, 5.
  alignas(32) S twiddles[Pi > Pm ? Pi : Pm][2][L];
#pragma GCC unroll 8
  for (int k = 1; k < Pi; ++k) {
    V wc, wd;
    load_columns<S, V>(inner_tw + 2 * W * (4 / W * (Pi - 1) + k - 1), 0, wc, wd);
    frame_store(twiddles[k][0], wc, wd);
  }
  reload_after(halves);
#pragma GCC unroll 1
  for (int h = 0; h < 2 * Pm; ++h) {
    reload_after(twiddles);
    S(&row)[Pi][2][L] = halves[h / Pm][h % Pm];
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_load(row[k][0], xr[k], xi[k]);
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles[0][0]);
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_store(row[k][0], xr[k], xi[k]);
  }
#pragma GCC unroll 1
  for (int t = 0; t < Pi; ++t) {
    const S* tw = middle_tw + 2 * W * ((t * ri + 4) / W * (Pm - 1));
#pragma GCC unroll 8
    for (int u = 1; u < Pm; ++u) {
      V wc, wd;
      load_columns<S, V>(tw + 2 * W * (u - 1), 0, wc, wd);
      frame_store(twiddles[u][0], wc, wd);
    }
#pragma GCC unroll 1
    for (int h = 0; h < 2; ++h) {
      reload_after(twiddles);
      V xr[Pm], xi[Pm];
#pragma GCC unroll 8
      for (int u = 0; u < Pm; ++u) frame_load(halves[h][u][t][0], xr[u], xi[u]);
      split_twiddled_butterfly<S, Pm, Inverse>(xr, xi, twiddles[0][0]);
#pragma GCC unroll 8
      for (int u = 0; u < Pm; ++u) frame_store(halves[h][u][t][0], xr[u], xi[u]);
    }
  }
  // The halves' middle level first: the quads' middle and outer levels
  // then run as one phase.
  if constexpr (middle_outer_held<Po, Pm>) {
    middle_outer_quads<Po, Pm, Pi, 1, Inverse>(quads, dst, middle_tw, outer_tw, ri);
  } else {
    middle_quads<double, Po, Pm, Pi, 1, Inverse>(quads, middle_tw, ri);
    outer_quads<double, Po, Pm, Pi, 1, Inverse>(quads, dst, outer_tw, ri);
  }
  // Columns 4 and 5 of middle blocks u and u + 1: lanes (u, 4), (u + 1, 4),
  // (u, 5), (u + 1, 5), the twiddles of column l and l + rm zipped alike.
  constexpr ptrdiff_t tw_next = 2 * W * (rm / W * (Po - 1));
  reload_after(halves);
#pragma GCC unroll 1
  for (int u = 0; u < Pm; u += 2) {
#pragma GCC unroll 1
    for (int t = 0; t < Pi; ++t) {
      const ptrdiff_t l = 4 + t * ri + u * rm;
      const S* tw = outer_tw + 2 * W * (l / W * (Po - 1));
      V xr[Po], xi[Po];
#pragma GCC unroll 2
      for (int h = 0; h < 2; ++h) {
        V ar, ai, br, bi;
        frame_load(halves[h][u][t][0], ar, ai);
        frame_load(halves[h][u + 1][t][0], br, bi);
        xr[h] = simd::first_of_pairs(ar, br);
        xi[h] = simd::first_of_pairs(ai, bi);
        xr[h + 2] = simd::second_of_pairs(ar, br);
        xi[h + 2] = simd::second_of_pairs(ai, bi);
      }
#pragma GCC unroll 8
      for (int v = 1; v < Po; ++v) {
        V oc, od;
        load_columns<S, V>(tw + 2 * W * (v - 1), tw_next, oc, od);
        split_stage::twiddle<Inverse>(xr[v], xi[v], oc, od);
      }
      split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) {
        S* out = dst + 2 * (l + v * ro);
        simd::store(out, simd::first_of_pairs(xr[v], xi[v]));
        simd::store(out + 2 * rm, simd::second_of_pairs(xr[v], xi[v]));
      }
    }
  }
}

// The double form over a leaf of 6 under an odd outer radix (216, 288,
// 360, 480), where four outer blocks no longer make a group of lanes: the leaf
// takes four consecutive transforms a vector, as the form over a leaf of
// 8 or 16 below does, each lane's frame points from a table made at
// compile time. Columns 0 ... 3 go to the quads; columns 4 and 5 go,
// one 16-byte pair of real and one of imaginary parts a transform, to
// the frame of the general three-level pass's last columns (the block
// pairs of pf_paired.h: outer blocks v and v + 1 in the two halves of a
// vector), whose middle and outer phases then run on it as they do
// there; the inner level of those columns runs here, on the frame, as
// inner_block_pairs runs it. Against that general pass this saves the
// block-split stage buffer between the leaf and the inner level and the
// run-time loops of its phases over the quads. The last pair of outer
// blocks has no partner: its high halves start at zero, are carried
// through the inner and middle butterflies, and are never read by the
// outer level, as the partner the general pass repeats there.
template <int Po, int Pm, int Pi, bool Inverse>
[[gnu::noinline]] void three_level_odd_run(const double* src, double* dst,
                                           const void* outer_twiddles,
                                           const void* middle_twiddles,
                                           const void* inner_twiddles) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  constexpr int P = 6;
  static_assert(L == 4 && W == 2 && Po % 2 == 1);
  constexpr int blocks = Po * Pm;
  constexpr int total = blocks * Pi;
  static_assert(total >= L);
  constexpr int groups = (total + L - 1) / L;
  constexpr int pairs = (Po + 1) / 2;
  constexpr ptrdiff_t ri = P;
  constexpr ptrdiff_t rm = Pi * ri;
  constexpr ptrdiff_t ro = Pm * rm;
  constexpr int crossed[L] = {0, 2, 1, 3};
  // Lane l of group g: transform n = group_first(g, L, total) + crossed[l], row t = n / blocks
  // of inner block b = v Pm + u (n mod blocks = u Po + v); its quad is
  // frame point (b, t), its last two columns half v mod 2 of block-pair
  // point ((v / 2) Pm + u) Pi + t.
  struct lane_points {
    int16_t quad[groups][L];
    int16_t half[groups][L];
  };
  static constexpr lane_points points = [] {
    lane_points p{};
    for (int g = 0; g < groups; ++g)
      for (int l = 0; l < L; ++l) {
        const int n = group_first(g, L, total) + crossed[l];
        const int r = n % blocks, t = n / blocks;
        const int v = r % Po, u = r / Po;
        p.quad[g][l] = static_cast<int16_t>(((v * Pm + u) * Pi + t) * 2 * L);
        p.half[g][l] = static_cast<int16_t>(((v / 2 * Pm + u) * Pi + t) * 2 * L + W * (v % 2));
      }
    return p;
  }();
  alignas(32) quad_frame<double, Po, Pm, Pi, 1> quads;
  alignas(32) S halves[pairs * Pm * Pi][2][L];
  S* const quad_frame_at = quads[0][0][0][0];
  S* const pair_frame = halves[0][0];
#pragma GCC unroll 1
  for (int h = (pairs - 1) * Pm * Pi; h < pairs * Pm * Pi; ++h)
    frame_store(halves[h][0], _mm256_setzero_pd(), _mm256_setzero_pd());
#pragma GCC unroll 1
  for (int g = 0; g < groups; ++g) {
    const S* in = src + 2 * group_first(g, L, total);
    V re[P], im[P], xr[L], xi[L];
    leaf6_lanes<Inverse, total>(in, re, im, xr, xi);
#pragma GCC unroll 4
    for (int l = 0; l < L; ++l) frame_store(quad_frame_at + points.quad[g][l], xr[l], xi[l]);
    // Lanes 0 and 2 (transforms 4 g, 4 g + 1) in the low unpacks' halves,
    // lanes 1 and 3 in the high ones'.
    const V re_low = _mm256_unpacklo_pd(re[4], re[5]), re_high = _mm256_unpackhi_pd(re[4], re[5]);
    const V im_low = _mm256_unpacklo_pd(im[4], im[5]), im_high = _mm256_unpackhi_pd(im[4], im[5]);
    const simd::f64x2 parts[L][2] = {
        {_mm256_castpd256_pd128(re_low), _mm256_castpd256_pd128(im_low)},
        {_mm256_castpd256_pd128(re_high), _mm256_castpd256_pd128(im_high)},
        {_mm256_extractf128_pd(re_low, 1), _mm256_extractf128_pd(im_low, 1)},
        {_mm256_extractf128_pd(re_high, 1), _mm256_extractf128_pd(im_high, 1)}};
#pragma GCC unroll 4
    for (int l = 0; l < L; ++l) {
      S* at = pair_frame + points.half[g][l];
      simd::store(at, parts[l][0]);
      simd::store(at + L, parts[l][1]);
    }
  }
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* middle_tw = static_cast<const S*>(middle_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  inner_quads<double, Po, Pm, Pi, 1, Inverse>(quads, inner_tw);
  // The inner level of columns 4 and 5: the twiddles of columns 4, 5, 4, 5.
  alignas(32) S twiddles[Pi][2][L];
  const S* tw = inner_tw + 2 * W * (4 / W * (Pi - 1));
#pragma GCC unroll 8
  for (int k = 1; k < Pi; ++k) {
    V wc, wd;
    fixed::load_blocks(tw + 2 * W * (k - 1), 0, wc, wd);
    frame_store(twiddles[k][0], wc, wd);
  }
  reload_after(halves);
#pragma GCC unroll 1
  for (int h = 0; h < pairs * Pm; ++h) {
    reload_after(twiddles);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_load(halves[h * Pi + k][0], xr[k], xi[k]);
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles[0][0]);
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_store(halves[h * Pi + k][0], xr[k], xi[k]);
  }
  if constexpr (middle_outer_held<Po, Pm>) {
    middle_block_pairs<S, Pm, Inverse>(pair_frame, middle_tw, ri, 4, pairs, Pi);
    middle_outer_quads<Po, Pm, Pi, 1, Inverse>(quads, dst, middle_tw, outer_tw, ri);
  } else {
    middle_quads<double, Po, Pm, Pi, 1, Inverse>(quads, middle_tw, ri);
    middle_block_pairs<S, Pm, Inverse>(pair_frame, middle_tw, ri, 4, pairs, Pi);
    outer_quads<double, Po, Pm, Pi, 1, Inverse>(quads, dst, outer_tw, ri);
  }
  outer_block_pairs<S, Po, Inverse>(pair_frame, dst, outer_tw, ri, 4, Pm, rm, Pi, ro);
}

// The double form over a leaf of 4, 8 or 16: only quads, so the leaf's
// groups of four transforms may straddle inner blocks (any Po); a lane's
// frame point comes from a table made at compile time. The leaf runs the
// generated streaming network of the one-copy leaf, its blocks of two
// columns caught in registers; over a leaf of 8 or 16 each quad leaves
// for the frame as soon as the network has made it (over 16 the quads of
// quad_spread), which saved about 3 % of the instructions of 432 to 1280
// and 1 % of 640, 800 and 1000.
template <int P, class V>
struct leaf_points64 {
  const double* at;
  ptrdiff_t point_step;
  [[gnu::always_inline]] V re(int n) const {
    return simd::first_of_pairs(simd::load<V>(at + 2 * n * point_step),
                                simd::load<V>(at + 2 * n * point_step + 4));
  }
  [[gnu::always_inline]] V im(int n) const {
    return simd::second_of_pairs(simd::load<V>(at + 2 * n * point_step),
                                 simd::load<V>(at + 2 * n * point_step + 4));
  }
};

template <int P, int W, class V>
struct leaf_results {
  V (&re)[P];
  V (&im)[P];
  [[gnu::always_inline]] void block(int b, const V (&r)[W], const V (&i)[W]) const {
#pragma GCC unroll 4
    for (int k = 0; k < W; ++k) {
      re[W * b + k] = r[k];
      im[W * b + k] = i[k];
    }
  }
};

template <int Po, int Pm, int Pi, int P, bool Inverse>
[[gnu::noinline]] void three_level_quads_run(const double* src, double* dst,
                                             const void* outer_twiddles,
                                             const void* middle_twiddles,
                                             const void* inner_twiddles) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  static_assert(L == 4 && W == 2 && P % L == 0);
  constexpr int Q = P / L;
  constexpr int blocks = Po * Pm;
  constexpr int total = blocks * Pi;
  static_assert(total >= L);
  constexpr int groups = (total + L - 1) / L;
  // (1000 = 5 5 5 8: 125 transforms, the last group reaching back.)
  constexpr int crossed[L] = {0, 2, 1, 3};
  // Lane l of group g: transform group_first(g, L, total) + crossed[l], frame point
  // (b, t, 0).
  struct lane_points {
    int16_t at[groups][L];
  };
  static constexpr lane_points points = [] {
    lane_points p{};
    for (int g = 0; g < groups; ++g)
      for (int l = 0; l < L; ++l) {
        const int n = group_first(g, L, total) + crossed[l];
        const int r = n % blocks;
        p.at[g][l] = static_cast<int16_t>(((r % Po * Pm + r / Po) * Pi + n / blocks) * Q * 2 * L);
      }
    return p;
  }();
  alignas(32) quad_frame<double, Po, Pm, Pi, Q> quads;
  S* frame = quads[0][0][0][0];
  constexpr int spread = quad_spread<P>;
#pragma GCC unroll 1
  for (int g = 0; g < groups; ++g) {
    V re[P], im[P];
    const leaf_points64<P, V> in{src + 2 * group_first(g, L, total), total};
    if constexpr (P == 4) {
      // No streaming network: the butterfly of the leaf kernel, its four
      // results one quad.
#pragma GCC unroll 4
      for (int k = 0; k < P; ++k) {
        re[k] = in.re(k);
        im[k] = in.im(k);
      }
      split_stage::butterfly<S, Inverse>(re, im);
    } else if constexpr (P == 8 || spread > 1) {
      // Each quad goes to the frame as soon as the network has both its
      // column pairs, as in the two-level passes' leaf.
      double* const runs[L] = {frame + points.at[g][0], frame + points.at[g][1],
                               frame + points.at[g][2], frame + points.at[g][3]};
      bool held[P / 2] = {};
      const quad_runs<P, V, spread, false> out{runs, re, im, held};
      if constexpr (Inverse) split_stage_64f::dft_inv<V>(split_stage_64f::radix<P>{}, in, out);
      else split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in, out);
      continue;
    } else {
      const leaf_results<P, W, V> out{re, im};
      if constexpr (Inverse) split_stage_64f::dft_inv<V>(split_stage_64f::radix<P>{}, in, out);
      else split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in, out);
    }
#pragma GCC unroll 4
    for (int q = 0; q < Q; ++q) {
      const int c = q * L;
      V xr[L] = {re[c], re[c + 2], re[c + 1], re[c + 3]};
      V xi[L] = {im[c], im[c + 2], im[c + 1], im[c + 3]};
      simd::transpose(xr);
      simd::transpose(xi);
#pragma GCC unroll 4
      for (int l = 0; l < L; ++l) frame_store(frame + points.at[g][l] + q * 2 * L, xr[l], xi[l]);
    }
  }
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const auto* middle_tw = static_cast<const S*>(middle_twiddles);
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  inner_quads<double, Po, Pm, Pi, Q, Inverse, spread>(quads, inner_tw);
  if constexpr (middle_outer_held<Po, Pm>) {
    middle_outer_quads<Po, Pm, Pi, Q, Inverse, spread>(quads, dst, middle_tw, outer_tw, P);
  } else {
    middle_quads<double, Po, Pm, Pi, Q, Inverse, spread>(quads, middle_tw, P);
    outer_quads<double, Po, Pm, Pi, Q, Inverse, spread>(quads, dst, outer_tw, P);
  }
}

// The float form over a leaf of 8 or 16:
// a transform's results are P / 8 whole vectors of columns, so there are
// no half groups, and the levels hold the columns in natural order as the
// float three-level pass does. The leaf takes eight transforms a vector,
// lane l the transform perm[l] of its group (one in-half shuffle a part
// splits the interleaved points so), through the generated streaming
// network the one-copy leaf runs; each lane's frame point comes from a
// table made at compile time.
template <int P, class V>
struct leaf_points32 {
  const float* at;
  ptrdiff_t point_step;
  [[gnu::always_inline]] V re(int n) const {
    return simd::first_of_pairs(simd::load<V>(at + 2 * n * point_step),
                                simd::load<V>(at + 2 * n * point_step + 8));
  }
  [[gnu::always_inline]] V im(int n) const {
    return simd::second_of_pairs(simd::load<V>(at + 2 * n * point_step),
                                 simd::load<V>(at + 2 * n * point_step + 8));
  }
};

// Catches the network's blocks of four columns in registers.
template <int P, class V>
struct leaf_results32 {
  V (&re)[P];
  V (&im)[P];
  [[gnu::always_inline]] void block(int b, const V (&r)[4], const V (&i)[4]) const {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      re[4 * b + k] = r[k];
      im[4 * b + k] = i[k];
    }
  }
};

template <int Po, int Pm, int Pi, int P, bool Inverse>
[[gnu::noinline]] void three_level_run32(const float* src, float* dst, const void* outer_twiddles,
                                         const void* middle_twiddles, const void* inner_twiddles) {
  using S = float;
  using V = simd::f32x8;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  static_assert(L == 8 && W == 4 && P % L == 0);
  constexpr int Q = P / L;
  constexpr int blocks = Po * Pm;
  constexpr ptrdiff_t ri = P;
  constexpr int total = blocks * Pi;
  static_assert(total >= L);
  constexpr int groups = (total + L - 1) / L;
  constexpr int perm[L] = {0, 1, 4, 5, 2, 3, 6, 7};
  // Group g's first transform (the last group ends at the last one: its
  // repeated lanes store the same values into the same points) and lane
  // l's frame point (b, t, 0).
  struct lane_points {
    int16_t first[groups];
    int16_t at[groups][L];
  };
  static constexpr lane_points points = [] {
    lane_points p{};
    for (int g = 0; g < groups; ++g) {
      const int m = g * L + L <= total ? g * L : total - L;
      p.first[g] = static_cast<int16_t>(m);
      for (int l = 0; l < L; ++l) {
        const int n = m + perm[l];
        const int r = n % blocks;
        p.at[g][l] = static_cast<int16_t>(((r % Po * Pm + r / Po) * Pi + n / blocks) * Q * 2 * L);
      }
    }
    return p;
  }();
  // Columns 8 q ... 8 q + 7 of row t of inner block b.
  alignas(32) quad_frame<S, Po, Pm, Pi, Q> frame;
  S* const points_at = frame[0][0][0][0];
  auto leaf_group = [&](int g) __attribute__((always_inline)) {
    V re[P], im[P];
    const leaf_points32<P, V> in{src + 2 * points.first[g], total};
    const leaf_results32<P, V> out{re, im};
    if constexpr (Inverse) split_stage_32f::dft_inv<V>(split_stage_32f::radix<P>{}, in, out);
    else split_stage_32f::dft_fwd<V>(split_stage_32f::radix<P>{}, in, out);
#pragma GCC unroll 2
    for (int q = 0; q < Q; ++q) {
      V xr[L], xi[L];
#pragma GCC unroll 8
      for (int c = 0; c < L; ++c) {
        xr[c] = re[q * L + c];
        xi[c] = im[q * L + c];
      }
      simd::transpose(xr);
      simd::transpose(xi);
#pragma GCC unroll 8
      for (int l = 0; l < L; ++l)
        frame_store(points_at + points.at[g][l] + q * 2 * L, xr[l], xi[l]);
    }
  };
  // The leaf of 8 runs unrolled (constant points); the leaf of 16, four
  // times the code a group, as a loop: unrolled, it ran 13 % slower.
  if constexpr (Q == 1) {
#pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) leaf_group(g);
  } else {
#pragma GCC unroll 1
    for (int g = 0; g < groups; ++g) leaf_group(g);
  }
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* middle_tw = static_cast<const S*>(middle_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  inner_quads<S, Po, Pm, Pi, Q, Inverse>(frame, inner_tw);
  middle_quads<S, Po, Pm, Pi, Q, Inverse>(frame, middle_tw, ri);
  outer_quads<S, Po, Pm, Pi, Q, Inverse>(frame, dst, outer_tw, ri);
}

// The passes by form (outer, middle, inner and leaf radix), and the one a
// plan takes, or null: three levels over the leaf in one group (every
// block of level 2 in one leaf call), or below a depth-first step at
// level 1 whose m_0 copies read the residues c + m_0 b (double 768): the
// same transforms and levels in another order, which changes no result.
// Only forms that measured faster than the general three-level pass are
// compiled (each is a few kilobytes and about half a second of compile a
// build).
template <class S>
struct three_level_table {
  using fn = void(const S* src, S* dst, const void* outer_twiddles, const void* middle_twiddles,
                  const void* inner_twiddles);
  // The forms by level radices (3, 4, 5, 7) and leaf radix (4, 6, 8, 16),
  // looked up in one step: walked as a list, the forms cost a plan
  // without one about seven instructions each.
  static constexpr int8_t level_slots[8] = {-1, -1, -1, 0, 1, 2, -1, 3};
  static constexpr int8_t leaf_slots[17] = {-1, -1, -1, -1, 0, -1, 1, -1, 2,
                                            -1, -1, -1, -1, -1, -1, -1, 3};
  fn* by_radices[4][4][4][4]{};

  constexpr void add(int po, int pm, int pi, int p, fn* run) {
    by_radices[level_slots[po]][level_slots[pm]][level_slots[pi]][leaf_slots[p]] = run;
  }

  fn* find(const dft_spec<S>& spec) const {
    const pf_factor* records = spec.factors;
    if (spec.last_factor_index != 2) return nullptr;
    const uint32_t po = static_cast<uint32_t>(records[0].factor),
                   pm = static_cast<uint32_t>(records[1].factor),
                   pi = static_cast<uint32_t>(records[2].factor),
                   p = static_cast<uint32_t>(records[3].factor);
    if ((po | pm | pi) >= 8 || p > 16) return nullptr;
    const int a = level_slots[po], b = level_slots[pm], c = level_slots[pi], d = leaf_slots[p];
    if ((a | b | c | d) < 0) return nullptr;
    const int32_t outer = records[0].factor, middle = records[1].factor;
    const bool one_group = records[1].blocks == outer && records[2].blocks == outer * middle;
    const bool copies = records[1].blocks == 1 && records[1].stride == outer &&
                        records[2].blocks == middle && records[2].stride == outer * middle;
    if (!one_group && !copies) return nullptr;
    return by_radices[a][b][c][d];
  }

  // Runs the plan's pass where it has one; false where not.
  [[gnu::always_inline]] bool run(const dft_spec<S>& plan, const S* src, S* dst) const {
    fn* const whole = find(plan);
    if (whole == nullptr) return false;
    whole(src, dst, plan.factors[0].twiddles, plan.factors[1].twiddles, plan.factors[2].twiddles);
    return true;
  }
};

template <bool Inverse>
struct three_level_passes : three_level_table<double> {
  constexpr three_level_passes() {
    add(4, 4, 4, 6, three_level_run<4, 4, 4, Inverse>);
    add(3, 4, 4, 16, three_level_quads_run<3, 4, 4, 16, Inverse>);
    add(5, 4, 4, 8, three_level_quads_run<5, 4, 4, 8, Inverse>);
    add(5, 4, 4, 16, three_level_quads_run<5, 4, 4, 16, Inverse>);
    add(5, 4, 3, 6, three_level_odd_run<5, 4, 3, Inverse>);
    add(3, 4, 3, 6, three_level_odd_run<3, 4, 3, Inverse>);
    add(3, 4, 4, 6, three_level_odd_run<3, 4, 4, Inverse>);
    add(5, 4, 4, 6, three_level_odd_run<5, 4, 4, Inverse>);
    add(5, 5, 5, 8, three_level_quads_run<5, 5, 5, 8, Inverse>);
    add(3, 3, 3, 16, three_level_quads_run<3, 3, 3, 16, Inverse>);
    add(5, 3, 3, 6, three_level_odd_run<5, 3, 3, Inverse>);
    add(5, 3, 5, 6, three_level_odd_run<5, 3, 5, Inverse>);
    add(3, 3, 3, 6, three_level_odd_run<3, 3, 3, Inverse>);
    add(5, 4, 5, 6, three_level_odd_run<5, 4, 5, Inverse>);
    add(5, 5, 5, 6, three_level_odd_run<5, 5, 5, Inverse>);
    add(5, 3, 3, 16, three_level_quads_run<5, 3, 3, 16, Inverse>);
    add(5, 3, 5, 16, three_level_quads_run<5, 3, 5, 16, Inverse>);
    add(3, 4, 3, 16, three_level_quads_run<3, 4, 3, 16, Inverse>);
    add(5, 4, 3, 16, three_level_quads_run<5, 4, 3, 16, Inverse>);
    add(5, 4, 5, 8, three_level_quads_run<5, 4, 5, 8, Inverse>);
    add(5, 3, 3, 4, three_level_quads_run<5, 3, 3, 4, Inverse>);
    add(3, 3, 3, 4, three_level_quads_run<3, 3, 3, 4, Inverse>);
    add(5, 3, 5, 4, three_level_quads_run<5, 3, 5, 4, Inverse>);
    add(5, 5, 5, 4, three_level_quads_run<5, 5, 5, 4, Inverse>);
    // An outer level of 7 (and an inner one of 7 too): a tenth to a
    // quarter fewer instructions and less time than the staged levels at
    // 378, 420, 504, 588, 630, 672, 840, 882, 896, 980, 1008, 1050, 1120
    // and 1176.
    add(7, 3, 5, 4, three_level_quads_run<7, 3, 5, 4, Inverse>);
    add(7, 3, 3, 6, three_level_odd_run<7, 3, 3, Inverse>);
    add(7, 4, 3, 6, three_level_odd_run<7, 4, 3, Inverse>);
    add(7, 3, 5, 6, three_level_odd_run<7, 3, 5, Inverse>);
    add(7, 4, 4, 6, three_level_odd_run<7, 4, 4, Inverse>);
    add(7, 3, 3, 16, three_level_quads_run<7, 3, 3, 16, Inverse>);
    add(7, 4, 4, 8, three_level_quads_run<7, 4, 4, 8, Inverse>);
    add(7, 4, 5, 6, three_level_odd_run<7, 4, 5, Inverse>);
    add(7, 5, 5, 6, three_level_odd_run<7, 5, 5, Inverse>);
    add(7, 4, 5, 8, three_level_quads_run<7, 4, 5, 8, Inverse>);
    add(7, 3, 7, 4, three_level_quads_run<7, 3, 7, 4, Inverse>);
    add(7, 5, 7, 4, three_level_quads_run<7, 5, 7, 4, Inverse>);
    add(7, 3, 7, 6, three_level_odd_run<7, 3, 7, Inverse>);
    add(7, 4, 7, 6, three_level_odd_run<7, 4, 7, Inverse>);
  }
};

template <bool Inverse>
struct three_level_passes32 : three_level_table<float> {
  constexpr three_level_passes32() {
    add(3, 4, 4, 8, three_level_run32<3, 4, 4, 8, Inverse>);
    add(3, 4, 4, 16, three_level_run32<3, 4, 4, 16, Inverse>);
    add(5, 4, 4, 8, three_level_run32<5, 4, 4, 8, Inverse>);
    add(5, 3, 3, 16, three_level_run32<5, 3, 3, 16, Inverse>);
    add(5, 3, 3, 8, three_level_run32<5, 3, 3, 8, Inverse>);
    add(5, 5, 5, 8, three_level_run32<5, 5, 5, 8, Inverse>);
    add(3, 3, 3, 8, three_level_run32<3, 3, 3, 8, Inverse>);
    add(3, 4, 3, 8, three_level_run32<3, 4, 3, 8, Inverse>);
    add(3, 3, 3, 16, three_level_run32<3, 3, 3, 16, Inverse>);
    add(5, 4, 3, 8, three_level_run32<5, 4, 3, 8, Inverse>);
    add(5, 3, 5, 8, three_level_run32<5, 3, 5, 8, Inverse>);
    add(5, 4, 5, 8, three_level_run32<5, 4, 5, 8, Inverse>);
    add(5, 4, 3, 16, three_level_run32<5, 4, 3, 16, Inverse>);
    add(5, 3, 5, 16, three_level_run32<5, 3, 5, 16, Inverse>);
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
