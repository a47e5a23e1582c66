// The report printed at the end of an offload section: the operation, the
// work division, the host's and each card's time and, at level 2, the bytes
// moved each way. A section in which no card worked prints nothing.
#include <cstdint>

#include "offload/framework.h"
#include "service/service.h"

extern "C" {

NXR_EXPORT void nxr_aa_fw_print_offload_report(const aa_fw_context* section) {
  const int level = nxr_aa_fw_offload_report_level();
  if (level == 0 || section == nullptr) return;
  const int slots = nxr_ueaa_get_device_count();
  if (slots < 2 || slots > ueaa_max_slots) return;
  double times[ueaa_max_slots];
  bool any_time = false;
  for (int slot = 1; slot < slots; ++slot) {
    times[slot] = -1.0;
    if (nxr_ueaa_query_device_time(&times[slot], slot) == 0 && times[slot] > 0.0) any_time = true;
  }
  if (!any_time) return;
  const char* name = section->function_name;
  nxr_serv_print(0, 1400, 1, name);

  char text[10 * ueaa_max_slots];
  text[0] = '\0';
  int used = 0;
  for (int slot = 0; slot < slots; ++slot) {
    const int written =
        nxr_serv_snprintf_s(text + used, sizeof text - size_t(used), 10, "%1.2f%s",
                            section->workdivision_report[slot], slot + 1 < slots ? " " : "");
    if (written < 0) break;
    used += written;
  }
  nxr_serv_print(0, 1403, 2, name, text);

  for (int slot = 1; slot < slots; ++slot) {
    const int card = slot - 1;
    nxr_serv_print(0, 1401, 4, card, name, "CPU", section->elapsed_seconds);
    nxr_serv_print(0, 1401, 4, card, name, "VOR", times[slot]);
    if (level >= 2) {
      nxr_serv_print(0, 1402, 5, card, name, "CPU", "VOR",
                     static_cast<unsigned long long>(nxr_ueaa_get_device_data(slot, 0)));
      nxr_serv_print(0, 1402, 5, card, name, "VOR", "CPU",
                     static_cast<unsigned long long>(nxr_ueaa_get_device_data(slot, 1)));
    }
  }
}

}  // extern "C"
