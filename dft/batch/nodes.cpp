// Plan-time life of the nodes below the top: base-case leaves, general
// nodes (in place and out of place) with their splits, twiddle nodes and
// their tables, index lambdas. Each kind initialises into a block its
// creator took, plans (chooses its rule), precomputes (makes its children
// and tables) and releases what it took apart from its own block, which
// its owner's list gives back.
//
// A creator enters every child in its owner list before the child plans,
// so a tree whose building fails half-way is released whole with its top.
#include "dft/batch/nodes.h"

#include <new>
#include <type_traits>

namespace NXR_BUILD_NS::batch {

namespace testing {
// Counts calls of plan_and_precomp while positive, and the call that brings it to 0 fails. Set to
// 3, two calls pass and the third returns unsupported; it then rests at 0, which switches the
// count off. Nested nodes count too, parent before children.
int64_t plan_failure_countdown = 0;
}  // namespace testing

namespace {

// Memory comes from the arena by byte count, and give_back must be told the count again, so a
// block whose size is not a constant needs its owner to be able to work it out at release.
void* take(nxrgArena* arena, int64_t bytes) { return nxr_dft_sv3_nxrgArenaMalloc(arena, bytes); }
void give_back(nxrgArena* arena, void* pointer, int64_t bytes) {
  nxr_dft_sv3_nxrgArenaFree(arena, pointer, bytes);
}

// ---- Base-case nodes --------------------------------------------------------

void base_del(void* object) {
  auto* node = static_cast<BaseNode*>(object);
  if (node == nullptr) return;
  release_list(node->children);
}

// Adjacent picks the codelet family at compile time, so one node type serves both layouts. The
// rule is stored even when it is 0, which is what base_precomp checks for.
template <Direction D, bool Adjacent>
Status base_plan(void* object) {
  auto* node = static_cast<BaseNode*>(object);
  node->rule = base_rule(node->n);
  node->compute =
      Adjacent ? Computes<D>::adjacent(node->rule) : Computes<D>::contiguous(node->rule);
  return node->rule == 0 ? unsupported : success;
}

// Refuses a node whose plan failed or never ran.
Status base_precomp(void* object) {
  const auto* node = static_cast<const BaseNode*>(object);
  return node->rule >= 1 && node->rule <= 45 ? success : unsupported;
}

// ---- Index lambdas ----------------------------------------------------------

// The row's share of the length: k / (N div r) for row k, the first index
// for the rule-20 twiddle nodes, the second for the rule-21 ones.
double lambda_at_first(const void* object, int64_t i, int64_t) {
  // length / radix is an integer division and gives the row count, so the result lies in [0, 1)
  // for a valid row. For length 12 and radix 3 there are 4 rows, and row 1 gives 0.25;
  // twiddle_precomp then applies the leg's 2k / radix.
  const auto* lambda = static_cast<const Lambda*>(object);
  return static_cast<double>(i) / static_cast<double>(lambda->length / lambda->radix);
}
double lambda_at_second(const void* object, int64_t, int64_t j) {
  // The same share as lambda_at_first, but read from the second index, because twiddle_precomp
  // passes the row there when RowFirst is false.
  const auto* lambda = static_cast<const Lambda*>(object);
  return static_cast<double>(j) / static_cast<double>(lambda->length / lambda->radix);
}
// A lambda holds nothing beyond its own block, which the list it was entered in gives back.
void lambda_del(void*) {}

// ---- Twiddle nodes ----------------------------------------------------------

template <class Node>
void twiddle_del(void* object) {
  // The table's size is not stored: it is worked out again from rule and rows, so neither may
  // change once twiddle_precomp has taken the table.
  auto* node = static_cast<Node*>(object);
  if (node == nullptr) return;
  // A table exists exactly when the plan found a rule.
  if (node->rule >= 1 && node->rule <= 19)
    give_back(node->arena, node->table, twiddle_table_bytes(node->rule, node->rows));
  release_list(node->list);
}

// The tree picks the pass family: the aligned forward tree has its own.
template <Direction D, class Node, bool RowFirst, Tree T>
Status twiddle_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  // The rule is both the index of the kernel and, through radix_of_rule, the source of the table's
  // shape, so kernel and table cannot disagree about the radix.
  node->rule = radix_rule(node->radix);
  // The node type decides between the two kernel families: in-place splits make copying twiddle
  // nodes, out-of-place splits make plain ones.
  constexpr bool copying = std::is_same_v<Node, CopyingTwiddleNode>;
  if constexpr (copying)
    node->compute =
        RowFirst ? Computes<D>::copying20(node->rule, T) : Computes<D>::copying21(node->rule, T);
  else
    node->compute =
        RowFirst ? Computes<D>::twiddle20(node->rule, T) : Computes<D>::twiddle21(node->rule, T);
  return node->rule == 0 ? unsupported : success;
}

// Rows of pairs (cos, cos), (−sin, sin) of the angles ±2π·row·k/N for
// k = 1 … r − 1, the sign of the direction's exponent; the radices with a
// second copy get it filled the same way.
template <Direction D, class Node, bool RowFirst>
Status twiddle_precomp(void* object) {
  auto* node = static_cast<Node*>(object);
  if (node->rule < 1 || node->rule > 19) return unsupported;
  const int64_t radix = radix_of_rule(node->rule);
  const int64_t bytes = twiddle_table_bytes(node->rule, node->rows);
  node->table = static_cast<double*>(take(node->arena, bytes));
  // A row holds radix − 1 legs of 4 doubles, 32 bytes a leg. With radix 4 and 5 rows that is 5 ·
  // 32 · 3 = 480 bytes, which is rounded up to block and then turned into a count of doubles.
  const int64_t copy_doubles = round_up(node->rows * 32 * (radix - 1), block) / 8;
  // The number of copies follows from the table's total size, so twiddle_table_bytes must count
  // whole copies of this same rounded size; otherwise the tail would stay unfilled.
  const int64_t copies = bytes / (copy_doubles * 8);
  for (int64_t copy = 0; copy < copies; ++copy) {
    double* row = node->table + copy * copy_doubles;
    for (int64_t j = 0; j < node->rows; ++j, row += 4 * (radix - 1)) {
      // The argument that carries the row must match the lambda the child was given. With the
      // wrong pairing the lambda would see 0 for all rows, and the table would hold no rotation at
      // all.
      const double x = RowFirst ? node->lambda->ops->at(node->lambda, j, 0)
                                : node->lambda->ops->at(node->lambda, 0, j);
      // Leg 0 would have the factor 1 in all rows, so it is not stored and leg k sits at position
      // k − 1.
      for (int64_t k = 1; k < radix; ++k) {
        // Inverse: only radix 6 takes its half-turn leg's value as it is;
        // the other even radices multiply and divide there too, which can
        // round the angle (12 over 11 rows) to another double. Forward:
        // every leg multiplies by −2k and divides, so row 0's angle is −0.
        const double a =
            D == Direction::forward ? x * static_cast<double>(-2 * k) / static_cast<double>(radix)
            : radix == 6 && k == 3  ? x
                                    : x * static_cast<double>(2 * k) / static_cast<double>(radix);
        // The angle is in units of π. For N = 12, radix 3, row 1 and k = 2, x is 0.25 and the
        // inverse a is 0.25 · 4 / 3 = 1/3, which is π/3 = 2π · 2 / 12; the forward a is −1/3.
        const double c = nxr_dft_sv3_nxrgCosPi_64fc(a);
        const double s = nxr_dft_sv3_nxrgSinPi_64fc(a);
        double* pair = row + 4 * (k - 1);
        // With w = c + i·s laid out this way, a point times w is (re, im) · (c, c) + (im, re) ·
        // (−s, s), with no sign change left to do. The direction's sign is already in s.
        pair[0] = c;
        pair[1] = c;
        pair[2] = -s;
        pair[3] = s;
      }
    }
  }
  return success;
}

// The same RowFirst goes to the plan and to the precompute step, so the chosen kernel and the
// index order used to fill its table always belong together.
template <Direction D, class Node, bool RowFirst, Tree T>
constexpr EnvVtable twiddle_vtable{{sizeof(Node), &twiddle_del<Node>},
                                   &twiddle_plan<D, Node, RowFirst, T>,
                                   &twiddle_precomp<D, Node, RowFirst>};

// ---- General nodes ----------------------------------------------------------

template <class Node>
void general_del(void* object) {
  auto* node = static_cast<Node*>(object);
  if (node == nullptr) return;
  // The slots only point at the twiddle and sub nodes; those are entered in the children list, so
  // releasing that list is what releases them.
  release_slot_record(node->twiddle_slot);
  release_slot_record(node->sub_slot);
  release_list(node->children);
}

// Rules 1 to 19 are base cases and need no children. Rules 20 and 21 split the length by a radix,
// which is fixed here so that the precompute step can build the children from it.
template <Direction D, class Node>
Status general_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  int64_t rule;
  if constexpr (std::is_same_v<Node, InPlaceNode>)
    rule = in_place_rule(node->n, node->extent, node->stride, node->dist, node->count);
  else
    rule = out_of_place_rule(node->n, node->in_extent, node->in_stride, node->in_dist, node->count,
                             node->out_extent, node->out_stride, node->out_dist);
  // The rule is recorded before it is checked, so a node with no usable rule keeps a value that
  // the precompute step would refuse as well.
  node->rule = rule;
  node->compute = std::is_same_v<Node, InPlaceNode> ? Computes<D>::in_place(rule)
                                                    : Computes<D>::out_of_place(rule);
  if (rule < 1 || rule > 21) return unsupported;
  if (rule >= 20) {
    // A radix of 0 means the length has no split, and the node is refused before the precompute
    // step could divide by it.
    const int64_t radix = ladder_radix(node->n);
    if (radix == 0) return unsupported;
    (rule == 20 ? node->radix20 : node->radix21) = radix;
  }
  return success;
}

