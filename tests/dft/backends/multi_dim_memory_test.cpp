// The rectangular and three-dimensional complex backends when their scratch
// cannot be had: the system allocator under the memory manager is replaced
// before the library's first allocation by one that refuses on demand, and
// the thread's pool is emptied first. An in-place call then answers 1 and
// leaves the caller's data bit for bit as it was, since every buffer is
// taken before the first write (also on a real team, where one member's
// failure stops the others before they write).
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

const bkd_record* record(const std::string& name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

template <class T>
void refused_in_place(int precision, const std::string& name, std::vector<long> lengths, int threads) {
  using Complex = std::complex<T>;
  const bkd_record* expected = record(name);
  if (expected == nullptr) GTEST_SKIP() << "build lists no " << name;
  std::string what = name + " in place";
  std::size_t count = 1;
  for (const long n : lengths) {
    what += " " + std::to_string(n);
    count *= std::size_t(n);
  }
  what += " threads " + std::to_string(threads) + " build " + std::string(build_under_test().tag);
  dfti_descriptor* handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor(&handle, precision, DFTI_VAL_COMPLEX, long(lengths.size()), lengths.data()),
            0);
  if (threads > 1) use_team_hooks(handle, threads);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
  ASSERT_EQ(handle->active_backend, expected) << what;
  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<Complex> data(count);
  for (Complex& v : data) v = Complex(T(random.uniform()), T(random.uniform()));
  const std::vector<Complex> before = data;
  nxr_serv_free_buffers();
  granting = false;
  const long status = DftiComputeForward(handle, data.data());
  granting = true;
  EXPECT_EQ(status, 1) << what;
  EXPECT_EQ(std::memcmp(data.data(), before.data(), count * sizeof(Complex)), 0)
      << what << ": data changed by a call that failed";
  // With memory again the same descriptor computes.
  ASSERT_EQ(DftiComputeForward(handle, data.data()), 0) << what;
  std::vector<std::size_t> dims(lengths.begin(), lengths.end());
  expect_within_bound<T>(what, data, naive_dft_md(before, dims, forward_sign), count);
  DftiFreeDescriptor(&handle);
}

TEST(MultiDimMemory, RectangularColumnBufferRefused) {
  refused_in_place<float>(DFTI_VAL_SINGLE, "rect_2d_c2c_sp", {8, 40}, 1);
  refused_in_place<float>(DFTI_VAL_SINGLE, "rect_2d_c2c_sp", {8, 40}, 3);
}

// Depth 128: the depth buffer outgrows the stack area in both precisions.
TEST(MultiDimMemory, ThreeDimDepthBufferRefused) {
  refused_in_place<double>(DFTI_VAL_DOUBLE, "bkd_dc2c_3d", {128, 9, 17}, 1);
  refused_in_place<float>(DFTI_VAL_SINGLE, "bkd_sc2c_3d", {256, 9, 17}, 1);
  refused_in_place<double>(DFTI_VAL_DOUBLE, "bkd_dc2c_3d", {128, 10, 32}, 4);
}

}  // namespace
}  // namespace nxr::test
