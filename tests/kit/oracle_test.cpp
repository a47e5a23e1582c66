// The complex oracles check each other: the naive long-double DFT against
// FFTW 3 (long double and single) over a table of lengths, ranks, strides and
// batches. The long-double comparison is held to long double's own epsilon,
// which shows the naive oracle is far more accurate than any double result it
// will judge.
#include <gtest/gtest.h>

#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test {
namespace {

// Primes, powers of two, mixed radices and a few thousand-point sizes.
const std::size_t lengths_1d[] = {1,   2,   3,   4,   5,   6,   7,    8,    11,   13,   16,   17,
                                  30,  31,  64,  97,  100, 127, 128,  210,  243,  256,  509,  625,
                                  1000, 1024, 1536, 1999, 2048, 2310, 3000, 4096};

std::string case_name(const char* kind, std::size_t n, int sign) {
  return std::string(kind) + " n=" + std::to_string(n) + (sign < 0 ? " forward" : " backward");
}

// The double data fit exactly in long double, so both transforms start from the same values and
// only their own rounding separates them. The first result is the one being measured, the second
// the reference.
TEST(NaiveOracle, AgreesWithLongDoubleFftw) {
  Random random;
  // One generator runs through the whole table, so the data of a case depend on the cases before
  // it; inserting a length changes the inputs of those that follow.
  for (std::size_t n : lengths_1d)
    for (int sign : {forward_sign, backward_sign}) {
      const auto input = random.complexes<double>(n);
      expect_within_bound<long double>(case_name("c2c double data", n, sign),
                                       naive_dft(input, sign), fftwl_dft(input, {n}, sign), n);
    }
}

// The roles swap here: single-precision FFTW is measured and the naive transform is the reference,
// under the looser bound of float's epsilon.
TEST(NaiveOracle, AgreesWithSingleFftw) {
  Random random;
  for (std::size_t n : lengths_1d)
    for (int sign : {forward_sign, backward_sign}) {
      const auto input = random.complexes<float>(n);
      expect_within_bound<float>(case_name("c2c float data", n, sign), fftwf_dft(input, {n}, sign),
                                 naive_dft(input, sign), n);
    }
}

TEST(NaiveOracle, ExactValuesOfSimpleInputs) {
  // An impulse at 0 transforms to all ones and a constant to an impulse at 0;
  // where every twiddle is exact (n a power of two up to 8) so is the result.
  for (std::size_t n : {1u, 2u, 5u, 8u, 12u}) {
    // The impulse starts as n zeros and gets its single 1 below; the constant is n ones.
    std::vector<std::complex<double>> impulse(n), constant(n, {1.0, 0.0});
    impulse[0] = 1;
    // Only the j = 0 term is nonzero and its twiddle is exp(0) = 1, so the result is exactly 1
    // even for n = 5 or 12, where other twiddles are rounded.
    const auto flat = naive_dft(impulse, forward_sign);
    const auto spike = naive_dft(constant, forward_sign);
    // For 5 and 12 the rounded twiddles need not cancel to exactly zero, so those lengths get an
    // absolute tolerance instead of equality.
    const bool exact = n == 1 || n == 2 || n == 8;
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(flat[k], LongComplex(1)) << "n=" << n << " k=" << k;
      const LongComplex want(k == 0 ? static_cast<long double>(n) : 0);
      if (exact)
        EXPECT_EQ(spike[k], want) << "n=" << n << " k=" << k;
      else
        EXPECT_LT(std::abs(spike[k] - want), 1e-17L) << "n=" << n << " k=" << k;
    }
  }
  // Quarter turns are exact and the sign picks the direction of rotation.
  EXPECT_EQ(unit_root(1, 4, forward_sign), LongComplex(0, -1));
  EXPECT_EQ(unit_root(1, 4, backward_sign), LongComplex(0, 1));
  // 6/12 is half a turn, which gives -1 in either direction.
  EXPECT_EQ(unit_root(6, 12, forward_sign), LongComplex(-1, 0));
  // A negative m is allowed: -3/12 is a quarter turn backwards, and the forward sign turns it
  // round again, giving +i rather than -i.
  EXPECT_EQ(unit_root(-3, 12, forward_sign), LongComplex(0, 1));
  // At one eighth of a turn both parts have the same rounded magnitude, so they must match bit for
  // bit, not just closely.
  EXPECT_EQ(unit_root(1, 8, forward_sign).real(), -unit_root(1, 8, forward_sign).imag());
}

// 1/12 has no exact binary form, so multiplying by it and dividing by 12 can differ in the last
// bits; hence a tolerance. The difference is taken in long double before narrowing to the double
// that EXPECT_NEAR accepts, so narrowing cannot hide it.
TEST(NaiveOracle, ScaleMultipliesEveryValue) {
  Random random;
  const auto input = random.complexes<double>(12);
  const auto plain = naive_dft(input, backward_sign);
  const auto scaled = naive_dft(input, backward_sign, 1.0L / 12);
  for (std::size_t k = 0; k < 12; ++k)
    EXPECT_NEAR(static_cast<double>(std::abs(scaled[k] - plain[k] / 12.0L)), 0.0, 1e-18);
}

