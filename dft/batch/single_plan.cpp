// Plans and teardown of the single-precision batch engine: the top nodes,
// the chunk nodes, the layout dispatchers and pair nodes of alternative A,
// the general and branch nodes, their splits, the twiddle planners and
// the index lambdas. A parent fills each child's fields itself, enters the
// child in its owner list and its slot and plans it at once; a failing
// plan answers 7 and undoes nothing (the top's release returns every
// granule of a partial tree).
#include <cstring>

#include "dft/batch/single_model.h"

namespace NXR_BUILD_NS::batch::single {
namespace {

nxrgEnvList* new_head(nxrgArena* arena) {
  auto* head = static_cast<nxrgEnvList*>(nxr_dft_sv3_nxrgArenaMalloc(arena, block));
  return nxr_dft_sv3_nxrgEnvList___init__(head, arena, block);
}

int slots_of(Kind kind) {
  switch (kind) {
    case Kind::dispatch_in:
    case Kind::dispatch_out:
    case Kind::general_in:
    case Kind::general_out:
    case Kind::branch_in_d1:
    case Kind::branch_in_s1:
    case Kind::branch_out_d1:
    case Kind::branch_out_s1:
    case Kind::branch_inner: return 1;
    case Kind::twiddle_in:
    case Kind::twiddle_out:
    case Kind::twiddle_in_d1:
    case Kind::twiddle_in_s1:
    case Kind::twiddle_out_d1:
    case Kind::twiddle_branch:
    case Kind::lambda: return 0;
    default: return 2;
  }
}

bool is_twiddle(Kind kind) { return kind >= Kind::twiddle_in && kind <= Kind::twiddle_branch; }

// A fresh node of a kind in its own granule, with its slot heads and its
// owner list made in that order; rule 0.
template <Direction D>
Node* make(nxrgArena* arena, Kind kind, const Values& v) {
  auto* node = static_cast<Node*>(nxr_dft_sv3_nxrgArenaMalloc(arena, block));
  std::memset(node, 0, sizeof *node);
  node->ops = ops_of<D>(kind);
  node->arena = arena;
  node->n = v.n;
  node->in_span = v.in_span;
  node->in_stride = v.in_stride;
  node->in_distance = v.in_distance;
  node->out_span = v.out_span;
  node->out_stride = v.out_stride;
  node->out_distance = v.out_distance;
  node->count = v.count;
  node->in_batch = v.in_batch;
  node->out_batch = v.out_batch;
  const int slots = slots_of(kind);
  if (slots >= 1) node->first = new_head(arena);
  if (slots >= 2) node->second = new_head(arena);
  node->envs = new_head(arena);
  return node;
}

Values values_of(const Node* node) {
  return {node->n,        node->in_span,    node->in_stride,    node->in_distance,
          node->out_span, node->out_stride, node->out_distance, node->count,
          node->in_batch, node->out_batch};
}

Status run_plan(Node* node) { return node->ops->plan(node); }

// Creates a child, enters it in the parent's list and slot, plans it.
template <Direction D>
Status child(Node* parent, nxrgEnvList* slot, Kind kind, const Values& v) {
  Node* node = make<D>(parent->arena, kind, v);
  nxr_dft_sv3_nxrgEnvList_add(parent->envs, node);
  nxr_dft_sv3_nxrgEnvList_add(slot, node);
  return run_plan(node) == success ? success : unsupported;
}

// ---- Top, chunk, dispatcher and pair nodes ----------------------------------

template <Direction D>
Status plan_two_alike(Node* node, Kind kind) {
  node->rule = 1;
  const Values v = values_of(node);
  if (child<D>(node, node->first, kind, v) != success) return unsupported;
  return child<D>(node, node->second, kind, v);
}

template <Direction D>
Status top_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  node->rule = 1;
  const Values v = values_of(node);
  Kind a, b;
  switch (node->ops->kind) {
    case Kind::top_it: a = Kind::chunk_alt_in, b = Kind::chunk_in; break;
    case Kind::top_t: a = Kind::chunk_alt_out, b = Kind::chunk_out; break;
    case Kind::top_i: a = Kind::dispatch_in, b = Kind::general_in; break;
    default: a = Kind::dispatch_out, b = Kind::general_out; break;
  }
  if (child<D>(node, node->first, a, v) != success) return unsupported;
  return child<D>(node, node->second, b, v);
}

template <Direction D>
Status chunk_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  switch (node->ops->kind) {
    case Kind::chunk_in: return plan_two_alike<D>(node, Kind::general_in);
    case Kind::chunk_out: return plan_two_alike<D>(node, Kind::general_out);
    case Kind::chunk_alt_in: return plan_two_alike<D>(node, Kind::dispatch_in);
    default: return plan_two_alike<D>(node, Kind::dispatch_out);
  }
}

