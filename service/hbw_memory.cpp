// High-bandwidth memory through memkind, loaded by name at run time on the
// coprocessor-class processors that have it. Nothing is linked against
// memkind: without it (or without those processors) the internal allocator
// simply uses the C library.
#include <dlfcn.h>

#include <cstdint>

#include "service/cpu_internal.h"
#include "service/memory.h"
#include "service/memory_internal.h"
#include "service/service.h"

extern "C" {
NXR_EXPORT uint64_t nxr_serv_hbw_feature_word_seam = 0;
}

namespace {

// Foundation, conflict detection, exponential/reciprocal and prefetch of
// the coprocessor-class AVX-512 level.
constexpr uint64_t coprocessor_avx512_mask = 0x708000000ULL;
constexpr long minimal_memkind_version = 1001000;

using memalign_psize_fn = int (*)(void**, size_t, size_t, int);
using free_fn = void (*)(void*);
using version_fn = int (*)();

// Written once under the initialisation lock before the binding flag is
// published with release ordering; readers see them after acquiring it.
memalign_psize_fn nxr_hbw_malloc_psize = nullptr;
free_fn nxr_hbw_free = nullptr;

uint64_t hbw_feature_word() {
  uint64_t seam = __atomic_load_n(&nxr_serv_hbw_feature_word_seam, __ATOMIC_RELAXED);
  if (seam != 0) return seam;
  return nxr::service::cpu::feature_word();
}

}  // namespace

namespace nxr::service::memory {

int bind_high_bandwidth_memory() {
  if ((hbw_feature_word() & coprocessor_avx512_mask) != coprocessor_avx512_mask) return 0;
  if (nxr_serv_libc_is_static()) return 0;
  void* library = nxr::service::load_optional_library("libmemkind.so");
  if (!library) return 0;
  auto version = reinterpret_cast<version_fn>(dlsym(library, "memkind_get_version"));
  if (!version || version() < minimal_memkind_version) {
    if (__atomic_load_n(nxr_serv_verbose_mode(), __ATOMIC_ACQUIRE) == 1) {
      nxr_serv_format_print(0, "%s\n", 1, "Minimal supported version of the memkind library is 1.1.0");
    }
    return 0;
  }
  auto allocate = reinterpret_cast<memalign_psize_fn>(dlsym(library, "hbw_posix_memalign_psize"));
  auto release = reinterpret_cast<free_fn>(dlsym(library, "hbw_free"));
  if (!allocate || !release) return 0;
  nxr_hbw_malloc_psize = allocate;
  nxr_hbw_free = release;
  return 1;
}

int hbw_allocate(void** result, size_t alignment, size_t size, int page_code) {
  return nxr_hbw_malloc_psize ? nxr_hbw_malloc_psize(result, alignment, size, page_code) : -1;
}

void hbw_release(void* pointer) {
  if (nxr_hbw_free) nxr_hbw_free(pointer);
}

}  // namespace nxr::service::memory
