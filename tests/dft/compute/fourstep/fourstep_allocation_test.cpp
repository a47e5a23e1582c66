// Commit of a four-step descriptor with one allocation failing, each in
// turn: a failure inside the four-step setup gives back only the partial
// record and the node goes on to its spec, so the commit still succeeds;
// any failure elsewhere answers 1 and leaves the descriptor uncommitted.
// Whatever happened, a committed descriptor computes correctly and nothing
// is held once it is freed. The system allocator is replaced before the
// library's first call, so this runs in a child process.
#include <gtest/gtest.h>

#include <vector>

#include "dft/compute/fourstep/fourstep_support.h"

namespace nxr::test::fourstep {
namespace {

void* (*system_malloc)(size_t) = nullptr;
long requests = 0;
long failing_request = -1;  // -1: none fails

void* failing_malloc(size_t size) {
  if (requests++ == failing_request) return nullptr;
  return system_malloc(size);
}

long commit_failing(commit::FallbackDescriptor& d, long request) {
  requests = 0;
  failing_request = request;
  const long status = d.commit();
  failing_request = -1;
  return status;
}

TEST(FourStepAllocation, ChildCommitsWithOneFailingRequest) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  system_malloc = i_malloc;
  i_malloc = failing_malloc;
  constexpr long n = 65536;
  const commit::Settings settings = settings_for<double>(n, DFTI_VAL_NOT_INPLACE);
  Random random;
  const auto x = random.complexes<double>(n);
  const auto want = oracle(x, -1, 1);

  long total = 0;
  {
    commit::FallbackDescriptor d(settings);
    set_workspace(d, DFTI_VAL_AVOID);
    ASSERT_EQ(commit_failing(d, -1), 0);
    ASSERT_NE(d->four_step, nullptr);
    total = requests;
  }
  int declined = 0;
  for (long k = 0; k < total; ++k) {
    SCOPED_TRACE("failing request " + std::to_string(k + 1) + " of " + std::to_string(total));
    const int64_t before = commit::held_bytes();
    {
      commit::FallbackDescriptor d(settings);
      set_workspace(d, DFTI_VAL_AVOID);
      const long status = commit_failing(d, k);
      if (status != 0) {
        EXPECT_EQ(status, DFTI_STATUS_OUT_OF_MEMORY);
        EXPECT_NE(d->commit_status, DFTI_VAL_COMMITTED);
        EXPECT_EQ(d->compute_forward, nullptr);
      } else {
        if (d->four_step) {
          EXPECT_EQ(d->kernel_z_forward, tagged_four_step<double>("_1d_via_2d_f"));
        } else {
          ++declined;
          EXPECT_EQ(d->kernel_z_forward, commit::tagged<kernel_fn>("xkvqs_fwd_64fc"));
          EXPECT_EQ(d->path_flags & dfti_path_four_step, 0u);
        }
        std::vector<std::complex<double>> y(n);
        ASSERT_EQ(DftiComputeForward(d.get(), const_cast<std::complex<double>*>(x.data()),
                                     y.data()),
                  0);
        expect_within_bound<double>(d->four_step ? "four-step" : "spec after declined setup", y,
                                    want, n);
      }
    }
    EXPECT_EQ(commit::held_bytes(), before);
  }
  EXPECT_GT(declined, 0) << "no failure inside the four-step setup was seen";
}

TEST(FourStepAllocation, SetupFailuresFallBackToTheSpecPath) {
  // Pools would hand back memory without asking the system allocator.
  const auto run = run_child_test("FourStepAllocation.ChildCommitsWithOneFailingRequest",
                                  {.set = {{"NXR_DISABLE_FAST_MM", "1"}}});
  ASSERT_TRUE(child_passed(run, "FourStepAllocation.ChildCommitsWithOneFailingRequest"))
      << run.out;
}

}  // namespace
}  // namespace nxr::test::fourstep
