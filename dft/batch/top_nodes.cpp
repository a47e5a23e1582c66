// The top nodes of the four flavours and the plan interface's building and
// release steps: size queries, Init into a caller's buffer, InitAlloc into
// a block of the memory manager, Free. The extern "C" entries of the double
// inverse and forward halves are at the end: one model, two directions.
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "dft/batch/nodes.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::batch {
namespace {

// Written by InitAlloc into the unused bytes between the arena word and the
// arena, cleared by Init: Free hands only such buffers to the memory
// manager, so a plan built in any other memory is torn down and its buffer
// stays its owner's.
constexpr uint64_t allocated_mark = 0x6e78726762617463ull;
// Bytes 0 to 7 hold the arena word and bytes 8 to 15 the mark, so arena_offset has to be at least
// 16 or the first block would overwrite the mark.
constexpr int64_t mark_offset = 8;

// Goes through memcpy because the buffer is raw memory with no uint64_t object at that place;
// marked reads it back the same way.
void write_mark(void* buffer, uint64_t value) {
  std::memcpy(static_cast<char*>(buffer) + mark_offset, &value, sizeof value);
}
bool marked(const void* buffer) {
  uint64_t value;
  std::memcpy(&value, static_cast<const char*>(buffer) + mark_offset, sizeof value);
  return value == allocated_mark;
}

// The layout of a top node as a batch, with the rule it holds.
Batch batch_of(const TopIT& top) {
  // The initialiser is positional: in_place, threaded, n, both distances, both strides, howmany,
  // nparts, both extents, rule. The extents are left 0 here, so a caller that needs them has to
  // run describe on the result.
  return {true,       true, top.n, top.distance, top.distance, top.stride, top.stride, top.howmany,
          top.nparts, 0,    0,     top.rule};
}
Batch batch_of(const TopT& top) {
  return {false,       true,        top.n,      top.idist, top.odist, top.istride,
          top.ostride, top.howmany, top.nparts, 0,         0,         top.rule};
}
Batch batch_of(const TopI& top) {
  // In place, the single distance and stride fill both the input and output fields, and a whole
  // batch counts as one part.
  return {true, false, top.n, top.distance, top.distance, top.stride, top.stride, top.howmany,
          1,    0,     0,     top.rule};
}
Batch batch_of(const TopB& top) {
  return {false,       false,       top.n, top.idist, top.odist, top.istride,
          top.ostride, top.howmany, 1,     0,         0,         top.rule};
}

// One child into its slot: the slot array, the child's block, its
// initialiser, its entry in the top's owner list, the slot, then its plan
// and precomp.
template <Direction D>
Status make_child(nxrgArena* arena, nxrgChList* slot, nxrgEnvList* children, const Batch& batch,
                  const Child& child) {
  // The slot array is taken before the child's block, and the blocks a child takes here are those
  // child_sizes, slot_array and list_record count; a further allocation would have to be added to
  // top_mem as well.
  nxr_dft_sv3_nxrgChList_setSize(slot, 1);
  void* object = nxr_dft_sv3_nxrgArenaMalloc(arena, block);
  const int64_t n = batch.n;
  const int64_t ei = batch.in_extent, eo = batch.out_extent;
  switch (child.kind) {
    case ChildKind::adjacent:
      // The two base kinds differ in the step they are given: adjacent passes the strides,
      // contiguous the distances.
      base_init(object, &Kinds<D>::adjacent, arena, n, ei, batch.istride, eo, batch.ostride);
      break;
    case ChildKind::contiguous:
      base_init(object, &Kinds<D>::contiguous, arena, n, ei, batch.idist, eo, batch.odist);
      break;
    case ChildKind::general_aligned:
    case ChildKind::general_misaligned: {
      // The tree index picks the operation table, so the aligned and misaligned children share one
      // initialiser and differ in their kind.
      const int tree = static_cast<int>(
          child.kind == ChildKind::general_aligned ? Tree::aligned : Tree::misaligned);
      if (batch.in_place)
        in_place_init(object, &Kinds<D>::in_place[tree], arena, n, ei, batch.istride, batch.idist,
                      child.count);
      else
        out_of_place_init(object, &Kinds<D>::out_of_place[tree], arena, n, ei, batch.istride,
                          batch.idist, child.count, eo, batch.ostride, batch.odist);
      break;
    }
  }
  // The child joins the owner list before its plan and precomp run. If either fails, the teardown
  // started by init already finds the child there.
  nxr_dft_sv3_nxrgEnvList_add(children, object);
  slot->slots[0] = object;
  return plan_and_precomp(object);
}

// Builds every child the top node's compute may meet, in the order of its
// children; slots lists the slot records in that same order.
template <Direction D, class Top>
Status top_precomp_steps(Top* top, nxrgChList* const* slots, int64_t highest_rule) {
  // A plan step may have stored a rule outside the range without complaint; it is caught here,
  // before the rule is used to pick children.
  if (top->rule < 1 || top->rule > highest_rule) return unsupported;
  Batch batch = batch_of(*top);
  // describe fills in the extents but also chooses a rule afresh. The node's own rule is saved and
  // put back so that the children fit the compute function already chosen from it.
  const int64_t rule = batch.rule;
  if (describe(&batch) != success) return unsupported;
  batch.rule = rule;
  Child children[4];
  const int count = children_of(batch, children);
  // Stops at the first child that fails. Those made so far stay in their slots and in the owner
  // list for release_top to take down.
  for (int i = 0; i < count; ++i)
    if (make_child<D>(top->arena, slots[i], top->children, batch, children[i]) != success)
      return unsupported;
  return success;
}

// The slot order has to follow children_of: full then last for aligned data, then full then last
// for misaligned. Swapping two entries would put a child planned for one count where the compute
// expects the other. The limit 9 is the three kinds for full parts times the three for the last.
template <Direction D>
Status top_it_precomp(void* object) {
  auto* top = static_cast<TopIT*>(object);
  nxrgChList* const slots[] = {top->full_aligned, top->last_aligned, top->full_misaligned,
                               top->last_misaligned};
  return top_precomp_steps<D>(top, slots, 9);
}
// Same slot order and same nine rules as the in-place threaded node; the layout differs only
// through batch_of.
template <Direction D>
Status top_t_precomp(void* object) {
  auto* top = static_cast<TopT*>(object);
  nxrgChList* const slots[] = {top->full_aligned, top->last_aligned, top->full_misaligned,
                               top->last_misaligned};
  return top_precomp_steps<D>(top, slots, 9);
}
// The aligned child is made first although its slot record comes second.
template <Direction D>
Status top_i_precomp(void* object) {
  auto* top = static_cast<TopI*>(object);
  nxrgChList* const slots[] = {top->aligned, top->misaligned};
  return top_precomp_steps<D>(top, slots, 3);
}
// As in top_i_precomp, the aligned slot goes first to match children_of, although new_top takes
// the misaligned record first. Three rules suffice, one per kind of aligned child.
template <Direction D>
Status top_b_precomp(void* object) {
  auto* top = static_cast<TopB*>(object);
  nxrgChList* const slots[] = {top->aligned, top->misaligned};
  return top_precomp_steps<D>(top, slots, 3);
}

// Slot records in field order, then the owned children, their records and
// the head; the top node's own block is its buffer owner's.
template <class Top>
void threaded_top_del(void* object) {
  auto* top = static_cast<Top*>(object);
  // Nothing to release for a null node; the test has to stand before the record fields are read.
  if (top == nullptr) return;
  for (nxrgChList* record :
       {top->full_aligned, top->last_aligned, top->full_misaligned, top->last_misaligned})
    release_slot_record(record);
  // The list goes last, after the slot records that refer to its children; the slots only point at
  // the children, the list owns them.
  release_list(top->children);
}
template <class Top>
void whole_batch_top_del(void* object) {
  auto* top = static_cast<Top*>(object);
  if (top == nullptr) return;
  // Follows the order in which new_top takes the records, misaligned before aligned, with the
  // owner list last again.
  release_slot_record(top->misaligned);
  release_slot_record(top->aligned);
  release_list(top->children);
}

// The interface chooses the rule in Init itself; the kinds' plans make the
// same choice for callers of the operation table.
template <Direction D, class Top>
AnyCompute top_compute_of(int64_t rule) {
  // Chosen at compile time, so each top type reaches just its own table of compute functions; any
  // type other than the first three falls to top_b.
  if constexpr (std::is_same_v<Top, TopIT>) return Computes<D>::top_it(rule);
  else if constexpr (std::is_same_v<Top, TopT>) return Computes<D>::top_t(rule);
  else if constexpr (std::is_same_v<Top, TopI>) return Computes<D>::top_i(rule);
  else return Computes<D>::top_b(rule);
}

template <Direction D, class Top>
Status top_plan(void* object) {
  auto* top = static_cast<Top*>(object);
  Batch batch = batch_of(*top);
  // The threaded rules work with the size of a part, so a part count below 1 is turned away before
  // they are asked.
  if (batch.threaded && batch.nparts < 1) return unsupported;
  if (!batch.threaded)
    top->rule = whole_batch_rule(batch.n, batch.idist, batch.odist, batch.istride, batch.ostride);
  else if (batch.in_place)
    top->rule =
        threaded_in_place_rule(batch.n, batch.idist, batch.istride, batch.howmany, batch.nparts);
  else
    top->rule = threaded_out_of_place_rule(batch.n, batch.idist, batch.odist, batch.istride,
                                           batch.ostride, batch.howmany, batch.nparts);
  // Rule and compute must change together: the children are later built from the rule, and the
  // compute expects exactly those. The rule's range is not judged here but in the precomp step.
  top->compute = top_compute_of<D, Top>(top->rule);
  return success;
}

// The top node of a batch with its chosen rule, filled and with its
// records, in the buffer's first arena block.
template <Direction D>
void* new_top(nxrgArena* arena, const Batch& batch) {
  // Taken first, so the top node sits at the start of the arena. With its slot records and list
  // head it uses the 2 + count blocks top_mem starts from: 6 for a threaded node, 4 for a whole
  // batch.
  void* object = nxr_dft_sv3_nxrgArenaMalloc(arena, block);
  if (batch.threaded && batch.in_place) {
    // Operation table and arena come first, then nulls for the compute, the four records and the
    // owner list, then the values in field order. The initialiser is positional, so a reordered
    // field in the struct would shift values without a type error among the integers.
    auto* top = new (object)
        TopIT{&Kinds<D>::top_it, arena,         nullptr,      nullptr,      nullptr,
              nullptr,           nullptr,       nullptr,      batch.rule,   batch.idist,
              batch.n,           batch.howmany, batch.nparts, batch.istride};
    // The compute is set here because Init does not go through the plan entry; without this line
    // the node would keep a null compute.
    top->compute = Computes<D>::top_it(batch.rule);
    // The four records are empty until precomp; make_child gives each its one-slot array and its
    // child.
    top->full_aligned = new_slot_record(arena);
    top->last_aligned = new_slot_record(arena);
    top->full_misaligned = new_slot_record(arena);
    top->last_misaligned = new_slot_record(arena);
    top->children = new_list_head(arena);
  } else if (batch.threaded) {
    // This struct holds the output distance and stride ahead of n and the input pair after nparts,
    // unlike the order in Batch; batch_of undoes the shuffle.
    auto* top = new (object)
        TopT{&Kinds<D>::top_t, arena,        nullptr,     nullptr,      nullptr,       nullptr,
             nullptr,          nullptr,      batch.rule,  batch.odist,  batch.ostride, batch.n,
             batch.howmany,    batch.nparts, batch.idist, batch.istride};
    top->compute = Computes<D>::top_t(batch.rule);
    top->full_aligned = new_slot_record(arena);
    top->last_aligned = new_slot_record(arena);
    top->full_misaligned = new_slot_record(arena);
    top->last_misaligned = new_slot_record(arena);
    top->children = new_list_head(arena);
  } else if (batch.in_place) {
    // Only idist and istride are stored, since an in-place batch carries the same figures for its
    // output side.
    auto* top = new (object)
        TopI{&Kinds<D>::top_i, arena,       nullptr, nullptr,       nullptr,      nullptr,
             batch.rule,       batch.idist, batch.n, batch.howmany, batch.istride};
    top->compute = Computes<D>::top_i(batch.rule);
    // Here the misaligned record is taken before the aligned one, the reverse of the order in
    // which precomp fills them.
    top->misaligned = new_slot_record(arena);
    top->aligned = new_slot_record(arena);
    top->children = new_list_head(arena);
  } else {
    // Keeps all four layout figures, output pair first, but no part count; batch_of supplies 1 for
    // it.
    auto* top =
        new (object) TopB{&Kinds<D>::top_b, arena,       nullptr,      nullptr,       nullptr,
                          nullptr,          batch.rule,  batch.odist,  batch.ostride, batch.n,
                          batch.howmany,    batch.idist, batch.istride};
    top->compute = Computes<D>::top_b(batch.rule);
    top->misaligned = new_slot_record(arena);
    top->aligned = new_slot_record(arena);
    top->children = new_list_head(arena);
  }
  return object;
}

}  // namespace

