// Shared pieces of the real-storage tests: sentinel-filled buffers, the
// layouts of the real and packed sides, and probes that tell whether the
// routines of other work the code under test calls (blocked real batches,
// complex column passes) are in the library yet.
#ifndef NXR_TESTS_REALSTORE_STORAGE_HARNESS_H
#define NXR_TESTS_REALSTORE_STORAGE_HARNESS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"

namespace nxr::test {

// A value no transform of the random data produces.
inline constexpr double storage_sentinel = 31337.5;

// Reals a buffer gets past a layout's extent, so that a write one real past
// the last sequence lands on a sentinel.
inline constexpr std::size_t storage_slack = 16;

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Number of elements of data outside every listed layout that no longer
// hold the sentinel.
template <class T>
std::size_t stray_writes(const std::vector<T>& data, const std::vector<Layout>& layouts) {
  std::vector<bool> used(data.size(), false);
  for (const Layout& layout : layouts)
    for (std::size_t b = 0; b < layout.howmany; ++b)
      for (std::size_t i = 0; i < layout.count(); ++i)
        used[static_cast<std::size_t>(layout.index(b, i))] = true;
  std::size_t stray = 0;
  for (std::size_t e = 0; e < data.size(); ++e)
    if (!used[e] && !same_bits(data[e], static_cast<T>(storage_sentinel))) ++stray;
  return stray;
}

// Whether this build's blocked real-storage batch of the precision does
// its work (not a placeholder answering 0 without writing).
bool real_batch_ready(std::string_view tag, bool single);

// Whether this build's real-storage column pass of the precision does its
// work.
bool column_pass_ready(std::string_view tag, bool single);

}  // namespace nxr::test

#endif
