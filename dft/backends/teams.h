// The syncable team forms that the multi-dimensional backends run their
// tasks in (the dynamic form is the backend frame's), reached through the
// descriptor's own hook table (a test may point it at one that runs real
// teams), and what a task does inside a team: the team barrier on a sync
// block and the balanced split.
#ifndef NXR_DFT_BACKENDS_TEAMS_H
#define NXR_DFT_BACKENDS_TEAMS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"

namespace NXR_BUILD_NS::backend {

inline int run_syncable_team(const dfti_descriptor* d, int nthreads, nxr_syncable_team_body body,
                             void* context) {
  const nxrapi_entries* hooks = d->threading;
  const dfti_routine team = hooks ? hook_slot(hooks->ttl_parallel_syncable_team) : nullptr;
  if (team == nullptr)
    return ttl_parallel_syncable_team(nthreads, body, context, nullptr, nullptr, nullptr);
  return reinterpret_cast<decltype(&ttl_parallel_syncable_team)>(team)(nthreads, body, context,
                                                                         nullptr, nullptr, nullptr);
}

inline int run_syncable_dynamic_team(const dfti_descriptor* d, int nthreads,
                                     nxr_syncable_team_body body, void* context) {
  const nxrapi_entries* hooks = d->threading;
  const dfti_routine team = hooks ? hook_slot(hooks->ttl_parallel_syncable_dynamic_team) : nullptr;
  if (team == nullptr)
    return ttl_parallel_syncable_dynamic_team(nthreads, body, context, nullptr, nullptr, nullptr);
  return reinterpret_cast<decltype(&ttl_parallel_syncable_dynamic_team)>(team)(
      nthreads, body, context, nullptr, nullptr, nullptr);
}

// A team sync block: the arrival counter, and the release value a cache
// line further on so that the spinning threads and thread 0's store do
// not share a line.
struct team_sync {
  int64_t arrivals;
  int64_t pad[7];
  int64_t release;
  int64_t tail[7];
};
static_assert(sizeof(team_sync) == 128);

// The barrier of a team of nthr threads on its sync block. The counter is
// never reset: each barrier moves the target on by nthr - 1, which every
// thread derives from the release value it reads on entry (no thread can
// pass the next barrier's release before all have read this one's).
inline void team_barrier(void* sync, int ithr, int nthr) {
  if (nthr <= 1 || sync == nullptr) return;
  auto* block = static_cast<team_sync*>(sync);
  const int64_t target = __atomic_load_n(&block->release, __ATOMIC_ACQUIRE) + nthr - 1;
  if (ithr == 0) {
    while (__atomic_load_n(&block->arrivals, __ATOMIC_ACQUIRE) < target) __builtin_ia32_pause();
    __atomic_store_n(&block->release, target, __ATOMIC_RELEASE);
  } else {
    __atomic_fetch_add(&block->arrivals, 1, __ATOMIC_ACQ_REL);
    while (__atomic_load_n(&block->release, __ATOMIC_ACQUIRE) < target) __builtin_ia32_pause();
  }
}

// The balanced split of count items: the first r threads take q items,
// the others q - 1, q = ceil(count / nthr), in thread order.
inline range balanced_share(int64_t count, int ithr, int nthr) {
  if (nthr <= 1 || count == 0) return {0, count};
  const int64_t q = (count + nthr - 1) / nthr;
  const int64_t r = count - int64_t(nthr) * (q - 1);
  if (ithr < r) return {ithr * q, ithr * q + q};
  const int64_t first = r * q + (ithr - r) * (q - 1);
  return {first, first + q - 1};
}

// Columns shared out in groups of `group`: the split runs over the groups,
// and a range that runs past the last column is cut back to it.
template <class Split>
inline range column_groups(int64_t columns, int64_t group, int ithr, int nthr, Split split) {
  const int64_t groups = (columns + group - 1) / group;
  const range mine = split(groups, ithr, nthr);
  const int64_t first = mine.first * group;
  int64_t end = mine.end * group;
  if (end > columns) end = columns;
  return {first, end > first ? end : first};
}

// The first non-zero status of a run of calls.
struct first_status {
  int value = 0;
  void keep(int status) {
    if (value == 0) value = status;
  }
};

}  // namespace NXR_BUILD_NS::backend

#endif
