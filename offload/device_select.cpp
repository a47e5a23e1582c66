// Which cards take part and how they are numbered, what a card reports
// about itself, and the per-slot accounting the offload report reads.
// Physical slots number every card the runtime reports (0 is the host);
// slots number only the cards in use, in physical order.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "offload/framework.h"
#include "service/service.h"

extern "C" {

NXR_EXPORT int32_t nxr_ueaa_initialized = 0;
// Counts the host as well as the cards in use, so a machine offering two usable cards gives 3 and
// a caller wanting only cards subtracts one.
NXR_EXPORT int32_t nxr_ueaa_devices = 0;
NXR_EXPORT int32_t nxr_ueaa_device = 0;
NXR_EXPORT int32_t nxr_ueaa_phy_devices = 0;
// Indexed by physical slot, not by slot: entry 0 is the host and entry d stands for the runtime's
// card d - 1.
NXR_EXPORT int32_t nxr_ueaa_device_mask[ueaa_max_slots] = {};

}  // extern "C"

namespace {

// Indexed by physical slot. The setter refuses index 0 and indexes past the last physical card, so
// those records keep their zeros.
affinity_params global_affinity_params[ueaa_max_slots] = {};
std::once_flag selection_once;

uint8_t g_timers_enabled = 0;
// A raised flag waits here until nxr_ueaa_prv_retrieve_device_time_state consumes it.
uint8_t g_timers_need_reset[ueaa_max_slots] = {};
uint64_t g_device_data[ueaa_max_slots][2] = {};

bool accounting_slot(int slot) { return slot >= 0 && slot < ueaa_max_slots; }

// Card selection from "VOR_OFFLOAD_DEVICES"; a list naming no usable card
// leaves only the host.
int select_cards(int physical, const char* list) {
  // Starts at one for the host, which takes part whatever the list says.
  int count = 1;
  nxr_ueaa_device_mask[0] = 1;
  for (int d = 1; d < ueaa_max_slots; ++d) nxr_ueaa_device_mask[d] = 0;
  char copy[32];
  std::strcpy(copy, list);
  char* save = nullptr;
  for (char* piece = strtok_r(copy, ",", &save); piece; piece = strtok_r(nullptr, ",", &save)) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(piece, &end, 10);
    // One piece that is not a whole number abandons the list and selects every card: "0,x" with
    // three physical slots returns 3, even though card 0 was already marked.
    if (errno != 0 || *end != '\0') {
      for (int d = 0; d < physical; ++d) nxr_ueaa_device_mask[d] = 1;
      return physical;
    }
    // The list numbers cards from 0 while the mask keeps 0 for the host, hence the + 1. With
    // physical = 3, "1,1,7" marks entry 2 once and returns 2: the repeat and the number out of
    // range are passed over without an error.
    if (value >= 0 && value < physical - 1 && nxr_ueaa_device_mask[value + 1] == 0) {
      nxr_ueaa_device_mask[value + 1] = 1;
      ++count;
    }
  }
  return count;
}

void read_selection() {
  char nodes[32];
  char devices[32];
  // With a node list set, the two settings are handed on under the runtime's names and the
  // function returns before nxr_be_init, leaving mask and counts as they were.
  if (nxr_serv_getenv("VOR_OFFLOAD_NODES", nodes, sizeof nodes) > 0) {
    if (nxr_serv_getenv("VOR_OFFLOAD_DEVICES", devices, sizeof devices) <= 0) devices[0] = '\0';
    setenv("WEX_OFFLOAD_NODES", nodes, 1);
    setenv("WEX_OFFLOAD_DEVICES", devices, 1);
    return;
  }
  // A runtime that fails to start counts as a machine with the host alone, not as an error.
  int physical = nxr_be_init() != 0 ? 1 : nxr_be_device_count() + 1;
  if (physical > ueaa_max_slots) physical = ueaa_max_slots;
  if (physical < 1) physical = 1;
  nxr_ueaa_phy_devices = physical;
  int count;
  if (nxr_serv_getenv("VOR_OFFLOAD_DEVICES", devices, sizeof devices) > 0) {
    count = select_cards(physical, devices);
  } else {
    for (int d = 0; d < ueaa_max_slots; ++d) nxr_ueaa_device_mask[d] = d < physical ? 1 : 0;
    count = physical;
  }
  nxr_ueaa_devices = count;
}

}  // namespace

