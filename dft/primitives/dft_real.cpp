// Any-length DFT of real data, both precisions, into and out of the Perm,
// Pack and CCS layouts. Every route works in Perm order; Pack and CCS are
// in-place rearrangements of it. Even lengths run a complex DFT of half the
// length plus the recombination pass; odd lengths the prime-factor engine's
// real plan, the real direct kernel or the real convolution.
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/bound_transform.h"
#include "dft/primitives/dft_compute.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec_engine.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/fft_engine.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/small_dft.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
using namespace dft_compute;

enum class layout { perm, pack, ccs };

// The runs of elements that a layout change moves by a place or keeps
// where they are, the in-place shifts included. Long runs go to memmove:
// the element loop, which the compiler cannot vectorise with the arrays
// possibly overlapping, costs five instructions an element; short ones
// stay with the loop, cheaper than the call (odd 15 backward: 4 ns).
template <class Real>
inline void move_elements(Real* to, const Real* from, int64_t count) {
  if (to == from) return;
  if (count >= 64) {
    std::memmove(to, from, static_cast<size_t>(count) * sizeof(Real));
  } else if (to < from) {
    for (int64_t k = 0; k < count; ++k) write_element(to + k, read_element(from + k));
  } else {
    for (int64_t k = count - 1; k >= 0; --k) write_element(to + k, read_element(from + k));
  }
}

// Perm in dst becomes Pack or CCS in place. Inline: every forward call ends
// here, mostly with a layout known where it is called.
template <class Real>
[[gnu::always_inline]] inline void from_perm(Real* dst, int64_t n, layout target) {
  const bool even = n % 2 == 0;
  if (target == layout::pack && even && n > 2) {
    const Real middle = read_element(dst + 1);
    move_elements(dst + 1, dst + 2, n - 2);
    write_element(dst + n - 1, middle);
  } else if (target == layout::ccs) {
    if (even) {
      write_element(dst + n, read_element(dst + 1));
      write_element(dst + n + 1, Real{0});
      write_element(dst + 1, Real{0});
    } else {
      move_elements(dst + 2, dst + 1, n - 1);
      write_element(dst + 1, Real{0});
    }
  }
}

// Pack or CCS in src becomes Perm in dst (src may be dst): each value is
// read before its place is written. Inline, as from_perm.
template <class Real>
[[gnu::always_inline]] inline void to_perm(const Real* src, Real* dst, int64_t n, layout source) {
  const bool even = n % 2 == 0;
  write_element(dst, read_element(src));
  if (n == 1) return;
  if (source == layout::pack) {
    if (!even) {
      move_elements(dst + 1, src + 1, n - 1);
      return;
    }
    const Real middle = read_element(src + n - 1);
    move_elements(dst + 2, src + 1, n - 2);
    write_element(dst + 1, middle);
  } else if (source == layout::ccs) {
    if (!even) {
      move_elements(dst + 1, src + 2, n - 1);
      return;
    }
    write_element(dst + 1, read_element(src + n));
    move_elements(dst + 2, src + 2, n - 2);
  }
}

template <class Real>
const dft_spec<Real>* checked(const void* handle, const Real* src, const Real* dst, int& status) {
  const dft_spec<Real>* spec = find_record<Real>(handle, true);
  status = kvq_ok;
  if (spec == nullptr) status = kvq_null_pointer;
  else if (spec->kind != dft_engine<Real>::real_kind) status = kvq_kind_error;
  else if (src == nullptr || dst == nullptr) status = kvq_null_pointer;
  return spec;
}

// An odd length with the prime-factor engine's real plan (the builds that
// carry the engine); even lengths reach the engine through the half-length
// complex route.
// Whether it ran.
template <class Real>
bool odd_prime_factor(const dft_spec<Real>* spec, bool forward, const Real* src, Real* dst,
                      uint8_t* work) {
  if constexpr (dft_engine<Real>::bound.prime_factor) {
    if (spec->prime_factor_mode == 0) return false;
    dft_engine<Real>::prime_factor_real(spec, forward, src, dst, work);
    return true;
  }
  return false;
}

// The routes past the small kernels on a work area already found.
template <class Real, layout Target>
int forward_large(const dft_spec<Real>* spec, const Real* src, Real* dst, uint8_t* work) {
  using engine = dft_engine<Real>;
  int status = kvq_ok;
  const int32_t n = spec->length;
  if (spec->power_of_two) {
    status = engine::fft_forward_perm(src, dst, spec->fft, work);
  } else if (n % 2 == 1) {
    if (odd_prime_factor(spec, true, src, dst, work))
      status = kvq_ok;
    else if (n > engine::bound.real_direct)
      status = engine::convolution_real_forward(spec, src, dst, work);
    else
      engine::direct_real_forward(src, dst, n, spec->direct_table, work);
    if (status == kvq_ok && spec->fwd_scaled) engine::scale(dst, n, spec->factor);
  } else {
    const int32_t half = n / 2;
    if (half <= dft_plan::small_limit)
      small_dft::complex<Real>(half, true, src, dst, nullptr);
    else
      status = complex_route(spec, half, true, src, dst, work);
    if (status != kvq_ok) return status;
    engine::recombine_forward(dst, half, spec->forward_rec_table);
    if (spec->fwd_scaled) engine::scale(dst, n, spec->factor);
  }
  if (status != kvq_ok) return status;
  from_perm(dst, n, Target);
  return kvq_ok;
}

