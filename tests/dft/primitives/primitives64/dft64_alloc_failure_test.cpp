// The allocating initialisation of complex specs of both precisions, and of
// double real and out-of-order specs, whose lengths run through the
// prime-factor plan, with one allocation failing, each in turn: it answers
// -9, leaves the handle unchanged and gives back every block, a direct table
// that two plan records share (3468, 6137) once. The system allocator is
// replaced before the library's first call, so this
// runs in a child process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/subprocess.h"
#include "service/memory.h"

namespace nxr::test {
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

using init_alloc_fn = int(void**, int32_t, int, int);
using free_fn = int(void*);

TEST(Dft64PrimeFactorAllocation, ChildInitAllocWithOneFailingRequest) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  i_malloc = failing_malloc;
  i_free = counting_free;
  struct kind_names { const char* init; const char* release; };
  const kind_names kinds[] = {{"kvqsDFTInitAlloc_C_64fc", "kvqsDFTFree_C_64fc"},
                              {"kvqsDFTInitAlloc_C_64f", "kvqsDFTFree_C_64f"},
                              {"kvqsDFTInitAlloc_C_32fc", "kvqsDFTFree_C_32fc"},
                              {"kvqsDFTInitAlloc_C_32f", "kvqsDFTFree_C_32f"},
                              {"kvqsDFTInitAlloc_R_64f", "kvqsDFTFree_R_64f"},
                              {"kvqsDFTOutOrdInitAlloc_C_64fc", "kvqsDFTOutOrdFree_C_64fc"}};
  for_each_build([&](const Build& build) {
    if (!can_run(build)) return;
    for (const auto& kind : kinds) {
      auto init = build_symbol<init_alloc_fn>("dft", build.tag, kind.init);
      auto release = build_symbol<free_fn>("dft", build.tag, kind.release);
      ASSERT_TRUE(init != nullptr && release != nullptr) << build.tag;
      // The library's first allocations set up its own state, kept for the
      // process: one build before counting.
      void* warm = nullptr;
      ASSERT_EQ(init(&warm, 60, 8, 0), 0);
      ASSERT_EQ(release(warm), 0);
      // Real specs: 6137 and 2187 odd (a real plan, depth-first), 6936 even
      // (the half 3468 shares a direct table, beside the recombination tables).
      // Out of order: 5183 and 6137 in the large mode, whose builder takes
      // two scratch arrays and gives them back.
      const std::string name = kind.init;
      const std::vector<int32_t> lengths =
          name.ends_with("_R_64f")                  ? std::vector<int32_t>{135, 2187, 6137, 6936}
          : name.find("OutOrd") != std::string::npos ? std::vector<int32_t>{60, 5183, 6137}
                                                     : std::vector<int32_t>{60, 3468, 6137};
      for (const int32_t n : lengths) {
        const long before = live_blocks;
        void* spec = nullptr;
        requests = 0;
        ASSERT_EQ(init(&spec, n, 8, 0), 0) << kind.init << " N=" << n;
        const long total = requests;
        ASSERT_EQ(release(spec), 0);
        EXPECT_EQ(live_blocks, before) << kind.init << " N=" << n << " [" << build.tag << "]";
        ASSERT_GT(total, 3);
        for (long k = 0; k < total; ++k) {
          const std::string where = std::string(kind.init) + " N=" + std::to_string(n) +
                                    ", request " + std::to_string(k + 1) + " of " +
                                    std::to_string(total) + " fails [" + std::string(build.tag) +
                                    "]";
          void* handle = reinterpret_cast<void*>(0x1);
          requests = 0;
          failing_request = k;
          const int status = init(&handle, n, 8, 0);
          failing_request = -1;
          EXPECT_EQ(status, -9) << where;
          EXPECT_EQ(handle, reinterpret_cast<void*>(0x1)) << where;
          EXPECT_EQ(live_blocks, before) << where << ": blocks left behind";
        }
      }
    }
  });
}

TEST(Dft64PrimeFactorAllocation, FailingRequestsAreAnsweredAndCleanedUp) {
  const auto run = run_child_test("Dft64PrimeFactorAllocation.ChildInitAllocWithOneFailingRequest");
  EXPECT_TRUE(child_passed(run, "Dft64PrimeFactorAllocation.ChildInitAllocWithOneFailingRequest"))
      << run.status() << "\n" << run.out << run.err;
}

}  // namespace
}  // namespace nxr::test
