// The system allocator under the memory manager when the program has not
// replaced it: the C library, or high-bandwidth memory while it is bound and
// the budget allows. Each allocation starts with a 32-byte header that says
// where it came from, so that release needs only the pointer.
#include <cstdlib>
#include <cstring>

#include "service/memory.h"
#include "service/memory_internal.h"
#include "service/service.h"

namespace {

using namespace nxr::service::memory;

struct mm_internal_header {
  void* base;    // the allocation as the C library or memkind returned it
  int32_t hbw;   // 1 when it came from high-bandwidth memory
  int64_t size;  // bytes obtained: requested + 32
  int64_t page;  // page size used
};
static_assert(sizeof(mm_internal_header) == 32);

constexpr size_t header_size = sizeof(mm_internal_header);
constexpr int64_t large_page = 2097152;
constexpr int64_t small_page = 4096;
constexpr int large_page_code = 2;
constexpr int small_page_code = 1;

mm_internal_header* header_of(void* pointer) {
  return reinterpret_cast<mm_internal_header*>(static_cast<char*>(pointer) - header_size);
}

bool finite_budget(int64_t budget) { return budget != -1 && budget != 0; }

}  // namespace

extern "C" {

NXR_EXPORT void* mm_internal_malloc(size_t size) {
  if (size > SIZE_MAX - header_size) return nullptr;
  size_t bytes = size + header_size;
  bool budget_locked = false;
  bool attempt = false;
  if (mm_fast_memory_initialized.load(std::memory_order_acquire)) {
    int64_t budget = mm_fast_memory_limit.load(std::memory_order_acquire);
    if (budget == -1) {
      attempt = true;
    } else if (budget != 0) {
      // Held until the budget is charged, so that two allocations cannot
      // both pass the test on the same remainder.
      nxr_serv_lock(&mm_fast_memory_update_limit_lock);
      budget_locked = true;
      budget = mm_fast_memory_limit.load(std::memory_order_acquire);
      attempt = budget == -1 || (budget != 0 && bytes < static_cast<uint64_t>(budget));
    }
  }
  void* base = nullptr;
  int32_t hbw = 0;
  int64_t page = small_page;
  if (attempt) {
    if (hbw_allocate(&base, large_page, bytes, large_page_code) == 0 && base) {
      hbw = 1;
      page = large_page;
    } else if (hbw_allocate(&base, small_page, bytes, small_page_code) == 0 && base) {
      hbw = 1;
    } else {
      base = std::malloc(bytes);
    }
  } else {
    base = std::malloc(bytes);
  }
  if (budget_locked) {
    int64_t budget = mm_fast_memory_limit.load(std::memory_order_acquire);
    if (hbw && finite_budget(budget)) {
      mm_fast_memory_limit.store(budget - static_cast<int64_t>(bytes), std::memory_order_release);
    }
    nxr_serv_unlock(&mm_fast_memory_update_limit_lock);
  }
  if (!base) return nullptr;
  auto* header = static_cast<mm_internal_header*>(base);
  header->base = base;
  header->hbw = hbw;
  header->size = static_cast<int64_t>(bytes);
  header->page = page;
  return static_cast<char*>(base) + header_size;
}

NXR_EXPORT void mm_internal_free(void* pointer) {
  if (!pointer) return;
  mm_internal_header* header = header_of(pointer);
  void* base = header->base;
  if (!base) return;
  if (header->hbw == 1) {
    int64_t size = header->size;
    hbw_release(base);
    if (finite_budget(mm_fast_memory_limit.load(std::memory_order_acquire))) {
      nxr_serv_lock(&mm_fast_memory_update_limit_lock);
      int64_t budget = mm_fast_memory_limit.load(std::memory_order_acquire);
      if (finite_budget(budget)) {
        mm_fast_memory_limit.store(budget_add(budget, size), std::memory_order_release);
      }
      nxr_serv_unlock(&mm_fast_memory_update_limit_lock);
    }
    return;
  }
  std::free(base);
}

NXR_EXPORT void* mm_internal_realloc(void* pointer, size_t size) {
  if (!pointer) return size ? mm_internal_malloc(size) : nullptr;
  if (size == 0) {
    mm_internal_free(pointer);
    return nullptr;
  }
  void* moved = mm_internal_malloc(size);
  if (!moved) return nullptr;
  size_t old_payload = static_cast<size_t>(header_of(pointer)->size) - header_size;
  std::memcpy(moved, pointer, old_payload < size ? old_payload : size);
  mm_internal_free(pointer);
  return moved;
}

}  // extern "C"