// A call without a buffer of the caller's, apart: the work buffer's frame
// would otherwise be set up and torn down on every call that brings one.
template <class Real, layout Target>
[[gnu::noinline]] int forward_own_work(const dft_spec<Real>* spec, const Real* src, Real* dst) {
  work_buffer work(spec->work_bytes, nullptr);
  if (work.failed()) return kvq_no_memory;
  return forward_large<Real, Target>(spec, src, dst, work.get());
}

template <class Real, layout Target>
int forward(const Real* src, Real* dst, const void* handle, uint8_t* caller_work) {
  int status;
  const dft_spec<Real>* spec = checked(handle, src, dst, status);
  if (status != kvq_ok) return status;
  const int32_t n = spec->length;
  if (n <= dft_plan::small_limit) {
    small_dft::real_forward<Real>(n, src, dst, spec->fwd_scaled ? &spec->factor : nullptr);
    from_perm(dst, n, Target);
    return kvq_ok;
  }
  // The work area as work_buffer gives it: none when the object needs none,
  // else the caller's buffer from its 64-byte boundary.
  if (spec->work_bytes <= 0) return forward_large<Real, Target>(spec, src, dst, nullptr);
  if (caller_work != nullptr)
    return forward_large<Real, Target>(spec, src, dst, align_64(caller_work));
  return forward_own_work<Real, Target>(spec, src, dst);
}

// Per layout, as forward_large: the layout's tests fold away on every call.
template <class Real, layout Source>
int inverse_large(const dft_spec<Real>* spec, const Real* src, Real* dst, uint8_t* work) {
  using engine = dft_engine<Real>;
  int status = kvq_ok;
  const int32_t n = spec->length;
  const Real* scale = spec->inv_scaled ? &spec->factor : nullptr;
  const bool odd = n % 2 == 1;
  const Real* input = src;
  if (Source == layout::pack || (Source == layout::ccs && odd)) {
    to_perm(src, dst, n, Source);
    input = dst;
  }
  if (spec->power_of_two) {
    if (Source == layout::ccs) return engine::fft_inverse_ccs(src, dst, spec->fft, work);
    return engine::fft_inverse_perm(input, dst, spec->fft, work);
  }
  if (odd) {
    if (odd_prime_factor(spec, false, input, dst, work))
      status = kvq_ok;
    else if (n > engine::bound.real_direct)
      status = engine::convolution_real_inverse(spec, input, dst, work);
    else
      engine::direct_real_inverse(input, dst, n, spec->direct_table, work);
  } else {
    const int32_t half = n / 2;
    // CCS keeps the zero imaginary part of X(0) where Perm keeps X(N/2):
    // fold X(0) and X(N/2) from their CCS places, read before the pass.
    const Real r0 = read_element(src);
    const Real r_half = read_element(Source == layout::ccs ? src + n : input + 1);
    engine::recombine_inverse(input, dst, half, spec->inverse_rec_table);
    write_element(dst, r0 + r_half);
    write_element(dst + 1, r0 - r_half);
    if (half <= dft_plan::small_limit)
      small_dft::complex<Real>(half, false, dst, dst, nullptr);
    else
      status = complex_route(spec, half, false, dst, dst, work);
  }
  if (status != kvq_ok) return status;
  if (scale != nullptr) engine::scale(dst, n, spec->factor);
  return kvq_ok;
}

template <class Real, layout Source>
[[gnu::noinline]] int inverse_own_work(const dft_spec<Real>* spec, const Real* src, Real* dst) {
  work_buffer work(spec->work_bytes, nullptr);
  if (work.failed()) return kvq_no_memory;
  return inverse_large<Real, Source>(spec, src, dst, work.get());
}

