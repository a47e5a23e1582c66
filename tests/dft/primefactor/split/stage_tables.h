// Test-side copies of what the prime-factor engines' setup hands the
// split-complex stage kernels: the stage twiddle table of the outermost
// level in its grouping by precision and m, and the positions of a run's
// elements in the work layouts. Written from the layouts' definitions, not
// from the kernels, so that a kernel reading the wrong slot shows.
#ifndef NXR_TESTS_DFT_PRIMEFACTOR_SPLIT_STAGE_TABLES_H
#define NXR_TESTS_DFT_PRIMEFACTOR_SPLIT_STAGE_TABLES_H

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace nxr::test::split_stage {

using LongComplex = std::complex<long double>;

// exp(sign 2 pi i num / den), the angle reduced exactly first.
inline LongComplex root(std::int64_t num, std::int64_t den, int sign) {
  num %= den;
  if (num < 0) num += den;
  const long double angle = 2 * std::numbers::pi_v<long double> * num / den;
  return {std::cos(angle), sign * std::sin(angle)};
}

// Complex values per half block: 4 floats, 2 doubles.
template <class T>
inline constexpr std::size_t block_width = 16 / sizeof(T);

// Scalar positions of the real and imaginary part of element c of a run
// of length l: block-split when the block width divides l, else
// interleaved.
template <class T>
struct RunLayout {
  std::size_t length;
  bool block_split() const { return length % block_width<T> == 0; }
  std::size_t real(std::size_t c) const {
    const std::size_t w = block_width<T>;
    return block_split() ? 2 * w * (c / w) + c % w : 2 * c;
  }
  std::size_t imag(std::size_t c) const { return real(c) + (block_split() ? block_width<T> : 1); }
};

// The outermost stage's table for radix p and m columns: w_k(j) =
// exp(-2 pi i j k / (p m)), k = 1 ... p - 1, grouped as the engines group
// it. Slots the kernels must never read (butterfly 0's entries when m is
// odd) hold NaN.
template <class T>
std::vector<T> twiddle_table(int p, int m) {
  const std::size_t legs = static_cast<std::size_t>(p - 1);
  std::vector<T> table(2 * legs * static_cast<std::size_t>(m), std::numeric_limits<T>::quiet_NaN());
  auto w = [&](int j, int k) {
    return root(static_cast<std::int64_t>(j) * k, std::int64_t{p} * m, -1);
  };
  auto put = [&](std::size_t re_at, std::size_t im_at, int j, int k) {
    const LongComplex v = w(j, k);
    table[re_at] = static_cast<T>(v.real());
    table[im_at] = static_cast<T>(v.imag());
  };
  const bool is_double = sizeof(T) == 8;
  for (int j = 0; j < m; ++j) {
    if (m % 2 == 1 && j == 0) continue;  // present, never read
    for (int k = 1; k < p; ++k) {
      const std::size_t kk = static_cast<std::size_t>(k - 1);
      const std::size_t jj = static_cast<std::size_t>(j);
      if (is_double && m % 2 == 1) {
        const std::size_t at = (jj * legs + kk) * 2;
        put(at, at + 1, j, k);
      } else if (is_double) {
        const std::size_t at = (jj / 2 * legs + kk) * 4 + jj % 2;
        put(at, at + 2, j, k);
      } else if (m % 4 == 0) {
        const std::size_t at = (jj / 4 * legs + kk) * 8 + jj % 4;
        put(at, at + 4, j, k);
      } else if (m % 2 == 1) {
        const std::size_t at = 2 * legs + (jj - 1) / 2 * 4 * legs + kk * 4 + (jj - 1) % 2 * 2;
        put(at, at + 1, j, k);
      } else {
        const std::size_t at = jj / 2 * 4 * legs + kk * 4 + jj % 2 * 2;
        put(at, at + 1, j, k);
      }
    }
  }
  return table;
}

}  // namespace nxr::test::split_stage

#endif
