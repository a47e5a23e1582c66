// The optional instrumentation library: when present, it is told before
// every lock acquisition to suppress its reports about the spin. It is
// searched once; two first callers may both search and store the same
// result.
#include "service/service.h"

#include <dlfcn.h>

namespace {

// -1 not searched, then 0 or 1.
int inspector_state = -1;

}  // namespace

extern "C" {

nxr_jvx_suppress_fn nxr_serv_jvx_suppress_range = nullptr;

int nxr_serv_load_inspector(void) {
  const int known = __atomic_load_n(&inspector_state, __ATOMIC_ACQUIRE);
  if (known >= 0) return known;
  int result = 0;
  if (!nxr_serv_libc_is_static()) {
    if (void* handle = nxr::service::load_optional_library("libjvxnotify.so")) {
      void* symbol = dlsym(handle, "__jvx_suppress_mark_range");
      if (!symbol) dlerror();
      __atomic_store_n(&nxr_serv_jvx_suppress_range,
                       reinterpret_cast<nxr_jvx_suppress_fn>(symbol), __ATOMIC_RELEASE);
      result = 1;
    }
  }
  __atomic_store_n(&inspector_state, result, __ATOMIC_RELEASE);
  return result;
}

}  // extern "C"