Values in_place(int64_t n, int64_t span, int64_t stride, int64_t distance) {
  return {n, span, stride, distance, span, stride, distance, 0, 0, 0};
}

template <Direction D>
Status dispatch_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  const Values v = values_of(node);
  if (node->ops->kind == Kind::dispatch_in) {
    if (v.in_stride == 1) {
      node->rule = 1;
      return child<D>(node, node->first, Kind::pair_stride1, v);
    }
    if (v.in_distance == 1) {
      node->rule = 2;
      return child<D>(node, node->first, Kind::pair_distance1, v);
    }
    node->rule = 3;
    return child<D>(node, node->first, Kind::general_in, v);
  }
  if (v.in_stride == 1 && v.out_stride == 1) {
    node->rule = 1;
    return child<D>(node, node->first, Kind::pair_out_stride1, v);
  }
  if (v.in_distance == 1 && v.out_distance == 1) {
    node->rule = 2;
    return child<D>(node, node->first, Kind::pair_out_distance1, v);
  }
  node->rule = 3;
  return child<D>(node, node->first, Kind::general_out, v);
}

// The pair nodes' two children are the sizing's terms of alternative A:
// a branch node and a general node of the same length.
template <Direction D>
Status pair_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  node->rule = 1;
  const Values v = values_of(node);
  Values branch = v, general = v;
  Kind kind;
  switch (node->ops->kind) {
    case Kind::pair_stride1:
      kind = Kind::branch_in_s1;
      branch = {v.n, v.in_span,     1, v.in_distance, v.in_span,
                1,   v.in_distance, 0, v.in_distance, 2 * v.in_distance};
      general = in_place(v.n, v.in_span, 1, v.in_distance);
      break;
    case Kind::pair_distance1:
      kind = Kind::branch_in_d1;
      branch = {v.n, v.in_span, v.in_stride, 1, v.in_span, v.in_stride, 1, 2, 0, 0};
      general = in_place(v.n, v.in_span, v.in_stride, 1);
      break;
    case Kind::pair_out_stride1:
      kind = Kind::branch_out_s1;
      branch = {v.n, v.in_span,          1, 2 * v.in_distance, v.out_span,
                1,   2 * v.out_distance, 0, v.in_distance,     v.out_distance};
      general = {v.n, v.in_span, 1, v.in_distance, v.out_span, 1, v.out_distance, 0, 0, 0};
      break;
    default:
      kind = Kind::branch_out_d1;
      branch = {v.n, v.in_span, v.in_stride, 2, v.out_span, v.out_stride, 2, 0, 0, 0};
      general = {v.n, v.in_span, v.in_stride, 1, v.out_span, v.out_stride, 1, 0, 0, 0};
      break;
  }
  if (child<D>(node, node->first, kind, branch) != success) return unsupported;
  return child<D>(node, node->second,
                  kind == Kind::branch_in_s1 || kind == Kind::branch_in_d1 ? Kind::general_in
                                                                           : Kind::general_out,
                  general);
}

// ---- General and branch nodes and their splits ------------------------------

