// Spin locks, cleanup registries and finalisation across threads, one-time
// detection under contention, and the instrumentation hook found directly
// or through the offload runtime's sink loader (a test stand-in).
#include "kit/subprocess.h"
#include "probe.h"
#include "service/service.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sink_call {
  std::string file, library, search_path;
  int flags;
};
// The list covers the whole process and is compared by its full size, so each inspector case needs
// a process of its own.
const std::vector<sink_call>& sink_loader_calls();
void sink_loader_plant_answer(int answer);

// Counts the yields the library's locks make; the test program's definition
// takes the place of the C library's for the library too.
std::atomic<int> yields{0};
// C linkage gives it the plain symbol name that the library's calls resolve to.
extern "C" int sched_yield(void) {
  yields.fetch_add(1);
  // Goes straight to the kernel, because calling sched_yield here would call this function again.
  return int(syscall(SYS_sched_yield));
}

namespace {

using nxr::test::child_passed;
using nxr::test::is_child;
using nxr::test::run_child_test;

// The lock is a plain int, 0 when free and 1 when held. Trylock returns 1 when it took the lock,
// and 0 without changing the word when it was already held.
TEST(SpinLock, TryLockOnHeldLock) {
  int lock = 0;
  EXPECT_EQ(nxr_serv_trylock(&lock), 1);
  EXPECT_EQ(lock, 1);
  EXPECT_EQ(nxr_serv_trylock(&lock), 0);
  EXPECT_EQ(lock, 1);
  nxr_serv_unlock(&lock);
  EXPECT_EQ(lock, 0);
  // The counter belongs to the whole process, so only the difference from this value means
  // anything.
  const int before = yields.load();
  EXPECT_EQ(nxr_serv_lock(&lock), 1);
  EXPECT_EQ(yields.load(), before) << "an uncontended lock never yields";
  nxr_serv_unlock(&lock);
}

TEST(SpinLock, MutualExclusionAcrossThreads) {
  int lock = 0;
  long counter = 0;  // deliberately not atomic: only the lock protects it
  constexpr int threads = 4, rounds = 200000;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int round = 0; round < rounds; ++round) {
        nxr_serv_lock(&lock);
        // A read followed by a write: if two threads were inside at once, updates would be lost
        // and the sum would fall short of 4 * 200000 = 800000.
        counter = counter + 1;
        nxr_serv_unlock(&lock);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(counter, long(threads) * rounds);
  EXPECT_EQ(lock, 0);
}

TEST(SpinLock, LongHoldMakesTheWaiterYield) {
  int lock = 0;
  nxr_serv_lock(&lock);
  // Taken while this thread holds the lock and before the waiter starts, so a later change comes
  // from the waiter's attempts.
  const int before = yields.load();
  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    nxr_serv_lock(&lock);
    // Set while the waiter holds the lock, so it cannot become true before the main thread
    // unlocks.
    acquired = true;
    nxr_serv_unlock(&lock);
  });
  // Held until the waiter has used up its spinning tries and yields.
  while (yields.load() == before) std::this_thread::sleep_for(std::chrono::microseconds(50));
  // Must be checked before the unlock; afterwards the waiter may already have set it.
  EXPECT_FALSE(acquired.load());
  nxr_serv_unlock(&lock);
  waiter.join();
  EXPECT_TRUE(acquired.load());
}

// The call returns the value found in the target, and the exchange took place only if that equals
// the expected one. First &a is found and replaced by &b; then the stale &c does not match, so &b
// is returned and stays.
TEST(SpinLock, CompareExchange) {
  int a = 0, b = 0, c = 0;
  void* target = &a;
  void* expected = &a;
  void* desired = &b;
  EXPECT_EQ(nxr_serv_cmpxchg(&target, &expected, &desired), &a);
  EXPECT_EQ(target, &b);
  void* stale = &c;
  EXPECT_EQ(nxr_serv_cmpxchg(&target, &stale, &desired), &b);
  EXPECT_EQ(target, &b);
}

// ---- Registries and finalisation (fresh processes) ------------------------

std::mutex order_mutex;
std::string order;
// Cleanup callback that appends its text. The mutex is there because callbacks run on whichever
// thread finalises.
void mark(void* text) {
  std::lock_guard<std::mutex> hold(order_mutex);
  order += static_cast<const char*>(text);
}
// Registers a further entry while the core registry is being run. The new entry is the latest one,
// so D comes directly after C and before the older A.
void register_during_run(void*) {
  mark(const_cast<char*>("C"));
  nxr_serv_core_register_cleanup(mark, const_cast<char*>("D"));
}
void do_nothing(void*) {}
std::atomic<int> exit_code_seen{0};
// Returns instead of ending the process, so the test can look at the code afterwards.
void remember_exit(int code) { exit_code_seen = code; }

