// The node kernels over primitive specs, called directly on contiguous
// rows as the compute drivers call them: results against the long-double
// oracle, the node scale (skipped at 1.0, applied even for NaN), the packed
// real formats including the PERM-based PACK inverse, the out-of-order
// pair, and the translation of primitive failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

using Complex = std::complex<float>;

// The pointer is read before the function returns, which is why callers may pass c_str() of a
// temporary string.
std::string name_of(long n, const char* what, double scale) {
  return std::string(build_under_test().tag) + " single " + what + " n=" + std::to_string(n) +
         " scale=" + std::to_string(scale);
}

struct ComplexCase {
  long n;
  double scale;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ComplexCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ComplexCase& c, std::ostream* os) { *os << "n" << c.n << " scale " << c.scale; }

const ComplexCase complex_cases[] = {{1, 1.0},    {2, 1.0},   {8, 0.5},    {15, 1.0},  {16, 2.0},
                                     {17, 1.0},   {100, 0.25}, {1009, 1.0}, {2000, 0.5},
                                     {4096, 1.0}};

class InterleavedRows : public ::testing::TestWithParam<ComplexCase> {};

// Commits once, then calls the kernels in both directions and both placements. The placement
// setting is left alone: the call itself selects in place by passing the same pointer twice.
TEST_P(InterleavedRows, ForwardAndBackwardMatchTheOracle) {
  const ComplexCase& c = GetParam();
  Settings settings;
  settings.lengths = {c.n};
  settings.forward_scale = c.scale;
  settings.backward_scale = c.scale;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<Complex> input = random.complexes<float>(c.n);
  std::vector<unsigned char> scratch(size_t(d->scratch_size));
  for (bool forward : {true, false}) {
    // One oracle result serves both placements, which must agree. The sign of the exponent is -1
    // forward and 1 backward.
    const auto want = naive_dft(input, forward ? -1 : 1, c.scale);
    for (bool in_place : {false, true}) {
      // source is copied anew for each call because the in-place run overwrites it; in that run
      // output stays unused and destination points into source.
      std::vector<Complex> output(c.n), source = input;
      Complex* destination = in_place ? source.data() : output.data();
      const node_kernel_fn kernel = forward ? d->kernel_c_forward : d->kernel_c_backward;
      ASSERT_EQ(kernel(source.data(), destination, d.get(), scratch.empty() ? nullptr : scratch.data()),
                0);
      expect_within_bound<float>(
          name_of(c.n, forward ? (in_place ? "forward in place" : "forward") : "backward", c.scale),
          std::vector<Complex>(destination, destination + c.n), want, size_t(c.n));
      if (!in_place) {
        EXPECT_TRUE(source == input) << "input changed out of place";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Adaptors, InterleavedRows, ::testing::ValuesIn(complex_cases));

TEST(SplitRows, ForwardAndBackwardMatchTheOracle) {
  for (long n : {1L, 12L, 64L, 97L, 1024L}) {
    Settings settings;
    settings.lengths = {n};
    settings.complex_storage = DFTI_VAL_REAL_REAL;
    settings.placement = DFTI_VAL_NOT_INPLACE;
    settings.forward_scale = 0.5;
    settings.backward_scale = 0.5;
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0);
    Random random;
    SCOPED_TRACE(random.describe());
    const std::vector<float> re = random.reals<float>(n), im = random.reals<float>(n);
    std::vector<Complex> input(n);
    for (long k = 0; k < n; ++k) input[k] = {re[k], im[k]};
    for (bool forward : {true, false}) {
      std::vector<float> out_re(n), out_im(n);
      // The kernel reads these arrays as the real and the imaginary row. re and im are used again
      // for the backward direction, so they must survive the forward call unchanged.
      void* source[2] = {const_cast<float*>(re.data()), const_cast<float*>(im.data())};
      void* destination[2] = {out_re.data(), out_im.data()};
      const node_kernel_fn kernel = forward ? d->kernel_c_forward : d->kernel_c_backward;
      ASSERT_EQ(kernel(source, destination, d.get(), nullptr), 0);
      std::vector<Complex> got(n);
      for (long k = 0; k < n; ++k) got[k] = {out_re[k], out_im[k]};
      expect_within_bound<float>(name_of(n, forward ? "split forward" : "split backward", 0.5), got,
                                 naive_dft(input, forward ? -1 : 1, 0.5), size_t(n));
    }
  }
}

// Out-of-order output is some arrangement of the spectrum that the
// out-of-order inverse takes back: every value must be a spectrum value,
// and the pair must compose to n times the identity.
TEST(ScrambledRows, OutputIsTheSpectrumInSomeOrderAndInvertsBack) {
  for (long n : {8L, 15L, 64L, 1024L}) {
    Settings settings;
    settings.lengths = {n};
    settings.ordering = DFTI_VAL_BACKWARD_SCRAMBLED;
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0);
    Random random;
    SCOPED_TRACE(random.describe());
    const std::vector<Complex> input = random.complexes<float>(n);
    std::vector<Complex> spectrum(n), back(n);
    ASSERT_EQ(d->kernel_c_forward(const_cast<Complex*>(input.data()), spectrum.data(), d.get(),
                                  nullptr),
              0);
    const auto want = naive_dft(input, -1);
    // The tolerance grows with the square root of n, as the spectrum values of a random input do:
    // about 2.8e-4 for n = 8 and 3.2e-3 for n = 1024.
    const long double tolerance = 1e-4L * std::sqrt(static_cast<long double>(n));
    // Marks the oracle values already matched. As each can be taken only once, n successful
    // matches prove a permutation; without it an output that repeats one value would pass.
    std::vector<bool> used(n, false);
    for (long k = 0; k < n; ++k) {
      long best = -1;
      for (long j = 0; j < n; ++j)
        if (!used[j] && std::abs(widen(spectrum[k]) - want[j]) < tolerance) {
          best = j;
          break;
        }
      ASSERT_GE(best, 0) << "n=" << n << ": value " << k << " is no spectrum value";
      used[best] = true;
    }
    ASSERT_EQ(d->kernel_c_backward(spectrum.data(), back.data(), d.get(), nullptr), 0);
    std::vector<LongComplex> scaled_input(n);
    // Nothing divides by n in either direction: for n = 8 an input of 0.5 must come back as 4.
    for (long k = 0; k < n; ++k) scaled_input[k] = widen(input[k]) * (long double)(n);
    expect_within_bound<float>(name_of(n, "scrambled round trip", 1.0), back, scaled_input,
                               size_t(n));
  }
}

// Scale 1.0 is skipped; a NaN scale reaches every output value.
TEST(Scaling, NanScalePoisonsEveryValue) {
  Settings settings;
  settings.lengths = {16};
  // NaN compares unequal to 1.0, so a test for the unit scale does not skip it.
  settings.forward_scale = std::numeric_limits<double>::quiet_NaN();
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  // A row of ones has the spectrum 16 followed by fifteen zeros. NaN times zero is still NaN, so
  // the zero values must come out poisoned as well.
  std::vector<Complex> data(16, Complex(1, 0));
  ASSERT_EQ(d->kernel_c_forward(data.data(), data.data(), d.get(), nullptr), 0);
  for (const Complex& value : data) EXPECT_TRUE(std::isnan(value.real()) && std::isnan(value.imag()));
}

// A primitive's refusal comes back as a descriptor status: a NULL row is
// the primitive's -8, which is 7 here.
TEST(Failures, PrimitiveStatusIsTranslated) {
  Settings settings;
  settings.lengths = {16};
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  std::vector<Complex> output(16);
  // Commit has succeeded and the output row is valid, so it is the null source that causes the
  // refusal.
  EXPECT_EQ(d->kernel_c_forward(nullptr, output.data(), d.get(), nullptr),
            DFTI_STATUS_INTERNAL_ERROR);
}

struct RealCase {
  long n;
  PackedFormat format;
  double scale;
};

void PrintTo(const RealCase& c, std::ostream* os) {
  *os << format_name(c.format) << " n" << c.n << " scale " << c.scale;
}

int dfti_format(PackedFormat format) {
  switch (format) {
    case PackedFormat::pack: return DFTI_VAL_PACK_FORMAT;
    case PackedFormat::perm: return DFTI_VAL_PERM_FORMAT;
    default: return DFTI_VAL_CCS_FORMAT;
  }
}

class RealRows : public ::testing::TestWithParam<RealCase> {};

// Checks the forward kernel, then feeds its output to the backward kernel. The backward oracle
// gets that same output, so each direction is judged by its own error.
TEST_P(RealRows, ForwardAndBackwardMatchTheOracle) {
  const RealCase& c = GetParam();
  Settings settings;
  settings.domain = DFTI_VAL_REAL;
  settings.lengths = {c.n};
  settings.placement = DFTI_VAL_NOT_INPLACE;
  settings.conjugate_even_storage = DFTI_VAL_COMPLEX_REAL;
  settings.packed_format = dfti_format(c.format);
  settings.forward_scale = c.scale;
  settings.backward_scale = c.scale;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  Random random;
  SCOPED_TRACE(random.describe());
  // For n = 6 CCS stores four complex values, 8 reals, while PACK and PERM leave out the two known
  // zeros and store 6.
  const size_t packed = packed_real_count(c.format, size_t(c.n));
  const std::vector<float> input = random.reals<float>(c.n);
  // The extra element is a guard: its 7.0f must still be there after the call.
  std::vector<float> spectrum(packed + 1, 7.0f);
  ASSERT_EQ(d->kernel_s_forward(const_cast<float*>(input.data()), spectrum.data(), d.get(), nullptr),
            0);
  EXPECT_EQ(spectrum[packed], 7.0f) << "written past the packed spectrum";
  spectrum.resize(packed);
  expect_within_bound<float>(name_of(c.n, ("real forward " + format_name(c.format)).c_str(), c.scale),
                             spectrum, naive_real_forward(input, c.format, c.scale), size_t(c.n));

  // spectrum is kept as the reference and only this copy goes to the kernel, so the last check can
  // tell whether the source was changed.
  const std::vector<float> packed_input = spectrum;
  std::vector<float> output(c.n + 1, 7.0f);
  ASSERT_EQ(d->kernel_s_backward(const_cast<float*>(packed_input.data()), output.data(), d.get(),
                                 nullptr),
            0);
  // In place in CCS the row has room for this element, but out of place the result ends at n
  // values and a write here would run past the caller's row.
  EXPECT_EQ(output[c.n], 7.0f) << "out of place backward wrote past its n values";
  output.resize(c.n);
  expect_within_bound<float>(name_of(c.n, ("real backward " + format_name(c.format)).c_str(), c.scale),
                             output, naive_real_backward(packed_input, size_t(c.n), c.format, c.scale),
                             size_t(c.n));
  EXPECT_TRUE(packed_input == std::vector<float>(spectrum)) << "out-of-place input changed";
}

std::vector<RealCase> real_cases() {
  std::vector<RealCase> cases;
  // Three formats by eight lengths give 24 cases. Multiples of 3, here 6 and 15, are scaled by
  // 2.0, the rest by 1.0.
  for (PackedFormat format : {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm})
    for (long n : {2L, 5L, 6L, 8L, 15L, 64L, 100L, 1024L}) cases.push_back({n, format, n % 3 ? 1.0 : 2.0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Adaptors, RealRows, ::testing::ValuesIn(real_cases()));

// In place in CCS, the general backward kernel clears the value after the
// n results: the slot held the Nyquist imaginary part, which is no data.
// (A length that is not a power of two: the 128-bit builds run those up to
// 64 points through codelets, which leave that slot to the scale.)
TEST(RealInPlace, CcsBackwardClearsTheValueAfterTheResults) {
  Settings settings;
  settings.domain = DFTI_VAL_REAL;
  settings.lengths = {6};
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  // Eight reals for n = 6: the spectrum values 1, 2+3i, 4+5i and 6, with zero imaginary parts
  // stored for the first and last. The six results will fill data[0] to data[5], so the oracle
  // needs a copy taken before the call.
  std::vector<float> data = {1, 0, 2, 3, 4, 5, 6, 0};
  const std::vector<float> packed = data;
  ASSERT_EQ(d->kernel_s_backward(data.data(), data.data(), d.get(), nullptr), 0);
  // This element starts as 6, so a zero here can only have been written by the kernel.
  EXPECT_EQ(data[6], 0.0f);
  const auto want = naive_real_backward(packed, 6, PackedFormat::ccs);
  expect_within_bound<float>("real in place CCS backward n=6",
                             std::vector<float>(data.begin(), data.begin() + 6), want, 6);
}

}  // namespace
}  // namespace nxr::test::commit
