// The compute entries of the double inverse and forward interfaces: the front door's
// checks, the scratch arena of the call, and the top node's run.
//
// Checks beyond the null pointers: the thread record must name at least
// one thread and a thread index of 0 or more (the chunk arithmetic divides
// by the count, and a negative index would run the full-chunk child at
// negative offsets); a plan must be of the entry's flavour. A thread index
// past the last does nothing. The thread count need not be the plan's
// nparts: every child covers the whole batch's extent, so only the rule a
// child was planned with, a matter of speed, depends on it.
//
// The whole-batch entries borrow scratch from the plan's own arena; its
// word is saved on entry and put back on every exit, so a child's failure
// cannot leave the plan with less room than its size query counted.
#include <cstdint>
#include <cstring>

#include "dft/batch/nodes.h"

namespace NXR_BUILD_NS::batch {
namespace {

uint64_t arena_word(const nxrgArena* arena) {
  uint64_t value;
  std::memcpy(&value, arena, sizeof value);
  return value;
}
void set_arena_word(nxrgArena* arena, uint64_t value) { std::memcpy(arena, &value, sizeof value); }

// A thread's scratch buffer is set afresh by every call: its arena starts
// where a plan buffer's does.
nxrgArena* fresh_scratch(void* buffer) {
  auto* arena = static_cast<nxrgArena*>(buffer);
  set_arena_word(arena, (reinterpret_cast<uintptr_t>(buffer) & ~uintptr_t{15}) + arena_offset);
  return arena;
}

class SavedArenaWord {
 public:
  explicit SavedArenaWord(nxrgArena* arena) : arena_(arena), word_(arena_word(arena)) {}
  ~SavedArenaWord() { set_arena_word(arena_, word_); }
  SavedArenaWord(const SavedArenaWord&) = delete;
  SavedArenaWord& operator=(const SavedArenaWord&) = delete;

 private:
  nxrgArena* arena_;
  uint64_t word_;
};

template <class Top>
const Top* top_of(nxrgDFTBatchSpec spec, const EnvVtable* kind) {
  const auto* top = static_cast<const Top*>(spec);
  return top->ops == kind ? top : nullptr;
}

bool usable_thread(const nxrgBatchThread& thread) {
  return thread.nthreads >= 1 && thread.ithread >= 0;
}

template <Direction D>
struct Entries {
  static Status threaded_in_place(nxrgComplex64* data, const nxrgBatchThread* thread,
                                  nxrgDFTBatchSpec spec) {
    if (data == nullptr || thread == nullptr || spec == nullptr || thread->scratch == nullptr)
      return null_pointer;
    nxrgArena* scratch = fresh_scratch(thread->scratch);
    const TopIT* top = top_of<TopIT>(spec, &Kinds<D>::top_it);
    if (top == nullptr) return unsupported;
    const auto run = reinterpret_cast<TopITCompute>(Computes<D>::top_it(top->rule));
    if (run == nullptr || !usable_thread(*thread)) return unsupported;
    return run(spec, data, thread->nthreads, thread->ithread, scratch);
  }

  static Status threaded_out_of_place(const nxrgComplex64* src, nxrgComplex64* dst,
                                      const nxrgBatchThread* thread, nxrgDFTBatchSpec spec) {
    if (src == nullptr || dst == nullptr || thread == nullptr || spec == nullptr ||
        thread->scratch == nullptr)
      return null_pointer;
    nxrgArena* scratch = fresh_scratch(thread->scratch);
    const TopT* top = top_of<TopT>(spec, &Kinds<D>::top_t);
    if (top == nullptr) return unsupported;
    const auto run = reinterpret_cast<TopTCompute>(Computes<D>::top_t(top->rule));
    if (run == nullptr || !usable_thread(*thread)) return unsupported;
    return run(spec, dst, src, thread->nthreads, thread->ithread, scratch);
  }

  static Status whole_in_place(nxrgComplex64* data, nxrgDFTBatchSpec spec) {
    if (data == nullptr || spec == nullptr) return null_pointer;
    const TopI* top = top_of<TopI>(spec, &Kinds<D>::top_i);
    if (top == nullptr) return unsupported;
    const auto run = reinterpret_cast<TopICompute>(Computes<D>::top_i(top->rule));
    if (run == nullptr) return unsupported;
    const SavedArenaWord saved(top->arena);
    return run(spec, data, top->arena);
  }

  static Status whole_out_of_place(const nxrgComplex64* src, nxrgComplex64* dst,
                                   nxrgDFTBatchSpec spec) {
    if (src == nullptr || dst == nullptr || spec == nullptr) return null_pointer;
    const TopB* top = top_of<TopB>(spec, &Kinds<D>::top_b);
    if (top == nullptr) return unsupported;
    const auto run = reinterpret_cast<TopBCompute>(Computes<D>::top_b(top->rule));
    if (run == nullptr) return unsupported;
    const SavedArenaWord saved(top->arena);
    return run(spec, dst, src, top->arena);
  }
};

using InverseEntries = Entries<Direction::inverse>;
using ForwardEntries = Entries<Direction::forward>;

}  // namespace
}  // namespace NXR_BUILD_NS::batch

using NXR_BUILD_NS::batch::ForwardEntries;
using NXR_BUILD_NS::batch::InverseEntries;

extern "C" {

nxrgStatus nxrgDFTInvBatch_64fc(const nxrgComplex64* src, nxrgComplex64* dst,
                                nxrgDFTBatchSpec spec) {
  return InverseEntries::whole_out_of_place(src, dst, spec);
}
nxrgStatus nxrgDFTInvBatchI_64fc(nxrgComplex64* data, nxrgDFTBatchSpec spec) {
  return InverseEntries::whole_in_place(data, spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchT_64fc(const nxrgComplex64* src, nxrgComplex64* dst,
                                             const nxrgBatchThread* thread, nxrgDFTBatchSpec spec) {
  return InverseEntries::threaded_out_of_place(src, dst, thread, spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(nxrgComplex64* data, const nxrgBatchThread* thread,
                                              nxrgDFTBatchSpec spec) {
  return InverseEntries::threaded_in_place(data, thread, spec);
}

nxrgStatus nxrgDFTFwdBatch_64fc(const nxrgComplex64* src, nxrgComplex64* dst,
                                nxrgDFTBatchSpec spec) {
  return ForwardEntries::whole_out_of_place(src, dst, spec);
}
nxrgStatus nxrgDFTFwdBatchI_64fc(nxrgComplex64* data, nxrgDFTBatchSpec spec) {
  return ForwardEntries::whole_in_place(data, spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchT_64fc(const nxrgComplex64* src, nxrgComplex64* dst,
                                             const nxrgBatchThread* thread, nxrgDFTBatchSpec spec) {
  return ForwardEntries::threaded_out_of_place(src, dst, thread, spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchIT_64fc(nxrgComplex64* data, const nxrgBatchThread* thread,
                                              nxrgDFTBatchSpec spec) {
  return ForwardEntries::threaded_in_place(data, thread, spec);
}

}  // extern "C"
