// Commit, compute and free. Each checks the handle before it follows any of
// the descriptor's function pointers: a freed or foreign handle must never
// steer an indirect call.
#include <cstdarg>

#include "dft/interface/descriptor_handle.h"

namespace {

long compute(dfti_descriptor* d, compute_fn dfti_descriptor::*direction, void* data1,
             va_list more) {
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  if (!data1) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  const compute_fn run = d->*direction;
  // Before any further pointer is read: an uncommitted descriptor keeps the
  // pointer count of its last commit, which need not match this call.
  if (!run) return DFTI_STATUS_INVALID_CONFIGURATION;
  void* data[4] = {data1, nullptr, nullptr, nullptr};
  const int count = d->data_pointer_count;
  for (int i = 1; i < count && i < 4; ++i) {
    data[i] = va_arg(more, void*);
    if (!data[i]) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  }
  return run(d, data[0], data[1], data[2], data[3]);
}

}  // namespace

extern "C" {

long DftiCommitDescriptor(dfti_descriptor* d) {
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  if (!d->methods || !d->methods->commit) return DFTI_STATUS_INTERNAL_ERROR;
  const long status = d->methods->commit(d);
  // The line reports failed commits too.
  nxr_dft_dfti_verbose(d);
  return status;
}

long DftiComputeForward(dfti_descriptor* d, void* data1, ...) {
  va_list more;
  va_start(more, data1);
  const long status = compute(d, &dfti_descriptor::compute_forward, data1, more);
  va_end(more);
  return status;
}

long DftiComputeBackward(dfti_descriptor* d, void* data1, ...) {
  va_list more;
  va_start(more, data1);
  const long status = compute(d, &dfti_descriptor::compute_backward, data1, more);
  va_end(more);
  return status;
}

int nxr_dft_dfti_free_descriptor_external(dfti_descriptor** handle) {
  if (!handle) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  dfti_descriptor* d = *handle;
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  if (d->destroy) d->destroy(d);
  *handle = nullptr;
  return 0;
}

long DftiFreeDescriptor(dfti_descriptor** handle) {
  return nxr_dft_dfti_free_descriptor_external(handle);
}

}  // extern "C"