// Each table holds the node size and its del, then plan, then precomp. init calls precomp and
// release_top calls del through it, so neither needs to know the flavour.
template <Direction D>
const EnvVtable Kinds<D>::top_it{
    {sizeof(TopIT), &threaded_top_del<TopIT>}, &top_plan<D, TopIT>, &top_it_precomp<D>};
template <Direction D>
const EnvVtable Kinds<D>::top_t{
    {sizeof(TopT), &threaded_top_del<TopT>}, &top_plan<D, TopT>, &top_t_precomp<D>};
template <Direction D>
const EnvVtable Kinds<D>::top_i{
    {sizeof(TopI), &whole_batch_top_del<TopI>}, &top_plan<D, TopI>, &top_i_precomp<D>};
template <Direction D>
const EnvVtable Kinds<D>::top_b{
    {sizeof(TopB), &whole_batch_top_del<TopB>}, &top_plan<D, TopB>, &top_b_precomp<D>};
// The member templates are defined in this source file, so both directions are instantiated here
// for the other sources that refer to these tables to link.
template const EnvVtable Kinds<Direction::inverse>::top_it;
template const EnvVtable Kinds<Direction::inverse>::top_t;
template const EnvVtable Kinds<Direction::inverse>::top_i;
template const EnvVtable Kinds<Direction::inverse>::top_b;
template const EnvVtable Kinds<Direction::forward>::top_it;
template const EnvVtable Kinds<Direction::forward>::top_t;
template const EnvVtable Kinds<Direction::forward>::top_i;
template const EnvVtable Kinds<Direction::forward>::top_b;

