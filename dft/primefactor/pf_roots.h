// Roots of the fixed odd radices both prime-factor engines' scalar kernels
// build their butterflies from: (cos, -sin)(2 pi q/R) for q < R, so that a
// weight of index (a k) mod R is one load. The radix-3 values are the
// listed -0.5 and -0.8660254037844386.
#ifndef NXR_DFT_PRIMEFACTOR_PF_ROOTS_H
#define NXR_DFT_PRIMEFACTOR_PF_ROOTS_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

// (cos, -sin)(2 pi q/R), q < R, as literals rounded to the precision.
template <class Real = double>
inline constexpr Real roots_3[] = {1.0, 0.0, -0.5, -0.8660254037844386, -0.5, 0.8660254037844386};
template <class Real = double>
inline constexpr Real roots_5[] = {1.0, 0.0, 0.30901699437494745, -0.9510565162951535, -0.8090169943749475, -0.5877852522924731, -0.8090169943749475, 0.5877852522924731, 0.30901699437494745, 0.9510565162951535};
template <class Real = double>
inline constexpr Real roots_7[] = {1.0, 0.0, 0.6234898018587335, -0.7818314824680298, -0.2225209339563144, -0.9749279121818236, -0.9009688679024191, -0.4338837391175581, -0.9009688679024191, 0.4338837391175581, -0.2225209339563144, 0.9749279121818236, 0.6234898018587335, 0.7818314824680298};
template <class Real = double>
inline constexpr Real roots_11[] = {1.0, 0.0, 0.8412535328311812, -0.5406408174555976, 0.41541501300188644, -0.9096319953545183, -0.14231483827328514, -0.9898214418809327, -0.6548607339452851, -0.7557495743542583, -0.9594929736144974, -0.28173255684142967, -0.9594929736144974, 0.28173255684142967, -0.6548607339452851, 0.7557495743542583, -0.14231483827328514, 0.9898214418809327, 0.41541501300188644, 0.9096319953545183, 0.8412535328311812, 0.5406408174555976};
template <class Real = double>
inline constexpr Real roots_13[] = {1.0, 0.0, 0.8854560256532099, -0.46472317204376856, 0.5680647467311558, -0.8229838658936564, 0.12053668025532305, -0.992708874098054, -0.3546048870425356, -0.9350162426854148, -0.7485107481711011, -0.6631226582407952, -0.970941817426052, -0.23931566428755777, -0.970941817426052, 0.23931566428755777, -0.7485107481711011, 0.6631226582407952, -0.3546048870425356, 0.9350162426854148, 0.12053668025532305, 0.992708874098054, 0.5680647467311558, 0.8229838658936564, 0.8854560256532099, 0.46472317204376856};

template <int32_t Radix, class Real = double>
constexpr const Real* fixed_roots() {
  if constexpr (Radix == 3) return roots_3<Real>;
  if constexpr (Radix == 5) return roots_5<Real>;
  if constexpr (Radix == 7) return roots_7<Real>;
  if constexpr (Radix == 11) return roots_11<Real>;
  if constexpr (Radix == 13) return roots_13<Real>;
  return nullptr;
}

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
