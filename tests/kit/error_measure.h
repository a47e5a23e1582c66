// Accuracy measure: relative L2 error over a whole result vector,
//
//   error = ||got - want|| / ||want||        (||want|| = 0: absolute ||got||),
//
// checked against c * eps(T) * max(1, log2 n), where T is the precision under
// test and n the transform's element count. The default c of 3 leaves room
// for the usual O(eps sqrt(log n)) growth of a sound FFT and for the rounding
// of inputs and outputs to T, while any wrong twiddle, index or scale gives
// errors of order 1/n or larger. Pass a larger c for algorithms with a known
// larger constant (chirp convolution) and say why at the call.
#ifndef NXR_TESTS_KIT_ERROR_MEASURE_H
#define NXR_TESTS_KIT_ERROR_MEASURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <concepts>
#include <limits>
#include <ranges>
#include <span>
#include <sstream>
#include <string_view>
#include <type_traits>

namespace nxr::test {

inline constexpr long double default_bound_factor = 3.0L;

template <class T> struct is_complex : std::false_type {};
template <class T> struct is_complex<std::complex<T>> : std::true_type {};

template <class V>
concept Number = std::floating_point<V> || is_complex<V>::value;

template <Number V> std::complex<long double> widen(const V& value) {
  if constexpr (std::floating_point<V>)
    return {static_cast<long double>(value), 0.0L};
  else
    return {static_cast<long double>(value.real()), static_cast<long double>(value.imag())};
}

// A float result is measured in double: its squares and those of a float
// or double reference fit double's range, and double's rounding is far
// below float's bounds, while long double's x87 arithmetic made the measure
// a fifth of the large float tests' time. Other results are measured in
// long double.
template <class A, class B>
inline constexpr bool measured_in_double =
    (std::same_as<A, float> || std::same_as<A, std::complex<float>>) &&
    (std::same_as<B, float> || std::same_as<B, std::complex<float>> || std::same_as<B, double> ||
     std::same_as<B, std::complex<double>>);

template <class W, Number V> std::complex<W> widen_as(const V& value) {
  if constexpr (std::floating_point<V>)
    return {static_cast<W>(value), W(0)};
  else
    return {static_cast<W>(value.real()), static_cast<W>(value.imag())};
}

struct ErrorReport {
  long double error = 0;            // relative L2 error (absolute when the reference is 0)
  long double reference_norm = 0;
  std::size_t worst_index = 0;      // element with the largest difference (or the first NaN)
  long double worst_difference = 0;
  std::complex<long double> worst_got, worst_want;
  bool not_finite = false;          // a NaN or infinity in either vector
  bool size_mismatch = false;
};

// Squared differences only: a hypot per element was most of the measure's
// cost on vectors of millions, and the square root is taken once, of the
// sums and of the worst element. Every square fits in long double's range
// for float and double data.
template <Number A, Number B>
ErrorReport relative_l2_error(std::span<const A> got, std::span<const B> want) {
  ErrorReport report;
  if (got.size() != want.size()) {
    report.size_mismatch = true;
    report.error = std::numeric_limits<long double>::infinity();
    return report;
  }
  using W = std::conditional_t<measured_in_double<A, B>, double, long double>;
  W difference_sum = 0, reference_sum = 0, worst_square = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::complex<W> a = widen_as<W>(got[i]), b = widen_as<W>(want[i]);
    const W real = a.real() - b.real(), imag = a.imag() - b.imag();
    if (!std::isfinite(real) || !std::isfinite(imag)) {
      if (!report.not_finite) {
        report.not_finite = true;
        report.worst_index = i;
        report.worst_difference = std::abs(a - b);
        report.worst_got = a;
        report.worst_want = b;
      }
      continue;
    }
    const W square = real * real + imag * imag;
    difference_sum += square;
    reference_sum += b.real() * b.real() + b.imag() * b.imag();
    if (!report.not_finite && square > worst_square) {
      worst_square = square;
      report.worst_index = i;
      report.worst_got = a;
      report.worst_want = b;
    }
  }
  if (!report.not_finite) report.worst_difference = std::sqrt(static_cast<long double>(worst_square));
  report.reference_norm = std::sqrt(static_cast<long double>(reference_sum));
  const long double difference_norm = std::sqrt(static_cast<long double>(difference_sum));
  if (report.not_finite)
    report.error = std::numeric_limits<long double>::quiet_NaN();
  else
    report.error = report.reference_norm > 0 ? difference_norm / report.reference_norm : difference_norm;
  return report;
}

