// The memory manager's one-time initialisation: the settings read from the
// environment, the binding of high-bandwidth memory and the choice of the
// system allocator underneath (internal, or the program's hooks); also the
// switches and the budget that callers set.
#include <climits>
#include <cstdlib>

#include "service/memory.h"
#include "service/memory_internal.h"
#include "service/service.h"

extern "C" {
// Settles, once per process, which system allocator the memory manager calls and how much
// high-bandwidth memory it may take. ensure_initialised reads the environment, binds the library
// and fixes the sys_ pointers, in that order, then publishes the result through a flag that later
// callers test without locking. The pool switch and the budget are read under a flag of their own,
// so the pool status can be asked for without initialising the allocator.
NXR_EXPORT void* (*i_malloc)(size_t) = std::malloc;
NXR_EXPORT void* (*i_calloc)(size_t, size_t) = std::calloc;
NXR_EXPORT void* (*i_realloc)(void*, size_t) = std::realloc;
NXR_EXPORT void (*i_free)(void*) = std::free;
}

namespace nxr::service::memory {

void* (*sys_alloc)(size_t) = nullptr;
void* (*sys_allocate)(size_t) = nullptr;
void* (*sys_realloc)(void*, size_t) = nullptr;
void (*sys_free)(void*) = nullptr;
void (*sys_deallocate)(void*) = nullptr;

std::atomic<int64_t> mm_fast_memory_limit{-1};
int mm_fast_memory_update_limit_lock = 0;
std::atomic<int> mm_fast_memory_initialized{0};

namespace {

constexpr int setting_buffer_size = 32;

// -1 until the settings are read, then 0 or 1.
std::atomic<int> disable_fast_mm{-1};
std::atomic<int> env_has_been_cached{-1};
std::atomic<int> mm_init_done{-1};
int nxr_init_lock = 0;
int nxr_fast_mm_lock = 0;
int nxr_set_memory_limit_lock = 0;

// MiB to bytes, saturating instead of overflowing.
int64_t mebibytes_to_bytes(uint64_t mebibytes) {
  // The largest count that fits is 2^43 - 1; one more would shift into the sign bit. A limit of 16
  // gives 16777216 bytes.
  if (mebibytes > static_cast<uint64_t>(INT64_MAX >> 20)) return INT64_MAX;
  return static_cast<int64_t>(mebibytes << 20);
}

void fix_working_pointers() {
  // All or nothing: one replaced hook, even i_calloc alone, selects the program's functions
  // throughout. Mixing would be fatal, since mm_internal_malloc returns a pointer 32 bytes into
  // its block, which only its own release can take back.
  bool hooks_untouched = i_malloc == std::malloc && i_calloc == std::calloc &&
                         i_realloc == std::realloc && i_free == std::free;
  if (hooks_untouched) {
    sys_alloc = sys_allocate = mm_internal_malloc;
    sys_realloc = mm_internal_realloc;
    sys_free = sys_deallocate = mm_internal_free;
  } else {
    sys_alloc = sys_allocate = i_malloc;
    sys_realloc = i_realloc;
    sys_free = sys_deallocate = i_free;
  }
}

}  // namespace

int64_t budget_add(int64_t budget, int64_t bytes) {
  // Compares before adding, so the sum itself cannot overflow. bytes must not be negative, or the
  // subtraction would.
  return budget > INT64_MAX - bytes ? INT64_MAX : budget + bytes;
}

void read_settings() {
  if (env_has_been_cached.load(std::memory_order_acquire) != -1) return;
  nxr_serv_lock(&nxr_fast_mm_lock);
  if (env_has_been_cached.load(std::memory_order_acquire) == -1) {
    char value[setting_buffer_size];
    // Any non-empty value that fits switches the pools off, "0" included.
    int disabled = nxr_serv_getenv("NXR_DISABLE_FAST_MM", value, setting_buffer_size) > 0;
    disable_fast_mm.store(disabled, std::memory_order_relaxed);
    if (nxr_serv_getenv("NXR_FAST_MEMORY_LIMIT", value, setting_buffer_size) > 0) {
      // A negative number means unlimited. Zero, or text that does not start with a number, gives
      // a budget of 0, which keeps blocks out of high-bandwidth memory.
      long long mebibytes = std::strtoll(value, nullptr, 10);
      mm_fast_memory_limit.store(
          mebibytes < 0 ? -1 : mebibytes_to_bytes(static_cast<uint64_t>(mebibytes)),
          std::memory_order_relaxed);
    }
    // Stored last with release ordering: whoever acquires this flag also sees the relaxed stores
    // above.
    env_has_been_cached.store(1, std::memory_order_release);
  }
  nxr_serv_unlock(&nxr_fast_mm_lock);
}

void ensure_initialised() {
  if (mm_init_done.load(std::memory_order_acquire) != -1) return;
  nxr_serv_lock(&nxr_init_lock);
  if (mm_init_done.load(std::memory_order_acquire) == -1) {
    // The budget must be in place before the binding is announced on the next line. This takes
    // nxr_fast_mm_lock inside nxr_init_lock, so the opposite nesting would risk a deadlock.
    read_settings();
    mm_fast_memory_initialized.store(bind_high_bandwidth_memory(), std::memory_order_release);
    fix_working_pointers();
    // Publishes the plain sys_ pointers as well. It is set even when nothing could be bound, so
    // the binding is not tried again.
    mm_init_done.store(1, std::memory_order_release);
  }
  nxr_serv_unlock(&nxr_init_lock);
}

// Relaxed is enough because the caller has already passed the acquire in read_settings.
bool pools_disabled() { return disable_fast_mm.load(std::memory_order_relaxed) == 1; }

}  // namespace nxr::service::memory

