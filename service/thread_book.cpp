// The thread book: one entry per thread number, each with its pool record,
// and the locks that let every thread work on its own record without
// contention while walks over all records hold the whole book.
//
// Thread numbers start at 1 and are handed out once per generation; numbers
// 1 to 1024 have their own spin word, larger numbers (and threads without a
// number yet) share the book's global word G, which counts shared holders in
// steps of 2 and marks an exclusive holder with bit 0. An exclusive holder
// takes G and then every spin word, so it waits for everyone to leave.
#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "service/memory.h"
#include "service/memory_internal.h"
#include "service/service.h"

namespace nxr::service::memory {

static_assert(sizeof(mm_pool_record) == 224, "pool record layout");
static_assert(sizeof(BookEntry) == 64, "entries lie 64 bytes apart");

namespace {

constexpr int spin_numbers = 1024;
constexpr int segment_count = 54;
constexpr uintptr_t page = 4096;

struct alignas(64) LockCell {
  std::atomic<int32_t> word;
};

struct mm_book {
  int64_t entry_payload = 56;
  std::atomic<int32_t> generation{0};
  std::atomic<int32_t> numbers{0};
  std::atomic<BookEntry*> segments[segment_count] = {};
  // Cell 0 is the global word G, cell n the spin word of thread number n.
  LockCell cells[spin_numbers + 1] = {};
};

mm_book book;
int mm_vector_lock = 0;

struct mm_tid {
  pthread_key_t key;
  void (*destructor)(void*);
  int lock;
  std::atomic<int> flags;  // bit 0: key created
};

void mm_cleanup_thread_cbk(void* value);
mm_tid thread_key{{}, mm_cleanup_thread_cbk, 0, {0}};

std::atomic<int32_t>& global_word() { return book.cells[0].word; }

void spin_take(std::atomic<int32_t>& word) {
  for (;;) {
    int32_t expected = 0;
    if (word.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                   std::memory_order_relaxed)) {
      return;
    }
    __builtin_ia32_pause();
  }
}

void lock_number(int32_t number) {
  if (number >= 1 && number <= spin_numbers) {
    spin_take(book.cells[number].word);
    return;
  }
  global_word().fetch_add(2, std::memory_order_acquire);
  while (global_word().load(std::memory_order_acquire) & 1) __builtin_ia32_pause();
}

void unlock_number(int32_t number) {
  if (number >= 1 && number <= spin_numbers) {
    book.cells[number].word.store(0, std::memory_order_release);
  } else {
    global_word().fetch_sub(2, std::memory_order_release);
  }
}

int64_t segment_entries(int segment) {
  return segment == 0 ? spin_numbers : int64_t{spin_numbers} << (segment - 1);
}

// Segment and index of thread number n (n >= 1).
void locate(int32_t number, int& segment, int64_t& index) {
  if (number <= spin_numbers) {
    segment = 0;
    index = number - 1;
    return;
  }
  int log2 = 63 - __builtin_clzll(static_cast<uint64_t>(number) - 1);
  segment = log2 - 9;
  index = number - (int64_t{spin_numbers} << (segment - 1)) - 1;
}

// Page-aligned, zeroed entries, the allocation's address kept in the 8
// bytes in front of them.
BookEntry* make_segment(int segment) {
  uint64_t bytes = ((static_cast<uint64_t>(segment_entries(segment)) * 64 + 8191) / page) * page;
  void* allocation = sys_alloc(bytes);
  if (!allocation) return nullptr;
  uintptr_t start = (reinterpret_cast<uintptr_t>(allocation) / page + 1) * page;
  std::memcpy(reinterpret_cast<void*>(start - 8), &allocation, sizeof allocation);
  std::memset(reinterpret_cast<void*>(start), 0, static_cast<size_t>(segment_entries(segment)) * 64);
  return reinterpret_cast<BookEntry*>(start);
}

void free_segment(BookEntry* entries) {
  void* allocation;
  std::memcpy(&allocation, reinterpret_cast<char*>(entries) - 8, sizeof allocation);
  sys_free(allocation);
}

int nxr_tls_destroy(mm_tid* record) {
  int flags = record->flags.load(std::memory_order_acquire);
  if (!(flags & 1)) return flags;
  record->flags.store(0, std::memory_order_release);
  return pthread_key_delete(record->key);
}

void destroy_key(void* record) { nxr_tls_destroy(static_cast<mm_tid*>(record)); }

bool ensure_key() {
  if (thread_key.flags.load(std::memory_order_acquire) & 1) return true;
  nxr_serv_lock(&thread_key.lock);
  if (!(thread_key.flags.load(std::memory_order_acquire) & 1)) {
    if (pthread_key_create(&thread_key.key, thread_key.destructor) == 0) {
      thread_key.flags.store(1, std::memory_order_release);
      nxr_serv_core_register_cleanup(destroy_key, &thread_key);
    }
  }
  nxr_serv_unlock(&thread_key.lock);
  return thread_key.flags.load(std::memory_order_acquire) & 1;
}

// Thread end: the thread's buffers are released and its statistics moved to
// the discarded totals; a buffer still handed out keeps the record alive,
// marked orphaned, until that buffer comes back.
void mm_cleanup_thread_cbk(void* raw) {
  if (!raw) return;
  auto* value = static_cast<ThreadValue*>(raw);
  read_settings();
  ensure_initialised();
  BookEntry* entry = mm_account_ptr_by_tid(value->number, value->generation,
                                           mode_exclusive | mode_no_new_segment);
  if (entry) {
    if (mm_pool_record* record = entry->record.load(std::memory_order_relaxed)) {
      bool stays = release_unused_buffers(record);
      gc_stat_add(record->accounted_bytes, record->accounted_blocks);
      record->accounted_bytes = 0;
      record->accounted_blocks = 0;
      if (!stays) {
        record->slot_count.store(0, std::memory_order_relaxed);
        entry->record.store(nullptr, std::memory_order_release);
        sys_free(record);
      } else {
        record->orphaned.store(1, std::memory_order_release);
      }
    }
    unlock_book_exclusive();
  }
  std::free(value);
}

}  // namespace

