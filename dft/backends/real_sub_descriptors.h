// What the two- and three-dimensional real backends share beyond the
// complex sub-descriptors of sub_descriptors.h: sub-descriptors of either
// domain with their storage, packed format and one scale set directly, the
// scratch areas they take (on the stack when small, else from the thread's
// pool), and the team-wide check that every member holds its scratch
// before anyone writes.
#ifndef NXR_DFT_BACKENDS_REAL_SUB_DESCRIPTORS_H
#define NXR_DFT_BACKENDS_REAL_SUB_DESCRIPTORS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/sub_descriptors.h"
#include "dft/backends/teams.h"
#include "dft/interface/build_interface.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::real_subs {

// What is set directly on a sub-descriptor before its configuration.
struct sub_kind {
  bool real;                  // a real sub-descriptor, else complex
  int32_t conjugate_even;     // its conjugate-even storage; 0 keeps the default
  int32_t packed_format;      // 0 keeps the default
  const double* forward_scale;   // NULL keeps 1
  const double* backward_scale;  // NULL keeps 1
};

inline constexpr sub_kind complex_sub{false, 0, 0, nullptr, nullptr};

// Creates *sub with the precision's creator of its domain, sets what the
// kind says, configures it as the layout says and commits it; the first
// non-zero status stops it and is answered, *sub kept for the caller's
// clean-up. The sub-descriptor runs its teams through the parent's hooks.
inline int make(dfti_descriptor** sub, const dfti_descriptor* parent, const sub_layout& layout,
                const sub_kind& kind) {
  const long n = long(layout.length);
  const bool twice = parent->precision == DFTI_VAL_DOUBLE;
  int status = kind.real ? (twice ? NXR_DFT(dfti_create_dr1d)(sub, n) : NXR_DFT(dfti_create_sr1d)(sub, n))
                         : (twice ? NXR_DFT(dfti_create_dc1d)(sub, n) : NXR_DFT(dfti_create_sc1d)(sub, n));
  if (status != 0) {
    *sub = nullptr;
    return status;
  }
  dfti_descriptor* s = *sub;
  s->threading = parent->threading;
  if (kind.conjugate_even != 0) s->conjugate_even_storage = kind.conjugate_even;
  if (kind.packed_format != 0) s->packed_format = kind.packed_format;
  if (kind.forward_scale != nullptr) s->forward_scale = *kind.forward_scale;
  if (kind.backward_scale != nullptr) s->backward_scale = *kind.backward_scale;
  return configure_and_commit(s, layout);
}

// One in-place call of a complex sub-descriptor that holds a group of
// adjacent columns: the 128-bit builds go through the pass its commit
// bound where it has one (the group without the compute entry and the
// driver in front of the same rows); the other builds, and a group that
// binds none, call the compute slot.
inline int run_in_place(dfti_descriptor* sub, bool forward, void* data) {
  if constexpr (build::vector_bits == 128) return run_sub(sub, forward, data, nullptr);
  return slot_of(sub, forward)(sub, data, nullptr, nullptr, nullptr);
}

// The same from `input` into `output` for a sub-descriptor out of place.
inline int run_out_of_place(dfti_descriptor* sub, bool forward, void* input, void* output) {
  if constexpr (build::vector_bits == 128) return run_sub(sub, forward, input, output);
  return slot_of(sub, forward)(sub, input, output, nullptr, nullptr);
}

// A scratch area of a compute call or a task: in the page-aligned part of
// a stack area when it fits there (`local` false sends it to the pool
// whatever its size), else from the calling thread's pool, given back when
// the area goes.
struct scratch {
  alignas(64) unsigned char local[16384];
  void* pooled = nullptr;
  void* take(uint64_t bytes, bool stack = true) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(local);
    const uintptr_t page = (start + 4095) & ~uintptr_t(4095);
    if (stack && page + bytes <= start + sizeof(local)) return reinterpret_cast<void*>(page);
    pooled = nxr_serv_allocate(bytes, 4096);
    return pooled;
  }
  scratch() = default;
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  ~scratch() {
    if (pooled != nullptr) nxr_serv_deallocate(pooled);
  }
};

// Every member reports whether it holds the scratch it needs; after the
// team barrier all of them know whether anyone failed, so a call that
// answers 1 has written nothing. A flag of the call's context collects
// the reports.
inline bool team_holds_scratch(int* failed, bool held, void* sync, int ithr, int nthr) {
  if (!held) __atomic_store_n(failed, 1, __ATOMIC_RELAXED);
  team_barrier(sync, ithr, nthr);
  return __atomic_load_n(failed, __ATOMIC_RELAXED) == 0;
}

}  // namespace NXR_BUILD_NS::backend::real_subs

#endif