// Works for all four flavours because each node begins with its operation table pointer, followed
// by the arena.
void release_top(void* top) {
  const auto* ops = *static_cast<const EnvVtable* const*>(top);
  // The arena is read before del takes the node apart, as it is needed once more for the node's
  // own block.
  nxrgArena* arena = static_cast<Env*>(top)->arena;
  ops->del(top);
  // del leaves the top's own block alone, so it is handed back here, after everything that hung
  // from it.
  nxr_dft_sv3_nxrgArenaFree(arena, top, block);
}

// The interface's steps, one model for every flavour and both directions.
template <Direction D>
struct Interface {
  static Status size(const Batch& given, int64_t* bytes) {
    // Only the missing pointer answers null_pointer; whatever has no plan or overflows answers
    // unsupported. On failure *bytes keeps its old value, because the result is first formed in
    // figure.
    if (bytes == nullptr) return null_pointer;
    // A copy, because describe writes the extents and the rule into the batch it is given.
    Batch batch = given;
    int64_t figure;
    if (describe(&batch) != success || plan_buffer_bytes(&figure, batch) != success)
      return unsupported;
    *bytes = figure;
    return success;
  }

  static Status thread_size(const Batch& given, int64_t* bytes) {
    if (bytes == nullptr) return null_pointer;
    Batch batch = given;
    int64_t figure;
    // Gives the buffer one thread needs for its compute call, not the total over all parts; a
    // caller has to provide one such buffer per thread that runs at the same time.
    if (describe(&batch) != success || thread_buffer_bytes(&figure, batch) != success)
      return unsupported;
    *bytes = figure;
    return success;
  }

