// Commit, compute and free. Each checks the handle before it follows any of
// the descriptor's function pointers: a freed or foreign handle must never
// steer an indirect call.
#include <cstdint>

#include "common/export.h"
#include "dft/interface/descriptor_handle.h"

#if !defined(__x86_64__) || !defined(__linux__)
#error "the compute entries read their data pointers as the x86-64 System V ABI passes them"
#endif

namespace nxr::dft::entries {

// Every call of a small transform pays for what happens here. The public
// declarations are variadic, but on x86-64 System V a variadic callee
// receives its first six integer arguments in the very registers a fixed
// one does (the caller only adds the count of vector registers in %al), so
// the entries take the descriptor and up to four data pointers as fixed
// parameters under the public names: va_start would store every argument
// register and va_arg test its offset, which cost as much as the rest of
// this function. A pointer beyond the descriptor's count is never read, as
// va_arg would not read it. The order of the checks and the statuses are
// the same for every count.
// A refused call's status, out of line: with the refusals inlined the
// compiler lays the descriptor test out so that every accepted call takes
// a branch past a return, a cycle of a few-nanosecond call.
[[gnu::cold, gnu::noinline]] long refused_compute(long status) { return status; }

template <compute_fn dfti_descriptor::*direction>
[[gnu::always_inline]] inline long compute(dfti_descriptor* d, void* data1, void* data2,
                                           void* data3, void* data4) {
  if (__builtin_expect(!valid_descriptor(d), 0)) return refused_compute(DFTI_STATUS_BAD_DESCRIPTOR);
  if (__builtin_expect(!data1, 0)) return refused_compute(DFTI_STATUS_INCONSISTENT_CONFIGURATION);
  const compute_fn run = d->*direction;
  // Before any further pointer is read: an uncommitted descriptor keeps the
  // pointer count of its last commit, which need not match this call.
  if (__builtin_expect(!run, 0)) return refused_compute(DFTI_STATUS_INVALID_CONFIGURATION);
  const int count = d->data_pointer_count;
  // Out of place (two pointers) first: a short transform's call is a few
  // nanoseconds, and predicted branches here cost less than forming the
  // second pointer as a mask (timed: real 2 points about 1 ns a call).
  if (__builtin_expect(count == 2, 1)) {
    if (__builtin_expect(!data2, 0)) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    return run(d, data1, data2, nullptr, nullptr);
  }
  if (__builtin_expect(count < 2, 1)) return run(d, data1, nullptr, nullptr, nullptr);
  if (!data2) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (!data3) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (count == 3) return run(d, data1, data2, data3, nullptr);
  if (!data4) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  return run(d, data1, data2, data3, data4);
}

NXR_EXPORT long compute_forward(dfti_descriptor* d, void* data1, void* data2, void* data3,
                                void* data4) __asm__("DftiComputeForward");
NXR_EXPORT long compute_backward(dfti_descriptor* d, void* data1, void* data2, void* data3,
                                 void* data4) __asm__("DftiComputeBackward");

long compute_forward(dfti_descriptor* d, void* data1, void* data2, void* data3, void* data4) {
  return compute<&dfti_descriptor::compute_forward>(d, data1, data2, data3, data4);
}

long compute_backward(dfti_descriptor* d, void* data1, void* data2, void* data3, void* data4) {
  return compute<&dfti_descriptor::compute_backward>(d, data1, data2, data3, data4);
}

}  // namespace nxr::dft::entries

extern "C" {

long DftiCommitDescriptor(dfti_descriptor* d) {
  if (!nxr::dft::valid_descriptor(d)) return DFTI_STATUS_BAD_DESCRIPTOR;
  if (!d->methods || !d->methods->commit) return DFTI_STATUS_INTERNAL_ERROR;
  const long status = d->methods->commit(d);
  // The line reports failed commits too.
  nxr_dft_dfti_verbose(d);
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