// The lambda and the twiddle child of a split: the slot array, the child's
// block, the lambda's block (entered first), the child's own list head,
// the child's entry, its plan and its table.
template <class Child>
Child* make_twiddle_child(nxrgArena* arena, nxrgChList* slot, nxrgEnvList* children,
                          const EnvVtable* ops, const LambdaVtable* lambda_ops, int64_t radix,
                          int64_t n) {
  // The slot array must have room before slots[0] is written at the end of this function.
  nxr_dft_sv3_nxrgChList_setSize(slot, 1);
  void* child_block = take(arena, block);
  auto* lambda = new (take(arena, block)) Lambda{lambda_ops, arena, radix, n};
  nxr_dft_sv3_nxrgEnvList_add(children, lambda);
  // Value-initialisation leaves the rule at 0 until the plan runs, so twiddle_del knows there is
  // no table if the child is released before that.
  auto* child = new (child_block) Child{};
  child->ops = ops;
  child->arena = arena;
  child->list = new_list_head(arena);
  child->radix = radix;
  // This is the same quotient the lambda divides by, so the table's rows run over exactly the
  // range the lambda scales.
  child->rows = n / radix;
  child->lambda = lambda;
  nxr_dft_sv3_nxrgEnvList_add(children, child);
  slot->slots[0] = child;
  // The child is returned unplanned: the caller still has to fill in its extents and steps and
  // then run plan_and_precomp.
  return child;
}

