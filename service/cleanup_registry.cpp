// Fixed-size registries of cleanup callbacks, run last-registered-first at
// finalisation. The core registry serves the memory manager and the offload
// framework; the thread-layer registry is kept for a threading layer.
#include "service/service.h"

namespace {

struct cleanup_entry {
  nxr_cleanup_fn fn;
  void* arg;
};

template <int Capacity>
struct cleanup_list {
  cleanup_entry entries[Capacity];
  int count = 0;
  // Distinct locks: a callback run from the registry may register again.
  int register_lock = 0;
  int run_lock = 0;

  int add(nxr_cleanup_fn fn, void* arg) {
    nxr_serv_lock(&register_lock);
    if (count >= Capacity) {
      nxr_serv_unlock(&register_lock);
      nxr_serv_exit(3);
      // An exit handler returned: the entry is dropped.
      return 3;
    }
    entries[count] = {fn, arg};
    ++count;
    nxr_serv_unlock(&register_lock);
    return 0;
  }

  void run() {
    nxr_serv_lock(&run_lock);
    for (;;) {
      nxr_serv_lock(&register_lock);
      if (count <= 0) {
        nxr_serv_unlock(&register_lock);
        break;
      }
      const cleanup_entry entry = entries[--count];
      nxr_serv_unlock(&register_lock);
      entry.fn(entry.arg);
    }
    nxr_serv_unlock(&run_lock);
  }
};

cleanup_list<32> core_registry;
cleanup_list<8> thread_registry;

}  // namespace

extern "C" {

int nxr_serv_core_register_cleanup(nxr_cleanup_fn fn, void* arg) {
  return core_registry.add(fn, arg);
}

int nxr_serv_thr_register_cleanup(nxr_cleanup_fn fn, void* arg) {
  return thread_registry.add(fn, arg);
}

void nxr_serv_core_cleanup(void) { core_registry.run(); }

void nxr_serv_thr_cleanup(void) { thread_registry.run(); }

}  // extern "C"
