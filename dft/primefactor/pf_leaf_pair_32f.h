// The whole of a one-group float plan of two twiddled levels of radix 3,
// 4 or 5 over a leaf of 8 or 16 (72 = 3 3 8, 96, 120, 160, 200; 144 =
// 3 3 16, 192, 240, 320, 400), for the 256-bit builds: the leaf in input
// order, then the two levels as one outermost pair pass.
//
// The general staging took these plans through its choices, frame and
// lane walk: about 160 instructions of a 1,300-instruction 96 went to
// two_level_plan32 and paired_staging::run, and the in-order leaf tested
// and branched once a lane to find each transform's run. With the radices
// known, transform m = b + Po t (block b, row t; the index table of one
// group of two levels is the identity) has its run at (b Pi + t) 2 P of
// the stage buffer, a constant table of at most 25 entries: one load a
// lane. The leaf is compiled once per radix and direction, the table
// carries the plan's shape, and the levels are the pair pass the staging
// would call. Each lane sees the operations of the in-order leaf and the
// pair pass on the same generated butterflies: their results bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF_PAIR_32F_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_leaf_copies.h"
#include "dft/primefactor/pf_paired.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

// The stage-buffer offset (in floats) of the run of transform m of a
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

// The leaf of the plan: transforms m < total (at least a vector's lanes)
// read src[m + k total] and write the run at s + runs[m]. The last vector
// starts a vector's lanes before the end: its repeated lanes write the
// same values to the same slots, and s never overlaps src.
template <int P, bool Inverse>
[[gnu::noinline]] void leaf_pair_leaf32(const float* src, float* s, int32_t total,
                                        const int32_t* runs) {
  using S = float;
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  static_assert(L <= 2 * P);
  for (ptrdiff_t m = 0;;) {
    S* out[L];
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l) out[l] = s + runs[m + l];
    const fixed::strided_points<S, true, V> in{{}, src + 2 * m, 1, total};
    lanes_into_runs<S, P, Inverse, V>(in, out);
    m += L;
    if (m >= total) return;
    if (m + L > total) m = total - L;
  }
}

// One direction's passes; one type for both, so that one out-of-line
// caller serves both.
struct leaf_pair32_passes {
  using leaf_fn = void(const float* src, float* s, int32_t total, const int32_t* runs);
  using pair_fn = pair_kernels<float>::pair_fn;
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
                                    pair_run<float, Po, Pi, Inverse, true>};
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
    if ((p != 8 && p != 16) || po >= slots || pi >= slots || records[1].blocks != po)
      return false;
    const pass& whole = by_radices[p / 16][po][pi];
    if (whole.leaf == nullptr) return false;
    for (int32_t b = 0; b < po; ++b)
      if (plan.index_table[b] != b) return false;
    const complex_buffers<float> buffers(plan, src, dst, work);
    whole.leaf(src, buffers.stages, po * pi, whole.runs);
    whole.levels(buffers.stages, dst, records[1].rest, 1, records[0].twiddles,
                 records[1].twiddles);
    return true;
  }
};

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
