// A transform object's transform bound once by a caller that keeps the
// object for many calls (a committed descriptor): the route it chose at its
// initialisation, reached in one call without the handle's lookup and kind
// test, which the binder made. What other folders may use.
#ifndef NXR_DFT_PRIMITIVES_BOUND_TRANSFORM_H
#define NXR_DFT_PRIMITIVES_BOUND_TRANSFORM_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"

namespace NXR_BUILD_NS::bound_transform {

// (record, source, destination, work) -> the primitive status, as the
// object's transform answers it; source may equal destination. work holds
// the object's work size (any alignment) or is null, as for the transform
// itself.
typedef int (*complex_fn)(const void* record, const void* src, void* dst, uint8_t* work);

struct complex_binding {
  complex_fn run;  // null: the handle is no ordered interleaved transform of this precision
  const void* record;
  // run reads its work only where core_reads_work says so: other calls
  // may pass null work.
  bool work_when_shared = false;
};

// Whether the in-cache core of this build needs a work area for a call
// from src into dst, or works in the destination. The 512-bit core works
// in a 64-byte aligned destination, in place too; the others in one apart
// from the source, 32-byte aligned (16 for the 128-bit core).
inline bool core_reads_work(const void* src, const void* dst) {
  const auto address = reinterpret_cast<uintptr_t>(dst);
  if constexpr (build::vector_bits == 512) return (address & 63) != 0;
  if constexpr (build::core_bits == 128) return src == dst || (address & 15) != 0;
  return src == dst || (address & 31) != 0;
}

// The ordered interleaved complex transform of one direction (Real float or
// double) of the transform object behind handle.
template <class Real>
complex_binding bind_complex(const void* handle, bool forward);

// The record of an unscaled transform object of at most 16 points: its
// length's kernels, one per direction. Its route is
// short_route; a caller that finds that route may call the kernel itself
// (source and destination not null), which is all the route does.
template <class Real>
struct short_kernels {
  void (*forward)(const Real* src, Real* dst);
  void (*inverse)(const Real* src, Real* dst);
};

template <class Real, bool Forward>
int short_route(const void* record, const void* src, void* dst, uint8_t* work);

// The kernel a bound route run with its record comes to when run is
// short_route, else null.
template <class Real, bool Forward>
inline void (*short_kernel(complex_fn run, const void* record))(const Real*, Real*) {
  if (run != &short_route<Real, Forward>) return nullptr;
  const auto* kernels = static_cast<const short_kernels<Real>*>(record);
  return Forward ? kernels->forward : kernels->inverse;
}

// The straight-line kernel of the whole transform that a bound route run
// with its record comes to, where the route does nothing else (the
// unscaled kernels' orders, and the one the 128-bit core hands to a
// kernel), else null: a caller may run the kernel's column form
// (fft_columns.h) on transforms that lie element by element.
template <class Real, bool Forward>
void (*whole_kernel(complex_fn run, const void* record))(const Real*, Real*);

// The order and twiddle table of the in-cache core that a bound route run
// with its record hands the whole transform to, doing nothing else (an
// unscaled power of two of the core's orders), else order 0: a caller may
// run the core's column form (fft_columns.h) on transforms that lie
// element by element.
template <class Real>
struct core_tables {
  int order = 0;
  const Real* twiddles = nullptr;
};
template <class Real, bool Forward>
core_tables<Real> in_cache_core(complex_fn run, const void* record);

// The packed layouts of the real transforms' spectrum side.
enum class real_layout { perm, pack, ccs };

// The real transform of one direction (forward: n reals into the layout;
// backward: the layout into n reals) of the real transform object behind handle, as
// the layout's forward or inverse primitive computes it; run null when the
// handle is no real transform object of this precision. The pointers are Real arrays.
template <class Real>
complex_binding bind_real(const void* handle, bool forward, real_layout layout);

// What a bound real route run with its record does where the transform is
// an unscaled power of two into or out of CCS whose half-length complex
// transform is a straight-line kernel: that kernel, and around it the
// fold of bins 0 and N/2 with the recombination pass (and the CCS places).
// Forward: half(src, dst), then rest(dst, dst, half_length, table);
// backward: rest(src, dst, half_length, table), then half(dst, dst). A
// caller of many short rows may run these itself: the route's three calls
// and tests cost about 130 instructions a 64-point double row (a tenth of
// it). half is null where the route does anything else.
template <class Real>
struct real_half_kernel {
  void (*half)(const Real*, Real*) = nullptr;
  void (*rest)(const Real* src, Real* dst, int32_t half_length, const void* table) = nullptr;
  int32_t half_length = 0;
  const void* table = nullptr;
};
template <class Real, bool Forward>
real_half_kernel<Real> real_half_route(complex_fn run, const void* record);

}  // namespace NXR_BUILD_NS::bound_transform

#endif