  static Status init(nxrgDFTBatchSpec* spec, const Batch& given, void* buffer) {
    // Checked before anything is written, so a call with a null argument leaves both the spec and
    // the buffer as they were.
    if (spec == nullptr || buffer == nullptr) return null_pointer;
    Batch batch = given;
    // What cannot be sized is refused before the buffer is touched: the
    // figures are what the buffer was made for, and their checks keep the
    // plan's own layout arithmetic inside the 64-bit range.
    int64_t bytes;
    // The threaded case also asks for the thread buffer's size, so a plan whose compute could not
    // be given scratch is refused now and not at its first run. Only the status matters; the
    // second call simply overwrites bytes.
    if (describe(&batch) != success || plan_buffer_bytes(&bytes, batch) != success ||
        (batch.threaded && thread_buffer_bytes(&bytes, batch) != success))
      return unsupported;
    // The buffer itself serves as the arena record, so the node's arena pointer is also the
    // buffer's address; free relies on this.
    auto* arena = static_cast<nxrgArena*>(buffer);
    // The address is rounded down to a multiple of 16 before the offset is added: 0x1000 stays
    // 0x1000, and the arena then starts at 0x1000 + arena_offset.
    const uint64_t start = (reinterpret_cast<uintptr_t>(buffer) & ~uintptr_t{15}) + arena_offset;
    std::memcpy(arena, &start, sizeof start);
    // A reused buffer may still carry a mark from earlier contents. Without clearing it, free
    // would give the caller's memory to the memory manager.
    write_mark(buffer, 0);
    // No rule means no compute function, so this test stands before new_top looks one up. Nothing
    // has been taken from the arena yet, hence nothing is released.
    if (batch.rule < 1 || batch.rule > (batch.threaded ? 9 : 3)) return unsupported;
    void* top = new_top<D>(arena, batch);
    const auto* ops = *static_cast<const EnvVtable* const*>(top);
    // Precomp is called without the plan entry, as new_top has already set rule and compute. After
    // a failure the partly built tree is taken down and *spec is left unwritten; the buffer stays
    // with whoever supplied it.
    if (ops->precomp(top) != success) {
      release_top(top);
      return unsupported;
    }
    *spec = top;
    return success;
  }