using namespace nxr::service::memory;

extern "C" {

NXR_EXPORT int nxr_serv_get_fast_mm_status(void) {
  read_settings();
  return disable_fast_mm.load(std::memory_order_relaxed);
}

NXR_EXPORT int nxr_serv_disable_fast_mm(void) {
  if (env_has_been_cached.load(std::memory_order_acquire) != -1) return 0;
  int took_effect = 0;
  nxr_serv_lock(&nxr_fast_mm_lock);
  // A thread that read the settings while this one waited for the lock wins, and the answer is
  // then 0.
  if (env_has_been_cached.load(std::memory_order_acquire) == -1) {
    disable_fast_mm.store(1, std::memory_order_relaxed);
    env_has_been_cached.store(1, std::memory_order_release);
    took_effect = 1;
  }
  nxr_serv_unlock(&nxr_fast_mm_lock);
  return took_effect;
}

NXR_EXPORT int nxr_serv_set_memory_limit(int32_t type, uint64_t limit_mib) {
  ensure_initialised();
  if (type != 1 || !mm_fast_memory_initialized.load(std::memory_order_acquire)) return 0;
  // Any limit already set, including one from the environment, stays; the answer is still 1
  // although limit_mib is ignored.
  if (mm_fast_memory_limit.load(std::memory_order_acquire) != -1) return 1;
  nxr_serv_lock(&nxr_set_memory_limit_lock);
  // The budget lock orders this first setting against allocations that are
  // testing a budget at the same moment.
  nxr_serv_lock(&mm_fast_memory_update_limit_lock);
  // Repeated under the locks so that of two simultaneous first callers only one stores its limit.
  if (mm_fast_memory_limit.load(std::memory_order_acquire) == -1) {
    mm_fast_memory_limit.store(mebibytes_to_bytes(limit_mib), std::memory_order_release);
  }
  nxr_serv_unlock(&mm_fast_memory_update_limit_lock);
  nxr_serv_unlock(&nxr_set_memory_limit_lock);
  return 1;
}

NXR_EXPORT int64_t nxr_serv_check_fast_memory_size(void) {
  // Does not trigger initialisation, so it answers the starting value -1 until a limit has been
  // stored.
  return mm_fast_memory_limit.load(std::memory_order_acquire);
}

}  // extern "C"
