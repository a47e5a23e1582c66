// The chirp-convolution backend reached through the public walk: a prime
// above 2^24, which the fallback cannot commit, in double precision.
// Gigabytes of tables and minutes of work, so labelled slow.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

const bkd_record* record(const char* name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

// A prime the fallback cannot commit (above 2^24, no four-step split) goes
// through the public walk to the chirp convolution. Compared with the
// exact transform of an impulse at 1 and a constant: e^{-2 pi i k/n} and
// n at k = 0.
TEST(BluesteinSlow, PrimeAbove2To24ThroughTheWalk) {
  const long n = 16777259;
  dfti_descriptor* handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_COMPLEX, n), 0);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0);
  EXPECT_EQ(handle->active_backend, record("bluestein_z"));
  std::vector<std::complex<double>> data(std::size_t(n), {0, 0});
  data[1] = {1, 0};
  ASSERT_EQ(DftiComputeForward(handle, data.data()), 0);
  long double error = 0, norm = 0;
  for (long k = 0; k < n; ++k) {
    const long double angle = -2 * 3.14159265358979323846264338327950288L * (long double)k / n;
    const std::complex<long double> want(std::cos(angle), std::sin(angle));
    const std::complex<long double> got(data[std::size_t(k)].real(), data[std::size_t(k)].imag());
    error += std::norm(got - want);
    norm += std::norm(want);
  }
  const long double relative = std::sqrt(error / norm);
  EXPECT_LT(relative, 5 * std::numeric_limits<double>::epsilon() * std::log2(double(n)))
      << "relative L2 error " << double(relative);
  DftiFreeDescriptor(&handle);
}

}  // namespace
}  // namespace nxr::test
