// What the memory manager's own files share: the working allocator
// pointers, the settings and statistics hooks, the high-bandwidth binding
// and the thread book with its per-thread pool records. Nothing outside the
// memory manager includes this header.
#ifndef NXR_SERVICE_MEMORY_INTERNAL_H
#define NXR_SERVICE_MEMORY_INTERNAL_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nxr::service::memory {

// ---- One-time initialisation and settings ---------------------------------

// The system allocation and release the manager uses, fixed once at the
// initialisation: the internal allocator, or the program's hooks.
extern void* (*sys_alloc)(size_t);
extern void* (*sys_allocate)(size_t);
extern void* (*sys_realloc)(void*, size_t);
extern void (*sys_free)(void*);
extern void (*sys_deallocate)(void*);

void read_settings();
void ensure_initialised();
// True when the buffer pools are off; valid after read_settings().
bool pools_disabled();

// ---- Statistics -------------------------------------------------------------

// Global statistics, counted only while switched on.
void global_stat_update(int64_t bytes, int32_t blocks);
// Accounted values of discarded thread records.
void gc_stat_add(int64_t bytes, int32_t blocks);
// Charges (or, with negative values, uncharges) the calling thread's record.
void charge_calling_thread(int64_t bytes, int32_t blocks);

// ---- High-bandwidth memory ------------------------------------------------

// Budget in bytes: -1 unlimited, 0 none, else what is still allowed.
extern std::atomic<int64_t> mm_fast_memory_limit;
extern int mm_fast_memory_update_limit_lock;
extern std::atomic<int> mm_fast_memory_initialized;
// Binds memkind once (called by the initialisation): 1 bound, 0 not.
int bind_high_bandwidth_memory();
// hbw_posix_memalign_psize and hbw_free of the bound library.
int hbw_allocate(void** result, size_t alignment, size_t size, int page_code);
void hbw_release(void* pointer);
// Saturating budget arithmetic.
int64_t budget_add(int64_t budget, int64_t bytes);

// ---- Thread book ------------------------------------------------------------

constexpr int pool_slots = 5;

// One thread's pool and its share of the statistics. Fields that other
// threads read (or, for in_use, clear) are atomics; the rest belong to the
// owner under its lock, or to an exclusive holder of the book.
struct mm_pool_record {
  std::atomic<void*> block[pool_slots];
  std::atomic<void*> aligned[pool_slots];
  int64_t requested[pool_slots];
  int64_t capacity[pool_slots];
  std::atomic<int64_t> in_use[pool_slots];
  std::atomic<int32_t> slot_count;
  int32_t accounted_blocks;
  int64_t accounted_bytes;
  std::atomic<int32_t> orphaned;
};

// One thread number's place in the book, 64 bytes apart so that threads do
// not share cache lines.
struct alignas(64) BookEntry {
  std::atomic<int32_t> lock_number;
  std::atomic<mm_pool_record*> record;
};

struct ThreadValue {
  int32_t number;
  int32_t generation;
};

constexpr int mode_create = 1;
constexpr int mode_exclusive = 2;
constexpr int mode_no_new_segment = 4;

// The calling thread's value, made when missing; NULL when it cannot be.
ThreadValue* calling_thread_value();
// The entry of thread number `number` of `generation` with its lock held
// (see the modes above), or NULL with nothing held.
BookEntry* mm_account_ptr_by_tid(int32_t number, int32_t generation, int mode);
// Releases the lock taken by a non-exclusive lookup of this entry.
void release_entry(BookEntry* entry);
void lock_book_exclusive();
void unlock_book_exclusive();
// Visits every entry in thread-number order; the caller holds the book
// (exclusively, or its own lock for a read-only search).
template <typename Visit>
void for_each_entry(Visit&& visit);
// With the book held exclusively: releases every segment and starts a new
// generation, so that every thread gets a new number at its next call.
void start_new_generation();
// Lookup for the calling thread in create mode; NULL with nothing held.
BookEntry* calling_thread_entry();

// Walk support for for_each_entry.
int32_t book_numbers();
// The book's generation: while it stays the same, no entry has moved.
int32_t book_generation();
BookEntry* entry_of(int32_t number);

template <typename Visit>
void for_each_entry(Visit&& visit) {
  int32_t numbers = book_numbers();
  for (int32_t number = 1; number <= numbers; ++number) {
    BookEntry* entry = entry_of(number);
    if (entry) visit(entry);
  }
}

// Releases a record's unused pooled buffers; true when one is still handed
// out. Global statistics lose what was released.
bool release_unused_buffers(mm_pool_record* record);

}  // namespace nxr::service::memory

#endif
