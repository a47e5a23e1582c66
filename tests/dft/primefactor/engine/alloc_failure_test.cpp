// The allocating builder with one allocation failing, each in turn: it
// answers -9, the tables it made stay recorded in the plan (an out-of-order
// plan's first scratch array in the index table), and the owner's release
// of them, a shared direct table once, gives back every block. Plans whose
// direct tables are shared across a fixed-radix level (3468) or between a
// level and the leaf (6137), and an out-of-order plan with two generic
// radices (5183). The system allocator is replaced before the library's
// first call, so this runs in a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dft/primefactor/engine/engine_calls.h"
#include "kit/subprocess.h"
#include "service/memory.h"

namespace nxr::test::pf {
namespace {

long requests = 0;
long failing_request = -1;  // -1: none fails
long live_blocks = 0;

void* failing_malloc(size_t size) {
  if (requests++ == failing_request) return nullptr;
  void* block = std::malloc(size);
  if (block != nullptr) ++live_blocks;
  return block;
}

void counting_free(void* block) {
  if (block != nullptr) --live_blocks;
  std::free(block);
}

struct FailureCase {
  std::vector<int> given;
  bool out_of_order;
};

TEST(PrimeFactorAllocation, ChildBuildsWithOneFailingRequest) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  i_malloc = failing_malloc;
  i_free = counting_free;
  const std::vector<FailureCase> cases = {
      {{4, 3, 17, 17}, false}, {{17, 19, 19}, false}, {{71, 73}, true}};
  // The library's first allocations set up its own state, kept for the
  // process: one build before counting.
  {
    const auto base = base_table(578);
    auto spec = make_spec({2, 17, 17});
    ASSERT_EQ(engines().front().init_alloc(spec.get(), 578, base.data(), 578), 0);
    release_plan(engines().front(), *spec);
  }
  for (const Engine& engine : engines())
    for (const FailureCase& c : cases) {
      int n = 1;
      for (int radix : c.given) n *= radix;
      const auto base = base_table(n);
      long total = 0;
      {
        auto spec = make_spec(c.given, c.out_of_order);
        requests = 0;
        const long before = live_blocks;
        ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
        total = requests;
        release_plan(engine, *spec);
        EXPECT_EQ(live_blocks, before) << "N=" << n << " [" << engine.tag << "]";
      }
      ASSERT_GT(total, 2);
      for (long k = 0; k < total; ++k) {
        const std::string where = "N=" + std::to_string(n) + ", request " + std::to_string(k + 1) +
                                  " of " + std::to_string(total) + " fails [" + engine.tag + "]";
        auto spec = make_spec(c.given, c.out_of_order);
        const long before = live_blocks;
        requests = 0;
        failing_request = k;
        const int status = engine.init_alloc(spec.get(), n, base.data(), n);
        failing_request = -1;
        EXPECT_EQ(status, -9) << where;
        release_plan(engine, *spec);
        EXPECT_EQ(live_blocks, before) << where << ": blocks left behind";
      }
    }
}

TEST(PrimeFactorAllocation, FailingRequestsAreAnsweredAndCleanedUp) {
  const auto run = run_child_test("PrimeFactorAllocation.ChildBuildsWithOneFailingRequest");
  EXPECT_TRUE(child_passed(run, "PrimeFactorAllocation.ChildBuildsWithOneFailingRequest"))
      << run.status() << "\n" << run.out << run.err;
}

}  // namespace
}  // namespace nxr::test::pf
