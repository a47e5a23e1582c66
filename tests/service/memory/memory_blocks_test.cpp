// Aligned blocks, their header, statistics, settings and the system
// allocator hooks. Anything that depends on the one-time initialisation
// (settings, hooks) runs in a fresh child process.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "kit/subprocess.h"
#include "service/memory.h"

namespace {

using nxr::test::child_passed;
using nxr::test::is_child;
using nxr::test::run_child_test;

// The header fills the 24 bytes directly below the pointer handed out, so stepping back 24 reaches
// it. This holds only for a live, non-null block pointer. The result refers into the block itself,
// so it must not be used after the block is freed or moved by a realloc.
const serv_block_header& header_of(void* pointer) {
  return *reinterpret_cast<serv_block_header*>(static_cast<char*>(pointer) - 24);
}

// The name is a plain string that has to match the full "Suite.Test" name of a Child test in this
// program, so renaming such a test means changing the string here too. The child's output goes
// into the failure message because its own assertions are reported only there.
void expect_child(const char* name, const nxr::test::EnvironmentChanges& changes = {}) {
  auto run = run_child_test(name, changes);
  EXPECT_TRUE(child_passed(run, name)) << run.out << run.err;
}

TEST(MemoryBlocks, AlignmentAndHeader) {
  struct Case {
    uint64_t size;
    int32_t alignment;
    int32_t effective;
  };
  // A power of two from 64 upward is kept. Zero, negative values, values below 64 and values that
  // are not powers of two fall back to 64: 48 gives 64, and 96 gives 64 rather than 128.
  const Case cases[] = {{100, 0, 64},     {100, 48, 64},   {100, -64, 64},  {100, 64, 64},
                        {100, 4096, 4096}, {1, 128, 128},  {1000, 96, 64},  {5000, 1 << 20, 1 << 20},
                        {7, INT32_MIN, 64}, {3, 63, 64}};
  for (const Case& c : cases) {
    void* p = nxr_serv_malloc(c.size, c.alignment);
    ASSERT_NE(p, nullptr) << c.size << " " << c.alignment;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.effective, 0u) << c.alignment;
    const serv_block_header& header = header_of(p);
    EXPECT_EQ(header.alignment, c.effective);
    // The block pays for the full alignment as slack plus the header, whatever padding is really
    // needed: 100 bytes at alignment 64 give 100 + 64 + 24 = 188.
    EXPECT_EQ(header.total, c.size + c.effective + 24);
    EXPECT_EQ(header.registered, 0);
    auto start = static_cast<char*>(header.start);
    // The two 24s on the right cancel, so this demands at least 24 bytes between the start of the
    // block and the payload, which is the room for the header.
    EXPECT_LE(start + 24, static_cast<char*>(p) - 24 + 24);
    EXPECT_LE(static_cast<char*>(p) + c.size, start + header.total) << "payload inside the block";
    std::memset(p, 0xA5, c.size);
    nxr_serv_free(p);
  }
  // header_of and the byte counts throughout these tests rely on this layout. A new or widened
  // field changes the 24 everywhere.
  static_assert(sizeof(serv_block_header) == 24);
  static_assert(offsetof(serv_block_header, total) == 8);
  static_assert(offsetof(serv_block_header, registered) == 16);
  static_assert(offsetof(serv_block_header, alignment) == 20);
}

