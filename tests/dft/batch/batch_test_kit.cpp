/*
 * Maps the four flavours and two directions of the batch transform interface onto single
 * functions, so a test can loop over both instead of naming each entry. A plan's life runs through
 * them in order: get_size, a buffer of that many bytes, init, compute, then free_plan, with the
 * same flavour, layout and direction throughout; init_alloc takes the place of the first three and
 * needs no buffer. The buffer classes supply the memory for this and expose the arena word so
 * tests can see whether a call moved it. The tree functions read a finished plan and recognise
 * each node's type by the address of its operation table.
 */
#include "batch_test_kit.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace nxr::test::batch {

// The 16 extra bytes pay for the alignment below, which skips at most 15, so the requested size
// still fits after start_.
Arena::Arena(std::size_t bytes) : storage_(bytes + 16) {
  // Adding 15 and clearing the low four bits rounds up: an address ending in 0x8 becomes 0x17 and
  // then 0x10, while one ending in 0x0 stays put.
  start_ = (reinterpret_cast<uint64_t>(storage_.data()) + 15) & ~uint64_t{15};
  // The word is handed out by pointer and may move, while start_ keeps the origin that position()
  // can be compared with.
  word_ = start_;
}

GuardedPlanBuffer::GuardedPlanBuffer(std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages, because protection works only by page. With 4096-byte pages, 5000
  // bytes give 9095 / 4096 = 2 pages, so usable is 8192 and the mapping with its guard is 12288.
  const std::size_t usable = (bytes + page - 1) / page * page;
  mapped_ = usable + page;
  mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure with MAP_FAILED, which is not a null pointer.
  if (mapping_ == MAP_FAILED) throw std::runtime_error("mmap failed");
  char* guard = static_cast<char*>(mapping_) + usable;
  if (mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
  // Counting back from the guard puts the slack in front of the buffer: for 5000 bytes it starts
  // 3192 into the mapping. The start is therefore 16-byte aligned only when bytes is a multiple of
  // 16.
  buffer_ = guard - bytes;
}

// The length includes the guard page, so one call releases both parts. Pointers from data() and
// plans built there end with it.
GuardedPlanBuffer::~GuardedPlanBuffer() { munmap(mapping_, mapped_); }

// Rounds the buffer's address down to 16, unlike Arena, which rounds up, and then adds the
// engine's offset.
uint64_t GuardedPlanBuffer::arena_start() const {
  return (reinterpret_cast<uint64_t>(buffer_) & ~uint64_t{15}) + engine::arena_offset;
}
// Reads the first eight bytes of the buffer, so it must be at least that long or the read runs
// into the guard page. The copy through memcpy is needed because the buffer may start at an
// address unsuitable for a uint64_t.
uint64_t GuardedPlanBuffer::arena_word() const {
  uint64_t word;
  std::memcpy(&word, buffer_, sizeof word);
  return word;
}

const char* name_of(Flavour flavour) {
  switch (flavour) {
    case Flavour::batch: return "Batch";
    case Flavour::batch_i: return "BatchI";
    case Flavour::batch_t: return "BatchT";
    case Flavour::batch_it: return "BatchIT";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}
bool in_place(Flavour flavour) {
  return flavour == Flavour::batch_i || flavour == Flavour::batch_it;
}
bool threaded(Flavour flavour) {
  return flavour == Flavour::batch_t || flavour == Flavour::batch_it;
}

const char* direction_name(Direction direction) {
  return direction == forward ? "forward" : "inverse";
}
// The reference cache in compute_test.cpp uses this sign as part of its key, so the two directions
// must give different values.
int sign_of(Direction direction) { return direction == forward ? -1 : 1; }

// In-place flavours print only the input side, since their entries are never passed odist or
// ostride. A forward batch_i of 2700 transforms of 100 points reads "BatchI double forward n=100
// distance=1 stride=2700 howmany=2700 [sv3]".
std::string describe(Flavour flavour, const Layout& l, Direction direction) {
  std::ostringstream out;
  out << name_of(flavour) << " double " << direction_name(direction) << " n=" << l.n;
  if (in_place(flavour)) out << " distance=" << l.idist << " stride=" << l.istride;
  else
    out << " idist=" << l.idist << " odist=" << l.odist << " istride=" << l.istride
        << " ostride=" << l.ostride;
  out << " howmany=" << l.howmany;
  if (threaded(flavour)) out << " nparts=" << l.nparts;
  out << " [sv3]";
  return out.str();
}

// Each forward case returns, so the second switch serves the inverse direction. All the layout
// fields are int64_t, so swapped arguments would still compile: the order is both distances, both
// strides, howmany, then nparts for the threaded flavours.
Status get_size(Flavour flavour, const Layout& l, int64_t* bytes, Direction direction) {
  if (direction == forward) {
    switch (flavour) {
      case Flavour::batch:
        return nxrgDFTFwdBatchGetSize_64fc(l.n, l.idist, l.odist, l.istride, l.ostride, l.howmany,
                                           bytes);
      case Flavour::batch_i:
        return nxrgDFTFwdBatchIGetSize_64fc(l.n, l.idist, l.istride, l.howmany, bytes);
      case Flavour::batch_t:
        return nxrgDFTFwdBatchTGetSize_64fc(l.n, l.idist, l.odist, l.istride, l.ostride, l.howmany,
                                            l.nparts, bytes);
      case Flavour::batch_it:
        return nxrgDFTFwdBatchITGetSize_64fc(l.n, l.idist, l.istride, l.howmany, l.nparts, bytes);
    }
  }
  switch (flavour) {
    case Flavour::batch:
      return nxrgDFTInvBatchGetSize_64fc(l.n, l.idist, l.odist, l.istride, l.ostride, l.howmany,
                                         bytes);
    case Flavour::batch_i:
      return nxrgDFTInvBatchIGetSize_64fc(l.n, l.idist, l.istride, l.howmany, bytes);
    case Flavour::batch_t:
      return nxrgDFTInvBatchTGetSize_64fc(l.n, l.idist, l.odist, l.istride, l.ostride, l.howmany,
                                          l.nparts, bytes);
    case Flavour::batch_it:
      return nxrgDFTInvBatchITGetSize_64fc(l.n, l.idist, l.istride, l.howmany, l.nparts, bytes);
  }
  return -1;
}

Status get_thread_size(Flavour flavour, const Layout& l, int64_t* bytes, Direction direction) {
  // Whole-batch flavours fail this test in either direction and go on to the default case below,
  // so they need no forward branch.
  if (direction == forward && threaded(flavour))
    return flavour == Flavour::batch_t
               ? nxr_dft_sv3_nxrgDFTFwdBatchTGetThreadSize_64fc(
                     l.n, l.idist, l.odist, l.istride, l.ostride, l.howmany, l.nparts, bytes)
               : nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_64fc(l.n, l.idist, l.istride, l.howmany,
                                                                 l.nparts, bytes);
  switch (flavour) {
    case Flavour::batch_t:
      return nxr_dft_sv3_nxrgDFTInvBatchTGetThreadSize_64fc(l.n, l.idist, l.odist, l.istride,
                                                            l.ostride, l.howmany, l.nparts, bytes);
    case Flavour::batch_it:
      return nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_64fc(l.n, l.idist, l.istride, l.howmany,
                                                             l.nparts, bytes);
    default:
      // Answering 0 lets check_case query every flavour and assert success without first asking
      // whether it is threaded.
      if (bytes != nullptr) *bytes = 0;
      return 0;
  }
}

// The buffer must hold the bytes get_size reported for the same flavour, layout and direction, and
// must outlive the plan returned through spec.
Status init(Flavour flavour, nxrgDFTBatchSpec* spec, const Layout& l, void* buffer,
            Direction direction) {
  if (direction == forward) {
    switch (flavour) {
      case Flavour::batch:
        return nxrgDFTFwdBatchInit_64fc(spec, l.n, l.idist, l.odist, l.istride, l.ostride,
                                        l.howmany, buffer);
      case Flavour::batch_i:
        return nxrgDFTFwdBatchIInit_64fc(spec, l.n, l.idist, l.istride, l.howmany, buffer);
      case Flavour::batch_t:
        return nxrgDFTFwdBatchTInit_64fc(spec, l.n, l.idist, l.odist, l.istride, l.ostride,
                                         l.howmany, l.nparts, buffer);
      case Flavour::batch_it:
        return nxrgDFTFwdBatchITInit_64fc(spec, l.n, l.idist, l.istride, l.howmany, l.nparts,
                                          buffer);
    }
  }
  switch (flavour) {
    case Flavour::batch:
      return nxrgDFTInvBatchInit_64fc(spec, l.n, l.idist, l.odist, l.istride, l.ostride, l.howmany,
                                      buffer);
    case Flavour::batch_i:
      return nxrgDFTInvBatchIInit_64fc(spec, l.n, l.idist, l.istride, l.howmany, buffer);
    case Flavour::batch_t:
      return nxrgDFTInvBatchTInit_64fc(spec, l.n, l.idist, l.odist, l.istride, l.ostride, l.howmany,
                                       l.nparts, buffer);
    case Flavour::batch_it:
      return nxrgDFTInvBatchITInit_64fc(spec, l.n, l.idist, l.istride, l.howmany, l.nparts, buffer);
  }
  return -1;
}

// Takes no buffer. For a length the engine refuses, such as 34 = 2 · 17, the status table expects
// 7 and a spec that is still null.
Status init_alloc(Flavour flavour, nxrgDFTBatchSpec* spec, const Layout& l, Direction direction) {
  if (direction == forward) {
    switch (flavour) {
      case Flavour::batch:
        return nxrgDFTFwdBatchInitAlloc_64fc(spec, l.n, l.idist, l.odist, l.istride, l.ostride,
                                             l.howmany);
      case Flavour::batch_i:
        return nxrgDFTFwdBatchIInitAlloc_64fc(spec, l.n, l.idist, l.istride, l.howmany);
      case Flavour::batch_t:
        return nxr_dft_sv3_nxrgDFTFwdBatchTInitAlloc_64fc(spec, l.n, l.idist, l.odist, l.istride,
                                                          l.ostride, l.howmany, l.nparts);
      case Flavour::batch_it:
        return nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_64fc(spec, l.n, l.idist, l.istride, l.howmany,
                                                           l.nparts);
    }
  }
  switch (flavour) {
    case Flavour::batch:
      return nxrgDFTInvBatchInitAlloc_64fc(spec, l.n, l.idist, l.odist, l.istride, l.ostride,
                                           l.howmany);
    case Flavour::batch_i:
      return nxrgDFTInvBatchIInitAlloc_64fc(spec, l.n, l.idist, l.istride, l.howmany);
    case Flavour::batch_t:
      return nxr_dft_sv3_nxrgDFTInvBatchTInitAlloc_64fc(spec, l.n, l.idist, l.odist, l.istride,
                                                        l.ostride, l.howmany, l.nparts);
    case Flavour::batch_it:
      return nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_64fc(spec, l.n, l.idist, l.istride, l.howmany,
                                                         l.nparts);
  }
  return -1;
}

// The tests call this for plans in their own buffers too, and do so before the buffer is unmapped.
// Flavour and direction must be those the plan was made with, as they alone pick the entry.
Status free_plan(Flavour flavour, nxrgDFTBatchSpec spec, Direction direction) {
  if (direction == forward) {
    switch (flavour) {
      case Flavour::batch: return nxrgDFTFwdBatchFree_64fc(spec);
      case Flavour::batch_i: return nxrgDFTFwdBatchIFree_64fc(spec);
      case Flavour::batch_t: return nxr_dft_sv3_nxrgDFTFwdBatchTFree_64fc(spec);
      case Flavour::batch_it: return nxr_dft_sv3_nxrgDFTFwdBatchITFree_64fc(spec);
    }
  }
  switch (flavour) {
    case Flavour::batch: return nxrgDFTInvBatchFree_64fc(spec);
    case Flavour::batch_i: return nxrgDFTInvBatchIFree_64fc(spec);
    case Flavour::batch_t: return nxr_dft_sv3_nxrgDFTInvBatchTFree_64fc(spec);
    case Flavour::batch_it: return nxr_dft_sv3_nxrgDFTInvBatchITFree_64fc(spec);
  }
  return -1;
}

// Arguments are passed on unchecked, so the statuses for null pointers, mismatched plans or bad
// thread indices that the tests compare come from the entries themselves.
Status compute(Flavour flavour, const nxrgComplex64* src, nxrgComplex64* dst,
               const nxrgBatchThread* thread, nxrgDFTBatchSpec spec, Direction direction) {
  const bool fwd = direction == forward;
  switch (flavour) {
    case Flavour::batch:
      return fwd ? nxrgDFTFwdBatch_64fc(src, dst, spec) : nxrgDFTInvBatch_64fc(src, dst, spec);
    case Flavour::batch_i:
      return fwd ? nxrgDFTFwdBatchI_64fc(dst, spec) : nxrgDFTInvBatchI_64fc(dst, spec);
    case Flavour::batch_t:
      return fwd ? nxr_dft_sv3_nxrgDFTFwdBatchT_64fc(src, dst, thread, spec)
                 : nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, thread, spec);
    case Flavour::batch_it:
      return fwd ? nxr_dft_sv3_nxrgDFTFwdBatchIT_64fc(dst, thread, spec)
                 : nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, thread, spec);
  }
  return -1;
}

