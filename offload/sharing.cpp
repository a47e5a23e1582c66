// Processes of one user that offload to the same cards share each card's
// hardware threads through a System V segment guarded by a semaphore: the
// table records which process owns each thread slot. With a resource limit
// a section reserves its share of the cards' threads; the outcome reaches
// each card as an affinity record sent with every task. The whole-card
// reservation library, when present, is bound here too.
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "offload/framework.h"
#include "service/machine.h"
#include "service/service.h"

extern "C" {

// This process's link to the shared table: the two System V ids, the mapped address, whether it is
// attached and whether the semaphore is held now.
NXR_EXPORT aa_fw_lock_params nxr_aa_fw_lock_params = {};
// These four stay null until nxr_aa_fw_load_yesk_lite_lib has found every symbol; while they are
// null the forwarders answer 0.
NXR_EXPORT yesk_call nxr_aa_fw_prv_fpYESKReserve = nullptr;
NXR_EXPORT yesk_call nxr_aa_fw_prv_fpYESKRelease = nullptr;
NXR_EXPORT yesk_call nxr_aa_fw_prv_fpYESKReservePartial = nullptr;
NXR_EXPORT yesk_call nxr_aa_fw_prv_fpYESKTryReserve = nullptr;

}  // extern "C"

namespace {

constexpr const char* default_key_path = "/lib64/libc.so.6";
constexpr size_t segment_bytes = sizeof(sharing_table);
// Hardware threads of each card that are kept out of the sharing.
constexpr int kept_threads = 4;
// Quotas and even shares are rounded down to a multiple of this.
constexpr int quota_step = 4;
constexpr int max_slots_per_card = 1024;
constexpr double new_semaphore_wait = 0.1;

char key_path_override[PATH_MAX] = {};
// 0 before the first load, 1 when the library is bound, -1 when loading failed.
int yesk_state = 0;
// The creator's first release has no matching take, so the system must not
// undo it when the creator ends.
bool first_release_pending = false;

// Per process: the card records as the last reservation left them.
sharing_table mask_prev = {};
// Working copy of the shared table. Locking fills it, the reservation or release edits it, and
// unlocking writes it back.
sharing_table work = {};

// Any process of the user can write the segment: a count out of range must
// not take a reader outside its record.
int32_t clamped(int32_t count) { return std::clamp(count, 0, max_slots_per_card); }

// Processes meet at the same segment only if they derive the same key, so path and user id must
// match among them.
key_t sharing_key() {
  if (key_path_override[0] != '\0') return ftok(key_path_override, int(getuid()));
  key_t key = ftok(default_key_path, int(getuid()));
  if (key != -1) return key;
  // Where that file does not exist, the C library's own file is the same
  // object under its real name.
  Dl_info info;
  // The address of a C library function leads to the file that library was loaded from.
  if (dladdr(reinterpret_cast<void*>(&getpid), &info) == 0 || info.dli_fname == nullptr)
    return -1;
  char real[PATH_MAX];
  if (realpath(info.dli_fname, real) == nullptr) return -1;
  return ftok(real, int(getuid()));
}

int semaphore_step(int delta, bool undo) {
  // With SEM_UNDO the system reverses the step when the process ends, so a process that dies while
  // holding the semaphore does not block the others for good.
  sembuf operation = {0, short(delta), short(undo ? SEM_UNDO : 0)};
  int result;
  do {
    result = semop(nxr_aa_fw_lock_params.semaphore_id, &operation, 1);
  } while (result == -1 && errno == EINTR);
  return result;
}

void release_semaphore() {
  // The undo flag must match the take. A normal release cancels the adjustment recorded by the
  // take, while the creator's first release has none to cancel.
  semaphore_step(+1, !first_release_pending);
  first_release_pending = false;
}

// Opens or creates the segment and the semaphore and maps the table. The creator returns already
// holding the semaphore; another process returns without it and still has to take it.
bool set_up(int* created) {
  aa_fw_lock_params& params = nxr_aa_fw_lock_params;
  const key_t key = sharing_key();
  if (key == -1) return false;
  const int segment = shmget(key, segment_bytes, IPC_CREAT | 0600);
  if (segment == -1) return false;
  params.segment_id = segment;
  // Exclusive creation decides which single process sets up the table: the others fail here and
  // open the existing semaphore instead.
  int semaphore = semget(key, 1, IPC_CREAT | IPC_EXCL | 0600);
  if (semaphore != -1) {
    // A value of 0 means taken, so nobody gets in before the creator has filled the table and
    // released.
    unsigned short zero = 0;
    if (semctl(semaphore, 0, SETALL, &zero) == -1) {
      // Removed again so that a later attempt can create it afresh.
      semctl(semaphore, 0, IPC_RMID);
      return false;
    }
    *created = 1;
    params.held = 1;
    first_release_pending = true;
  } else {
    semaphore = semget(key, 1, 0600);
    if (semaphore == -1) return false;
    const double start = nxr_serv_dsecnd();
    for (;;) {
      semid_ds status;
      if (semctl(semaphore, 0, IPC_STAT, &status) == -1) return false;
      // sem_otime stays 0 until the first semop, which is the creator's first release. Waiting for
      // it keeps this process from using a semaphore whose value is not set yet.
      if (status.sem_otime != 0) break;
      if (nxr_serv_dsecnd() - start > new_semaphore_wait) return false;
    }
  }
  params.semaphore_id = semaphore;
  void* address = shmat(segment, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    // A creator that cannot map the segment must still release, or the waiting processes would
    // stay blocked.
    if (*created) {
      release_semaphore();
      params.held = 0;
    }
    return false;
  }
  params.segment = static_cast<sharing_table*>(address);
  // Set last, so that after a failure the next lock runs the whole setup again.
  params.attached = 1;
  return true;
}

// Copies only the slots in use on each card. Device 0 is the host, so card d sits in cards[d - 1]
// and the loop runs up to physical - 1.
void copy_records(sharing_table* to, const sharing_table* from, int physical) {
  to->table_initialised = from->table_initialised;
  to->table_card_count = from->table_card_count;
  for (int d = 1; d < physical; ++d) {
    const int32_t count = clamped(from->cards[d - 1].slot_count);
    to->cards[d - 1].slot_count = count;
    std::memcpy(to->cards[d - 1].owner_pid, from->cards[d - 1].owner_pid,
                sizeof(int32_t) * size_t(count));
  }
}

// Frees the slots of processes that ended without releasing them. The semaphore is undone by the
// system, but the table is not.
void drop_ended_processes(sharing_table* table, int physical) {
  for (int d = 1; d < physical; ++d) {
    sharing_card_record& record = table->cards[d - 1];
    for (int s = 0; s < record.slot_count; ++s) {
      const int32_t owner = record.owner_pid[s];
      if (owner == 0) continue;
      char path[128];
      nxr_serv_sprintf_s(path, sizeof path, "/proc/%d", owner);
      struct stat status;
      // Only a missing /proc entry proves the owner has ended; after any other error its slots are
      // kept.
      if (stat(path, &status) == 0 || errno != ENOENT) continue;
      // Clears the owner on this card and the later ones at once, so the same process is not
      // looked up again. Earlier cards have already been gone through.
      for (int later = d; later < physical; ++later) {
        sharing_card_record& other = table->cards[later - 1];
        for (int t = 0; t < other.slot_count; ++t)
          if (other.owner_pid[t] == owner) other.owner_pid[t] = 0;
      }
    }
  }
}

// Builds and stores every card's affinity record from the working table.
void publish(const sharing_table& table, const int* conflict, int physical, int me) {
  for (int d = 1; d < physical; ++d) {
    affinity_params record = {};
    const sharing_card_record& card = table.cards[d - 1];
    record.slot_count = clamped(card.slot_count);
    for (int s = 0; s < record.slot_count; ++s) {
      if (card.owner_pid[s] == me) {
        record.slot_mine[s] = 1;
        ++record.mine_count;
      }
    }
    // The card is told of a change only if this process holds threads on it.
    record.changed = record.mine_count > 0 ? conflict[d] : 0;
    record.pid = me;
    nxr_ueaa_set_phy_affinity_params(d, &record);
  }
}

}  // namespace