// What a split of a general or branch kind builds.
struct SplitShape {
  Kind split, twiddle, sub;
};
SplitShape shape_of(Kind general) {
  switch (general) {
    case Kind::general_in: return {Kind::split_in, Kind::twiddle_in, Kind::general_out};
    case Kind::general_out: return {Kind::split_out, Kind::twiddle_out, Kind::general_out};
    case Kind::branch_in_d1: return {Kind::split_in_d1, Kind::twiddle_in_d1, Kind::branch_out_d1};
    case Kind::branch_in_s1: return {Kind::split_in_s1, Kind::twiddle_in_s1, Kind::branch_inner};
    case Kind::branch_out_d1:
      return {Kind::split_out_d1, Kind::twiddle_out_d1, Kind::branch_out_d1};
    case Kind::branch_out_s1: return {Kind::split_out_s1, Kind::twiddle_branch, Kind::branch_inner};
    default: return {Kind::split_inner, Kind::twiddle_branch, Kind::branch_inner};
  }
}

}  // namespace

// The sub node's values of a split of a general or branch kind: r
// transforms of length m, one per decimated subsequence. Products before
// quotients; the sizing checked every product of the tree.
Values sub_values(Kind general, const Values& v, int64_t r) {
  const int64_t m = v.n / r;
  switch (general) {
    case Kind::general_in:
    case Kind::branch_in_d1:
      return {m,
              v.in_span,
              r * v.in_stride,
              v.in_stride,
              v.in_span,
              v.in_stride,
              v.n * v.in_stride / r,
              0,
              0,
              0};
    case Kind::general_out:
    case Kind::branch_out_d1:
      return {m,
              v.in_span,
              r * v.in_stride,
              v.in_stride,
              v.out_span,
              v.out_stride,
              v.n * v.out_stride / r,
              0,
              0,
              0};
    case Kind::branch_in_s1:
      return {m, v.in_span, r, 1, v.in_span, 1, m, r, v.in_batch, v.in_batch};
    case Kind::branch_out_s1:
      return {m, v.in_span, r, 1, v.out_span, 1, m, r, v.in_batch, v.out_batch};
    default:  // branch_inner
      return {m, v.in_span, r * v.in_stride, v.in_stride, v.out_span, 1,
              m, r,         v.in_batch,      v.out_batch};
  }
}

