// Power-of-two FFT spec of either precision: the transforms. Each call
// checks its arguments and obtains its work buffer before it touches any
// data, then routes by order: straight-line kernels, the in-cache core
// followed by a scaling pass, or the large FFT, which scales by itself. A
// real transform of N points is a complex transform of the N/2 pairs
// (x[2m], x[2m+1]) plus one recombination pass. Each precision's exported
// entry points (fft_transforms.cpp) are thin calls into these templates.
// Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_FFT_SPEC_TRANSFORMS_H
#define NXR_DFT_PRIMITIVES_FFT_SPEC_TRANSFORMS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/fft_engine.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace fft_spec_transforms {

using namespace nxr::primitives;

// A work buffer for one call: the caller's from its first 64-byte boundary,
// else one allocated for the call and released when this object goes.
class work_buffer {
 public:
  work_buffer(int32_t work_bytes, uint8_t* caller) {
    if (work_bytes <= 0) return;
    if (caller != nullptr) {
      pointer_ = align_64(caller);
    } else {
      owned_ = static_cast<uint8_t*>(NXR_DFT(kvqsMalloc_8u)(work_bytes));
      pointer_ = owned_;
      failed_ = owned_ == nullptr;
    }
  }
  // Most calls own nothing: they skip the two calls a release of nothing
  // costs.
  ~work_buffer() {
    if (owned_ != nullptr) NXR_DFT(kvqsFree)(owned_);
  }
  work_buffer(const work_buffer&) = delete;
  work_buffer& operator=(const work_buffer&) = delete;
  bool failed() const { return failed_; }
  uint8_t* bytes() const { return pointer_; }

 private:
  uint8_t* pointer_ = nullptr;
  uint8_t* owned_ = nullptr;
  bool failed_ = false;
};

inline int check(const void* spec, int32_t id) {
  if (spec == nullptr) return kvq_null_pointer;
  // id is the first field in both precisions' headers.
  return static_cast<const fft_record<float>*>(spec)->id == id ? kvq_ok : kvq_kind_error;
}

// Complex transform of 2^order values from src to dst (may coincide), as
// the transform spec's scaling of this direction asks.
template <class Real, bool Forward>
[[gnu::always_inline]] inline void complex_transform(const fft_record<Real>* spec, int order,
                                                     const Real* src, Real* dst, uint8_t* work,
                                                     bool scaled) {
  using engine = fft_engine<Real>;
  const int64_t n = int64_t{1} << order;
  if (order <= fft_routing<Real>::complex_kernel_max) {
    if (scaled)
      (Forward ? engine::c_fwd_scaled : engine::c_inv_scaled)[order](src, dst, spec->factor);
    else
      (Forward ? engine::c_fwd : engine::c_inv)[order](src, dst);
    return;
  }
  if (order <= fft_routing<Real>::complex_in_cache_max) {
    engine::template core<Forward>(src, dst, n, spec->twiddle_table, spec->bitrev_table, work);
    if (scaled) engine::scale(dst, static_cast<int32_t>(2 * n), spec->factor);
    return;
  }
  engine::template large<Forward>(spec, src, dst, order, work);
}

template <class Real, bool Forward>
int interleaved(const Real* src, Real* dst, const void* spec_pointer, uint8_t* caller_work) {
  if (const int status = check(spec_pointer, fft_engine<Real>::complex_kind); status != kvq_ok)
    return status;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  auto spec = static_cast<const fft_record<Real>*>(spec_pointer);
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  if (spec->order <= fft_routing<Real>::complex_kernel_max) {
    complex_transform<Real, Forward>(spec, spec->order, src, dst, nullptr, scaled);
    return kvq_ok;
  }
  work_buffer work(spec->work_bytes, caller_work);
  if (work.failed()) return kvq_no_memory;
  complex_transform<Real, Forward>(spec, spec->order, src, dst, work.bytes(), scaled);
  return kvq_ok;
}

template <class Real, bool Forward>
int split(const Real* src_re, const Real* src_im, Real* dst_re, Real* dst_im,
          const void* spec_pointer, uint8_t* caller_work) {
  using engine = fft_engine<Real>;
  if (const int status = check(spec_pointer, engine::split_kind); status != kvq_ok) return status;
  if (src_re == nullptr || src_im == nullptr || dst_re == nullptr || dst_im == nullptr)
    return kvq_null_pointer;
  auto spec = static_cast<const fft_record<Real>*>(spec_pointer);
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  const int order = spec->order;
  const int64_t n = int64_t{1} << order;
  if (order <= fft_routing<Real>::complex_kernel_max) {
    if (scaled)
      (Forward ? engine::cr_fwd_scaled : engine::cr_inv_scaled)[order](src_re, src_im, dst_re,
                                                                       dst_im, spec->factor);
    else
      (Forward ? engine::cr_fwd : engine::cr_inv)[order](src_re, src_im, dst_re, dst_im);
    return kvq_ok;
  }
  work_buffer work(spec->work_bytes, caller_work);
  if (work.failed()) return kvq_no_memory;
  if (order <= fft_routing<Real>::complex_in_cache_max) {
    const auto count = static_cast<int32_t>(n);
    engine::template split_core<Forward>(src_re, src_im, dst_re, dst_im, count,
                                         spec->twiddle_table, spec->bitrev_table, work.bytes());
    if (scaled) {
      engine::scale(dst_re, count, spec->factor);
      engine::scale(dst_im, count, spec->factor);
    }
    return kvq_ok;
  }
  engine::template split_large<Forward>(spec, src_re, src_im, dst_re, dst_im, order, work.bytes());
  return kvq_ok;
}

