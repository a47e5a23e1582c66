// Topology, cache sizes, timers and clock frequency, checked against what
// "/proc/cpuinfo", sysconf and the kernel say about the running machine.
// Settings that are read once per process are tested in child processes.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/subprocess.h"
#include "service/brand_frequency.h"
#include "service/machine.h"

namespace {

using nxr::test::child_passed;
using nxr::test::is_child;
using nxr::test::run_child_test;

// Zero and -1 mark lines that were not found, which is usual for virtual machines. The set keeps
// distinct package numbers, so its size is the number of sockets however often each number is
// repeated.
struct CpuinfoCounts {
  int processors = 0;
  std::set<int> physical_ids;
  int cores = -1;
  int siblings = -1;
  double megahertz = 0;
};

CpuinfoCounts read_cpuinfo() {
  CpuinfoCounts counts;
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  auto value = [&] { return line.substr(line.find(':') + 1); };
  while (std::getline(in, line)) {
    // The processor count doubles as a position: cores and siblings are taken only while it is 1,
    // that is from the first processor's block. This relies on the "processor" line opening each
    // block.
    if (line.rfind("processor", 0) == 0) ++counts.processors;
    else if (line.rfind("physical id", 0) == 0) counts.physical_ids.insert(std::stoi(value()));
    else if (counts.processors == 1 && line.rfind("cpu cores", 0) == 0) counts.cores = std::stoi(value());
    else if (counts.processors == 1 && line.rfind("siblings", 0) == 0) counts.siblings = std::stoi(value());
    else if (counts.megahertz == 0 && line.rfind("cpu MHz", 0) == 0) counts.megahertz = std::stod(value());
  }
  return counts;
}

// What the counts must be when "/proc/cpuinfo" is consistent.
void expect_machine_counts() {
  // Without hyper-threading 2 sockets of 8 cores give 16 processors and 8 siblings; with it they
  // give 32 processors and 16 siblings. Any other relation is treated as inconsistent. The skip
  // below returns from this helper only, so the calling test carries on with its own checks.
  CpuinfoCounts info = read_cpuinfo();
  int sockets = static_cast<int>(info.physical_ids.size());
  bool consistent = info.processors > 0 && sockets > 0 && info.cores > 0 && info.siblings > 0 &&
                    ((sockets * info.cores == info.processors && info.cores == info.siblings) ||
                     (sockets * info.siblings == info.processors && info.cores != info.siblings));
  if (!consistent) GTEST_SKIP() << "/proc/cpuinfo does not describe the packages consistently";
  EXPECT_EQ(nxr_serv_get_nlogicalcores(), info.processors);
  EXPECT_EQ(nxr_serv_get_nlogicalcores(), sysconf(_SC_NPROCESSORS_CONF));
  EXPECT_EQ(nxr_serv_get_ncpus(), sockets);
  EXPECT_EQ(nxr_serv_get_ncorespercpu(), info.cores);
  EXPECT_EQ(nxr_serv_get_ht(), info.cores != info.siblings ? 1 : 0);
}

TEST(Topology, MatchesProcCpuinfo) {
  expect_machine_counts();
  // These bounds are still checked when the helper has skipped its comparison.
  EXPECT_GE(nxr_serv_get_nlogicalcores(), 1);
  EXPECT_GE(nxr_serv_get_ncpus(), 1);
}

TEST(Topology, ChildRestrictedAffinity) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  cpu_set_t allowed, before, after;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&allowed);
  int first = -1;
  // Takes the first processor already allowed instead of processor 0, which a container or cpuset
  // may have excluded.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &allowed);
      first = cpu;
      break;
    }
  }
  ASSERT_GE(first, 0);
  // The pinning has to come before the first topology call in this process, so that detection
  // starts from the restricted mask.
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  // Pinned to one processor, the detection still reports the machine, and
  // leaves the thread where it was.
  expect_machine_counts();
  ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&after, &allowed));
}

TEST(Topology, DetectionRestoresAffinityAndKeepsMachineCounts) {
  auto run = run_child_test("Topology.ChildRestrictedAffinity");
  EXPECT_TRUE(child_passed(run, "Topology.ChildRestrictedAffinity")) << run.out << run.err;
}

TEST(Topology, ChildConcurrentFirstCalls) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  constexpr int threads = 8;
  std::vector<std::array<int, 4>> answers(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // A fresh process lets the threads race for the very first detection. Each writes only its own
    // element of a vector that is not resized, so the answers need no lock.
    workers.emplace_back([&answers, t] {
      answers[t] = {nxr_serv_get_nlogicalcores(), nxr_serv_get_ncpus(),
                    nxr_serv_get_ncorespercpu(), nxr_serv_get_ht()};
    });
  }
  for (auto& worker : workers) worker.join();
  for (int t = 1; t < threads; ++t) EXPECT_EQ(answers[t], answers[0]);
  EXPECT_GE(answers[0][0], 1);
}

