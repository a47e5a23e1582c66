// Loading of optional outside libraries (the instrumentation library, the
// high-bandwidth memory library). When the plain dlopen fails and the
// coprocessor offload runtime is already in the process, its sink loader is
// asked to find the library along the caller's directory lists.
#include "service/service.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <atomic>
#include <cstdio>

namespace {

using sink_loader_fn = int (*)(const char* file, const char* library, const char* search_path,
                               int flags, void** handle);

constexpr const char* sink_loader_name = "WEXProcessLoadSinkLibraryFromFile";
constexpr int path_buffer_size = 4096;

std::atomic<sink_loader_fn> sink_loader{nullptr};
std::atomic<int> sink_loader_looked_up{0};

sink_loader_fn find_sink_loader() {
  if (!sink_loader_looked_up.load(std::memory_order_acquire)) {
    void* symbol = dlsym(RTLD_DEFAULT, sink_loader_name);
    if (!symbol) dlerror();
    sink_loader.store(reinterpret_cast<sink_loader_fn>(symbol), std::memory_order_relaxed);
    sink_loader_looked_up.store(1, std::memory_order_release);
  }
  return sink_loader.load(std::memory_order_relaxed);
}

void* load_along(const char* name, const char* variable) {
  char directories[path_buffer_size];
  if (nxr_serv_getenv(variable, directories, path_buffer_size) <= 0) return nullptr;
  sink_loader_fn loader = find_sink_loader();
  if (!loader) return nullptr;
  void* loaded = nullptr;
  if (loader(name, name, directories, RTLD_LAZY | RTLD_GLOBAL, &loaded) != 0) return nullptr;
  // The sink loader brought the library into the process; take our own
  // reference to it without loading anything new.
  void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) dlerror();
  return handle;
}

}  // namespace

extern "C" int nxr_serv_libc_is_static(void) {
  Dl_info info;
  return dladdr(reinterpret_cast<void*>(&std::printf), &info) == 0 ? 1 : 0;
}

void* nxr::service::load_optional_library(const char* name) {
  if (nxr_serv_libc_is_static()) return nullptr;
  if (void* handle = dlopen(name, RTLD_LAZY | RTLD_GLOBAL)) return handle;
  dlerror();
  // A set-user-id or otherwise privileged process must not take library
  // directories from its caller's environment.
  if (getauxval(AT_SECURE) != 0) return nullptr;
  if (void* handle = load_along(name, "VOR_LD_LIBRARY_PATH")) return handle;
  return load_along(name, "LD_LIBRARY_PATH");
}
