// Plans over a grid of lengths, layouts, flavours and thread counts: Init
// into a buffer of exactly the size query's bytes ending at a guard page,
// the tree's extents covering every position the batch touches, teardown
// returning the arena word exactly, steps of 2^31 and beyond, and failures
// (allocation, a child that cannot plan) that leak nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch_test_kit.h"
#include "kit/subprocess.h"
#include "service/memory.h"

namespace nxr::test::batch {
namespace {

const Flavour all_flavours[] = {Flavour::batch, Flavour::batch_i, Flavour::batch_t,
                                Flavour::batch_it};

// Lengths: base sizes of both node families, splits one and several levels
// deep, and lengths that cannot be planned.
const int64_t lengths[] = {2, 7, 16, 18, 20, 48, 64, 96, 100, 128, 162, 1000, 4096, 17, 34, 41};

bool plannable(int64_t n) { return n != 17 && n != 34 && n != 41; }

// Layouts as (distance, stride) per side for howmany h and length n.
struct Side {
  const char* name;
  int64_t distance, stride;
};
std::vector<Side> sides(int64_t n, int64_t h) {
  return {{"adjacent", 1, h},        {"adjacent-narrow", 1, 4},    {"contiguous", n, 1},
          {"strided", 3 * n + 5, 3}, {"negative-distance", -n, 1}, {"negative-stride", 1, -h},
          {"non-nesting", 2, 3}};
}

// The elements a side touches, max − min + 1.
int64_t touched(int64_t n, int64_t h, const Side& side) {
  if (n < 1 || h < 1) return 0;
  return (h - 1) * std::llabs(side.distance) + (n - 1) * std::llabs(side.stride) + 1;
}

// Every general in-place node of the tree holds an extent that covers the
// touched range.
void expect_extents_cover(const void* top, int64_t range, const std::string& name) {
  for (const TreeNode& node : tree_of(top)) {
    if (node.ops == &Inverse::in_place[0] || node.ops == &Inverse::in_place[1]) {
      EXPECT_GE(static_cast<const engine::InPlaceNode*>(node.node)->extent, range) << name;
    }
  }
}

TEST(BatchPlanGrid, InitFitsItsSizeAndTeardownReturnsTheArenaWord) {
  int planned = 0;
  for (Flavour flavour : all_flavours)
    for (int64_t n : lengths)
      for (int64_t howmany : {1, 10})
        for (int64_t nparts :
             threaded(flavour) ? std::vector<int64_t>{1, 3, 4} : std::vector<int64_t>{1}) {
          const std::vector<Side> layouts = sides(n, howmany);
          for (const Side& in : layouts)
            // Out of place: each input side with the same output side and
            // with the adjacent and contiguous ones.
            for (const Side& out : in_place(flavour)
                                       ? std::vector<Side>{in}
                                       : std::vector<Side>{in, layouts[0], layouts[2]}) {
              const Layout layout{n,          in.distance, out.distance, in.stride,
                                  out.stride, howmany,     nparts};
              const std::string name =
                  describe(flavour, layout) + " (" + in.name + "/" + out.name + ")";
              int64_t bytes = 0;
              const Status sized = get_size(flavour, layout, &bytes);
              if (!plannable(n)) {
                EXPECT_EQ(sized, 7) << name;
                std::vector<unsigned char> any(1 << 16);
                nxrgDFTBatchSpec spec = nullptr;
                EXPECT_EQ(init(flavour, &spec, layout, any.data()), 7) << name;
                EXPECT_EQ(spec, nullptr) << name;
                continue;
              }
              ASSERT_EQ(sized, 0) << name;
              int64_t thread_bytes = 0;
              ASSERT_EQ(get_thread_size(flavour, layout, &thread_bytes), 0) << name;
              GuardedPlanBuffer buffer(static_cast<std::size_t>(bytes));
              nxrgDFTBatchSpec spec = nullptr;
              ASSERT_EQ(init(flavour, &spec, layout, buffer.data()), 0) << name;
              ++planned;
              EXPECT_EQ(reinterpret_cast<uint64_t>(spec), buffer.arena_start()) << name;
              const uint64_t end = reinterpret_cast<uint64_t>(buffer.data()) + bytes;
              EXPECT_LE(buffer.arena_word(), end) << name;
              if (in_place(flavour)) {
                const int64_t range = touched(n, howmany, in);
                expect_extents_cover(spec, range, name);
                // A split in-place child copies its whole extent.
                bool splits = false;
                for (const TreeNode& node : tree_of(spec))
                  if ((node.ops == &Inverse::in_place[0] || node.ops == &Inverse::in_place[1]) &&
                      static_cast<const engine::InPlaceNode*>(node.node)->rule >= 20)
                    splits = true;
                if (splits) {
                  const int64_t copy = (16 * range + 255) / 256 * 256;
                  if (threaded(flavour)) EXPECT_GE(thread_bytes, 272 + copy) << name;
                  else EXPECT_GE(static_cast<int64_t>(end - buffer.arena_word()), copy) << name;
                }
              }
              ASSERT_EQ(free_plan(flavour, spec), 0) << name;
              EXPECT_EQ(buffer.arena_word(), buffer.arena_start())
                  << name << ": teardown leaves the arena word where Init set it";
            }
        }
  EXPECT_GT(planned, 0);
}

// A buffer that is not 16-byte aligned starts its arena lower, so it holds
// the plan all the same.
TEST(BatchPlanGrid, MisalignedBuffersHoldTheirPlans) {
  for (Flavour flavour : all_flavours)
    for (int64_t shift : {1, 8, 15}) {
      const Layout layout{162, 1, 1, 7, 7, 10, 3};
      const std::string name = describe(flavour, layout) + " buffer +" + std::to_string(shift);
      int64_t bytes = 0;
      ASSERT_EQ(get_size(flavour, layout, &bytes), 0) << name;
      GuardedPlanBuffer buffer(static_cast<std::size_t>(bytes) + 16);
      void* start = static_cast<char*>(buffer.data()) + 16 - shift;
      nxrgDFTBatchSpec spec = nullptr;
      ASSERT_EQ(init(flavour, &spec, layout, start), 0) << name;
      EXPECT_EQ(reinterpret_cast<uint64_t>(spec) % 16, 0u) << name;
      ASSERT_EQ(free_plan(flavour, spec), 0) << name;
    }
}

// Steps of 2^31 and more are magnitudes in 64 bits: the copy covers them,
// and figures beyond the 64-bit range answer 7.
TEST(BatchPlanGrid, LargeStepsGetCoveringSizesOrSeven) {
  struct Case {
    int64_t n, distance, stride, howmany;
    bool sized;
  };
  const int64_t two31 = int64_t{1} << 31;
  const Case cases[] = {
      {18, two31, 1, 3, true},
      {18, two31 + 1, 1, 3, true},
      {18, 1, two31, 3, true},
      {18, -two31, 1, 3, true},
      {100, int64_t{1} << 32, 3, 2, true},
      {18, 1, -(two31 + 1), 5, true},
      {18, int64_t{1} << 57, 1, 3, true},
      {18, int64_t{1} << 58, 1, 3, false},
      {18, 1, int64_t{1} << 62, 2, false},
      {18, int64_t{1} << 62, 1, 4, false},
  };
  for (const Case& c : cases) {
    const Layout layout{c.n, c.distance, c.distance, c.stride, c.stride, c.howmany, 1};
    const std::string name = describe(Flavour::batch_it, layout);
    int64_t thread_bytes = -1, plan_bytes = -1;
    const Status status = get_thread_size(Flavour::batch_it, layout, &thread_bytes);
    if (!c.sized) {
      EXPECT_EQ(status, 7) << name;
      EXPECT_EQ(get_size(Flavour::batch_i, layout, &plan_bytes), 7) << name;
      nxrgDFTBatchSpec spec = nullptr;
      std::vector<unsigned char> any(1 << 16);
      EXPECT_EQ(init(Flavour::batch_it, &spec, layout, any.data()), 7) << name;
      continue;
    }
    ASSERT_EQ(status, 0) << name;
    const Side side{"large", c.distance, c.stride};
    const int64_t range = touched(c.n, c.howmany, side);
    EXPECT_GE(thread_bytes, 272 + 16 * range) << name;
    ASSERT_EQ(get_size(Flavour::batch_it, layout, &plan_bytes), 0) << name;
    GuardedPlanBuffer buffer(static_cast<std::size_t>(plan_bytes));
    nxrgDFTBatchSpec spec = nullptr;
    ASSERT_EQ(init(Flavour::batch_it, &spec, layout, buffer.data()), 0) << name;
    expect_extents_cover(spec, range, name);
    ASSERT_EQ(free_plan(Flavour::batch_it, spec), 0) << name;
    EXPECT_EQ(buffer.arena_word(), buffer.arena_start()) << name;
  }
}

// A child that fails its plan at any point of the build: Init answers 7,
// leaves the handle alone and gives the arena back whole; InitAlloc frees
// its buffer.
TEST(BatchPlanGrid, ChildFailuresReleaseThePartialTree) {
  const Layout layouts[] = {
      {162, 1, 1, 7, 7, 10, 3}, {1000, 1000, 1000, 1, 1, 5, 2}, {96, 1, 1, 1, 1, 8, 1}};
  for (Flavour flavour : all_flavours)
    for (const Layout& layout : layouts) {
      const std::string name = describe(flavour, layout);
      int64_t bytes = 0;
      ASSERT_EQ(get_size(flavour, layout, &bytes), 0) << name;
      GuardedPlanBuffer buffer(static_cast<std::size_t>(bytes));
      // Count the plans of a whole build.
      engine::testing::plan_failure_countdown = int64_t{1} << 40;
      nxrgDFTBatchSpec spec = nullptr;
      ASSERT_EQ(init(flavour, &spec, layout, buffer.data()), 0) << name;
      const int64_t plans = (int64_t{1} << 40) - engine::testing::plan_failure_countdown;
      engine::testing::plan_failure_countdown = 0;
      ASSERT_EQ(free_plan(flavour, spec), 0) << name;
      ASSERT_GT(plans, 4) << name;
      for (int64_t k = 1; k <= plans; ++k) {
        const std::string where =
            name + ", plan " + std::to_string(k) + " of " + std::to_string(plans) + " fails";
        nxrgDFTBatchSpec untouched = &bytes;
        engine::testing::plan_failure_countdown = k;
        const Status status = init(flavour, &untouched, layout, buffer.data());
        engine::testing::plan_failure_countdown = 0;
        EXPECT_EQ(status, 7) << where;
        EXPECT_EQ(untouched, &bytes) << where;
        EXPECT_EQ(buffer.arena_word(), buffer.arena_start()) << where << ": arena not given back";
        const int64_t before = nxr_serv_mem_stat(nullptr);
        int32_t blocks_before = 0, blocks_after = 0;
        nxr_serv_mem_stat(&blocks_before);
        engine::testing::plan_failure_countdown = k;
        EXPECT_EQ(init_alloc(flavour, &untouched, layout), 7) << where;
        engine::testing::plan_failure_countdown = 0;
        EXPECT_EQ(untouched, &bytes) << where;
        EXPECT_EQ(nxr_serv_mem_stat(&blocks_after), before) << where << ": bytes left behind";
        EXPECT_EQ(blocks_after, blocks_before) << where;
      }
    }
}

// The system allocator fails: InitAlloc answers 1 and holds nothing. An
// allocated plan's Free gives its buffer back; a plan built in the caller's
// memory is torn down and its buffer left alone. The allocator is replaced
// before the library's first call, so this runs in a child process.
long live_blocks = 0;
long frees = 0;
bool fail_requests = false;

void* failing_malloc(size_t size) {
  if (fail_requests) return nullptr;
  void* block = std::malloc(size);
  if (block != nullptr) ++live_blocks;
  return block;
}
void counting_free(void* block) {
  if (block != nullptr) {
    --live_blocks;
    ++frees;
  }
  std::free(block);
}

TEST(BatchPlanGrid, ChildAllocationFailuresAndBufferOwnership) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  i_malloc = failing_malloc;
  i_free = counting_free;
  const Layout layout{162, 1, 1, 7, 7, 10, 3};
  // The library's first allocations set up its own state, kept for the
  // process: one plan before counting.
  {
    nxrgDFTBatchSpec spec = nullptr;
    ASSERT_EQ(init_alloc(Flavour::batch_it, &spec, layout), 0);
    ASSERT_EQ(free_plan(Flavour::batch_it, spec), 0);
  }
  for (Flavour flavour : all_flavours) {
    const std::string name = describe(flavour, layout);
    const long before = live_blocks;
    nxrgDFTBatchSpec spec = &fail_requests;
    fail_requests = true;
    EXPECT_EQ(init_alloc(flavour, &spec, layout), 1) << name;
    fail_requests = false;
    EXPECT_EQ(spec, &fail_requests) << name << ": handle untouched";
    EXPECT_EQ(live_blocks, before) << name;

    ASSERT_EQ(init_alloc(flavour, &spec, layout), 0) << name;
    EXPECT_EQ(live_blocks, before + 1) << name;
    ASSERT_EQ(free_plan(flavour, spec), 0) << name;
    EXPECT_EQ(live_blocks, before) << name << ": the allocated buffer goes back";

    // A buffer from the system allocator itself: Free must not hand it to
    // the memory manager.
    int64_t bytes = 0;
    ASSERT_EQ(get_size(flavour, layout, &bytes), 0) << name;
    void* own = std::malloc(static_cast<std::size_t>(bytes));
    ASSERT_EQ(init(flavour, &spec, layout, own), 0) << name;
    const long frees_before = frees;
    ASSERT_EQ(free_plan(flavour, spec), 0) << name;
    EXPECT_EQ(frees, frees_before) << name << ": the caller's buffer stays the caller's";
    std::free(own);

    // Init over the buffer of an allocated plan clears its mark: the new
    // plan's Free leaves the buffer to whoever owns it.
    ASSERT_EQ(init_alloc(flavour, &spec, layout), 0) << name;
    void* allocated = static_cast<engine::Env*>(spec)->arena;
    ASSERT_EQ(init(flavour, &spec, layout, allocated), 0) << name;
    ASSERT_EQ(free_plan(flavour, spec), 0) << name;
    EXPECT_EQ(live_blocks, before + 1) << name;
    nxr_serv_free(allocated);
    EXPECT_EQ(live_blocks, before) << name;
  }
}

TEST(BatchPlanGrid, AllocationFailuresAreAnsweredAndLeaveNothing) {
  const auto run = run_child_test("BatchPlanGrid.ChildAllocationFailuresAndBufferOwnership");
  EXPECT_TRUE(child_passed(run, "BatchPlanGrid.ChildAllocationFailuresAndBufferOwnership"))
      << run.status() << "\n"
      << run.out << run.err;
}

}  // namespace
}  // namespace nxr::test::batch