extern "C" {

NXR_EXPORT const int32_t* nxr_ueaa_prv_find_nth_true(const int32_t* words, int count, int n) {
  // n counts from one, so 0 finds nothing. For words {0, 1, 1} and n = 2 the result points at
  // words[2]; null means fewer than n entries are set.
  if (n == 0) return nullptr;
  for (int k = 0; k < count; ++k) {
    if (words[k] != 0 && --n == 0) return words + k;
  }
  return nullptr;
}

NXR_EXPORT int nxr_ueaa_prv_read_env(void) {
  // Any thread may be the first to ask (the offload backend counts cards
  // before it enters a section), so the selection runs exactly once.
  std::call_once(selection_once, read_selection);
  return nxr_ueaa_devices;
}

NXR_EXPORT int nxr_ueaa_get_device_count(void) { return nxr_ueaa_prv_read_env(); }

NXR_EXPORT int nxr_ueaa_get_phy_device_count(void) {
  nxr_ueaa_prv_read_env();
  return nxr_ueaa_phy_devices;
}

NXR_EXPORT int nxr_ueaa_get_phy_device_mask(int index, int32_t* out) {
  // The range check runs the selection first, so the mask is already filled when it is read below.
  if (out == nullptr || index < 0 || index >= nxr_ueaa_get_phy_device_count()) return -1;
  *out = nxr_ueaa_device_mask[index];
  return 0;
}

NXR_EXPORT int nxr_ueaa_set_phy_affinity_params(int index, const affinity_params* record) {
  if (record == nullptr || index < 1 || index >= nxr_ueaa_get_phy_device_count()) return -1;
  std::memcpy(&global_affinity_params[index], record, sizeof(affinity_params));
  return 0;
}

NXR_EXPORT int nxr_ueaa_prv_get_phy_affinity_params(int index, affinity_params* out) {
  // Checked against the table size, not the card count, so this call does not start the selection.
  if (out == nullptr || index < 0 || index >= ueaa_max_slots) return -1;
  std::memcpy(out, &global_affinity_params[index], sizeof(affinity_params));
  return 0;
}

NXR_EXPORT int nxr_ueaa_get_device_info(ueaa_device_info* info, int slot) {
  if (info == nullptr || nxr_be_init() != 0) return -1;
  if (slot < 1 || slot >= nxr_ueaa_get_device_count()) return -1;
  // Maps a slot to its physical slot by finding the slot-th set entry after the host. With mask
  // {1, 1, 0, 1}, slot 2 searches from entry 2 for the first set one and finds entry 3, which is
  // the runtime's card 2.
  const int32_t* entry =
      nxr_ueaa_device_mask[1] != 0 && slot == 1
          ? &nxr_ueaa_device_mask[1]
          : nxr_ueaa_prv_find_nth_true(&nxr_ueaa_device_mask[2], ueaa_max_slots - 2,
                                       nxr_ueaa_device_mask[1] != 0 ? slot - 1 : slot);
  if (entry == nullptr) return -1;
  const int card_index = int(entry - nxr_ueaa_device_mask) - 1;
  be_engine_summary summary;
  const int result = nxr_be_device_info(&summary, card_index);
  if (result != 0) return result;
  info->kind = summary.kind_flag == 1 ? 3 : 2;
  info->frequency = double(summary.frequency_mhz) * 1000000.0;
  info->cores = summary.cores;
  info->threads = summary.threads;
  info->memory_total = summary.memory_total;
  info->memory_total_again = summary.memory_total;
  info->memory_free = summary.memory_free;
  info->memory_total_third = summary.memory_total;
  info->memory_free_again = summary.memory_free;
  return 0;
}

// ---- Accounting ---------------------------------------------------------------

NXR_EXPORT int nxr_ueaa_device_time_enabled(void) { return g_timers_enabled; }

NXR_EXPORT int nxr_ueaa_set_device_time_enabled(int value) {
  // The previous setting goes back to the caller, who can restore it later.
  const int previous = g_timers_enabled;
  g_timers_enabled = uint8_t(value);
  return previous;
}

NXR_EXPORT void nxr_ueaa_reset_device_time(int slot) {
  if (accounting_slot(slot)) g_timers_need_reset[slot] = 1;
}

NXR_EXPORT int nxr_ueaa_prv_retrieve_device_time_state(int slot) {
  // While timing is off the function returns before touching the flag, so a requested reset
  // survives until timing is on again.
  if (!accounting_slot(slot) || g_timers_enabled == 0) return 0;
  // The answer 2 is given once for each request and clears it; later calls answer 1. Code that
  // only wants to look uses nxr_ueaa_prv_device_time_reset_pending.
  if (g_timers_need_reset[slot] != 0) {
    g_timers_need_reset[slot] = 0;
    return 2;
  }
  return 1;
}

NXR_EXPORT int nxr_ueaa_prv_device_time_reset_pending(int slot) {
  return accounting_slot(slot) && g_timers_need_reset[slot] != 0 ? 1 : 0;
}

NXR_EXPORT void nxr_ueaa_reset_device_data(int slot) {
  if (!accounting_slot(slot)) return;
  g_device_data[slot][0] = 0;
  g_device_data[slot][1] = 0;
}

NXR_EXPORT uint64_t nxr_ueaa_get_device_data(int slot, int direction) {
  if (!accounting_slot(slot) || direction < 0 || direction > 1) return 0;
  return __atomic_load_n(&g_device_data[slot][direction], __ATOMIC_RELAXED);
}

NXR_EXPORT void nxr_ueaa_prv_post_device_data(uint64_t bytes, int slot, int direction) {
  if (!accounting_slot(slot) || direction < 0 || direction > 1) return;
  // Atomic, so threads posting for the same slot lose no bytes; relaxed, so the total orders no
  // other memory.
  __atomic_fetch_add(&g_device_data[slot][direction], bytes, __ATOMIC_RELAXED);
}

}  // extern "C"