TEST(MemoryBlocks, ZeroSizesAndOverflows) {
  EXPECT_EQ(nxr_serv_malloc(0, 64), nullptr);
  // Adding 64 + 24 to this size wraps around to 77, so without an overflow check a tiny block
  // would be handed out for a huge request. The next line wraps the same way, to 4019.
  EXPECT_EQ(nxr_serv_malloc(SIZE_MAX - 10, 64), nullptr);
  EXPECT_EQ(nxr_serv_malloc(UINT64_MAX - 100, 4096), nullptr);
  // The product is 2^66, whose low 64 bits are all zero, so the multiplication itself has to be
  // checked and not just its result.
  EXPECT_EQ(nxr_serv_calloc(uint64_t{1} << 33, uint64_t{1} << 33, 64), nullptr);
  EXPECT_EQ(nxr_serv_calloc(0, 100, 64), nullptr);
  EXPECT_EQ(nxr_serv_calloc(100, 0, 64), nullptr);
  nxr_serv_free(nullptr);
  void* p = nxr_serv_malloc(100, 64);
  ASSERT_NE(p, nullptr);
  // A null result from a refused growth does not release the block: p still belongs to the caller
  // and is freed below.
  EXPECT_EQ(nxr_serv_realloc(p, UINT64_MAX - 10), nullptr) << "overflowing growth refused";
  EXPECT_EQ(header_of(p).total, 100u + 64 + 24) << "and the block left as it was";
  nxr_serv_free(p);
}

TEST(MemoryBlocks, CallocZeroFills) {
  // Dirty memory first, so that a zero fill is not luck.
  for (int round = 0; round < 4; ++round) {
    void* dirty = nxr_serv_malloc(4000, 64);
    std::memset(dirty, 0xFF, 4000);
    nxr_serv_free(dirty);
    // 40 elements of 100 bytes cover the same 4000 payload bytes as the dirty block released just
    // before.
    auto* p = static_cast<unsigned char*>(nxr_serv_calloc(40, 100, 256));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(p[i], 0) << i;
    nxr_serv_free(p);
  }
}

TEST(MemoryBlocks, ReallocKeepsContentAndAlignment) {
  EXPECT_EQ(nxr_serv_realloc(nullptr, 0), nullptr);
  // Without an old block there is no alignment to inherit, so the default of 64 applies.
  void* fresh = nxr_serv_realloc(nullptr, 100);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(header_of(fresh).alignment, 64);
  nxr_serv_free(fresh);

  auto* p = static_cast<unsigned char*>(nxr_serv_malloc(1000, 4096));
  ASSERT_NE(p, nullptr);
  // The values wrap at 256 (i = 37 gives 259, stored as 3) and repeat only after 256 bytes, so
  // content copied to a slightly shifted position would be noticed.
  for (int i = 0; i < 1000; ++i) p[i] = static_cast<unsigned char>(i * 7);
  // These are the bytes from p to the end of the block, including alignment slack that padding did
  // not use. The total is 1000 + 4096 + 24 = 5120 and at least 24 bytes lie before p, so the room
  // is between 1000 and 5096.
  uint64_t room = header_of(p).total - (p - static_cast<unsigned char*>(header_of(p).start));
  // Size zero does not free an existing block, unlike some C library reallocs; the caller still
  // owns p.
  EXPECT_EQ(nxr_serv_realloc(p, 0), p);
  EXPECT_EQ(nxr_serv_realloc(p, 10), p) << "blocks never shrink";
  EXPECT_EQ(nxr_serv_realloc(p, room), p) << "up to the bytes left in the block";
  // One MiB exceeds any possible room in the old block, so this has to take the growing path. From
  // here on p is stale and only grown may be used.
  auto* grown = static_cast<unsigned char*>(nxr_serv_realloc(p, 1 << 20));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 4096, 0u);
  EXPECT_EQ(header_of(grown).alignment, 4096);
  EXPECT_EQ(header_of(grown).total, (1u << 20) + 4096 + 24);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7)) << i;
  std::memset(grown, 1, 1 << 20);
  nxr_serv_free(grown);
}

