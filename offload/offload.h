// What the rest of the library may use of the automatic offload framework:
// entering and leaving an offload section and registering host memory with
// the offload devices (slot 0 is the host, cards are slots 1 to count - 1).
#ifndef NXR_OFFLOAD_OFFLOAD_H
#define NXR_OFFLOAD_OFFLOAD_H

#include <cstdint>

#include "common/export.h"

extern "C" {

// One offload section's record, on the caller's stack; only the framework
// reads or writes its fields.
struct aa_fw_context {
  int64_t words[32];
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
