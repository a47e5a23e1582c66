// Every setting of the offload framework, read from the environment once per
// process: whether offload is requested, whether a failed start is fatal,
// how work is divided between the host and the cards, a memory limit per
// card, each card's threading record, the report level, the reservation
// library switch and the resource limit for sharing card cores.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "offload/framework.h"
#include "service/machine.h"
#include "service/service.h"

extern "C" {

// State of the framework start. nxr_aa_fw_process_env moves it from 0 to 1 when offload is
// requested and to 4 when a card's threading record cannot be read or stored. State 3 counts as
// disabled whether or not offload was requested.
NXR_EXPORT int32_t nxr_aa_fw_status = 0;
NXR_EXPORT int32_t nxr_aa_fw_host_fallback_disabled = 0;
NXR_EXPORT int32_t nxr_aa_fw_enable_yesk = 0;
// Share of the work per slot: slot 0 is the host and slot n is card n-1 of the environment names.
// The value -1.0 marks an automatic share. It is left out of the sum and counted in
// nxr_aa_num_auto_devs, so the three variables must change together.
NXR_EXPORT double nxr_aa_offload_factors[ueaa_max_slots] = {};
NXR_EXPORT double nxr_aa_offload_factors_sum = 0.0;
NXR_EXPORT int32_t nxr_aa_num_auto_devs = 0;
NXR_EXPORT int32_t nxr_aa_offload_factors_initialized = 0;
// Factors as they stood before the last thread reservation, indexed by slot - 1. nxr_aa_fw_enter
// puts back the nonzero ones, because a reservation sets the factor of a card without threads to
// 0.
NXR_EXPORT double nxr_aa_offload_factors_save[34] = {};
NXR_EXPORT int64_t nxr_aa_max_memory[34] = {};
NXR_EXPORT int32_t nxr_aa_max_memory_initialized = 0;
// Part of the cards' threads this process may reserve, from 0 to 1. At 0 no threads are reserved
// and the sharing table is left alone.
NXR_EXPORT double nxr_aa_fraction = 0.0;

}  // extern "C"

