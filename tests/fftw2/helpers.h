// Shared pieces of the FFTW 2.x interface tests: element layouts of plans
// as the oracle's Layout, views of fftw_complex arrays as std::complex, and
// the exact-text patterns of fatal messages.
#ifndef NXR_TESTS_FFTW2_HELPERS_H
#define NXR_TESTS_FFTW2_HELPERS_H

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "fftw.h"
#include "kit/kit.h"

namespace fftw2_test {

static_assert(sizeof(fftw_complex) == sizeof(std::complex<double>));

inline std::complex<double>* as_complex(fftw_complex* data) {
  return reinterpret_cast<std::complex<double>*>(data);
}
inline const std::complex<double>* as_complex(const fftw_complex* data) {
  return reinterpret_cast<const std::complex<double>*>(data);
}

// Row-major array whose last dimension is stored with `last_stored`
// elements, elements `stride` apart, `howmany` arrays `distance` apart.
inline nxr::test::Layout plan_layout(const std::vector<std::size_t>& lengths,
                                     std::size_t last_stored, std::ptrdiff_t stride,
                                     std::size_t howmany = 1, std::ptrdiff_t distance = 0) {
  nxr::test::Layout layout;
  layout.lengths = lengths;
  layout.strides.assign(lengths.size(), stride);
  std::ptrdiff_t step = stride * static_cast<std::ptrdiff_t>(last_stored);
  for (std::size_t k = lengths.size() - 1; k-- > 0;) {
    layout.strides[k] = step;
    step *= static_cast<std::ptrdiff_t>(lengths[k]);
  }
  layout.howmany = howmany;
  layout.distance = distance;
  return layout;
}

inline std::size_t product(const std::vector<std::size_t>& lengths) {
  std::size_t count = 1;
  for (std::size_t length : lengths) count *= length;
  return count;
}

inline std::vector<int> as_int(const std::vector<std::size_t>& lengths) {
  return std::vector<int>(lengths.begin(), lengths.end());
}

inline std::string describe_lengths(const std::vector<std::size_t>& lengths) {
  std::string text;
  for (std::size_t k = 0; k < lengths.size(); ++k)
    text += (k ? "x" : "") + std::to_string(lengths[k]);
  return text;
}

// Extended regular expression matching exactly `text` and nothing more.
inline std::string exactly(const std::string& text) {
  std::string pattern = "^";
  for (char c : text) {
    if (std::string(".[]()*+?{}|^$\\").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return pattern + "$";
}

// What fftw_die writes for `message`.
inline std::string die_line(const std::string& message) {
  return "fftw_die: " + message + "\n";
}

}  // namespace fftw2_test

#endif
