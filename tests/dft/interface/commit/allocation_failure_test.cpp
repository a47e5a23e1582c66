// Commit under memory exhaustion: the system allocator under the memory
// manager is replaced (before the library's first call, in a child
// process) by one that fails its k-th request. For every k up to the
// first commit that needs no more memory, commit must answer 1, leave the
// descriptor uncommitted, and leak nothing once the descriptor is freed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

void* (*system_malloc)(size_t) = nullptr;
long requests_left = -1;  // -1: never fail

void* failing_malloc(size_t size) {
  if (requests_left == 0) return nullptr;
  if (requests_left > 0) --requests_left;
  return system_malloc(size);
}

void commit_until_memory_suffices(const Settings& settings, const char* what) {
  for (long k = 0;; ++k) {
    SCOPED_TRACE(std::string(what) + ": failing request " + std::to_string(k + 1));
    const int64_t before = held_bytes();
    long status;
    {
      FallbackDescriptor d(settings);
      requests_left = k;
      status = d.commit();
      requests_left = -1;
      if (status == 0) {
        EXPECT_EQ(d->commit_status, DFTI_VAL_COMMITTED);
      } else {
        EXPECT_EQ(status, DFTI_STATUS_OUT_OF_MEMORY);
        EXPECT_NE(d->commit_status, DFTI_VAL_COMMITTED);
        EXPECT_EQ(d->compute_forward, nullptr);
      }
    }
    EXPECT_EQ(held_bytes(), before);
    if (status == 0 || k > 1000) break;
  }
}

TEST(AllocationFailure, ChildCommitsUnderExhaustion) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  system_malloc = i_malloc;
  i_malloc = failing_malloc;
  Settings one_dimension;
  one_dimension.lengths = {1000};
  commit_until_memory_suffices(one_dimension, "single complex 1000");
  Settings three_dimensions;
  three_dimensions.lengths = {5, 64, 12};
  three_dimensions.placement = DFTI_VAL_NOT_INPLACE;
  commit_until_memory_suffices(three_dimensions, "single complex 5x64x12");
  Settings real;
  real.domain = DFTI_VAL_REAL;
  real.lengths = {6, 100};
  commit_until_memory_suffices(real, "single real 6x100");
}

TEST(AllocationFailure, EveryFailureAnswersOutOfMemory) {
  // Pools would hand back memory without asking the system allocator.
  const auto run = run_child_test("AllocationFailure.ChildCommitsUnderExhaustion",
                                  {.set = {{"NXR_DISABLE_FAST_MM", "1"}}});
  ASSERT_TRUE(child_passed(run, "AllocationFailure.ChildCommitsUnderExhaustion"));
}

}  // namespace
}  // namespace nxr::test::commit
