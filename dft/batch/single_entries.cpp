// The single-precision plan interface, both directions: size queries,
// Init into a caller's buffer, InitAlloc into a block of the memory
// manager, Free, and the compute entries with their thread split.
//
// Beyond the null pointers of the plan and the data, the entries refuse
// a null size pointer and a null thread scratch with 3, a thread record
// of fewer than one thread or a negative index with 7 (the split divides
// by the count, and a negative index would run at negative offsets), and
// a plan of another flavour or direction with 7. Init refuses what cannot
// be sized before it touches the buffer. Free hands the buffer to the
// memory manager only when InitAlloc made it; a plan built by Init in any
// other memory is torn down and its buffer stays its owner's. The
// whole-batch entries borrow scratch from the plan's own arena and put
// its word back on every exit.
#include <cstring>

#include "dft/batch/single_model.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::batch::single {
namespace {

// Written by InitAlloc into the unused bytes between the arena word and
// the arena, cleared by Init.
constexpr uint64_t allocated_mark = 0x6e78726773696e67ull;
// Directly behind the eight-byte arena word at offset 0, so the two words never overlap.
constexpr int64_t mark_offset = 8;

// The offset counts bytes from the start of the buffer. Copying the bytes, rather than storing
// through a uint64_t pointer, lets the word sit at an address that is not a multiple of 8.
void write_word(void* buffer, int64_t offset, uint64_t value) {
  std::memcpy(static_cast<char*>(buffer) + offset, &value, sizeof value);
}
uint64_t read_word(const void* buffer, int64_t offset) {
  uint64_t value;
  std::memcpy(&value, static_cast<const char*>(buffer) + offset, sizeof value);
  return value;
}
// The first address the arena hands out: the buffer's address rounded down to a multiple of 16,
// plus arena_offset. A buffer at 0x1009 gives 0x1000 + arena_offset, which is arena_offset − 9
// bytes into the buffer. Rounding down can thus cost up to 15 bytes of the gap that holds the
// arena word and the mark.
uint64_t arena_start(const void* buffer) {
  return (reinterpret_cast<uintptr_t>(buffer) & ~uintptr_t{15}) + arena_offset;
}

// Scope guard for computes that borrow scratch from a plan. The position read at construction is
// written back when the scope ends, so an early error return cannot leave the arena advanced and
// make the next call start further along.
class SavedArenaWord {
 public:
  // The arena must outlive the guard, which keeps only its address. The arena word is the first
  // thing in the buffer, hence offset 0.
  explicit SavedArenaWord(nxrgArena* arena) : arena_(arena), word_(read_word(arena, 0)) {}
  ~SavedArenaWord() { write_word(arena_, 0, word_); }
  // A copy would write the old position back a second time, possibly after someone else had moved
  // it.
  SavedArenaWord(const SavedArenaWord&) = delete;
  SavedArenaWord& operator=(const SavedArenaWord&) = delete;

 private:
  nxrgArena* arena_;
  uint64_t word_;
};

// The plan life cycle and the computes for one direction, as static functions without state of
// their own. D selects the operation tables, the planner and the compute bodies; the sizes and the
// teardown do not depend on it.
template <Direction D>
struct Interface {
  // Every failure of the sizing is reported as unsupported, whatever plan_bytes returned.
  static Status size(const Request& q, int64_t* bytes) {
    if (bytes == nullptr) return null_pointer;
    // The result goes through a local, so a failed query leaves the caller's value alone.
    int64_t figure;
    if (plan_bytes(&figure, q) != success) return unsupported;
    *bytes = figure;
    return success;
  }

  // The same contract as size, for the scratch of a single thread.
  static Status thread_size(const Request& q, int64_t* bytes) {
    if (bytes == nullptr) return null_pointer;
    int64_t figure;
    if (thread_bytes(&figure, q) != success) return unsupported;
    *bytes = figure;
    return success;
  }

