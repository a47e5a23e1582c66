// Work on a card is one fixed-size task message handed to the card's
// dispatcher. Each slot has at most one task outstanding: a new task first
// waits for the previous one.
#include <cstring>

#include "offload/framework.h"
#include "service/service.h"

namespace {

// Builds task messages, hands them to the dispatcher and tracks in nxr_ueaa_device_is_busy which
// slots still owe a wait. A named call is checked, packed with its payload, time state, affinity
// and buffer offsets, then sent without waiting for it to finish. A time query uses a shorter
// layout and does wait, because its answer comes back inside the message. Both go through
// nxr_ueaa_prv_invoke_task, which sets the busy flag that nxr_ueaa_prv_sync_task clears.
constexpr int32_t code_call = 1;
constexpr int32_t code_query_time = 7;

constexpr int offset_payload = 264;
constexpr int offset_offsets = 30264;
constexpr int offset_time_state = 31280;
constexpr int offset_affinity = 31284;
// The query layout puts the name at byte 4, so its 256 bytes end at 260, where the answer starts.
// In a call the length sits at 4 and the name at 8, which moves the payload to 264.
constexpr int offset_return = 260;
constexpr int return_bytes = 256;

bool valid_slot(int slot) {
  return nxr_ueaa_initialized != 0 && slot > 0 && slot < nxr_ueaa_devices &&
         slot != nxr_ueaa_device && slot < ueaa_max_slots;
}

// The message travels whole, whatever its code; it lives on the caller's
// stack.
struct alignas(8) task_message {
  unsigned char bytes[ueaa_message_bytes];
};

}  // namespace

extern "C" {

NXR_EXPORT int32_t nxr_ueaa_device_is_busy[ueaa_max_slots] = {};

NXR_EXPORT int nxr_ueaa_prv_sync_task(int slot, int wait) {
  if (slot < 0 || slot >= ueaa_max_slots) return -1;
  if (nxr_ueaa_device_is_busy[slot] == 0) return 0;
  const int result = nxr_be_invoke_sync(wait, slot);
  if (result == 0) {
    nxr_ueaa_device_is_busy[slot] = 0;
    return 0;
  }
  // The flag stays set on both failures, so a later sync asks the backend again; -2 is told apart
  // as 1.
  return result == -2 ? 1 : -1;
}

NXR_EXPORT int nxr_ueaa_prv_invoke_task(void* message, const uint64_t* handles, int count,
                                        int slot) {
  if (slot < 0 || slot >= ueaa_max_slots) return -1;
  // A result of 1 from the sync also stops the new task, since the slot still counts as busy.
  if (nxr_ueaa_device_is_busy[slot] != 0 && nxr_ueaa_prv_sync_task(slot, 1) != 0) return -1;
  int32_t code;
  std::memcpy(&code, message, 4);
  unsigned char* bytes = static_cast<unsigned char*>(message);
  const int result =
      code == code_query_time
          ? nxr_be_invoke(message, ueaa_message_bytes, handles, count, bytes + offset_return,
                          return_bytes, slot)
          : nxr_be_invoke(message, ueaa_message_bytes, handles, count, nullptr, 0, slot);
  if (result != 0) return result;
  nxr_ueaa_device_is_busy[slot] = 1;
  return 0;
}

NXR_EXPORT int nxr_ueaa_invoke(const char* name, const void* payload, int length,
                               const uint64_t* addresses, int count, int slot) {
  const int physical = nxr_ueaa_get_phy_device_count();
  if (nxr_ueaa_initialized == 0 || name == nullptr || (payload == nullptr && length != 0) ||
      length < 0 || nxr_serv_strnlen_s(name, ueaa_name_limit) >= 255 ||
      length >= ueaa_payload_limit || (addresses == nullptr && count != 0) || count < 0 ||
      count > ueaa_buffer_limit || !valid_slot(slot))
    return -1;
  task_message message;
  unsigned char* bytes = message.bytes;
  std::memcpy(bytes, &code_call, 4);
  std::memcpy(bytes + 4, &length, 4);
  if (length > 0)
    nxr_serv_memcpy_unbounded_s(bytes + offset_payload, ueaa_payload_limit, payload,
                                size_t(length));
  nxr_serv_strncpy_s(reinterpret_cast<char*>(bytes + 8), ueaa_name_limit, name, ueaa_name_limit);
  bytes[263] = 0;
  const int32_t time_state = nxr_ueaa_prv_retrieve_device_time_state(slot);
  std::memcpy(bytes + offset_time_state, &time_state, 4);

  if (physical <= 1) return -1;
  int card = 0;
  // Slots number only the cards whose mask is nonzero, counting from physical device 1. If cards 1
  // and 3 are in use, slot 2 gives card 3. Device 0 is never scanned, so card 0 can stand for no
  // match.
  for (int d = 1, seen = 0; d < physical; ++d) {
    int32_t used = 0;
    if (nxr_ueaa_get_phy_device_mask(d, &used) == 0 && used != 0 && ++seen == slot) {
      card = d;
      break;
    }
  }
  if (card == 0) return -1;
  affinity_params affinity;
  nxr_ueaa_prv_get_phy_affinity_params(card, &affinity);
  std::memcpy(bytes + offset_affinity, &affinity, sizeof affinity);

  uint64_t handles[ueaa_buffer_limit];
  for (int k = 0; k < count; ++k) {
    ueaa_device_buffer* record = nullptr;
    // The card gets a buffer handle plus an offset, not the caller's address. With a start of
    // 0x1000, address 0x1040 stores 0x40 in entry k, paired with handles[k].
    const uint64_t start = nxr_ueaa_virt_lookup(slot, addresses[k], &record);
    if (start == 0 || record == nullptr) return -1;
    handles[k] = record->handle;
    const uint64_t offset = addresses[k] - start;
    std::memcpy(bytes + offset_offsets + 8 * k, &offset, 8);
  }
  return nxr_ueaa_prv_invoke_task(bytes, count > 0 ? handles : nullptr, count, slot) != 0 ? -1 : 0;
}

NXR_EXPORT int nxr_ueaa_sync(int slot) {
  if (!valid_slot(slot)) return -1;
  return nxr_ueaa_prv_sync_task(slot, 1);
}

NXR_EXPORT int nxr_ueaa_query_device_time(double* out, int slot) {
  if (out == nullptr || !valid_slot(slot)) return -1;
  if (nxr_ueaa_prv_device_time_reset_pending(slot)) {
    // No task has run since the reset.
    *out = 0.0;
    return 0;
  }
  task_message message;
  std::memset(message.bytes, 0, offset_return + return_bytes);
  std::memcpy(message.bytes, &code_query_time, 4);
  nxr_serv_strncpy_s(reinterpret_cast<char*>(message.bytes + 4), 256,
                     "ueaa_prv_query_device_time_worker", 256);
  message.bytes[259] = 0;
  if (nxr_ueaa_prv_invoke_task(message.bytes, nullptr, 0, slot) != 0) return -1;
  // The return area may be read only after this wait succeeds; on failure the caller's output is
  // left untouched.
  if (nxr_ueaa_prv_sync_task(slot, 1) != 0) return -1;
  std::memcpy(out, message.bytes + offset_return, 8);
  return 0;
}

}  // extern "C"