// Splits n into radix columns of n / radix points, with a twiddle child to join the columns and an
// out-of-place child to transform them. Rule 20 works through one transform at a time, rule 21
// through the batch one column at a time. T is handed to both children, so a subtree stays in one
// tree.
template <Direction D, Tree T>
Status in_place_precomp(void* object) {
  auto* node = static_cast<InPlaceNode*>(object);
  if (node->rule >= 1 && node->rule <= 19) return success;
  if (node->rule != 20 && node->rule != 21) return unsupported;
  const bool per_transform = node->rule == 20;
  const int64_t radix = per_transform ? node->radix20 : node->radix21;
  const int64_t rows = node->n / radix;
  // The distance between the starts of two neighbouring output columns: the sub node writes its
  // columns this far apart and the twiddle node picks up its legs at the same spacing.
  const int64_t segment = node->stride * rows;
  const int t = static_cast<int>(T);
  auto* twiddle = make_twiddle_child<CopyingTwiddleNode>(
      node->arena, node->twiddle_slot, node->children,
      per_transform ? &Kinds<D>::copying20[t] : &Kinds<D>::copying21[t],
      &Kinds<D>::lambda_in_place[per_transform ? 0 : 1], radix, node->n);
  // The copying node describes source and destination separately; for an in-place parent both
  // sides have the same geometry.
  twiddle->extent = twiddle->out_extent = node->extent;
  twiddle->col_step = twiddle->out_col_step = segment;
  // Successive butterflies move along the points of one transform for rule 20, and across the
  // transforms of the batch for rule 21.
  twiddle->step = twiddle->out_step = per_transform ? node->stride : node->dist;
  if (plan_and_precomp(twiddle) != success) return unsupported;

  nxr_dft_sv3_nxrgChList_setSize(node->sub_slot, 1);
  // For rule 20 with n = 12, radix 3 and stride 1, the sub node has 3 transforms of 4 points: the
  // first reads 0, 3, 6, 9 and writes 0 to 3, the second reads 1, 4, 7, 10 and writes 4 to 7. For
  // rule 21 it covers one column of all count transforms, and the column's own offset is not part
  // of the node.
  OutOfPlaceNode* sub =
      per_transform
          ? out_of_place_init(take(node->arena, block), &Kinds<D>::out_of_place[t], node->arena,
                              rows, node->extent, node->stride * radix, node->stride, radix,
                              node->extent, node->stride, segment)
          : out_of_place_init(take(node->arena, block), &Kinds<D>::out_of_place[t], node->arena,
                              rows, node->extent, node->stride * radix, node->dist, node->count,
                              node->extent, node->stride, node->dist);
  nxr_dft_sv3_nxrgEnvList_add(node->children, sub);
  node->sub_slot->slots[0] = sub;
  // The sub node may choose rule 20 or 21 itself, so this call recurses, with the length divided
  // by the radix at each level, until a base-case rule is found or a plan fails.
  return plan_and_precomp(sub) == success ? success : unsupported;
}