namespace {

template <Direction D>
float lambda_at(const void* object, int64_t row, int64_t) {
  const auto* lambda = static_cast<const Lambda*>(object);
  const int64_t rows = lambda->n / lambda->radix;
  return static_cast<float>(static_cast<double>(row) / static_cast<double>(rows));
}
void nothing(void*) {}

template <Direction D>
Status general_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  const int64_t base = base_rule(node->n);
  node->rule = base != 0 ? base : 21;
  if (base != 0) return success;
  const Kind kind = node->ops->kind;
  if (kind == Kind::branch_inner && node->count <= 0) return success;
  const SplitShape shape = shape_of(kind);
  const Values v = values_of(node);
  Node* split = make<D>(node->arena, shape.split, v);
  nxr_dft_sv3_nxrgEnvList_add(node->envs, split);
  nxr_dft_sv3_nxrgEnvList_add(node->first, split);
  const int64_t r = split_radix(node->n);
  if (r == 0) return unsupported;
  split->rule = 1;
  split->radix = r;
  const int64_t m = node->n / r;
  // The twiddle node's granule, the lambda's, then the twiddle node's list.
  auto* twiddle = static_cast<Node*>(nxr_dft_sv3_nxrgArenaMalloc(node->arena, block));
  auto* lambda = static_cast<Lambda*>(nxr_dft_sv3_nxrgArenaMalloc(node->arena, block));
  *lambda = {lambda_ops<D>(), node->arena, r, node->n};
  nxr_dft_sv3_nxrgEnvList_add(split->envs, lambda);
  std::memset(twiddle, 0, sizeof *twiddle);
  twiddle->ops = ops_of<D>(shape.twiddle);
  twiddle->arena = node->arena;
  twiddle->radix = r;
  twiddle->rows = m;
  twiddle->lambda = lambda;
  // Rows of the in-place side read the scratch copy and write the data in
  // the same layout; the out-of-place side works in place on the output.
  if (kind == Kind::general_in || kind == Kind::branch_in_d1) {
    twiddle->in_leg = twiddle->out_leg = node->n * node->in_stride / r;
    twiddle->in_row = twiddle->out_row = node->in_stride;
    twiddle->in_span = twiddle->out_span = node->in_span;
  } else if (kind == Kind::general_out || kind == Kind::branch_out_d1) {
    twiddle->in_leg = twiddle->out_leg = node->n * node->out_stride / r;
    twiddle->in_row = twiddle->out_row = node->out_stride;
    twiddle->in_span = twiddle->out_span = node->out_span;
  } else {
    twiddle->in_leg = twiddle->out_leg = m;
    twiddle->in_row = twiddle->out_row = 1;
    twiddle->in_span = node->in_span;
    twiddle->out_span = node->out_span;
    twiddle->in_batch = node->in_batch;
    twiddle->out_batch = node->out_batch;
  }
  twiddle->envs = new_head(node->arena);
  nxr_dft_sv3_nxrgEnvList_add(split->envs, twiddle);
  nxr_dft_sv3_nxrgEnvList_add(split->first, twiddle);
  if (run_plan(twiddle) != success) return unsupported;
  return child<D>(split, split->second, shape.sub, sub_values(kind, v, r)) == success ? success
                                                                                      : unsupported;
}

// ---- Twiddle planners -------------------------------------------------------

// The single-precision argument of exponent k of a row with scale a:
// 2k·a rounded, then divided by r and rounded; negated for the forward
// direction (exactly, so cosines agree and sines change sign).
template <Direction D>
float argument(float a, int64_t k, int64_t radix) {
  const float product = a * static_cast<float>(2 * k);
  const float x = product / static_cast<float>(radix);
  return D == Direction::forward ? -x : x;
}

