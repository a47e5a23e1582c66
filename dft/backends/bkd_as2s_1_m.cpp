// Split-storage one-dimensional transforms with two or more batch
// dimensions that do not merge: one child carries every batch dimension
// but the outermost, which the compute loops. A child left with several
// batch dimensions comes back here, so any depth of batch is served.
#include "dft/backends/split_children.h"
#include "dft/interface/backend_records.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::as2s_1_m {
namespace {

// Kept in the descriptor's backend_block, which owns it. Both distances count elements, not bytes.
struct split_batch_plan {
  int64_t outer_count;
  int64_t outer_input_distance;
  int64_t outer_output_distance;
  // Owned by the plan and destroyed with it in release.
  dfti_descriptor* child;
};

// The child goes first, since its only pointer here lives in the plan.
void release(split_batch_plan* plan) {
  destroy_child(plan->child);
  nxr_serv_free(plan);
}

// Runs the child once per outer batch item. The first nonzero status ends the loop, leaving the
// items already done in the output.
template <bool forward>
int compute_out_of_place(dfti_descriptor* d, void* in_re, void* in_im, void* out_re,
                         void* out_im) {
  const auto* plan = static_cast<const split_batch_plan*>(d->backend_block);
  if (plan == nullptr || plan->child == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
  dfti_descriptor* child = plan->child;
  const compute_fn slot = forward ? child->compute_forward : child->compute_backward;
  const int64_t bytes = split_element(d);
  const int64_t in_first = d->input_offset, out_first = d->output_offset;
  for (int64_t i = 0; i < plan->outer_count; ++i) {
    // With input offset 5 and outer distance 100, successive items start at elements 5, 105, 205.
    // Real and imaginary arrays share the same position.
    const int64_t in_at = in_first + i * plan->outer_input_distance;
    const int64_t out_at = out_first + i * plan->outer_output_distance;
    const int status = slot(child, advanced(in_re, in_at, bytes), advanced(in_im, in_at, bytes),
                            advanced(out_re, out_at, bytes), advanced(out_im, out_at, bytes));
    if (status != 0) return status;
  }
  return 0;
}

// Two arrays serve as both input and output, so the last two slots are ignored and the input
// offset and distance place both.
template <bool forward>
int compute_in_place(dfti_descriptor* d, void* re, void* im, void*, void*) {
  const auto* plan = static_cast<const split_batch_plan*>(d->backend_block);
  if (plan == nullptr || plan->child == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
  dfti_descriptor* child = plan->child;
  const compute_fn slot = forward ? child->compute_forward : child->compute_backward;
  const int64_t bytes = split_element(d);
  for (int64_t i = 0; i < plan->outer_count; ++i) {
    const int64_t at = d->input_offset + i * plan->outer_input_distance;
    const int status =
        slot(child, advanced(re, at, bytes), advanced(im, at, bytes), nullptr, nullptr);
    if (status != 0) return status;
  }
  return 0;
}

int commit(const bkd_record* record, dfti_descriptor* d) {
  // Tested before the take-over, so a declined descriptor keeps what it held. Requiring two batch
  // dimensions also ends the nesting, as each child has one fewer.
  if (!split_storage(d) || d->committed_lengths.count != 1 || d->committed_batch.count < 2)
    return dfti_backend_declines;
  take_over(d, record, earlier_plan::reuse);
  // Cleared before the plan is changed: a failure below then leaves the descriptor uncommitted
  // instead of pointing at compute functions for a half-updated plan.
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  auto* plan = static_cast<split_batch_plan*>(d->backend_block);
  if (plan == nullptr) {
    plan = static_cast<split_batch_plan*>(nxr_serv_calloc(1, sizeof(split_batch_plan), 16));
    if (plan == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    // Attached at once, so after a later failure the block is still reachable for the next commit
    // or for detach.
    d->backend_block = plan;
  }
  // On a repeated commit that reuses the plan, plan->child already holds the earlier child.
  int status = make_child(&plan->child, d, d->committed_lengths.items[0].n);
  if (status != 0) return status;
  dfti_descriptor* child = plan->child;
  inherit(child, d);
  child->placement = d->placement;
  // The compute loops apply no scaling themselves, so the child must carry both factors.
  child->forward_scale = d->forward_scale;
  child->backward_scale = d->backward_scale;
  // The child needs its own batch list, because the trim below must not shorten the parent's.
  if (NXR_DFT(Iotensor_copy)(&child->committed_batch, &d->committed_batch, 0) != 0 ||
      NXR_DFT(Iotensor_copy)(&child->committed_lengths, &d->committed_lengths, 0) != 0)
    return DFTI_STATUS_OUT_OF_MEMORY;
  // The batch dimension of the largest input distance is looped here.
  Iotensor& batch = child->committed_batch;
  // Copied out before the count drops. A batch of {n 4, is 64} and {n 3, is 1000} leaves the first
  // to the child and loops three times, 1000 elements apart.
  const iotensor_item outer = batch.items[batch.count - 1];
  batch.count -= 1;
  plan->outer_count = outer.n;
  plan->outer_input_distance = outer.is;
  plan->outer_output_distance = outer.os;
  // Has to follow the trim, since the child plans for the batch it holds at this point.
  status = child->methods->dt_commit(child);
  if (status != 0) return status;
  if (d->placement == DFTI_VAL_INPLACE)
    install(d, compute_in_place<true>, compute_in_place<false>);
  else
    install(d, compute_out_of_place<true>, compute_out_of_place<false>);
  return 0;
}

int detach(const bkd_record* record, dfti_descriptor* d) {
  return backend::detach(record, d, release);
}

}  // namespace
}  // namespace NXR_BUILD_NS::backend::as2s_1_m

extern "C" {
const bkd_record NXR_DFT(bkd_as2s_1_m) = {NXR_BUILD_NS::backend::as2s_1_m::commit,
                                          NXR_BUILD_NS::backend::as2s_1_m::detach};
}
