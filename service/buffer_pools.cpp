// Per-thread scratch buffers. Compute paths ask for buffers of the same few
// sizes again and again; each thread keeps five of them cached, so that
// repeated transforms make no system allocation. A buffer may be given back
// by another thread than the one that took it.
#include <cstdlib>

#include "service/memory.h"
#include "service/memory_internal.h"
#include "service/service.h"

namespace nxr::service::memory {

namespace {

constexpr uint64_t largest_pooled = 134217728;  // 128 MiB

int effective_alignment(int32_t alignment) {
  return alignment >= 64 && (alignment & (alignment - 1)) == 0 ? alignment : 64;
}

void clear_slot(mm_pool_record* record, int slot) {
  record->block[slot].store(nullptr, std::memory_order_relaxed);
  record->aligned[slot].store(nullptr, std::memory_order_relaxed);
  record->requested[slot] = 0;
  record->capacity[slot] = 0;
}

// Takes the slot that fits best among those not handed out: the exact size
// at once, else the smallest larger one, else a new slot, else the first
// smaller one (its block replaced). -1 when all five are handed out.
int choose_slot(mm_pool_record* record, int64_t need, bool& replace) {
  int count = record->slot_count.load(std::memory_order_relaxed);
  int larger = -1, smaller = -1;
  for (int slot = 0; slot < count; ++slot) {
    if (record->in_use[slot].load(std::memory_order_acquire)) continue;
    int64_t capacity = record->capacity[slot];
    if (capacity == need) {
      replace = false;
      return slot;
    }
    if (capacity > need) {
      if (larger < 0 || capacity < record->capacity[larger]) larger = slot;
    } else if (smaller < 0) {
      smaller = slot;
    }
  }
  replace = false;
  if (larger >= 0) return larger;
  replace = true;
  if (count < pool_slots) return count;
  return smaller;
}

// Marks p free in the record that holds it; true when found.
bool mark_free_in(mm_pool_record* record, void* pointer) {
  int count = record->slot_count.load(std::memory_order_acquire);
  for (int slot = 0; slot < count; ++slot) {
    if (record->aligned[slot].load(std::memory_order_acquire) == pointer) {
      record->in_use[slot].store(0, std::memory_order_release);
      return true;
    }
  }
  return false;
}

// A record whose thread ended with a buffer out: once that buffer is back,
// the whole record goes. The entry was found under the caller's own lock,
// which it has since let go: meanwhile another thread may have given back
// the record's last buffer and reclaimed it, and a release of every pool
// may then have started a new generation and freed the entry's segment.
// The generation it was found in tells whether the entry still exists.
void reclaim_orphan(BookEntry* entry, int32_t generation) {
  lock_book_exclusive();
  if (book_generation() != generation) {
    unlock_book_exclusive();
    return;
  }
  mm_pool_record* record = entry->record.load(std::memory_order_acquire);
  if (record && record->orphaned.load(std::memory_order_acquire)) {
    if (!release_unused_buffers(record)) {
      record->slot_count.store(0, std::memory_order_relaxed);
      gc_stat_add(record->accounted_bytes, record->accounted_blocks);
      record->accounted_bytes = 0;
      record->accounted_blocks = 0;
      entry->record.store(nullptr, std::memory_order_release);
      sys_free(record);
    }
  }
  unlock_book_exclusive();
}

}  // namespace

bool release_unused_buffers(mm_pool_record* record) {
  bool stays = false;
  int64_t bytes = 0;
  int32_t blocks = 0;
  int count = record->slot_count.load(std::memory_order_relaxed);
  for (int slot = 0; slot < count; ++slot) {
    void* block = record->block[slot].load(std::memory_order_relaxed);
    if (!block) continue;
    if (record->in_use[slot].load(std::memory_order_acquire)) {
      stays = true;
      continue;
    }
    bytes += record->capacity[slot];
    ++blocks;
    sys_deallocate(block);
    clear_slot(record, slot);
  }
  if (blocks) global_stat_update(-bytes, -blocks);
  return stays;
}

}  // namespace nxr::service::memory

using namespace nxr::service::memory;