// The same split as in_place_precomp, with the two sides kept apart: the sub node goes from the
// input's geometry to the output's, and the twiddle node is given the output's alone, since the
// columns are there by then.
template <Direction D, Tree T>
Status out_of_place_precomp(void* object) {
  auto* node = static_cast<OutOfPlaceNode*>(object);
  if (node->rule >= 1 && node->rule <= 19) return success;
  if (node->rule != 20 && node->rule != 21) return unsupported;
  const bool per_transform = node->rule == 20;
  const int64_t radix = per_transform ? node->radix20 : node->radix21;
  const int64_t rows = node->n / radix;
  const int64_t segment = node->out_stride * rows;
  const int t = static_cast<int>(T);
  auto* twiddle = make_twiddle_child<TwiddleNode>(
      node->arena, node->twiddle_slot, node->children,
      per_transform ? &Kinds<D>::twiddle20[t] : &Kinds<D>::twiddle21[t],
      &Kinds<D>::lambda_out_of_place[per_transform ? 0 : 1], radix, node->n);
  twiddle->extent = node->out_extent;
  twiddle->col_step = segment;
  twiddle->step = per_transform ? node->out_stride : node->out_dist;
  if (plan_and_precomp(twiddle) != success) return unsupported;

  nxr_dft_sv3_nxrgChList_setSize(node->sub_slot, 1);
  // For rule 20 with n = 12, radix 3, input stride 2 and output stride 1, the sub node reads with
  // stride 6 and distance 2, and writes 4 contiguous points per column with the columns 4 apart.
  OutOfPlaceNode* sub =
      per_transform
          ? out_of_place_init(take(node->arena, block), &Kinds<D>::out_of_place[t], node->arena,
                              rows, node->in_extent, node->in_stride * radix, node->in_stride,
                              radix, node->out_extent, node->out_stride, segment)
          : out_of_place_init(take(node->arena, block), &Kinds<D>::out_of_place[t], node->arena,
                              rows, node->in_extent, node->in_stride * radix, node->in_dist,
                              node->count, node->out_extent, node->out_stride, node->out_dist);
  nxr_dft_sv3_nxrgEnvList_add(node->children, sub);
  node->sub_slot->slots[0] = sub;
  return plan_and_precomp(sub) == success ? success : unsupported;
}

}  // namespace

// ---- Kinds ------------------------------------------------------------------

template <Direction D>
const EnvVtable Kinds<D>::adjacent{
    {sizeof(BaseNode), &base_del}, &base_plan<D, true>, &base_precomp};
template <Direction D>
const EnvVtable Kinds<D>::contiguous{
    {sizeof(BaseNode), &base_del}, &base_plan<D, false>, &base_precomp};