  // Builds the plan in the buffer: check the request, set the arena word, clear the mark, take the
  // top node from the arena, then let the planner hang its children below it. *spec is assigned
  // last, so a caller never receives a half-built plan.
  static Status init(nxrgDFTBatchSpec* spec, const Request& q, void* buffer) {
    if (spec == nullptr || buffer == nullptr) return null_pointer;
    int64_t bytes;
    // Only the success of the two sizings matters here; the second overwrites the first figure and
    // neither is used. The room itself is the caller's promise.
    if (plan_bytes(&bytes, q) != success || (q.threaded && thread_bytes(&bytes, q) != success))
      return unsupported;
    auto* arena = static_cast<nxrgArena*>(buffer);
    // Must come before new_top, which takes its memory from this arena.
    write_word(buffer, 0, arena_start(buffer));
    // Caller memory may hold anything, even the mark of an earlier plan. Without this store Free
    // could hand a caller's buffer to the memory manager.
    write_word(buffer, mark_offset, 0);
    Node* top = new_top<D>(arena, q);
    if (plan_top<D>(top) != success) {
      // Children first, then the top node's own block: release still needs the node, and the arena
      // is a bump pointer that is wound back.
      release(top);
      nxr_dft_sv3_nxrgArenaFree(arena, top, block);
      return unsupported;
    }
    *spec = top;
    return success;
  }

  // On success the plan owns its block, and Free must be called to return it.
  static Status init_alloc(nxrgDFTBatchSpec* spec, const Request& q) {
    if (spec == nullptr) return null_pointer;
    int64_t bytes;
    // A shape that cannot be sized is turned away here, before anything is allocated.
    if (const Status status = size(q, &bytes); status != success) return status;
    void* buffer = nxr_serv_malloc(static_cast<uint64_t>(bytes), static_cast<int32_t>(block));
    if (buffer == nullptr) return no_memory;
    // This can still fail after size succeeded: init also sizes the thread scratch of a threaded
    // request, and the planner may refuse. The block has no other owner yet, so it is returned
    // here.
    if (const Status status = init(spec, q, buffer); status != success) {
      nxr_serv_free(buffer);
      return status;
    }
    // Has to follow init, which clears the mark; set earlier, it would be lost and Free would
    // never return the block.
    write_word(buffer, mark_offset, allocated_mark);
    return success;
  }

  // Does not look at the plan's kind or direction, so all the Free entries behave alike.
  static Status free(nxrgDFTBatchSpec spec) {
    if (spec == nullptr) return null_pointer;
    auto* top = static_cast<Node*>(spec);
    // The arena word is the first thing in the buffer, so the arena's address is also the address
    // to give back. It is picked up while the top node is still intact.
    void* buffer = top->arena;
    release(top);
    nxr_dft_sv3_nxrgArenaFree(top->arena, top, block);
    // The mark lies outside the arena, so tearing the nodes down has not touched it, and the
    // buffer itself still exists at this point.
    if (read_word(buffer, mark_offset) == allocated_mark) {
      // Cleared first, so that the memory does not go back to the manager still carrying the mark.
      write_word(buffer, mark_offset, 0);
      nxr_serv_free(buffer);
    }
    return success;
  }

  // Checks that a plan fits the entry and returns the node to run, or null. The ops comparison
  // covers kind and direction at once, since each pair has its own table; rule 1 is required of
  // the top node. The caller must have ruled out a null spec.
  static const Node* planned(nxrgDFTBatchSpec spec, Kind kind) {
    const auto* top = static_cast<const Node*>(spec);
    if (top->ops != ops_of<D>(kind) || top->rule != 1) return nullptr;
    const Node* main = first_of(top->second);
    // The unthreaded kinds return their main node whatever its rule, because the general computes
    // test it themselves. For the threaded kinds the node is a chunk node that share_of takes
    // apart, so its rule has to be tested here.
    return main != nullptr && (kind == Kind::top_i || kind == Kind::top_b || main->rule == 1)
               ? main
               : nullptr;
  }

