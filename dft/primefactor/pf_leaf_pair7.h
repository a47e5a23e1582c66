// The whole of a one-group double plan of a radix-7, 11 or 13 level over a
// radix-3, 4, 5 or 7 level over a leaf of 4, 6 or 8 (84 = 7 3 4,
// 140 = 7 5 4, 132 = 11 3 4, 168 = 7 4 6, 280 = 7 5 8) in one pass, for
// the 256-bit builds: over a leaf of 4 the leaf-4 pass of pf_leaf4_pair.h
// with these radices, over 6 and 8 the same pass two quads of columns a
// leaf transform; and the plan of three levels 7, 3, 3 over a leaf of 4
// (252).
//
// The pair passes leave a level of 7 points or more to the one-level
// kernels, since a pass that keeps two levels' points in registers would
// spill them. This pass does not keep them: its outer level runs one leg
// of four columns at a time from the middle frame, as the leaf-4 pass
// does, so the outer butterfly holds only its own 7 to 13 points and
// reads its twiddles as they come. Against the leaf, the one-level stage
// of the inner radix and the one-level outermost stage in turn, it saves
// the leaf's block-split stores, the stage's splits of them, the
// block-split stores between the two stages and the general staging's
// choices. Each lane
// sees the operations of those kernels on the same generated
// butterflies: their results bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR7_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR7_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_leaf4_pair.h"
#include "dft/primefactor/pf_paired.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// The same pass over a leaf of 6 or 8 (168 = 7 4 6, 280 = 7 5 8): each
// leaf transform's results are two quads of columns, 0 ... 3 and the last
// four (over a leaf of 6 the second reaches back over columns 2 and 3,
// which both quads then carry through both levels to the same values),
// and the levels run quad by quad, the inner level's twiddles split once
// per quad. Over a leaf of 6 the quads hold more than the stage buffer
// does, so they stay in a stack frame; the output never overlaps it or
// the middle frame, so the repeated columns write what they wrote.
template <int Po, int Pi, int P, bool Inverse>
[[gnu::noinline]] void leaf_quads_pair_run(const double* src, double* s, double* dst,
                                           const void* outer_twiddles, const void* inner_twiddles) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  constexpr int quads = 2;
  static_assert(L == 4 && W == 2 && (P == 6 || P == 8));
  constexpr int total = Po * Pi;
  constexpr int groups = (total + L - 1) / L;
  // The first column of quad q.
  constexpr int quad_column[quads] = {0, P - L};
  // One transform's results: per quad, L real parts, then L imaginary
  // parts.
  constexpr ptrdiff_t run = 2 * L * quads;
  constexpr ptrdiff_t ro = Pi * P;
  // The twiddles of columns c ... c + 3 start c / W block pairs in.
  constexpr auto columns_at = [](int c, int radix) { return 2 * W * (c / W) * (radix - 1); };
  constexpr int crossed[L] = {0, 2, 1, 3};
  constexpr bool in_stages = run == 2 * P;
  alignas(32) S leaf_frame[in_stages ? 1 : total * run];
  S* const leaves = in_stages ? s : leaf_frame;
#pragma GCC unroll 1
  for (int g = 0; g < groups; ++g) {
    const int m = g * L + L <= total ? g * L : total - L;
    V re[P], im[P];
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) {
      const S* at = src + 2 * (m + k * total);
      const V low = simd::load<V>(at);
      const V high = simd::load<V>(at + L);
      re[k] = simd::first_of_pairs(low, high);
      im[k] = simd::second_of_pairs(low, high);
    }
    split_stage::butterfly<S, Inverse>(re, im);
#pragma GCC unroll 2
    for (int q = 0; q < quads; ++q) {
      const int c = quad_column[q];
      V xr[L] = {re[c], re[c + 2], re[c + 1], re[c + 3]};
      V xi[L] = {im[c], im[c + 2], im[c + 1], im[c + 3]};
      simd::transpose(xr);
      simd::transpose(xi);
#pragma GCC unroll 4
      for (int l = 0; l < L; ++l) {
        const int n = m + crossed[l];
        frame_store(leaves + run * (n % Po * Pi + n / Po) + 2 * L * q, xr[l], xi[l]);
      }
    }
  }
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  alignas(32) S twiddles[quads][Pi * 2 * L];
  alignas(32) S middle[Pi][Po][quads][2][L];
#pragma GCC unroll 2
  for (int q = 0; q < quads; ++q)
    column_twiddles<S, Pi, V>(inner_tw + columns_at(quad_column[q], Pi), twiddles[q]);
  reload_after(leaves);
