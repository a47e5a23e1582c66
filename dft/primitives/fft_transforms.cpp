// Power-of-two FFT spec, single precision: the transforms. Each call checks
// its arguments and obtains its work buffer before it touches any data,
// then routes by order: straight-line kernels, the in-cache core followed by
// a scaling pass, or the large FFT, which scales by itself. A real
// transform of N points is a complex transform of the N/2 pairs
// (x[2m], x[2m+1]) plus one recombination pass.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/small_fft.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
using spec_header = fft_spec<float>;
namespace route = fft_routing;
namespace kernels = small_fft_32f;

// A work buffer for one call: the caller's from its first 64-byte boundary,
// else one allocated for the call and released when this object goes.
class work_buffer {
 public:
  work_buffer(const spec_header* spec, uint8_t* caller) {
    if (spec->work_bytes <= 0) return;
    if (caller != nullptr) {
      pointer_ = align_64(caller);
    } else {
      owned_ = static_cast<uint8_t*>(NXR_DFT(kvqsMalloc_8u)(spec->work_bytes));
      pointer_ = owned_;
      failed_ = owned_ == nullptr;
    }
  }
  ~work_buffer() { NXR_DFT(kvqsFree)(owned_); }
  work_buffer(const work_buffer&) = delete;
  work_buffer& operator=(const work_buffer&) = delete;
  bool failed() const { return failed_; }
  float* floats() const { return reinterpret_cast<float*>(pointer_); }
  uint8_t* bytes() const { return pointer_; }

 private:
  uint8_t* pointer_ = nullptr;
  uint8_t* owned_ = nullptr;
  bool failed_ = false;
};

int check(const void* spec, int32_t id) {
  if (spec == nullptr) return kvq_null_pointer;
  return static_cast<const spec_header*>(spec)->id == id ? kvq_ok : kvq_kind_error;
}

// Complex transform of 2^order values from src to dst (may coincide), as
// the transform spec's scaling of this direction asks.
template <bool Forward>
void complex_transform(const spec_header* spec, int order, const float* src, float* dst,
                       const work_buffer& work, bool scaled) {
  const int64_t n = int64_t{1} << order;
  if (order <= route::complex_kernel_max) {
    if (scaled)
      (Forward ? kernels::tbl_cFFTfwd_small_scale : kernels::tbl_cFFTinv_small_scale)[order](src, dst, spec->factor);
    else
      (Forward ? kernels::tbl_cFFTfwd_small : kernels::tbl_cFFTinv_small)[order](src, dst);
    return;
  }
  if (order <= route::complex_in_cache_max) {
    const auto twiddles = static_cast<const float*>(spec->twiddle_table);
    if (Forward)
      NXR_DFT(kvqs_cRadix4FwdNorm_32fc)(src, dst, n, twiddles, spec->bitrev_table, work.floats());
    else
      NXR_DFT(kvqs_cRadix4InvNorm_32fc)(src, dst, n, twiddles, spec->bitrev_table, work.floats());
    if (scaled) NXR_DFT(kvqsMulC_32f_I)(dst, static_cast<int32_t>(2 * n), spec->factor);
    return;
  }
  auto header = reinterpret_cast<const unsigned char*>(spec);
  if (Forward)
    NXR_DFT(kvqs_cFftFwd_Large_32fc)(header, src, dst, order, work.bytes());
  else
    NXR_DFT(kvqs_cFftInv_Large_32fc)(header, src, dst, order, work.bytes());
}

template <bool Forward>
int interleaved(const float* src, float* dst, const void* spec_pointer, uint8_t* caller_work) {
  if (const int status = check(spec_pointer, fft_kind_complex_32f); status != kvq_ok) return status;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  auto spec = static_cast<const spec_header*>(spec_pointer);
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  if (spec->order <= route::complex_kernel_max) {
    complex_transform<Forward>(spec, spec->order, src, dst, work_buffer(spec, nullptr), scaled);
    return kvq_ok;
  }
  work_buffer work(spec, caller_work);
  if (work.failed()) return kvq_no_memory;
  complex_transform<Forward>(spec, spec->order, src, dst, work, scaled);
  return kvq_ok;
}

