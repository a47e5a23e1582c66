// The method an any-length DFT spec takes for its length, decided once at
// initialisation and shared by the size query, both initialisations and
// the transforms. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_DFT_PLAN_H
#define NXR_DFT_PRIMITIVES_DFT_PLAN_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace dft_plan {

// Until the prime-factor engine is part of the library, lengths it would
// take keep their factor list in the transform spec (so the plan is visible) and run
// through the direct kernel or the chirp convolution; the convolution then
// pads to powers of two, whose inner specs need no prime-factor plan.
inline constexpr bool prime_factor_engine = false;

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

inline constexpr int32_t single_length_limit = 134217727;       // 2^27 - 1
inline constexpr int32_t single_convolution_limit = 67108863;   // 2^26 - 1
inline constexpr int32_t single_direct_limit = 50;
inline constexpr int32_t small_limit = 16;

// The factorisation rule for length n: fills factors and last_index and
// answers whether it accepts n. `merge` allows a 2 and a 3 to become 6;
// leaf_limit bounds the last (prime) factor.
bool factorise(int32_t n, bool merge, int32_t leaf_limit, plan& result);

// The plan of a single-precision spec of one of the kinds 13, 14, 15 or
// the out-of-order kind. 0, or -6 when no method serves n.
int make_single(int32_t n, int32_t kind, plan& result);

}  // namespace dft_plan
}  // namespace NXR_BUILD_NS

#endif
