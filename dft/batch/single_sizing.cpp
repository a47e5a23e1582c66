// Plan and scratch sizing of the single-precision batch engine. Taking
// from an arena checks no limit, so these figures keep every plan inside
// its buffer and every compute inside its scratch: they walk the plan's
// rule choice and splits without building anything and charge per node
// what the plan takes or more (a list node for every entry, though the
// first entry of a list sits in its head). Every product and sum is
// checked; a figure beyond the 64-bit range answers 7, like a length
// without a plan.
#include <algorithm>

#include "dft/batch/single_model.h"

namespace NXR_BUILD_NS::batch::single {
namespace {

constexpr int64_t list_pair = 512;     // L(2): two list nodes
constexpr int64_t leaf_node = 768;     // a node and its two list heads
constexpr int64_t split_level = 3584;  // split node, heads, lambda, twiddle node, list nodes

bool add(int64_t a, int64_t b, int64_t* out) { return !__builtin_add_overflow(a, b, out); }
bool multiply(int64_t a, int64_t b, int64_t* out) { return !__builtin_mul_overflow(a, b, out); }
bool magnitude(int64_t x, int64_t* out) {
  if (x == INT64_MIN) return false;
  *out = x < 0 ? -x : x;
  return true;
}
Status sum(int64_t* total, std::initializer_list<int64_t> terms) {
  int64_t s = 0;
  for (const int64_t t : terms)
    if (!add(s, t, &s)) return unsupported;
  *total = s;
  return success;
}

bool is_in_place(Kind kind) {
  return kind == Kind::general_in || kind == Kind::branch_in_d1 || kind == Kind::branch_in_s1;
}

// The products a split forms from the node's values.
bool split_products_fit(const Values& v, int64_t r) {
  int64_t unused;
  return multiply(r, v.in_stride, &unused) && multiply(v.n, v.in_stride, &unused) &&
         multiply(v.n, v.out_stride, &unused);
}

}  // namespace

Status side_span(int64_t* span, int64_t n, int64_t howmany, int64_t distance, int64_t stride) {
  int64_t d, s, formula, range = 0;
  if (!magnitude(distance, &d) || !magnitude(stride, &s)) return unsupported;
  if (!(s < d ? multiply(howmany, d, &formula) : multiply(n, s, &formula))) return unsupported;
  if (n >= 1 && (!multiply(n - 1, s, &range) || !add(range, 1, &range))) return unsupported;
  // The whole batch's touched range must be a 64-bit figure too: the
  // thread split and the computes form offsets up to it.
  int64_t across, whole;
  if (!multiply(howmany, d, &across) ||
      (howmany >= 1 && (!multiply(howmany - 1, d, &across) || !add(across, range, &whole))))
    return unsupported;
  *span = std::max(formula, range);
  return success;
}

Status node_mem(int64_t* bytes, Kind kind, const Values& v) {
  if (base_rule(v.n) != 0) {
    *bytes = leaf_node;
    return success;
  }
  const int64_t r = split_radix(v.n);
  if (r == 0 || !split_products_fit(v, r)) return unsupported;
  const int64_t m = v.n / r;
  int64_t table, sub;
  const Status table_status = kind == Kind::general_in || kind == Kind::general_out
                                  ? table_bytes_a(&table, r, m)
                                  : table_bytes_b(&table, r, m);
  if (table_status != success) return unsupported;
  Kind sub_kind = Kind::general_out;
  if (kind == Kind::branch_in_d1 || kind == Kind::branch_out_d1) sub_kind = Kind::branch_out_d1;
  if (kind == Kind::branch_in_s1 || kind == Kind::branch_out_s1 || kind == Kind::branch_inner)
    sub_kind = Kind::branch_inner;
  if (node_mem(&sub, sub_kind, sub_values(kind, v, r)) != success) return unsupported;
  // A branch node of no transforms builds no split, yet its length must
  // have a plan.
  if (kind == Kind::branch_inner && v.count <= 0) {
    *bytes = leaf_node;
    return success;
  }
  return sum(bytes, {leaf_node, table, sub, split_level});
}

Status node_compute_mem(int64_t* bytes, Kind kind, const Values& v) {
  int64_t unused;
  if (node_mem(&unused, kind, v) != success) return unsupported;
  if (!is_in_place(kind) || base_rule(v.n) != 0) {
    *bytes = 0;
    return success;
  }
  // One transform's mirror in the scratch.
  int64_t raw;
  if (!multiply(8, v.in_span, &raw) || !add(raw, block - 1, &raw)) return unsupported;
  *bytes = std::max<int64_t>(0, raw & -block);
  return success;
}

namespace {

struct Term {
  int64_t plan = 0, scratch = 0;
};
Status term(Term* t, Kind kind, const Values& v) {
  if (node_mem(&t->plan, kind, v) != success || node_compute_mem(&t->scratch, kind, v) != success)
    return unsupported;
  return success;
}

Values in_place(int64_t n, int64_t span, int64_t stride, int64_t distance) {
  return {n, span, stride, distance, span, stride, distance, 0, 0, 0};
}

// Alternative A below one dispatcher, and the computed general node.
struct Subtrees {
  Term alternative;  // the dispatcher's subtree: plan bytes, largest scratch
  Term general;
};

Status subtrees(Subtrees* out, const Request& q) {
  int64_t in_span, out_span;
  if (side_span(&in_span, q.n, q.howmany, q.in_distance, q.in_stride) != success ||
      side_span(&out_span, q.n, q.howmany, q.out_distance, q.out_stride) != success)
    return unsupported;
  Term a, b, g;
  int64_t pair_extra = 3 * list_pair + 1792;
  if (q.in_place) {
    const int64_t n = q.n, s = q.in_stride, d = q.in_distance;
    if (term(&g, Kind::general_in, in_place(n, in_span, s, d)) != success) return unsupported;
    if (s == 1) {
      int64_t twice;
      if (!multiply(2, d, &twice)) return unsupported;
      if (term(&a, Kind::branch_in_s1, {n, in_span, 1, d, in_span, 1, d, 0, d, twice}) != success ||
          term(&b, Kind::general_in, in_place(n, in_span, 1, d)) != success)
        return unsupported;
    } else if (d == 1) {
      if (term(&a, Kind::branch_in_d1, {n, in_span, s, 2, in_span, s, 2, 2, 0, 0}) != success ||
          term(&b, Kind::general_in, in_place(n, in_span, s, 1)) != success)
        return unsupported;
    } else {
      b = g;
      pair_extra = -1;
    }
  } else {
    const int64_t n = q.n, is = q.in_stride, os = q.out_stride, di = q.in_distance,
                  dout = q.out_distance;
    const Values all{n, in_span, is, di, out_span, os, dout, 0, 0, 0};
    if (term(&g, Kind::general_out, all) != success) return unsupported;
    if (is == 1 && os == 1) {
      int64_t twice_in, twice_out;
      if (!multiply(2, di, &twice_in) || !multiply(2, dout, &twice_out)) return unsupported;
      if (term(&a, Kind::branch_out_s1,
               {n, in_span, 1, twice_in, out_span, 1, twice_out, 0, di, dout}) != success ||
          term(&b, Kind::general_out, {n, in_span, 1, di, out_span, 1, dout, 0, 0, 0}) != success)
        return unsupported;
    } else if (di == 1 && dout == 1) {
      if (term(&a, Kind::branch_out_d1, {n, in_span, is, 2, out_span, os, 2, 0, 0, 0}) != success ||
          term(&b, Kind::general_out, {n, in_span, is, 1, out_span, os, 1, 0, 0, 0}) != success)
        return unsupported;
    } else {
      b = g;
      pair_extra = -1;
    }
  }
  Term alt;
  if (pair_extra >= 0) {
    if (sum(&alt.plan, {a.plan, b.plan, pair_extra}) != success) return unsupported;
    alt.scratch = std::max(a.scratch, b.scratch);
  } else {
    if (sum(&alt.plan, {b.plan, list_pair, 768}) != success) return unsupported;
    alt.scratch = b.scratch;
  }
  out->alternative = alt;
  out->general = g;
  return success;
}

}  // namespace

Status plan_bytes(int64_t* bytes, const Request& q) {
  Subtrees t;
  if (subtrees(&t, q) != success) return unsupported;
  const int64_t e = t.alternative.plan, g = t.general.plan;
  if (q.threaded) {
    int64_t e2, g2;
    if (!multiply(2, e, &e2) || !multiply(2, g, &g2)) return unsupported;
    return sum(bytes,
               {e2, 2 * list_pair + 1024 + list_pair, g2, 2 * list_pair + 1024 + list_pair, 1296});
  }
  const int64_t scratch = std::max(t.alternative.scratch, t.general.scratch);
  return sum(bytes, {e, g, 2 * list_pair + 1024, scratch, arena_offset});
}

Status thread_bytes(int64_t* bytes, const Request& q) {
  Subtrees t;
  if (subtrees(&t, q) != success) return unsupported;
  return sum(bytes, {std::max(t.alternative.scratch, t.general.scratch), arena_offset});
}

}  // namespace NXR_BUILD_NS::batch::single