extern "C" {

NXR_EXPORT void* nxr_serv_allocate(uint64_t size, int32_t alignment) {
  if (size == 0) return nullptr;
  ensure_initialised();
  if (pools_disabled() || size > largest_pooled) return nxr_serv_malloc(size, alignment);
  BookEntry* entry = calling_thread_entry();
  if (!entry) return nxr_serv_malloc(size, alignment);
  mm_pool_record* record = entry->record.load(std::memory_order_relaxed);
  if (!record) {
    release_entry(entry);
    return nxr_serv_malloc(size, alignment);
  }
  int64_t align = effective_alignment(alignment);
  int64_t need = static_cast<int64_t>(size) + align;
  bool replace = false;
  int slot = choose_slot(record, need, replace);
  if (slot < 0) {
    release_entry(entry);
    return nxr_serv_malloc(size, alignment);
  }
  if (replace) {
    bool new_slot = slot == record->slot_count.load(std::memory_order_relaxed);
    if (void* old = record->block[slot].load(std::memory_order_relaxed)) {
      global_stat_update(-record->capacity[slot], -1);
      sys_deallocate(old);
    }
    clear_slot(record, slot);
    void* block = sys_allocate(static_cast<size_t>(need));
    if (!block) {
      // The slot stays empty and free; the caller sees the failure.
      release_entry(entry);
      return nullptr;
    }
    record->block[slot].store(block, std::memory_order_relaxed);
    record->capacity[slot] = need;
    global_stat_update(need, 1);
    if (new_slot) record->slot_count.store(slot + 1, std::memory_order_release);
  }
  uintptr_t block = reinterpret_cast<uintptr_t>(record->block[slot].load(std::memory_order_relaxed));
  void* aligned = reinterpret_cast<void*>((block + align - 1) & ~static_cast<uintptr_t>(align - 1));
  record->requested[slot] = static_cast<int64_t>(size);
  record->in_use[slot].store(1, std::memory_order_relaxed);
  record->aligned[slot].store(aligned, std::memory_order_release);
  release_entry(entry);
  return aligned;
}

NXR_EXPORT void nxr_serv_deallocate(void* pointer) {
  if (!pointer) return;
  ensure_initialised();
  if (pools_disabled()) {
    nxr_serv_free(pointer);
    return;
  }
  BookEntry* own = calling_thread_entry();
  if (!own) return;
  mm_pool_record* record = own->record.load(std::memory_order_relaxed);
  if (record && mark_free_in(record, pointer)) {
    release_entry(own);
    return;
  }
  // Another thread's buffer: holding our own lock keeps every exclusive
  // holder, and so every release of a record, away while we search.
  BookEntry* holder = nullptr;
  for_each_entry([&](BookEntry* entry) {
    if (holder) return;
    mm_pool_record* other = entry->record.load(std::memory_order_acquire);
    if (other && other != record && mark_free_in(other, pointer)) holder = entry;
  });
  bool orphan = false;
  // No new generation can start while we hold our own lock.
  const int32_t generation = book_generation();
  if (holder) {
    mm_pool_record* other = holder->record.load(std::memory_order_acquire);
    orphan = other->orphaned.load(std::memory_order_acquire);
  }
  release_entry(own);
  if (!holder) {
    nxr_serv_free(pointer);
  } else if (orphan) {
    reclaim_orphan(holder, generation);
  }
}

NXR_EXPORT void nxr_serv_free_buffers(void) {
  read_settings();
  ensure_initialised();
  lock_book_exclusive();
  bool something_stays = false;
  for_each_entry([&](BookEntry* entry) {
    mm_pool_record* record = entry->record.load(std::memory_order_relaxed);
    if (!record) return;
    if (record->orphaned.load(std::memory_order_relaxed) || release_unused_buffers(record)) {
      something_stays = true;
      return;
    }
    gc_stat_add(record->accounted_bytes, record->accounted_blocks);
    record->accounted_bytes = 0;
    record->accounted_blocks = 0;
    record->slot_count.store(0, std::memory_order_relaxed);
    entry->record.store(nullptr, std::memory_order_release);
    sys_free(record);
  });
  if (!something_stays) start_new_generation();
  unlock_book_exclusive();
}

NXR_EXPORT void nxr_serv_thread_free_buffers(void) {
  ThreadValue* value = calling_thread_value();
  if (!value) return;
  read_settings();
  ensure_initialised();
  BookEntry* entry = mm_account_ptr_by_tid(value->number, value->generation, mode_no_new_segment);
  if (!entry) return;
  if (mm_pool_record* record = entry->record.load(std::memory_order_relaxed)) {
    if (!release_unused_buffers(record)) record->slot_count.store(0, std::memory_order_relaxed);
  }
  release_entry(entry);
}

}  // extern "C"
