// Seconds from the time-stamp counter, calibrated once against the wall
// clock, and the processor's clock frequency. The calibration falls back to
// the nominal clock and that to a measurement of the core clock; a
// measurement asked for during the calibration times itself with the wall
// clock, so that the two never call each other.
#include <cpuid.h>
#include <sys/time.h>
#include <x86intrin.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "service/brand_frequency.h"
#include "service/machine.h"

namespace {

constexpr long loop_decrements = 1000000;
// Wall-clock time over which the core clock is measured when the counter
// cannot be used, and the bound on the loops spent waiting for it.
constexpr double wall_measurement_seconds = 0.02;
constexpr int wall_measurement_loops = 2000;
// Tries of the counter-timed measurement before it gives way to the wall
// clock (a counter that jumps backwards between processors).
constexpr int counter_measurement_tries = 100;
// Bound on the wait for the wall-clock second to change.
constexpr double calibration_wait_limit = 2.0;
constexpr long calibration_spin_limit = 100000000;
// Last resort when even the wall clock stands still: any positive figure
// keeps the timers finite.
constexpr double conventional_ghz = 1.0;

// -1.0 until calibrated; first callers may calibrate concurrently and the
// last store wins.
std::atomic<double> nxr_clocks_freq{-1.0};
thread_local bool calibrating = false;

inline void serialise() {
  unsigned a, b, c, d;
  __cpuid(0, a, b, c, d);
  asm volatile("" ::"r"(a), "r"(b), "r"(c), "r"(d));
}

// One thousand dependent decrements per round; the loop instruction pair
// retires at one per clock, which is what makes the count a clock measure.
inline void count_down() {
  for (int round = 0; round < 1000; ++round) {
    long count = 1000;
    asm volatile("1: dec %0\n\tjnz 1b" : "+r"(count));
  }
}

double wall_seconds() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return now.tv_sec + now.tv_usec / 1000000.0;
}

// Core clock from loops timed by the wall clock.
double wall_clock_rate() {
  double start = wall_seconds();
  for (int loops = 1; loops <= wall_measurement_loops; ++loops) {
    serialise();
    count_down();
    double elapsed = wall_seconds() - start;
    if (elapsed >= wall_measurement_seconds) return loops * (loop_decrements / elapsed) * 1e-9;
  }
  return conventional_ghz;
}

double calibrate() {
  std::time_t second = std::time(nullptr);
  uint64_t counter_start = nxr_serv_get_cpu_clocks(nullptr);
  double wall_start = wall_seconds();
  // Bounded by a count too: neither clock may be trusted to move.
  for (long spins = 0; spins < calibration_spin_limit &&
                       std::difftime(std::time(nullptr), second) < 0.005 &&
                       wall_seconds() - wall_start < calibration_wait_limit;
       ++spins) {
  }
  uint64_t counter_end = nxr_serv_get_cpu_clocks(nullptr);
  double elapsed = wall_seconds() - wall_start;
  if (elapsed < 0.0001 || counter_end == counter_start) {
    calibrating = true;
    double nominal = nxr_serv_get_max_cpu_frequency();
    calibrating = false;
    return nominal > 0 ? nominal : conventional_ghz;
  }
  return static_cast<double>(counter_end - counter_start) / elapsed * 1e-9;
}

}  // namespace

extern "C" {

// Not exported: the loop the frequency measurement times.
void fixedloop(int) {
  serialise();
  count_down();
}

NXR_EXPORT uint64_t nxr_serv_get_cpu_clocks(uint64_t* clocks) {
  serialise();
  uint64_t value = __rdtsc();
  if (clocks) *clocks = value;
  return value;
}

NXR_EXPORT double nxr_serv_get_clocks_frequency() {
  double frequency = nxr_clocks_freq.load(std::memory_order_relaxed);
  if (frequency != -1.0) return frequency;
  frequency = calibrate();
  nxr_clocks_freq.store(frequency, std::memory_order_relaxed);
  return frequency;
}

NXR_EXPORT double nxr_serv_dsecnd() {
  double frequency = nxr_serv_get_clocks_frequency();
  return static_cast<double>(nxr_serv_get_cpu_clocks(nullptr)) / (frequency / 1e-9);
}

NXR_EXPORT float nxr_serv_second() { return static_cast<float>(nxr_serv_dsecnd()); }

NXR_EXPORT double nxr_serv_get_max_cpu_frequency() {
  unsigned char tail[16] = {};
  if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
    unsigned words[4];
    __cpuid(0x80000004, words[0], words[1], words[2], words[3]);
    for (int i = 0; i < 16; ++i) tail[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
  }
  double ghz = nxr::service::brand_tail_frequency(tail);
  if (ghz > 0) return ghz;
  if (std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r")) {
    ghz = nxr::service::cpuinfo_frequency(cpuinfo);
    std::fclose(cpuinfo);
    if (ghz > 0) return ghz;
  }
  return nxr_serv_get_cpu_frequency();
}

NXR_EXPORT double nxr_serv_get_cpu_frequency() {
  if (calibrating) return wall_clock_rate();
  for (int attempt = 0; attempt < counter_measurement_tries; ++attempt) {
    double t0 = nxr_serv_dsecnd();
    fixedloop(0);
    double t1 = nxr_serv_dsecnd();
    serialise();
    count_down();
    double t2 = nxr_serv_dsecnd();
    fixedloop(0);
    double t3 = nxr_serv_dsecnd();
    double shortest = std::min({t1 - t0, t2 - t1, t3 - t2});
    if (shortest < 0) continue;
    // A counter that stands still gives no duration at all.
    if (shortest == 0) break;
    return loop_decrements / shortest * 1e-9;
  }
  return wall_clock_rate();
}

}  // extern "C"
