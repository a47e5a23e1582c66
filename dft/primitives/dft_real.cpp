// Any-length DFT of real data, both precisions, into and out of the Perm,
// Pack and CCS layouts. Every route works in Perm order; Pack and CCS are
// in-place rearrangements of it. Even lengths run a complex DFT of half the
// length plus the recombination pass; odd lengths the prime-factor engine's
// real plan, the real direct kernel or the real convolution.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/dft_compute.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec_engine.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/small_dft.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
using namespace dft_compute;

enum class layout { perm, pack, ccs };

// Perm in dst becomes Pack or CCS in place.
template <class Real>
void from_perm(Real* dst, int64_t n, layout target) {
  const bool even = n % 2 == 0;
  if (target == layout::pack && even && n > 2) {
    const Real middle = read_element(dst + 1);
    for (int64_t k = 1; k <= n - 2; ++k) write_element(dst + k, read_element(dst + k + 1));
    write_element(dst + n - 1, middle);
  } else if (target == layout::ccs) {
    if (even) {
      write_element(dst + n, read_element(dst + 1));
      write_element(dst + n + 1, Real{0});
      write_element(dst + 1, Real{0});
    } else {
      for (int64_t k = n - 1; k >= 1; --k) write_element(dst + k + 1, read_element(dst + k));
      write_element(dst + 1, Real{0});
    }
  }
}

