// The whole of a one-group float plan of two twiddled levels of radix 3,
// 4 or 5 over a leaf of 8 or 16 (72 = 3 3 8, 96, 120, 160, 200; 144 =
// 3 3 16, 192, 240, 320, 400), for the 256-bit builds: the leaf in input
// order, then the two levels over its octets of columns.
//
// The general staging took these plans through its choices, frame and
// lane walk: about 160 instructions of a 1,300-instruction 96 went to
// two_level_plan32 and paired_staging::run, and the in-order leaf tested
// and branched once a lane to find each transform's run. With the radices
// known, transform m = b + Po t (block b, row t; the index table of one
// group of two levels is the identity) has its run at (b Pi + t) 2 P of
// the stage buffer, a constant table of at most 25 entries: one load a
// lane. The leaf writes each run as octets (eight columns' real parts,
// then their imaginary parts), the vector the inner level takes, where
// the block-split layout would make the level build each point from two
// half loads. The leaf is compiled once per radix and direction, the
// table carries the plan's shape, and the levels are one function per
// pair of radices. Each lane sees the operations of the in-order leaf and
// the pair pass on the same generated butterflies: their results bit for
// bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR_32F_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_leaf4_pair.h"
#include "dft/primefactor/pf_leaf_copies.h"
#include "dft/primefactor/pf_leaf_level.h"
#include "dft/primefactor/pf_lone_leaf_32f.h"
#include "dft/primefactor/pf_paired.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// Point n of eight transforms, lane l transform crossed[l] of the leaf
// below: its real or imaginary parts split from two whole loads by one
// in-half shuffle. The network asks for the two parts at different
// times; each takes its own loads (the address hidden from the compiler),
// where keeping the loaded vectors between the two spilled them.
template <class V>
struct crossed_float_points {
  const float* x;
  ptrdiff_t point_step;
  [[gnu::always_inline]] V re(int n) const {
    const float* at = x + 2 * n * point_step;
    return simd::first_of_pairs(simd::load<V>(at), simd::load<V>(at + simd::lanes_of<V>));
  }
  [[gnu::always_inline]] V im(int n) const {
    const float* at = x + 2 * n * point_step;
    asm("" : "+r"(at));
    return simd::second_of_pairs(simd::load<V>(at), simd::load<V>(at + simd::lanes_of<V>));
  }
};

// The leaf of the plan: transforms m < total (at least a vector's lanes)
// read src[m + k total] and write the run at s + runs[m], eight columns
// of real parts, then their imaginary parts, per octet. The last vector
// starts a vector's lanes before the end: its repeated lanes write the
// same values to the same slots, and s never overlaps src.
template <int P, bool Inverse>
[[gnu::noinline]] void leaf_pair_leaf32(const float* src, float* s, int32_t total,
                                        const int32_t* runs) {
  using S = float;
  using V = simd::f32x8;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  static_assert(P % L == 0);
  constexpr int crossed[L] = {0, 1, 4, 5, 2, 3, 6, 7};
  // The groups' transforms; the one past them, if any, runs alone.
  const ptrdiff_t grouped = total % L == 1 ? total - 1 : total;
  for (ptrdiff_t m = 0;;) {
    S* out[L];
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l) out[l] = s + runs[m + crossed[l]];
    const crossed_float_points<V> in{src + 2 * m, total};
    V re[P], im[P];
    bool held[P / W] = {};
    const octet_runs<P> writer{out, re, im, held};
    if constexpr (Inverse) split_stage_32f::dft_inv<V>(split_stage_32f::radix<P>{}, in, writer);
    else split_stage_32f::dft_fwd<V>(split_stage_32f::radix<P>{}, in, writer);
    m += L;
    if (m >= grouped) break;
    if (m + L > grouped) m = grouped - L;
  }
  if (grouped < total)
    lone_leaf32::into_octets_apart<P, Inverse>(src + 2 * grouped, total, s + runs[grouped]);
}

