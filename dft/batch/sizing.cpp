// Plan and scratch sizing. Taking from an arena checks no limit, so these
// figures are what keeps every plan inside its buffer and every compute
// call inside its scratch: each walks the decisions of the plan it sizes
// and counts the same blocks. Every product and sum is checked, and a
// figure beyond the 64-bit range answers 7 like a length without a rule.
#include <algorithm>

#include "dft/batch/nodes.h"

namespace NXR_BUILD_NS::batch {
namespace {

// One owner-list record and one one-slot array per child entered.
const int64_t list_record = nxr_dft_sv3_nxrgEnvList_add_mem(1, block);
const int64_t slot_array = nxr_dft_sv3_nxrgChList_add_mem(1, block);

// The builtin returns true on overflow, so the negation makes true mean an exact result. On
// overflow the wrapped value is still stored in out, so a caller must leave out unread when this
// answers false.
bool add(int64_t a, int64_t b, int64_t* out) { return !__builtin_add_overflow(a, b, out); }
bool multiply(int64_t a, int64_t b, int64_t* out) { return !__builtin_mul_overflow(a, b, out); }
// Adds block - 1 and then clears the low bits, which is right only while block is a power of two.
// Were it 64, 65 bytes would become 128 while 64 and 0 stay as they are. The addition is checked
// because a figure near the 64-bit limit would otherwise wrap to a negative one.
bool round_to_blocks(int64_t bytes, int64_t* out) {
  int64_t padded;
  if (!add(bytes, block - 1, &padded)) return false;
  *out = padded & -block;
  return true;
}
bool magnitude(int64_t x, int64_t* out) {
  // INT64_MIN has no positive counterpart in 64 bits, so negating it would overflow.
  if (x == INT64_MIN) return false;
  *out = x < 0 ? -x : x;
  return true;
}

// The values a split hands to its sub-problem, and the steps of its
// twiddle child; the precomps form the same products.
struct Split {
  // For a rule up to 19 only rule is written and every other field stays unset, so a caller must
  // test the rule before it reads the rest.
  int64_t rule, radix, rows;
  int64_t n, in_extent, in_stride, in_dist, count, out_extent, out_stride, out_dist;
};

// An in-place node's split: n, extent, stride, dist, count.
Status split_in_place(Split* split, int64_t n, int64_t extent, int64_t stride, int64_t dist,
                      int64_t count) {
  split->rule = in_place_rule(n, extent, stride, dist, count);
  // Rules 1 to 19 end the tree at this node, 20 and 21 split it once more; a figure outside that
  // range means the layout has no plan.
  if (split->rule < 1 || split->rule > 21) return unsupported;
  if (split->rule <= 19) return success;
  split->radix = ladder_radix(n);
  if (split->radix == 0) return unsupported;
  split->rows = n / split->radix;
  int64_t segment;
  // The segment is needed under rule 20 only, yet its product is checked under 21 too, so a layout
  // whose segment overflows is refused either way.
  if (!multiply(stride, split->rows, &segment) ||
      !multiply(stride, split->radix, &split->in_stride))
    return unsupported;
  // Were n 64, the stride 1 and the radix 4, the sub-problem would have length 16 and input stride
  // 4. Under rule 20 it is then 4 transforms starting at inputs 0, 1, 2 and 3 and writing from 0,
  // 16, 32 and 48.
  split->n = split->rows;
  split->in_extent = split->out_extent = extent;
  split->out_stride = stride;
  if (split->rule == 20) {
    split->in_dist = stride;
    split->count = split->radix;
    split->out_dist = segment;
  } else {
    // Rule 21 keeps the node's own count and distance: the sub-problem covers the same batch with
    // shorter transforms.
    split->in_dist = split->out_dist = dist;
    split->count = count;
  }
  return success;
}

Status split_out_of_place(Split* split, int64_t n, int64_t in_extent, int64_t in_stride,
                          int64_t in_dist, int64_t count, int64_t out_extent, int64_t out_stride,
                          int64_t out_dist) {
  split->rule =
      out_of_place_rule(n, in_extent, in_stride, in_dist, count, out_extent, out_stride, out_dist);
  if (split->rule < 1 || split->rule > 21) return unsupported;
  if (split->rule <= 19) return success;
  split->radix = ladder_radix(n);
  if (split->radix == 0) return unsupported;
  split->rows = n / split->radix;
  int64_t segment;
  // The segment follows the output stride and the widened step the input stride. With n 12, radix
  // 3, input stride 2 and output stride 1, the sub-problem has length 4, input stride 6 and, under
  // rule 20, input distance 2 and output distance 4.
  if (!multiply(out_stride, split->rows, &segment) ||
      !multiply(in_stride, split->radix, &split->in_stride))
    return unsupported;
  split->n = split->rows;
  split->in_extent = in_extent;
  split->out_extent = out_extent;
  split->out_stride = out_stride;
  if (split->rule == 20) {
    split->in_dist = in_stride;
    split->count = split->radix;
    split->out_dist = segment;
  } else {
    split->in_dist = in_dist;
    split->count = count;
    split->out_dist = out_dist;
  }
  return success;
}

// Plan size of a split node: its block, two slot records and list head;
// the two slot arrays, the three list records (lambda, twiddle child,
// sub-problem) and the lambda's block; the twiddle child; the sub-problem.
Status split_mem(int64_t* bytes, const Split& split) {
  int64_t twiddle, sub, total;
  if (twiddle_mem(&twiddle, split.radix, split.rows) != success) return unsupported;
  // The sub-problem is sized as an out-of-place node even below an in-place one. That call comes
  // back here while its own rule is 20 or 21, each time with the length divided by the radix, and
  // the sums build up on the way out.
  if (out_of_place_mem(&sub, split.n, split.in_extent, split.in_stride, split.in_dist, split.count,
                       split.out_extent, split.out_stride, split.out_dist) != success)
    return unsupported;
  if (!add(4 * block + 2 * slot_array + 3 * list_record + block, twiddle, &total) ||
      !add(total, sub, &total))
    return unsupported;
  *bytes = total;
  return success;
}

// The plan size and scratch size of one child of a top node.
Status child_sizes(int64_t* plan, int64_t* scratch, const Batch& batch, const Child& child) {
  // These two kinds run a single base node over the batch, so neither the child's count nor the
  // layout enters the figure; only the length has to have a base rule.
  if (child.kind == ChildKind::adjacent || child.kind == ChildKind::contiguous) {
    *scratch = 0;
    return base_mem(plan, batch.n);
  }
  if (batch.in_place) {
    // One extent, stride and distance serve both sides in place, so the input figures alone are
    // passed.
    if (in_place_mem(plan, batch.n, batch.in_extent, batch.istride, batch.idist, child.count) !=
        success)
      return unsupported;
    return in_place_compute_mem(scratch, batch.n, batch.in_extent, batch.istride, batch.idist,
                                child.count);
  }
  if (out_of_place_mem(plan, batch.n, batch.in_extent, batch.istride, batch.idist, child.count,
                       batch.out_extent, batch.ostride, batch.odist) != success)
    return unsupported;
  return out_of_place_compute_mem(scratch, batch.n, batch.in_extent, batch.istride, batch.idist,
                                  child.count, batch.out_extent, batch.ostride, batch.odist);
}

}  // namespace

Status base_mem(int64_t* bytes, int64_t n) {
  if (base_rule(n) == 0) return unsupported;
  *bytes = 2 * block;
  return success;
}

Status twiddle_mem(int64_t* bytes, int64_t radix, int64_t rows) {
  const int64_t rule = radix_rule(radix);
  // A negative row count would pass the products below and shrink the plan figure; zero rows are
  // accepted and cost just the two fixed blocks.
  if (rule == 0 || rows < 0) return unsupported;
  int64_t row_bytes, copy, total;
  // Each copy is rounded to whole blocks before it is multiplied by the number of copies, not
  // after. With radix 4 and 16 rows one copy is 16 * 96 = 1536 bytes before rounding.
  if (!multiply(rows, 32 * (radix - 1), &row_bytes) || !round_to_blocks(row_bytes, &copy))
    return unsupported;
  if (!multiply(copy, twiddle_copies(radix), &total) || !add(total, 2 * block, &total))
    return unsupported;
  *bytes = total;
  return success;
}

Status in_place_mem(int64_t* bytes, int64_t n, int64_t extent, int64_t stride, int64_t dist,
                    int64_t count) {
  Split split;
  if (split_in_place(&split, n, extent, stride, dist, count) != success) return unsupported;
  if (split.rule <= 19) {
    *bytes = 4 * block;
    return success;
  }
  return split_mem(bytes, split);
}

Status in_place_compute_mem(int64_t* bytes, int64_t n, int64_t extent, int64_t stride, int64_t dist,
                            int64_t count) {
  Split split;
  if (split_in_place(&split, n, extent, stride, dist, count) != success) return unsupported;
  if (split.rule <= 19) {
    *bytes = 0;
    return success;
  }
  // Scratch is the rounded copy of this node's extent plus whatever the sub-problem asks for,
  // since both are live at once. At 16 bytes an element an extent of 10 needs 160 bytes before
  // rounding.
  int64_t sub, copy_bytes, copy, total;
  if (out_of_place_compute_mem(&sub, split.n, split.in_extent, split.in_stride, split.in_dist,
                               split.count, split.out_extent, split.out_stride,
                               split.out_dist) != success)
    return unsupported;
  // The split computes hold a copy of the whole extent while the
  // sub-problem runs.
  if (extent < 0 || !multiply(16, extent, &copy_bytes) || !round_to_blocks(copy_bytes, &copy) ||
      !add(copy, std::max<int64_t>(0, sub), &total))
    return unsupported;
  *bytes = total;
  return success;
}

Status out_of_place_mem(int64_t* bytes, int64_t n, int64_t in_extent, int64_t in_stride,
                        int64_t in_dist, int64_t count, int64_t out_extent, int64_t out_stride,
                        int64_t out_dist) {
  Split split;
  if (split_out_of_place(&split, n, in_extent, in_stride, in_dist, count, out_extent, out_stride,
                         out_dist) != success)
    return unsupported;
  if (split.rule <= 19) {
    *bytes = 4 * block;
    return success;
  }
  return split_mem(bytes, split);
}

Status out_of_place_compute_mem(int64_t* bytes, int64_t n, int64_t in_extent, int64_t in_stride,
                                int64_t in_dist, int64_t count, int64_t out_extent,
                                int64_t out_stride, int64_t out_dist) {
  Split split;
  if (split_out_of_place(&split, n, in_extent, in_stride, in_dist, count, out_extent, out_stride,
                         out_dist) != success)
    return unsupported;
  if (split.rule <= 19) {
    *bytes = 0;
    return success;
  }
  int64_t twiddle_plan, sub;
  // Only the status counts here: a radix or row count without a twiddle plan must refuse the
  // compute size as it refuses the plan size.
  if (twiddle_mem(&twiddle_plan, split.radix, split.rows) != success) return unsupported;
  // Leaves answer 0 and each level hands that up, so a successful walk ends at 0; its use is to
  // refuse any length that fails further down.
  if (out_of_place_compute_mem(&sub, split.n, split.in_extent, split.in_stride, split.in_dist,
                               split.count, split.out_extent, split.out_stride,
                               split.out_dist) != success)
    return unsupported;
  // No node of an out-of-place tree takes scratch; twiddle nodes need none.
  *bytes = std::max<int64_t>(0, sub);
  return success;
}

Status layout_extent(int64_t* extent, int64_t n, int64_t howmany, int64_t distance,
                     int64_t stride) {
  int64_t d, s, formula, range = 0;
  if (!magnitude(distance, &d) || !magnitude(stride, &s)) return unsupported;
  // The formula takes the larger step times its own count. With n 4, howmany 3, distance 4 and
  // stride 3 it gives 12, but the last point touched is 2 * 4 + 3 * 3 = 17, so the range of 18
  // wins below.
  if (!(s < d ? multiply(howmany, d, &formula) : multiply(n, s, &formula))) return unsupported;
  // An empty batch or a zero length touches nothing, and the range stays 0, which also keeps the
  // extent from falling below zero.
  if (howmany >= 1 && n >= 1) {
    int64_t across, along;
    if (!multiply(howmany - 1, d, &across) || !multiply(n - 1, s, &along) ||
        !add(across, along, &range) || !add(range, 1, &range))
      return unsupported;
  }
  *extent = std::max(formula, range);
  return success;
}

Status describe(Batch* batch) {
  // This must come before the rule choice and children_of, which divides by nparts.
  if (batch->threaded && batch->nparts < 1) return unsupported;
  const int64_t transforms = batch->howmany;
  if (layout_extent(&batch->in_extent, batch->n, transforms, batch->idist, batch->istride) !=
          success ||
      layout_extent(&batch->out_extent, batch->n, transforms, batch->odist, batch->ostride) !=
          success)
    return unsupported;
  // A whole batch is judged by length and layout alone; the threaded choices also depend on
  // howmany and nparts, because these set the size of each part.
  if (!batch->threaded)
    batch->rule =
        whole_batch_rule(batch->n, batch->idist, batch->odist, batch->istride, batch->ostride);
  else if (batch->in_place)
    batch->rule = threaded_in_place_rule(batch->n, batch->idist, batch->istride, batch->howmany,
                                         batch->nparts);
  else
    batch->rule = threaded_out_of_place_rule(batch->n, batch->idist, batch->odist, batch->istride,
                                             batch->ostride, batch->howmany, batch->nparts);
  return success;
}

int children_of(const Batch& batch, Child* children) {
  if (!batch.threaded) {
    const ChildKind aligned = batch.rule == 1   ? ChildKind::adjacent
                              : batch.rule == 2 ? ChildKind::contiguous
                                                : ChildKind::general_aligned;
    children[0] = {aligned, batch.howmany};
    // The misaligned child is of the general kind whatever the rule says, so the rule steers only
    // the aligned one.
    children[1] = {ChildKind::general_misaligned, batch.howmany};
    return 2;
  }
  const ChildKind kinds[] = {ChildKind::adjacent, ChildKind::contiguous,
                             ChildKind::general_aligned};
  // The last part takes the remainder on top of a full share: 10 transforms in 4 parts give full 2
  // and last 4, that is 2 + 2 + 2 + 4. With 3 transforms in 4 parts, full is 0 and last is 3.
  const int64_t full = batch.howmany / batch.nparts;
  const int64_t last = full + batch.howmany % batch.nparts;
  // A threaded rule from 1 to 9 packs two choices in base 3. Rule 6 gives 5 / 3 = 1, contiguous
  // for the full parts, and 5 % 3 = 2, general for the last one.
  children[0] = {kinds[(batch.rule - 1) / 3], full};
  children[1] = {kinds[(batch.rule - 1) % 3], last};
  children[2] = {ChildKind::general_misaligned, full};
  children[3] = {ChildKind::general_misaligned, last};
  return 4;
}

Status top_mem(int64_t* bytes, const Batch& batch) {
  Child children[4];
  const int count = children_of(batch, children);
  // The top node's block, its slot records and its list head; then per
  // child its one-slot array and its owner-list record.
  int64_t total = (2 + count) * block;
  // Plans add up because every child is built and stays in the buffer; the scratch figure is
  // fetched along with them but not used here.
  for (int i = 0; i < count; ++i) {
    int64_t plan, scratch;
    if (child_sizes(&plan, &scratch, batch, children[i]) != success || !add(total, plan, &total) ||
        !add(total, slot_array + list_record, &total))
      return unsupported;
  }
  *bytes = total;
  return success;
}

Status top_compute_mem(int64_t* bytes, const Batch& batch) {
  Child children[4];
  const int count = children_of(batch, children);
  // A compute call runs one child, with the scratch arena set afresh.
  int64_t most = 0;
  for (int i = 0; i < count; ++i) {
    int64_t plan, scratch;
    if (child_sizes(&plan, &scratch, batch, children[i]) != success) return unsupported;
    // The largest child decides, not the sum: needs of 0 and 640 bytes give 640.
    most = std::max(most, scratch);
  }
  *bytes = most;
  return success;
}

Status plan_buffer_bytes(int64_t* bytes, const Batch& batch) {
  int64_t tree, total;
  // arena_offset covers the bytes in front of the arena, where Init keeps the arena word and the
  // mark.
  if (top_mem(&tree, batch) != success || !add(arena_offset, tree, &total)) return unsupported;
  if (!batch.threaded) {
    // The whole-batch flavours take their scratch from the plan's arena.
    int64_t scratch;
    if (top_compute_mem(&scratch, batch) != success || !add(total, scratch, &total))
      return unsupported;
  }
  *bytes = total;
  return success;
}

Status thread_buffer_bytes(int64_t* bytes, const Batch& batch) {
  int64_t scratch, total;
  // A threaded plan leaves scratch out of its own buffer, so each thread's buffer has room for the
  // hungriest child plus the same lead of arena_offset bytes.
  if (top_compute_mem(&scratch, batch) != success || !add(arena_offset, scratch, &total))
    return unsupported;
  *bytes = total;
  return success;
}

}  // namespace NXR_BUILD_NS::batch