// Pack or CCS in src becomes Perm in dst (src may be dst): each value is
// read before its place is written.
template <class Real>
void to_perm(const Real* src, Real* dst, int64_t n, layout source) {
  const bool even = n % 2 == 0;
  write_element(dst, read_element(src));
  if (n == 1) return;
  if (source == layout::pack) {
    if (!even) {
      for (int64_t k = 1; k < n; ++k) write_element(dst + k, read_element(src + k));
      return;
    }
    const Real middle = read_element(src + n - 1);
    for (int64_t k = n - 1; k >= 2; --k) write_element(dst + k, read_element(src + k - 1));
    write_element(dst + 1, middle);
  } else if (source == layout::ccs) {
    if (!even) {
      for (int64_t k = 1; k < n; ++k) write_element(dst + k, read_element(src + k + 1));
      return;
    }
    write_element(dst + 1, read_element(src + n));
    for (int64_t k = 2; k < n; ++k) write_element(dst + k, read_element(src + k));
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

template <class Real>
int forward(const Real* src, Real* dst, const void* handle, uint8_t* caller_work, layout target) {
  using engine = dft_engine<Real>;
  int status;
  const dft_spec<Real>* spec = checked(handle, src, dst, status);
  if (status != kvq_ok) return status;
  const int32_t n = spec->length;
  if (n <= dft_plan::small_limit) {
    small_dft::real_forward<Real>(n, src, dst, spec->fwd_scaled ? &spec->factor : nullptr);
    from_perm(dst, n, target);
    return kvq_ok;
  }
  work_buffer work(spec->work_bytes, caller_work);
  if (work.failed()) return kvq_no_memory;
  if (spec->power_of_two) {
    status = engine::fft_forward_perm(src, dst, spec->fft, work.get());
  } else if (n % 2 == 1) {
    if (odd_prime_factor(spec, true, src, dst, work.get()))
      status = kvq_ok;
    else if (n > engine::bound.real_direct)
      status = engine::convolution_real_forward(spec, src, dst, work.get());
    else
      engine::direct_real_forward(src, dst, n, spec->direct_table, work.get());
    if (status == kvq_ok && spec->fwd_scaled) engine::scale(dst, n, spec->factor);
  } else {
    const int32_t half = n / 2;
    if (half <= dft_plan::small_limit)
      small_dft::complex<Real>(half, true, src, dst, nullptr);
    else
      status = complex_route(spec, half, true, src, dst, work.get());
    if (status != kvq_ok) return status;
    engine::recombine_forward(dst, half, spec->forward_rec_table);
    if (spec->fwd_scaled) engine::scale(dst, n, spec->factor);
  }
  if (status != kvq_ok) return status;
  from_perm(dst, n, target);
  return kvq_ok;
}

template <class Real>
int inverse(const Real* src, Real* dst, const void* handle, uint8_t* caller_work, layout source) {
  using engine = dft_engine<Real>;
  int status;
  const dft_spec<Real>* spec = checked(handle, src, dst, status);
  if (status != kvq_ok) return status;
  const int32_t n = spec->length;
  const Real* scale = spec->inv_scaled ? &spec->factor : nullptr;
  if (n <= dft_plan::small_limit) {
    const Real* input = src;
    if (source != layout::perm) {
      to_perm(src, dst, n, source);
      input = dst;
    }
    small_dft::real_inverse<Real>(n, input, dst, scale);
    return kvq_ok;
  }
  work_buffer work(spec->work_bytes, caller_work);
  if (work.failed()) return kvq_no_memory;
  const bool odd = n % 2 == 1;
  const Real* input = src;
  if (source == layout::pack || (source == layout::ccs && odd)) {
    to_perm(src, dst, n, source);
    input = dst;
  }
  if (spec->power_of_two) {
    if (source == layout::ccs) return engine::fft_inverse_ccs(src, dst, spec->fft, work.get());
    return engine::fft_inverse_perm(input, dst, spec->fft, work.get());
  }
  if (odd) {
    if (odd_prime_factor(spec, false, input, dst, work.get()))
      status = kvq_ok;
    else if (n > engine::bound.real_direct)
      status = engine::convolution_real_inverse(spec, input, dst, work.get());
    else
      engine::direct_real_inverse(input, dst, n, spec->direct_table, work.get());
  } else {
    const int32_t half = n / 2;
    // CCS keeps the zero imaginary part of X(0) where Perm keeps X(N/2):
    // fold X(0) and X(N/2) from their CCS places, read before the pass.
    const Real r0 = read_element(src);
    const Real r_half = read_element(source == layout::ccs ? src + n : input + 1);
    engine::recombine_inverse(input, dst, half, spec->inverse_rec_table);
    write_element(dst, r0 + r_half);
    write_element(dst + 1, r0 - r_half);
    if (half <= dft_plan::small_limit)
      small_dft::complex<Real>(half, false, dst, dst, nullptr);
    else
      status = complex_route(spec, half, false, dst, dst, work.get());
  }
  if (status != kvq_ok) return status;
  if (scale != nullptr) engine::scale(dst, n, spec->factor);
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsDFTFwd_RToPerm_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return forward<float>(src, dst, spec, work, layout::perm);
}
int NXR_DFT(kvqsDFTFwd_RToPack_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return forward<float>(src, dst, spec, work, layout::pack);
}
int NXR_DFT(kvqsDFTFwd_RToCCS_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return forward<float>(src, dst, spec, work, layout::ccs);
}
int NXR_DFT(kvqsDFTInv_PermToR_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return inverse<float>(src, dst, spec, work, layout::perm);
}
int NXR_DFT(kvqsDFTInv_PackToR_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return inverse<float>(src, dst, spec, work, layout::pack);
}
int NXR_DFT(kvqsDFTInv_CCSToR_32f)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return inverse<float>(src, dst, spec, work, layout::ccs);
}

// Double precision.
int NXR_DFT(kvqsDFTFwd_RToPerm_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return forward<double>(src, dst, spec, work, layout::perm);
}
int NXR_DFT(kvqsDFTFwd_RToPack_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return forward<double>(src, dst, spec, work, layout::pack);
}
int NXR_DFT(kvqsDFTFwd_RToCCS_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return forward<double>(src, dst, spec, work, layout::ccs);
}
int NXR_DFT(kvqsDFTInv_PermToR_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return inverse<double>(src, dst, spec, work, layout::perm);
}
int NXR_DFT(kvqsDFTInv_PackToR_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return inverse<double>(src, dst, spec, work, layout::pack);
}
int NXR_DFT(kvqsDFTInv_CCSToR_64f)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return inverse<double>(src, dst, spec, work, layout::ccs);
}

}  // extern "C"
