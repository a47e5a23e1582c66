// Buffers with a guard zone on either side, all holding a sentinel, and the
// check that a transform wrote nothing outside its layout's elements.
#ifndef NXR_TESTS_KIT_GUARD_ZONE_H
#define NXR_TESTS_KIT_GUARD_ZONE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "kit/layout.h"

namespace nxr::test {

inline constexpr double guard_sentinel = 31337.5;

// Values of T kept on each side of every buffer a transform gets, to catch
// writes past either end.
inline constexpr std::size_t guard_values = 64;

// A buffer of `interior` values of T between two guard zones, all holding
// the sentinel.
template <class T>
struct Guarded {
  std::vector<T> store;
  explicit Guarded(std::size_t interior) : store(interior + 2 * guard_values, T(guard_sentinel)) {}
  T* data() { return store.data() + guard_values; }
  const T* data() const { return store.data() + guard_values; }
  std::size_t size() const { return store.size() - 2 * guard_values; }
};

// Every value of the buffer outside the layout's elements (guards
// included) must still hold what it held before the call.
template <class T>
void expect_untouched_outside(const std::string& name, const Guarded<T>& after,
                              const std::vector<T>& before, const Layout& layout,
                              std::size_t width) {
  std::vector<bool> inside(after.size(), false);
  for (std::size_t b = 0; b < layout.howmany; ++b)
    for (std::size_t flat = 0; flat < layout.count(); ++flat)
      for (std::size_t w = 0; w < width; ++w)
        inside[std::size_t(layout.index(b, flat)) * width + w] = true;
  for (std::size_t i = 0; i < after.store.size(); ++i) {
    const bool guard = i < guard_values || i >= guard_values + after.size();
    if (!guard && inside[i - guard_values]) continue;
    if (std::memcmp(&after.store[i], &before[i], sizeof(T)) != 0) {
      ADD_FAILURE() << name << ": value " << (long(i) - long(guard_values))
                    << (guard ? " in a guard zone" : " outside the layout") << " was written";
      return;
    }
  }
}

}  // namespace nxr::test

#endif
