// Angle lookup in a quarter-wave sine table. Every twiddle of the engine is
// a copy of one base-table entry, with or without its sign flipped, so all
// tables of one spec agree bit for bit on every angle.
#ifndef NXR_DFT_FFT_SINE_FOLDING_H
#define NXR_DFT_FFT_SINE_FOLDING_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace fft {

// cos(2 pi K / M) and -sin(2 pi K / M) for 0 <= K < M = 4 * quarter, from
// s[j] = sin(2 pi j / M), j = 0 .. quarter.
template <class T>
struct FoldedSine {
  const T* sine;
  std::int64_t quarter;

  T cosine(std::int64_t index) const {
    const std::int64_t q = quarter;
    if (index <= q) return sine[q - index];
    if (index <= 2 * q) return -sine[index - q];
    if (index <= 3 * q) return -sine[3 * q - index];
    return sine[index - 3 * q];
  }
  T minus_sine(std::int64_t index) const {
    const std::int64_t q = quarter;
    if (index <= q) return -sine[index];
    if (index <= 2 * q) return -sine[2 * q - index];
    if (index <= 3 * q) return sine[index - 2 * q];
    return sine[4 * q - index];
  }
};

// Folded view of a base table of base order a (M = 2^a).
template <class T>
FoldedSine<T> folded(const T* base_table, int base_order) {
  return {base_table, std::int64_t{1} << (base_order - 2)};
}

inline unsigned char* align64(void* address) {
  const auto value = reinterpret_cast<std::uintptr_t>(address);
  return reinterpret_cast<unsigned char*>((value + 63) & ~std::uintptr_t{63});
}

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
