// The method an any-length DFT spec takes for its length, decided once at
// initialisation and shared by the size query, both initialisations and
// the transforms. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_DFT_PLAN_H
#define NXR_DFT_PRIMITIVES_DFT_PLAN_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace dft_plan {

enum class method { small, power_of_two, prime_factor, direct, convolution };

struct plan {
  method route = method::small;
  int32_t length = 0;        // the length the method runs on: N, or N/2 (even real)
  int order = 0;             // log2 N for power_of_two
  bool even_real = false;    // recombination tables and a half-length plan
  bool factored = false;     // the factorisation rule accepted `length`
  bool out_of_order_large = false;
  int32_t last_index = 0;    // L: records 0..L are levels, L+1 the leaf
  int32_t factors[nxr::primitives::pf_factor_capacity] = {};
};

// The bounds that set one precision's method choice.
struct limits {
  int32_t length;               // above it only powers of two are served
  int32_t convolution;          // the chirp convolution's longest length
  int32_t direct;               // the direct kernel's longest length, the trial-divisor bound
  int32_t out_of_order_large;   // out-of-order lengths from here on plan without merges
  int32_t odd_leaf;             // leaf limit of the lengths without the wider one
  bool even_wide_leaf;          // the wider leaf limit 150 for every even n (else multiples of 4)
  bool always_merge;            // a 2 and a 3 merge into 6 whenever record 0 holds the 2
  int32_t real_kind;
  int32_t out_of_order_kind;
  // Whether the precision's prime-factor engine carries the lengths the
  // rule accepts in this build (complex data, out-of-order output in both
  // modes, odd real lengths, and the half length of even real ones). Where
  // it does not, the factor list stays in the DFT record, so the plan is visible,
  // and the length runs through the direct kernel or the chirp convolution.
  bool prime_factor;
  // The 512-bit builds' rule: preset plans for listed lengths, no merge,
  // one leaf limit (`odd_leaf`) for every length.
  bool wide;
  int32_t real_direct;          // the direct kernel's longest odd real length
};

inline constexpr bool wide_build = build::vector_bits >= 512;

template <class Real>
inline constexpr limits bounds =
    wide_build ? limits{134217727, 67108863, 75, 2000, 75, false, false,
                        nxr::primitives::dft_kind_real_32f,
                        nxr::primitives::dft_kind_out_of_order_32f, true, true, 100}
               : limits{134217727, 67108863, 50, 2000, 50, false, false,
                        nxr::primitives::dft_kind_real_32f,
                        nxr::primitives::dft_kind_out_of_order_32f, true, false, 50};
template <>
inline constexpr limits bounds<double> =
    wide_build ? limits{67108863, 33554431, 75, 5000, 75, false, false,
                        nxr::primitives::dft_kind_real_64f,
                        nxr::primitives::dft_kind_out_of_order_64f, true, true, 100}
               : limits{67108863, 33554431, 90, 5000, 90, true, true,
                        nxr::primitives::dft_kind_real_64f,
                        nxr::primitives::dft_kind_out_of_order_64f, true, false, 90};

inline constexpr int32_t small_limit = 16;

// The factorisation rule for length n under one precision's bounds: fills
// factors and last_index and answers whether it accepts n. `merge` allows
// a 2 and a 3 to become 6; leaf_limit bounds the last (prime) factor.
bool factorise(const limits& bound, int32_t n, bool merge, int32_t leaf_limit, plan& result);

// The preset plan of the wide rule for n in one precision (double when
// `double_precision`): the factor count, 0 when n has none; factors gets
// the list, leaf last.
int preset(int32_t n, bool double_precision, int32_t* factors);

// The plan of a spec of one of the precision's kinds (complex, split, real
// or out-of-order). 0, or -6 when no method serves n.
int make(const limits& bound, int32_t n, int32_t kind, plan& result);

}  // namespace dft_plan
}  // namespace NXR_BUILD_NS

#endif