float negated(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits ^= 0x80000000u;
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

// One half of a pair: exponent 0 and an empty half are constants, any
// other exponent the cosine and sine of its argument x.
void write_slot(float* pair, int half, int exponent, float x, bool positive_zero) {
  float c, s;
  if (exponent == empty_slot) {
    pair[2 * half] = pair[2 * half + 1] = 0.0f;
    pair[4 + 2 * half] = -0.0f;
    pair[4 + 2 * half + 1] = 0.0f;
    return;
  }
  if (exponent == 0) {
    pair[2 * half] = pair[2 * half + 1] = 1.0f;
    pair[4 + 2 * half] = positive_zero ? 0.0f : -0.0f;
    pair[4 + 2 * half + 1] = 0.0f;
    return;
  }
  c = nxr_dft_sv3_nxrgCosPi_32fc(x);
  s = nxr_dft_sv3_nxrgSinPi_32fc(x);
  pair[2 * half] = pair[2 * half + 1] = c;
  pair[4 + 2 * half] = negated(s);
  pair[4 + 2 * half + 1] = s;
}

Status twiddle_bytes(int64_t* bytes, Kind kind, int64_t radix, int64_t rows) {
  return kind == Kind::twiddle_in || kind == Kind::twiddle_out ? table_bytes_a(bytes, radix, rows)
                                                               : table_bytes_b(bytes, radix, rows);
}

template <Direction D>
Status twiddle_plan(void* object) {
  auto* node = static_cast<Node*>(object);
  node->rule = base_rule(node->radix);
  if (node->rule == 0) return unsupported;
  const Kind kind = node->ops->kind;
  int64_t bytes;
  if (twiddle_bytes(&bytes, kind, node->radix, node->rows) != success) {
    node->rule = 0;
    return unsupported;
  }
  node->table = static_cast<float*>(nxr_dft_sv3_nxrgArenaMalloc(node->arena, bytes));
  const int64_t r = node->radix, rows = node->rows;
  const auto at = node->lambda->ops->at;
  if (kind == Kind::twiddle_in || kind == Kind::twiddle_out) {
    const RowLayout layout = row_layout<D>(kind, r);
    for (int b = 0; b < layout.blocks; ++b) {
      const PairList& part = layout.block[b];
      float* start = node->table + block_offset(layout, b, rows) / 4;
      for (int64_t i = 0; i < rows; ++i) {
        const float a = at(node->lambda, i, 0);
        for (int p = 0; p < part.pairs; ++p)
          for (int h = 0; h < 2; ++h)
            write_slot(start + (i * part.pairs + p) * 8, h, part.slots[p][h],
                       argument<D>(a, part.slots[p][h], r), layout.positive_zero_sine);
      }
    }
    return success;
  }
  // The never-computed kinds: one pair per exponent 1 .. r − 1 of a row,
  // each value in all four lanes of its vector with the sine's sign
  // pattern; a second, equal block where the sizes count one.
  int64_t one_block = 0;
  table_bytes_b(&one_block, r, rows);
  int64_t single = round_up(32 * (r - 1) * (rows < 0 ? 0 : rows), block);
  for (int copy = 0; copy * single < one_block && single > 0; ++copy) {
    float* start = node->table + copy * single / 4;
    for (int64_t i = 0; i < rows; ++i) {
      const float a = at(node->lambda, i, 0);
      for (int64_t k = 1; k < r; ++k) {
        float* pair = start + (i * (r - 1) + (k - 1)) * 8;
        // The inverse radix-6 table takes the row scale itself for k = 3.
        const float x = D == Direction::inverse && r == 6 && k == 3 ? a : argument<D>(a, k, r);
        write_slot(pair, 0, static_cast<int>(k), x, false);
        write_slot(pair, 1, static_cast<int>(k), x, false);
      }
    }
  }
  return success;
}

// ---- Teardown ---------------------------------------------------------------

void release_head(nxrgArena* arena, nxrgEnvList* head) {
  if (head == nullptr) return;
  nxr_dft_sv3_nxrgEnvList___del__(head);
  nxr_dft_sv3_nxrgArenaFree(arena, head, block);
}

void node_del(void* object) {
  auto* node = static_cast<Node*>(object);
  if (node == nullptr) return;
  if (is_twiddle(node->ops->kind) && node->rule >= 1 && node->rule <= 20) {
    int64_t bytes = 0;
    twiddle_bytes(&bytes, node->ops->kind, node->radix, node->rows);
    nxr_dft_sv3_nxrgArenaFree(node->arena, node->table, bytes);
  }
  release_head(node->arena, node->first);
  release_head(node->arena, node->second);
  if (node->envs != nullptr) {
    nxr_dft_sv3_nxrgEnvList_freeChildren(node->envs);
    release_head(node->arena, node->envs);
  }
}

template <Direction D>
constexpr Ops ops(Kind kind, Status (*plan)(void*)) {
  return {{static_cast<int64_t>(sizeof(Node)), node_del}, plan, kind, D};
}

template <Direction D>
struct Tables {
  static const Ops table[kind_count];
  static const LambdaOps lambda;
};

template <Direction D>
const Ops Tables<D>::table[kind_count] = {
    ops<D>(Kind::top_it, top_plan<D>),
    ops<D>(Kind::top_t, top_plan<D>),
    ops<D>(Kind::top_i, top_plan<D>),
    ops<D>(Kind::top_b, top_plan<D>),
    ops<D>(Kind::chunk_in, chunk_plan<D>),
    ops<D>(Kind::chunk_out, chunk_plan<D>),
    ops<D>(Kind::chunk_alt_in, chunk_plan<D>),
    ops<D>(Kind::chunk_alt_out, chunk_plan<D>),
    ops<D>(Kind::dispatch_in, dispatch_plan<D>),
    ops<D>(Kind::dispatch_out, dispatch_plan<D>),
    ops<D>(Kind::pair_distance1, pair_plan<D>),
    ops<D>(Kind::pair_stride1, pair_plan<D>),
    ops<D>(Kind::pair_out_distance1, pair_plan<D>),
    ops<D>(Kind::pair_out_stride1, pair_plan<D>),
    ops<D>(Kind::general_in, general_plan<D>),
    ops<D>(Kind::general_out, general_plan<D>),
    ops<D>(Kind::branch_in_d1, general_plan<D>),
    ops<D>(Kind::branch_in_s1, general_plan<D>),
    ops<D>(Kind::branch_out_d1, general_plan<D>),
    ops<D>(Kind::branch_out_s1, general_plan<D>),
    ops<D>(Kind::branch_inner, general_plan<D>),
    // Split nodes are planned by their general node, in line.
    ops<D>(Kind::split_in, nullptr),
    ops<D>(Kind::split_out, nullptr),
    ops<D>(Kind::split_in_d1, nullptr),
    ops<D>(Kind::split_in_s1, nullptr),
    ops<D>(Kind::split_out_d1, nullptr),
    ops<D>(Kind::split_out_s1, nullptr),
    ops<D>(Kind::split_inner, nullptr),
    ops<D>(Kind::twiddle_in, twiddle_plan<D>),
    ops<D>(Kind::twiddle_out, twiddle_plan<D>),
    ops<D>(Kind::twiddle_in_d1, twiddle_plan<D>),
    ops<D>(Kind::twiddle_in_s1, twiddle_plan<D>),
    ops<D>(Kind::twiddle_out_d1, twiddle_plan<D>),
    ops<D>(Kind::twiddle_branch, twiddle_plan<D>),
    ops<D>(Kind::lambda, nullptr),
};

template <Direction D>
const LambdaOps Tables<D>::lambda = {
    {static_cast<int64_t>(sizeof(Lambda)), nothing}, lambda_at<D>, Kind::lambda, D};

}  // namespace