template <class Real, layout Source>
int inverse(const Real* src, Real* dst, const void* handle, uint8_t* caller_work) {
  int status;
  const dft_spec<Real>* spec = checked(handle, src, dst, status);
  if (status != kvq_ok) return status;
  const int32_t n = spec->length;
  const Real* scale = spec->inv_scaled ? &spec->factor : nullptr;
  if (n <= dft_plan::small_limit) {
    const Real* input = src;
    if (Source != layout::perm) {
      to_perm(src, dst, n, Source);
      input = dst;
    }
    small_dft::real_inverse<Real>(n, input, dst, scale);
    return kvq_ok;
  }
  if (spec->work_bytes <= 0) return inverse_large<Real, Source>(spec, src, dst, nullptr);
  if (caller_work != nullptr)
    return inverse_large<Real, Source>(spec, src, dst, align_64(caller_work));
  return inverse_own_work<Real, Source>(spec, src, dst);
}

// Bound transforms: `forward` and `inverse` past their lookup and kind
// test, for one layout, so that a bound call computes what a call through
// the handle computes, bit for bit.
template <class Real, layout Target>
int bound_forward(const void* record, const void* source, void* destination, uint8_t* work) {
  const auto* spec = static_cast<const dft_spec<Real>*>(record);
  const auto* src = static_cast<const Real*>(source);
  auto* dst = static_cast<Real*>(destination);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const int32_t n = spec->length;
  if (n <= dft_plan::small_limit) {
    small_dft::real_forward<Real>(n, src, dst, spec->fwd_scaled ? &spec->factor : nullptr);
    from_perm(dst, n, Target);
    return kvq_ok;
  }
  if (spec->work_bytes <= 0) return forward_large<Real, Target>(spec, src, dst, nullptr);
  if (work != nullptr) return forward_large<Real, Target>(spec, src, dst, align_64(work));
  return forward_own_work<Real, Target>(spec, src, dst);
}

template <class Real, layout Source>
int bound_inverse(const void* record, const void* source, void* destination, uint8_t* work) {
  const auto* spec = static_cast<const dft_spec<Real>*>(record);
  const auto* src = static_cast<const Real*>(source);
  auto* dst = static_cast<Real*>(destination);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const int32_t n = spec->length;
  if (n <= dft_plan::small_limit) {
    const Real* input = src;
    if (Source != layout::perm) {
      to_perm(src, dst, n, Source);
      input = dst;
    }
    small_dft::real_inverse<Real>(n, input, dst, spec->inv_scaled ? &spec->factor : nullptr);
    return kvq_ok;
  }
  if (spec->work_bytes <= 0) return inverse_large<Real, Source>(spec, src, dst, nullptr);
  if (work != nullptr) return inverse_large<Real, Source>(spec, src, dst, align_64(work));
  return inverse_own_work<Real, Source>(spec, src, dst);
}

// An odd length whose one-level plan runs on vector kernels (512-bit
// builds): the transform past forward_large's and the drivers' dispatch,
// on the same buffers; a call without work takes the route above.
template <class Real, layout Target>
int bound_one_level_forward(const void* record, const void* source, void* destination,
                            uint8_t* work) {
  if (work == nullptr) return bound_forward<Real, Target>(record, source, destination, work);
  const auto* spec = static_cast<const dft_spec<Real>*>(record);
  const auto* src = static_cast<const Real*>(source);
  auto* dst = static_cast<Real*>(destination);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  prime_factor::wide_real::run_one_level<Real, true>(spec, src, dst, align_64(work));
  from_perm(dst, spec->length, Target);
  return kvq_ok;
}

template <class Real, layout Source>
int bound_one_level_inverse(const void* record, const void* source, void* destination,
                            uint8_t* work) {
  if (work == nullptr) return bound_inverse<Real, Source>(record, source, destination, work);
  const auto* spec = static_cast<const dft_spec<Real>*>(record);
  const auto* src = static_cast<const Real*>(source);
  auto* dst = static_cast<Real*>(destination);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const Real* input = src;
  if (Source != layout::perm) {
    to_perm(src, dst, spec->length, Source);
    input = dst;
  }
  prime_factor::wide_real::run_one_level<Real, false>(spec, input, dst, align_64(work));
  return kvq_ok;
}

template <class Real, bool Forward>
bound_transform::complex_fn bound_one_level_route(bound_transform::real_layout target) {
  using bound_transform::real_layout;
  if constexpr (Forward) {
    if (target == real_layout::pack) return bound_one_level_forward<Real, layout::pack>;
    if (target == real_layout::ccs) return bound_one_level_forward<Real, layout::ccs>;
    return bound_one_level_forward<Real, layout::perm>;
  } else {
    if (target == real_layout::pack) return bound_one_level_inverse<Real, layout::pack>;
    if (target == real_layout::ccs) return bound_one_level_inverse<Real, layout::ccs>;
    return bound_one_level_inverse<Real, layout::perm>;
  }
}

