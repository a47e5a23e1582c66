// The two- and three-dimensional real backends when their scratch cannot
// be had (strip buffers, depth buffers, the Nyquist plane buffer): the
// system allocator under the memory manager is replaced before the
// library's first allocation by one that refuses on demand, and the
// thread's pool is emptied first. An in-place call then answers 1 and
// leaves the caller's data bit for bit as it was, also on a real team,
// where one member's failure stops the others before they write.
#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

// The allocator hook is read only until the library's first call, so it is
// installed before main and switched by a flag.
void* (*system_malloc)(size_t) = nullptr;
bool granting = true;

void* refusing_malloc(size_t size) { return granting ? system_malloc(size) : nullptr; }

struct HookInstaller {
  HookInstaller() {
    system_malloc = i_malloc;
    i_malloc = refusing_malloc;
  }
} hook_installer;

struct Case {
  std::string name;
  int precision;
  std::vector<long> lengths;  // row-major, the halved dimension last
  int threads;
};
void PrintTo(const Case& test, std::ostream* os) { *os << test.name; }

template <class T>
void refused_in_place(const Case& test, bool forward) {
  using Complex = std::complex<T>;
  const std::size_t rank = test.lengths.size();
  const std::string name = std::string(test.precision == DFTI_VAL_DOUBLE ? "bkd_dr2c_" : "bkd_sr2c_") +
                           (rank == 2 ? "2d" : "3d");
  const bkd_record* expected = build_symbol<const bkd_record>("dft", build_under_test().tag, name);
  ASSERT_NE(expected, nullptr) << "build lists no " << name;
  const std::string what = name + " " + test.name + (forward ? " forward" : " backward") + " build " +
                           std::string(build_under_test().tag);
  const long n0 = test.lengths.back(), nc = n0 / 2 + 1;
  long rows = 1;
  for (std::size_t k = 0; k + 1 < rank; ++k) rows *= test.lengths[k];
  // Real rows of 2 nc reals over complex rows of nc values.
  std::vector<long> real_strides(rank + 1), complex_strides(rank + 1);
  real_strides[0] = complex_strides[0] = 0;
  real_strides[rank] = complex_strides[rank] = 1;
  long r = 2 * nc, c = nc;
  for (std::size_t k = rank - 1; k >= 1; --k) {
    real_strides[k] = r;
    complex_strides[k] = c;
    r *= test.lengths[k - 1];
    c *= test.lengths[k - 1];
  }
  dfti_descriptor* handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor(&handle, test.precision, DFTI_VAL_REAL, long(rank), test.lengths.data()), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_INPLACE)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, (forward ? real_strides : complex_strides).data()), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, (forward ? complex_strides : real_strides).data()), 0);
  if (test.threads > 1) use_team_hooks(handle, test.threads);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
  ASSERT_EQ(handle->active_backend, expected) << what;
  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<Complex> data(std::size_t(rows * nc));
  for (Complex& v : data) v = Complex(T(random.uniform()), T(random.uniform()));
  const std::vector<Complex> before = data;
  nxr_serv_free_buffers();
  granting = false;
  const long status = forward ? DftiComputeForward(handle, data.data()) : DftiComputeBackward(handle, data.data());
  granting = true;
  EXPECT_EQ(status, 1) << what;
  EXPECT_EQ(std::memcmp(data.data(), before.data(), data.size() * sizeof(Complex)), 0)
      << what << ": data changed by a call that failed";
  // With memory again the same descriptor computes.
  EXPECT_EQ(forward ? DftiComputeForward(handle, data.data()) : DftiComputeBackward(handle, data.data()), 0)
      << what;
  DftiFreeDescriptor(&handle);
}

class RealMultiDimMemory : public ::testing::TestWithParam<Case> {};

TEST_P(RealMultiDimMemory, RefusedScratchLeavesDataAlone) {
  for (const bool forward : {true, false}) {
    if (GetParam().precision == DFTI_VAL_DOUBLE)
      refused_in_place<double>(GetParam(), forward);
    else
      refused_in_place<float>(GetParam(), forward);
  }
}

// Two dimensions: N0 = 16 gives a forward strip; every backward call has
// one. Three dimensions: depth 128 puts the depth buffers in the pool; 9
// rows keep the Nyquist plane of single precision on the stack, so the
// backward depth buffer is the one refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RealMultiDimMemory,
    ::testing::Values(Case{"2d_17x16_s", DFTI_VAL_SINGLE, {17, 16}, 1},
                      Case{"2d_40x66_team3_d", DFTI_VAL_DOUBLE, {40, 66}, 3},
                      Case{"3d_128x20x18_d", DFTI_VAL_DOUBLE, {128, 20, 18}, 1},
                      Case{"3d_128x9x18_s", DFTI_VAL_SINGLE, {128, 9, 18}, 1},
                      Case{"3d_128x10x32_team4_d", DFTI_VAL_DOUBLE, {128, 10, 32}, 4}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nxr::test
