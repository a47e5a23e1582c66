// The public declarations, seen by the library's own sources with default
// visibility: everything else is compiled hidden, so these are exactly the
// names the shared library shows (the version script then puts them under
// VELABI_1.0).
#ifndef NXR_FFTW2_PUBLIC_H
#define NXR_FFTW2_PUBLIC_H

#pragma GCC visibility push(default)
#include "fftw.h"
#include "rfftw.h"
#pragma GCC visibility pop

#include "fftw2/plan.h"

// The public handle types are opaque names for the one plan record.
template <class Handle> inline fftw2_plan* plan_of(Handle handle) {
  return reinterpret_cast<fftw2_plan*>(handle);
}
template <class Handle> inline Handle handle_of(fftw2_plan* plan) {
  return reinterpret_cast<Handle>(plan);
}

#endif
