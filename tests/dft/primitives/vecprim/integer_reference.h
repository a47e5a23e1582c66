// The integer scale-factor rule computed the slow, obvious way: the exact
// value as a 128-bit integer, divided by 2^sf with the remainder compared
// against one half, or multiplied by 2^-sf, then clamped.
#ifndef NXR_TESTS_VECPRIM_INTEGER_REFERENCE_H
#define NXR_TESTS_VECPRIM_INTEGER_REFERENCE_H

#include <cstdint>
#include <limits>

namespace nxr::test::vecprim {

using wide = __int128;

inline wide floor_divide(wide value, wide divisor) {
  wide q = value / divisor;
  if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) --q;
  return q;
}

template <class T>
T reference_rule(wide value, int sf) {
  wide r;
  if (sf >= 0) {
    if (sf >= 120) {
      r = 0;
    } else {
      const wide divisor = wide{1} << sf;
      const wide q = floor_divide(value, divisor), remainder = value - q * divisor;
      r = q;
      if (sf > 0 && (2 * remainder > divisor || (2 * remainder == divisor && (q & 1)))) r = q + 1;
    }
  } else {
    r = value;
    for (int i = 0; i < -sf && r != 0 && r < (wide{1} << 80) && r > -(wide{1} << 80); ++i) r *= 2;
  }
  const wide low = std::numeric_limits<T>::min(), high = std::numeric_limits<T>::max();
  return static_cast<T>(r < low ? low : r > high ? high : r);
}

}  // namespace nxr::test::vecprim

#endif
