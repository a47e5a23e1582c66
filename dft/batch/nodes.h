// The batch engine's object model, inside the folder: node records, their
// operation tables, the rule choices and the sizing functions. One model
// serves both directions; a kind's identity is its operation table, one per
// direction, and the compute families bound by later work are the only
// thing a direction changes.
//
// A plan is a tree of nodes carved from the arena of one buffer, each node
// one 256-byte block. A top node per flavour holds a complete child for
// every case a compute call may meet (aligned or misaligned data; a thread's
// full chunk or the last chunk); a base-case node runs one straight-line
// codelet over a run of transforms; a general node splits its length by
// decimation in time into a sub-problem and a twiddle node with a
// precomputed table.
#ifndef NXR_DFT_BATCH_NODES_H
#define NXR_DFT_BATCH_NODES_H

#include <cstdint>

#include "dft/batch/batch.h"

#if !defined(NXR_BUILD_IS_sv3)
#error "the batch engine is compiled for the sv3 build only"
#endif

namespace NXR_BUILD_NS::batch {

using Status = nxrgStatus;
inline constexpr Status success = 0;
inline constexpr Status no_memory = 1;
inline constexpr Status null_pointer = 3;
inline constexpr Status unsupported = 7;

// Every node, record, slot array and table is made of whole blocks.
inline constexpr int64_t block = 256;
// Where a buffer's arena starts, from the buffer address rounded down to 16.
inline constexpr int64_t arena_offset = 272;

constexpr int64_t round_up(int64_t x, int64_t alignment) {
  return (x + alignment - 1) & -alignment;
}

enum class Direction { inverse, forward };
// The tree a general node serves: data not 16-byte aligned, or aligned.
enum class Tree { misaligned, aligned };

// The first two slots of every operation table, all that the owner list
// reads of a node it releases.
struct VtableHead {
  int64_t size;
  void (*del)(void* node);
};
struct EnvVtable : VtableHead {
  Status (*plan)(void* node);
  Status (*precomp)(void* node);
};
struct LambdaVtable : VtableHead {
  double (*at)(const void* lambda, int64_t i, int64_t j);
};

// The header every node starts with.
struct Env {
  const void* ops;
  nxrgArena* arena;
};

// The compute operation a plan binds; the call form depends on the kind.
using AnyCompute = void (*)();

// The call forms behind a compute slot. Offsets, steps and counts are
// complex elements; every status is 0 below the top or a child's status
// passed up unchanged.
// Base-case leaves and out-of-place general nodes.
using OutOfPlaceCompute = Status (*)(void* node, nxrgComplex64* dst, const nxrgComplex64* src,
                                     nxrgArena* scratch, int64_t src_offset, int64_t count,
                                     int64_t dst_offset);
// In-place general nodes.
using InPlaceCompute = Status (*)(void* node, nxrgComplex64* data, nxrgArena* scratch,
                                  int64_t offset, int64_t count);
// Twiddle nodes under out-of-place nodes, in place on the output: every
// row of one transform (rule 20), or row k of a run (rule 21).
using TwiddleRowsCompute = Status (*)(void* node, nxrgComplex64* data, nxrgArena* scratch,
                                      int64_t offset);
using TwiddleRunCompute = Status (*)(void* node, nxrgComplex64* data, nxrgArena* scratch,
                                     int64_t offset, int64_t count, int64_t row);
// Twiddle nodes under in-place nodes, from the scratch copy into the data.
using CopyingRowsCompute = Status (*)(void* node, nxrgComplex64* dst, const nxrgComplex64* src,
                                      nxrgArena* scratch, int64_t src_offset, int64_t dst_offset);
using CopyingRunCompute = Status (*)(void* node, nxrgComplex64* dst, const nxrgComplex64* src,
                                     nxrgArena* scratch, int64_t src_offset, int64_t count,
                                     int64_t dst_offset, int64_t row);
// Top nodes.
using TopITCompute = Status (*)(void* node, nxrgComplex64* data, int64_t nthreads, int64_t ithread,
                                nxrgArena* scratch);
using TopTCompute = Status (*)(void* node, nxrgComplex64* dst, const nxrgComplex64* src,
                               int64_t nthreads, int64_t ithread, nxrgArena* scratch);
using TopICompute = Status (*)(void* node, nxrgComplex64* data, nxrgArena* scratch);
using TopBCompute = Status (*)(void* node, nxrgComplex64* dst, const nxrgComplex64* src,
                               nxrgArena* scratch);

// Leaf: one straight-line codelet of a base size over a run of transforms
// (adjacent transforms or contiguous points).
struct BaseNode {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgEnvList* children;
  AnyCompute compute;
  int64_t rule, n, in_extent, in_step, out_extent, out_step;
};
static_assert(sizeof(BaseNode) == 80);

// General node, in place (transforms through a scratch copy when split).
struct InPlaceNode {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgChList* twiddle_slot;
  nxrgChList* sub_slot;
  nxrgEnvList* children;
  AnyCompute compute;
  int64_t rule, radix20, radix21, n, extent, stride, dist, count;
};
static_assert(sizeof(InPlaceNode) == 112);

// General node, out of place.
struct OutOfPlaceNode {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgChList* twiddle_slot;
  nxrgChList* sub_slot;
  nxrgEnvList* children;
  AnyCompute compute;
  int64_t rule, radix20, radix21, n, in_extent, in_stride, in_dist, count, out_extent, out_stride,
      out_dist;
};
static_assert(sizeof(OutOfPlaceNode) == 136);

// The index lambda through which a twiddle node reads its angles.
struct Lambda {
  const LambdaVtable* ops;
  nxrgArena* arena;
  int64_t radix, length;
};
static_assert(sizeof(Lambda) == 32);

// Twiddle node under an out-of-place parent: works in place on the output.
// step is the row step (rule 20) or the step between the transforms of a
// run (rule 21).
struct TwiddleNode {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgEnvList* list;
  double* table;
  AnyCompute compute;
  int64_t rule, radix, extent, col_step, step, rows;
  Lambda* lambda;
};
static_assert(sizeof(TwiddleNode) == 96);

// Twiddle node under an in-place parent: from the parent's scratch copy
// into the data, with a second layout for the destination.
struct CopyingTwiddleNode {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgEnvList* list;
  double* table;
  AnyCompute compute;
  int64_t rule, radix, extent, col_step, step, rows, out_extent, out_col_step, out_step;
  Lambda* lambda;
};
static_assert(sizeof(CopyingTwiddleNode) == 120);

// Top nodes, one per flavour: BatchIT (threaded, in place), BatchT
// (threaded, out of place), BatchI and Batch (whole batch).
struct TopIT {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgChList *full_aligned, *last_aligned, *full_misaligned, *last_misaligned;
  nxrgEnvList* children;
  AnyCompute compute;
  int64_t rule, distance, n, howmany, nparts, stride;
};
static_assert(sizeof(TopIT) == 112);
struct TopT {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgChList *full_aligned, *last_aligned, *full_misaligned, *last_misaligned;
  nxrgEnvList* children;
  AnyCompute compute;
  int64_t rule, odist, ostride, n, howmany, nparts, idist, istride;
};
static_assert(sizeof(TopT) == 128);
struct TopI {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgChList *misaligned, *aligned;
  nxrgEnvList* children;
  AnyCompute compute;
  int64_t rule, distance, n, howmany, stride;
};
static_assert(sizeof(TopI) == 88);
struct TopB {
  const EnvVtable* ops;
  nxrgArena* arena;
  nxrgChList *misaligned, *aligned;
  nxrgEnvList* children;
  AnyCompute compute;
  int64_t rule, odist, ostride, n, howmany, idist, istride;
};
static_assert(sizeof(TopB) == 104);

// ---- Rule choice -----------------------------------------------------------

// Rule 1 to 45 of a base size (a length with a straight-line codelet), 0
// for any other length.
int64_t base_rule(int64_t n);
inline bool has_base_case(int64_t n) { return base_rule(n) != 0; }
// The base size of a rule 1 to 45, 0 for any other rule.
int64_t base_size_of_rule(int64_t rule);
// Rule 1 to 19 of a general node's base lengths (2 to 16, 20, 25, 32, 64),
// which is also the rule of a twiddle node of that radix; 0 otherwise.
int64_t radix_rule(int64_t radix);
// The radix of a twiddle rule 1 to 19, 0 for any other rule.
int64_t radix_of_rule(int64_t rule);
// The largest radix of the ladder that divides n and whose square does
// not exceed n; 0 when there is none.
int64_t ladder_radix(int64_t n);
// Rule 0 to 21 of a general node of length n, point stride and planned
// count; shortcut is the kind's unit-stride test (in place: stride 1 and
// n > 40; out of place: both strides 1 and n >= 40).
int64_t general_rule(int64_t n, bool shortcut, int64_t count);
int64_t in_place_rule(int64_t n, int64_t extent, int64_t stride, int64_t dist, int64_t count);
int64_t out_of_place_rule(int64_t n, int64_t in_extent, int64_t in_stride, int64_t in_dist,
                          int64_t count, int64_t out_extent, int64_t out_stride, int64_t out_dist);
// Copies of a twiddle table: two for the radices whose computes read some
// factors of every row from a second, equal copy.
int64_t twiddle_copies(int64_t radix);
// Twiddle table bytes of a rule and row count.
int64_t twiddle_table_bytes(int64_t rule, int64_t rows);
// Top rules: threaded kinds 1, 5 or 9 (full-chunk and last-chunk child
// kinds paired as 3·f + l + 1); whole-batch kinds 1, 2 or 3.
int64_t threaded_in_place_rule(int64_t n, int64_t distance, int64_t stride, int64_t howmany,
                               int64_t nparts);
int64_t threaded_out_of_place_rule(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                   int64_t ostride, int64_t howmany, int64_t nparts);
int64_t whole_batch_rule(int64_t n, int64_t idist, int64_t odist, int64_t istride, int64_t ostride);

// ---- Compute slots ---------------------------------------------------------
// The compute a plan binds for a kind's rule; null for a rule the kind does
// not have. The top kinds' rules are their own (threaded 1 to 9, whole
// batch 1 to 3); the base-case leaves' 1 to 45; the general nodes' 1 to 21;
// the twiddle nodes' 1 to 19.
template <Direction D>
struct Computes {
  static AnyCompute adjacent(int64_t rule);
  static AnyCompute contiguous(int64_t rule);
  static AnyCompute in_place(int64_t rule);
  static AnyCompute out_of_place(int64_t rule);
  static AnyCompute twiddle20(int64_t rule);
  static AnyCompute twiddle21(int64_t rule);
  static AnyCompute copying20(int64_t rule);
  static AnyCompute copying21(int64_t rule);
  // The twiddle passes of a tree: the aligned forward tree has a family of
  // its own, every other tree and direction the ones above.
  static AnyCompute twiddle20(int64_t rule, Tree tree);
  static AnyCompute twiddle21(int64_t rule, Tree tree);
  static AnyCompute copying20(int64_t rule, Tree tree);
  static AnyCompute copying21(int64_t rule, Tree tree);
  static AnyCompute top_it(int64_t rule);
  static AnyCompute top_t(int64_t rule);
  static AnyCompute top_i(int64_t rule);
  static AnyCompute top_b(int64_t rule);
};

// ---- Node operations -------------------------------------------------------

template <Direction D>
struct Kinds {
  static const EnvVtable adjacent;         // base case over adjacent transforms
  static const EnvVtable contiguous;       // base case over contiguous points
  static const EnvVtable in_place[2];      // by Tree
  static const EnvVtable out_of_place[2];  // by Tree
  static const EnvVtable twiddle20[2];     // under out-of-place nodes, by Tree
  static const EnvVtable twiddle21[2];
  static const EnvVtable copying20[2];  // under in-place nodes, by Tree
  static const EnvVtable copying21[2];
  static const LambdaVtable lambda_in_place[2];  // by rule 20, 21
  static const LambdaVtable lambda_out_of_place[2];
  static const EnvVtable top_it, top_t, top_i, top_b;
};

BaseNode* base_init(void* object, const EnvVtable* ops, nxrgArena* arena, int64_t n,
                    int64_t in_extent, int64_t in_step, int64_t out_extent, int64_t out_step);
InPlaceNode* in_place_init(void* object, const EnvVtable* ops, nxrgArena* arena, int64_t n,
                           int64_t extent, int64_t stride, int64_t dist, int64_t count);
OutOfPlaceNode* out_of_place_init(void* object, const EnvVtable* ops, nxrgArena* arena, int64_t n,
                                  int64_t in_extent, int64_t in_stride, int64_t in_dist,
                                  int64_t count, int64_t out_extent, int64_t out_stride,
                                  int64_t out_dist);

// An empty child-slot record and an empty owner-list head, each in a block
// of its own, with alignment 256.
nxrgChList* new_slot_record(nxrgArena* arena);
nxrgEnvList* new_list_head(nxrgArena* arena);
// Release steps of a node: a slot record's array and then its block; the
// owned children, the records after the head and the head's block. Both
// accept null.
void release_slot_record(nxrgChList* record);
void release_list(nxrgEnvList* head);

// The plan, then (when it answered 0) the precomp of a node just made;
// 7 when either fails.
Status plan_and_precomp(void* node);

// Releases a top node's records and children and gives back its block, in
// the release order of the run time. The buffer stays.
void release_top(void* top);

namespace testing {
// When positive, counts node plans down; the plan that brings it to 0
// answers 7 instead of planning, as a child without a rule would.
extern int64_t plan_failure_countdown;
}  // namespace testing

// ---- Sizing ----------------------------------------------------------------
// Each answers 0 with the bytes stored, or 7 with nothing stored. Every
// product and sum is checked: a figure beyond the 64-bit range answers 7.

Status base_mem(int64_t* bytes, int64_t n);
Status twiddle_mem(int64_t* bytes, int64_t radix, int64_t rows);
Status in_place_mem(int64_t* bytes, int64_t n, int64_t extent, int64_t stride, int64_t dist,
                    int64_t count);
Status in_place_compute_mem(int64_t* bytes, int64_t n, int64_t extent, int64_t stride, int64_t dist,
                            int64_t count);
Status out_of_place_mem(int64_t* bytes, int64_t n, int64_t in_extent, int64_t in_stride,
                        int64_t in_dist, int64_t count, int64_t out_extent, int64_t out_stride,
                        int64_t out_dist);
Status out_of_place_compute_mem(int64_t* bytes, int64_t n, int64_t in_extent, int64_t in_stride,
                                int64_t in_dist, int64_t count, int64_t out_extent,
                                int64_t out_stride, int64_t out_dist);

// Elements a batch spans on one side: the larger of howmany·|distance|
// (|stride| < |distance|) or n·|stride| (otherwise), and the touched range
// max − min + 1 over every position t·distance + j·stride, so that a
// scratch copy of the extent holds every layout. 7 when it overflows.
Status layout_extent(int64_t* extent, int64_t n, int64_t howmany, int64_t distance, int64_t stride);

// A whole batch as the interface sees it: its flavour, layout, chunk
// counts and extents.
struct Batch {
  bool in_place;
  bool threaded;
  int64_t n, idist, odist, istride, ostride, howmany, nparts;
  int64_t in_extent, out_extent;
  int64_t rule;
};
// Checks nparts (threaded flavours) and the extents and chooses the rule.
Status describe(Batch* batch);
// The plan-buffer bytes the interface's size query answers: 272, the tree
// and, for the whole-batch flavours, the scratch they take from the plan's
// own arena; and the per-thread scratch bytes of the threaded flavours.
Status plan_buffer_bytes(int64_t* bytes, const Batch& batch);
Status thread_buffer_bytes(int64_t* bytes, const Batch& batch);
// The children of a top node in the order its plan makes them: a threaded
// node's full-chunk aligned, last-chunk aligned, full-chunk misaligned and
// last-chunk misaligned child, a whole-batch node's aligned and misaligned
// child; with the count of transforms a general child is planned for.
enum class ChildKind { adjacent, contiguous, general_aligned, general_misaligned };
struct Child {
  ChildKind kind;
  int64_t count;
};
int children_of(const Batch& batch, Child* children);
// Plan-buffer bytes of the tree below and including the top node, and the
// most scratch one compute call takes (for the whole-batch flavours from
// the plan's own arena).
Status top_mem(int64_t* bytes, const Batch& batch);
Status top_compute_mem(int64_t* bytes, const Batch& batch);

namespace leaves {
// The generated leaves of one direction (tools/codegen/families/batchleaf.py),
// indexed by size; null where a size has no generated leaf of that form.
// Entries of their own call forms, so that the table is constant data: a
// load-time initialiser would run this build's instructions on every
// processor.
inline constexpr int64_t longest_leaf = 128;
struct LeafTable {
  OutOfPlaceCompute adjacent[longest_leaf + 1];
  OutOfPlaceCompute contiguous[longest_leaf + 1];
  InPlaceCompute in_place[longest_leaf + 1];
  OutOfPlaceCompute out_of_place[longest_leaf + 1];
};
extern const LeafTable inverse_leaves;
extern const LeafTable forward_leaves;
// The generated twiddle passes of one direction, indexed by radix; null
// where a radix has none.
inline constexpr int64_t widest_radix = 64;
struct PassTable {
  TwiddleRowsCompute twiddle20[widest_radix + 1];
  TwiddleRunCompute twiddle21[widest_radix + 1];
  CopyingRowsCompute copying20[widest_radix + 1];
  CopyingRunCompute copying21[widest_radix + 1];
};
extern const PassTable inverse_passes;
extern const PassTable forward_passes;
// The forward passes of the aligned tree (tools/codegen/families/batchaligned.py),
// one body per radix shared by its four forms.
extern const PassTable forward_aligned_passes;
}  // namespace leaves

}  // namespace NXR_BUILD_NS::batch

#endif