void lock_book_exclusive() {
  for (;;) {
    int32_t expected = 0;
    if (global_word().compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
      break;
    }
    __builtin_ia32_pause();
  }
  for (int number = 1; number <= spin_numbers; ++number) spin_take(book.cells[number].word);
}

void unlock_book_exclusive() {
  for (int number = 1; number <= spin_numbers; ++number) {
    book.cells[number].word.store(0, std::memory_order_release);
  }
  global_word().fetch_sub(1, std::memory_order_release);
}

ThreadValue* calling_thread_value() {
  if (!ensure_key()) return nullptr;
  auto* value = static_cast<ThreadValue*>(pthread_getspecific(thread_key.key));
  if (value) return value;
  value = static_cast<ThreadValue*>(std::calloc(1, sizeof(ThreadValue)));
  if (!value) return nullptr;
  if (pthread_setspecific(thread_key.key, value) != 0) {
    std::free(value);
    return nullptr;
  }
  return value;
}

BookEntry* mm_account_ptr_by_tid(int32_t number, int32_t generation, int mode) {
  bool exclusive = mode & mode_exclusive;
  if (exclusive) lock_book_exclusive();
  else lock_number(number);
  auto release = [&] {
    if (exclusive) unlock_book_exclusive();
    else unlock_number(number);
  };
  int32_t assigned = number;
  if (generation != book.generation.load(std::memory_order_acquire) || number == 0) {
    if (!(mode & mode_create)) {
      release();
      return nullptr;
    }
    // A new number for this thread; the lock taken above stays the one held.
    int32_t previous = book.numbers.fetch_add(1, std::memory_order_acq_rel);
    if (previous == INT32_MAX) {
      book.numbers.fetch_sub(1, std::memory_order_acq_rel);
      release();
      return nullptr;
    }
    assigned = previous + 1;
    ThreadValue* value = calling_thread_value();
    if (value) {
      value->number = assigned;
      value->generation = book.generation.load(std::memory_order_acquire);
    }
  }
  if (assigned - 1 >= book.numbers.load(std::memory_order_acquire)) {
    release();
    return nullptr;
  }
  int segment;
  int64_t index;
  locate(assigned, segment, index);
  BookEntry* entries = book.segments[segment].load(std::memory_order_acquire);
  if (!entries) {
    if (mode & mode_no_new_segment) {
      release();
      return nullptr;
    }
    nxr_serv_lock(&mm_vector_lock);
    entries = book.segments[segment].load(std::memory_order_acquire);
    if (!entries) {
      entries = make_segment(segment);
      if (entries) book.segments[segment].store(entries, std::memory_order_release);
    }
    nxr_serv_unlock(&mm_vector_lock);
    if (!entries) {
      release();
      return nullptr;
    }
  }
  BookEntry* entry = &entries[index];
  entry->lock_number.store(number, std::memory_order_relaxed);
  if (!entry->record.load(std::memory_order_relaxed) && (mode & mode_create)) {
    void* memory = sys_alloc(sizeof(mm_pool_record));
    if (memory) {
      std::memset(memory, 0, sizeof(mm_pool_record));
      entry->record.store(static_cast<mm_pool_record*>(memory), std::memory_order_release);
    }
  }
  return entry;
}

void release_entry(BookEntry* entry) {
  unlock_number(entry->lock_number.load(std::memory_order_relaxed));
}

BookEntry* calling_thread_entry() {
  ThreadValue* value = calling_thread_value();
  if (!value) return nullptr;
  return mm_account_ptr_by_tid(value->number, value->generation, mode_create);
}

int32_t book_numbers() { return book.numbers.load(std::memory_order_acquire); }

int32_t book_generation() { return book.generation.load(std::memory_order_acquire); }

BookEntry* entry_of(int32_t number) {
  int segment;
  int64_t index;
  locate(number, segment, index);
  BookEntry* entries = book.segments[segment].load(std::memory_order_acquire);
  return entries ? &entries[index] : nullptr;
}

void start_new_generation() {
  for (auto& segment : book.segments) {
    if (BookEntry* entries = segment.load(std::memory_order_acquire)) {
      segment.store(nullptr, std::memory_order_release);
      free_segment(entries);
    }
  }
  book.numbers.store(0, std::memory_order_release);
  book.generation.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace nxr::service::memory