template <bool Forward>
int split(const float* src_re, const float* src_im, float* dst_re, float* dst_im,
          const void* spec_pointer, uint8_t* caller_work) {
  if (const int status = check(spec_pointer, fft_kind_split_32f); status != kvq_ok) return status;
  if (src_re == nullptr || src_im == nullptr || dst_re == nullptr || dst_im == nullptr)
    return kvq_null_pointer;
  auto spec = static_cast<const spec_header*>(spec_pointer);
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  const int order = spec->order;
  const int64_t n = int64_t{1} << order;
  if (order <= route::complex_kernel_max) {
    if (scaled)
      (Forward ? kernels::tbl_crFFTfwd_small_scale : kernels::tbl_crFFTinv_small_scale)[order](
          src_re, src_im, dst_re, dst_im, spec->factor);
    else
      (Forward ? kernels::tbl_crFFTfwd_small : kernels::tbl_crFFTinv_small)[order](src_re, src_im,
                                                                                  dst_re, dst_im);
    return kvq_ok;
  }
  work_buffer work(spec, caller_work);
  if (work.failed()) return kvq_no_memory;
  if (order <= route::complex_in_cache_max) {
    const auto twiddles = static_cast<const float*>(spec->twiddle_table);
    const auto count = static_cast<int32_t>(n);
    if (Forward)
      NXR_DFT(kvqs_crRadix4FwdNorm_32f)(src_re, src_im, dst_re, dst_im, count, twiddles,
                                        spec->bitrev_table, work.floats());
    else
      NXR_DFT(kvqs_crRadix4InvNorm_32f)(src_re, src_im, dst_re, dst_im, count, twiddles,
                                        spec->bitrev_table, work.floats());
    if (scaled) {
      NXR_DFT(kvqsMulC_32f_I)(dst_re, count, spec->factor);
      NXR_DFT(kvqsMulC_32f_I)(dst_im, count, spec->factor);
    }
    return kvq_ok;
  }
  auto header = reinterpret_cast<const unsigned char*>(spec);
  if (Forward)
    NXR_DFT(kvqs_crFftFwd_Large_32f)(header, src_re, src_im, dst_re, dst_im, order, work.bytes());
  else
    NXR_DFT(kvqs_crFftInv_Large_32f)(header, src_re, src_im, dst_re, dst_im, order, work.bytes());
  return kvq_ok;
}

enum class real_layout { perm, pack, ccs };

// Perm -> Pack or CCS in place (n reals of Perm at dst).
void perm_to_layout(float* dst, int64_t n, real_layout layout) {
  if (layout == real_layout::pack && n > 2) {
    const float middle = dst[1];
    for (int64_t k = 1; k <= n - 2; ++k) dst[k] = dst[k + 1];
    dst[n - 1] = middle;
  } else if (layout == real_layout::ccs) {
    if (n == 1) {
      dst[1] = 0.0f;
    } else {
      dst[n] = dst[1];
      dst[n + 1] = 0.0f;
      dst[1] = 0.0f;
    }
  }
}

int real_forward(const float* src, float* dst, const void* spec_pointer, uint8_t* caller_work,
                 real_layout layout) {
  if (const int status = check(spec_pointer, fft_kind_real_32f); status != kvq_ok) return status;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  auto spec = static_cast<const spec_header*>(spec_pointer);
  const int order = spec->order;
  const int64_t n = int64_t{1} << order;
  if (order <= route::real_kernel_max) {
    if (spec->fwd_scaled)
      kernels::tbl_rFFTfwd_small_scale[order](src, dst, spec->factor);
    else
      kernels::tbl_rFFTfwd_small[order](src, dst);
  } else {
    work_buffer work(spec, caller_work);
    if (work.failed()) return kvq_no_memory;
    complex_transform<true>(spec, order - 1, src, dst, work, spec->fwd_scaled);
    const float a = dst[0], b = dst[1];
    dst[0] = a + b;
    dst[1] = a - b;
    NXR_DFT(kvqs_cRealRecombine_32f)(dst, static_cast<int>(n / 2),
                                     static_cast<const float*>(spec->real_rec_table));
  }
  perm_to_layout(dst, n, layout);
  return kvq_ok;
}

