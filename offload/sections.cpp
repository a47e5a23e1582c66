// An offload section is the stretch during which one caller owns the cards:
// enter takes the global lock, initialises the framework once, restores and
// checks the work division, reserves the cards and starts the section's
// clock; leave stops the clock, prints the report, releases the
// reservations and the lock.
#include <cerrno>
#include <cstring>

#include "offload/framework.h"
#include "service/machine.h"
#include "service/service.h"

namespace {

constexpr const char* yesk_tag = "NXR";
constexpr int threads_per_card = 8;

int section_failure_code() { return (nxr_serv_vor_get_flags() & 1) != 0 ? -2 : 2; }

void open_section(aa_fw_context* context, double t0, int* result) {
  *result = 0;
  context->active = 1;
  const double t1 = nxr_serv_dsecnd();
  context->elapsed_seconds = t0 > 0.0 && t1 - t0 > 0.0 ? t1 - t0 : 0.0;
  context->start_time = nxr_serv_dsecnd();
}

void finish_status(int result, int failure) {
  if (nxr_serv_vor_get_status() == 1) nxr_serv_vor_set_status(result == 0 ? 0 : failure);
}

}  // namespace

extern "C" {

NXR_EXPORT int nxr_aa_fw_enter(aa_fw_context* context, const char* function_name, int blocking) {
  if (context == nullptr) return -1;
  const double t0 = nxr_serv_dsecnd();
  if (nxr_serv_strncpy_s(context->function_name, 128, function_name, 128) != 0)
    context->function_name[0] = '\0';
  context->function_name[127] = '\0';
  context->elapsed_seconds = 0.0;
  context->start_time = -1.0;
  context->active = 0;
  context->yesk_count = 0;
  const int failure = section_failure_code();

  // The lock is not recursive: a thread inside a section (an allocation made
  // by a transform that runs in one) gets the answer of a lock that would
  // deadlock instead of waiting for itself.
  if (nxr::offload::thread_in_section()) {
    finish_status(EDEADLK, failure);
    return EDEADLK;
  }
  const int locked = blocking ? nxr_aa_fw_global_lock() : nxr_aa_fw_global_trylock();
  if (locked != 0) {
    finish_status(locked, failure);
    return locked;
  }
  int result = -1;
  if (nxr_aa_fw_init_nt() != 0) {
    if (blocking && nxr_aa_fw_status == 3) {
      open_section(context, t0, &result);
      finish_status(result, failure);
      return result;
    }
    nxr_aa_fw_global_unlock();
    finish_status(-1, section_failure_code());
    return -1;
  }

  bool failed = false;
  bool cards_reserved = false;
  bool threads_reserved = false;
  const int cards = nxr_aa_fw_get_device_count();
  context->yesk_count = cards;
  if (cards < 1) {
    failed = true;
  } else {
    bool any_work = false;
    for (int slot = 1; slot <= cards && slot < ueaa_max_slots; ++slot) {
      const double saved = nxr_aa_offload_factors_save[slot - 1];
      if (saved != 0.0) nxr_aa_fw_set_workdivision(slot, saved);
      const double factor = nxr_aa_fw_get_workdivision(slot);
      context->yesk_cards[slot - 1] = slot - 1;
      std::memset(&context->yesk_busy_sets[slot - 1], 0, sizeof(yesk_busy_set));
      context->yesk_busy_sets[slot - 1].busy_kind = factor != 0.0 ? 2 : 0;
      any_work = any_work || factor != 0.0;
    }
    failed = !any_work;
  }
  if (!failed) {
    if (nxr_aa_fw_enable_yesk != 0) {
      if (nxr_aa_fw_prv_YESKTryReserve(context->yesk_count, context->yesk_cards,
                                       context->yesk_busy_sets, yesk_tag) != 0)
        failed = true;
      else
        cards_reserved = true;
    } else {
      context->yesk_count = 0;
    }
  }
  if (!failed) {
    const int reserved = nxr_aa_fw_reserve_threads(cards, threads_per_card);
    threads_reserved = true;
    if (reserved < 1 && nxr_aa_fraction > 0.0 && nxr_aa_fraction <= 1.0) failed = true;
  }
  if (!failed) {
    for (int slot = 0; slot < ueaa_max_slots; ++slot)
      context->workdivision_report[slot] = nxr_aa_fw_get_workdivision(slot) != 0.0 ? -1.0 : 0.0;
    const int count = nxr_ueaa_get_device_count();
    for (int slot = 1; slot < count; ++slot) {
      nxr_ueaa_reset_device_time(slot);
      nxr_ueaa_reset_device_data(slot);
    }
    open_section(context, t0, &result);
    finish_status(result, failure);
    return result;
  }

  nxr_serv_vor_set_status(section_failure_code());
  if (blocking && nxr_aa_fw_status == 3) {
    open_section(context, t0, &result);
    finish_status(result, failure);
    return result;
  }
  if (cards_reserved)
    nxr_aa_fw_prv_YESKRelease(context->yesk_count, context->yesk_cards, context->yesk_busy_sets,
                              yesk_tag);
  // Nothing stays reserved after a failed enter: the core reservation that
  // failed may still have taken slots on some card.
  if (threads_reserved) nxr_aa_fw_release_threads();
  nxr_aa_fw_global_unlock();
  return -1;
}

NXR_EXPORT int nxr_aa_fw_leave(aa_fw_context* context) {
  if (context == nullptr) return -1;
  int result = -1;
  if (context->active != 0) {
    const double t = nxr_serv_dsecnd();
    if (context->start_time > 0.0 && t - context->start_time > 0.0)
      context->elapsed_seconds += t - context->start_time;
    context->start_time = -1.0;
    nxr_aa_fw_print_offload_report(context);
    result = 0;
  }
  if (nxr_aa_fw_enable_yesk != 0 && context->yesk_count > 0)
    nxr_aa_fw_prv_YESKRelease(context->yesk_count, context->yesk_cards, context->yesk_busy_sets,
                              yesk_tag);
  nxr_aa_fw_release_threads();
  nxr_aa_fw_global_unlock();
  return result;
}

}  // extern "C"