TEST(Topology, ConcurrentFirstCallsAgree) {
  auto run = run_child_test("Topology.ChildConcurrentFirstCalls");
  EXPECT_TRUE(child_passed(run, "Topology.ChildConcurrentFirstCalls")) << run.out << run.err;
}

// The data and unified caches of processor 0 as the kernel lists them (its
// own reading of the processor's cache leaves), in bytes, lowest level
// first; empty where the kernel offers no such listing.
static std::vector<long> kernel_cache_sizes() {
  std::vector<long> sizes;
  // The listing ends at the first index without files. With a usual layout of L1 data, L1
  // instruction, L2 and L3, dropping the instruction cache leaves exactly the levels 1, 2 and 3 in
  // order.
  for (int index = 0;; ++index) {
    const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
    std::ifstream type_file(dir + "/type"), size_file(dir + "/size");
    if (!type_file || !size_file) break;
    std::string type, size;
    type_file >> type;
    size_file >> size;
    if (type == "Instruction") continue;
    // The conversion stops at the unit letter, which is then applied as a shift: "32K" gives 32 <<
    // 10 = 32768.
    long bytes = std::atol(size.c_str());
    if (!size.empty() && size.back() == 'K') bytes <<= 10;
    if (!size.empty() && size.back() == 'M') bytes <<= 20;
    sizes.push_back(bytes);
  }
  return sizes;
}

// The kernel's listing where it has one: glibc's sysconf derives the
// last-level size on some processors from other leaves (on an AMD EPYC with
// one 32 MiB L3 it answers 256 MiB), while the table reads the cache leaves
// themselves.
TEST(CacheSizes, MatchTheKernelsListing) {
  std::vector<long> listed = kernel_cache_sizes();
  if (listed.empty())
    listed = {sysconf(_SC_LEVEL1_DCACHE_SIZE), sysconf(_SC_LEVEL2_CACHE_SIZE),
              sysconf(_SC_LEVEL3_CACHE_SIZE)};
  // Levels that aren't listed stay 0, and the count below stops at the first entry that isn't
  // positive, which also covers a -1 from sysconf.
  long reported[4] = {0, 0, 0, 0};
  for (size_t level = 0; level < listed.size() && level < 4; ++level) reported[level] = listed[level];
  int64_t table[5];
  nxr_serv_cache_info(table);
  int known = 0;
  while (known < 3 && reported[known] > 0) ++known;
  if (known == 0) GTEST_SKIP() << "neither the kernel nor sysconf reports cache sizes";
  // Entry 0 of the table is the number of levels and the sizes follow from entry 1. More levels
  // than the three compared here are allowed.
  ASSERT_GE(table[0], known);
  for (int level = 1; level <= known; ++level) {
    EXPECT_EQ(table[level], reported[level - 1]) << "level " << level;
    EXPECT_EQ(nxr_serv_get_cache_size(level), static_cast<uint64_t>(reported[level - 1]));
  }
  // Level 0 asks for the last level, so with three levels it equals table[3]. A level that doesn't
  // exist answers with all bits set, not with 0.
  EXPECT_EQ(nxr_serv_get_cache_size(0), static_cast<uint64_t>(table[table[0]]));
  EXPECT_EQ(nxr_serv_get_cache_size(static_cast<int>(table[0]) + 1), ~uint64_t{0});
  EXPECT_EQ(nxr_serv_get_cache_size(-1), ~uint64_t{0});
  EXPECT_EQ(nxr_serv_get_cache_size(5), ~uint64_t{0});
}

TEST(CacheSizes, ChildCompatibleBranch) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  int64_t table[5];
  nxr_serv_cache_info(table);
  EXPECT_EQ(table[0], 2);
  EXPECT_EQ(table[1], 32768);
  EXPECT_EQ(table[2], 262144);
  // The two interfaces mark a missing level differently: the table holds 0, while the size query
  // below returns all bits set.
  EXPECT_EQ(table[3], 0);
  EXPECT_EQ(nxr_serv_get_cache_size(0), 262144u);
  EXPECT_EQ(nxr_serv_get_cache_size(3), ~uint64_t{0});
}

TEST(CacheSizes, ChildAvx2Branch) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // This branch has three levels, and its last one is fixed at 4 MiB whatever the running
  // processor has.
  EXPECT_EQ(nxr_serv_get_cache_size(3), 4194304u);
  EXPECT_EQ(nxr_serv_get_cache_size(0), 4194304u);
  EXPECT_EQ(nxr_serv_get_cache_size(4), ~uint64_t{0});
}