// The index is the Tree value cast to int, as the precompute steps do it, so the misaligned entry
// must stay first and the aligned one second.
template <Direction D>
const EnvVtable Kinds<D>::in_place[2] = {{{sizeof(InPlaceNode), &general_del<InPlaceNode>},
                                          &general_plan<D, InPlaceNode>,
                                          &in_place_precomp<D, Tree::misaligned>},
                                         {{sizeof(InPlaceNode), &general_del<InPlaceNode>},
                                          &general_plan<D, InPlaceNode>,
                                          &in_place_precomp<D, Tree::aligned>}};
template <Direction D>
const EnvVtable Kinds<D>::out_of_place[2] = {
    {{sizeof(OutOfPlaceNode), &general_del<OutOfPlaceNode>},
     &general_plan<D, OutOfPlaceNode>,
     &out_of_place_precomp<D, Tree::misaligned>},
    {{sizeof(OutOfPlaceNode), &general_del<OutOfPlaceNode>},
     &general_plan<D, OutOfPlaceNode>,
     &out_of_place_precomp<D, Tree::aligned>}};
template <Direction D>
const EnvVtable Kinds<D>::twiddle20[2] = {
    twiddle_vtable<D, TwiddleNode, true, Tree::misaligned>,
    twiddle_vtable<D, TwiddleNode, true, Tree::aligned>};
template <Direction D>
const EnvVtable Kinds<D>::twiddle21[2] = {
    twiddle_vtable<D, TwiddleNode, false, Tree::misaligned>,
    twiddle_vtable<D, TwiddleNode, false, Tree::aligned>};
template <Direction D>
const EnvVtable Kinds<D>::copying20[2] = {
    twiddle_vtable<D, CopyingTwiddleNode, true, Tree::misaligned>,
    twiddle_vtable<D, CopyingTwiddleNode, true, Tree::aligned>};
template <Direction D>
const EnvVtable Kinds<D>::copying21[2] = {
    twiddle_vtable<D, CopyingTwiddleNode, false, Tree::misaligned>,
    twiddle_vtable<D, CopyingTwiddleNode, false, Tree::aligned>};
// Entry 0 goes with the rule-20 twiddle nodes and entry 1 with the rule-21 ones; swapping them
// would break the match with RowFirst.
template <Direction D>
const LambdaVtable Kinds<D>::lambda_in_place[2] = {
    {{sizeof(Lambda), &lambda_del}, &lambda_at_first},
    {{sizeof(Lambda), &lambda_del}, &lambda_at_second}};
template <Direction D>
const LambdaVtable Kinds<D>::lambda_out_of_place[2] = {
    {{sizeof(Lambda), &lambda_del}, &lambda_at_first},
    {{sizeof(Lambda), &lambda_del}, &lambda_at_second}};

// The members are defined in this source file, so both directions are instantiated explicitly for
// other translation units to link against.
template const EnvVtable Kinds<Direction::inverse>::adjacent;
template const EnvVtable Kinds<Direction::inverse>::contiguous;
template const EnvVtable Kinds<Direction::inverse>::in_place[2];
template const EnvVtable Kinds<Direction::inverse>::out_of_place[2];
template const EnvVtable Kinds<Direction::inverse>::twiddle20[2];
template const EnvVtable Kinds<Direction::inverse>::twiddle21[2];
template const EnvVtable Kinds<Direction::inverse>::copying20[2];
template const EnvVtable Kinds<Direction::inverse>::copying21[2];
template const LambdaVtable Kinds<Direction::inverse>::lambda_in_place[2];
template const LambdaVtable Kinds<Direction::inverse>::lambda_out_of_place[2];
template const EnvVtable Kinds<Direction::forward>::adjacent;
template const EnvVtable Kinds<Direction::forward>::contiguous;
template const EnvVtable Kinds<Direction::forward>::in_place[2];
template const EnvVtable Kinds<Direction::forward>::out_of_place[2];
template const EnvVtable Kinds<Direction::forward>::twiddle20[2];
template const EnvVtable Kinds<Direction::forward>::twiddle21[2];
template const EnvVtable Kinds<Direction::forward>::copying20[2];
template const EnvVtable Kinds<Direction::forward>::copying21[2];
template const LambdaVtable Kinds<Direction::forward>::lambda_in_place[2];
template const LambdaVtable Kinds<Direction::forward>::lambda_out_of_place[2];

