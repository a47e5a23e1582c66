// Data and unified cache sizes for the size thresholds of commit and the
// backends. Under a reproducibility branch fixed sizes replace detection so
// that those decisions do not depend on the machine.
#include <cpuid.h>

#include <atomic>
#include <cstdint>

#include "service/cpu_internal.h"
#include "service/machine.h"
#include "service/service.h"

namespace {

constexpr int max_levels = 4;
// Bounds the walk of cpuid leaf 4 on a processor that never ends its list.
constexpr unsigned max_subleaves = 64;

// Number of levels, then the sizes of levels 1 to 4. Concurrent first callers
// of the fixed-size branch store the same values, hence atomics.
std::atomic<int64_t> nxr_cache_sizes[1 + max_levels];
std::atomic<int> nxr_cache_sizes_read{0};
int detect_data_caches_lock = 0;

using nxr::service::cpu::cpuid;

// Deterministic-cache-parameter leaves (leaf 4, and its twin 0x8000001D on
// processors with topology extensions): ways x partitions x line x sets of
// every data or unified cache, in the order listed.
int walk_cache_leaf(unsigned leaf, int64_t sizes[max_levels]) {
  int levels = 0;
  for (unsigned subleaf = 0; subleaf < max_subleaves && levels < max_levels; ++subleaf) {
    const auto r = cpuid(leaf, subleaf);
    unsigned type = r.eax & 0x1f;
    if (type == 0) break;
    if (type == 2) continue;  // instruction cache
    int64_t ways = (r.ebx >> 22) + 1;
    int64_t partitions = ((r.ebx >> 12) & 0x3ff) + 1;
    int64_t line = (r.ebx & 0xfff) + 1;
    int64_t sets = static_cast<int64_t>(r.ecx) + 1;
    sizes[levels++] = ways * partitions * line * sets;
  }
  return levels;
}

// Processors whose leaf 4 lists nothing describe their caches in the
// extended leaves instead; without them the thresholds would see no cache.
int walk_extended_leaves(int64_t sizes[max_levels]) {
  unsigned top = __get_cpuid_max(0x80000000, nullptr);
  if (top >= 0x8000001d && (cpuid(0x80000001, 0).ecx & (1u << 22))) {
    int levels = walk_cache_leaf(0x8000001d, sizes);
    if (levels > 0) return levels;
  }
  if (top < 0x80000006) return 0;
  int64_t legacy[3] = {
      static_cast<int64_t>(cpuid(0x80000005, 0).ecx >> 24) << 10,
      static_cast<int64_t>(cpuid(0x80000006, 0).ecx >> 16) << 10,
      static_cast<int64_t>(cpuid(0x80000006, 0).edx >> 18) << 19};
  int levels = 0;
  while (levels < 3 && legacy[levels] > 0) {
    sizes[levels] = legacy[levels];
    ++levels;
  }
  return levels;
}

void store_table(int levels, const int64_t sizes[max_levels]) {
  nxr_cache_sizes[0].store(levels, std::memory_order_relaxed);
  for (int level = 0; level < max_levels; ++level) {
    nxr_cache_sizes[1 + level].store(sizes[level], std::memory_order_relaxed);
  }
  nxr_cache_sizes_read.store(1, std::memory_order_release);
}

void fill_table() {
  if (nxr_cache_sizes_read.load(std::memory_order_acquire)) return;
  int branch = nxr_serv_cbwr_get(1);
  int64_t sizes[max_levels] = {0, 0, 0, 0};
  if (branch == 1) {
    nxr_serv_lock(&detect_data_caches_lock);
    if (!nxr_cache_sizes_read.load(std::memory_order_acquire)) {
      int levels = __get_cpuid_max(0, nullptr) >= 4 ? walk_cache_leaf(4, sizes) : 0;
      if (levels == 0) levels = walk_extended_leaves(sizes);
      store_table(levels, sizes);
    }
    nxr_serv_unlock(&detect_data_caches_lock);
    return;
  }
  bool three_levels = branch >= 8 || (branch == 2 && nxr_serv_cpu_detect() >= 3);
  sizes[0] = 32768;
  sizes[1] = 262144;
  sizes[2] = three_levels ? 4194304 : 0;
  store_table(three_levels ? 3 : 2, sizes);
}

}  // namespace

extern "C" {

NXR_EXPORT void nxr_serv_cache_info(int64_t* table) {
  fill_table();
  for (int word = 0; word <= max_levels; ++word) {
    table[word] = nxr_cache_sizes[word].load(std::memory_order_relaxed);
  }
}

NXR_EXPORT uint64_t nxr_serv_get_cache_size(int level) {
  fill_table();
  int64_t levels = nxr_cache_sizes[0].load(std::memory_order_relaxed);
  if (level < 0 || level > levels) return ~uint64_t{0};
  if (level == 0) {
    return levels == 0 ? 0 : static_cast<uint64_t>(nxr_cache_sizes[levels].load(std::memory_order_relaxed));
  }
  return static_cast<uint64_t>(nxr_cache_sizes[level].load(std::memory_order_relaxed));
}

}  // extern "C"
