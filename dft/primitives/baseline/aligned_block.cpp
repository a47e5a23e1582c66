// The aligned allocator under every typed allocation of the primitive layer,
// one copy shared by all builds so that a block from any build's allocation
// function can be released by any build's free function.
//
// Each block is taken from the memory manager 72 bytes larger than asked;
// the pointer handed out is the first 64-byte boundary at least 8 bytes into
// the block, and the 8 bytes in front of it hold the block's own address.
#include <cstdint>

#include "dft/primitives/primitives.h"
#include "service/memory.h"

extern "C" {

void* nxr_dft_kvqMalloc(int32_t bytes) {
  if (bytes <= 0) return nullptr;
  void* raw = nxr_serv_malloc(static_cast<uint64_t>(bytes) + 72, 64);
  if (raw == nullptr) return nullptr;
  const uintptr_t handed = (reinterpret_cast<uintptr_t>(raw) + 71) & ~uintptr_t{63};
  reinterpret_cast<void**>(handed)[-1] = raw;
  return reinterpret_cast<void*>(handed);
}

void nxr_dft_kvqFree(void* pointer) {
  if (pointer == nullptr) return;
  nxr_serv_free(static_cast<void**>(pointer)[-1]);
}

}  // extern "C"