// Runs only in a child process, because finalisation happens once per process and would use up the
// registries for other tests.
TEST(Finalize, ChildReverseOrderOnce) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  ASSERT_EQ(nxr_serv_core_register_cleanup(mark, const_cast<char*>("A")), 0);
  ASSERT_EQ(nxr_serv_core_register_cleanup(register_during_run, nullptr), 0);
  ASSERT_EQ(nxr_serv_core_register_cleanup(mark, const_cast<char*>("B")), 0);
  ASSERT_EQ(nxr_serv_thr_register_cleanup(mark, const_cast<char*>("T")), 0);
  // Two threads finalise at once; the registries run once, thread layer
  // first, each last-registered-first, and a registration made while the
  // core registry runs is run in the same pass.
  std::thread first(nxr_serv_finalize), second(nxr_serv_finalize);
  first.join();
  second.join();
  // T comes from the thread layer. The core entries follow in reverse: B, then C, which registers
  // D, then D, and last A.
  EXPECT_EQ(order, "TBCDA");
  nxr_serv_finalize();
  EXPECT_EQ(order, "TBCDA");
}

// Starts the child test in a fresh process. The name is a plain string, so renaming the child test
// means changing it here too.
TEST(Finalize, ReverseOrderOnce) {
  EXPECT_TRUE(child_passed(run_child_test("Finalize.ChildReverseOrderOnce"),
                           "Finalize.ChildReverseOrderOnce"));
}

TEST(Registries, ChildConcurrentRegistrationAndOverflow) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_set_exit_handler(remember_exit);
  // Static storage starts zeroed, so the second byte of each name is already its terminator. The
  // names must also outlive the workers, as the registry uses them later.
  static char names[8][2];
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    names[t][0] = char('a' + t);
    // Takes t by value, because the loop changes it while the thread runs.
    workers.emplace_back([t] { EXPECT_EQ(nxr_serv_thr_register_cleanup(mark, names[t]), 0); });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(exit_code_seen.load(), 0);
  // The eight workers have filled the registry, so this ninth entry goes to the handler with code
  // 3.
  nxr_serv_thr_register_cleanup(mark, const_cast<char*>("!"));
  EXPECT_EQ(exit_code_seen.load(), 3);
  nxr_serv_thr_cleanup();
  // Eight characters with each letter found means that no entry was lost or doubled and the
  // refused one was not run. The order is left open, since it depends on how the threads were
  // scheduled.
  ASSERT_EQ(order.size(), 8u);
  for (int t = 0; t < 8; ++t) EXPECT_NE(order.find(char('a' + t)), std::string::npos);
}

TEST(Registries, ConcurrentRegistrationAndOverflow) {
  EXPECT_TRUE(child_passed(run_child_test("Registries.ChildConcurrentRegistrationAndOverflow"),
                           "Registries.ChildConcurrentRegistrationAndOverflow"));
}

// Looks at the exit code itself rather than at child_passed, because here the child is meant to
// end in the middle of its test.
TEST(Registries, OverflowWithoutHandlerExitsWithThree) {
  // The probe registers nothing itself; use the thread-layer registry of a
  // child test that overfills it with the default exit.
  const auto result = run_child_test("Registries.ChildOverflowExits");
  EXPECT_TRUE(result.exited());
  EXPECT_EQ(result.exit_code, 3) << nxr::test::service::describe(result);
}

TEST(Registries, ChildOverflowExits) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // Callbacks that touch nothing: the registry runs again at exit, after
  // this program's own objects are gone.
  for (int index = 0; index < 9; ++index) nxr_serv_thr_register_cleanup(do_nothing, nullptr);
  ADD_FAILURE() << "the ninth registration should have ended the process";
}

// Eight threads ask at once, and each must see the finished result even if another is still
// detecting. The expected 4 and 9 belong to the NXR_CBWR=AVX setting that the parent test passes
// in.
TEST(Detection, ChildOnceUnderContention) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  std::vector<std::thread> workers;
  std::atomic<int> agreeing{0};
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&] {
      if (nxr_serv_cpu_detect() == 4 && nxr_serv_cbwr_get(1) == 9) ++agreeing;
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(agreeing.load(), 8);
}

TEST(Detection, OnceUnderContention) {
  // The child's expected values assume a processor with AVX.
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP();
  EXPECT_TRUE(child_passed(run_child_test("Detection.ChildOnceUnderContention",
                                          {.set = {{"NXR_CBWR", "AVX"}}}),
                           "Detection.ChildOnceUnderContention"));
}

// ---- Instrumentation hook ---------------------------------------------------

const std::string inspector_dir = NXR_INSPECTOR_DIR;

struct inspector_case {
  const char* name;
  const char* vor_path;     // nullptr: unset
  const char* ld_path;      // set at run time, after the loader read its own
  int planted_answer;
  int expected;             // nxr_serv_load_inspector()
  std::vector<std::string> searched;  // search paths handed to the sink loader
};