  // Runs all main->count transforms in one call, from offset 0 on both sides.
  static Status batch(const Complex* src, Complex* dst, nxrgDFTBatchSpec spec) {
    if (src == nullptr || dst == nullptr || spec == nullptr) return null_pointer;
    const Node* main = planned(spec, Kind::top_b);
    if (main == nullptr) return unsupported;
    nxrgArena* arena = static_cast<const Node*>(spec)->arena;
    // The compute moves the plan's own arena word, so although the plan looks read-only here, two
    // calls on it must not overlap.
    const SavedArenaWord saved(arena);
    return general_out_compute<D>(main, dst, src, arena, 0, main->count, 0);
  }

  // As batch, but the in-place compute takes its scratch block from the arena while it runs,
  // within the room that was sized into the plan.
  static Status batch_i(Complex* data, nxrgDFTBatchSpec spec) {
    if (data == nullptr || spec == nullptr) return null_pointer;
    const Node* main = planned(spec, Kind::top_i);
    if (main == nullptr) return unsupported;
    nxrgArena* arena = static_cast<const Node*>(spec)->arena;
    const SavedArenaWord saved(arena);
    return general_in_compute<D>(main, data, arena, 0, main->count);
  }

  // The thread's scratch arena, set afresh by every call.
  static nxrgArena* fresh_scratch(void* buffer) {
    // Whatever an earlier call left in the buffer is dropped, so scratch needs no initialisation
    // by the caller and may be reused between plans if it is large enough. Only the arena word is
    // written: scratch never carries the mark.
    write_word(buffer, 0, arena_start(buffer));
    return static_cast<nxrgArena*>(buffer);
  }

  // Every thread but the last takes count / T transforms from transform
  // i·(count / T); the last also the remainder.
  struct Share {
    const Node* node;
    // Both count transforms, not elements; the callers multiply first by the distance.
    int64_t first, count;
  };
  // Needs nthreads ≥ 1 and ithread ≥ 0, which both callers test first. Returns false, with *share
  // unset, for an index beyond the team.
  static bool share_of(const Node* chunk, const nxrgBatchThread& thread, Share* share) {
    const int64_t t = thread.nthreads, i = thread.ithread;
    // With 10 transforms and 4 threads c = 2 and rest = 2: threads 0, 1 and 2 start at 0, 2 and 4
    // with 2 each, and thread 3 starts at 6 with 4. With 3 transforms and 4 threads c = 0, and the
    // last thread does all 3.
    const int64_t c = chunk->count / t, rest = chunk->count % t;
    if (i >= t) return false;
    // The even shares and the last one run through different child nodes of the chunk. With a
    // single thread i = 0 exceeds t − 2 = −1, so it takes the last branch and the whole batch.
    if (i <= t - 2) *share = {first_of(chunk->first), i * c, c};
    else *share = {first_of(chunk->second), (t - 1) * c, c + rest};
    return true;
  }

  // Works in the thread's scratch and only reads the plan, so no arena word has to be saved and
  // threads can share one plan.
  static Status batch_it(Complex* data, const nxrgBatchThread* thread, nxrgDFTBatchSpec spec) {
    if (data == nullptr || thread == nullptr || spec == nullptr || thread->scratch == nullptr)
      return null_pointer;
    // Comes before the thread record is checked, so even a call refused with 7 has rewritten the
    // first word of the scratch.
    nxrgArena* scratch = fresh_scratch(thread->scratch);
    if (thread->nthreads < 1 || thread->ithread < 0) return unsupported;
    const Node* chunk = planned(spec, Kind::top_it);
    if (chunk == nullptr) return unsupported;
    Share share;
    // A surplus thread has nothing to do, which counts as success rather than as an error.
    if (!share_of(chunk, *thread, &share)) return success;
    // A share that starts at transform 6 with a distance of 16 begins at element 96.
    return general_in_compute<D>(share.node, data, scratch, share.first * chunk->in_distance,
                                 share.count);
  }