// The name is not owned; the cases below pass string literals, which outlive the vector.
struct LayoutCase {
  const char* name;
  Layout layout;
};

std::vector<LayoutCase> layout_cases() {
  std::vector<LayoutCase> cases;
  cases.push_back({"2-D 4x6", dense_layout({4, 6})});
  cases.push_back({"2-D 16x16", dense_layout({16, 16})});
  cases.push_back({"2-D 1x17", dense_layout({1, 17})});
  cases.push_back({"3-D 3x5x7", dense_layout({3, 5, 7})});
  cases.push_back({"3-D 8x1x9", dense_layout({8, 1, 9})});
  cases.push_back({"4-D 2x3x4x5", dense_layout({2, 3, 4, 5})});
  cases.push_back({"7-D 2x1x3x2x1x2x3", dense_layout({2, 1, 3, 2, 1, 2, 3})});
  cases.push_back({"1-D batch 12x5 dense", dense_layout({12}, 5)});
  // Thirteen elements three apart span 12 * 3 + 1 = 37 positions, so distance 41 leaves four
  // unused between transforms. The last element is at 3 * 41 + 36 = 159.
  cases.push_back({"1-D stride 3 batch 4 distance 41", strided_layout(13, 3, 4, 41)});
  // Batch interleaved element by element: distance 1, stride = howmany.
  cases.push_back({"1-D stride 6 batch 6 distance 1", strided_layout(10, 6, 6, 1)});
  // Element 8 lies 16 positions before element 0, so index arithmetic must stay signed.
  cases.push_back({"1-D negative stride", strided_layout(9, -2, 1)});
  // Rows of 7 start 9 apart, leaving two padding elements. One transform spans 4 * 9 + 6 + 1 = 43
  // positions, less than the distance of 50, and the last element of the batch is at 4 + 2 * 50 +
  // 42 = 146.
  Layout padded = dense_layout({5, 7}, 3);
  padded.strides = {9, 1};
  padded.distance = 50;
  padded.offset = 4;
  cases.push_back({"2-D 5x7 padded rows batch 3 offset 4", padded});
  // The first index moves by 1 and the second by 6, so a transform fills 5 + 3 * 6 + 1 = 24
  // positions without gaps, and distance 24 makes the two transforms adjoin.
  Layout transposed = dense_layout({6, 4}, 2);
  transposed.strides = {1, 6};
  transposed.distance = 24;
  cases.push_back({"2-D 6x4 column-major batch 2", transposed});
  return cases;
}

TEST(NaiveOracle, LayoutsAgreeWithLongDoubleFftw) {
  Random random;
  for (const LayoutCase& c : layout_cases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.layout.describe());
    // The buffer covers the layout's whole extent and its gaps hold random values too, so an
    // oracle that reads a padding element gets a different answer instead of a harmless zero.
    const auto buffer = random.complexes<double>(c.layout.extent());
    for (int sign : {forward_sign, backward_sign})
      expect_within_bound<long double>(c.name, naive_dft(buffer.data(), c.layout, sign),
                                       fftwl_dft(buffer.data(), c.layout, sign), c.layout.count());
  }
}

TEST(NaiveOracle, LayoutsAgreeWithSingleFftw) {
  Random random;
  for (const LayoutCase& c : layout_cases()) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.layout.describe());
    const auto buffer = random.complexes<float>(c.layout.extent());
    expect_within_bound<float>(c.name, fftwf_dft(buffer.data(), c.layout, forward_sign),
                               naive_dft(buffer.data(), c.layout, forward_sign), c.layout.count());
  }
}

TEST(NaiveOracle, WritesOnlyTheOutputLayout) {
  Random random;
  // The input and output strides and distances differ on purpose, so mixing up the two layouts
  // shows. Output transforms span 6 * 3 + 1 = 19 positions at distance 22, leaving gaps within and
  // between them.
  const Layout input = strided_layout(7, 2, 3, 15);
  const Layout output = strided_layout(7, 3, 3, 22);
  const auto buffer = random.complexes<double>(input.extent());
  // The marker value fills the gaps and five elements past the end, so stray writes in either
  // place are noticed. It works as long as no transform value equals (99, 99).
  std::vector<LongComplex> result(output.extent() + 5, LongComplex(99, 99));
  naive_dft(buffer.data(), input, result.data(), output, forward_sign);
  const auto dense = naive_dft(buffer.data(), input, forward_sign);
  // Both calls compute the same sums, so the values are compared for equality, not within a bound.
  EXPECT_EQ(gather(result.data(), output), dense);
  std::size_t untouched = 0;
  for (const LongComplex& value : result) untouched += value == LongComplex(99, 99) ? 1 : 0;
  // Three transforms of 7 values write 21 elements; the rest must still hold the marker.
  EXPECT_EQ(untouched, result.size() - 21);
}

