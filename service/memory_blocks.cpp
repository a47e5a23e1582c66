// Aligned blocks with a 24-byte header in front: release and resize need
// nothing but the pointer. Blocks may be registered with offload devices
// when "NXR_VOR_REGISTER_MEMORY" asks for it.
#include <cstdlib>
#include <cstring>

#include "offload/offload.h"
#include "service/memory.h"
#include "service/memory_internal.h"
#include "service/service.h"

// Cuts aligned pointers out of larger system blocks and keeps, just below each pointer, what
// release and resize need. The sys_ pointers are null until ensure_initialised has run, so it
// comes before their first use. The thread record and the global statistics are charged with whole
// system blocks, padding included, and the header's total carries that figure on to release and
// resize. Device registration follows one process-wide switch, while each header remembers whether
// its own block was registered.
static_assert(sizeof(serv_block_header) == 24, "block header layout");

namespace {

using namespace nxr::service::memory;

constexpr uint64_t header_size = sizeof(serv_block_header);

// 3 not read yet, 0 off, 1 on.
std::atomic<int> registration_state{3};
int registration_state_lock = 0;

serv_block_header* header_of(void* pointer) {
  return reinterpret_cast<serv_block_header*>(static_cast<char*>(pointer) - header_size);
}

// 128 stays 128, while 100, 32 and negative values become 64. The lower bound also keeps out 0,
// which would pass the single-bit test.
int effective_alignment(int32_t alignment) {
  return alignment >= 64 && (alignment & (alignment - 1)) == 0 ? alignment : 64;
}

void read_registration_state() {
  if (registration_state.load(std::memory_order_acquire) != 3) return;
  char value[8] = {};
  nxr_serv_getenv("NXR_VOR_REGISTER_MEMORY", value, 7);
  nxr_serv_lock(&registration_state_lock);
  // Tested again under the lock, because another thread may have settled the state since the first
  // look.
  if (registration_state.load(std::memory_order_relaxed) == 3) {
    registration_state.store(std::strtol(value, nullptr, 10) != 0 ? 1 : 0,
                             std::memory_order_release);
  }
  nxr_serv_unlock(&registration_state_lock);
}

// Registers a new block with every offload card (device 0 is the host);
// answers the registered word.
int32_t register_block(void* pointer, uint64_t size) {
  read_registration_state();
  if (registration_state.load(std::memory_order_acquire) != 1) return 0;
  aa_fw_context context;
  // A refused entry leaves the block usable but unregistered; the 0 stored in its header makes
  // release skip the devices.
  if (nxr_aa_fw_enter(&context, "nxr_malloc", 1) != 0) return 0;
  int devices = nxr_ueaa_get_device_count();
  for (int device = 1; device < devices; ++device) nxr_ueaa_register(pointer, size, device);
  nxr_aa_fw_leave(&context);
  return 1;
}

void unregister_block(void* pointer) {
  if (registration_state.load(std::memory_order_acquire) != 1) return;
  aa_fw_context context;
  if (nxr_aa_fw_enter(&context, "nxr_free", 1) != 0) return;
  int devices = nxr_ueaa_get_device_count();
  for (int device = 1; device < devices; ++device) nxr_ueaa_unregister(pointer, device);
  nxr_aa_fw_leave(&context);
}

}  // namespace

