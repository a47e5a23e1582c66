// Packages, cores and logical processors. The calling thread is pinned to
// each allowed processor in turn to read its initial APIC ID there, whose
// bit fields give the package and core; "/proc/cpuinfo" then overrides the
// counts when its own numbers are consistent. Runs once per process and
// restores the caller's affinity.
#include <cpuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "service/machine.h"
#include "service/memory.h"
#include "service/service.h"

namespace {

// Counts the machine's packages, cores and logical processors on first use and answers later
// queries from atomics. Each exported getter calls detect, which takes a lock, reads the thread
// settings, lets pin_and_count sample the processors and lets cross_check replace the result, then
// publishes the totals. The working masks and lists are static, so they rely on detect holding
// env_read_lock. Clearing threads_env_not_read comes last, since a reader that sees 0 skips the
// lock and loads the totals directly.
constexpr int mask_bytes = 1024;
// One candidate per bit of the affinity mask: 1024 bytes times 8. pin_and_count caps its loop
// here, which keeps single[j / 8] inside the array, so change both constants together.
constexpr int max_candidates = 8192;
constexpr int max_distinct = 4096;

std::atomic<int> threads_env_not_read{1};
int env_read_lock = 0;
int affinity_mask_length = 0;

std::atomic<int> logical_cores{1};
std::atomic<int> physical_cores{1};
std::atomic<int> cpu_packages{1};
std::atomic<int> cores_per_package{1};
std::atomic<int> hyper_threading{0};

struct ProcessorCounts {
  int logical_per_package;
  int cores_per_package;
};

// Leaf 1 must exist before counts_here asks for it. When this is false, counts_here reports one
// logical processor and one core per package, so every distinct APIC ID is taken as a package of
// its own.
bool makers_processor() {
  return __get_cpuid_max(0, nullptr) >= 1 && nxr_serv_corvane_cpu_true();
}

// Read on the processor the thread runs on now.
ProcessorCounts counts_here(bool maker, unsigned* apic) {
  unsigned a, b, c, d;
  __cpuid(1, a, b, c, d);
  // The initial APIC ID is the top byte of EBX, so it never exceeds 255 and the fields cut from it
  // fit the byte arrays.
  if (apic) *apic = b >> 24;
  bool htt = maker && (d & (1u << 28));
  ProcessorCounts counts{1, 1};
  if (htt) {
    counts.logical_per_package = (b >> 16) & 0xff;
    if (__get_cpuid_max(0, nullptr) >= 4) {
      __cpuid_count(4, 0, a, b, c, d);
      // The six-bit field holds the number of core IDs minus one, so the result lies between 1 and
      // 64 and can be used as a divisor.
      counts.cores_per_package = static_cast<int>(a >> 26) + 1;
    }
  }
  return counts;
}

// Number of bits needed to write the low 16 bits of value: 0 gives 0, 1 gives 1, 7 gives 3.
// Callers pass a count minus one, the highest ID. Zero is handled apart because __builtin_clz is
// undefined for it.
int width(int value) {
  unsigned low = static_cast<unsigned>(value) & 0xffff;
  return low == 0 ? 0 : 32 - __builtin_clz(low);
}

// The raw system call returns the number of mask bytes the kernel wrote, which pin_and_count keeps
// as the length for setting masks. Process ID 0 means the calling thread.
long get_affinity(unsigned char* mask) {
  return syscall(SYS_sched_getaffinity, 0, mask_bytes, mask);
}

long set_affinity(const unsigned char* mask, int length) {
  return syscall(SYS_sched_setaffinity, 0, length, mask);
}

// Linear search over the values held so far; once the list has max_distinct entries, further new
// values are dropped. Only the first count entries are meaningful, so the list needs no clearing.
void append_distinct(int* list, int& count, int value) {
  for (int i = 0; i < count; ++i) {
    if (list[i] == value) return;
  }
  if (count < max_distinct) list[count++] = value;
}

int count_processor_lines() {
  std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r");
  // Without the file, every bit of the mask becomes a candidate, and processors that cannot be
  // pinned are skipped later.
  if (!cpuinfo) return max_candidates;
  char piece[512];
  int count = 0;
  while (std::fgets(piece, sizeof piece, cpuinfo)) {
    if (std::strncmp(piece, "processor", 9) == 0) ++count;
  }
  std::fclose(cpuinfo);
  return count;
}

struct Counts {
  int logical = 1;
  int physical = 1;
  int distinct_packages = 0;
};

// Pins the thread to each candidate processor; false when the probe or the
// working arrays fail (start values stand).
bool pin_and_count(int candidates, Counts& counts, int* package_list) {
  static unsigned char probe[mask_bytes];
  static unsigned char saved[mask_bytes];
  static unsigned char single[mask_bytes];
  std::memset(probe, 0, sizeof probe);
  long answer = get_affinity(probe);
  if (answer < 0) return false;
  affinity_mask_length = answer == 0 ? mask_bytes : static_cast<int>(answer);
  // Setting the mask just read shows whether affinity can be changed at all, before the thread is
  // moved anywhere.
  if (set_affinity(probe, affinity_mask_length) < 0) return false;
  std::memset(saved, 0, sizeof saved);
  get_affinity(saved);

  bool maker = makers_processor();
  ProcessorCounts caller = counts_here(maker, nullptr);
  int logical_per_core = caller.logical_per_package / caller.cores_per_package;

  int m = candidates < max_candidates ? candidates : max_candidates;
  auto* package_fields = static_cast<unsigned char*>(m > 0 ? nxr_serv_malloc(m, 64) : nullptr);
  auto* core_fields = static_cast<unsigned char*>(m > 0 ? nxr_serv_malloc(m, 64) : nullptr);
  auto* combined = static_cast<unsigned char*>(m > 0 ? nxr_serv_malloc(m, 64) : nullptr);
  if (!package_fields || !core_fields || !combined) {
    nxr_serv_free(package_fields);
    nxr_serv_free(core_fields);
    nxr_serv_free(combined);
    return false;
  }
  int entries = 0;
  for (int j = 0; j < m; ++j) {
    std::memset(single, 0, sizeof single);
    single[j / 8] = static_cast<unsigned char>(1u << (j % 8));
    // A processor the kernel refuses leaves no entry, so entries counts just those the thread was
    // pinned to.
    if (set_affinity(single, affinity_mask_length) < 0) continue;
    sleep(0);
    unsigned apic;
    ProcessorCounts here = counts_here(maker, &apic);
    int thread_bits = width(logical_per_core - 1);
    int core_bits = width(here.cores_per_package - 1);
    // Cuts the APIC ID into package, core and thread bits. With 16 logical processors and 8 cores
    // per package, thread_bits is 1 and core_bits 3, so ID 0x1b gives core field 0x0a and package
    // field 0x10. Its sibling 0x1a gives the same pair, so the two count as one physical core.
    unsigned core_field = apic & ((0xffu << thread_bits) ^ (0xffu << (thread_bits + core_bits)));
    unsigned package_field = apic & (0xffu << width(here.logical_per_package - 1));
    package_fields[entries] = static_cast<unsigned char>(package_field);
    core_fields[entries] = static_cast<unsigned char>(core_field);
    combined[entries] = static_cast<unsigned char>(package_field | core_field);
    ++entries;
    append_distinct(package_list, counts.distinct_packages, package_fields[entries - 1]);
  }
  set_affinity(saved, affinity_mask_length);
  sleep(0);

  // Distinct combined values; the values are bytes, so a 256-entry table.
  bool seen[256] = {};
  int physical = 0;
  for (int i = 0; i < entries; ++i) {
    if (!seen[combined[i]]) {
      seen[combined[i]] = true;
      ++physical;
    }
  }
  counts.physical = physical > 0 ? physical : 1;
  // No processor could be pinned: the count stays at the one processor the
  // caller runs on rather than claiming none.
  counts.logical = entries > 0 ? entries : 1;
  nxr_serv_free(package_fields);
  nxr_serv_free(core_fields);
  nxr_serv_free(combined);
  return true;
}

int number_after_colon(const char* line) {
  const char* colon = std::strchr(line, ':');
  return colon ? static_cast<int>(std::strtol(colon + 1, nullptr, 10)) : -1;
}

void cross_check(Counts& counts, int* physical_ids) {
  std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r");
  if (!cpuinfo) return;
  char line[512];
  int processors = 0, ids = 0, cores = -1, siblings = -1;
  while (std::fgets(line, sizeof line, cpuinfo)) {
    if (std::strncmp(line, "processor", 9) == 0) {
      ++processors;
    } else if (std::strncmp(line, "physical id", 11) == 0) {
      append_distinct(physical_ids, ids, number_after_colon(line));
    } else if (processors == 1) {
      if (std::strncmp(line, "cpu cores", 9) == 0) cores = number_after_colon(line);
      else if (std::strncmp(line, "siblings", 8) == 0) siblings = number_after_colon(line);
    }
  }
  std::fclose(cpuinfo);
  // Accepts the file only if its numbers multiply out. Two packages with 8 cores and 16 siblings
  // need 32 processor lines, and give 16 physical and 32 logical. With 30 lines neither product
  // matches, and the APIC counts stand.
  if (processors > 0 && ids > 0 && cores > 0 && siblings > 0 &&
      ((ids * cores == processors && cores == siblings) ||
       (ids * siblings == processors && cores != siblings))) {
    counts.physical = ids * cores;
    counts.logical = processors;
    counts.distinct_packages = ids;
  }
}

void detect() {
  if (!threads_env_not_read.load(std::memory_order_acquire)) return;
  nxr_serv_lock(&env_read_lock);
  // Tested again under the lock, because another thread may have finished the detection while this
  // one waited.
  if (threads_env_not_read.load(std::memory_order_acquire)) {
    nxr_read_threads_env();
    static int package_list[max_distinct];
    static int physical_ids[max_distinct];
    Counts counts;
    int candidates = count_processor_lines();
    if (pin_and_count(candidates, counts, package_list) && candidates > 0) {
      cross_check(counts, physical_ids);
    } else {
      counts = Counts{};
    }
    // With no package seen, each physical core counts as a package. The physical count is at least
    // 1 on every path, so the division below never meets zero.
    int packages = counts.distinct_packages > 0 ? counts.distinct_packages : counts.physical;
    logical_cores.store(counts.logical, std::memory_order_relaxed);
    physical_cores.store(counts.physical, std::memory_order_relaxed);
    cpu_packages.store(packages, std::memory_order_relaxed);
    cores_per_package.store(counts.physical / packages, std::memory_order_relaxed);
    hyper_threading.store(counts.physical != counts.logical, std::memory_order_relaxed);
    // The release store pairs with the acquire load at the top of detect. That pairing makes the
    // relaxed loads in the getters see the finished totals, so it must follow the other stores.
    threads_env_not_read.store(0, std::memory_order_release);
  }
  nxr_serv_unlock(&env_read_lock);
}

}  // namespace

extern "C" {

// Answers packages, not logical processors: two packages of 8 cores give 2.
NXR_EXPORT int nxr_serv_get_ncpus() {
  detect();
  return cpu_packages.load(std::memory_order_relaxed);
}

NXR_EXPORT int nxr_serv_get_ncorespercpu() {
  detect();
  return cores_per_package.load(std::memory_order_relaxed);
}

NXR_EXPORT int nxr_serv_get_nlogicalcores() {
  detect();
  return logical_cores.load(std::memory_order_relaxed);
}

NXR_EXPORT int nxr_serv_get_ht() {
  detect();
  return hyper_threading.load(std::memory_order_relaxed);
}

}  // extern "C"
