// Bringing the framework from requested to initialised on the first offload
// section of the process, and back at exit. The global lock serialises all
// sections; a thread-local mark tells a thread that already holds it, so
// that neither a nested section nor the exit handler waits for itself.
#include <pthread.h>

#include <cstdlib>

#include "offload/framework.h"
#include "service/service.h"

namespace {

pthread_mutex_t nxr_aa_fw_mutex = PTHREAD_MUTEX_INITIALIZER;
thread_local bool holds_lock = false;
bool exit_handler_registered = false;

constexpr const char* worker_library = "libnxr_ao_worker.so";
constexpr const char* yesk_library = "libyesk.so.5";

int failure_code() { return (nxr_serv_vor_get_flags() & 1) != 0 ? -2 : 2; }

int fail() {
  nxr_serv_vor_set_status(failure_code());
  if (nxr_aa_fw_host_fallback_disabled != 0) {
    nxr_serv_print(0, 1399, 0);
    // The exit handler takes the global lock, so it must not be held while
    // the process ends; should the installed handler return, this thread
    // holds the lock again as its caller expects.
    const bool held = holds_lock;
    if (held) nxr_aa_fw_global_unlock();
    nxr_serv_exit(1);
    if (held) nxr_aa_fw_global_lock();
  }
  nxr_aa_fw_nt_finalize();
  return -1;
}

bool start() {
  nxr_aa_fw_status = 4;
  if (nxr_serv_libc_is_static()) return false;
  const int cards = nxr_aa_fw_get_device_count();
  if (cards < 1 || cards > 32) return false;
  if (nxr_ueaa_init(worker_library) != 0) return false;
  for (int slot = 1; slot <= cards; ++slot)
    if (nxr_aa_fw_configure_device_threading(slot) != 0) return false;
  nxr_aa_fw_status = 2;
  if (nxr_aa_fw_enable_yesk != 0) nxr_aa_fw_load_yesk_lite_lib(yesk_library);
  if (!exit_handler_registered) {
    if (std::atexit(nxr_aa_fw_finalize) != 0) {
      nxr_aa_fw_status = 4;
      return false;
    }
    exit_handler_registered = true;
  }
  return true;
}

}  // namespace

namespace nxr::offload {

bool thread_in_section() { return holds_lock; }

}  // namespace nxr::offload

extern "C" {

NXR_EXPORT int nxr_aa_fw_global_lock(void) {
  const int result = pthread_mutex_lock(&nxr_aa_fw_mutex);
  if (result == 0) holds_lock = true;
  return result;
}

NXR_EXPORT int nxr_aa_fw_global_trylock(void) {
  const int result = pthread_mutex_trylock(&nxr_aa_fw_mutex);
  if (result == 0) holds_lock = true;
  return result;
}

NXR_EXPORT int nxr_aa_fw_global_unlock(void) {
  holds_lock = false;
  return pthread_mutex_unlock(&nxr_aa_fw_mutex);
}

NXR_EXPORT int nxr_aa_fw_init_nt(void) {
  if (nxr_aa_fw_status == 4) {
    nxr_serv_vor_set_status(failure_code());
    return -1;
  }
  nxr_aa_fw_process_env();
  const int state = nxr_aa_fw_status;
  if (state == 0 || state == 3) {
    nxr_serv_vor_set_status(3);
    return -1;
  }
  if (state == 1) return start() ? 0 : fail();
  if (nxr_aa_fw_enable_yesk != 0) nxr_aa_fw_load_yesk_lite_lib(yesk_library);
  if (state == 2) return 0;
  if (state == 4) return fail();
  return -1;
}

NXR_EXPORT int nxr_aa_fw_configure_device_threading(int slot) {
  device_threading_params record;
  const bool have = nxr_aa_fw_get_device_tp(&record, slot) == 0;
  // Without a record the call goes out without its payload, which the
  // device layer refuses.
  if (nxr_ueaa_invoke("configure_device_threading_worker", have ? &record : nullptr, 1028,
                      nullptr, 0, slot) != 0)
    return -1;
  return nxr_ueaa_sync(slot) != 0 ? -1 : 0;
}

NXR_EXPORT void nxr_aa_fw_nt_finalize(void) {
  nxr_ueaa_finalize();
  if (nxr_aa_fw_status == 2) nxr_aa_fw_status = 1;
}

NXR_EXPORT void nxr_aa_fw_finalize(void) {
  // A process may end from inside a section; its thread then already holds
  // the lock.
  if (holds_lock) {
    nxr_aa_fw_nt_finalize();
    return;
  }
  nxr_aa_fw_global_lock();
  nxr_aa_fw_nt_finalize();
  nxr_aa_fw_global_unlock();
}

}  // extern "C"