template <class Real, bool Forward>
bound_transform::complex_fn bound_real_route(bound_transform::real_layout target) {
  using bound_transform::real_layout;
  if constexpr (Forward) {
    if (target == real_layout::pack) return bound_forward<Real, layout::pack>;
    if (target == real_layout::ccs) return bound_forward<Real, layout::ccs>;
    return bound_forward<Real, layout::perm>;
  } else {
    if (target == real_layout::pack) return bound_inverse<Real, layout::pack>;
    if (target == real_layout::ccs) return bound_inverse<Real, layout::ccs>;
    return bound_inverse<Real, layout::perm>;
  }
}

}  // namespace

namespace bound_transform {

template <class Real>
complex_binding bind_real(const void* handle, bool forward, real_layout target) {
  const dft_spec<Real>* spec = find_record<Real>(handle, true);
  if (handle == nullptr || spec->kind != dft_engine<Real>::real_kind) return {nullptr, nullptr};
  if constexpr (build::vector_bits == 512) {
    if (spec->length > dft_plan::small_limit && !(forward ? spec->fwd_scaled : spec->inv_scaled) &&
        prime_factor::wide_real::one_level<Real>(spec))
      return {forward ? bound_one_level_route<Real, true>(target)
                      : bound_one_level_route<Real, false>(target),
              spec};
  }
  return {forward ? bound_real_route<Real, true>(target) : bound_real_route<Real, false>(target),
          spec};
}

template complex_binding bind_real<float>(const void*, bool, real_layout);
template complex_binding bind_real<double>(const void*, bool, real_layout);

namespace {

// The power-of-two route's steps around its half-length kernel
// (fft_spec_transforms.h: real_forward, real_inverse, then from_perm), in
// its order, so that the results are its own bit for bit.
template <class Real>
void forward_rest(const Real*, Real* dst, int32_t half, const void* table) {
  const Real a = read_element(dst), b = read_element(dst + 1);
  write_element(dst, a + b);
  write_element(dst + 1, a - b);
  fft_engine<Real>::recombine_forward(dst, half, table);
  from_perm(dst, int64_t{2} * half, layout::ccs);
}

template <class Real>
void inverse_rest(const Real* src, Real* dst, int32_t half, const void* table) {
  const Real r0 = read_element(src);
  const Real r_half = read_element(src + int64_t{2} * half);
  write_element(dst, r0 + r_half);
  write_element(dst + 1, r0 - r_half);
  fft_engine<Real>::recombine_inverse(src, dst, half, table);
}

}  // namespace

template <class Real, bool Forward>
real_half_kernel<Real> real_half_route(complex_fn run, const void* record) {
  if (run != (Forward ? &bound_forward<Real, layout::ccs> : &bound_inverse<Real, layout::ccs>))
    return {};
  const auto* spec = static_cast<const dft_spec<Real>*>(record);
  if (!spec->power_of_two || spec->length <= dft_plan::small_limit || spec->fwd_scaled ||
      spec->inv_scaled)
    return {};
  const auto* child = static_cast<const fft_record<Real>*>(spec->fft);
  if (child == nullptr || child->id != fft_engine<Real>::real_kind) return {};
  const int order = child->order;
  if (order <= fft_routing<Real>::real_kernel_max ||
      order - 1 > fft_routing<Real>::complex_kernel_max ||
      (Forward ? child->fwd_scaled : child->inv_scaled))
    return {};
  const int32_t half = int32_t{1} << (order - 1);
  if constexpr (Forward)
    return {fft_engine<Real>::c_fwd[order - 1], forward_rest<Real>, half, child->real_rec_table};
  else
    return {fft_engine<Real>::c_inv[order - 1], inverse_rest<Real>, half, child->ccs_rec_table};
}

template real_half_kernel<float> real_half_route<float, true>(complex_fn, const void*);
template real_half_kernel<float> real_half_route<float, false>(complex_fn, const void*);
template real_half_kernel<double> real_half_route<double, true>(complex_fn, const void*);
template real_half_kernel<double> real_half_route<double, false>(complex_fn, const void*);

}  // namespace bound_transform
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsDFTFwd_RToPerm_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return forward<float, layout::perm>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTFwd_RToPack_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return forward<float, layout::pack>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTFwd_RToCCS_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return forward<float, layout::ccs>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTInv_PermToR_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return inverse<float, layout::perm>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTInv_PackToR_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return inverse<float, layout::pack>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTInv_CCSToR_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return inverse<float, layout::ccs>(src, dst, spec, work);
}

// Double precision.
int NXR_DFT(kvqsDFTFwd_RToPerm_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return forward<double, layout::perm>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTFwd_RToPack_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return forward<double, layout::pack>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTFwd_RToCCS_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return forward<double, layout::ccs>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTInv_PermToR_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return inverse<double, layout::perm>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTInv_PackToR_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return inverse<double, layout::pack>(src, dst, spec, work);
}
int NXR_DFT(kvqsDFTInv_CCSToR_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return inverse<double, layout::ccs>(src, dst, spec, work);
}

}  // extern "C"