namespace {

device_threading_params global_threading_params[ueaa_max_slots] = {};
int32_t g_offload_report_level = 0;
uint8_t g_offload_report_enabled = 1;
int vor_enable_value = 0;
std::once_flag vor_enable_once;
bool env_processed = false;
// Negative means not asked yet.
int card_count_cache = -1;

// Whole number: strtol with base 0 over the whole of a value that fits 63
// characters; anything else counts as 0.
int whole_number(const char* name) {
  char value[64];
  if (nxr_serv_getenv(name, value, sizeof value) <= 0) return 0;
  char* end = nullptr;
  // Base 0 also takes hexadecimal and octal, so 0x10 is 16 and 010 is 8, while "2 cards" is not
  // wholly numeric and gives 0.
  const long parsed = std::strtol(value, &end, 0);
  return end != value && *end == '\0' ? int(parsed) : 0;
}

// Decimal from the buffer; the default unless the value is wholly numeric.
double decimal_of(const char* value, double fallback) {
  if (value[0] == '\0') return fallback;
  char* end = nullptr;
  const double parsed = std::strtod(value, &end);
  return end != value && *end == '\0' ? parsed : fallback;
}

double decimal(const char* name, double fallback) {
  char value[64];
  if (nxr_serv_getenv(name, value, sizeof value) <= 0) return fallback;
  return decimal_of(value, fallback);
}

// The per-card name "<prefix>_<n>_<setting>", then the generic one. Answers
// whether the per-card name gave the value.
bool per_card_value(const char* prefix, int card, const char* setting, char* value, int size) {
  char name[128];
  std::snprintf(name, sizeof name, "%s_%d_%s", prefix, card, setting);
  if (nxr_serv_getenv(name, value, size) > 0) return true;
  // A generic value still lands in the buffer although the answer is false, so callers look at the
  // buffer and use the answer only to learn where the value came from.
  std::snprintf(name, sizeof name, "%s_%s", prefix, setting);
  nxr_serv_getenv(name, value, size);
  return false;
}

// Any negative input becomes exactly -1.0, because nxr_aa_fw_set_workdivision recognises an
// automatic share by equality with that value.
double clamp_factor(double value) {
  if (value < 0.0) return -1.0;
  if (value > 1.0) return 1.0;
  return value;
}

// Fills a slot's record from the device's properties on first use. Every reader and writer of the
// records goes through here first, so a default cannot later overwrite a value that was set.
bool fill_default(int slot) {
  device_threading_params& record = global_threading_params[slot];
  if (record.filled != 0) return true;
  ueaa_device_info info = {};
  if (nxr_ueaa_get_device_info(&info, slot) != 0) return false;
  if (info.kind == 2) {
    // Four threads are left out and the list starts at 1: a card with 244 threads gets 240 and the
    // list 1-240.
    record.threads = int32_t(info.threads) - 4;
    std::snprintf(record.affinity, sizeof record.affinity,
                  "CARD_AFFINITY=explicit,proclist=[%d-%d:1],granularity=fine", 1, record.threads);
  } else {
    record.threads = int32_t(info.cores);
    std::snprintf(record.affinity, sizeof record.affinity, "%s",
                  info.cores == info.threads ? "CARD_AFFINITY=compact,granularity=fine"
                                             : "CARD_AFFINITY=compact,1,0,granularity=fine");
  }
  // Marked only after the device query succeeded, so a failed query is tried again on the next
  // call.
  record.filled = 1;
  return true;
}

// Read at most once per process; the offload backend asks from any thread.
int vor_enable() {
  std::call_once(vor_enable_once, [] { vor_enable_value = whole_number("NXR_VOR_ENABLE"); });
  return vor_enable_value;
}

// Memory limit of one card, in KiB; false when nothing is to be stored.
bool memory_limit(int card, int64_t* kib) {
  char value[64];
  per_card_value("NXR_VOR", card, "MAX_MEMORY", value, sizeof value);
  char* end = nullptr;
  const long long number = std::strtoll(value, &end, 0);
  if (end == value) return false;
  // A number without a known suffix counts in MiB: "512" gives 524288 KiB and "2G" gives 2097152
  // KiB. Only the first character after the number is looked at.
  uint64_t unit = uint64_t(1) << 20;
  switch (*end) {
    case 'K': case 'k': unit = uint64_t(1) << 10; break;
    case 'M': case 'm': unit = uint64_t(1) << 20; break;
    case 'G': case 'g': unit = uint64_t(1) << 30; break;
    case 'T': case 't': unit = uint64_t(1) << 40; break;
    default: break;
  }
  // A product beyond 64 bits, or a negative one, is no limit at all.
  int64_t product;
  if (__builtin_mul_overflow(int64_t(number), int64_t(unit), &product) || product <= 0) return false;
  *kib = product >> 10;
  // The smallest unit is 1 KiB, so the shift from bytes to KiB loses nothing.
  return true;
}

// Starts from the current record, replaces what the environment names and stores the result. A
// false answer makes nxr_aa_fw_process_env stop with status 4.
bool read_threading(int slot, int card) {
  device_threading_params record;
  if (nxr_aa_fw_get_device_tp(&record, slot) != 0) return false;
  char value[1024];
  per_card_value("VOR", card, "OMP_NUM_THREADS", value, 64);
  if (value[0] != '\0') {
    char* end = nullptr;
    const long parsed = std::strtol(value, &end, 0);
    // A value that is not wholly numeric leaves the thread count as it was.
    if (end != value && *end == '\0') record.threads = int32_t(parsed);
  }
  per_card_value("VOR", card, "CARD_AFFINITY", value, sizeof value);
  if (value[0] != '\0') {
    char text[1024];
    // snprintf answers the full length it needed, so a value that does not fit along with its
    // 14-character prefix is noticed. The affinity is then emptied instead of being stored cut
    // off.
    if (std::snprintf(text, sizeof text, "CARD_AFFINITY=%s", value) < int(sizeof text))
      std::memcpy(record.affinity, text, sizeof text);
    else
      record.affinity[0] = '\0';
  }
  return nxr_aa_fw_set_device_tp(&record, slot) == 0;
}

}  // namespace

