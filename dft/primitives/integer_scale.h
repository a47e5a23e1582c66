// The integer scale-factor rule shared by the additions and multiplies of
// the primitive layer: the exact sum or product times 2^-sf, rounded to the
// nearest integer with ties to even, then saturated to the destination.
// The power of two is applied as one shift whatever sf is; sums and
// products are held in 128 bits, so no intermediate ever wraps.
#ifndef NXR_DFT_PRIMITIVES_INTEGER_SCALE_H
#define NXR_DFT_PRIMITIVES_INTEGER_SCALE_H

#include <cstdint>
#include <limits>

#include "common/build_tag.h"

namespace NXR_BUILD_NS::integer {

using wide = __int128;

// Exact value times 2^-sf, ties to even. Shifts beyond the width of any
// exact value (|value| < 2^126) leave 0, -0 rounding included.
inline wide scale(wide value, int sf) {
  if (sf == 0) return value;
  if (sf > 0) {
    if (sf >= 127) return 0;
    const wide half = wide{1} << (sf - 1);
    return (value + half - 1 + ((value >> sf) & 1)) >> sf;
  }
  // A left shift: any non-zero value past 64 bits saturates whatever the
  // destination, so the shift never needs more than 64.
  const int left = -sf;
  if (value == 0) return 0;
  if (left >= 64) return value > 0 ? wide{1} << 100 : -(wide{1} << 100);
  const wide limit = wide{1} << 62;
  if (value >= limit || value <= -limit) return value > 0 ? wide{1} << 100 : -(wide{1} << 100);
  return value * (wide{1} << left);
}

template <class T>
inline T saturate(wide value) {
  constexpr wide low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
  return static_cast<T>(value < low ? low : value > high ? high : value);
}

template <class T>
inline T rule(wide value, int sf) {
  return saturate<T>(scale(value, sf));
}

}  // namespace NXR_BUILD_NS::integer

#endif