  // The out-of-place twin of batch_it, with the same order of checks and the same split.
  static Status batch_t(const Complex* src, Complex* dst, const nxrgBatchThread* thread,
                        nxrgDFTBatchSpec spec) {
    if (src == nullptr || dst == nullptr || thread == nullptr || spec == nullptr ||
        thread->scratch == nullptr)
      return null_pointer;
    nxrgArena* scratch = fresh_scratch(thread->scratch);
    if (thread->nthreads < 1 || thread->ithread < 0) return unsupported;
    const Node* chunk = planned(spec, Kind::top_t);
    if (chunk == nullptr) return unsupported;
    Share share;
    if (!share_of(chunk, *thread, &share)) return success;
    // Input and output start at the same transform but at different elements, because each side
    // has its own distance.
    return general_out_compute<D>(share.node, dst, src, scratch, share.first * chunk->in_distance,
                                  share.count, share.first * chunk->out_distance);
  }
};

// Repeats the one distance and stride for both sides, so the sizing and the planner see the same
// form of request for both flavours.
Request in_place(bool threaded, int64_t n, int64_t distance, int64_t stride, int64_t howmany) {
  return {true, threaded, n, distance, distance, stride, stride, howmany};
}
// The initialiser is positional: the two distances come before the two strides. All are int64_t,
// so a swapped pair would still compile.
Request out_of_place(bool threaded, int64_t n, int64_t idist, int64_t odist, int64_t istride,
                     int64_t ostride, int64_t howmany) {
  return {false, threaded, n, idist, odist, istride, ostride, howmany};
}

}  // namespace

using Inverse = Interface<Direction::inverse>;
using Forward = Interface<Direction::forward>;

}  // namespace NXR_BUILD_NS::batch::single

using NXR_BUILD_NS::batch::single::in_place;
using NXR_BUILD_NS::batch::single::out_of_place;
namespace single_engine = NXR_BUILD_NS::batch::single;