  static Status init_alloc(nxrgDFTBatchSpec* spec, const Batch& batch) {
    if (spec == nullptr) return null_pointer;
    int64_t bytes;
    // The null test on spec comes first, then sizing, so an unsupported layout returns its status
    // before any memory is requested.
    if (const Status status = size(batch, &bytes); status != success) return status;
    // The block size is passed as the alignment, so the buffer's start lies on a block boundary.
    void* buffer = nxr_serv_malloc(static_cast<uint64_t>(bytes), static_cast<int32_t>(block));
    if (buffer == nullptr) return no_memory;
    // init releases its own nodes when it fails but not the buffer, so the buffer is freed here,
    // directly and without the mark, which is still clear at this point.
    if (const Status status = init(spec, batch, buffer); status != success) {
      nxr_serv_free(buffer);
      return status;
    }
    // Must follow init, which clears the mark. Set any earlier it would be lost, and free would
    // then never return the block.
    write_mark(buffer, allocated_mark);
    return success;
  }

  static Status free(nxrgDFTBatchSpec spec) {
    if (spec == nullptr) return null_pointer;
    // Fetched before release_top, since the node lies inside this very buffer and must not be read
    // once its block is given back.
    void* buffer = static_cast<Env*>(spec)->arena;
    release_top(spec);
    // The mark decides who owns the memory: set, the block came from init_alloc and goes back to
    // the memory manager; clear, the tree is taken down and the buffer is left to the caller.
    if (marked(buffer)) {
      // The mark is wiped before the block is returned, so the memory does not carry it into its
      // next use.
      write_mark(buffer, 0);
      nxr_serv_free(buffer);
    }
    return success;
  }
};

}  // namespace NXR_BUILD_NS::batch