// Brings a Pack or CCS spectrum into Perm order in dst (src may be dst);
// every value is read before its place is written.
void layout_to_perm(const float* src, float* dst, int64_t n, real_layout layout) {
  if (layout == real_layout::pack) {
    dst[0] = src[0];
    if (n > 1) {
      const float middle = src[n - 1];
      for (int64_t k = n - 2; k >= 1; --k) dst[k + 1] = src[k];
      dst[1] = middle;
    }
  } else if (layout == real_layout::ccs) {
    dst[0] = src[0];
    if (n > 1) {
      dst[1] = src[n];
      for (int64_t k = 2; k <= n - 1; ++k) dst[k] = src[k];
    }
  }
}

int real_inverse(const float* src, float* dst, const void* spec_pointer, uint8_t* caller_work,
                 real_layout layout) {
  if (const int status = check(spec_pointer, fft_kind_real_32f); status != kvq_ok) return status;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  auto spec = static_cast<const spec_header*>(spec_pointer);
  const int order = spec->order;
  const int64_t n = int64_t{1} << order;
  if (order <= route::real_kernel_max) {
    const float* input = src;
    if (layout != real_layout::perm) {
      layout_to_perm(src, dst, n, layout);
      input = dst;
    }
    if (spec->inv_scaled)
      kernels::tbl_rFFTinv_small_scale[order](input, dst, spec->factor);
    else
      kernels::tbl_rFFTinv_small[order](input, dst);
    return kvq_ok;
  }
  work_buffer work(spec, caller_work);
  if (work.failed()) return kvq_no_memory;
  const auto table = static_cast<const float*>(spec->ccs_rec_table);
  const int half = static_cast<int>(n / 2);
  // The two real bins fold into complex element 0; their values are read
  // before element 0 of dst (which may be src) is written.
  const float* spectrum = src;
  float r0, r_half;
  if (layout == real_layout::pack) {
    layout_to_perm(src, dst, n, layout);
    spectrum = dst;
  }
  r0 = spectrum[0];
  r_half = layout == real_layout::ccs ? src[n] : spectrum[1];
  dst[0] = r0 + r_half;
  dst[1] = r0 - r_half;
  NXR_DFT(kvqs_cCcsRecombine_32f)(spectrum, dst, half, table);
  complex_transform<false>(spec, order - 1, dst, dst, work, spec->inv_scaled);
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsFFTFwd_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<true>(src, dst, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<false>(src, dst, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_32fc_I)(float* data, const void* spec, uint8_t* work) {
  return interleaved<true>(data, data, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32fc_I)(float* data, const void* spec, uint8_t* work) {
  return interleaved<false>(data, data, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_32f)(const float* src_re, const float* src_im, float* dst_re,
                                 float* dst_im, const void* spec, uint8_t* work) {
  return split<true>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32f)(const float* src_re, const float* src_im, float* dst_re,
                                 float* dst_im, const void* spec, uint8_t* work) {
  return split<false>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_32f_I)(float* re, float* im, const void* spec, uint8_t* work) {
  return split<true>(re, im, re, im, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32f_I)(float* re, float* im, const void* spec, uint8_t* work) {
  return split<false>(re, im, re, im, spec, work);
}

#define NXR_REAL_PAIR(name, function, layout)                                               \
  int NXR_DFT(kvqsFFT##name##_32f)(const float* src, float* dst, const void* spec,          \
                                   uint8_t* work) {                                         \
    return function(src, dst, spec, work, real_layout::layout);                             \
  }                                                                                         \
  int NXR_DFT(kvqsFFT##name##_32f_I)(float* data, const void* spec, uint8_t* work) {        \
    return function(data, data, spec, work, real_layout::layout);                           \
  }
NXR_REAL_PAIR(Fwd_RToPerm, real_forward, perm)
NXR_REAL_PAIR(Fwd_RToPack, real_forward, pack)
NXR_REAL_PAIR(Fwd_RToCCS, real_forward, ccs)
NXR_REAL_PAIR(Inv_PermToR, real_inverse, perm)
NXR_REAL_PAIR(Inv_PackToR, real_inverse, pack)
NXR_REAL_PAIR(Inv_CCSToR, real_inverse, ccs)
#undef NXR_REAL_PAIR

}  // extern "C"
