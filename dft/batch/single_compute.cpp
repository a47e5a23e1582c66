// The computes of the single-precision batch engine: the in-place and the
// out-of-place general node and the twiddle nodes of their splits. A
// compute switches on its node's rule and calls its children by kind;
// nothing is dispatched through stored pointers. The base-size kernels and
// the twiddle passes are generated (family batchsingle, dft/batch/
// single_lanes.h): one body per size and direction, so the general nodes
// in and out of place, and a twiddle row of ones and the kernel, agree
// bit for bit.
//
// The twiddle computes find a row's factors through the layout
// description the planner wrote the table from: it gives each block's
// start and row step, and the pass reads nothing else of it.
//
// An in-place split mirrors one transform at a time into a scratch block
// of span elements: data position p of a transform whose lowest touched
// position is b lives at p − b of the block. A span of at least one
// transform's touched range, (n − 1)·|stride| + 1, therefore holds every
// layout, negative strides and transforms that interleave included. Where
// the sub-problem is a single kernel, the block holds its transforms
// densely instead (n ≤ span elements), as general_in_compute explains.
#include <algorithm>

#include "dft/batch/single_kernels.h"
#include "dft/batch/single_model.h"

namespace NXR_BUILD_NS::batch::single {
namespace {

template <Direction D>
const kernels::Table& table() {
  return D == Direction::inverse ? kernels::inverse : kernels::forward;
}

// The twiddle pass of a split: for every row l, the r points l + k·m
// times their table factors, then the radix-r butterfly. Reads through the
// node's in_ steps from src and writes through its out_ steps to dst.
// Where a block's factors start depends on the node alone, so a split
// finds them once for all its transforms.
template <Direction D>
class TwiddlePass {
 public:
  explicit TwiddlePass(const Node* node) : node_(node) {
    const RowLayout layout = row_layout<D>(node->ops->kind, node->radix);
    // A pass finds a block's slots from its first leg's entry, one after
    // another: only those legs are handed over.
    for (int b = 0; b < layout.blocks; ++b) {
      const PairList& part = layout.block[b];
      const int k = part.slots[0][0];
      legs_[k] = node->table + block_offset(layout, b, node->rows) / 4;
      steps_[k] = part.pairs * 8;
    }
  }
  void operator()(Complex* dst, const Complex* src, int64_t in_offset, int64_t out_offset) const {
    from(dst, src + in_offset, node_->in_leg, node_->in_row, out_offset);
  }
  // The same rows read through other steps.
  void from(Complex* dst, const Complex* src, int64_t in_leg, int64_t in_row,
            int64_t out_offset) const {
    table<D>().pass[node_->radix](src, in_leg, in_row, dst + out_offset, node_->out_leg,
                                  node_->out_row, node_->rows, legs_, steps_);
  }