namespace {

using NXR_BUILD_NS::batch::Batch;
using Inverse = NXR_BUILD_NS::batch::Interface<NXR_BUILD_NS::batch::Direction::inverse>;
using Forward = NXR_BUILD_NS::batch::Interface<NXR_BUILD_NS::batch::Direction::forward>;

// The 1 is the part count, which has no effect on a whole batch; the three zeros are the extents
// and the rule, which describe fills in before they are used.
Batch whole(bool in_place, int64_t n, int64_t idist, int64_t odist, int64_t istride,
            int64_t ostride, int64_t howmany) {
  return {in_place, false, n, idist, odist, istride, ostride, howmany, 1, 0, 0, 0};
}
// Takes nparts as given; a value below 1 is refused later by describe, so every entry that uses
// this answers unsupported for it.
Batch threaded(bool in_place, int64_t n, int64_t idist, int64_t odist, int64_t istride,
               int64_t ostride, int64_t howmany, int64_t nparts) {
  return {in_place, true, n, idist, odist, istride, ostride, howmany, nparts, 0, 0, 0};
}

}  // namespace

extern "C" {

// The figure covers the plan and the scratch of one compute call, because a whole-batch plan draws
// its scratch from its own arena.
nxrgStatus nxrgDFTInvBatchGetSize_64fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                       int64_t ostride, int64_t howmany, int64_t* bytes) {
  return Inverse::size(whole(false, n, idist, odist, istride, ostride, howmany), bytes);
}
// The buffer must have at least the bytes GetSize reports for the same arguments; init works out
// the figure again but cannot know how large the buffer really is.
nxrgStatus nxrgDFTInvBatchInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist, int64_t odist,
                                    int64_t istride, int64_t ostride, int64_t howmany,
                                    void* buffer) {
  return Inverse::init(spec, whole(false, n, idist, odist, istride, ostride, howmany), buffer);
}
nxrgStatus nxrgDFTInvBatchInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                         int64_t odist, int64_t istride, int64_t ostride,
                                         int64_t howmany) {
  return Inverse::init_alloc(spec, whole(false, n, idist, odist, istride, ostride, howmany));
}
// All Free entries of a direction end in the same function, since the node's own operation table
// knows its flavour. It serves plans from both Init and InitAlloc.
nxrgStatus nxrgDFTInvBatchFree_64fc(nxrgDFTBatchSpec spec) { return Inverse::free(spec); }

// The in-place entries take one distance and one stride, in the order n, distance, stride,
// howmany, and repeat each for input and output.
nxrgStatus nxrgDFTInvBatchIGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                        int64_t howmany, int64_t* bytes) {
  return Inverse::size(whole(true, n, distance, distance, stride, stride, howmany), bytes);
}
nxrgStatus nxrgDFTInvBatchIInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                     int64_t stride, int64_t howmany, void* buffer) {
  return Inverse::init(spec, whole(true, n, distance, distance, stride, stride, howmany), buffer);
}
nxrgStatus nxrgDFTInvBatchIInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                          int64_t stride, int64_t howmany) {
  return Inverse::init_alloc(spec, whole(true, n, distance, distance, stride, stride, howmany));
}
nxrgStatus nxrgDFTInvBatchIFree_64fc(nxrgDFTBatchSpec spec) { return Inverse::free(spec); }