extern "C" {

NXR_EXPORT void* nxr_serv_malloc(uint64_t size, int32_t alignment) {
  if (size == 0) return nullptr;
  ensure_initialised();
  int align = effective_alignment(alignment);
  uint64_t total = size + static_cast<uint64_t>(align) + header_size;
  // The added part is far below 2^64, so a sum that wrapped is always smaller than size.
  if (total < size) return nullptr;
  void* start = sys_alloc(total);
  if (!start) return nullptr;
  // Adding a full alignment before rounding down leaves more than 24 bytes below the pointer for
  // the header. With start 0x1010 and alignment 64, 0x1010 + 24 + 64 = 0x1068 rounds down to
  // 0x1040, and the header sits at 0x1028.
  uintptr_t at = (reinterpret_cast<uintptr_t>(start) + header_size + align) &
                 ~static_cast<uintptr_t>(align - 1);
  void* pointer = reinterpret_cast<void*>(at);
  serv_block_header* header = header_of(pointer);
  header->start = start;
  header->total = total;
  header->registered = register_block(pointer, size);
  header->alignment = align;
  charge_calling_thread(static_cast<int64_t>(total), 1);
  global_stat_update(static_cast<int64_t>(total), 1);
  return pointer;
}

NXR_EXPORT void* nxr_serv_calloc(uint64_t count, uint64_t size, int32_t alignment) {
  uint64_t bytes;
  // A product that overflows is refused, since its wrapped value would give a block smaller than
  // the caller expects. A zero count or size also answers NULL, through nxr_serv_malloc.
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  void* pointer = nxr_serv_malloc(bytes, alignment);
  if (pointer) std::memset(pointer, 0, bytes);
  return pointer;
}

NXR_EXPORT void nxr_serv_free(void* pointer) {
  if (!pointer) return;
  ensure_initialised();
  serv_block_header* header = header_of(pointer);
  int64_t total = static_cast<int64_t>(header->total);
  // The thread that frees is uncharged, even when another one allocated, so a single record can go
  // below zero while the sum stays right.
  charge_calling_thread(-total, -1);
  global_stat_update(-total, -1);
  if (header->registered == 1) {
    read_registration_state();
    unregister_block(pointer);
  }
  sys_free(header->start);
}

NXR_EXPORT void* nxr_serv_realloc(void* pointer, uint64_t size) {
  if (!pointer) return nxr_serv_malloc(size, 64);
  ensure_initialised();
  serv_block_header* header = header_of(pointer);
  char* old_start = static_cast<char*>(header->start);
  uint64_t old_total = header->total;
  uint64_t offset = static_cast<uint64_t>(static_cast<char*>(pointer) - old_start);
  // Rounding slack counts as usable room. A 100-byte request at alignment 64 has total 188; with
  // the pointer 48 bytes after start, 140 bytes remain, so sizes up to 140, and 0 as well, return
  // the same pointer.
  uint64_t capacity = old_total - offset;
  if (size <= capacity) return pointer;
  int align = effective_alignment(header->alignment);
  uint64_t new_total = size + static_cast<uint64_t>(align) + header_size;
  // Refused before anything is undone, so the block stays as it was.
  if (new_total < size) return nullptr;
  bool was_registered = header->registered == 1;
  // Has to precede the resize, which may release the old address.
  if (was_registered) unregister_block(pointer);
  void* new_start = sys_realloc(old_start, new_total);
  if (!new_start) {
    // The old block is still the caller's: it stays registered as it was.
    if (was_registered) header->registered = register_block(pointer, capacity);
    return nullptr;
  }
  void* result = pointer;
  if (new_start != old_start) {
    uintptr_t at = (reinterpret_cast<uintptr_t>(new_start) + header_size + align) &
                   ~static_cast<uintptr_t>(align - 1);
    result = reinterpret_cast<void*>(at);
    // The system resize kept the bytes at their old offset, but the new start may need another
    // one, say 32 instead of 48. The two ranges can overlap, hence memmove. The new header is
    // written only afterwards, because its place may still hold payload not yet moved.
    std::memmove(result, static_cast<char*>(new_start) + offset, capacity);
    serv_block_header* moved = header_of(result);
    moved->start = new_start;
    moved->alignment = align;
  }
  int64_t growth = static_cast<int64_t>(new_total - old_total);
  // The block count changes by 0, as the block is still the same one; only the added bytes are
  // charged.
  charge_calling_thread(growth, 0);
  global_stat_update(growth, 0);
  serv_block_header* final_header = header_of(result);
  final_header->registered = register_block(result, size);
  final_header->total = new_total;
  return result;
}

// Overrides the environment setting from here on and answers the flag reduced to 0 or 1. Headers
// of existing blocks are not touched.
NXR_EXPORT int nxr_serv_vor_register_memory(int32_t flag) {
  read_registration_state();
  nxr_serv_lock(&registration_state_lock);
  int state = flag != 0 ? 1 : 0;
  registration_state.store(state, std::memory_order_release);
  nxr_serv_unlock(&registration_state_lock);
  return state;
}

}  // extern "C"