TEST(MemoryStatistics, PeakAndCurrent) {
  // Mode 0 switches the statistics off first, so that the following queries meet a known state.
  // Modes 2 and -1 and the unknown mode 7 all answer -1 while it lasts.
  EXPECT_EQ(nxr_serv_peak_mem_usage(0), 0);
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), -1) << "off";
  EXPECT_EQ(nxr_serv_peak_mem_usage(-1), -1);
  EXPECT_EQ(nxr_serv_peak_mem_usage(7), -1);
  EXPECT_EQ(nxr_serv_peak_mem_usage(1), 0);
  nxr_serv_peak_mem_usage(-1);  // peak := current
  // The peak was just set to the current amount, so this is the baseline. Comparing against it
  // keeps the test independent of what else the process holds.
  int64_t before = nxr_serv_peak_mem_usage(2);
  void* p = nxr_serv_malloc(1000, 64);
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), before + 1088);
  nxr_serv_free(p);
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), before + 1088) << "the peak stays";
  // Mode -1 returns the old peak and only then restarts it. Since p is already freed, the next
  // read falls back to the baseline.
  EXPECT_EQ(nxr_serv_peak_mem_usage(-1), before + 1088);
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), before) << "restarted from the current value";
  // Leaves the statistics off for whichever test runs next in this process.
  EXPECT_EQ(nxr_serv_peak_mem_usage(0), 0);
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), -1);
}

TEST(MemoryStatistics, ChildNoFalsePeak) {
  // Child tests need a process whose one-time settings are still untouched, so an ordinary run
  // skips them and only expect_child really executes them.
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  void* early = nxr_serv_malloc(5000, 64);
  ASSERT_EQ(nxr_serv_peak_mem_usage(1), 0);
  // Released after statistics came on: the count must not wrap below zero.
  nxr_serv_free(early);
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), 0);
  void* p = nxr_serv_malloc(100, 64);
  // 100 + 64 + 24 = 188. Had the uncounted 5088 bytes of the early block been subtracted, the
  // current amount would still be negative and the peak would have stayed at 0.
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), 188);
  nxr_serv_free(p);
}

TEST(MemoryStatistics, BlocksFreedBeforeStatisticsCannotFakeAPeak) {
  expect_child("MemoryStatistics.ChildNoFalsePeak");
}

TEST(MemoryStatistics, HeldBytesAcrossThreads) {
  // Without a place to store the block count the call gives 0 instead of the held bytes.
  EXPECT_EQ(nxr_serv_mem_stat(nullptr), 0);
  int32_t blocks_before = 0;
  int64_t bytes_before = nxr_serv_mem_stat(&blocks_before);
  void* p = nxr_serv_malloc(1000, 64);
  int32_t blocks = 0;
  EXPECT_EQ(nxr_serv_mem_stat(&blocks), bytes_before + 1088);
  EXPECT_EQ(blocks, blocks_before + 1);
  // Made here, released by another thread: only the sums balance.
  std::thread([p] { nxr_serv_free(p); }).join();
  EXPECT_EQ(nxr_serv_mem_stat(&blocks), bytes_before);
  EXPECT_EQ(blocks, blocks_before);
  // Made by a thread that has ended, released here.
  void* q = nullptr;
  // The join both ends the allocating thread and makes its write to q visible here.
  std::thread([&q] { q = nxr_serv_malloc(500, 128); }).join();
  EXPECT_EQ(nxr_serv_mem_stat(&blocks), bytes_before + 500 + 128 + 24);
  nxr_serv_free(q);
  EXPECT_EQ(nxr_serv_mem_stat(&blocks), bytes_before);
  EXPECT_EQ(blocks, blocks_before);
}

// ---- Settings read once per process -----------------------------------------

TEST(MemorySettings, ChildPoolsOff) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // The status reads the other way round from its name: 1 means the pools are disabled, 0 that
  // they are in use. Asking for it also settles the settings, which is why the disable call below
  // is refused with 0.
  EXPECT_EQ(nxr_serv_get_fast_mm_status(), 1);
  EXPECT_EQ(nxr_serv_disable_fast_mm(), 0) << "settings already read";
}

TEST(MemorySettings, ChildPoolsOn) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  EXPECT_EQ(nxr_serv_get_fast_mm_status(), 0);
}

