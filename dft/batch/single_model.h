// The single-precision batch engine's object model, inside the folder. It
// is not the double model: no node stores a compute function (a compute
// switches on its node's rule and calls its children by kind), there are
// no chunk or branch nodes of the double kind and no per-alignment trees,
// and every plan also builds a second subtree, alternative A, that is
// planned, sized and torn down but never computed (its bytes are part of
// the size queries' figures, and its failure fails Init).
//
// Both directions are one model: a Direction parameter picks the data
// that differ (the exponent's sign, the twiddle arguments' sign and the
// twiddle tables' block orders); trees, rules, the radix ladder, granules
// and figures are shared.
//
// Every object is one 256-byte granule of the plan arena; twiddle tables
// are whole multiples of 256 bytes. Counts, strides, distances, spans and
// offsets are signed 64-bit numbers of complex elements (8 bytes).
#ifndef NXR_DFT_BATCH_SINGLE_MODEL_H
#define NXR_DFT_BATCH_SINGLE_MODEL_H

#include <array>
#include <cstdint>

#include "dft/batch/nodes.h"
#include "dft/batch/single.h"

namespace NXR_BUILD_NS::batch::single {

using batch::arena_offset;
using batch::block;
using batch::Direction;
using batch::no_memory;
using batch::null_pointer;
using batch::round_up;
using batch::Status;
using batch::success;
using batch::unsupported;

using Complex = nxrgComplex32;

// The kinds of the tree, by role; the engine's generated kind names in
// brackets.
enum class Kind : int64_t {
  top_it,              // threaded in place (env1)
  top_t,               // threaded out of place (env2)
  top_i,               // in place (env3)
  top_b,               // out of place (env4)
  chunk_in,            // two in-place general nodes (env6)
  chunk_out,           // two out-of-place general nodes (env10)
  chunk_alt_in,        // two in-place layout dispatchers (env8)
  chunk_alt_out,       // two out-of-place layout dispatchers (env12)
  dispatch_in,         // in-place layout dispatcher (env7)
  dispatch_out,        // out-of-place layout dispatcher (env11)
  pair_distance1,      // env20 + env5 (env14)
  pair_stride1,        // env21 + env5 (env15)
  pair_out_distance1,  // env23 + env9 (env17)
  pair_out_stride1,    // env24 + env9 (env18)
  general_in,          // in-place general node (env5), computed
  general_out,         // out-of-place general node (env9), computed
  branch_in_d1,        // env20
  branch_in_s1,        // env21
  branch_out_d1,       // env23
  branch_out_s1,       // env24
  branch_inner,        // env35
  split_in,            // split of general_in (env13)
  split_out,           // split of general_out (env16)
  split_in_d1,         // env26
  split_in_s1,         // env27
  split_out_d1,        // env29
  split_out_s1,        // env30
  split_inner,         // env40
  twiddle_in,          // twiddle node of split_in (env22), computed
  twiddle_out,         // twiddle node of split_out (env19), computed
  twiddle_in_d1,       // env34
  twiddle_in_s1,       // env33
  twiddle_out_d1,      // env32
  twiddle_branch,      // env31, of split_out_s1 and split_inner
  lambda,              // index lambda of a split
  count
};
inline constexpr int kind_count = static_cast<int>(Kind::count);

// A kind's operation table: the run time reads the first two slots.
struct Ops : VtableHead {
  Status (*plan)(void* node);
  Kind kind;
  Direction direction;
};
struct LambdaOps : VtableHead {
  float (*at)(const void* lambda, int64_t row, int64_t unused);
  Kind kind;
  Direction direction;
};

struct Lambda;

// One record serves every node kind; a kind uses the fields its role
// gives it and leaves the others 0. In-place kinds keep their layout in
// the in_ fields and copy it to the out_ fields.
struct Node {
  const Ops* ops;
  nxrgArena* arena;
  nxrgEnvList* envs;    // everything the node created, in creation order
  nxrgEnvList* first;   // child slot, first child or twiddle node
  nxrgEnvList* second;  // second child or sub node
  int64_t rule;
  int64_t radix;
  int64_t n;
  int64_t in_span, in_stride, in_distance;
  int64_t out_span, out_stride, out_distance;
  int64_t count;                // transforms of a batch, or r below a branch split
  int64_t in_batch, out_batch;  // a stride-1 branch's batch distances
  int64_t nparts;
  // Twiddle nodes: rows m, leg and row steps on both sides, table.
  int64_t rows, in_leg, in_row, out_leg, out_row;
  float* table;
  const Lambda* lambda;
};
static_assert(sizeof(Node) <= block);

struct Lambda {
  const LambdaOps* ops;
  nxrgArena* arena;
  int64_t radix, n;
};

template <Direction D>
const Ops* ops_of(Kind kind);
template <Direction D>
const LambdaOps* lambda_ops();

// ---- Rules -----------------------------------------------------------------
// Rule 1 to 20 of a base size (2 to 16, 20, 25, 32, 64, 128), else 0; a
// general node takes 21 for every other length, a twiddle node 0.
int64_t base_rule(int64_t n);
int64_t size_of_rule(int64_t rule);
// The split's factor test and radix ladder: 0 when n has no factor among
// 2, 3, 5, 7, 11, 13 below itself, else the largest r of 128, 64, 32, 25,
// 20, 16 .. 2 dividing n with r·r <= n.
int64_t split_radix(int64_t n);
// Twiddle table bytes of the computed twiddle kinds (family A, by the
// layout description) and of the never-computed ones (family B); 7 on
// overflow or a radix without a rule.
Status table_bytes_a(int64_t* bytes, int64_t radix, int64_t rows);
Status table_bytes_b(int64_t* bytes, int64_t radix, int64_t rows);

// ---- Twiddle layout --------------------------------------------------------
// One description per radix of which exponents the pairs of a table row
// hold, and per direction and kind the order of its blocks: the planner
// fills tables from it and the computes read them through it.
inline constexpr int empty_slot = -1;
struct PairList {
  int pairs;
  const std::array<int, 2>* slots;  // exponent of each half, empty_slot for none
};
struct RowLayout {
  int blocks;
  PairList block[2];
  // Sine lanes of an exponent-0 half: +0 +0 (true) or -0 +0 (false).
  bool positive_zero_sine;
};
// The layout of a computed twiddle kind (twiddle_in or twiddle_out) of a
// radix with a rule, blocks in memory order.
template <Direction D>
RowLayout row_layout(Kind kind, int64_t radix);
// Byte offset of block b of a table of that layout and row count.
int64_t block_offset(const RowLayout& layout, int block_index, int64_t rows);

// ---- Sizing ----------------------------------------------------------------
// The layout values a general node carries. Spans come from the top.
struct Values {
  int64_t n, in_span, in_stride, in_distance, out_span, out_stride, out_distance;
  int64_t count, in_batch, out_batch;
};
// Arena bytes of a general or branch node of the kind and its whole
// subtree, and the most scratch one compute call of it takes; 7 when a
// length has no plan at some depth or a figure leaves the 64-bit range.
Status node_mem(int64_t* bytes, Kind kind, const Values& values);
// The values of the sub node of a split by r of a general or branch kind.
Values sub_values(Kind general, const Values& values, int64_t r);
Status node_compute_mem(int64_t* bytes, Kind kind, const Values& values);

// The span of one side: howmany·|d| when |s| < |d|, else n·|s|, on the
// full 64-bit values, and never less than one transform's touched range
// (n − 1)·|s| + 1, the block an in-place split mirrors a transform into.
Status side_span(int64_t* span, int64_t n, int64_t howmany, int64_t distance, int64_t stride);

// A whole batch as the interface sees it.
struct Request {
  bool in_place, threaded;
  int64_t n, in_distance, out_distance, in_stride, out_stride, howmany;
};
Status plan_bytes(int64_t* bytes, const Request& request);
Status thread_bytes(int64_t* bytes, const Request& request);

// ---- Plans -----------------------------------------------------------------
// Builds the top node of a request in the arena's first granule and plans
// it; the top node's release returns every granule after its own.
template <Direction D>
Node* new_top(nxrgArena* arena, const Request& request);
template <Direction D>
Status plan_top(Node* top);
void release(Node* node);

// ---- Computes --------------------------------------------------------------
template <Direction D>
Status general_in_compute(const Node* node, Complex* data, nxrgArena* arena, int64_t offset,
                          int64_t count);
template <Direction D>
Status general_out_compute(const Node* node, Complex* dst, const Complex* src, nxrgArena* arena,
                           int64_t in_offset, int64_t count, int64_t out_offset);

inline Node* first_of(const nxrgEnvList* slot) {
  return slot == nullptr ? nullptr : static_cast<Node*>(slot->env);
}

}  // namespace NXR_BUILD_NS::batch::single

#endif