// ---- Shared steps -----------------------------------------------------------

BaseNode* base_init(void* object, const EnvVtable* ops, nxrgArena* arena, int64_t n,
                    int64_t in_extent, int64_t in_step, int64_t out_extent, int64_t out_step) {
  // A null block is passed on as a null node, before the arena is asked for a list head.
  if (object == nullptr) return nullptr;
  // The initialisers are positional and must follow the order of BaseNode's fields. The ops
  // pointer comes first because plan_and_precomp reads it from the start of the object.
  auto* node = new (object)
      BaseNode{ops, arena, nullptr, nullptr, 0, n, in_extent, in_step, out_extent, out_step};
  node->children = new_list_head(arena);
  return node;
}

InPlaceNode* in_place_init(void* object, const EnvVtable* ops, nxrgArena* arena, int64_t n,
                           int64_t extent, int64_t stride, int64_t dist, int64_t count) {
  if (object == nullptr) return nullptr;
  // The fields not set below start at zero, so a node that was never planned has rule 0, which
  // in_place_precomp refuses.
  auto* node = new (object) InPlaceNode{};
  node->ops = ops;
  node->arena = arena;
  node->n = n;
  node->extent = extent;
  node->stride = stride;
  node->dist = dist;
  node->count = count;
  node->twiddle_slot = new_slot_record(arena);
  node->sub_slot = new_slot_record(arena);
  node->children = new_list_head(arena);
  return node;
}

OutOfPlaceNode* out_of_place_init(void* object, const EnvVtable* ops, nxrgArena* arena, int64_t n,
                                  int64_t in_extent, int64_t in_stride, int64_t in_dist,
                                  int64_t count, int64_t out_extent, int64_t out_stride,
                                  int64_t out_dist) {
  if (object == nullptr) return nullptr;
  auto* node = new (object) OutOfPlaceNode{};
  node->ops = ops;
  node->arena = arena;
  node->n = n;
  node->in_extent = in_extent;
  node->in_stride = in_stride;
  node->in_dist = in_dist;
  node->count = count;
  node->out_extent = out_extent;
  node->out_stride = out_stride;
  node->out_dist = out_dist;
  // Both slot records exist even if the node turns out to be a base case; they are then released
  // unused by general_del.
  node->twiddle_slot = new_slot_record(arena);
  node->sub_slot = new_slot_record(arena);
  node->children = new_list_head(arena);
  return node;
}

nxrgChList* new_slot_record(nxrgArena* arena) {
  return nxr_dft_sv3_nxrgChList___init__(static_cast<nxrgChList*>(take(arena, block)), arena,
                                         block);
}
nxrgEnvList* new_list_head(nxrgArena* arena) {
  return nxr_dft_sv3_nxrgEnvList___init__(static_cast<nxrgEnvList*>(take(arena, block)), arena,
                                          block);
}

// The arena pointer is kept in the record itself, so the record's block can go back only as the
// last step.
void release_slot_record(nxrgChList* record) {
  if (record == nullptr) return;
  nxr_dft_sv3_nxrgChList___del__(record);
  give_back(record->arena, record, block);
}
// The order matters: first the entries, then the head's own storage, then the head's block, from
// which the arena is still read.
void release_list(nxrgEnvList* head) {
  if (head == nullptr) return;
  nxr_dft_sv3_nxrgEnvList_freeChildren(head);
  nxr_dft_sv3_nxrgEnvList___del__(head);
  give_back(head->arena, head, block);
}

// Works on any node kind, because it relies only on the ops pointer being the object's first
// member.
Status plan_and_precomp(void* object) {
  const auto* ops = *static_cast<const EnvVtable* const*>(object);
  // The forced failure comes before the plan, so the object is left with no rule and no table, and
  // its release must cope with that state.
  if (testing::plan_failure_countdown > 0 && --testing::plan_failure_countdown == 0)
    return unsupported;
  if (ops->plan(object) != success) return unsupported;
  // Whatever status a step returns, the caller sees just success or unsupported. The object is not
  // released here; that is left to the list it was entered in.
  return ops->precomp(object) == success ? success : unsupported;
}

}  // namespace NXR_BUILD_NS::batch
