// Plain reference loops and helpers for the matrix copy and transposition
// tests: element values with the rounding of each build, data with signed
// zeros and NaN payloads mixed in, and bit-exact comparison of whole
// arrays (so a write outside the mapped positions shows up too).
#ifndef NXR_TESTS_TRANS_REFERENCE_H
#define NXR_TESTS_TRANS_REFERENCE_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kit/builds.h"
#include "kit/random_data.h"
#include "kit/smoke_run.h"
#include "trans/trans.h"

namespace nxr::test::trans {

template <class T>
inline constexpr bool is_complex = std::is_same_v<T, nxr_complex_float> ||
                                   std::is_same_v<T, nxr_complex_double>;

template <class T>
struct scalar_of {
  using type = T;
};
template <>
struct scalar_of<nxr_complex_float> {
  using type = float;
};
template <>
struct scalar_of<nxr_complex_double> {
  using type = double;
};
template <class T>
using scalar_t = typename scalar_of<T>::type;

template <class T>
constexpr char letter() {
  if constexpr (std::is_same_v<T, float>) return 's';
  else if constexpr (std::is_same_v<T, double>) return 'd';
  else if constexpr (std::is_same_v<T, nxr_complex_float>) return 'c';
  else return 'z';
}

// The builds whose complex products fuse one product onto the other.
inline bool build_fuses(std::string_view tag) { return nxr::test::find_build(tag)->fused_multiply_add; }

template <class S>
S mul_add(bool fused, S a, S b, S c) {
  return fused ? std::fma(a, b, c) : a * b + c;
}

// alpha * x as the library forms it: each part is one product added onto
// the other, rounded, product.
template <class T>
T scale(bool fused, T alpha, T x) {
  if constexpr (is_complex<T>) {
    return {mul_add(fused, x.imag, -alpha.imag, x.real * alpha.real),
            mul_add(fused, x.real, alpha.imag, x.imag * alpha.real)};
  } else {
    (void)fused;
    return alpha * x;
  }
}

template <class T>
T conjugate(T x) {
  if constexpr (is_complex<T>) return {x.real, -x.imag};
  else return x;
}

template <class T>
T make(double real, double imag = 0) {
  if constexpr (is_complex<T>) return {scalar_t<T>(real), scalar_t<T>(imag)};
  else return T(real);
}

template <class T>
std::string show(T x) {
  std::ostringstream text;
  text.precision(17);
  if constexpr (is_complex<T>) text << "(" << x.real << ", " << x.imag << ")";
  else text << x;
  return text.str();
}

// A quiet NaN with a payload of our own, and a signalling one: moves must
// keep both bit for bit.
template <class S>
S nan_with_payload(bool signalling) {
  if constexpr (std::is_same_v<S, float>) {
    const std::uint32_t bits = signalling ? 0x7F800123u : 0x7FC00456u;
    S value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  } else {
    const std::uint64_t bits = signalling ? 0x7FF0000000000123ull : 0x7FF8000000000456ull;
    S value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
}

// What besides plain random values the data holds: nothing, signed zeros,
// or signed zeros and NaN payloads. NaNs go only into data that is moved,
// never multiplied: which NaN a product keeps, and whether a software fused
// multiply-add keeps it at all, is no property of the routines under test.
enum class Specials { none, zeros, zeros_and_nans };

// Random values; one element in seven carries a special value in one of
// its parts.
template <class T>
std::vector<T> random_values(Random& random, std::size_t count, Specials specials) {
  using S = scalar_t<T>;
  std::vector<T> values(count);
  for (std::size_t k = 0; k < count; ++k) {
    // A real element draws one value: the draws were most of these
    // programs' time under emulation.
    S parts[2] = {S(random.uniform()), is_complex<T> ? S(random.uniform()) : S(0)};
    if (specials != Specials::none && random.below(7) == 0) {
      const std::uint64_t which = random.below(specials == Specials::zeros ? 2 : 4);
      const std::size_t part = is_complex<T> ? random.below(2) : 0;
      parts[part] = which == 0 ? S(-0.0) : which == 1 ? S(0.0) : nan_with_payload<S>(which == 2);
    }
    if constexpr (is_complex<T>) values[k] = {parts[0], parts[1]};
    else values[k] = parts[0];
  }
  return values;
}

template <class T>
bool same_bits(const T& x, const T& y) {
  return std::memcmp(&x, &y, sizeof(T)) == 0;
}

// Success when got equals expected bit for bit; otherwise the first few
// differing positions.
template <class T>
::testing::AssertionResult same_array(const T* got, const std::vector<T>& expected) {
  // One comparison of the whole array first: element by element, the
  // comparisons were a seventh of these programs' time.
  if (expected.empty() || std::memcmp(got, expected.data(), expected.size() * sizeof(T)) == 0)
    return ::testing::AssertionSuccess();
  std::ostringstream text;
  int shown = 0;
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (same_bits(got[k], expected[k])) continue;
    ++wrong;
    if (shown++ < 4)
      text << " [" << k << "] got " << show(got[k]) << " expected " << show(expected[k]) << ";";
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " of " << expected.size()
                                       << " positions differ:" << text.str();
}

// Calls fn(tag) for each build this run covers, with the address of the
// build's copy of nxr_trans_<tag>_<name>.
template <class Function, class Body>
void for_each_build_copy(std::string_view name, const Body& body) {
  for_each_build([&](const Build& build) {
    SCOPED_TRACE("build " + std::string(build.tag));
    auto* function = build_symbol<Function>("trans", build.tag, name);
    ASSERT_NE(function, nullptr) << "no nxr_trans_" << build.tag << "_" << name;
    body(build.tag, function);
  });
}

}  // namespace nxr::test::trans

#endif