// The pairs the oracles produce are compiled once, in the kit, at the
// library's optimisation level: test units are compiled at -Og, where this
// loop over millions of elements runs several times slower.
extern template ErrorReport relative_l2_error<float, long double>(std::span<const float>,
                                                                  std::span<const long double>);
extern template ErrorReport relative_l2_error<double, long double>(std::span<const double>,
                                                                   std::span<const long double>);
extern template ErrorReport relative_l2_error<long double, long double>(
    std::span<const long double>, std::span<const long double>);
extern template ErrorReport relative_l2_error<std::complex<float>, std::complex<long double>>(
    std::span<const std::complex<float>>, std::span<const std::complex<long double>>);
extern template ErrorReport relative_l2_error<std::complex<double>, std::complex<long double>>(
    std::span<const std::complex<double>>, std::span<const std::complex<long double>>);
extern template ErrorReport relative_l2_error<std::complex<long double>, std::complex<long double>>(
    std::span<const std::complex<long double>>, std::span<const std::complex<long double>>);
extern template ErrorReport relative_l2_error<float, float>(std::span<const float>,
                                                            std::span<const float>);
extern template ErrorReport relative_l2_error<double, double>(std::span<const double>,
                                                              std::span<const double>);
extern template ErrorReport relative_l2_error<float, double>(std::span<const float>,
                                                             std::span<const double>);
extern template ErrorReport relative_l2_error<std::complex<float>, std::complex<double>>(
    std::span<const std::complex<float>>, std::span<const std::complex<double>>);
extern template ErrorReport relative_l2_error<std::complex<float>, std::complex<float>>(
    std::span<const std::complex<float>>, std::span<const std::complex<float>>);
extern template ErrorReport relative_l2_error<std::complex<double>, std::complex<double>>(
    std::span<const std::complex<double>>, std::span<const std::complex<double>>);

template <std::ranges::contiguous_range G, std::ranges::contiguous_range W>
ErrorReport relative_l2_error(const G& got, const W& want) {
  using A = std::remove_cv_t<std::ranges::range_value_t<G>>;
  using B = std::remove_cv_t<std::ranges::range_value_t<W>>;
  return relative_l2_error(std::span<const A>(std::ranges::data(got), std::ranges::size(got)),
                           std::span<const B>(std::ranges::data(want), std::ranges::size(want)));
}

// c * eps(T) * max(1, log2 n).
template <std::floating_point T>
long double error_bound(std::size_t n, long double factor = default_bound_factor) {
  const long double log_n = n > 1 ? std::log2(static_cast<long double>(n)) : 1.0L;
  return factor * static_cast<long double>(std::numeric_limits<T>::epsilon()) *
         std::max(1.0L, log_n);
}

// Passes when the error is within the bound; otherwise the message names the
// case and gives the error, the bound and the worst element.
template <std::floating_point T, std::ranges::contiguous_range G, std::ranges::contiguous_range W>
::testing::AssertionResult within_bound(std::string_view case_name, const G& got, const W& want,
                                        std::size_t n, long double factor = default_bound_factor) {
  const ErrorReport report = relative_l2_error(got, want);
  const long double bound = error_bound<T>(n, factor);
  if (!report.size_mismatch && !report.not_finite && report.error <= bound)
    return ::testing::AssertionSuccess();
  std::ostringstream text;
  text.precision(4);
  text << case_name << ": ";
  if (report.size_mismatch) {
    text << "result has " << std::ranges::size(got) << " elements, reference "
         << std::ranges::size(want);
    return ::testing::AssertionFailure() << text.str();
  }
  if (report.not_finite)
    text << "non-finite value";
  else
    text << "relative L2 error " << static_cast<double>(report.error) << " > bound "
         << static_cast<double>(bound) << " (c=" << static_cast<double>(factor) << ", n=" << n << ")";
  text.precision(17);
  text << "; worst element " << report.worst_index << ": got ("
       << static_cast<double>(report.worst_got.real()) << ", "
       << static_cast<double>(report.worst_got.imag()) << ") want ("
       << static_cast<double>(report.worst_want.real()) << ", "
       << static_cast<double>(report.worst_want.imag()) << ")";
  return ::testing::AssertionFailure() << text.str();
}

// EXPECT form; the failure is attributed to this line, so give a case name
// that identifies the case (kind, precision, lengths, layout, build).
template <std::floating_point T, std::ranges::contiguous_range G, std::ranges::contiguous_range W>
bool expect_within_bound(std::string_view case_name, const G& got, const W& want, std::size_t n,
                         long double factor = default_bound_factor) {
  const ::testing::AssertionResult result = within_bound<T>(case_name, got, want, n, factor);
  EXPECT_TRUE(result);
  return static_cast<bool>(result);
}

}  // namespace nxr::test

#endif