template <Direction D>
const Ops* ops_of(Kind kind) {
  return &Tables<D>::table[static_cast<int>(kind)];
}
template <Direction D>
const LambdaOps* lambda_ops() {
  return &Tables<D>::lambda;
}

template <Direction D>
Node* new_top(nxrgArena* arena, const Request& request) {
  Kind kind = request.in_place ? (request.threaded ? Kind::top_it : Kind::top_i)
                               : (request.threaded ? Kind::top_t : Kind::top_b);
  Values v{};
  // The sizing computed the spans already; the callers checked them.
  side_span(&v.in_span, request.n, request.howmany, request.in_distance, request.in_stride);
  side_span(&v.out_span, request.n, request.howmany, request.out_distance, request.out_stride);
  v.n = request.n;
  v.in_stride = request.in_stride;
  v.in_distance = request.in_distance;
  v.out_stride = request.out_stride;
  v.out_distance = request.out_distance;
  v.count = request.howmany;
  Node* top = make<D>(arena, kind, v);
  // The top node's arena field names the buffer, whose first word is the
  // arena word.
  return top;
}

template <Direction D>
Status plan_top(Node* top) {
  return run_plan(top);
}

void release(Node* node) { node_del(node); }

template const Ops* ops_of<Direction::inverse>(Kind);
template const Ops* ops_of<Direction::forward>(Kind);
template const LambdaOps* lambda_ops<Direction::inverse>();
template const LambdaOps* lambda_ops<Direction::forward>();
template Node* new_top<Direction::inverse>(nxrgArena*, const Request&);
template Node* new_top<Direction::forward>(nxrgArena*, const Request&);
template Status plan_top<Direction::inverse>(Node*);
template Status plan_top<Direction::forward>(Node*);

}  // namespace NXR_BUILD_NS::batch::single
