// What happens when the library is loaded and unloaded. Loading only checks
// that the working directory can be read; everything else initialises
// itself on first use. Unloading (or an earlier explicit call) frees the
// buffer pools and runs the cleanup registries, once.
#include "service/service.h"

#include <dlfcn.h>
#include <unistd.h>

// The buffer pools belong to the memory manager; finalisation reaches them
// only when that part of the library is present.
extern "C" __attribute__((weak)) void nxr_serv_free_buffers(void);

namespace {

constexpr int directory_buffer_size = 4096;
char DispLibCWD[directory_buffer_size];

int finalize_done = 0;
int finalize_lock = 0;

}  // namespace

extern "C" {

void _Init_NXR_Loader(void) {
  Dl_info info{};
  const char* library = "libnxrcore.so";
  if (dladdr(reinterpret_cast<void*>(&_Init_NXR_Loader), &info) != 0 && info.dli_fname) {
    library = info.dli_fname;
  }
  if (getcwd(DispLibCWD, directory_buffer_size) == nullptr) {
    nxr_serv_print(1, 1, 1, library);
    nxr_serv_exit(2);
    return;
  }
  if (nxr_serv_strnlen_s(DispLibCWD, directory_buffer_size) < directory_buffer_size - 1) {
    nxr_serv_strncat_s(DispLibCWD, directory_buffer_size, "/", 1);
  }
}

void nxr_serv_finalize(void) {
  if (__atomic_load_n(&finalize_done, __ATOMIC_ACQUIRE)) return;
  nxr_serv_lock(&finalize_lock);
  if (__atomic_load_n(&finalize_done, __ATOMIC_ACQUIRE)) {
    nxr_serv_unlock(&finalize_lock);
    return;
  }
  if (nxr_serv_free_buffers) nxr_serv_free_buffers();
  nxr_serv_thr_cleanup();
  nxr_serv_core_cleanup();
  __atomic_store_n(&finalize_done, 1, __ATOMIC_RELEASE);
  nxr_serv_unlock(&finalize_lock);
}

}  // extern "C"

namespace {

__attribute__((constructor)) void run_load_initialiser() { _Init_NXR_Loader(); }
__attribute__((destructor)) void run_finalisation() { nxr_serv_finalize(); }

}  // namespace