extern "C" {

NXR_EXPORT void nxr_aa_fw_process_env(void) {
  // The flag is set at the very end, so a call that returns early because offload is not requested
  // leaves the settings unread and a later call can still read them.
  if (env_processed) return;
  if (vor_enable() != 0 && nxr_aa_fw_status == 0) {
    nxr_aa_fw_status = 1;
  } else if (nxr_aa_fw_status != 1 && nxr_aa_fw_status != 2) {
    return;
  }
  nxr_aa_fw_host_fallback_disabled = whole_number("NXR_VOR_DISABLE_HOST_FALLBACK");
  const int cards = nxr_aa_fw_get_device_count();
  if (cards >= 1 && cards <= 32) {
    nxr_aa_fw_set_workdivision(0, clamp_factor(decimal("NXR_HOST_WORKDIVISION", -1.0)));
    for (int slot = 1; slot <= cards; ++slot) {
      char value[64];
      const bool own = per_card_value("NXR_VOR", slot - 1, "WORKDIVISION", value, sizeof value);
      double factor = clamp_factor(decimal_of(value, -1.0));
      // The generic value is the share of all cards together, a per-card value belongs to that
      // card alone. With 4 cards a generic 0.8 gives each card 0.2, while a per-card 0.8 stays
      // 0.8. Zero and automatic shares are not divided.
      if (!own && factor > 0.0) factor /= cards;
      nxr_aa_fw_set_workdivision(slot, factor);
    }
    for (int slot = 1; slot <= cards; ++slot) {
      int64_t kib;
      if (memory_limit(slot - 1, &kib)) nxr_aa_fw_set_max_memory(kib, slot);
    }
    for (int slot = 1; slot <= cards; ++slot) {
      if (!read_threading(slot, slot - 1)) {
        // Status 4 also makes later calls return at the status test above, so the settings after
        // this point stay unread.
        nxr_aa_fw_status = 4;
        return;
      }
    }
  }
  // A negative number turns into a large unsigned one, which the setter rejects, so the level
  // stays as it was.
  nxr_aa_fw_set_offload_report(unsigned(whole_number("VOR_OFFLOAD_REPORT")));
  nxr_aa_fw_enable_yesk = whole_number("VOR_OFFLOAD_ENABLE_YESK");
  // A limit that was already set by a call takes precedence over the environment.
  if (nxr_aa_fraction == 0.0) {
    double limit = decimal("NXR_VOR_RESOURCE_LIMIT", 0.0);
    // Zero can mean unset, zero or not numeric, so the text is read again to look for the one
    // accepted word. That word becomes -1.0, which the setter turns into a share per MPI process.
    if (limit == 0.0) {
      char word[256];
      if (nxr_serv_getenv("NXR_VOR_RESOURCE_LIMIT", word, sizeof word) > 0 &&
          std::strcmp(word, "NXR_MPI_PPN") == 0)
        limit = -1.0;
    }
    nxr_serv_vor_set_resource_limit(limit);
  }
  env_processed = true;
}

NXR_EXPORT int nxr_aa_fw_status_ok(void) { return nxr_aa_fw_status == 4 ? 0 : 1; }

// Without a request in the environment, state 0 counts as disabled too; with one, only state 3
// does.
NXR_EXPORT int nxr_aa_fw_is_disabled(void) {
  const int state = __atomic_load_n(&nxr_aa_fw_status, __ATOMIC_RELAXED);
  if (vor_enable() != 0) return state == 3 ? 1 : 0;
  return state == 0 || state == 3 ? 1 : 0;
}

NXR_EXPORT int nxr_aa_fw_get_device_count(void) {
  // The device count includes the host as slot 0, hence the subtraction.
  if (card_count_cache < 0) card_count_cache = nxr_ueaa_get_device_count() - 1;
  return card_count_cache;
}

// ---- Work division -------------------------------------------------------------

NXR_EXPORT int nxr_aa_fw_init_workdivision(void) {
  if (nxr_aa_offload_factors_initialized != 0) return 0;
  const int cards = nxr_aa_fw_get_device_count();
  for (int slot = 0; slot <= cards && slot < ueaa_max_slots; ++slot)
    nxr_aa_offload_factors[slot] = -1.0;
  // The host is counted as well: with 2 cards, three slots start out automatic.
  nxr_aa_num_auto_devs = cards + 1;
  nxr_aa_offload_factors_sum = 0.0;
  nxr_aa_offload_factors_initialized = 1;
  return 0;
}

NXR_EXPORT double nxr_aa_fw_get_workdivision(int slot) {
  nxr_aa_fw_init_workdivision();
  if (slot < 0 || slot >= ueaa_max_slots) return 0.0;
  return nxr_aa_offload_factors[slot];
}

// Changes one factor and keeps the sum and the automatic count in step. A slot out of range
// changes nothing and still answers 0.
NXR_EXPORT int nxr_aa_fw_set_workdivision(int slot, double value) {
  nxr_aa_fw_init_workdivision();
  if (slot < 0 || slot >= ueaa_max_slots) return 0;
  double& factor = nxr_aa_offload_factors[slot];
  // The old value leaves the books first, so the checks below see only what the other slots hold.
  if (factor == -1.0)
    --nxr_aa_num_auto_devs;
  else
    nxr_aa_offload_factors_sum -= factor;
  if (value == -1.0) {
    factor = -1.0;
    ++nxr_aa_num_auto_devs;
  } else if (value == 1.0) {
    const int cards = nxr_aa_fw_get_device_count();
    int automatic = 0;
    for (int other = 0; other <= cards && other < ueaa_max_slots; ++other) {
      // A slot that takes all the work turns the others automatic, except those at 0, which stay
      // excluded.
      if (other == slot || nxr_aa_offload_factors[other] == 0.0) continue;
      nxr_aa_offload_factors[other] = -1.0;
      ++automatic;
    }
    nxr_aa_num_auto_devs = automatic;
    factor = 1.0;
    nxr_aa_offload_factors_sum = 1.0;
  } else {
    // The fixed shares may not exceed 1 together: with 0.7 already given, a request for 0.5 is cut
    // to 0.3.
    if (value + nxr_aa_offload_factors_sum > 1.0) value = 1.0 - nxr_aa_offload_factors_sum;
    factor = value;
    nxr_aa_offload_factors_sum += value;
  }
  // If no slot is automatic and the shares do not fill 1, the host takes the rest. With one card
  // at 0.5, setting the host to 0.3 leaves the sum at 0.8, so the host turns automatic and the sum
  // returns to 0.5.
  if (nxr_aa_num_auto_devs == 0 && nxr_aa_offload_factors_sum < 1.0) {
    nxr_aa_offload_factors_sum -= nxr_aa_offload_factors[0];
    nxr_aa_offload_factors[0] = -1.0;
    nxr_aa_num_auto_devs = 1;
  }
  return 0;
}

// ---- Memory limits -----------------------------------------------------------------

NXR_EXPORT int nxr_aa_fw_init_max_memory(void) {
  if (nxr_aa_max_memory_initialized != 0) return 0;
  const int cards = nxr_aa_fw_get_device_count();
  // -1 stands for no limit set.
  for (int slot = 0; slot <= cards && slot < 34; ++slot) nxr_aa_max_memory[slot] = -1;
  nxr_aa_max_memory_initialized = 1;
  return 0;
}

NXR_EXPORT int nxr_aa_fw_set_max_memory(int64_t kib, int slot) {
  nxr_aa_fw_init_max_memory();
  if (slot >= 0 && slot < 34) nxr_aa_max_memory[slot] = kib;
  return 0;
}

// The limit travels in 64 bits: limits of 2 TiB and more stay what they are.
NXR_EXPORT int64_t nxr_aa_fw_get_max_memory(int slot) {
  nxr_aa_fw_init_max_memory();
  // Runs after the defaults are in place, so limits from the environment are seen even if nothing
  // has read them before.
  nxr_aa_fw_process_env();
  if (slot < 0 || slot >= 34) return -1;
  return nxr_aa_max_memory[slot];
}

// ---- Resource limit ----------------------------------------------------------------

NXR_EXPORT int nxr_serv_vor_set_resource_limit(double fraction) {
  // -1.0 asks for an equal share per MPI process on the node: 4 processes give 0.25 each. If their
  // number is unknown the limit becomes 0.
  if (fraction == -1.0) {
    const int per_node = nxr_serv_mpi_get_ppn();
    fraction = per_node == -1 ? 0.0 : 1.0 / per_node;
  }
  // Written as a negated range test so that a NaN is rejected too.
  if (!(fraction >= 0.0 && fraction <= 1.0)) return -1;
  nxr_aa_fraction = fraction;
  return 0;
}

NXR_EXPORT int nxr_serv_vor_get_resource_limit(double* out) {
  if (out == nullptr) return -1;
  *out = nxr_aa_fraction;
  return 0;
}

// ---- Report settings -----------------------------------------------------------------

NXR_EXPORT int nxr_aa_fw_set_offload_report(unsigned level) {
  if (level > 2) return -1;
  // The devices measure time at levels 1 and 2 and stop at level 0.
  nxr_ueaa_set_device_time_enabled(level == 0 ? 0 : 1);
  g_offload_report_level = int32_t(level);
  return 0;
}

// Answers the previous switch so that a caller can restore it. The level itself is kept while
// reports are off.
NXR_EXPORT int nxr_aa_fw_set_offload_report_enabled(int on) {
  const int previous = g_offload_report_enabled;
  g_offload_report_enabled = on != 0 ? 1 : 0;
  return previous;
}

NXR_EXPORT int nxr_aa_fw_offload_report_level(void) {
  return g_offload_report_enabled != 0 ? g_offload_report_level : 0;
}

// ---- Threading records -----------------------------------------------------------------

NXR_EXPORT int nxr_aa_fw_get_device_tp(device_threading_params* out, int slot) {
  if (out == nullptr || slot < 0 || slot >= ueaa_max_slots || !fill_default(slot)) return -1;
  std::memcpy(out, &global_threading_params[slot], 1028);
  return 0;
}

NXR_EXPORT int nxr_aa_fw_set_device_tp(const device_threading_params* in, int slot) {
  // Records can be changed only in states 0 and 1; in later states the call fails and the record
  // stays.
  if (nxr_aa_fw_status != 0 && nxr_aa_fw_status != 1) return -1;
  if (in == nullptr || slot < 0 || slot >= ueaa_max_slots || !fill_default(slot)) return -1;
  std::memcpy(&global_threading_params[slot], in, 1028);
  return 0;
}

NXR_EXPORT int nxr_aa_fw_get_device_num_threads(int slot) {
  // Slot 0 is the host, which has no record: its count is processors times cores per processor.
  if (slot == 0) return nxr_serv_get_ncpus() * nxr_serv_get_ncorespercpu();
  if (slot < 0 || slot >= ueaa_max_slots || !fill_default(slot)) return -1;
  return global_threading_params[slot].threads;
}

NXR_EXPORT int nxr_aa_fw_set_device_num_threads(int count, int slot) {
  if (nxr_aa_fw_status != 0 && nxr_aa_fw_status != 1) return -1;
  if (slot < 0 || slot >= ueaa_max_slots || !fill_default(slot)) return -1;
  global_threading_params[slot].threads = count;
  return 0;
}

}  // extern "C"
