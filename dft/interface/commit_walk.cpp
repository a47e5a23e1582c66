// Commit: normalise the configuration once into the committed dimension and
// batch lists, then offer it to the kind's backends in list order. The first
// backend that accepts owns the descriptor; the library decides nothing
// about how a transform is computed beyond that order.
#include "dft/interface/build_interface.h"

namespace NXR_BUILD_NS::dfti {
namespace {

// An in-place real transform whose conjugate-even side holds complex
// elements shares its array between a real and a complex view: one side's
// offsets, strides and distances must be exactly twice the other's.
bool real_inplace_layout_pairs(const dfti_descriptor* d) {
  if (d->placement == DFTI_VAL_NOT_INPLACE || d->forward_domain != DFTI_VAL_REAL ||
      d->conjugate_even_storage != DFTI_VAL_COMPLEX_COMPLEX || d->input_stride != 1 ||
      d->output_stride != 1)
    return true;
  bool output_twice = 2 * d->input_offset == d->output_offset;
  bool input_twice = d->input_offset == 2 * d->output_offset;
  for (int i = 1; i < d->committed_lengths.count; ++i) {
    const iotensor_item& item = d->committed_lengths.items[i];
    output_twice = output_twice && 2 * item.is == item.os;
    input_twice = input_twice && item.is == 2 * item.os;
  }
  if (d->number_of_transforms > 1) {
    output_twice = output_twice && 2 * d->input_distance == d->output_distance;
    input_twice = input_twice && d->input_distance == 2 * d->output_distance;
  }
  return output_twice || input_twice;
}

// Offers the descriptor to each backend of its list. Only the last answer
// counts when none accepts: a decline of the last record means nobody could
// serve the configuration.
int walk_backends(dfti_descriptor* d) {
  int status = dfti_backend_declines;
  if (d->backend_list)
    for (const bkd_record* const* entry = d->backend_list; *entry; ++entry) {
      status = (*entry)->commit(*entry, d);
      if (status == 0) return 0;
    }
  return status == dfti_backend_declines ? DFTI_STATUS_INCONSISTENT_CONFIGURATION : status;
}

// Everything commit does once the committed lists are in place.
int commit_committed_lists(dfti_descriptor* d) {
  d->node_forward_scale = d->forward_scale;
  d->node_backward_scale = d->backward_scale;
  d->node_forward_scale_f = float(d->forward_scale);
  d->node_backward_scale_f = float(d->backward_scale);

  // Lists that inner descriptors receive filled by their backend may be
  // empty: an empty dimension list is one point, an empty batch one
  // transform.
  const iotensor_item dimension =
      d->committed_lengths.count > 0 ? d->committed_lengths.items[0] : iotensor_item{1, 1, 1};
  const iotensor_item transforms =
      d->committed_batch.count > 0 ? d->committed_batch.items[0] : iotensor_item{1, 0, 0};
  d->length = dimension.n;
  d->input_stride = dimension.is;
  d->output_stride = dimension.os;
  d->committed_rank = d->committed_lengths.count;
  d->number_of_transforms = transforms.n;
  d->input_distance = transforms.is;
  d->output_distance = transforms.os;

  if (!real_inplace_layout_pairs(d)) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;

  d->thread_count = d->thread_limit != 0 ? d->thread_limit : hook_max_threads(d);
  d->dynamic = hook_dynamic(d);
  return walk_backends(d);
}

}  // namespace

int static_dfti_commit(dfti_descriptor* d) {
  // In place, a complex transform writes where it reads: the output strides
  // and distances the caller set do not apply.
  const int mode =
      d->placement == DFTI_VAL_INPLACE && d->forward_domain == DFTI_VAL_COMPLEX ? 1 : 0;
  if (NXR_DFT(Iotensor_copy)(&d->committed_lengths, &d->lengths, mode) != 0 ||
      NXR_DFT(Iotensor_copy)(&d->committed_batch, &d->batch, mode) != 0)
    return DFTI_STATUS_OUT_OF_MEMORY;
  // Complex dimensions may be visited in any order, so the smallest stride
  // goes first and unit lengths vanish; a real transform's first dimension
  // is the one that is halved, so its order stays.
  if (d->forward_domain == DFTI_VAL_COMPLEX) {
    NXR_DFT(Iotensor_sort)(&d->committed_lengths);
    NXR_DFT(Iotensor_remove1)(&d->committed_lengths);
    NXR_DFT(Iotensor_sort)(&d->committed_batch);
    NXR_DFT(Iotensor_remove1)(&d->committed_batch);
    NXR_DFT(Iotensor_compress)(&d->committed_batch);
  }
  return commit_committed_lists(d);
}

int static_dt_commit(dfti_descriptor* d) { return commit_committed_lists(d); }

}  // namespace NXR_BUILD_NS::dfti
