// Faults the fuzzer found, each shown plainly.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "kit/guarded_buffer.h"
#include "nxr_dfti.h"

namespace {

using nxr::test::GuardedBuffer;

// Split (real and imaginary arrays) two-dimensional transforms were handed
// to the interleaved two-dimensional routines, which read the pair of array
// pointers as data: internal errors, wrong results or a crash depending on
// the stack. The split-storage backends now take them before the fallback:
// they commit, write nothing outside the arrays and agree with the
// interleaved transform.
TEST(FuzzRegression, SplitTwoDimensionalTransformsMatchTheInterleavedOnes) {
  const long lengths[2] = {16, 128};
  const int n = 16 * 128;
  std::vector<std::complex<double>> input(n), expected(n);
  for (int i = 0; i < n; ++i) input[i] = {std::sin(i * 0.37), std::cos(i * 1.3)};
  dfti_descriptor* handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor(&handle, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, 2L, lengths), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, DFTI_VAL_NOT_INPLACE), 0);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0);
  ASSERT_EQ(DftiComputeForward(handle, input.data(), expected.data()), 0);
  DftiFreeDescriptor(&handle);

  for (const int placement : {DFTI_VAL_NOT_INPLACE, DFTI_VAL_INPLACE}) {
    SCOPED_TRACE(placement == DFTI_VAL_INPLACE ? "in place" : "out of place");
    ASSERT_EQ(DftiCreateDescriptor(&handle, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, 2L, lengths), 0);
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_COMPLEX_STORAGE, DFTI_VAL_REAL_REAL), 0);
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, placement), 0);
    const long committed = DftiCommitDescriptor(handle);
    EXPECT_EQ(committed, 0);
    GuardedBuffer<double> real(n), imaginary(n), real_out(n), imaginary_out(n);
    for (int i = 0; i < n; ++i) real[i] = input[i].real(), imaginary[i] = input[i].imag();
    long status = committed;
    if (committed == 0)
      status = placement == DFTI_VAL_INPLACE
                   ? DftiComputeForward(handle, real.data(), imaginary.data())
                   : DftiComputeForward(handle, real.data(), imaginary.data(), real_out.data(),
                                        imaginary_out.data());
    for (auto* buffer : {&real, &imaginary, &real_out, &imaginary_out}) EXPECT_TRUE(buffer->guards_intact());
    EXPECT_TRUE(status == 0 || status == DFTI_STATUS_NOT_IMPLEMENTED) << "status " << status;
    if (status == 0) {
      const auto& re = placement == DFTI_VAL_INPLACE ? real : real_out;
      const auto& im = placement == DFTI_VAL_INPLACE ? imaginary : imaginary_out;
      double error = 0;
      for (int i = 0; i < n; ++i) error = std::max(error, std::abs(std::complex<double>(re[i], im[i]) - expected[i]));
      EXPECT_LT(error, 1e-9);
    }
    DftiFreeDescriptor(&handle);
  }
}

}  // namespace

namespace {

// Lengths whose product no array could hold overflowed signed products at
// creation (packed default strides) and at commit (length products): the
// checking build stopped on it. Such descriptors are created and then
// refused at commit.
TEST(FuzzRegression, LengthsBeyondAnyArrayAreRefusedAtCommit) {
  const long cases[][2] = {{LONG_MAX, 15}, {1L << 40, 1L << 40}, {15, LONG_MAX}};
  for (const auto& lengths : cases) {
    for (const int domain : {DFTI_VAL_COMPLEX, DFTI_VAL_REAL}) {
      SCOPED_TRACE(std::to_string(lengths[0]) + "x" + std::to_string(lengths[1]));
      dfti_descriptor* handle = nullptr;
      ASSERT_EQ(DftiCreateDescriptor(&handle, DFTI_VAL_DOUBLE, domain, 2L, lengths), 0);
      const long status = DftiCommitDescriptor(handle);
      EXPECT_NE(status, 0);
      EXPECT_TRUE(status == DFTI_STATUS_OUT_OF_MEMORY || status == DFTI_STATUS_LENGTH_TOO_LARGE ||
                  status == DFTI_STATUS_INVALID_CONFIGURATION || status == DFTI_STATUS_INCONSISTENT_CONFIGURATION)
          << "status " << status;
      EXPECT_EQ(DftiFreeDescriptor(&handle), 0);
    }
  }
}

}  // namespace
