// The whole of a one-group double plan of three twiddled levels over a
// leaf of 4 with an outer level of radix 7 or more (252 = 7 3 3 4) in one
// pass, for the 256-bit builds. The pair and three-level passes leave a
// level of 7 points or more to the one-level kernels, since a pass that
// keeps two levels' points in registers would spill them; this one runs
// the outer level one leg of four columns at a time from the middle
// frame, as the two-level passes of pf_leaf4_pair.h do for 84 or 140, so
// the outer butterfly holds only its own points and reads its twiddles as
// they come. Each lane sees the operations of the leaf kernel and the
// one-level stages on the same generated butterflies: their results bit
// for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF4_TRIPLE_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF4_TRIPLE_H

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
    V xr[P], xi[P];
    leaf4_crossed<Inverse>(src + 2 * m, total, xr, xi);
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

// The three-level passes by outer, middle and inner radix, and the one a
// plan takes, or null: three levels over a leaf of 4 in one group, the
// outer radix 7 or more (the planner puts the larger radix outermost).
template <bool Inverse>
struct leaf4_triple_passes {
  static constexpr int outer_slots = 14;
  static constexpr int inner_slots = 8;
  using triple_fn = void(const double* src, double* s, double* dst, const void* outer_twiddles,
                         const void* middle_twiddles, const void* inner_twiddles);
  triple_fn* triples[outer_slots][inner_slots][inner_slots]{};

  constexpr leaf4_triple_passes() { triples[7][3][3] = leaf4_triple_run<7, 3, 3, Inverse>; }

  triple_fn* find(const dft_spec<double>& spec) const {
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
    triple_fn* const triple = find(plan);
    if (triple == nullptr) return false;
    const complex_buffers<double> buffers(plan, src, dst, work);
    triple(src, buffers.stages, dst, plan.factors[0].twiddles, plan.factors[1].twiddles,
           plan.factors[2].twiddles);
    return true;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