TEST(CacheSizes, ReproducibilityBranchesFixTheSizes) {
  auto compatible = run_child_test("CacheSizes.ChildCompatibleBranch",
                                   {.set = {{"NXR_CBWR", "COMPATIBLE"}}});
  EXPECT_TRUE(child_passed(compatible, "CacheSizes.ChildCompatibleBranch")) << compatible.out;
  auto avx2 = run_child_test("CacheSizes.ChildAvx2Branch", {.set = {{"NXR_CBWR", "AVX2"}}});
  EXPECT_TRUE(child_passed(avx2, "CacheSizes.ChildAvx2Branch")) << avx2.out;
}

TEST(Timers, CounterAndSecondsFollowTheClock) {
  uint64_t stored = 0;
  uint64_t first = nxr_serv_get_cpu_clocks(&stored);
  EXPECT_EQ(stored, first);
  uint64_t second = nxr_serv_get_cpu_clocks(nullptr);
  EXPECT_GT(second, first);

  double frequency = nxr_serv_get_clocks_frequency();
  ASSERT_TRUE(std::isfinite(frequency));
  ASSERT_GT(frequency, 0.0);
  // Exact equality of two doubles is deliberate: a second calibration would hardly give the same
  // bits, so the value must be a stored one.
  EXPECT_EQ(nxr_serv_get_clocks_frequency(), frequency) << "calibrated once";

  // The wall clock is read outside both library readings, so its interval encloses the measured
  // one. For a sleep of 300 ms the 2 percent tolerance is about 6 ms and must absorb that
  // difference too.
  auto wall_start = std::chrono::steady_clock::now();
  double start = nxr_serv_dsecnd();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  double elapsed = nxr_serv_dsecnd() - start;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  EXPECT_NEAR(elapsed, wall, 0.02 * wall);
  // The tolerance grows with the reading: one second plus a millionth of it, so 2 seconds at a
  // reading of 1000000.
  EXPECT_NEAR(nxr_serv_second(), nxr_serv_dsecnd(), 1e-6 * nxr_serv_dsecnd() + 1.0);
}

TEST(Timers, CounterFrequencyMatchesKernelFigure) {
  CpuinfoCounts info = read_cpuinfo();
  if (info.megahertz <= 0) GTEST_SKIP() << "no cpu MHz line";
  // The kernel reports the counter's rate where the counter is invariant;
  // elsewhere it is at least the same order.
  EXPECT_NEAR(nxr_serv_get_clocks_frequency(), info.megahertz * 1e-3, 0.25 * info.megahertz * 1e-3);
}

TEST(ClockFrequency, NominalFromBrandOrCpuinfo) {
  // The zeros remain when the processor doesn't offer the leaf, and the expectation then moves on
  // to "/proc/cpuinfo".
  unsigned char tail[16] = {};
  if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
    unsigned words[4];
    // This leaf returns the last 16 of the 48 characters of the brand string. Copying the
    // registers in the order a, b, c, d restores the text.
    __cpuid(0x80000004, words[0], words[1], words[2], words[3]);
    std::memcpy(tail, words, sizeof tail);
  }
  double nominal = nxr_serv_get_max_cpu_frequency();
  double from_brand = nxr::service::brand_tail_frequency(tail);
  CpuinfoCounts info = read_cpuinfo();
  if (from_brand > 0) {
    EXPECT_EQ(nominal, from_brand);
  } else if (info.megahertz > 0) {
    EXPECT_DOUBLE_EQ(nominal, info.megahertz * 0.001);
  }
  double measured = nxr_serv_get_cpu_frequency();
  EXPECT_TRUE(std::isfinite(measured));
  // One dependent decrement per clock: the core clock, whatever turbo or
  // power state it runs at, lies within these bounds of the nominal one.
  EXPECT_GT(measured, 0.25 * nominal);
  EXPECT_LT(measured, 4.0 * nominal);
}

