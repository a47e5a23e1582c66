// Card memory as the host sees it: device addresses from a private range of
// each slot name card allocations plus an offset; card memory comes one
// runtime buffer per allocation, or from one pool per card when a memory
// limit is set; host ranges are registered with a card; transfers keep the
// byte counters. Every size sum is checked in 64 bits: an overflowing
// offset, pitch or extent is refused, never wrapped.
#include <cstdlib>

#include "offload/framework.h"
#include "service/memory.h"
#include "service/service.h"

namespace {

// Keeps, for each slot, the tables that turn a card address or a host pointer into a runtime
// handle plus an offset. One node list divides the private address range and ties each allocation
// to its buffer record; a second list divides the pool when the slot has a memory limit.
// Allocation reserves an address first and then asks the runtime for the buffer, undoing the
// reservation on failure. Transfers resolve the card side through the first list, then copy
// between buffers if a registration covers the host range. Allocating and registering need
// nxr_ueaa_initialized and a real card slot, while lookups need only a slot within the tables.
constexpr uint64_t range_first = uint64_t(1) << 40;
constexpr uint64_t range_last = (uint64_t(1) << 41) - 1;
constexpr uint64_t page = 4096;
constexpr uint64_t runtime_unit = 2097152;
constexpr int registrations_per_slot = 64;

// The nodes of a list are in address order and cover its range without gaps. A search relies on
// this, since the first node that ends at or after an address must then contain it.
struct ueaa_alloc_node {
  ueaa_alloc_node* next;
  ueaa_alloc_node* previous;
  uint64_t start;
  uint64_t end;  // inclusive
  int32_t state;  // 0 free, 2 in use
  ueaa_device_buffer* record;
};

// A null start marks an empty entry.
struct ueaa_registration {
  void* start;
  uint64_t size;
  uint64_t handle;
};

struct ueaa_temp_buffer {
  void* block;
  int32_t slot;
  uint64_t handle;
  int64_t size;
};

// Once set, a head stays valid while its list lives: a split puts the remainder behind the node,
// and a merge removes the later of the two nodes, so the first node is never the one freed.
ueaa_alloc_node* head_alloc_node[ueaa_max_slots] = {};
ueaa_alloc_node* head_buff_node[ueaa_max_slots] = {};
// Zero means that the slot has no pool yet.
uint64_t card_buff_addr[ueaa_max_slots] = {};
ueaa_registration registrations[ueaa_max_slots][registrations_per_slot] = {};
// Two entries per slot, one for each direction: slot 3 uses entry 7 for direction 0 and entry 6
// for direction 1.
ueaa_temp_buffer temp_buffers[2 * ueaa_max_slots] = {};
ueaa_device_info cached_info[ueaa_max_slots] = {};

bool table_slot(int slot) { return slot >= 0 && slot < ueaa_max_slots; }

// Slot 0 is not a card, so this test is stricter than table_slot, which only protects the array
// index.
bool card_slot(int slot) {
  return slot >= 1 && slot < nxr_ueaa_get_device_count() && slot < ueaa_max_slots;
}

// Rounds up to a multiple of the unit, so 5000 with a unit of 4096 gives 8192 and 8192 stays 8192.
// It returns false, leaving the output untouched, when the sum would pass 64 bits.
bool round_up(uint64_t value, uint64_t unit, uint64_t* out) {
  if (value > UINT64_MAX - (unit - 1)) return false;
  *out = (value + unit - 1) / unit * unit;
  return true;
}

ueaa_alloc_node* new_node(uint64_t start, uint64_t end) {
  // Zeroed memory makes the node free, unlinked and without a record.
  auto* node = static_cast<ueaa_alloc_node*>(std::calloc(1, sizeof(ueaa_alloc_node)));
  if (node) {
    node->start = start;
    node->end = end;
  }
  return node;
}

// First fit in whole pages. Zero reports failure, which works because the private range starts
// well above address 0. The list keeps the record pointer but does not own the record.
uint64_t list_allocate(ueaa_alloc_node* head, uint64_t size, ueaa_device_buffer* record) {
  if (head == nullptr || size == 0) return 0;
  uint64_t rounded;
  if (!round_up(size, page, &rounded)) return 0;
  for (ueaa_alloc_node* node = head; node; node = node->next) {
    if (node->state != 0 || node->end - node->start + 1 < rounded) continue;
    if (node->end - node->start + 1 > rounded) {
      // The remainder becomes a free node of its own: a request for 5000 bytes on a fresh range
      // keeps the first 8192 bytes, and the rest starts right behind them. If no node can be
      // created, the allocation simply keeps the whole free node, which leaves the list
      // consistent.
      if (ueaa_alloc_node* rest = new_node(node->start + rounded, node->end)) {
        rest->next = node->next;
        rest->previous = node;
        if (node->next) node->next->previous = rest;
        node->next = rest;
        node->end = node->start + rounded - 1;
      }
    }
    node->state = 2;
    node->record = record;
    return node->start;
  }
  return 0;
}

ueaa_alloc_node* list_find(ueaa_alloc_node* head, uint64_t address) {
  if (head == nullptr || address < head->start) return nullptr;
  ueaa_alloc_node* node = head;
  while (node && node->end < address) node = node->next;
  return node;
}

// Any address inside an allocation releases all of it. An address that falls in a free node, or
// outside the list, changes nothing.
void list_free(ueaa_alloc_node* head, uint64_t address) {
  ueaa_alloc_node* node = list_find(head, address);
  if (node == nullptr || node->state != 2) return;
  node->state = 0;
  node->record = nullptr;
  // The following node is absorbed first, so that the merge with the previous one below passes on
  // an end that already includes it. Merging on both sides at each release means that two free
  // nodes never stay next to each other.
  if (ueaa_alloc_node* next = node->next; next && next->state == 0) {
    node->end = next->end;
    node->next = next->next;
    if (next->next) next->next->previous = node;
    std::free(next);
  }
  if (ueaa_alloc_node* previous = node->previous; previous && previous->state == 0) {
    previous->end = node->end;
    previous->next = node->next;
    if (node->next) node->next->previous = previous;
    std::free(node);
  }
}

// Frees the nodes only; records they point to must be released by the caller. Clearing the head
// lets the list be built anew.
void list_discard(ueaa_alloc_node*& head) {
  for (ueaa_alloc_node* node = head; node;) {
    ueaa_alloc_node* next = node->next;
    std::free(node);
    node = next;
  }
  head = nullptr;
}

// A limit of -1 stands for no limit and selects one runtime buffer per allocation.
bool limited(int slot) { return nxr_aa_fw_get_max_memory(slot) != -1; }

// The allocation that holds [address, address + length) on the slot.
bool device_span(int slot, uint64_t address, uint64_t length, ueaa_device_buffer** record,
                 uint64_t* offset) {
  if (address == 0) return false;
  // Pool pieces are resolved here too, because the whole pool is one allocation in this list. The
  // record is then the pool's buffer, and the offset counts from the start of the pool.
  const uint64_t start = nxr_ueaa_virt_lookup(slot, address, record);
  if (start == 0 || *record == nullptr) return false;
  *offset = address - start;
  uint64_t end;
  return !__builtin_add_overflow(*offset, length, &end) && end <= (*record)->size;
}

int contiguous(bool to_card, void* host, uint64_t address, uint64_t length, uint64_t mode,
               int slot) {
  // An empty transfer succeeds before the slot, the address or the host pointer is looked at.
  if (length == 0) return 0;
  ueaa_device_buffer* record = nullptr;
  uint64_t offset = 0;
  if (!table_slot(slot) || !device_span(slot, address, length, &record, &offset) ||
      host == nullptr)
    return -1;
  // Modes 0 and 1 become the runtime's completion codes 1 and 2; other values pass through
  // unchanged.
  const uint64_t completion = mode == 0 ? 1 : mode == 1 ? 2 : mode;
  uint64_t handle = 0, size = 0, host_offset = 0, host_end = 0;
  int result;
  // The registered route is taken only if the registration holds the whole host range. If it holds
  // just the beginning, the transfer falls back to a plain read or write through the host pointer.
  if (nxr_ueaa_reg_lookup(host, slot, &handle, &size, &host_offset) == 0 &&
      !__builtin_add_overflow(host_offset, length, &host_end) && host_end <= size) {
    result = to_card ? nxr_be_buf_copy(handle, host_offset, record->handle, offset, length,
                                       completion)
                     : nxr_be_buf_copy(record->handle, offset, handle, host_offset, length,
                                       completion);
  } else {
    result = to_card ? nxr_be_buf_write(host, record->handle, offset, length, completion)
                     : nxr_be_buf_read(record->handle, offset, host, length, completion);
  }
  if (result != 0) return -1;
  // Bytes are counted only once the runtime has accepted the transfer, with 0 for the direction to
  // the card and 1 for the direction from it.
  nxr_ueaa_prv_post_device_data(length, slot, to_card ? 0 : 1);
  return 0;
}

int two_dimensional(bool to_card, void* host, uint64_t host_pitch, uint64_t address,
                    uint64_t card_pitch, uint64_t width, uint64_t rows, uint64_t mode, int slot) {
  // A pitch smaller than the width would make neighbouring rows overlap.
  if (host_pitch < width || card_pitch < width) return -1;
  uint64_t total;
  // Rows without gaps on both sides form one block, so 4 rows of 100 bytes with pitch 100 go as
  // 400 bytes. Sending empty shapes this way as well guarantees at least one row below, where rows
  // - 1 would otherwise wrap.
  if ((host_pitch == width && card_pitch == width) || width == 0 || rows == 0) {
    if (__builtin_mul_overflow(width, rows, &total)) return -1;
    return contiguous(to_card, host, address, total, mode, slot);
  }
  // offset + card_pitch * (rows - 1) + width must stay inside the
  // allocation, and the host extent must be representable.
  uint64_t card_span, host_span;
  // The last row counts with its width, not its pitch: 3 rows of 100 bytes at pitch 128 span 2 *
  // 128 + 100 = 356 bytes. An allocation may therefore end right after the last row's data.
  if (__builtin_mul_overflow(card_pitch, rows - 1, &card_span) ||
      __builtin_add_overflow(card_span, width, &card_span) ||
      __builtin_mul_overflow(host_pitch, rows - 1, &host_span) ||
      __builtin_add_overflow(host_span, width, &host_span) ||
      __builtin_mul_overflow(width, rows, &total))
    return -1;
  ueaa_device_buffer* record = nullptr;
  uint64_t card_offset = 0;
  if (!table_slot(slot) || !device_span(slot, address, card_span, &record, &card_offset) ||
      host == nullptr)
    return -1;
  uint64_t handle = 0, size = 0, host_offset = 0, host_end = 0;
  bool temporary = false;
  if (!(nxr_ueaa_reg_lookup(host, slot, &handle, &size, &host_offset) == 0 &&
        !__builtin_add_overflow(host_offset, host_span, &host_end) && host_end <= size)) {
    // Rows are copied only between buffers, so a host range that no single registration covers is
    // registered for the duration of this call. The new handle begins at the host pointer itself,
    // so an offset left by the lookup must be reset to 0.
    handle = nxr_be_register(host, host_span, slot);
    if (handle == 0) return -1;
    host_offset = 0;
    temporary = true;
  }
  const uint64_t last_completion = mode == 0 ? 1 : mode == 1 ? 2 : mode;
  int result = 0;
  // The products cannot overflow, since i is at most rows - 1 and the spans were checked above.
  // The loop ends at the first row that fails.
  for (uint64_t i = 0; i < rows && result == 0; ++i) {
    const uint64_t h = host_offset + i * host_pitch;
    const uint64_t c = card_offset + i * card_pitch;
    // Rows before the last use code 2 whatever the caller asked for; only the last one carries the
    // caller's mode.
    const uint64_t completion = i + 1 < rows ? 2 : last_completion;
    result = to_card ? nxr_be_buf_copy(handle, h, record->handle, c, width, completion)
                     : nxr_be_buf_copy(record->handle, c, handle, h, width, completion);
  }
  // This also runs after a failed row, so the temporary registration is not left behind.
  if (temporary) nxr_be_unregister(handle, slot);
  if (result != 0) return -1;
  nxr_ueaa_prv_post_device_data(total, slot, to_card ? 0 : 1);
  return 0;
}

}  // namespace