// The two levels over the leaf's octets (ri = 8 or 16, the leaf radix):
// octet j's inner butterflies of the Po blocks into a small frame, then
// its outer butterflies of the columns 8 j + k ri, interleaved out, as
// pair_group runs them from the block-split layout. The outer level
// writes octet j of row k of block v exactly where the leaf put octet j
// of transform (v, k), so out of place (dst the stage buffer) each octet
// is read whole before it is written.
template <int Po, int Pi, bool Inverse>
[[gnu::noinline]] void octet_levels(const float* s, float* dst, int32_t ri,
                                    const void* outer_twiddles, const void* inner_twiddles) {
  using S = float;
  using V = simd::f32x8;
  constexpr int L = simd::lanes_of<V>;
  constexpr int W = fixed::block_width<S>;
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t run = 2 * ptrdiff_t{ri};
  const ptrdiff_t ro = Pi * ptrdiff_t{ri};
  const ptrdiff_t tw_step = 2 * W * (ri / W * (Po - 1));
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S middle[Pi][Po][2][L];
#pragma GCC unroll 1
  for (ptrdiff_t c = 0; c < ri; c += L) {
    split_twiddles<S, Pi, V>(inner_tw + 2 * W * (c / W * (Pi - 1)), twiddles);
    reload_after(s);
    const S* octet = s + 2 * c;
#pragma GCC unroll 1
    for (int v = 0; v < Po; ++v) {
      reload_after(twiddles);
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_load(octet + run * (v * Pi + k), xr[k], xi[k]);
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_store(middle[k][v][0], xr[k], xi[k]);
    }
    reload_after(middle);
    const S* tw = outer_tw + 2 * W * (c / W * (Po - 1));
    S* out = dst + 2 * c;
#pragma GCC unroll 1
    for (int k = 0; k < Pi; ++k, out += 2 * ri, tw += tw_step) {
      V xr[Po], xi[Po];
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) frame_load(middle[k][v][0], xr[v], xi[v]);
      outer_butterfly<S, Po, Inverse>(xr, xi, tw, out, ro, true);
    }
  }
}

// One direction's passes; one type for both, so that one out-of-line
// caller serves both.
struct leaf_pair32_passes {
  using leaf_fn = void(const float* src, float* s, int32_t total, const int32_t* runs);
  using pair_fn = void(const float* s, float* dst, int32_t ri, const void* outer_twiddles,
                       const void* inner_twiddles);
  struct pass {
    leaf_fn* leaf;
    const int32_t* runs;
    pair_fn* levels;
  };
  static constexpr int slots = 6;
  // By leaf (8, 16), outer and inner radix.
  pass by_radices[2][slots][slots]{};

  template <bool Inverse>
  constexpr explicit leaf_pair32_passes(std::bool_constant<Inverse>) {
    auto fill = [this]<int P, int Po, int Pi>() {
      by_radices[P / 16][Po][Pi] = {leaf_pair_leaf32<P, Inverse>, leaf_pair_runs_of<Po, Pi, P>.at,
                                    octet_levels<Po, Pi, Inverse>};
    };
    auto row = [&fill]<int P, int Po>() {
      fill.template operator()<P, Po, 3>();
      fill.template operator()<P, Po, 4>();
      fill.template operator()<P, Po, 5>();
    };
    row.template operator()<8, 3>();
    row.template operator()<8, 4>();
    row.template operator()<8, 5>();
    row.template operator()<16, 3>();
    row.template operator()<16, 4>();
    row.template operator()<16, 5>();
  }

  // Runs the plan's whole pass where it has one; false where not.
  [[gnu::always_inline]] bool run(const dft_spec<float>& plan, const float* src, float* dst,
                                  uint8_t* work) const {
    const pf_factor* records = plan.factors;
    if (plan.last_factor_index != 1) return false;
    const int32_t p = records[2].factor, po = records[0].factor, pi = records[1].factor;
    if ((p != 8 && p != 16) || po >= slots || pi >= slots || records[1].blocks != po ||
        records[1].rest != p)
      return false;
    const pass& whole = by_radices[p / 16][po][pi];
    if (whole.leaf == nullptr) return false;
    for (int32_t b = 0; b < po; ++b)
      if (plan.index_table[b] != b) return false;
    const complex_buffers<float> buffers(plan, src, dst, work);
    whole.leaf(src, buffers.stages, po * pi, whole.runs);
    whole.levels(buffers.stages, dst, p, records[0].twiddles, records[1].twiddles);
    return true;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
