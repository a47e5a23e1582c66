// What the backends that delegate to one-dimensional descriptors of the
// library (the two- and three-dimensional complex backends) share: making,
// configuring and committing such a sub-descriptor, its destruction, and
// the node-kernel adapters through which a driver that walks node kernels
// reaches a parent committed to one of these backends.
#ifndef NXR_DFT_BACKENDS_SUB_DESCRIPTORS_H
#define NXR_DFT_BACKENDS_SUB_DESCRIPTORS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/backends/backend_frame.h"
#include "dft/interface/build_interface.h"

namespace NXR_BUILD_NS::backend {

// How one sub-descriptor is laid out over the parent's data.
struct sub_layout {
  const char* name;  // ten characters at most
  int64_t length;
  int64_t input_stride, output_stride;
  int64_t transforms;
  int64_t input_distance, output_distance;
  bool in_place;
  int32_t thread_limit;
};

// Configures a created sub-descriptor as the layout says and commits it;
// the first non-zero status is answered.
inline int configure_and_commit(dfti_descriptor* s, const sub_layout& layout) {
  const dfti_methods* m = s->methods;
  const long in_strides[2] = {0, long(layout.input_stride)};
  const long out_strides[2] = {0, long(layout.output_stride)};
  // Names shorter than ten characters are blank filled here, so that no
  // caller's literal is read past its end.
  char name[10];
  const std::size_t length = strnlen(layout.name, sizeof name);
  std::memcpy(name, layout.name, length);
  std::memset(name + length, ' ', sizeof name - length);
  int status = m->setDescriptorName(s, name, sizeof name, ' ');
  if (status == 0) status = m->setInputStrides(s, in_strides);
  if (status == 0) status = m->setOutputStrides(s, out_strides);
  if (status == 0) status = m->setNumberOfTransforms(s, long(layout.transforms));
  if (status == 0) status = m->setInputDistance(s, long(layout.input_distance));
  if (status == 0) status = m->setOutputDistance(s, long(layout.output_distance));
  if (status != 0) return status;
  s->thread_limit = layout.thread_limit;
  s->placement = layout.in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
  return m->commit(s);
}

// Creates *sub (complex, the precision's creator), configures it as the
// layout says and commits it; the first non-zero status stops it and is
// answered, *sub kept for the caller's clean-up. The sub-descriptor runs
// its teams through the parent's hooks, so a parent on a real team hands
// its threads on. Scales stay 1 unless the caller passes the parent's.
inline int make_sub(dfti_descriptor** sub, const dfti_descriptor* parent, const sub_layout& layout,
                    bool with_parent_scales) {
  const long n = long(layout.length);
  int status = parent->precision == DFTI_VAL_DOUBLE ? NXR_DFT(dfti_create_dc1d)(sub, n)
                                                     : NXR_DFT(dfti_create_sc1d)(sub, n);
  if (status != 0) {
    *sub = nullptr;
    return status;
  }
  dfti_descriptor* s = *sub;
  s->threading = parent->threading;
  if (with_parent_scales) {
    s->forward_scale = parent->forward_scale;
    s->backward_scale = parent->backward_scale;
  }
  return configure_and_commit(s, layout);
}

inline void destroy_sub(dfti_descriptor*& sub) {
  if (sub != nullptr) sub->destroy(sub);
  sub = nullptr;
}

inline compute_fn slot_of(const dfti_descriptor* sub, bool forward) {
  return forward ? sub->compute_forward : sub->compute_backward;
}

// Calls of one sub-descriptor in one direction: the whole-batch pass its
// backend bound at commit when it has one (the compute slot's work without
// its entry, team and set-up, on every call of a parent's row or column
// loop), else the compute slot. A missing array takes the slot, which
// answers for it. The 512-bit builds bind no such pass and keep the slot
// alone.
struct sub_call {
  dfti_descriptor* sub;
  compute_fn slot;
  batch_pass_fn pass;
  sub_call(dfti_descriptor* s, bool forward)
      : sub(s),
        slot(slot_of(s, forward)),
        pass(build::vector_bits != 512 ? (forward ? s->pass_forward : s->pass_backward) : nullptr) {}
  int operator()(void* input, void* output) const {
    if constexpr (build::vector_bits != 512) {
      const bool in_place = sub->placement == DFTI_VAL_INPLACE;
      if (pass != nullptr && input != nullptr && (output != nullptr || in_place))
        return pass(sub, input, in_place ? input : output);
    }
    return slot(sub, input, output, nullptr, nullptr);
  }
};

// One such call where the parent does not keep the sub_call.
inline int run_sub(dfti_descriptor* sub, bool forward, void* input, void* output) {
  if constexpr (build::vector_bits == 512)
    return slot_of(sub, forward)(sub, input, output, nullptr, nullptr);
  else
    return sub_call(sub, forward)(input, output);
}

inline int node_forward(void* input, void* output, dfti_descriptor* node, void*) {
  return node->compute_forward(node, input, output, nullptr, nullptr);
}
inline int node_backward(void* input, void* output, dfti_descriptor* node, void*) {
  return node->compute_backward(node, input, output, nullptr, nullptr);
}

inline void install_node_adapters(dfti_descriptor* d) {
  d->kernel_z_forward = node_forward;
  d->kernel_c_forward = node_forward;
  d->kernel_z_backward = node_backward;
  d->kernel_c_backward = node_backward;
}

}  // namespace NXR_BUILD_NS::backend

#endif
