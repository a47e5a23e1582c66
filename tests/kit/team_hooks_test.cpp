// The test threading-hook table runs real teams: distinct threads, every
// index once, a shared sync block on which the counting barrier of the
// syncable tasks holds, and a sequential answer of 0.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "kit/team_hooks.h"
#include "nxr_dfti.h"
#include "service/service.h"

namespace nxr::test {
namespace {

constexpr int team = 4;

// The barrier the backends build on a sync block: an arrival counter and,
// a cache line further on, the release value.
void barrier(void* sync, int index, int size) {
  // Both counters only grow, which lets one block serve many passages without a reset. With four
  // threads the first target is 0 + 4 - 1 = 3: three arrivals let index 0 store 3, and the next
  // target is 6. All threads compute the same target, because release cannot move before each of
  // the others has read it and arrived.
  auto* arrivals = static_cast<std::atomic<int64_t>*>(sync);
  auto* release = reinterpret_cast<std::atomic<int64_t>*>(static_cast<char*>(sync) + 64);
  const int64_t target = release->load() + size - 1;
  // Index 0 does not count itself as an arrival, hence size - 1 above.
  if (index == 0) {
    while (arrivals->load() < target) std::this_thread::yield();
    release->store(target);
  } else {
    arrivals->fetch_add(1);
    while (release->load() < target) std::this_thread::yield();
  }
}

// State common to the team: each thread writes its own slot of written, while wrong and calls are
// counted by all.
struct Shared {
  // Sized at construction, because atomics cannot be moved and the vector could not grow later.
  std::vector<std::atomic<int>> written = std::vector<std::atomic<int>>(team);
  std::atomic<int> wrong{0};
  std::atomic<int> calls{0};
};

int syncable_body(void* sync, int index, int size, void* context, void*, void*) {
  auto& shared = *static_cast<Shared*>(context);
  shared.calls.fetch_add(1);
  // A nonzero return from a thread becomes the result of the whole team call, so the test sees the
  // 7.
  if (sync == nullptr || size != team) return 7;
  for (int round = 1; round <= 3; ++round) {
    shared.written[std::size_t(index)].store(round);
    barrier(sync, index, size);
    // After the first barrier each slot must hold this round's number; a lower one means a thread
    // was let through too early.
    for (int t = 0; t < size; ++t)
      if (shared.written[std::size_t(t)].load() < round) shared.wrong.fetch_add(1);
    // Closes the round, so three rounds make six passages and release ends at 18.
    barrier(sync, index, size);
  }
  return 0;
}

TEST(TeamHooks, SyncableTeamsShareABarrierThatHolds) {
  const nxrapi_entries* hooks = team_hooks(team);
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->isSequentialNXR(), 0);
  EXPECT_EQ(hooks->getMaxThreadsDFT(), team);
  Shared shared;
  // The table stores its routines under one generic function type, so the pointer is cast back to
  // the real signature before the call.
  const auto run = reinterpret_cast<decltype(&ttl_parallel_syncable_team)>(
      hooks->ttl_parallel_syncable_team);
  EXPECT_EQ(run(team, syncable_body, &shared, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(shared.calls.load(), team);
  EXPECT_EQ(shared.wrong.load(), 0);
}

TEST(TeamHooks, PlainTeamsRunEveryIndexOnItsOwnThread) {
  const nxrapi_entries* hooks = team_hooks(team);
  std::mutex lock;
  std::set<int> indices;
  std::set<std::thread::id> threads;
  struct Context {
    std::mutex* lock;
    std::set<int>* indices;
    std::set<std::thread::id>* threads;
  } context{&lock, &indices, &threads};
  const auto run = reinterpret_cast<decltype(&ttl_parallel_team)>(hooks->ttl_parallel_team);
  const int status = run(
      8,
      [](int index, int size, void* a, void*, void*, void*) {
        auto& c = *static_cast<Context*>(a);
        std::lock_guard<std::mutex> hold(*c.lock);
        c.indices->insert(index);
        // Ids stay distinct although the bodies take turns on the lock, since the threads are
        // joined only after the whole team was started and an id is not reused before its join.
        c.threads->insert(std::this_thread::get_id());
        // Each thread checks the reduced team size; a thread that saw 8 would return 3 and fail
        // the status check.
        return size == team ? 0 : 3;
      },
      &context, nullptr, nullptr, nullptr);
  EXPECT_EQ(status, 0) << "a team asked for 8 threads is held to the table's 4";
  EXPECT_EQ(indices, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(threads.size(), std::size_t(team));
}

// Tables built by other tests in this process must not affect a descriptor that was never pointed
// at one.
TEST(TeamHooks, TheLibrarysOwnHooksStaySequential) {
  dfti_descriptor* descriptor = nullptr;
  ASSERT_EQ(DftiCreateDescriptor(&descriptor, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, 1, 8L), 0);
  EXPECT_EQ(descriptor->threading->isSequentialNXR(), 1);
  EXPECT_EQ(descriptor->threading->getMaxThreadsDFT(), 1);
  DftiFreeDescriptor(&descriptor);
}

}  // namespace
}  // namespace nxr::test
