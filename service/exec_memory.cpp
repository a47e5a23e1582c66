// Memory for code generated at run time: whole pages mapped read-write,
// switched to read-execute by the caller once the code is written (never
// both at once). The caller keeps the pointer and the size it asked for.
#include <sys/mman.h>

#include "service/memory.h"
#include "service/memory_internal.h"

namespace {

constexpr uint64_t page = 4096;

// Size rounded up to whole pages; 0 when that does not fit.
uint64_t mapped_length(uint64_t size) {
  if (size > UINT64_MAX - (page - 1)) return 0;
  return (size + page - 1) / page * page;
}

}  // namespace

using namespace nxr::service::memory;

extern "C" {

NXR_EXPORT void* nxr_serv_jit_alloc(uint64_t size) {
  if (size == 0) return nullptr;
  ensure_initialised();
  uint64_t length = mapped_length(size);
  if (length == 0) return nullptr;
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  charge_calling_thread(static_cast<int64_t>(length), 1);
  global_stat_update(static_cast<int64_t>(length), 1);
  return mapping;
}

NXR_EXPORT int nxr_serv_jit_set_exec(void* pointer, uint64_t size, int32_t flag) {
  int protection = flag ? PROT_READ | PROT_EXEC : PROT_READ | PROT_WRITE;
  return mprotect(pointer, size, protection) == 0 ? 1 : 0;
}

NXR_EXPORT void nxr_serv_jit_free(void* pointer, uint64_t size) {
  if (!pointer) return;
  ensure_initialised();
  uint64_t length = mapped_length(size);
  charge_calling_thread(-static_cast<int64_t>(length), -1);
  global_stat_update(-static_cast<int64_t>(length), -1);
  munmap(pointer, length);
}

}  // extern "C"