#pragma GCC unroll 1
  for (int t = 0; t < Po; ++t)
#pragma GCC unroll 1
    for (int q = 0; q < quads; ++q) {
      reload_after(twiddles);
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k)
        frame_load(leaves + run * (t * Pi + k) + 2 * L * q, xr[k], xi[k]);
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles[q]);
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_store(middle[k][t][q][0], xr[k], xi[k]);
    }
  reload_after(middle);
#pragma GCC unroll 1
  for (int k = 0; k < Pi; ++k)
#pragma GCC unroll 1
    for (int q = 0; q < quads; ++q) {
      const int c = k * P + quad_column[q];
      V xr[Po], xi[Po];
#pragma GCC unroll 16
      for (int t = 0; t < Po; ++t) frame_load(middle[k][t][q][0], xr[t], xi[t]);
      outer_columns<S, Po, Inverse>(xr, xi, outer_tw + columns_at(c, Po), dst + 2 * c, ro);
    }
}

// Three levels over a leaf of 4 in one group (252 = 7 3 3 4): the leaf
// into the stage buffer as in the two-level pass, the inner level in
// place there, the middle level into a stack frame in the order the outer
// level reads it. Inner block b = u Pm + j (outer block u, middle leg j)
// is the leaf's block idx[b] = j Po + u, so transform m = r + t Po Pm of
// the input (r < Po Pm) is row t of inner block (r mod Po) Pm + r / Po.
template <int Po, int Pm, int Pi, bool Inverse>
[[gnu::noinline]] void leaf4_triple_run(const double* src, double* s, double* dst,
                                        const void* outer_twiddles, const void* middle_twiddles,
                                        const void* inner_twiddles) {
  using S = double;
  using V = simd::f64x4;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  constexpr int P = 4;
  static_assert(L == P && W == 2);
  constexpr int blocks = Po * Pm;
  constexpr int total = blocks * Pi;
  constexpr int groups = (total + L - 1) / L;
  constexpr ptrdiff_t run = 2 * P;
  constexpr ptrdiff_t ro = Pm * Pi * P;
  constexpr auto columns_at = [](int c, int radix) { return 2 * W * (c / W) * (radix - 1); };
  constexpr int crossed[L] = {0, 2, 1, 3};
#pragma GCC unroll 1
  for (int g = 0; g < groups; ++g) {
    const int m = g * L + L <= total ? g * L : total - L;
    V re[P], im[P];
#pragma GCC unroll 4
    for (int k = 0; k < P; ++k) {
      const S* at = src + 2 * (m + k * total);
      const V low = simd::load<V>(at);
      const V high = simd::load<V>(at + L);
      re[k] = simd::first_of_pairs(low, high);
      im[k] = simd::second_of_pairs(low, high);
    }
    split_stage::butterfly<S, Inverse>(re, im);
    V xr[P] = {re[0], re[2], re[1], re[3]};
    V xi[P] = {im[0], im[2], im[1], im[3]};
    simd::transpose(xr);
    simd::transpose(xi);
#pragma GCC unroll 4
    for (int l = 0; l < L; ++l) {
      const int n = m + crossed[l];
      const int r = n % blocks;
      frame_store(s + run * ((r % Po * Pm + r / Po) * Pi + n / blocks), xr[l], xi[l]);
    }
  }
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* middle_tw = static_cast<const S*>(middle_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  alignas(32) S twiddles[Pi * 2 * L];
  column_twiddles<S, Pi, V>(inner_tw, twiddles);
  reload_after(s);
#pragma GCC unroll 1
  for (int b = 0; b < blocks; ++b) {
    reload_after(twiddles);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_load(s + run * (b * Pi + k), xr[k], xi[k]);
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_store(s + run * (b * Pi + k), xr[k], xi[k]);
  }
  reload_after(s);
  // Point (j, k, u): leg j of the middle butterfly of columns k P ... in
  // outer block u, as the outer butterfly of columns (j Pi + k) P ...
  // reads it.
  alignas(32) S middle[Pm][Pi][Po][2][L];
  alignas(32) S middle_twiddles_k[Pm * 2 * L];
#pragma GCC unroll 1
  for (int k = 0; k < Pi; ++k) {
    column_twiddles<S, Pm, V>(middle_tw + columns_at(k * P, Pm), middle_twiddles_k);
#pragma GCC unroll 1
    for (int u = 0; u < Po; ++u) {
      reload_after(middle_twiddles_k);
      V xr[Pm], xi[Pm];
#pragma GCC unroll 8
      for (int j = 0; j < Pm; ++j) frame_load(s + run * ((u * Pm + j) * Pi + k), xr[j], xi[j]);
      split_twiddled_butterfly<S, Pm, Inverse>(xr, xi, middle_twiddles_k);
#pragma GCC unroll 8
      for (int j = 0; j < Pm; ++j) frame_store(middle[j][k][u][0], xr[j], xi[j]);
    }
  }
  reload_after(middle);
#pragma GCC unroll 1
  for (int j = 0; j < Pm; ++j)
#pragma GCC unroll 1
    for (int k = 0; k < Pi; ++k) {
      const int c = (j * Pi + k) * P;
      V xr[Po], xi[Po];
#pragma GCC unroll 16
      for (int u = 0; u < Po; ++u) frame_load(middle[j][k][u][0], xr[u], xi[u]);
      outer_columns<S, Po, Inverse>(xr, xi, outer_tw + columns_at(c, Po), dst + 2 * c, ro);
    }
}

// The passes by outer and inner radix, and the one a plan takes, or null:
// two levels over a leaf of 4 in one group, the outer radix 7 or more
// (the planner puts the larger radix outermost).
template <bool Inverse>
struct leaf4_large_outer_passes {
  static constexpr int outer_slots = 14;
  static constexpr int inner_slots = 8;
  whole_pass_fn<double>* by_radices[outer_slots][inner_slots]{};
  // (over leaves of 6 and 8)
  whole_pass_fn<double>* quads_by_radices[2][outer_slots][inner_slots]{};
  using triple_fn = void(const double* src, double* s, double* dst, const void* outer_twiddles,
                         const void* middle_twiddles, const void* inner_twiddles);
  // (three levels over a leaf of 4, by outer, middle and inner radix)
  triple_fn* triples[outer_slots][inner_slots][inner_slots]{};

  constexpr leaf4_large_outer_passes() {
    by_radices[7][3] = leaf4_pair_run<7, 3, Inverse>;
    by_radices[7][5] = leaf4_pair_run<7, 5, Inverse>;
    by_radices[7][7] = leaf4_pair_run<7, 7, Inverse>;
    by_radices[11][3] = leaf4_pair_run<11, 3, Inverse>;
    by_radices[11][5] = leaf4_pair_run<11, 5, Inverse>;
    by_radices[13][3] = leaf4_pair_run<13, 3, Inverse>;
    by_radices[13][5] = leaf4_pair_run<13, 5, Inverse>;
    quads_by_radices[0][7][4] = leaf_quads_pair_run<7, 4, 6, Inverse>;
    quads_by_radices[1][7][5] = leaf_quads_pair_run<7, 5, 8, Inverse>;
    triples[7][3][3] = leaf4_triple_run<7, 3, 3, Inverse>;
  }

  whole_pass_fn<double>* find(const dft_spec<double>& spec) const {
    const pf_factor* records = spec.factors;
    const int32_t leaf = records[2].factor;
    if (spec.last_factor_index != 1 || (leaf != 4 && leaf != 6 && leaf != 8)) return nullptr;
    const int32_t po = records[0].factor, pi = records[1].factor;
    if (po >= outer_slots || pi >= inner_slots || records[1].blocks != po) return nullptr;
    return leaf == 4 ? by_radices[po][pi] : quads_by_radices[leaf == 8][po][pi];
  }

  triple_fn* find_triple(const dft_spec<double>& spec) const {
    const pf_factor* records = spec.factors;
    if (spec.last_factor_index != 2 || records[3].factor != 4) return nullptr;
    const int32_t po = records[0].factor, pm = records[1].factor, pi = records[2].factor;
    if (po >= outer_slots || pm >= inner_slots || pi >= inner_slots) return nullptr;
    if (records[1].blocks != po || records[2].blocks != po * pm) return nullptr;
    return triples[po][pm][pi];
  }

  // Runs the plan's whole pass where it has one; false where not.
  [[gnu::always_inline]] bool run(const dft_spec<double>& plan, const double* src, double* dst,
                                  uint8_t* work) const {
    if (triple_fn* const triple = find_triple(plan)) {
      const complex_buffers<double> buffers(plan, src, dst, work);
      triple(src, buffers.stages, dst, plan.factors[0].twiddles, plan.factors[1].twiddles,
             plan.factors[2].twiddles);
      return true;
    }
    whole_pass_fn<double>* const whole = find(plan);
    if (whole == nullptr) return false;
    const complex_buffers<double> buffers(plan, src, dst, work);
    whole(src, buffers.stages, dst, plan.factors[0].twiddles, plan.factors[1].twiddles);
    return true;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