// Unlike the whole-batch figure, this one leaves scratch out; the thread size entry below gives
// that separately, for each thread.
nxrgStatus nxrgDFTInvBatchTGetSize_64fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                        int64_t ostride, int64_t howmany, int64_t nparts,
                                        int64_t* bytes) {
  return Inverse::size(threaded(false, n, idist, odist, istride, ostride, howmany, nparts), bytes);
}
// Pass the same howmany and nparts as to Init. With 10 transforms in 4 parts the answer covers
// children for 2 and for 4 transforms, whichever needs more.
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTGetThreadSize_64fc(int64_t n, int64_t idist, int64_t odist,
                                                          int64_t istride, int64_t ostride,
                                                          int64_t howmany, int64_t nparts,
                                                          int64_t* bytes) {
  return Inverse::thread_size(threaded(false, n, idist, odist, istride, ostride, howmany, nparts),
                              bytes);
}
nxrgStatus nxrgDFTInvBatchTInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                     int64_t odist, int64_t istride, int64_t ostride,
                                     int64_t howmany, int64_t nparts, void* buffer) {
  return Inverse::init(spec, threaded(false, n, idist, odist, istride, ostride, howmany, nparts),
                       buffer);
}
// Allocates the plan buffer only; the thread buffers remain the caller's to provide, sized by the
// thread size entry.
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                      int64_t idist, int64_t odist, int64_t istride,
                                                      int64_t ostride, int64_t howmany,
                                                      int64_t nparts) {
  return Inverse::init_alloc(spec,
                             threaded(false, n, idist, odist, istride, ostride, howmany, nparts));
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTFree_64fc(nxrgDFTBatchSpec spec) {
  return Inverse::free(spec);
}

// howmany is the number of transforms over all parts, not per part; children_of does the division.
nxrgStatus nxrgDFTInvBatchITGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                         int64_t howmany, int64_t nparts, int64_t* bytes) {
  return Inverse::size(threaded(true, n, distance, distance, stride, stride, howmany, nparts),
                       bytes);
}
// A general child that splits in place needs a copy of its extent as scratch, and that extent is
// taken over the whole batch, not over one part.
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_64fc(int64_t n, int64_t distance,
                                                           int64_t stride, int64_t howmany,
                                                           int64_t nparts, int64_t* bytes) {
  return Inverse::thread_size(
      threaded(true, n, distance, distance, stride, stride, howmany, nparts), bytes);
}
nxrgStatus nxrgDFTInvBatchITInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                      int64_t stride, int64_t howmany, int64_t nparts,
                                      void* buffer) {
  return Inverse::init(spec, threaded(true, n, distance, distance, stride, stride, howmany, nparts),
                       buffer);
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                       int64_t distance, int64_t stride,
                                                       int64_t howmany, int64_t nparts) {
  return Inverse::init_alloc(
      spec, threaded(true, n, distance, distance, stride, stride, howmany, nparts));
}
nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITFree_64fc(nxrgDFTBatchSpec spec) {
  return Inverse::free(spec);
}

// The forward half: the same model with the other direction.
nxrgStatus nxrgDFTFwdBatchGetSize_64fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                       int64_t ostride, int64_t howmany, int64_t* bytes) {
  // Sizing does not depend on the direction: Forward and Inverse run the same figures, and only
  // the tables and compute functions chosen by Init differ.
  return Forward::size(whole(false, n, idist, odist, istride, ostride, howmany), bytes);
}
nxrgStatus nxrgDFTFwdBatchInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist, int64_t odist,
                                    int64_t istride, int64_t ostride, int64_t howmany,
                                    void* buffer) {
  return Forward::init(spec, whole(false, n, idist, odist, istride, ostride, howmany), buffer);
}
nxrgStatus nxrgDFTFwdBatchInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                         int64_t odist, int64_t istride, int64_t ostride,
                                         int64_t howmany) {
  return Forward::init_alloc(spec, whole(false, n, idist, odist, istride, ostride, howmany));
}
nxrgStatus nxrgDFTFwdBatchFree_64fc(nxrgDFTBatchSpec spec) { return Forward::free(spec); }

