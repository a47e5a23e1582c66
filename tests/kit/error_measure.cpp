/*
 * Compiles relative_l2_error for a fixed set of element type pairs, real with real and complex
 * with complex, where the second span is never of lower precision than the first. Each line is an
 * explicit instantiation, which needs the template's body from the header, so a change there that
 * fails for a listed pair shows up when this file is compiled.
 */
#include "kit/error_measure.h"

namespace nxr::test {

// Pairs with a long-double second span, the precision in which the oracles answer.
template ErrorReport relative_l2_error<float, long double>(std::span<const float>,
                                                           std::span<const long double>);
template ErrorReport relative_l2_error<double, long double>(std::span<const double>,
                                                            std::span<const long double>);
template ErrorReport relative_l2_error<long double, long double>(std::span<const long double>,
                                                                 std::span<const long double>);
template ErrorReport relative_l2_error<std::complex<float>, std::complex<long double>>(
    std::span<const std::complex<float>>, std::span<const std::complex<long double>>);
template ErrorReport relative_l2_error<std::complex<double>, std::complex<long double>>(
    std::span<const std::complex<double>>, std::span<const std::complex<long double>>);
template ErrorReport relative_l2_error<std::complex<long double>, std::complex<long double>>(
    std::span<const std::complex<long double>>, std::span<const std::complex<long double>>);
// Pairs of equal precision, for comparing two results of the same type.
template ErrorReport relative_l2_error<float, float>(std::span<const float>,
                                                     std::span<const float>);
template ErrorReport relative_l2_error<double, double>(std::span<const double>,
                                                       std::span<const double>);
// Single precision held against double, real here and complex below.
template ErrorReport relative_l2_error<float, double>(std::span<const float>,
                                                      std::span<const double>);
template ErrorReport relative_l2_error<std::complex<float>, std::complex<double>>(
    std::span<const std::complex<float>>, std::span<const std::complex<double>>);
template ErrorReport relative_l2_error<std::complex<float>, std::complex<float>>(
    std::span<const std::complex<float>>, std::span<const std::complex<float>>);
template ErrorReport relative_l2_error<std::complex<double>, std::complex<double>>(
    std::span<const std::complex<double>>, std::span<const std::complex<double>>);

}  // namespace nxr::test