namespace {

// Appends each node before descending into its children, which gives the parent-first order.
void walk(const nxrgEnvList* head, std::vector<TreeNode>& out) {
  for (const nxrgEnvList* record = head; record != nullptr; record = record->next) {
    if (record->env == nullptr) continue;
    // A node's first word is the pointer to its operation table, so it can be read before the
    // node's type is known. The casts below rely on that table having been matched first.
    const auto* ops = *static_cast<const engine::EnvVtable* const*>(record->env);
    out.push_back({record->env, ops});
    // Lambdas own nothing; base, general and twiddle nodes keep their list
    // after the fields the records share.
    for (int t = 0; t < 2; ++t) {
      if (ops == &Inverse::in_place[t] || ops == &Forward::in_place[t])
        walk(static_cast<const engine::InPlaceNode*>(record->env)->children, out);
      if (ops == &Inverse::out_of_place[t] || ops == &Forward::out_of_place[t])
        walk(static_cast<const engine::OutOfPlaceNode*>(record->env)->children, out);
    }
  }
}

const nxrgEnvList* top_children(const void* top) {
  const auto* ops = *static_cast<const engine::EnvVtable* const*>(top);
  if (ops == &Inverse::top_it || ops == &Forward::top_it)
    return static_cast<const engine::TopIT*>(top)->children;
  if (ops == &Inverse::top_t || ops == &Forward::top_t)
    return static_cast<const engine::TopT*>(top)->children;
  if (ops == &Inverse::top_i || ops == &Forward::top_i)
    return static_cast<const engine::TopI*>(top)->children;
  // The last case is not tested: a pointer with none of the six tables above is read as a TopB, so
  // callers must pass a top node.
  return static_cast<const engine::TopB*>(top)->children;
}

}  // namespace