extern "C" {

// ---- Registration --------------------------------------------------------------

NXR_EXPORT int nxr_ueaa_register(void* host, uint64_t size, int slot) {
  if (host == nullptr || size == 0 || nxr_ueaa_initialized == 0 || !card_slot(slot)) return -1;
  const auto first = reinterpret_cast<uintptr_t>(host);
  // The last byte is computed inclusively, so a range that ends exactly at the top of the address
  // space is still accepted.
  uintptr_t last;
  if (__builtin_add_overflow(first, size - 1, &last)) return -1;
  for (ueaa_registration& entry : registrations[slot]) {
    if (entry.start != nullptr) {
      const auto start = reinterpret_cast<uintptr_t>(entry.start);
      const uintptr_t end = start + entry.size;
      if ((first >= start && first < end) || (last >= start && last < end)) return -1;
      continue;
    }
    // The entry is written only after the runtime has returned a handle, so a refused registration
    // leaves it empty.
    const uint64_t handle = nxr_be_register(host, size, slot);
    if (handle == 0) return -1;
    entry = {host, size, handle};
    return 0;
  }
  return -1;
}

// Only the exact start address given at registration matches, not one inside the range. An unknown
// address is not an error and also returns 0.
NXR_EXPORT int nxr_ueaa_unregister(void* host, int slot) {
  if (!table_slot(slot) || host == nullptr) return 0;
  for (ueaa_registration& entry : registrations[slot]) {
    if (entry.start == host) {
      nxr_be_unregister(entry.handle, slot);
      entry = {};
      break;
    }
  }
  return 0;
}

// Accepts any address inside a registered range. The outputs are written only on success, and the
// caller must still check that its own length fits between the offset and the size.
NXR_EXPORT int nxr_ueaa_reg_lookup(const void* address, int slot, uint64_t* handle,
                                   uint64_t* size, uint64_t* offset) {
  if (!table_slot(slot)) return -1;
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (const ueaa_registration& entry : registrations[slot]) {
    const auto start = reinterpret_cast<uintptr_t>(entry.start);
    // Subtracting first avoids forming the end address: a range of 100 bytes accepts differences 0
    // to 99.
    if (entry.start != nullptr && at >= start && at - start < entry.size) {
      *handle = entry.handle;
      *size = entry.size;
      *offset = at - start;
      return 0;
    }
  }
  return -1;
}

// ---- Address ranges and pools ------------------------------------------------------

NXR_EXPORT uint64_t nxr_ueaa_virt_allocate(int slot, uint64_t size, ueaa_device_buffer* record) {
  if (!table_slot(slot)) return 0;
  // The range of a slot is set up on its first allocation.
  if (head_alloc_node[slot] == nullptr) {
    head_alloc_node[slot] = new_node(range_first, range_last);
    if (head_alloc_node[slot] == nullptr) return 0;
  }
  return list_allocate(head_alloc_node[slot], size, record);
}

// The record attached to the address is not freed, so the caller must fetch it by lookup
// beforehand.
NXR_EXPORT void nxr_ueaa_virt_free(int slot, uint64_t address) {
  if (table_slot(slot)) list_free(head_alloc_node[slot], address);
}

// Returns the start of the allocation that contains the address, or 0 if there is none. The record
// pointer may be null when only the start is wanted.
NXR_EXPORT uint64_t nxr_ueaa_virt_lookup(int slot, uint64_t address, ueaa_device_buffer** record) {
  if (!table_slot(slot)) return 0;
  ueaa_alloc_node* node = list_find(head_alloc_node[slot], address);
  if (node == nullptr || node->state != 2 || address > node->end) return 0;
  if (record) *record = node->record;
  return node->start;
}

NXR_EXPORT void nxr_ueaa_buff_init(int slot, uint64_t base, uint64_t size) {
  // An existing pool is kept as it is; a new size takes effect only after the old list has been
  // discarded.
  if (!table_slot(slot) || head_buff_node[slot] != nullptr || size == 0) return;
  head_buff_node[slot] = new_node(base, base + size - 1);
}

NXR_EXPORT uint64_t nxr_ueaa_buff_allocate(int slot, uint64_t size) {
  return table_slot(slot) ? list_allocate(head_buff_node[slot], size, nullptr) : 0;
}

NXR_EXPORT void nxr_ueaa_buff_free(int slot, uint64_t address) {
  if (table_slot(slot)) list_free(head_buff_node[slot], address);
}

NXR_EXPORT int nxr_ueaa_buff_is_dirty(int slot) {
  return table_slot(slot) && head_buff_node[slot] != nullptr && head_buff_node[slot]->state == 2
             ? 1
             : 0;
}

// ---- Card memory -------------------------------------------------------------------

NXR_EXPORT int nxr_ueaa_get_device_mem(int slot, uint64_t* bytes) {
  if (nxr_be_init() != 0 || !table_slot(slot) || bytes == nullptr) return -1;
  ueaa_device_info& info = cached_info[slot];
  // The card is queried once and the answer is reused, so later calls do not follow changes in its
  // free memory. The limit, in contrast, is read on each call.
  if (info.memory_total_again == 0) {
    const int result = nxr_ueaa_get_device_info(&info, slot);
    if (result != 0) return result;
  }
  // Nine tenths of the free memory and three quarters of the total, with the smaller one winning.
  // Dividing before multiplying prevents overflow, and the second term restores what the division
  // dropped: 1005 gives 900 + 4 = 904.
  const uint64_t by_free = info.memory_free_again / 10 * 9 + info.memory_free_again % 10 * 9 / 10;
  const uint64_t by_total = info.memory_total / 4 * 3 + info.memory_total % 4 * 3 / 4;
  uint64_t usable = by_free < by_total ? by_free : by_total;
  const int64_t limit = nxr_aa_fw_get_max_memory(slot);
  if (limit != -1) {
    // The limit is in KiB; one that does not fit in bytes limits nothing.
    uint64_t limit_bytes;
    // The limit can only lower the result. Negative values other than -1 are ignored.
    if (limit >= 0 && !__builtin_mul_overflow(uint64_t(limit), uint64_t(1024), &limit_bytes) &&
        limit_bytes < usable)
      usable = limit_bytes;
  }
  *bytes = usable;
  return 0;
}

NXR_EXPORT int nxr_ueaa_alloc(uint64_t* address, uint64_t element_size, uint64_t count,
                              int slot) {
  if (nxr_ueaa_initialized == 0 || !card_slot(slot) || address == nullptr) return -1;
  uint64_t bytes;
  if (!limited(slot)) {
    *address = 0;
    // Without a limit the element size must be 1, 2, 4, 8 or 16 bytes. The product is rounded up
    // to whole runtime units, so 1000 elements of 8 bytes take 2097152 bytes.
    const bool size_ok = element_size == 1 || element_size == 2 || element_size == 4 ||
                         element_size == 8 || element_size == 16;
    if (!size_ok || count == 0 || __builtin_mul_overflow(element_size, count, &bytes) ||
        !round_up(bytes, runtime_unit, &bytes))
      return -1;
    auto* record = static_cast<ueaa_device_buffer*>(std::malloc(sizeof(ueaa_device_buffer)));
    if (record == nullptr) return -1;
    *record = {0, bytes};
    const uint64_t start = nxr_ueaa_virt_allocate(slot, bytes, record);
    if (start == 0) {
      std::free(record);
      return -1;
    }
    // The address list already points to this record, so filling in the handle here completes the
    // entry for later lookups. On failure the address is given back before the record is freed, so
    // no node keeps a dangling pointer.
    record->handle = nxr_be_alloc(bytes, slot);
    if (record->handle == 0) {
      nxr_ueaa_virt_free(slot, start);
      std::free(record);
      return -1;
    }
    *address = start;
    return 0;
  }
  // With a limit, the first allocation creates the pool for the slot and later ones only take
  // pieces of it.
  if (card_buff_addr[slot] == 0) {
    uint64_t usable = 0, rounded;
    if (nxr_ueaa_get_device_mem(slot, &usable) != 0 || usable == 0 ||
        !round_up(usable, runtime_unit, &rounded))
      return -1;
    auto* record = static_cast<ueaa_device_buffer*>(std::malloc(sizeof(ueaa_device_buffer)));
    if (record == nullptr) return -1;
    *record = {0, rounded};
    const uint64_t start = nxr_ueaa_virt_allocate(slot, rounded, record);
    if (start == 0) {
      std::free(record);
      return -1;
    }
    record->handle = nxr_be_alloc(rounded, slot);
    if (record->handle == 0) {
      nxr_ueaa_virt_free(slot, start);
      std::free(record);
      return -1;
    }
    // Set only when the buffer exists, so a failed attempt is repeated by the next allocation. The
    // pool list gets the usable size rather than the rounded one, which keeps pieces within the
    // limit although the buffer may be larger.
    card_buff_addr[slot] = start;
    nxr_ueaa_buff_init(slot, start, usable);
  }
  if (__builtin_mul_overflow(element_size, count, &bytes)) return -1;
  *address = nxr_ueaa_buff_allocate(slot, bytes);
  return *address != 0 ? 0 : -1;
}

NXR_EXPORT int nxr_ueaa_free(uint64_t address, int slot) {
  if (nxr_ueaa_initialized == 0 || !card_slot(slot)) return -1;
  // The branch follows the current limit, so a slot must not switch between limited and unlimited
  // while allocations are alive: the address would be sought in the wrong list. Freeing a piece
  // returns it to the pool, but the card buffer stays until nxr_ueaa_destroy_buffers.
  if (limited(slot)) {
    nxr_ueaa_buff_free(slot, address);
    return 0;
  }
  if (address == 0) return 0;
  ueaa_device_buffer* record = nullptr;
  const uint64_t start = nxr_ueaa_virt_lookup(slot, address, &record);
  if (start == 0 || record == nullptr) return -1;
  // The address goes first, because the list must stop pointing to the record before the record is
  // freed.
  nxr_ueaa_virt_free(slot, start);
  nxr_be_free(record->handle, slot);
  std::free(record);
  return 0;
}

// Releases both staging buffers and the pool with all its pieces, whether or not they were freed
// one by one. Allocations that have their own runtime buffer are not touched. Afterwards the slot
// can build a new pool.
NXR_EXPORT int nxr_ueaa_destroy_buffers(int slot) {
  if (nxr_ueaa_initialized == 0 || !card_slot(slot)) return -1;
  nxr_ueaa_prv_free_temp_buffer(0, slot);
  nxr_ueaa_prv_free_temp_buffer(1, slot);
  if (card_buff_addr[slot] == 0) return 0;
  ueaa_device_buffer* record = nullptr;
  const uint64_t start = nxr_ueaa_virt_lookup(slot, card_buff_addr[slot], &record);
  if (start == 0 || record == nullptr) return -1;
  nxr_ueaa_virt_free(slot, start);
  nxr_be_free(record->handle, slot);
  std::free(record);
  list_discard(head_buff_node[slot]);
  card_buff_addr[slot] = 0;
  return 0;
}

// ---- Staging buffers ---------------------------------------------------------------

NXR_EXPORT int nxr_ueaa_prv_get_temp_buffer(void** host, uint64_t* handle, int32_t size,
                                            int direction, int slot) {
  if ((direction != 0 && direction != 1) || !table_slot(slot) || host == nullptr ||
      handle == nullptr || size < 0)
    return -1;
  ueaa_temp_buffer& entry = temp_buffers[2 * slot + (direction == 0 ? 1 : 0)];
  // The stored size is the rounded one, so a buffer made for 5000 bytes holds 8192 and also serves
  // a later request for 8000.
  if (entry.block != nullptr && entry.size >= size) {
    *host = entry.block;
    *handle = entry.handle;
    return 0;
  }
  // Growing replaces the buffer, so a host pointer or handle obtained earlier for this slot and
  // direction is no longer valid.
  if (entry.block != nullptr) nxr_ueaa_prv_free_temp_buffer(direction, slot);
  uint64_t bytes;
  round_up(uint64_t(size), page, &bytes);
  void* block = nxr_serv_malloc(bytes, 4096);
  if (block == nullptr) return -1;
  const uint64_t registered = nxr_be_register(block, bytes, slot);
  if (registered == 0) {
    nxr_serv_free(block);
    return -1;
  }
  // From here the table owns the block and its registration; callers only borrow them.
  entry = {block, slot, registered, int64_t(bytes)};
  *host = block;
  *handle = registered;
  return 0;
}

NXR_EXPORT int nxr_ueaa_prv_free_temp_buffer(int direction, int slot) {
  if ((direction != 0 && direction != 1) || !table_slot(slot)) return 0;
  ueaa_temp_buffer& entry = temp_buffers[2 * slot + (direction == 0 ? 1 : 0)];
  if (entry.block != nullptr) {
    // The registration must end before the memory under it is released.
    nxr_be_unregister(entry.handle, entry.slot);
    nxr_serv_free(entry.block);
  }
  entry = {};
  return 0;
}

// ---- Transfers -----------------------------------------------------------------------

NXR_EXPORT int nxr_ueaa_copy_h2d(const void* host, uint64_t address, uint64_t length,
                                 uint64_t mode, int slot) {
  // The cast only lets both directions share one function; on the way to the card the host memory
  // is passed on as a source.
  return contiguous(true, const_cast<void*>(host), address, length, mode, slot);
}

NXR_EXPORT int nxr_ueaa_copy_d2h(uint64_t address, void* host, uint64_t length, uint64_t mode,
                                 int slot) {
  return contiguous(false, host, address, length, mode, slot);
}

NXR_EXPORT int nxr_ueaa_copy2d_h2d(const void* host, uint64_t host_pitch, uint64_t address,
                                   uint64_t card_pitch, uint64_t width, uint64_t rows,
                                   uint64_t mode, int slot) {
  return two_dimensional(true, const_cast<void*>(host), host_pitch, address, card_pitch, width,
                         rows, mode, slot);
}

NXR_EXPORT int nxr_ueaa_copy2d_d2h(uint64_t address, uint64_t card_pitch, void* host,
                                   uint64_t host_pitch, uint64_t width, uint64_t rows,
                                   uint64_t mode, int slot) {
  return two_dimensional(false, host, host_pitch, address, card_pitch, width, rows, mode, slot);
}

// Width and strides count elements and are turned into bytes here: width 100 with stride 128 and
// 8-byte elements becomes 800 bytes at pitch 1024. Rows stay a plain count, and a product beyond
// 64 bits is refused.
NXR_EXPORT int nxr_ueaa_iwrite(uint64_t width, uint64_t rows, const void* host,
                               uint64_t host_stride, uint64_t address, uint64_t card_stride,
                               uint64_t element_size, uint64_t mode, int slot) {
  uint64_t host_pitch, card_pitch, bytes;
  if (__builtin_mul_overflow(host_stride, element_size, &host_pitch) ||
      __builtin_mul_overflow(card_stride, element_size, &card_pitch) ||
      __builtin_mul_overflow(width, element_size, &bytes))
    return -1;
  return nxr_ueaa_copy2d_h2d(host, host_pitch, address, card_pitch, bytes, rows, mode, slot);
}

NXR_EXPORT int nxr_ueaa_write(uint64_t width, uint64_t rows, const void* host,
                              uint64_t host_stride, uint64_t address, uint64_t card_stride,
                              uint64_t element_size, int slot) {
  // Mode 0 makes the last or only copy use completion code 1.
  return nxr_ueaa_iwrite(width, rows, host, host_stride, address, card_stride, element_size, 0,
                         slot);
}

// The mirror of nxr_ueaa_iwrite, with the same conversion from elements to bytes and the card as
// the source.
NXR_EXPORT int nxr_ueaa_iread(uint64_t width, uint64_t rows, uint64_t address,
                              uint64_t card_stride, void* host, uint64_t host_stride,
                              uint64_t element_size, uint64_t mode, int slot) {
  uint64_t host_pitch, card_pitch, bytes;
  if (__builtin_mul_overflow(host_stride, element_size, &host_pitch) ||
      __builtin_mul_overflow(card_stride, element_size, &card_pitch) ||
      __builtin_mul_overflow(width, element_size, &bytes))
    return -1;
  return nxr_ueaa_copy2d_d2h(address, card_pitch, host, host_pitch, bytes, rows, mode, slot);
}

NXR_EXPORT int nxr_ueaa_read(uint64_t width, uint64_t rows, uint64_t address,
                             uint64_t card_stride, void* host, uint64_t host_stride,
                             uint64_t element_size, int slot) {
  return nxr_ueaa_iread(width, rows, address, card_stride, host, host_stride, element_size, 0,
                        slot);
}

}  // extern "C"
