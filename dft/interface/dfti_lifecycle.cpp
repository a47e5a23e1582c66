// Commit, compute and free. Each checks the handle before it follows any of
// the descriptor's function pointers: a freed or foreign handle must never
// steer an indirect call.
#include <cstdarg>

#include "dft/interface/descriptor_handle.h"

namespace {

// Every call of a small transform pays for what happens here, so the one-
// and two-pointer calls (in place and out of place interleaved) read their
// pointers without a loop; the order of the checks and the statuses are the
// same for every count.
template <compute_fn dfti_descriptor::*direction>
[[gnu::always_inline]] inline long compute(dfti_descriptor* d, void* data1, va_list more) {
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  if (!data1) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  const compute_fn run = d->*direction;
  // Before any further pointer is read: an uncommitted descriptor keeps the
  // pointer count of its last commit, which need not match this call.
  if (!run) return DFTI_STATUS_INVALID_CONFIGURATION;
  const int count = d->data_pointer_count;
  if (count <= 1) return run(d, data1, nullptr, nullptr, nullptr);
  void* const data2 = va_arg(more, void*);
  if (!data2) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (count == 2) return run(d, data1, data2, nullptr, nullptr);
  void* const data3 = va_arg(more, void*);
  if (!data3) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  void* data4 = nullptr;
  if (count >= 4) {
    data4 = va_arg(more, void*);
    if (!data4) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  }
  return run(d, data1, data2, data3, data4);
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
  const long status = compute<&dfti_descriptor::compute_forward>(d, data1, more);
  va_end(more);
  return status;
}

long DftiComputeBackward(dfti_descriptor* d, void* data1, ...) {
  va_list more;
  va_start(more, data1);
  const long status = compute<&dfti_descriptor::compute_backward>(d, data1, more);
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