 private:
  const Node* node_;
  const float* legs_[kernels::longest];
  int64_t steps_[kernels::longest];
};

struct SplitParts {
  const Node* twiddle;
  const Node* sub;
  int64_t radix;
};
bool split_of(const Node* node, SplitParts* parts) {
  const Node* split = first_of(node->first);
  if (split == nullptr || split->rule != 1) return false;
  parts->twiddle = first_of(split->first);
  parts->sub = first_of(split->second);
  parts->radix = split->radix;
  return parts->twiddle != nullptr && parts->sub != nullptr && parts->twiddle->rule >= 1;
}

}  // namespace

template <Direction D>
Status general_out_compute(const Node* node, Complex* dst, const Complex* src, nxrgArena* arena,
                           int64_t in_offset, int64_t count, int64_t out_offset) {
  if (node->rule >= 1 && node->rule <= 20) {
    table<D>().kernel[node->n](src + in_offset, node->in_stride, node->in_distance,
                               dst + out_offset, node->out_stride, node->out_distance, count);
    return success;
  }
  SplitParts parts;
  if (node->rule != 21 || !split_of(node, &parts)) return unsupported;
  const TwiddlePass<D> pass(parts.twiddle);
  const Node* sub = parts.sub;
  if (sub->rule >= 1 && sub->rule <= 20) {
    // A sub-problem that is one kernel is called here directly: through
    // the recursion each transform paid a call, the rule tests and the
    // table lookups again, about 2 % of a 100-point transform.
    const kernels::Kernel kernel = table<D>().kernel[sub->n];
    const int64_t in_distance = node->in_distance, out_distance = node->out_distance;
    const Complex* in = src + in_offset;
    for (int64_t t = 0, out_at = out_offset; t < count; ++t, in += in_distance,
                 out_at += out_distance) {
      kernel(in, sub->in_stride, sub->in_distance, dst + out_at, sub->out_stride,
             sub->out_distance, parts.radix);
      pass(dst, dst, out_at, out_at);
    }
    return success;
  }
  for (int64_t t = 0; t < count; ++t) {
    const int64_t in_at = in_offset + t * node->in_distance;
    const int64_t out_at = out_offset + t * node->out_distance;
    if (const Status status =
            general_out_compute<D>(parts.sub, dst, src, arena, in_at, parts.radix, out_at))
      return status;
    pass(dst, dst, out_at, out_at);
  }
  return success;
}

template <Direction D>
Status general_in_compute(const Node* node, Complex* data, nxrgArena* arena, int64_t offset,
                          int64_t count) {
  if (node->rule >= 1 && node->rule <= 20) {
    Complex* at = data + offset;
    table<D>().kernel[node->n](at, node->in_stride, node->in_distance, at, node->in_stride,
                               node->in_distance, count);
    return success;
  }
  SplitParts parts;
  if (node->rule != 21 || !split_of(node, &parts)) return unsupported;
  const int64_t bytes = round_up(8 * node->in_span, block);
  const int64_t reach = std::min<int64_t>(0, (node->n - 1) * node->in_stride);
  const TwiddlePass<D> pass(parts.twiddle);
  // A sub-problem that is one kernel writes its r transforms into the
  // block densely, transform j from j·m, and the pass reads them back
  // through those steps, instead of mirroring the data's positions: with
  // transforms points apart (adjacent layouts) a mirrored transform
  // touched a line of the block per point, about 8 times the block's bytes,
  // and its kernel stored each point alone. Only the block's positions
  // change: the values, and so the bits, are the same.
  const Node* sub = parts.sub;
  const Node* twiddle = parts.twiddle;
  if (sub->rule >= 1 && sub->rule <= 20 && twiddle->rows == sub->n &&
      twiddle->in_row == sub->out_stride && twiddle->in_leg == sub->out_distance) {
    auto* copy = static_cast<Complex*>(nxr_dft_sv3_nxrgArenaMalloc(arena, bytes));
    for (int64_t t = 0; t < count; ++t) {
      const int64_t at = offset + t * node->in_distance;
      table<D>().kernel[sub->n](data + at, sub->in_stride, sub->in_distance, copy, 1, sub->n,
                                parts.radix);
      pass.from(data, copy, sub->n, 1, at);
    }
    nxr_dft_sv3_nxrgArenaFree(arena, copy, bytes);
    return success;
  }
  for (int64_t t = 0; t < count; ++t) {
    const int64_t at = offset + t * node->in_distance;
    const int64_t mirrored = at - (at + reach);
    auto* copy = static_cast<Complex*>(nxr_dft_sv3_nxrgArenaMalloc(arena, bytes));
    const Status status =
        general_out_compute<D>(parts.sub, copy, data, arena, at, parts.radix, mirrored);
    if (status == success) pass(data, copy, mirrored, at);
    nxr_dft_sv3_nxrgArenaFree(arena, copy, bytes);
    if (status != success) return status;
  }
  return success;
}

template Status general_out_compute<Direction::inverse>(const Node*, Complex*, const Complex*,
                                                        nxrgArena*, int64_t, int64_t, int64_t);
template Status general_out_compute<Direction::forward>(const Node*, Complex*, const Complex*,
                                                        nxrgArena*, int64_t, int64_t, int64_t);
template Status general_in_compute<Direction::inverse>(const Node*, Complex*, nxrgArena*, int64_t,
                                                       int64_t);
template Status general_in_compute<Direction::forward>(const Node*, Complex*, nxrgArena*, int64_t,
                                                       int64_t);

}  // namespace NXR_BUILD_NS::batch::single
