// Allocation statistics. Each thread's record in the thread book carries
// what that thread made and released (so no global lock on the common
// path); records of ended threads leave their values in gc_stat. Global
// counters with a peak exist only while a caller has switched them on.
#include <climits>

#include "service/memory.h"
#include "service/memory_internal.h"
#include "service/service.h"

namespace {

using namespace nxr::service::memory;

struct stat_pair {
  uint64_t bytes;
  int32_t blocks;
};

std::atomic<int> enable_global_stat{-1};
stat_pair current_stat{0, 0};
stat_pair max_stat{0, 0};
int mem_stat_lock = 0;

struct gc_pair {
  int64_t bytes;
  int32_t blocks;
};
gc_pair gc_stat{0, 0};
int stats_gc_lock = 0;

// Statistics switched on while blocks were already out see those blocks
// released without having seen them made: the counts stop at zero instead
// of wrapping into a huge unsigned value that would pass for a peak.
uint64_t add_bytes(uint64_t current, int64_t delta) {
  if (delta >= 0) {
    uint64_t grown = current + static_cast<uint64_t>(delta);
    return grown < current ? UINT64_MAX : grown;
  }
  uint64_t shrink = static_cast<uint64_t>(-(delta + 1)) + 1;
  return shrink > current ? 0 : current - shrink;
}

int32_t add_blocks(int32_t current, int32_t delta) {
  int64_t sum = static_cast<int64_t>(current) + delta;
  if (sum < 0) return 0;
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

}  // namespace

namespace nxr::service::memory {

void global_stat_update(int64_t bytes, int32_t blocks) {
  if (enable_global_stat.load(std::memory_order_acquire) != 1) return;
  nxr_serv_lock(&mem_stat_lock);
  if (enable_global_stat.load(std::memory_order_relaxed) == 1) {
    current_stat.bytes = add_bytes(current_stat.bytes, bytes);
    current_stat.blocks = add_blocks(current_stat.blocks, blocks);
    if (current_stat.bytes > max_stat.bytes) max_stat = current_stat;
  }
  nxr_serv_unlock(&mem_stat_lock);
}

void gc_stat_add(int64_t bytes, int32_t blocks) {
  nxr_serv_lock(&stats_gc_lock);
  gc_stat.bytes += bytes;
  gc_stat.blocks += blocks;
  nxr_serv_unlock(&stats_gc_lock);
}

void charge_calling_thread(int64_t bytes, int32_t blocks) {
  BookEntry* entry = calling_thread_entry();
  if (!entry) return;
  if (mm_pool_record* record = entry->record.load(std::memory_order_relaxed)) {
    record->accounted_bytes += bytes;
    record->accounted_blocks += blocks;
  }
  release_entry(entry);
}

}  // namespace nxr::service::memory

extern "C" {

NXR_EXPORT int64_t nxr_serv_peak_mem_usage(int32_t mode) {
  int64_t answer = -1;
  switch (mode) {
    case 1:
      nxr_serv_lock(&mem_stat_lock);
      enable_global_stat.store(1, std::memory_order_release);
      max_stat = {0, 0};
      nxr_serv_unlock(&mem_stat_lock);
      return 0;
    case 0:
      nxr_serv_lock(&mem_stat_lock);
      enable_global_stat.store(-1, std::memory_order_release);
      nxr_serv_unlock(&mem_stat_lock);
      return 0;
    case 2:
      if (enable_global_stat.load(std::memory_order_acquire) != 1) return -1;
      nxr_serv_lock(&mem_stat_lock);
      answer = static_cast<int64_t>(max_stat.bytes);
      nxr_serv_unlock(&mem_stat_lock);
      return answer;
    case -1:
      if (enable_global_stat.load(std::memory_order_acquire) != 1) return -1;
      nxr_serv_lock(&mem_stat_lock);
      if (enable_global_stat.load(std::memory_order_relaxed) == 1) {
        answer = static_cast<int64_t>(max_stat.bytes);
        max_stat = current_stat;
      }
      nxr_serv_unlock(&mem_stat_lock);
      return answer;
    default:
      return -1;
  }
}

NXR_EXPORT int64_t nxr_serv_mem_stat(int32_t* count) {
  if (!count) return 0;
  int64_t bytes = 0;
  int64_t blocks = 0;
  lock_book_exclusive();
  // mm_count: pooled buffers present and the thread's accounted blocks.
  for_each_entry([&](BookEntry* entry) {
    mm_pool_record* record = entry->record.load(std::memory_order_relaxed);
    if (!record) return;
    int slots = record->slot_count.load(std::memory_order_relaxed);
    for (int slot = 0; slot < slots; ++slot) {
      if (record->block[slot].load(std::memory_order_relaxed)) {
        ++blocks;
        bytes += record->capacity[slot];
      }
    }
    blocks += record->accounted_blocks;
    bytes += record->accounted_bytes;
  });
  unlock_book_exclusive();
  nxr_serv_lock(&stats_gc_lock);
  blocks += gc_stat.blocks;
  bytes += gc_stat.bytes;
  nxr_serv_unlock(&stats_gc_lock);
  *count = static_cast<int32_t>(blocks);
  return bytes;
}

}  // extern "C"