TEST(NaiveOracle, SplitStorageMatchesInterleaved) {
  Random random;
  const Layout layout = strided_layout(11, 2, 2, 30);
  const auto buffer = random.complexes<double>(layout.extent());
  const SplitComplex<double> split = to_split<double>(buffer);
  // Splitting changes only where the parts are stored, so the sums must come out identical.
  EXPECT_EQ(naive_dft_split(split.real.data(), split.imaginary.data(), layout, forward_sign),
            naive_dft(buffer.data(), layout, forward_sign));
  // The round trip compares the whole buffer, including elements the layout skips.
  EXPECT_EQ(from_split<double>(split.real, split.imaginary), buffer);
}

TEST(ErrorMeasure, ReportsErrorBoundAndWorstElement) {
  std::vector<double> want(16, 1.0), got = want;
  EXPECT_TRUE(within_bound<double>("equal", got, want, 16));
  got[5] += 1e-3;
  // One element is off by 1e-3 and the norm of sixteen ones is 4, so the relative error is 1e-3 /
  // 4 = 2.5e-4.
  const ErrorReport report = relative_l2_error(got, want);
  EXPECT_EQ(report.worst_index, 5u);
  EXPECT_NEAR(static_cast<double>(report.error), 1e-3 / 4, 1e-12);
  const ::testing::AssertionResult failure = within_bound<double>("planted", got, want, 16);
  // This has to be an assertion that stops the test, because the message checks below make sense
  // only for a failed result.
  ASSERT_FALSE(failure);
  const std::string message = failure.message();
  EXPECT_NE(message.find("planted"), std::string::npos) << message;
  EXPECT_NE(message.find("worst element 5"), std::string::npos) << message;
  EXPECT_NE(message.find("bound"), std::string::npos) << message;
  // log2 n counts at least 1, and the factor is overridable.
  EXPECT_EQ(error_bound<double>(1), error_bound<double>(2));
  // With the factor overridden to 2, the bound is 2 * log2(1024) * epsilon, and log2(1024) is 10.
  EXPECT_EQ(error_bound<float>(1024, 2), 2 * 10 * static_cast<long double>(FLT_EPSILON));
}

// Float results are measured in double: the same figures as in long double,
// an error in the imaginary parts alone included.
TEST(ErrorMeasure, FloatResultsInDoubleAgreeWithLongDouble) {
  Random random;
  std::vector<std::complex<float>> got(1000);
  for (auto& value : got) value = {float(random.uniform()), float(random.uniform())};
  std::vector<std::complex<double>> want(got.begin(), got.end());
  // Before this line want equals got exactly, so the whole error sits in one imaginary part; a
  // measure that looked at real parts alone would report zero.
  want[7] += std::complex<double>(0, 1e-5);
  // Copied after the change, so both references hold the same values and only the arithmetic of
  // the measure differs.
  const std::vector<LongComplex> wide(want.begin(), want.end());
  const ErrorReport narrow = relative_l2_error(got, want), reference = relative_l2_error(got, wide);
  EXPECT_EQ(narrow.worst_index, 7u);
  // Guards the ratio below against a zero divisor.
  EXPECT_GT(reference.error, 0);
  EXPECT_NEAR(static_cast<double>(narrow.error / reference.error), 1.0, 1e-9);
  // The same comparison for real data, with the planted error at element 11.
  std::vector<float> reals(got.size());
  for (std::size_t i = 0; i < got.size(); ++i) reals[i] = got[i].real();
  std::vector<double> real_want(reals.begin(), reals.end());
  real_want[11] -= 3e-6;
  const std::vector<long double> real_wide(real_want.begin(), real_want.end());
  const ErrorReport real_narrow = relative_l2_error(reals, real_want);
  EXPECT_EQ(real_narrow.worst_index, 11u);
  EXPECT_NEAR(static_cast<double>(real_narrow.error / relative_l2_error(reals, real_wide).error), 1.0, 1e-9);
}

TEST(ErrorMeasure, NanAndSizeMismatchFail) {
  std::vector<std::complex<float>> want(4, {1, 1}), got = want;
  // Comparisons with NaN are false, so a check written as "error exceeds bound" would let it pass.
  // The result must fail and name the element.
  got[2] = {std::nanf(""), 0};
  const auto nan_result = within_bound<float>("nan", got, want, 4);
  EXPECT_FALSE(nan_result);
  EXPECT_NE(std::string(nan_result.message()).find("element 2"), std::string::npos);
  got.pop_back();
  EXPECT_FALSE(within_bound<float>("short", got, want, 4));
}

}  // namespace
}  // namespace nxr::test
