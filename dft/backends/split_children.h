// What the two split-storage backends that reduce a transform to simpler
// ones (bkd_as2s_n_m, bkd_as2s_1_m) share: making and configuring a child
// descriptor that walks the parent's own backend list, and moving split
// data pointers by element counts of the parent's precision.
#ifndef NXR_DFT_BACKENDS_SPLIT_CHILDREN_H
#define NXR_DFT_BACKENDS_SPLIT_CHILDREN_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/interface/build_interface.h"

namespace NXR_BUILD_NS::backend {

// Split storage, complex domain, natural order (the children compute in
// natural order), not the inner descriptor of a four-step split.
inline bool split_storage(const dfti_descriptor* d) {
  return d->forward_domain == DFTI_VAL_COMPLEX && d->complex_storage == DFTI_VAL_REAL_REAL &&
         d->ordering == DFTI_VAL_ORDERED && !inner_of_four_step(d);
}

// A one-dimensional child of the parent's precision and domain, made once
// and kept across re-commits while the parent's backend stays.
inline int make_child(dfti_descriptor** child, const dfti_descriptor* parent, int64_t length) {
  if (*child != nullptr) return 0;
  const long n = long(length);
  return NXR_DFT(dfti_create_node)(child, parent->precision, parent->forward_domain, 1, &n);
}

// What every child takes from its parent: storage, the backend list, the
// thread limits and the threading hooks.
inline void inherit(dfti_descriptor* child, const dfti_descriptor* parent) {
  child->complex_storage = DFTI_VAL_REAL_REAL;
  child->backend_list = parent->backend_list;
  child->thread_limit = parent->thread_limit;
  child->user_threads = parent->user_threads;
  child->threading = parent->threading;
}

// Bytes of one real or imaginary value.
inline int64_t split_element(const dfti_descriptor* d) {
  return d->precision == DFTI_VAL_DOUBLE ? 8 : 4;
}

inline void* advanced(void* p, int64_t elements, int64_t element_bytes) {
  return p == nullptr ? nullptr : static_cast<uint8_t*>(p) + elements * element_bytes;
}

inline void destroy_child(dfti_descriptor*& child) {
  if (child != nullptr) child->destroy(child);
  child = nullptr;
}

}  // namespace NXR_BUILD_NS::backend

#endif
