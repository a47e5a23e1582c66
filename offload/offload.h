// What the rest of the library may use of the automatic offload framework:
// entering and leaving an offload section and registering host memory with
// the offload devices (slot 0 is the host, cards are slots 1 to count - 1).
#ifndef NXR_OFFLOAD_OFFLOAD_H
#define NXR_OFFLOAD_OFFLOAD_H

#include <cstdint>

#include "common/export.h"

extern "C" {

// One card's entry of a whole-card reservation, in the reservation
// library's layout (136 bytes).
struct yesk_busy_set {
  int32_t busy_kind;  // 0 nothing, 2 the whole card
  int32_t filler;
  uint8_t core_mask[128];
};

// One offload section's record, on the caller's stack; only the framework
// reads or writes its fields.
struct aa_fw_context {
  char function_name[128];
  double elapsed_seconds;
  double start_time;  // -1.0 while the clock is stopped
  int32_t active;
  double workdivision_report[33];
  int32_t yesk_count;
  int32_t yesk_cards[33];
  yesk_busy_set yesk_busy_sets[33];
};

// 0 when the section was entered (then leave it with nxr_aa_fw_leave);
// non-zero when no offload device can be used, and nothing is to be released.
NXR_EXPORT int nxr_aa_fw_enter(aa_fw_context* context, const char* function, int blocking);
NXR_EXPORT int nxr_aa_fw_leave(aa_fw_context* context);
// Device slots including the host.
NXR_EXPORT int nxr_ueaa_get_device_count(void);
NXR_EXPORT int nxr_ueaa_register(void* start, uint64_t size, int device);
NXR_EXPORT int nxr_ueaa_unregister(void* start, int device);

}  // extern "C"

#endif
