// The descriptor's method table of one build: the accessors behind the
// configuration parameters that are not plain integer settings (strides,
// lengths, name, scales, distances, counts, thread limit) and the copy of
// a record. Methods check nothing a caller could have got wrong: the
// descriptor functions and commit do.
#include <algorithm>
#include <cstring>

#include "dft/interface/build_interface.h"
#include "service/memory.h"
#include "service/service.h"

namespace NXR_BUILD_NS::dfti {

// The slot is read once into a local, so the null test and the call see the same pointer even
// while another thread fills the table. A missing table or an empty slot falls back to the
// library's own function. Commit uses the answer when no thread limit is set.
int hook_max_threads(const dfti_descriptor* d) {
  const nxrapi_entries* hooks = d->threading;
  const auto hook = hooks ? hook_slot(hooks->getMaxThreadsDFT) : nullptr;
  return hook ? hook() : getMaxThreadsDFT();
}

int hook_dynamic(const dfti_descriptor* d) {
  const nxrapi_entries* hooks = d->threading;
  const auto hook = hooks ? hook_slot(hooks->getDynamic) : nullptr;
  return hook ? hook() : getDynamic();
}

int hook_is_sequential(const dfti_descriptor* d) {
  const nxrapi_entries* hooks = d->threading;
  const auto hook = hooks ? hook_slot(hooks->isSequentialNXR) : nullptr;
  return hook ? hook() : isSequentialNXR();
}

namespace {

// sizeof does not evaluate its operand, so no descriptor is built; the value is 10.
constexpr size_t name_size = sizeof(dfti_descriptor{}.name);
constexpr int32_t record_alignment = 16;

// out needs one element more than there are dimensions: the offset, then a stride for each. A
// two-dimensional descriptor fills three. The strides come from the configured list, not the one
// commit normalises.
int getInputStrides(dfti_descriptor* d, long* out) {
  out[0] = d->input_offset;
  for (int i = 0; i < d->lengths.count; ++i) out[i + 1] = d->lengths.items[i].is;
  return 0;
}

int getOutputStrides(dfti_descriptor* d, long* out) {
  out[0] = d->output_offset;
  for (int i = 0; i < d->lengths.count; ++i) out[i + 1] = d->lengths.items[i].os;
  return 0;
}

int setInputStrides(dfti_descriptor* d, const long* in) {
  // Runs before the layout changes, because the plan was built for the old strides. It runs even
  // when the new values equal the old.
  d->uncommit(d);
  d->input_offset = in[0];
  for (int i = 0; i < d->lengths.count; ++i) d->lengths.items[i].is = in[i + 1];
  return 0;
}

int setOutputStrides(dfti_descriptor* d, const long* in) {
  d->uncommit(d);
  d->output_offset = in[0];
  for (int i = 0; i < d->lengths.count; ++i) d->lengths.items[i].os = in[i + 1];
  return 0;
}

// No offset slot here: out[0] is already the first dimension's length.
int getLengths(dfti_descriptor* d, long* out) {
  for (int i = 0; i < d->lengths.count; ++i) out[i] = d->lengths.items[i].n;
  return 0;
}

int getDescriptorName(dfti_descriptor* d, char* out, size_t length) {
  // Adds no terminator: a length of 64 copies 10 bytes and leaves the other 54 of out as they
  // were.
  std::memcpy(out, d->name, std::min(length, name_size));
  return 0;
}

int setDescriptorName(dfti_descriptor* d, const char* text, size_t length, int fill) {
  // The cap also keeps name_size - kept from wrapping below. Three bytes of text leave seven to
  // fill.
  const size_t kept = std::min(length, name_size);
  std::memcpy(d->name, text, kept);
  std::memset(d->name + kept, fill, name_size - kept);
  return 0;
}

int getScale(dfti_descriptor* d, double* out, int parameter) {
  if (parameter == DFTI_CFG_FORWARD_SCALE)
    *out = d->forward_scale;
  else if (parameter == DFTI_CFG_BACKWARD_SCALE)
    *out = d->backward_scale;
  else
    return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  return 0;
}

int setScale(dfti_descriptor* d, int parameter, double value) {
  double* scale = parameter == DFTI_CFG_FORWARD_SCALE    ? &d->forward_scale
                  : parameter == DFTI_CFG_BACKWARD_SCALE ? &d->backward_scale
                                                         : nullptr;
  // An unknown parameter is refused before the plan is dropped or anything is stored.
  if (!scale) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  // Equal values keep the plan; a NaN on either side never compares equal.
  if (!(value == *scale)) d->uncommit(d);
  *scale = value;
  return 0;
}

// Copies the configuration and the committed lists, but not the plan: compute entries, backend
// block, bound routes and commit status keep the allocation's zeros, so the copy needs a commit of
// its own. With the committed lists in place, static_dt_commit can serve as that commit.
int copy_node(dfti_descriptor* d, dfti_descriptor** out) {
  auto* copy =
      static_cast<dfti_descriptor*>(nxr_serv_calloc(1, sizeof(dfti_descriptor), record_alignment));
  if (!copy) return DFTI_STATUS_OUT_OF_MEMORY;
  copy->uncommit = d->uncommit;
  copy->destroy = d->destroy;
  copy->methods = d->methods;
  copy->threading = d->threading;
  copy->precision = d->precision;
  copy->forward_domain = d->forward_domain;
  copy->backend_list = d->backend_list;
  copy->rank = d->rank;
  // Each list is duplicated because a descriptor owns its items. The first failure stops the
  // chain, and lists not reached stay zeroed for static_destroy. Mode 0 is also what commit passes
  // when the output strides apply.
  if (NXR_DFT(Iotensor_copy)(&copy->lengths, &d->lengths, 0) != 0 ||
      NXR_DFT(Iotensor_copy)(&copy->batch, &d->batch, 0) != 0 ||
      NXR_DFT(Iotensor_copy)(&copy->committed_lengths, &d->committed_lengths, 0) != 0 ||
      NXR_DFT(Iotensor_copy)(&copy->committed_batch, &d->committed_batch, 0) != 0) {
    static_destroy(copy);
    return DFTI_STATUS_OUT_OF_MEMORY;
  }
  copy->committed_rank = d->committed_rank;
  copy->ordering = d->ordering;
  copy->option_flags = d->option_flags;
  copy->input_offset = d->input_offset;
  copy->output_offset = d->output_offset;
  copy->number_of_transforms = d->number_of_transforms;
  copy->input_distance = d->input_distance;
  copy->output_distance = d->output_distance;
  copy->data_pointer_count = d->data_pointer_count;
  // Without the magic, valid_descriptor would refuse the copy.
  copy->magic = d->magic;
  // The limit is copied but thread_count is not, since commit derives it again.
  copy->thread_limit = d->thread_limit;
  copy->user_threads = d->user_threads;
  copy->complex_storage = d->complex_storage;
  copy->real_storage = d->real_storage;
  copy->conjugate_even_storage = d->conjugate_even_storage;
  copy->packed_format = d->packed_format;
  copy->placement = d->placement;
  copy->transpose = d->transpose;
  copy->workspace = d->workspace;
  copy->forward_scale = d->forward_scale;
  copy->backward_scale = d->backward_scale;
  *out = copy;
  return 0;
}

// Reads the batch item, which keeps the caller's setting; commit overwrites d->input_distance with
// the normalised value. The batch must hold its one item.
int getInputDistance(dfti_descriptor* d, long* out) {
  *out = d->batch.items[0].is;
  return 0;
}

int getOutputDistance(dfti_descriptor* d, long* out) {
  *out = d->batch.items[0].os;
  return 0;
}

int getNumberOfTransforms(dfti_descriptor* d, long* out) {
  *out = d->batch.items[0].n;
  return 0;
}

int setInputDistance(dfti_descriptor* d, long value) {
  // Both places are written: static_dfti_commit starts from the batch item, and the field would
  // otherwise disagree with it until then.
  d->batch.items[0].is = value;
  d->input_distance = value;
  return 0;
}

int setOutputDistance(dfti_descriptor* d, long value) {
  d->batch.items[0].os = value;
  d->output_distance = value;
  return 0;
}

int setNumberOfTransforms(dfti_descriptor* d, long value) {
  d->batch.items[0].n = value;
  d->number_of_transforms = value;
  return 0;
}

int getThreadLimit(dfti_descriptor* d, long* out) {
  // Once committed, the answer is the smaller of the count fixed at commit and the present
  // maximum: 8 at commit and 4 now gives 4. Before that it is the stored limit, where 0 means none
  // was set.
  if (d->commit_status == DFTI_VAL_COMMITTED) {
    const int most = hook_max_threads(d);
    *out = d->thread_count < most ? d->thread_count : most;
  } else {
    *out = hook_is_sequential(d) ? 1 : d->thread_limit;
  }
  return 0;
}

int setThreadLimit(dfti_descriptor* d, long value) {
  if (value < 0) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  // A sequential library stores 1 whatever was asked, even for 0. Otherwise 0 is kept and makes
  // commit take the hook's maximum.
  d->thread_limit = hook_is_sequential(d) ? 1 : int32_t(value);
  return 0;
}

}  // namespace

// Filled by position, so the order must match the slots of dfti_methods. Neighbours such as
// getInputStrides and getOutputStrides share a signature, so a swapped pair would still compile.
const dfti_methods static_methods = {
    static_dfti_commit, static_dt_commit,  getInputStrides,
    getOutputStrides,   setInputStrides,   setOutputStrides,
    getLengths,         getDescriptorName, setDescriptorName,
    getScale,           setScale,          copy_node,
    getInputDistance,   getOutputDistance, getNumberOfTransforms,
    setInputDistance,   setOutputDistance, setNumberOfTransforms,
    getThreadLimit,     setThreadLimit,
};

}  // namespace NXR_BUILD_NS::dfti
