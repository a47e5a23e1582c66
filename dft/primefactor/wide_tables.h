// Which slots of the 512-bit builds' prime-factor kernel tables hold vector
// kernels (wide_drivers.h says why those), and a way to the tables
// themselves that does not instantiate the kernels: the unit of each
// precision and direction (wide_drivers_<precision>_<direction>.cpp) gives
// its tables, so that the kernel tests link that unit instead of compiling
// every kernel of the table once more.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_TABLES_H
#define NXR_DFT_PRIMEFACTOR_WIDE_TABLES_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_split.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

constexpr bool vector_leaf(int32_t m) {
  return m == 3 || m == 5 || m == 6 || m == 7 || m == 8 || m == 9 || m == 11 || m == 12 ||
         m == 13 || m == 14 || m == 16;
}
constexpr bool vector_split_leaf(int32_t m) {
  return m == 3 || m == 5 || m == 7 || m == 11 || m == 13;
}
constexpr bool vector_split_outer(int32_t m) { return m == 2 || m == 4 || vector_split_leaf(m); }

// Two neighbouring levels' twiddled stages in one pass
// (wide_stage_pair.h): the lower level (radix C, rest r) and the level
// above it (radix A, rest C r) over `blocks` upper blocks.
template <class Real>
using stage_pair_fn = void(const Real* src, Real* dst, const pf_factor& lower,
                           const pf_factor& upper, int32_t blocks);

// Defined in wide_drivers.h, instantiated for its own precision and
// direction by each driver unit; pair_table(A, C) is null where the pair
// has no kernel.
template <class Real, bool Forward>
const complex_kernels<Real>& complex_table();
template <class Real, bool Forward>
const split_kernels<Real>& split_table();
template <class Real, bool Forward>
stage_pair_fn<Real>* pair_table(int32_t upper_radix, int32_t lower_radix);

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
