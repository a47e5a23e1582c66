// Untagged dispatch stubs of the transform-loop drivers, in place and out
// of place, which the compute forwarders reach when more than one thread
// shares a transform.
#include "dft/interface/dispatch.h"

using nxr::dft::dispatch::resolve;
using targets = dfti_dispatch_targets;

extern "C" {

// Gives the threaded compute path one untagged entry point for each transform-loop driver,
// whichever processor build is in use. Each stub obtains the address of its own slot through
// resolve, hands its arguments over untouched and returns the driver's status as its own. When
// there is no address it answers DFTI_STATUS_INTERNAL_ERROR, and the stub itself has then touched
// neither the arrays nor scratch. The drivers come in three shapes: one array in place, two views
// in place, and a const input with a separate output.
int nxr_dft_xzforward(dfti_descriptor* d, void* data, long count, void* scratch) {
  auto target = resolve<&targets::xzforward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

// The const on the input runs from the stub to the slot type, so a driver cannot write to it
// without a cast.
int nxr_dft_xzforward_out(dfti_descriptor* d, const void* in, void* out, long count,
                          void* scratch) {
  auto target = resolve<&targets::xzforward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xzbackward(dfti_descriptor* d, void* data, long count, void* scratch) {
  // Forward and backward slots have the same type, so naming the wrong one would compile and run
  // the opposite direction.
  auto target = resolve<&targets::xzbackward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xzbackward_out(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  auto target = resolve<&targets::xzbackward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

// Unlike xzbackward, this in-place form needs two pointers, and the caller must work out both
// views before the call.
int nxr_dft_xzdbackward(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  auto target = resolve<&targets::xzdbackward>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

// Out of place there is no separate views type: this slot has the same type as that of
// xzbackward_out.
int nxr_dft_xzdbackward_out(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  auto target = resolve<&targets::xzdbackward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xcforward(dfti_descriptor* d, void* data, long count, void* scratch) {
  // The slot is a compile-time argument, so a misspelt member fails to compile instead of failing
  // during a transform.
  auto target = resolve<&targets::xcforward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xcforward_out(dfti_descriptor* d, const void* in, void* out, long count,
                          void* scratch) {
  auto target = resolve<&targets::xcforward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

// count reaches the driver unchecked, zero and negative values included.
int nxr_dft_xcbackward(dfti_descriptor* d, void* data, long count, void* scratch) {
  auto target = resolve<&targets::xcbackward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xcbackward_out(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  auto target = resolve<&targets::xcbackward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xcsbackward(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  // The argument count catches some mix-ups: naming xcbackward here would not compile, because its
  // type takes four arguments and this call passes five.
  auto target = resolve<&targets::xcsbackward>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xcsbackward_out(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  auto target = resolve<&targets::xcsbackward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

// The stub neither allocates nor frees scratch; the caller provides it, and the driver receives
// the same pointer.
int nxr_dft_xsforward(dfti_descriptor* d, void* data, long count, void* scratch) {
  auto target = resolve<&targets::xsforward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xsforward_out(dfti_descriptor* d, const void* in, void* out, long count,
                          void* scratch) {
  auto target = resolve<&targets::xsforward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xsbackward(dfti_descriptor* d, void* data, long count, void* scratch) {
  // The address is tested before the call because calling through a null function pointer is
  // undefined behaviour.
  auto target = resolve<&targets::xsbackward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xsbackward_out(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  auto target = resolve<&targets::xsbackward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xscforward(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  // Naming xscforward_out here would compile, since a void pointer converts to a const one, but
  // the call would then reach the out-of-place driver.
  auto target = resolve<&targets::xscforward>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xscforward_out(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  auto target = resolve<&targets::xscforward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xdforward(dfti_descriptor* d, void* data, long count, void* scratch) {
  // The two directions of one driver resolve separately, so each stub depends on its own slot
  // alone.
  auto target = resolve<&targets::xdforward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xdforward_out(dfti_descriptor* d, const void* in, void* out, long count,
                          void* scratch) {
  auto target = resolve<&targets::xdforward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

// A status other than success comes back exactly as the driver gave it; nothing is retried or
// translated here.
int nxr_dft_xdbackward(dfti_descriptor* d, void* data, long count, void* scratch) {
  auto target = resolve<&targets::xdbackward>();
  return target ? target(d, data, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xdbackward_out(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  auto target = resolve<&targets::xdbackward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_xdzforward(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  auto target = resolve<&targets::xdzforward>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

// A new driver takes a slot in dfti_dispatch_targets, an entry at the same position in
// dispatch_table.cpp and a stub here whose parameters match the slot's type.
int nxr_dft_xdzforward_out(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  auto target = resolve<&targets::xdzforward_out>();
  return target ? target(d, in, out, count, scratch) : DFTI_STATUS_INTERNAL_ERROR;
}

}  // extern "C"