TEST(ClockFrequency, BrandStringRules) {
  struct Case {
    const char* tail;
    double ghz;
  };
  // Results are in GHz, so 3400MHz gives 3.4 and 1.20THz gives 1200. In the accepted cases the
  // number fills the four characters directly before the unit; a three-character number or a space
  // before the unit gives 0.
  const Case cases[] = {
      {"0 CPU @ 2.60GHz\0", 2.6},  {"CPU  3400MHz    ", 3.4},  {"    @ 1.20THz   ", 1200.0},
      {"E5-2670 @ 3.0GHz", 0.0},   {"Virtual Processo", 0.0},  {"  @ 2.60 GHz    ", 0.0},
      {"\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 0.0}, {"x 0.00GHz       ", 0.0},
  };
  for (const Case& c : cases) {
    unsigned char tail[16];
    // Each literal supplies at least 16 bytes, counting its terminator where the visible text is
    // shorter. A new case has to keep to this or the copy reads past its end.
    std::memcpy(tail, c.tail, 16);
    EXPECT_DOUBLE_EQ(nxr::service::brand_tail_frequency(tail), c.ghz) << '"' << c.tail << '"';
  }
  std::FILE* text = std::tmpfile();
  std::fputs("processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2096.032\ncpu MHz : 9\n", text);
  // The stream must go back to the start, since the parser reads from the current position. The
  // first "cpu MHz" line counts and the later 9 is ignored: 2096.032 MHz becomes 2.096032 GHz.
  std::rewind(text);
  EXPECT_DOUBLE_EQ(nxr::service::cpuinfo_frequency(text), 2.096032);
  std::fclose(text);
}

// The time-stamp counter made to stand still: every rdtsc and rdtscp traps
// and is emulated as answering 0.
void frozen_counter(int, siginfo_t*, void* raw) {
  // The handler edits the saved registers, and the kernel loads them again when it returns. Moving
  // the instruction pointer past the trapped instruction is what prevents the same trap from
  // repeating forever.
  auto* context = static_cast<ucontext_t*>(raw);
  auto* instruction = reinterpret_cast<unsigned char*>(context->uc_mcontext.gregs[REG_RIP]);
  if (instruction[0] == 0x0f && instruction[1] == 0x31) {
    context->uc_mcontext.gregs[REG_RIP] += 2;
  } else if (instruction[0] == 0x0f && instruction[1] == 0x01 && instruction[2] == 0xf9) {
    // rdtscp is three bytes long, against two for rdtsc, and also writes a processor identifier to
    // ECX, so that register has to be answered as well.
    context->uc_mcontext.gregs[REG_RIP] += 3;
    context->uc_mcontext.gregs[REG_RCX] = 0;
  } else {
    // For any other fault the default action is restored and the faulting instruction runs again,
    // so a genuine crash ends the child instead of looping in this handler.
    signal(SIGSEGV, SIG_DFL);
    return;
  }
  context->uc_mcontext.gregs[REG_RAX] = 0;
  context->uc_mcontext.gregs[REG_RDX] = 0;
}

TEST(ClockFrequency, ChildFrozenCounter) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  // Hide "/proc/cpuinfo" where the kernel lets us, so that the fallback
  // reaches the measurement of the core clock.
  if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
    mount("/dev/null", "/proc/cpuinfo", nullptr, MS_BIND, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = frozen_counter;
  action.sa_flags = SA_SIGINFO;
  // The handler has to be in place before the counter is made to trap, or the first reading would
  // kill the process.
  ASSERT_EQ(sigaction(SIGSEGV, &action, nullptr), 0);
  ASSERT_EQ(prctl(PR_SET_TSC, PR_TSC_SIGSEGV, 0, 0, 0), 0);
  // The emulation answers 0, so any other value means that the real counter was read and nothing
  // is frozen.
  if (nxr_serv_get_cpu_clocks(nullptr) != 0) {
    GTEST_SKIP() << "this kernel (or its hypervisor) does not trap the time-stamp counter";
  }
  // A frozen counter shows no ticks over any interval, so a plain ratio would give zero or a value
  // that isn't finite, and a loop waiting for ticks would never end. These checks demand a usable
  // figure all the same.
  double frequency = nxr_serv_get_clocks_frequency();
  EXPECT_TRUE(std::isfinite(frequency));
  EXPECT_GT(frequency, 0.0);
  double measured = nxr_serv_get_cpu_frequency();
  EXPECT_TRUE(std::isfinite(measured));
  EXPECT_GT(measured, 0.0);
  EXPECT_TRUE(std::isfinite(nxr_serv_dsecnd()));
  std::printf("frozen counter: calibrated %.3f GHz, measured %.3f GHz\n", frequency, measured);
}

TEST(ClockFrequency, FrozenCounterEndsWithAFigure) {
  // The limit of 60 turns an endless calibration loop into a reported timeout instead of a hanging
  // test run.
  auto run = run_child_test("ClockFrequency.ChildFrozenCounter", {}, 60);
  EXPECT_FALSE(run.timed_out);
  // A skipped child also exits with 0, so the skip is recognised by its line in the output and
  // passed on as a skip of this test.
  if (run.exit_code == 0 && run.out.find("[  SKIPPED ] ClockFrequency.ChildFrozenCounter") != std::string::npos) {
    GTEST_SKIP() << "the time-stamp counter cannot be frozen here";
  }
  EXPECT_TRUE(child_passed(run, "ClockFrequency.ChildFrozenCounter")) << run.out << run.err;
}

}  // namespace