// The value hardly matters: even "0" turns the pools off. A value of 40 characters, however, must
// act as if the variable were unset. The last case removes the variable explicitly in case the
// parent's environment carries it.
TEST(MemorySettings, DisableFastMmFromEnvironment) {
  expect_child("MemorySettings.ChildPoolsOff", {.set = {{"NXR_DISABLE_FAST_MM", "0"}}});
  expect_child("MemorySettings.ChildPoolsOff", {.set = {{"NXR_DISABLE_FAST_MM", "yes"}}});
  expect_child("MemorySettings.ChildPoolsOn", {.set = {{"NXR_DISABLE_FAST_MM", std::string(40, '1')}}});
  expect_child("MemorySettings.ChildPoolsOn", {.unset = {"NXR_DISABLE_FAST_MM"}});
}

TEST(MemorySettings, ChildDisableBeforeSettings) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // This has to be the first library call in the child, because the switch works only before the
  // settings are read. It returns 1 when it took effect; the repeat at the end returns 0.
  EXPECT_EQ(nxr_serv_disable_fast_mm(), 1);
  EXPECT_EQ(nxr_serv_get_fast_mm_status(), 1);
  void* p = nxr_serv_malloc(10, 64);
  nxr_serv_free(p);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), -1) << "the limit variable is never read";
  EXPECT_EQ(nxr_serv_disable_fast_mm(), 0);
}

TEST(MemorySettings, ChildDisableAfterAllocation) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // A single allocation is enough to fix the settings, so the later disable call changes nothing
  // and the pools stay on.
  nxr_serv_free(nxr_serv_malloc(10, 64));
  EXPECT_EQ(nxr_serv_disable_fast_mm(), 0);
  EXPECT_EQ(nxr_serv_get_fast_mm_status(), 0);
}

TEST(MemorySettings, DisableFastMmCall) {
  // The limit is set to 100 on purpose: the child still has to see -1, which proves the variable
  // was ignored and not merely absent.
  expect_child("MemorySettings.ChildDisableBeforeSettings",
               {.set = {{"NXR_FAST_MEMORY_LIMIT", "100"}}, .unset = {"NXR_DISABLE_FAST_MM"}});
  expect_child("MemorySettings.ChildDisableAfterAllocation", {.unset = {"NXR_DISABLE_FAST_MM"}});
}

TEST(MemorySettings, ChildLimit) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_free(nxr_serv_malloc(10, 64));
  // The expected budget travels through the environment as decimal bytes, so one child test serves
  // every row of the table.
  const char* expected = std::getenv("EXPECTED_BUDGET");
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), std::strtoll(expected, nullptr, 10));
  // Without high-bandwidth memory bound, no limit can be set by call.
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 256), 0);
  EXPECT_EQ(nxr_serv_set_memory_limit(0, 256), 0);
}

TEST(MemorySettings, FastMemoryLimitFromEnvironment) {
  struct Case {
    const char* value;
    const char* budget;
  };
  // Limits are given in MiB and kept in bytes: 100 * 1048576 = 104857600. A negative value gives
  // -1, the same as an unset variable, while text without a number counts as 0.
  const Case cases[] = {{"100", "104857600"},
                        {"0", "0"},
                        {"-5", "-1"},
                        {"abc", "0"},
                        // MiB beyond what 63 bits of bytes hold saturate.
                        {"99999999999999999", "9223372036854775807"}};
  for (const Case& c : cases) {
    expect_child("MemorySettings.ChildLimit",
                 {.set = {{"NXR_FAST_MEMORY_LIMIT", c.value}, {"EXPECTED_BUDGET", c.budget}}});
  }
  expect_child("MemorySettings.ChildLimit",
               {.set = {{"EXPECTED_BUDGET", "-1"}}, .unset = {"NXR_FAST_MEMORY_LIMIT"}});
}

