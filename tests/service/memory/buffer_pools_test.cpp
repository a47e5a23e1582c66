// Per-thread buffer pools: reuse without system allocations, the slot
// choice, the fall-back to plain blocks, hand-over between threads and the
// reclaim at thread end and on request. System allocations are counted
// through the allocator hooks in fresh child processes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kit/subprocess.h"
#include "service/memory.h"
#include "service/service.h"

namespace {

using nxr::test::child_passed;
using nxr::test::is_child;
using nxr::test::run_child_test;

struct Counts {
  int allocations = 0;
  int releases = 0;
  uint64_t last_size = 0;
};
Counts system;

void* counting_malloc(size_t size) {
  __atomic_add_fetch(&system.allocations, 1, __ATOMIC_RELAXED);
  __atomic_store_n(&system.last_size, size, __ATOMIC_RELAXED);
  return std::malloc(size);
}
void counting_free(void* p) {
  __atomic_add_fetch(&system.releases, 1, __ATOMIC_RELAXED);
  std::free(p);
}

void install_counting_hooks() {
  i_malloc = counting_malloc;
  i_free = counting_free;
}

int allocations() { return __atomic_load_n(&system.allocations, __ATOMIC_RELAXED); }
int releases() { return __atomic_load_n(&system.releases, __ATOMIC_RELAXED); }

// Bytes and blocks the library holds, pooled buffers included.
struct Held {
  int64_t bytes;
  int32_t blocks;
  bool operator==(const Held&) const = default;
};
Held held() {
  Held h{0, 0};
  h.bytes = nxr_serv_mem_stat(&h.blocks);
  return h;
}

void expect_child(const char* name, const nxr::test::EnvironmentChanges& changes = {}) {
  auto run = run_child_test(name, changes);
  EXPECT_TRUE(child_passed(run, name)) << run.out << run.err;
}

TEST(BufferPools, ZeroAndOversizedRequests) {
  EXPECT_EQ(nxr_serv_allocate(0, 64), nullptr);
  nxr_serv_deallocate(nullptr);
  Held before = held();
  void* big = nxr_serv_allocate(134217729, 64);
  ASSERT_NE(big, nullptr);
  // A plain block with its header, not a pooled buffer.
  auto* header = reinterpret_cast<serv_block_header*>(static_cast<char*>(big) - 24);
  EXPECT_EQ(header->total, 134217729u + 64 + 24);
  nxr_serv_deallocate(big);
  EXPECT_EQ(held(), before);
}

TEST(BufferPools, ChildReuseAndSlotChoice) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  install_counting_hooks();
  void* first = nxr_serv_allocate(1000, 64);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
  nxr_serv_deallocate(first);
  int made = allocations();
  EXPECT_EQ(nxr_serv_allocate(1000, 64), first) << "same size, same buffer";
  EXPECT_EQ(allocations(), made) << "no system allocation on the repeated path";
  nxr_serv_deallocate(first);
  // The free 1064-byte slot serves a smaller request.
  EXPECT_EQ(nxr_serv_allocate(900, 64), first);
  nxr_serv_deallocate(first);
  // While the 1000-byte buffer is held, a 900-byte request fills a new slot.
  void* held_buffer = nxr_serv_allocate(1000, 64);
  void* other = nxr_serv_allocate(900, 64);
  EXPECT_NE(other, held_buffer);
  EXPECT_EQ(allocations(), made + 1);
  EXPECT_EQ(system.last_size, 900u + 64);
  nxr_serv_deallocate(other);
  nxr_serv_deallocate(held_buffer);
  // The exact fit wins over a larger free slot.
  EXPECT_EQ(nxr_serv_allocate(900, 64), other);
  nxr_serv_deallocate(other);
  // Alignment counts: a 4096-aligned request needs size + 4096 bytes.
  void* aligned = nxr_serv_allocate(1000, 4096);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
  nxr_serv_deallocate(aligned);

  // Six held at once: the sixth is a plain block and goes back as one.
  std::vector<void*> buffers;
  for (int i = 0; i < 5; ++i) buffers.push_back(nxr_serv_allocate(2000 + i, 64));
  made = allocations();
  void* sixth = nxr_serv_allocate(2000, 64);
  EXPECT_EQ(allocations(), made + 1);
  EXPECT_EQ(system.last_size, 2000u + 64 + 24) << "a block with its header";
  int released = releases();
  nxr_serv_deallocate(sixth);
  EXPECT_EQ(releases(), released + 1);
  for (void* buffer : buffers) nxr_serv_deallocate(buffer);
  // A larger request replaces the first free slot that is too small.
  released = releases();
  void* large = nxr_serv_allocate(100000, 64);
  EXPECT_EQ(releases(), released + 1) << "the replaced slot's block is released";
  nxr_serv_deallocate(large);
}

TEST(BufferPools, ReuseAndSlotChoice) { expect_child("BufferPools.ChildReuseAndSlotChoice"); }

TEST(BufferPools, PooledBuffersCountAsHeld) {
  nxr_serv_free_buffers();
  Held before = held();
  void* buffer = nxr_serv_allocate(1000, 64);
  Held during = held();
  EXPECT_EQ(during.bytes, before.bytes + 1064);
  EXPECT_EQ(during.blocks, before.blocks + 1);
  nxr_serv_deallocate(buffer);
  EXPECT_EQ(held(), during) << "a cached buffer is still held";
  nxr_serv_thread_free_buffers();
  EXPECT_EQ(held(), before);
}