void run_inspector_case(const inspector_case& c) {
  // Both variables are cleared first, so a null path in the row really means unset.
  unsetenv("VOR_LD_LIBRARY_PATH");
  unsetenv("LD_LIBRARY_PATH");
  if (c.vor_path) setenv("VOR_LD_LIBRARY_PATH", c.vor_path, 1);
  if (c.ld_path) setenv("LD_LIBRARY_PATH", c.ld_path, 1);
  sink_loader_plant_answer(c.planted_answer);
  // A fatal assertion leaves only this function, which is enough because its caller returns
  // straight after it.
  ASSERT_EQ(nxr_serv_load_inspector(), c.expected);
  const auto& calls = sink_loader_calls();
  ASSERT_EQ(calls.size(), c.searched.size());
  for (size_t index = 0; index < calls.size(); ++index) {
    EXPECT_EQ(calls[index].file, "libjvxnotify.so");
    EXPECT_EQ(calls[index].library, "libjvxnotify.so");
    EXPECT_EQ(calls[index].search_path, c.searched[index]);
    // The global flag is what lets the dlsym lookups below find the library's symbols through
    // RTLD_DEFAULT.
    EXPECT_EQ(calls[index].flags, RTLD_LAZY | RTLD_GLOBAL);
  }
  // Looked up by name, as the library may not be loaded; a null result is the proof that it is
  // not.
  auto* count = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "jvx_test_calls"));
  if (c.expected == 0) {
    EXPECT_EQ(nxr_serv_jvx_suppress_range, nullptr);
    EXPECT_EQ(count, nullptr) << "nothing may be loaded";
    return;
  }
  ASSERT_NE(count, nullptr);
  const int before = count();
  int lock = 0;
  nxr_serv_lock(&lock);
  nxr_serv_unlock(&lock);
  // One lock and unlock pair makes exactly one suppression call.
  EXPECT_EQ(count(), before + 1);
  auto* last = reinterpret_cast<void (*)(int*, void**)>(dlsym(RTLD_DEFAULT, "jvx_test_last"));
  int arguments[3];
  // Starts as a non-null value, so the null checked at the end must have been written by the call.
  void* address = &lock;
  last(arguments, &address);
  EXPECT_EQ(arguments[0], 1);
  EXPECT_EQ(arguments[1], 255);
  // This is the hook's fourth parameter; the third is the address, which is returned separately.
  EXPECT_EQ(arguments[2], 0);
  EXPECT_EQ(address, nullptr);
}

const std::string elsewhere = "/nonexistent";
// The VOR path is tried first and the LD path second, stopping at the first success. With
// "/nonexistent" first, both are searched; with a refusing loader both are searched as well and
// the result is 0. With neither path set the loader is not called.
const inspector_case inspector_cases[] = {
    {"absent", nullptr, nullptr, 0, 0, {}},
    {"through_vor_path", NXR_INSPECTOR_DIR, nullptr, 0, 1, {inspector_dir}},
    {"through_ld_path", nullptr, NXR_INSPECTOR_DIR, 0, 1, {inspector_dir}},
    {"vor_path_then_ld_path", "/nonexistent", NXR_INSPECTOR_DIR, 0, 1,
     {elsewhere, inspector_dir}},
    {"loader_refuses", NXR_INSPECTOR_DIR, NXR_INSPECTOR_DIR, 5, 0,
     {inspector_dir, inspector_dir}},
};

TEST(Inspector, ChildCase) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // The parent picks the row through this variable, so that one child test serves the whole table.
  const char* name = std::getenv("NXR_INSPECTOR_CASE");
  ASSERT_NE(name, nullptr);
  for (const auto& c : inspector_cases) {
    if (std::string(name) == c.name) return run_inspector_case(c);
  }
  FAIL() << "unknown case " << name;
}

// The path variables are removed from the child's environment before it starts. Otherwise the
// system loader could find the library by itself, and the sink loader would not be asked.
TEST(Inspector, FoundDirectlyOrThroughTheSinkLoader) {
  for (const auto& c : inspector_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(child_passed(run_child_test("Inspector.ChildCase",
                                            {.set = {{"NXR_INSPECTOR_CASE", c.name}},
                                             .unset = {"VOR_LD_LIBRARY_PATH", "LD_LIBRARY_PATH"}}),
                             "Inspector.ChildCase"));
  }
}

TEST(Inspector, ChildFoundAtStart) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // The loader's own search found the library: the sink loader is not asked.
  EXPECT_EQ(nxr_serv_load_inspector(), 1);
  EXPECT_TRUE(sink_loader_calls().empty());
  EXPECT_NE(nxr_serv_jvx_suppress_range, nullptr);
  EXPECT_EQ(nxr_serv_libc_is_static(), 0);
}

// Here the path is in place when the child starts, which is when the system loader reads it. The
// cases above set it later, from inside the running process.
TEST(Inspector, FoundAtStartThroughLibraryPath) {
  EXPECT_TRUE(child_passed(
      run_child_test("Inspector.ChildFoundAtStart", {.set = {{"LD_LIBRARY_PATH", inspector_dir}}}),
      "Inspector.ChildFoundAtStart"));
}

}  // namespace