nxrgStatus nxrgDFTFwdBatchIGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                        int64_t howmany, int64_t* bytes) {
  return Forward::size(whole(true, n, distance, distance, stride, stride, howmany), bytes);
}
nxrgStatus nxrgDFTFwdBatchIInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                     int64_t stride, int64_t howmany, void* buffer) {
  return Forward::init(spec, whole(true, n, distance, distance, stride, stride, howmany), buffer);
}
nxrgStatus nxrgDFTFwdBatchIInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                          int64_t stride, int64_t howmany) {
  return Forward::init_alloc(spec, whole(true, n, distance, distance, stride, stride, howmany));
}
nxrgStatus nxrgDFTFwdBatchIFree_64fc(nxrgDFTBatchSpec spec) { return Forward::free(spec); }

// nparts fixes the counts the children are planned for, so a plan sized and built for one part
// count does not fit a run with another.
nxrgStatus nxrgDFTFwdBatchTGetSize_64fc(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                        int64_t ostride, int64_t howmany, int64_t nparts,
                                        int64_t* bytes) {
  return Forward::size(threaded(false, n, idist, odist, istride, ostride, howmany, nparts), bytes);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTGetThreadSize_64fc(int64_t n, int64_t idist, int64_t odist,
                                                          int64_t istride, int64_t ostride,
                                                          int64_t howmany, int64_t nparts,
                                                          int64_t* bytes) {
  return Forward::thread_size(threaded(false, n, idist, odist, istride, ostride, howmany, nparts),
                              bytes);
}
nxrgStatus nxrgDFTFwdBatchTInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                     int64_t odist, int64_t istride, int64_t ostride,
                                     int64_t howmany, int64_t nparts, void* buffer) {
  return Forward::init(spec, threaded(false, n, idist, odist, istride, ostride, howmany, nparts),
                       buffer);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                      int64_t idist, int64_t odist, int64_t istride,
                                                      int64_t ostride, int64_t howmany,
                                                      int64_t nparts) {
  return Forward::init_alloc(spec,
                             threaded(false, n, idist, odist, istride, ostride, howmany, nparts));
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTFree_64fc(nxrgDFTBatchSpec spec) {
  return Forward::free(spec);
}

// Argument order is n, distance, stride, howmany, nparts; all are int64_t, so the compiler will
// not notice two of them swapped.
nxrgStatus nxrgDFTFwdBatchITGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                         int64_t howmany, int64_t nparts, int64_t* bytes) {
  return Forward::size(threaded(true, n, distance, distance, stride, stride, howmany, nparts),
                       bytes);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_64fc(int64_t n, int64_t distance,
                                                           int64_t stride, int64_t howmany,
                                                           int64_t nparts, int64_t* bytes) {
  return Forward::thread_size(
      threaded(true, n, distance, distance, stride, stride, howmany, nparts), bytes);
}
nxrgStatus nxrgDFTFwdBatchITInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                      int64_t stride, int64_t howmany, int64_t nparts,
                                      void* buffer) {
  return Forward::init(spec, threaded(true, n, distance, distance, stride, stride, howmany, nparts),
                       buffer);
}
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                       int64_t distance, int64_t stride,
                                                       int64_t howmany, int64_t nparts) {
  return Forward::init_alloc(
      spec, threaded(true, n, distance, distance, stride, stride, howmany, nparts));
}
// As with the other Free entries, a null spec answers null_pointer, and a plan built in a caller's
// buffer leaves that buffer allocated.
nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITFree_64fc(nxrgDFTBatchSpec spec) {
  return Forward::free(spec);
}

}  // extern "C"
