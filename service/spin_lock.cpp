// Spin locks: a 32-bit word, 0 free and 1 held. Short waits spin with a
// pause so that a briefly held lock costs no system call; long waits yield
// so that a waiter does not starve the holder of its processor.
#include "service/service.h"

#include <sched.h>

namespace {

// Tries with a pause in front before the waiter starts yielding.
constexpr int spin_attempts = 5000;

}  // namespace

extern "C" {

int nxr_serv_trylock(int* lock) {
  // Reading first keeps waiters from bouncing the cache line with locked
  // operations while the lock is held.
  if (__atomic_load_n(lock, __ATOMIC_RELAXED) != 0) return 0;
  int expected = 0;
  return __atomic_compare_exchange_n(lock, &expected, 1, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED)
             ? 1
             : 0;
}

void nxr_serv_thread_yield(void) { sched_yield(); }

int nxr_serv_lock(int* lock) {
  if (nxr_serv_load_inspector() == 1) {
    if (nxr_jvx_suppress_fn suppress = __atomic_load_n(&nxr_serv_jvx_suppress_range,
                                                       __ATOMIC_ACQUIRE)) {
      suppress(1, 255, nullptr, 0);
    }
  }
  if (nxr_serv_trylock(lock)) return 1;
  for (int attempt = 0; attempt < spin_attempts; ++attempt) {
    __builtin_ia32_pause();
    if (nxr_serv_trylock(lock)) return 1;
  }
  for (;;) {
    nxr_serv_thread_yield();
    if (nxr_serv_trylock(lock)) return 1;
  }
}

void nxr_serv_unlock(int* lock) { __atomic_store_n(lock, 0, __ATOMIC_RELEASE); }

void* nxr_serv_cmpxchg(void** target, void** expected, void** desired) {
  return __sync_val_compare_and_swap(target, *expected, *desired);
}

}  // extern "C"
