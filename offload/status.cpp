// The outcome of each thread's last offload attempt, which an application
// reads after a library call: kept as the integer value of one thread-local
// key, so that nothing is allocated per thread. A process-wide flag word
// chooses the sign of failure codes.
#include <pthread.h>

#include <cstdint>

#include "offload/framework.h"
#include "service/service.h"

namespace {

// Key record: the key, an unused callback slot, the creation lock and the
// flags word whose bit 0 says the key exists.
struct tls_key_record {
  pthread_key_t key;
  void* callback;
  int lock;
  int flags;
};

tls_key_record tls_key_status = {};
int nxr_aa_flags = 0;

bool key_exists() { return (__atomic_load_n(&tls_key_status.flags, __ATOMIC_ACQUIRE) & 1) != 0; }

void destroy_key(void* argument) {
  auto* record = static_cast<tls_key_record*>(argument);
  if ((record->flags & 1) != 0) {
    __atomic_store_n(&record->flags, 0, __ATOMIC_RELEASE);
    pthread_key_delete(record->key);
  }
}

void create_key() {
  if (key_exists()) return;
  nxr_serv_lock(&tls_key_status.lock);
  if (!key_exists() && pthread_key_create(&tls_key_status.key, nullptr) == 0) {
    tls_key_status.callback = nullptr;
    __atomic_store_n(&tls_key_status.flags, 1, __ATOMIC_RELEASE);
    nxr_serv_core_register_cleanup(destroy_key, &tls_key_status);
  }
  nxr_serv_unlock(&tls_key_status.lock);
}

int store(int status) {
  return pthread_setspecific(tls_key_status.key,
                             reinterpret_cast<void*>(static_cast<intptr_t>(status)));
}

}  // namespace

extern "C" {

NXR_EXPORT int nxr_serv_vor_get_status(void) {
  if (!key_exists()) return 1;
  return int(reinterpret_cast<intptr_t>(pthread_getspecific(tls_key_status.key)));
}

NXR_EXPORT int nxr_serv_vor_set_status(int status) {
  const int previous = nxr_serv_vor_get_status();
  create_key();
  if (key_exists()) store(status);
  return previous;
}

NXR_EXPORT int nxr_serv_vor_clear_status(void) {
  create_key();
  return key_exists() ? store(1) : 0;
}

NXR_EXPORT int nxr_serv_vor_set_flags(int flags) {
  if (flags != 0 && flags != 1) return -1;
  return __atomic_exchange_n(&nxr_aa_flags, flags, __ATOMIC_RELAXED);
}

NXR_EXPORT int nxr_serv_vor_get_flags(void) {
  return __atomic_load_n(&nxr_aa_flags, __ATOMIC_RELAXED);
}

}  // extern "C"