extern "C" {

// A null or overlong path goes back to the default file. The path matters only until the process
// is attached, since the key is not derived again after that.
NXR_EXPORT void nxr_aa_fw_prv_set_sharing_key_path(const char* path) {
  if (path == nullptr || std::strlen(path) >= sizeof key_path_override)
    key_path_override[0] = '\0';
  else
    std::strcpy(key_path_override, path);
}

// Takes the semaphore and copies the shared table into the caller's. Each successful call needs an
// unlock. When created is set the table has not been filled, and the caller must build it before
// unlocking.
NXR_EXPORT int nxr_aa_fw_lock_sharing_mask(sharing_table* table, int* created) {
  if (table == nullptr || created == nullptr) return -1;
  aa_fw_lock_params& params = nxr_aa_fw_lock_params;
  const int physical = nxr_ueaa_get_phy_device_count();
  *created = 0;
  // Cleared first, so that an unlock after a failed lock writes nothing.
  params.held = 0;
  if (params.attached == 0) {
    if (!set_up(created)) return -1;
    if (*created) return 0;
  }
  // The first process skips this step because it holds the semaphore from its creation.
  if (semaphore_step(-1, true) == -1) return -1;
  params.held = 1;
  copy_records(table, params.segment, physical);
  // Edits the caller's copy only; the freed slots reach the segment with the unlock.
  drop_ended_processes(table, physical);
  return 0;
}

NXR_EXPORT int nxr_aa_fw_unlock_sharing_mask(const sharing_table* table) {
  if (table == nullptr) return -1;
  aa_fw_lock_params& params = nxr_aa_fw_lock_params;
  if (params.held == 0) return 0;
  // The table must be written before the semaphore is released, or the next process could read the
  // old owners.
  copy_records(params.segment, table, nxr_ueaa_get_phy_device_count());
  if (params.attached == 1) release_semaphore();
  params.held = 0;
  return 0;
}

// Reserves this process's share of card threads and answers how many it got, 0 for none and -1 on
// an error. It works out a quota, surveys the free slots under the lock, picks one card or spreads
// the quota over up to max_cards, marks the slots and sends each card its affinity record.
NXR_EXPORT int nxr_aa_fw_reserve_threads(int max_cards, int min_threads) {
  int usable[ueaa_max_slots] = {}, free_count[ueaa_max_slots] = {};
  int assigned[ueaa_max_slots] = {}, conflict[ueaa_max_slots] = {};
  // With zero counts, publishing on an early exit tells every card that this process holds no
  // threads there.
  for (sharing_card_record& card : work.cards) card.slot_count = 0;
  work.table_initialised = 0;
  work.table_card_count = 0;
  const int me = int(getpid());
  const double fraction = nxr_aa_fraction;
  const int physical = nxr_ueaa_get_phy_device_count();
  if (!(fraction > 0.0)) {
    publish(work, conflict, physical, me);
    return 0;
  }
  if (physical - 1 < 1) return -1;

  int candidates[ueaa_max_slots];
  int candidate_count = 0;
  int64_t total = 0;
  for (int d = 1, slot = 0; d < physical; ++d) {
    int32_t used = 0;
    // Cards with an empty mask are skipped without advancing slot, so slot numbers the usable
    // cards for the work division while d remains the physical card used by the table.
    if (nxr_ueaa_get_phy_device_mask(d, &used) != 0 || used == 0) continue;
    ++slot;
    ueaa_device_info info = {};
    if (nxr_ueaa_get_device_info(&info, slot) != 0) {
      publish(work, conflict, physical, me);
      return -1;
    }
    usable[d] = std::min(int(info.threads) - kept_threads, max_slots_per_card);
    // A card without work adds nothing to the total and is not a candidate.
    if (nxr_aa_fw_get_workdivision(slot) != 0.0) {
      candidates[candidate_count++] = d;
      if (usable[d] > 0) total += usable[d];
    }
  }
  if (total == 0) {
    publish(work, conflict, physical, me);
    return -1;
  }
  // Rounded down twice: with 240 usable threads and a fraction of one seventh the product is cut
  // to 34 and then to 32.
  const int quota = int(double(total) * fraction) / quota_step * quota_step;
  if (quota < min_threads) {
    publish(work, conflict, physical, me);
    return 0;
  }
  int created = 0;
  if (nxr_aa_fw_lock_sharing_mask(&work, &created) != 0) {
    for (sharing_card_record& card : work.cards) card.slot_count = 0;
    publish(work, conflict, physical, me);
    return -1;
  }
  // Only the counts are reset. The owners remain from the last reservation and are counted again
  // in the survey.
  for (int d = 1; d < physical; ++d) mask_prev.cards[d - 1].slot_count = 0;
  // A new table has no earlier owners, so every slot starts free and this process's memory of old
  // slots is cleared as well.
  if (created) {
    work.table_initialised = 1;
    work.table_card_count = physical - 1;
    for (int d = 1; d < physical; ++d) {
      const int count = std::max(usable[d], 0);
      work.cards[d - 1].slot_count = count;
      std::memset(work.cards[d - 1].owner_pid, 0, sizeof(int32_t) * size_t(count));
      std::memset(mask_prev.cards[d - 1].owner_pid, 0, sizeof(int32_t) * size_t(count));
    }
  }
  // Survey the table: free slots, and the slots this process had before.
  bool any_free = false;
  for (int k = 0; k < candidate_count; ++k) {
    const int d = candidates[k];
    sharing_card_record& card = work.cards[d - 1];
    for (int s = 0; s < card.slot_count; ++s) {
      if (card.owner_pid[s] == 0) ++free_count[d];
      if (mask_prev.cards[d - 1].owner_pid[s] == me) {
        ++mask_prev.cards[d - 1].slot_count;
        // A slot held before now has an owner, so the old set cannot be taken again as it was.
        if (card.owner_pid[s] != 0) conflict[d] = 1;
      }
    }
    any_free = any_free || free_count[d] > 0;
  }
  // Exits from here on go through this, so that the semaphore is released and the cards learn the
  // outcome.
  auto finish = [&](int answer) {
    nxr_aa_fw_unlock_sharing_mask(&work);
    publish(work, conflict, physical, me);
    return answer;
  };
  if (!any_free) return finish(0);

  int best = 0, chosen = 0;
  for (int k = 0; k < candidate_count; ++k) {
    const int d = candidates[k];
    // A card counts for no more than the quota, so all cards able to hold it whole tie.
    const int c = std::min(free_count[d], quota);
    if (c < min_threads || c <= 0) continue;
    if (c > best) {
      best = c;
      chosen = d;
    } else if (c == best && mask_prev.cards[d - 1].slot_count == best && conflict[d] == 0) {
      chosen = d;
    }
  }
  int reserved = 0;
  if (best >= quota) {
    assigned[chosen] = best;
    reserved = best;
  } else {
    // No single card holds the quota, so it is spread over at most this many cards.
    const int m = std::min(max_cards, candidate_count);
    if (m <= 1) {
      if (best > 0) {
        assigned[chosen] = best;
        reserved = best;
      }
    } else {
      int sorted[ueaa_max_slots];
      std::copy(candidates, candidates + candidate_count, sorted);
      // Most free slots first; the stable sort keeps equal cards in physical order.
      std::stable_sort(sorted, sorted + candidate_count,
                       [&](int a, int b) { return free_count[a] > free_count[b]; });
      int usable_cards = 0;
      for (int k = 0; k < m; ++k)
        if (free_count[sorted[k]] >= min_threads) ++usable_cards;
      int found = -1;
      for (int j = 0; j < usable_cards; ++j) {
        // Looks for the fewest cards that can carry an even split. The sorting makes it enough to
        // test the last card of each group: for a quota of 120 and 100, 80 and 30 free, one card
        // fails, but 60 fits on the second, so two cards are used.
        if (quota / (j + 1) <= free_count[sorted[j]]) {
          found = j;
          break;
        }
      }
      // Rounding can leave the total below the quota: 100 over three cards gives 32 each and 96 in
      // all.
      const int share = found >= 0 ? quota / (found + 1) / quota_step * quota_step : 0;
      if (found >= 0 && share > 0) {
        for (int j = 0; j <= found; ++j) assigned[sorted[j]] = share;
        reserved = (found + 1) * share;
      } else if (found < 0 && best > 0) {
        // No even split fits: with a quota of 120 and 50 and 40 free, neither 120 nor 60 each is
        // possible, so the best card gives its 50.
        assigned[chosen] = best;
        reserved = best;
      } else {
        for (int j = 0; j < usable_cards; ++j) {
          // Takes what each card has until the quota is used up.
          const int take = std::min(free_count[sorted[j]], quota - reserved);
          assigned[sorted[j]] = take;
          reserved += take;
        }
        if (usable_cards == 0 || reserved == 0) return finish(0);
      }
    }
  }
  for (int k = 0; k < candidate_count; ++k) {
    const int d = candidates[k];
    const int a = assigned[d];
    // A different number of threads means the old slots cannot simply be reused, so the card is
    // marked as changed.
    if (a != mask_prev.cards[d - 1].slot_count) conflict[d] = 1;
    if (a == 0) continue;
    sharing_card_record& card = work.cards[d - 1];
    // Here the count is the same and every old slot is free, so exactly those slots are claimed
    // again.
    if (conflict[d] == 0) {
      for (int s = 0; s < card.slot_count; ++s)
        if (mask_prev.cards[d - 1].owner_pid[s] == me) card.owner_pid[s] = me;
    } else {
      // Otherwise the lowest free slots are claimed until the assigned number is reached.
      for (int s = 0, taken = 0; s < card.slot_count && taken < a; ++s) {
        if (card.owner_pid[s] == 0) {
          card.owner_pid[s] = me;
          ++taken;
        }
      }
    }
  }
  // Remembered after claiming, so the next reservation can ask for the same slots.
  copy_records(&mask_prev, &work, physical);
  for (int d = 1, slot = 0; d < physical; ++d) {
    int32_t used = 0;
    if (nxr_ueaa_get_phy_device_mask(d, &used) != 0 || used == 0) continue;
    ++slot;
    const double factor = nxr_aa_fw_get_workdivision(slot);
    // A card that got no threads must receive no work in this section. Its factor was read before
    // this change and is saved below for the next enter.
    if (factor != 0.0 && assigned[d] == 0) nxr_aa_fw_set_workdivision(slot, 0.0);
    nxr_aa_offload_factors_save[slot - 1] = factor;
  }
  return finish(reserved);
}

// Gives back every slot this process owns and answers their number, or -1 if the table cannot be
// locked. The remembered slots in mask_prev are left alone, so the next reservation can return to
// them.
NXR_EXPORT int nxr_aa_fw_release_threads(void) {
  // Without a limit no thread was reserved, so the table is not touched.
  if (!(nxr_aa_fraction > 0.0)) return 0;
  std::memset(&work, 0, sizeof work);
  int created = 0;
  if (nxr_aa_fw_lock_sharing_mask(&work, &created) != 0) return -1;
  const int physical = nxr_ueaa_get_phy_device_count();
  const int me = int(getpid());
  int freed = 0;
  for (int d = 1; d < physical; ++d) {
    int32_t used = 0;
    if (nxr_ueaa_get_phy_device_mask(d, &used) != 0 || used == 0) continue;
    sharing_card_record& card = work.cards[d - 1];
    for (int s = 0; s < card.slot_count; ++s) {
      if (card.owner_pid[s] == me) {
        card.owner_pid[s] = 0;
        ++freed;
      }
    }
  }
  nxr_aa_fw_unlock_sharing_mask(&work);
  return freed;
}

// ---- Whole-card reservation library -------------------------------------------

NXR_EXPORT int nxr_aa_fw_load_yesk_lite_lib(const char* path) {
  // Loading is tried once per process; later calls repeat the first answer.
  if (yesk_state != 0) return yesk_state == 1 ? 0 : -1;
  // Counted as failed until all symbols are bound, so each early return below leaves the right
  // state.
  yesk_state = -1;
  if (nxr_serv_libc_is_static() || path == nullptr) return -1;
  void* library = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
  if (library == nullptr) return -1;
  struct binding {
    const char* name;
    yesk_call* slot;
  };
  const binding bindings[] = {{"YESKReserve", &nxr_aa_fw_prv_fpYESKReserve},
                              {"YESKRelease", &nxr_aa_fw_prv_fpYESKRelease},
                              {"YESKReservePartial", &nxr_aa_fw_prv_fpYESKReservePartial},
                              {"YESKTryReserve", &nxr_aa_fw_prv_fpYESKTryReserve}};
  for (const binding& entry : bindings) {
    void* symbol = dlsym(library, entry.name);
    if (symbol == nullptr) {
      // An incomplete library binds nothing: every forwarder stays a no-op
      // and no pointer keeps an address into the unloaded library.
      for (const binding& bound : bindings) *bound.slot = nullptr;
      dlclose(library);
      return -1;
    }
    *entry.slot = reinterpret_cast<yesk_call>(symbol);
  }
  yesk_state = 1;
  return 0;
}

// Answers 0 when no library is bound, which nxr_aa_fw_enter takes as a successful reservation; a
// section therefore also runs without the library.
NXR_EXPORT int nxr_aa_fw_prv_YESKTryReserve(int32_t count, const int32_t* cards,
                                            yesk_busy_set* sets, const char* tag) {
  return nxr_aa_fw_prv_fpYESKTryReserve ? nxr_aa_fw_prv_fpYESKTryReserve(count, cards, sets, tag)
                                        : 0;
}

NXR_EXPORT int nxr_aa_fw_prv_YESKRelease(int32_t count, const int32_t* cards, yesk_busy_set* sets,
                                         const char* tag) {
  return nxr_aa_fw_prv_fpYESKRelease ? nxr_aa_fw_prv_fpYESKRelease(count, cards, sets, tag) : 0;
}

NXR_EXPORT int nxr_aa_fw_prv_YESKReserve(int32_t count, const int32_t* cards, yesk_busy_set* sets,
                                         const char* tag) {
  return nxr_aa_fw_prv_fpYESKReserve ? nxr_aa_fw_prv_fpYESKReserve(count, cards, sets, tag) : 0;
}

NXR_EXPORT int nxr_aa_fw_prv_YESKReservePartial(int32_t count, const int32_t* cards,
                                                yesk_busy_set* sets, const char* tag) {
  return nxr_aa_fw_prv_fpYESKReservePartial
             ? nxr_aa_fw_prv_fpYESKReservePartial(count, cards, sets, tag)
             : 0;
}

}  // extern "C"
