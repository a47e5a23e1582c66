// Split-storage transforms of two or more dimensions, any batch: one child
// descriptor per dimension, each transforming its dimension over a batch
// made of every other dimension and the parent's batch. The first child
// reads the input and writes the output (and applies the scale); the others
// work in place on the output, so no data are copied beyond what the
// one-dimensional split backend's grouping does.
#include "dft/backends/split_children.h"
#include "dft/interface/backend_records.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::as2s_n_m {
namespace {

// Commit builds one child per dimension and installs the in-place or the out-of-place routine by
// the descriptor's placement. Compute then advances the caller's pointers by the offsets and runs
// the children in index order, stopping at the first nonzero status. The plan hangs on
// backend_block and can outlive a recommit, since commit allocates only what is not there yet.
// Detach hands it to release, which destroys the children before the array that holds them.
struct split_nd_plan {
  int32_t count;
  dfti_descriptor** children;
};

void release(split_nd_plan* plan) {
  if (plan->children != nullptr) {
    // After a commit that failed midway, the slots it had not reached are still null from the
    // zeroed allocation, and they are passed on as they are.
    for (int32_t i = 0; i < plan->count; ++i) destroy_child(plan->children[i]);
    nxr_serv_free(plan->children);
  }
  nxr_serv_free(plan);
}

// The child of dimension `index`: its own dimension as its length, every
// other dimension and the parent's batch as its batch.
int configure(dfti_descriptor* child, const dfti_descriptor* parent, int index) {
  inherit(child, parent);
  const bool first = index == 0;
  // The factor must enter once: a scale of 0.5 applied by each of three children would come out as
  // 0.125.
  child->forward_scale = first ? parent->forward_scale : 1.0;
  child->backward_scale = first ? parent->backward_scale : 1.0;
  const bool reads_input = first && parent->placement != DFTI_VAL_INPLACE;
  child->placement = reads_input ? DFTI_VAL_NOT_INPLACE : DFTI_VAL_INPLACE;

  iotensor_item dimension = parent->committed_lengths.items[index];
  // A child working in place finds its data in the output layout, so the output stride serves for
  // both sides.
  if (!reads_input) dimension.is = dimension.os;
  const Iotensor own{1, &dimension};
  if (NXR_DFT(Iotensor_copy)(&child->committed_lengths, &own, 0) != 0)
    return DFTI_STATUS_OUT_OF_MEMORY;
  Iotensor& batch = child->committed_batch;
  if (NXR_DFT(Iotensor_join)(&batch, &parent->committed_lengths, &parent->committed_batch) != 0)
    return DFTI_STATUS_OUT_OF_MEMORY;
  // The join puts the lengths first, so items[index] is the child's own dimension. For lengths 4 x
  // 6 x 8, batch 10 and index 1, this turns 4, 6, 8, 10 into 4, 1, 8, 10: 320 transforms of length
  // 6.
  batch.items[index].n = 1;
  NXR_DFT(Iotensor_remove1)(&batch);
  // Strides are settled before the sort and the compression, so that both see the layout the child
  // will use.
  if (!reads_input)
    for (int32_t i = 0; i < batch.count; ++i) batch.items[i].is = batch.items[i].os;
  NXR_DFT(Iotensor_sort)(&batch);
  NXR_DFT(Iotensor_compress)(&batch);
  return child->methods->dt_commit(child);
}

template <bool forward>
int slot_call(dfti_descriptor* child, void* a, void* b, void* c, void* e) {
  return (forward ? child->compute_forward : child->compute_backward)(child, a, b, c, e);
}

template <bool forward>
int compute_out_of_place(dfti_descriptor* d, void* in_re, void* in_im, void* out_re,
                         void* out_im) {
  const auto* plan = static_cast<const split_nd_plan*>(d->backend_block);
  if (plan == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
  const int64_t bytes = split_element(d);
  in_re = advanced(in_re, d->input_offset, bytes);
  in_im = advanced(in_im, d->input_offset, bytes);
  out_re = advanced(out_re, d->output_offset, bytes);
  out_im = advanced(out_im, d->output_offset, bytes);
  int status = slot_call<forward>(plan->children[0], in_re, in_im, out_re, out_im);
  // The remaining children take the output as their only array pair; a failure here leaves it
  // partly transformed.
  for (int32_t i = 1; status == 0 && i < plan->count; ++i)
    status = slot_call<forward>(plan->children[i], out_re, out_im, nullptr, nullptr);
  return status;
}

template <bool forward>
int compute_in_place(dfti_descriptor* d, void* re, void* im, void*, void*) {
  const auto* plan = static_cast<const split_nd_plan*>(d->backend_block);
  if (plan == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
  const int64_t bytes = split_element(d);
  re = advanced(re, d->input_offset, bytes);
  im = advanced(im, d->input_offset, bytes);
  int status = 0;
  // Child 0 needs no special call here, because configure made it in place too.
  for (int32_t i = 0; status == 0 && i < plan->count; ++i)
    status = slot_call<forward>(plan->children[i], re, im, nullptr, nullptr);
  return status;
}

int commit(const bkd_record* record, dfti_descriptor* d) {
  // Declining comes before take_over, so a descriptor this backend does not serve is left
  // unchanged.
  if (!split_storage(d) || d->committed_lengths.count < 2) return dfti_backend_declines;
  take_over(d, record, earlier_plan::reuse);
  // The slots stay empty until install at the end, so a commit that fails below leaves no routine
  // pointing at a half-built plan.
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  auto* plan = static_cast<split_nd_plan*>(d->backend_block);
  if (plan == nullptr) {
    plan = static_cast<split_nd_plan*>(nxr_serv_calloc(1, sizeof(split_nd_plan), 16));
    if (plan == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    // Attached at once: the error returns below free nothing and leave the partial plan here for a
    // later commit or detach.
    d->backend_block = plan;
  }
  const int32_t count = d->committed_lengths.count;
  if (plan->children == nullptr) {
    plan->children =
        static_cast<dfti_descriptor**>(nxr_serv_calloc(uint64_t(count), sizeof(void*), 16));
    if (plan->children == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    plan->count = count;
  }
  for (int32_t i = 0; i < count; ++i) {
    int status = make_child(&plan->children[i], d, d->committed_lengths.items[i].n);
    if (status == 0) status = configure(plan->children[i], d, i);
    if (status != 0) return status;
  }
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
}  // namespace NXR_BUILD_NS::backend::as2s_n_m

extern "C" {
const bkd_record NXR_DFT(bkd_as2s_n_m) = {NXR_BUILD_NS::backend::as2s_n_m::commit,
                                          NXR_BUILD_NS::backend::as2s_n_m::detach};
}
