// What every backend of this folder does the same way around its own plan:
// taking a descriptor over from its previous owner, installing its compute
// functions, detaching, and reaching the descriptor's data and threading
// hooks. A backend keeps only its acceptance test, its plan and its compute.
#ifndef NXR_DFT_BACKENDS_BACKEND_FRAME_H
#define NXR_DFT_BACKENDS_BACKEND_FRAME_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"
#include "service/service.h"

namespace NXR_BUILD_NS::backend {

// How a commit treats the state the descriptor holds when it arrives.
enum class earlier_plan {
  release,  // always uncommit first: every commit builds its plan afresh
  reuse,    // keep this record's own plan while it stays the active record
};

// The take-over: the previous owner (another backend, the fallback's chain
// and specs, or this record's own earlier plan unless it is to be reused)
// is released through the descriptor's uncommit, then this record becomes
// the active one. Runs only after the acceptance test passed, so a declined
// descriptor keeps whatever it held.
inline void take_over(dfti_descriptor* d, const bkd_record* record, earlier_plan earlier) {
  const bool own = d->active_backend == record;
  if (earlier == earlier_plan::release || !own || d->next != nullptr ||
      d->four_step != nullptr)
    d->uncommit(d);
  d->active_backend = record;
}

// How many data pointers the compute slots take: split storage carries the
// real and imaginary arrays apart.
inline int32_t data_pointers(const dfti_descriptor* d) {
  const bool in_place = d->placement == DFTI_VAL_INPLACE;
  const bool split =
      d->forward_domain == DFTI_VAL_COMPLEX && d->complex_storage == DFTI_VAL_REAL_REAL;
  return split ? (in_place ? 2 : 4) : (in_place ? 1 : 2);
}

// The last step of every accepting commit.
inline void install(dfti_descriptor* d, compute_fn forward, compute_fn backward) {
  d->compute_forward = forward;
  d->compute_backward = backward;
  d->data_pointer_count = data_pointers(d);
  d->commit_status = DFTI_VAL_COMMITTED;
}

// A parent that drives the descriptor as a node (a four-step split, a pass
// of another backend) reaches its compute through the node-kernel slots of
// its precision; such a node asks the parent for no scratch.
template <class Real>
inline void install_node_kernels(dfti_descriptor* d, node_kernel_fn forward, node_kernel_fn backward) {
  if constexpr (sizeof(Real) == 8) {
    d->kernel_z_forward = forward;
    d->kernel_z_backward = backward;
  } else {
    d->kernel_c_forward = forward;
    d->kernel_c_backward = backward;
  }
  d->scratch_size = 0;
}

// The detach of a backend whose plan release() frees with everything it
// owns: 7 and nothing touched on a descriptor another record owns.
template <class Plan>
int detach(const bkd_record* record, dfti_descriptor* d, void (*release)(Plan*)) {
  if (d->active_backend != record) return DFTI_STATUS_INTERNAL_ERROR;
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  if (d->backend_block != nullptr) release(static_cast<Plan*>(d->backend_block));
  d->backend_block = nullptr;
  return 0;
}

// A failure after the take-over: the record stays active with no plan and
// empty compute slots, and the descriptor is uncommitted.
template <class Plan>
int abandon(dfti_descriptor* d, void (*release)(Plan*), int status) {
  if (d->backend_block != nullptr) release(static_cast<Plan*>(d->backend_block));
  d->backend_block = nullptr;
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  return status;
}

inline bool unit_scales(const dfti_descriptor* d) {
  // Written as equalities so that a NaN scale fails them.
  return d->forward_scale == 1.0 && d->backward_scale == 1.0;
}

inline bool inner_of_four_step(const dfti_descriptor* d) {
  return (d->path_flags & dfti_path_four_inner) != 0;
}

// Exactly one transform in the committed batch.
inline bool single_transform(const dfti_descriptor* d) {
  const Iotensor& batch = d->committed_batch;
  return batch.count == 0 || (batch.count == 1 && batch.items[0].n == 1);
}

// A data pointer moved by an offset counted in elements of T; a NULL
// pointer stays NULL, so the compute calls' NULL checks still see it.
template <class T>
T* at_offset(void* p, int64_t offset) {
  return p == nullptr ? nullptr : static_cast<T*>(p) + offset;
}

// ---- Threading hooks ---------------------------------------------------
// Backends split work only through the descriptor's own hook table, which
// a test may replace with one that runs real teams.

inline int run_team(const dfti_descriptor* d, int nthreads, nxr_team_body body, void* a,
                    void* b = nullptr, void* c = nullptr, void* e = nullptr) {
  const nxrapi_entries* hooks = d->threading;
  const dfti_routine team = hooks ? hook_slot(hooks->ttl_parallel_team) : nullptr;
  if (team == nullptr) return ttl_parallel_team(nthreads, body, a, b, c, e);
  return reinterpret_cast<decltype(&ttl_parallel_team)>(team)(nthreads, body, a, b, c, e);
}

// A team whose threads may take their shares in any order.
inline int run_dynamic_team(const dfti_descriptor* d, int nthreads, nxr_team_body body, void* a,
                            void* b = nullptr, void* c = nullptr, void* e = nullptr) {
  const nxrapi_entries* hooks = d->threading;
  const dfti_routine team = hooks ? hook_slot(hooks->ttl_parallel_dynamic_team) : nullptr;
  if (team == nullptr) return ttl_parallel_dynamic_team(nthreads, body, a, b, c, e);
  return reinterpret_cast<decltype(&ttl_parallel_dynamic_team)>(team)(nthreads, body, a, b, c, e);
}

inline uint64_t cache_size(const dfti_descriptor* d) {
  const nxrapi_entries* hooks = d->threading;
  const auto hook = hooks ? hook_slot(hooks->getCacheSize0) : nullptr;
  return hook ? hook() : 0;
}

inline int cores_per_socket(const dfti_descriptor* d) {
  const nxrapi_entries* hooks = d->threading;
  const auto hook = hooks ? hook_slot(hooks->getNumCoresPerSocket) : nullptr;
  return hook ? hook() : getNumCoresPerSocket();
}

inline int sockets(const dfti_descriptor* d) {
  const nxrapi_entries* hooks = d->threading;
  const auto hook = hooks ? hook_slot(hooks->getNumSockets) : nullptr;
  return hook ? hook() : getNumSockets();
}

// The chunked split of `count` items: thread `index` of `team` takes
// [first, end).
struct range {
  int64_t first;
  int64_t end;
};
inline range chunk_of(int64_t count, int index, int team) {
  if (team <= 1) return {0, count};
  const int64_t share = (count + team - 1) / team;
  const int64_t first = share * index < count ? share * index : count;
  const int64_t end = first + share < count ? first + share : count;
  return {first, end};
}

}  // namespace NXR_BUILD_NS::backend

#endif