enum class real_layout { perm, pack, ccs };

// Perm -> Pack or CCS in place (n reals of Perm at dst).
template <class Real>
void perm_to_layout(Real* dst, int64_t n, real_layout layout) {
  if (layout == real_layout::pack && n > 2) {
    const Real middle = read_element(dst + 1);
    for (int64_t k = 1; k <= n - 2; ++k) write_element(dst + k, read_element(dst + k + 1));
    write_element(dst + n - 1, middle);
  } else if (layout == real_layout::ccs) {
    if (n == 1) {
      write_element(dst + 1, Real{0});
    } else {
      write_element(dst + n, read_element(dst + 1));
      write_element(dst + n + 1, Real{0});
      write_element(dst + 1, Real{0});
    }
  }
}

template <class Real>
int real_forward(const Real* src, Real* dst, const void* spec_pointer, uint8_t* caller_work,
                 real_layout layout) {
  using engine = fft_engine<Real>;
  if (const int status = check(spec_pointer, engine::real_kind); status != kvq_ok) return status;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  auto spec = static_cast<const fft_record<Real>*>(spec_pointer);
  const int order = spec->order;
  const int64_t n = int64_t{1} << order;
  if (order <= fft_routing<Real>::real_kernel_max) {
    if (spec->fwd_scaled)
      engine::r_fwd_scaled[order](src, dst, spec->factor);
    else
      engine::r_fwd[order](src, dst);
  } else {
    work_buffer work(spec->work_bytes, caller_work);
    if (work.failed()) return kvq_no_memory;
    complex_transform<Real, true>(spec, order - 1, src, dst, work.bytes(), spec->fwd_scaled);
    const Real a = read_element(dst), b = read_element(dst + 1);
    write_element(dst, a + b);
    write_element(dst + 1, a - b);
    engine::recombine_forward(dst, static_cast<int>(n / 2), spec->real_rec_table);
  }
  perm_to_layout(dst, n, layout);
  return kvq_ok;
}

// Brings a Pack or CCS spectrum into Perm order in dst (src may be dst);
// every value is read before its place is written.
template <class Real>
void layout_to_perm(const Real* src, Real* dst, int64_t n, real_layout layout) {
  if (layout == real_layout::pack) {
    write_element(dst, read_element(src));
    if (n > 1) {
      const Real middle = read_element(src + n - 1);
      for (int64_t k = n - 2; k >= 1; --k) write_element(dst + k + 1, read_element(src + k));
      write_element(dst + 1, middle);
    }
  } else if (layout == real_layout::ccs) {
    write_element(dst, read_element(src));
    if (n > 1) {
      write_element(dst + 1, read_element(src + n));
      for (int64_t k = 2; k <= n - 1; ++k) write_element(dst + k, read_element(src + k));
    }
  }
}

template <class Real>
int real_inverse(const Real* src, Real* dst, const void* spec_pointer, uint8_t* caller_work,
                 real_layout layout) {
  using engine = fft_engine<Real>;
  if (const int status = check(spec_pointer, engine::real_kind); status != kvq_ok) return status;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  auto spec = static_cast<const fft_record<Real>*>(spec_pointer);
  const int order = spec->order;
  const int64_t n = int64_t{1} << order;
  if (order <= fft_routing<Real>::real_kernel_max) {
    const Real* input = src;
    if (layout != real_layout::perm) {
      layout_to_perm(src, dst, n, layout);
      input = dst;
    }
    if (spec->inv_scaled)
      engine::r_inv_scaled[order](input, dst, spec->factor);
    else
      engine::r_inv[order](input, dst);
    return kvq_ok;
  }
  work_buffer work(spec->work_bytes, caller_work);
  if (work.failed()) return kvq_no_memory;
  // The two real bins fold into complex element 0; both are read before
  // element 0 of dst (which may be src) is written.
  const Real* spectrum = src;
  if (layout == real_layout::pack) {
    layout_to_perm(src, dst, n, layout);
    spectrum = dst;
  }
  const Real r0 = read_element(spectrum);
  const Real r_half = read_element(layout == real_layout::ccs ? src + n : spectrum + 1);
  write_element(dst, r0 + r_half);
  write_element(dst + 1, r0 - r_half);
  engine::recombine_inverse(spectrum, dst, static_cast<int>(n / 2), spec->ccs_rec_table);
  complex_transform<Real, false>(spec, order - 1, dst, dst, work.bytes(), spec->inv_scaled);
  return kvq_ok;
}

}  // namespace fft_spec_transforms
}  // namespace NXR_BUILD_NS

#endif
