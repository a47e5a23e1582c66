// Self-checks of a transform where no oracle is affordable (large or
// many-dimensional sizes, every backend of a list): properties every
// discrete Fourier transform has, checked on random inputs.
//
//   impulse      an impulse of random amplitude at a random point of each
//                transform of the batch gives its exact phase ramp
//   linearity    F(a x + b y) = a F(x) + b F(y), random x, y and weights
//   time shift   shifting the input by s along a dimension multiplies the
//                output by exp(sign 2 pi i s k / n) (every dimension)
//   frequency    multiplying the input by exp(sign 2 pi i s j / n) shifts
//   shift        the output by s (complex transforms, every dimension)
//
// Each comparison is a relative L2 error over the whole batch against
// c * eps * log2 N. An impulse is compared with exact values; the other
// properties compare two computed results, each with its own rounding, so
// their bound takes twice the factor. A wrong twiddle, index or scale in one
// bin of a million moves the error far beyond either bound.
//
// Data are dense and row-major, transform after transform, as complex
// values (real data with zero imaginary parts); the transform under test
// scatters them into its own layout. Real transforms are the forward one
// (reals to the conjugate-even half, last length n -> n/2+1) and the
// backward one (half to reals); the halves given to a backward transform
// are conjugate-even in every dimension, so any reading of them is right.
#ifndef NXR_TESTS_KIT_SELF_CHECK_H
#define NXR_TESTS_KIT_SELF_CHECK_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/error_measure.h"
#include "kit/layout.h"
#include "kit/random_data.h"

namespace nxr::test {

enum class SelfCheckDomain { complex, real_forward, real_backward };

struct SelfCheckProblem {
  std::vector<std::size_t> lengths;  // logical, row-major
  std::size_t howmany = 1;
  SelfCheckDomain domain = SelfCheckDomain::complex;
  int sign = forward_sign;
  long double scale = 1;
  long double epsilon = 0;  // of the precision under test
  long double bound_factor = default_bound_factor;
};

// The transform under test: dense input of the problem's input side, dense
// output of its output side.
using SelfCheckRun = std::function<std::vector<LongComplex>(const std::vector<LongComplex>&)>;

struct SelfCheckFailure {
  std::string property;  // "impulse", "linearity", "time shift 2 by 5", ...
  ErrorReport report;
  long double bound = 0;
};

struct SelfCheckReport {
  std::vector<SelfCheckFailure> failures;
  bool passed() const { return failures.empty(); }
  // One line per failed property.
  std::string describe() const;
};

SelfCheckReport self_check(const SelfCheckProblem& problem, const SelfCheckRun& run,
                           Random& random);

// Passes when every property holds; the message names the case, the failed
// properties and the random seed.
::testing::AssertionResult passes_self_check(std::string_view case_name,
                                             const SelfCheckProblem& problem,
                                             const SelfCheckRun& run, Random& random);

// Element counts of the two sides of a problem (per transform).
std::vector<std::size_t> self_check_input_lengths(const SelfCheckProblem& problem);
std::vector<std::size_t> self_check_output_lengths(const SelfCheckProblem& problem);

// Makes dense halves (howmany of them, last length n/2+1) conjugate-even:
// each value whose mirror is also stored (last index 0 or n/2) becomes the
// conjugate of its mirror, and a value that is its own mirror real.
void make_conjugate_even(std::vector<LongComplex>& halves, const std::vector<std::size_t>& lengths,
                         std::size_t howmany);

}  // namespace nxr::test

#endif