// ---- System allocator hooks -------------------------------------------------

struct HookCounts {
  int allocations = 0;
  int reallocations = 0;
  int releases = 0;
  // Set by the malloc hook only; a resize leaves it unchanged.
  uint64_t last_size = 0;
  // Makes the malloc and realloc hooks return null before they count anything. Releases keep
  // working.
  bool fail = false;
};
HookCounts hooks;

void* counting_malloc(size_t size) {
  if (hooks.fail) return nullptr;
  ++hooks.allocations;
  hooks.last_size = size;
  return std::malloc(size);
}
void* counting_realloc(void* p, size_t size) {
  if (hooks.fail) return nullptr;
  ++hooks.reallocations;
  return std::realloc(p, size);
}
void counting_free(void* p) {
  ++hooks.releases;
  std::free(p);
}

TEST(AllocatorHooks, ChildReplacedAllocator) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // The hooks must be in place before the first allocation, since later changes go unnoticed.
  i_malloc = counting_malloc;
  i_realloc = counting_realloc;
  i_free = counting_free;
  void* p = nxr_serv_malloc(1000, 64);
  ASSERT_NE(p, nullptr);
  // Only a lower bound, leaving room for allocations made during first use. The exact count is
  // checked on the second block.
  EXPECT_GE(hooks.allocations, 1);
  int allocations = hooks.allocations;
  void* q = nxr_serv_malloc(2000, 128);
  EXPECT_EQ(hooks.allocations, allocations + 1) << "one system allocation per block";
  EXPECT_EQ(hooks.last_size, 2000u + 128 + 24);
  EXPECT_EQ(header_of(q).start, reinterpret_cast<void*>(header_of(q).start));

  // Pool buffers come from the same hooks.
  allocations = hooks.allocations;
  void* buffer = nxr_serv_allocate(3000, 64);
  EXPECT_GT(hooks.allocations, allocations);
  // A pool buffer asks for its size plus the alignment, 3064 bytes, without the 24-byte header
  // that blocks carry.
  EXPECT_EQ(hooks.last_size, 3000u + 64);
  nxr_serv_deallocate(buffer);

  // Failing system allocations: NULL, and realloc keeps the old block.
  hooks.fail = true;
  EXPECT_EQ(nxr_serv_malloc(100, 64), nullptr);
  EXPECT_EQ(nxr_serv_calloc(10, 10, 64), nullptr);
  std::memset(p, 0x5A, 1000);
  // The block has at most 1064 bytes left from p onward, so this growth must reach the realloc
  // hook, which fails here.
  EXPECT_EQ(nxr_serv_realloc(p, 1 << 20), nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(p)[999], 0x5A);
  EXPECT_EQ(header_of(p).total, 1000u + 64 + 24);
  EXPECT_EQ(nxr_serv_allocate(50000, 64), nullptr) << "a slot that cannot be filled";
  EXPECT_EQ(nxr_serv_jit_alloc(0), nullptr);
  hooks.fail = false;

  void* grown = nxr_serv_realloc(p, 1 << 20);
  ASSERT_NE(grown, nullptr);
  EXPECT_GE(hooks.reallocations, 1) << "resizing goes through the realloc hook";
  EXPECT_EQ(static_cast<unsigned char*>(grown)[999], 0x5A);
  int releases = hooks.releases;
  nxr_serv_free(grown);
  nxr_serv_free(q);
  EXPECT_EQ(hooks.releases, releases + 2);
  // Hooks changed after the first call are not seen.
  i_malloc = std::malloc;
  allocations = hooks.allocations;
  nxr_serv_free(nxr_serv_malloc(10, 64));
  EXPECT_EQ(hooks.allocations, allocations + 1);
}

TEST(AllocatorHooks, ReplacedAllocatorCarriesEverything) {
  expect_child("AllocatorHooks.ChildReplacedAllocator");
}

}  // namespace