extern "C" {

// The exported functions only build the request and pass it on. The false or true that goes into
// it is what tells the unthreaded flavour from the threaded one.
nxrgStatus nxrgDFTInvBatchGetSize_32fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                       int64_t ostride, int64_t howmany, int64_t* bytes) {
  return single_engine::Inverse::size(
      out_of_place(false, n, idist, odist, istride, ostride, howmany), bytes);
}
nxrgStatus nxrgDFTInvBatchIGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                        int64_t howmany, int64_t* bytes) {
  return single_engine::Inverse::size(in_place(false, n, distance, stride, howmany), bytes);
}
nxrgStatus nxrgDFTInvBatchTGetSize_32fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                        int64_t ostride, int64_t howmany, int64_t* bytes) {
  return single_engine::Inverse::size(
      out_of_place(true, n, idist, odist, istride, ostride, howmany), bytes);
}
nxrgStatus nxrgDFTInvBatchITGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                         int64_t howmany, int64_t* bytes) {
  return single_engine::Inverse::size(in_place(true, n, distance, stride, howmany), bytes);
}
// Always asks with threaded set, as a thread size has no meaning for an unthreaded plan.
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTGetThreadSize_32fc(int64_t n, int64_t idist, int64_t odist,
                                                          int64_t istride, int64_t ostride,
                                                          int64_t howmany, int64_t* bytes) {
  return single_engine::Inverse::thread_size(
      out_of_place(true, n, idist, odist, istride, ostride, howmany), bytes);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_32fc(int64_t n, int64_t distance,
                                                           int64_t stride, int64_t howmany,
                                                           int64_t* bytes) {
  return single_engine::Inverse::thread_size(in_place(true, n, distance, stride, howmany), bytes);
}
nxrgStatus nxrgDFTInvBatchInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist, int64_t odist,
                                    int64_t istride, int64_t ostride, int64_t howmany,
                                    void* buffer) {
  return single_engine::Inverse::init(
      spec, out_of_place(false, n, idist, odist, istride, ostride, howmany), buffer);
}
nxrgStatus nxrgDFTInvBatchIInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                     int64_t stride, int64_t howmany, void* buffer) {
  return single_engine::Inverse::init(spec, in_place(false, n, distance, stride, howmany), buffer);
}
nxrgStatus nxrgDFTInvBatchTInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                     int64_t odist, int64_t istride, int64_t ostride,
                                     int64_t howmany, void* buffer) {
  return single_engine::Inverse::init(
      spec, out_of_place(true, n, idist, odist, istride, ostride, howmany), buffer);
}
nxrgStatus nxrgDFTInvBatchITInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                      int64_t stride, int64_t howmany, void* buffer) {
  return single_engine::Inverse::init(spec, in_place(true, n, distance, stride, howmany), buffer);
}
nxrgStatus nxrgDFTInvBatchInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                         int64_t odist, int64_t istride, int64_t ostride,
                                         int64_t howmany) {
  return single_engine::Inverse::init_alloc(
      spec, out_of_place(false, n, idist, odist, istride, ostride, howmany));
}
nxrgStatus nxrgDFTInvBatchIInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                          int64_t stride, int64_t howmany) {
  return single_engine::Inverse::init_alloc(spec, in_place(false, n, distance, stride, howmany));
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                      int64_t idist, int64_t odist, int64_t istride,
                                                      int64_t ostride, int64_t howmany) {
  return single_engine::Inverse::init_alloc(
      spec, out_of_place(true, n, idist, odist, istride, ostride, howmany));
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                       int64_t distance, int64_t stride,
                                                       int64_t howmany) {
  return single_engine::Inverse::init_alloc(spec, in_place(true, n, distance, stride, howmany));
}
// The four Free entries of a direction share one body; separate names keep each flavour's set of
// entries complete.
nxrgStatus nxrgDFTInvBatchFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::free(spec);
}
nxrgStatus nxrgDFTInvBatchIFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::free(spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::free(spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::free(spec);
}
nxrgStatus nxrgDFTInvBatch_32fc(const nxrgComplex32* src, nxrgComplex32* dst,
                                nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::batch(src, dst, spec);
}
nxrgStatus nxrgDFTInvBatchI_32fc(nxrgComplex32* data, nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::batch_i(data, spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchT_32fc(const nxrgComplex32* src, nxrgComplex32* dst,
                                             const nxrgBatchThread* thread, nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::batch_t(src, dst, thread, spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchIT_32fc(nxrgComplex32* data, const nxrgBatchThread* thread,
                                              nxrgDFTBatchSpec spec) {
  return single_engine::Inverse::batch_it(data, thread, spec);
}
// From here on the same set for the forward direction. The requests are built identically, and
// only the Interface instance differs.
nxrgStatus nxrgDFTFwdBatchGetSize_32fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                       int64_t ostride, int64_t howmany, int64_t* bytes) {
  return single_engine::Forward::size(
      out_of_place(false, n, idist, odist, istride, ostride, howmany), bytes);
}
nxrgStatus nxrgDFTFwdBatchIGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                        int64_t howmany, int64_t* bytes) {
  return single_engine::Forward::size(in_place(false, n, distance, stride, howmany), bytes);
}
nxrgStatus nxrgDFTFwdBatchTGetSize_32fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                        int64_t ostride, int64_t howmany, int64_t* bytes) {
  return single_engine::Forward::size(
      out_of_place(true, n, idist, odist, istride, ostride, howmany), bytes);
}
nxrgStatus nxrgDFTFwdBatchITGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                         int64_t howmany, int64_t* bytes) {
  return single_engine::Forward::size(in_place(true, n, distance, stride, howmany), bytes);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTGetThreadSize_32fc(int64_t n, int64_t idist, int64_t odist,
                                                          int64_t istride, int64_t ostride,
                                                          int64_t howmany, int64_t* bytes) {
  return single_engine::Forward::thread_size(
      out_of_place(true, n, idist, odist, istride, ostride, howmany), bytes);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_32fc(int64_t n, int64_t distance,
                                                           int64_t stride, int64_t howmany,
                                                           int64_t* bytes) {
  return single_engine::Forward::thread_size(in_place(true, n, distance, stride, howmany), bytes);
}
nxrgStatus nxrgDFTFwdBatchInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist, int64_t odist,
                                    int64_t istride, int64_t ostride, int64_t howmany,
                                    void* buffer) {
  return single_engine::Forward::init(
      spec, out_of_place(false, n, idist, odist, istride, ostride, howmany), buffer);
}
nxrgStatus nxrgDFTFwdBatchIInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                     int64_t stride, int64_t howmany, void* buffer) {
  return single_engine::Forward::init(spec, in_place(false, n, distance, stride, howmany), buffer);
}
nxrgStatus nxrgDFTFwdBatchTInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                     int64_t odist, int64_t istride, int64_t ostride,
                                     int64_t howmany, void* buffer) {
  return single_engine::Forward::init(
      spec, out_of_place(true, n, idist, odist, istride, ostride, howmany), buffer);
}
nxrgStatus nxrgDFTFwdBatchITInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                      int64_t stride, int64_t howmany, void* buffer) {
  return single_engine::Forward::init(spec, in_place(true, n, distance, stride, howmany), buffer);
}
nxrgStatus nxrgDFTFwdBatchInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                         int64_t odist, int64_t istride, int64_t ostride,
                                         int64_t howmany) {
  return single_engine::Forward::init_alloc(
      spec, out_of_place(false, n, idist, odist, istride, ostride, howmany));
}
nxrgStatus nxrgDFTFwdBatchIInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                          int64_t stride, int64_t howmany) {
  return single_engine::Forward::init_alloc(spec, in_place(false, n, distance, stride, howmany));
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                      int64_t idist, int64_t odist, int64_t istride,
                                                      int64_t ostride, int64_t howmany) {
  return single_engine::Forward::init_alloc(
      spec, out_of_place(true, n, idist, odist, istride, ostride, howmany));
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                       int64_t distance, int64_t stride,
                                                       int64_t howmany) {
  return single_engine::Forward::init_alloc(spec, in_place(true, n, distance, stride, howmany));
}
nxrgStatus nxrgDFTFwdBatchFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Forward::free(spec);
}
nxrgStatus nxrgDFTFwdBatchIFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Forward::free(spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Forward::free(spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITFree_32fc(nxrgDFTBatchSpec spec) {
  return single_engine::Forward::free(spec);
}
nxrgStatus nxrgDFTFwdBatch_32fc(const nxrgComplex32* src, nxrgComplex32* dst,
                                nxrgDFTBatchSpec spec) {
  return single_engine::Forward::batch(src, dst, spec);
}
nxrgStatus nxrgDFTFwdBatchI_32fc(nxrgComplex32* data, nxrgDFTBatchSpec spec) {
  return single_engine::Forward::batch_i(data, spec);
}
// src, dst, the thread record and its scratch are all checked for null below, so nothing is
// dereferenced here.
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchT_32fc(const nxrgComplex32* src, nxrgComplex32* dst,
                                             const nxrgBatchThread* thread, nxrgDFTBatchSpec spec) {
  return single_engine::Forward::batch_t(src, dst, thread, spec);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchIT_32fc(nxrgComplex32* data, const nxrgBatchThread* thread,
                                              nxrgDFTBatchSpec spec) {
  return single_engine::Forward::batch_it(data, thread, spec);
}
}  // extern "C"