// The top node itself is not in the result; the first entry is its first child.
std::vector<TreeNode> tree_of(const void* top) {
  std::vector<TreeNode> out;
  walk(top_children(top), out);
  return out;
}

// Gives four entries for the threaded tops and two for the others. The order differs as well:
// threaded tops list the aligned slots first, whole-batch tops the misaligned one.
std::vector<const void*> slot_children(const void* top) {
  const auto* ops = *static_cast<const engine::EnvVtable* const*>(top);
  std::vector<nxrgChList*> slots;
  if (ops == &Inverse::top_it || ops == &Forward::top_it) {
    const auto* t = static_cast<const engine::TopIT*>(top);
    slots = {t->full_aligned, t->last_aligned, t->full_misaligned, t->last_misaligned};
  } else if (ops == &Inverse::top_t || ops == &Forward::top_t) {
    const auto* t = static_cast<const engine::TopT*>(top);
    slots = {t->full_aligned, t->last_aligned, t->full_misaligned, t->last_misaligned};
  } else if (ops == &Inverse::top_i || ops == &Forward::top_i) {
    const auto* t = static_cast<const engine::TopI*>(top);
    slots = {t->misaligned, t->aligned};
  } else {
    const auto* t = static_cast<const engine::TopB*>(top);
    slots = {t->misaligned, t->aligned};
  }
  std::vector<const void*> out;
  // A slot that does not hold exactly one child yields null instead of being dropped, so indices
  // keep their meaning. A TopI with one misaligned child and an empty aligned slot gives {child,
  // null}.
  for (const nxrgChList* slot : slots) out.push_back(slot->count == 1 ? slot->slots[0] : nullptr);
  return out;
}

}  // namespace nxr::test::batch
