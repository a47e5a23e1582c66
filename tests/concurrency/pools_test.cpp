// The per-thread buffer pools under many threads: no buffer is ever handed
// to two holders at once (each holder fills its buffer with its own mark and
// finds it intact), buffers given back by other threads, threads that end
// while holding buffers, more threads than there are per-thread lock words,
// and releases of every pool on request while others work. Afterwards the
// library holds exactly what it held before.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/memory.h"
#include "team.h"

namespace nxr::test::concurrency {
namespace {

// Under ThreadSanitizer every atomic step is slow, and an exclusive hold of
// the book (1024 spin words) with many spinning waiters on a loaded machine
// takes long enough that the heaviest scenarios shrink there.
#ifdef __SANITIZE_THREAD__
constexpr bool thread_sanitizer = true;
#else
constexpr bool thread_sanitizer = false;
#endif

struct Held {
  int64_t bytes = 0;
  int32_t blocks = 0;
  bool operator==(const Held&) const = default;
};
Held held() {
  Held h;
  h.bytes = nxr_serv_mem_stat(&h.blocks);
  return h;
}

// A buffer's mark: its holder and a serial number in the first 16 bytes, and
// a byte derived from them through the rest, so that another holder's
// writes show anywhere in the buffer.
struct Marked {
  void* buffer = nullptr;
  uint64_t size = 0;
};

unsigned char mark_byte(uint64_t holder, uint64_t serial) {
  return static_cast<unsigned char>((holder * 131 + serial * 7 + 1) & 0xFF);
}

void mark(const Marked& m, uint64_t holder, uint64_t serial) {
  auto* bytes = static_cast<unsigned char*>(m.buffer);
  std::memcpy(bytes, &holder, 8);
  std::memcpy(bytes + 8, &serial, 8);
  std::memset(bytes + 16, mark_byte(holder, serial), m.size - 16);
}

bool intact(const Marked& m) {
  const auto* bytes = static_cast<const unsigned char*>(m.buffer);
  uint64_t holder, serial;
  std::memcpy(&holder, bytes, 8);
  std::memcpy(&serial, bytes + 8, 8);
  const unsigned char want = mark_byte(holder, serial);
  for (uint64_t i = 16; i < m.size; ++i)
    if (bytes[i] != want) return false;
  return true;
}

// Failures seen on worker threads, reported on the test's thread.
struct Reports {
  std::mutex lock;
  std::vector<std::string> lines;
  void add(std::string line) {
    std::lock_guard hold(lock);
    if (lines.size() < 20) lines.push_back(std::move(line));
  }
  void flush() {
    for (const auto& line : lines) ADD_FAILURE() << line;
  }
};

// A few sizes, so that slots are reused exactly, reused larger and replaced.
constexpr uint64_t sizes[] = {256, 1000, 4096, 3000, 64 * 1024, 700};

Marked take(uint64_t holder, uint64_t serial, Reports& reports) {
  Marked m;
  m.size = sizes[(holder + serial) % std::size(sizes)];
  m.buffer = nxr_serv_allocate(m.size, 64 << (serial % 3));
  if (!m.buffer) {
    reports.add("no buffer of " + std::to_string(m.size) + " bytes");
    return m;
  }
  mark(m, holder, serial);
  return m;
}

void give_back(const Marked& m, Reports& reports, const char* where) {
  if (!m.buffer) return;
  if (!intact(m)) reports.add(std::string("a buffer was written by another holder ") + where);
  nxr_serv_deallocate(m.buffer);
}

TEST(Pools, NoBufferHasTwoHoldersWhileThreadsHandThemOver) {
  nxr_serv_free_buffers();
  const Held before = held();
  constexpr int members = thread_sanitizer ? 6 : 16, rounds = thread_sanitizer ? 100 : 300;
  std::vector<std::atomic<Marked*>> handed(members);
  Reports reports;
  std::atomic<bool> done{false};
  // Releases every pool, and its own, while the others work.
  std::thread keeper([&] {
    for (int round = 0; !done.load(std::memory_order_acquire); ++round) {
      if (round % 2) nxr_serv_free_buffers();
      else nxr_serv_thread_free_buffers();
      Marked own = take(members, round, reports);
      std::this_thread::yield();
      give_back(own, reports, "in the releasing thread");
    }
  });
  run_team(members, [&](int member) {
    std::vector<Marked> kept;
    for (int round = 0; round < rounds; ++round) {
      // Several held at once, more than five now and then: the sixth comes
      // from the plain blocks and must go back as well.
      kept.push_back(take(member, round, reports));
      if (kept.size() > std::size_t(2 + round % 5)) {
        give_back(kept.front(), reports, "before its holder gave it back");
        kept.erase(kept.begin());
      }
      auto* passing = new Marked(take(member, rounds + round, reports));
      if (Marked* received = handed[(member + 1) % members].exchange(passing)) {
        give_back(*received, reports, "while it was handed over");
        delete received;
      }
    }
    for (const Marked& m : kept) give_back(m, reports, "before its holder gave it back");
  });
  done.store(true, std::memory_order_release);
  keeper.join();
  for (auto& slot : handed)
    if (Marked* left = slot.exchange(nullptr)) {
      give_back(*left, reports, "after its holder ended");
      delete left;
    }
  reports.flush();
  nxr_serv_free_buffers();
  EXPECT_EQ(held(), before) << "bytes or blocks lost or leaked";
}

// Threads end holding buffers; other threads (and this one) give them back
// later, which releases the ended threads' pools.
TEST(Pools, ThreadsEndWhileHoldingBuffers) {
  nxr_serv_free_buffers();
  const Held before = held();
  constexpr int waves = thread_sanitizer ? 2 : 6, members = thread_sanitizer ? 4 : 12;
  Reports reports;
  std::vector<Marked> outstanding;
  std::mutex outstanding_lock;
  for (int wave = 0; wave < waves; ++wave) {
    std::vector<Marked> previous;
    {
      std::lock_guard hold(outstanding_lock);
      previous.swap(outstanding);
    }
    run_team(members, [&](int member) {
      const uint64_t holder = uint64_t(wave) * members + member;
      // Gives back some of the previous wave's buffers, whose threads have
      // ended: their records are reclaimed by these calls.
      for (std::size_t i = member; i < previous.size(); i += members)
        give_back(previous[i], reports, "after its holder ended");
      Marked a = take(holder, 0, reports), b = take(holder, 1, reports),
             c = take(holder, 2, reports);
      give_back(b, reports, "before its holder gave it back");
      std::lock_guard hold(outstanding_lock);
      outstanding.push_back(a);
      outstanding.push_back(c);
    });
  }
  for (const Marked& m : outstanding) give_back(m, reports, "after its holder ended");
  reports.flush();
  nxr_serv_free_buffers();
  EXPECT_EQ(held(), before) << "bytes or blocks lost or leaked";
}

// A thread ends holding two buffers; two threads give them back at once
// while a third keeps releasing every pool. The second give-back reclaims
// the ended thread's record, after which a release may start a new
// generation and free the book's entries: the first give-back, on its way
// to the same reclaim, must not touch its entry any more.
TEST(Pools, OrphanReclaimRacesAReleaseOfEveryPool) {
  nxr_serv_free_buffers();
  const Held before = held();
  constexpr int repeats = thread_sanitizer ? 40 : 150;
  Reports reports;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    Marked first, second;
    std::thread([&] {
      first = take(uint64_t(repeat), 0, reports);
      second = take(uint64_t(repeat), 1, reports);
    }).join();
    run_team(3, [&](int member) {
      if (member == 2) {
        for (int round = 0; round < 20; ++round) nxr_serv_free_buffers();
      } else {
        give_back(member ? second : first, reports, "after its holder ended");
      }
    });
  }
  reports.flush();
  nxr_serv_free_buffers();
  EXPECT_EQ(held(), before) << "bytes or blocks lost or leaked";
}

// Thread numbers are not reused within a generation, so well over 1024
// short-lived threads reach the numbers without a lock word of their own
// (they share the book's global word) and a second segment of entries,
// while another thread walks every pool to release its unused buffers.
TEST(Pools, MoreThreadsThanLockWords) {
  if (thread_sanitizer) GTEST_SKIP() << "1120 threads take too long under ThreadSanitizer";
  nxr_serv_free_buffers();
  const Held before = held();
  constexpr int batches = 70, members = 16;  // 1120 threads
  Reports reports;
  Marked carried;  // handed from batch to batch
  std::atomic<bool> done{false};
  std::atomic<int> generations{0};
  std::thread keeper([&] {
    while (!done.load(std::memory_order_acquire)) {
      // Starts a new generation only when nothing is out, so not once
      // `carried` is: the numbers keep growing past 1024.
      nxr_serv_free_buffers();
      generations.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int batch = 0; batch < batches; ++batch) {
    std::atomic<int> turn{0};
    run_team(members, [&](int member) {
      const uint64_t holder = uint64_t(batch) * members + member;
      Marked mine = take(holder, 0, reports);
      Marked other = take(holder, 1, reports);
      give_back(mine, reports, "before its holder gave it back");
      if (turn.fetch_add(1) == 0) {
        // One member per batch swaps the carried buffer for its own.
        give_back(carried, reports, "after its holder ended");
        carried = other;
      } else {
        give_back(other, reports, "before its holder gave it back");
      }
    });
  }
  done.store(true, std::memory_order_release);
  keeper.join();
  give_back(carried, reports, "after its holder ended");
  reports.flush();
  nxr_serv_free_buffers();
  EXPECT_EQ(held(), before) << "bytes or blocks lost or leaked";
  EXPECT_GT(generations.load(), 0);
}

}  // namespace
}  // namespace nxr::test::concurrency