TEST(BufferPools, HandOverBetweenThreads) {
  void* buffer = nxr_serv_allocate(3000, 64);
  std::thread([buffer] { nxr_serv_deallocate(buffer); }).join();
  EXPECT_EQ(nxr_serv_allocate(3000, 64), buffer) << "freed into the owner's pool";
  nxr_serv_deallocate(buffer);
}

TEST(BufferPools, ChildOrphanedRecordReclaimed) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  install_counting_hooks();
  Held before = held();
  void* outstanding = nullptr;
  std::thread([&outstanding] {
    outstanding = nxr_serv_allocate(5000, 64);
    nxr_serv_deallocate(nxr_serv_allocate(7000, 64));  // cached in the pool
  }).join();
  // The thread ended with a buffer out: its cached one is gone, the record
  // stays for the outstanding one.
  Held after_end = held();
  EXPECT_EQ(after_end.bytes, before.bytes + 5064);
  EXPECT_EQ(after_end.blocks, before.blocks + 1);
  int released = releases();
  nxr_serv_deallocate(outstanding);
  EXPECT_EQ(held(), before) << "the last buffer back releases the orphaned record";
  EXPECT_EQ(releases(), released + 2) << "its buffer and the record itself";
}

TEST(BufferPools, ThreadEndReleasesItsPool) {
  expect_child("BufferPools.ChildOrphanedRecordReclaimed");
  Held before = held();
  std::thread([] {
    for (int i = 1; i <= 5; ++i) nxr_serv_deallocate(nxr_serv_allocate(1000 * i, 64));
  }).join();
  EXPECT_EQ(held(), before);
}

TEST(BufferPools, ChildFreeBuffers) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  install_counting_hooks();
  Held before = held();
  void* kept = nxr_serv_allocate(1000, 64);
  nxr_serv_deallocate(nxr_serv_allocate(2000, 64));
  std::thread([] { nxr_serv_deallocate(nxr_serv_allocate(4000, 64)); }).join();
  // One buffer is out: only unused buffers go, thread numbers stay.
  nxr_serv_free_buffers();
  Held partial = held();
  EXPECT_EQ(partial.bytes, before.bytes + 1064);
  int made = allocations();
  nxr_serv_deallocate(kept);
  EXPECT_EQ(nxr_serv_allocate(1000, 64), kept);
  EXPECT_EQ(allocations(), made) << "still this thread's pool";
  nxr_serv_deallocate(kept);
  // Nothing out: everything goes and a new generation starts, so the next
  // call rebuilds the book (segment, record, slot).
  nxr_serv_free_buffers();
  EXPECT_EQ(held(), before);
  made = allocations();
  void* again = nxr_serv_allocate(1000, 64);
  EXPECT_EQ(allocations(), made + 3);
  nxr_serv_deallocate(again);
  nxr_serv_free_buffers();
}

TEST(BufferPools, FreeBuffersOnRequest) { expect_child("BufferPools.ChildFreeBuffers"); }

TEST(BufferPools, ChildFinalisationFreesPools) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  Held before = held();
  nxr_serv_deallocate(nxr_serv_allocate(1000, 64));
  std::thread([] { nxr_serv_deallocate(nxr_serv_allocate(2000, 64)); }).join();
  EXPECT_EQ(held().bytes, before.bytes + 1064);
  nxr_serv_finalize();
  EXPECT_EQ(held(), before);
}

TEST(BufferPools, FinalisationFreesPools) { expect_child("BufferPools.ChildFinalisationFreesPools"); }

TEST(BufferPools, ChildPoolsOff) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  Held before = held();
  void* buffer = nxr_serv_allocate(1000, 128);
  ASSERT_NE(buffer, nullptr);
  auto* header = reinterpret_cast<serv_block_header*>(static_cast<char*>(buffer) - 24);
  EXPECT_EQ(header->total, 1000u + 128 + 24) << "a plain block";
  EXPECT_EQ(held().bytes, before.bytes + 1152);
  nxr_serv_deallocate(buffer);
  EXPECT_EQ(held(), before);
}

TEST(BufferPools, DisabledPoolsBehaveAsBlocks) {
  expect_child("BufferPools.ChildPoolsOff", {.set = {{"NXR_DISABLE_FAST_MM", "1"}}});
}

TEST(BufferPools, ManyThreadsMixingHandOvers) {
  // More threads than slots, buffers handed to the next thread and back.
  nxr_serv_free_buffers();
  Held before = held();
  constexpr int threads = 16;
  std::vector<void*> handed(threads, nullptr);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&handed, t] {
      for (int round = 0; round < 200; ++round) {
        void* mine = nxr_serv_allocate(512 * (1 + round % 7), 64);
        std::memset(mine, t, 512);
        void* previous = __atomic_exchange_n(&handed[(t + 1) % threads], mine, __ATOMIC_ACQ_REL);
        if (previous) nxr_serv_deallocate(previous);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  for (void* left : handed) nxr_serv_deallocate(left);
  nxr_serv_free_buffers();
  EXPECT_EQ(held(), before);
}

}  // namespace
