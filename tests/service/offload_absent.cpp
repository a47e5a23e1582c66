// The offload framework as the service layer's race tests see it: a process
// without offload devices:
// no section can be entered and only the host is there, so the memory
// manager registers nothing.
#include "offload/offload.h"

extern "C" {

NXR_EXPORT int nxr_aa_fw_enter(aa_fw_context*, const char*, int) { return -1; }

NXR_EXPORT int nxr_aa_fw_leave(aa_fw_context*) { return -1; }

NXR_EXPORT int nxr_ueaa_get_device_count(void) { return 1; }

NXR_EXPORT int nxr_ueaa_register(void*, uint64_t, int) { return -1; }

NXR_EXPORT int nxr_ueaa_unregister(void*, int) { return 0; }

}  // extern "C"
