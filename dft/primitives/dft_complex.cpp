// Any-length DFT of complex data, single precision: interleaved, split and
// out-of-order interleaved, forward and inverse. Each call checks its
// arguments and obtains its work buffer before touching data, routes by the
// method its spec recorded and applies the transform spec's scaling.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/dft_compute.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/small_dft.h"

namespace NXR_BUILD_NS {
namespace dft_compute {

using namespace nxr::primitives;

work_buffer::work_buffer(const spec_record* spec, uint8_t* caller) {
  if (spec->work_bytes <= 0) return;
  if (caller != nullptr) {
    pointer_ = align_64(caller);
    return;
  }
  owned_ = static_cast<uint8_t*>(NXR_DFT(kvqsMalloc_8u)(spec->work_bytes));
  pointer_ = owned_;
  failed_ = owned_ == nullptr;
}

work_buffer::~work_buffer() { NXR_DFT(kvqsFree)(owned_); }

const spec_record* find_record(const void* handle, bool round) {
  return static_cast<const spec_record*>(round ? align_64(handle) : handle);
}

int complex_route(const spec_record* spec, int32_t length, bool forward, const float* src,
                  float* dst, uint8_t* work) {
  // The prime-factor engine's drivers join here once the engine is part of
  // the library; until then no spec records that mode.
  if (length > dft_plan::single_direct_limit)
    return NXR_DFT(ownscDft_Conv_32fc)(spec, src, dst, length, forward ? 1 : -1, work);
  NXR_DFT(ownscDft_Dir_32fc)(src, dst, length, forward ? 1 : -1, spec->direct_table, work);
  return kvq_ok;
}

}  // namespace dft_compute

namespace {

using namespace nxr::primitives;
using namespace dft_compute;

template <bool Forward>
int interleaved(const float* src, float* dst, const void* handle, uint8_t* caller_work, int32_t kind) {
  const bool round = kind == dft_kind_complex_32f;
  const spec_record* spec = find_record(handle, round);
  if (spec == nullptr) return kvq_null_pointer;
  if (spec->kind != kind) return kvq_kind_error;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const int32_t n = spec->length;
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  if (n <= dft_plan::small_limit) {
    small_dft::complex(n, Forward, src, dst, scaled ? &spec->factor : nullptr);
    return kvq_ok;
  }
  work_buffer work(spec, caller_work);
  if (work.failed()) return kvq_no_memory;
  if (spec->power_of_two)
    return Forward ? NXR_DFT(kvqsFFTFwd_CToC_32fc)(src, dst, spec->fft, work.get())
                   : NXR_DFT(kvqsFFTInv_CToC_32fc)(src, dst, spec->fft, work.get());
  const int status = complex_route(spec, n, Forward, src, dst, work.get());
  if (status != kvq_ok) return status;
  if (scaled) NXR_DFT(kvqsMulC_32f_I)(dst, 2 * n, spec->factor);
  return kvq_ok;
}

template <bool Forward>
int split(const float* src_re, const float* src_im, float* dst_re, float* dst_im, const void* handle,
          uint8_t* caller_work) {
  const spec_record* spec = find_record(handle, false);
  if (spec == nullptr) return kvq_null_pointer;
  if (spec->kind != dft_kind_split_32f) return kvq_kind_error;
  if (src_re == nullptr || src_im == nullptr || dst_re == nullptr || dst_im == nullptr)
    return kvq_null_pointer;
  const int32_t n = spec->length;
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  if (n <= dft_plan::small_limit) {
    small_dft::split(n, Forward, src_re, src_im, dst_re, dst_im, scaled ? &spec->factor : nullptr);
    return kvq_ok;
  }
  work_buffer work(spec, caller_work);
  if (work.failed()) return kvq_no_memory;
  if (spec->power_of_two)
    return Forward ? NXR_DFT(kvqsFFTFwd_CToC_32f)(src_re, src_im, dst_re, dst_im, spec->fft, work.get())
                   : NXR_DFT(kvqsFFTInv_CToC_32f)(src_re, src_im, dst_re, dst_im, spec->fft, work.get());
  const int dir = Forward ? 1 : -1;
  if (n > dft_plan::single_direct_limit) {
    const int status = NXR_DFT(ownscDft_Conv_32f)(spec, src_re, src_im, dst_re, dst_im, dir, work.get());
    if (status != kvq_ok) return status;
  } else {
    NXR_DFT(ownscDft_Dir_32f)(src_re, src_im, dst_re, dst_im, n, dir, spec->direct_table, work.get());
  }
  if (scaled) {
    NXR_DFT(kvqsMulC_32f_I)(dst_re, n, spec->factor);
    NXR_DFT(kvqsMulC_32f_I)(dst_im, n, spec->factor);
  }
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsDFTFwd_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<true>(src, dst, spec, work, nxr::primitives::dft_kind_complex_32f);
}
int NXR_DFT(kvqsDFTInv_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<false>(src, dst, spec, work, nxr::primitives::dft_kind_complex_32f);
}
// The out-of-order forms leave the spectrum in natural order on every
// route this build has; only the prime-factor engine's large mode would
// permute it.
int NXR_DFT(kvqsDFTOutOrdFwd_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<true>(src, dst, spec, work, nxr::primitives::dft_kind_out_of_order_32f);
}
int NXR_DFT(kvqsDFTOutOrdInv_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<false>(src, dst, spec, work, nxr::primitives::dft_kind_out_of_order_32f);
}
int NXR_DFT(kvqsDFTFwd_CToC_32f)(const float* src_re, const float* src_im, float* dst_re, float* dst_im,
                                 const void* spec, uint8_t* work) {
  return split<true>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsDFTInv_CToC_32f)(const float* src_re, const float* src_im, float* dst_re, float* dst_im,
                                 const void* spec, uint8_t* work) {
  return split<false>(src_re, src_im, dst_re, dst_im, spec, work);
}

}  // extern "C"
