// Which form of recombination table an order uses: the two-level form
// (fine and coarse roots) from single order 19 and double order 17 up.
#ifndef NXR_DFT_FFT_REAL_RECOMBINE_TABLES_H
#define NXR_DFT_FFT_REAL_RECOMBINE_TABLES_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace fft {

template <class T>
inline bool two_level_recombination(int real_order) {
  return real_order >= (sizeof(T) == 4 ? 19 : 17);
}

// Fine roots W^r, r = 1 .. F, of the two-level form: 8 KiB in both
// precisions.
template <class T>
inline constexpr std::int64_t recombination_fine_count() {
  return sizeof(T) == 4 ? 1024 : 512;
}

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
