// Any-length DFT of complex data, both precisions: interleaved, split and
// out-of-order interleaved, forward and inverse. Each call checks its
// arguments and obtains its work buffer before touching data, routes by the
// method its spec recorded and applies the transform spec's scaling.
#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/primitives/bound_transform.h"
#include "dft/primitives/dft_compute.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec_engine.h"
#include "dft/primitives/fft_engine.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/small_dft.h"

namespace NXR_BUILD_NS {
namespace dft_compute {

using namespace nxr::primitives;

void work_buffer::take_own(int32_t work_bytes) {
  if (work_bytes <= frame_bytes) {
    pointer_ = frame_;
    return;
  }
  owned_ = static_cast<uint8_t*>(NXR_DFT(kvqsMalloc_8u)(work_bytes));
  pointer_ = owned_;
  failed_ = owned_ == nullptr;
}

void work_buffer::release() { NXR_DFT(kvqsFree)(owned_); }

}  // namespace dft_compute

namespace {

using namespace nxr::primitives;
using namespace dft_compute;

// The routes past the small kernels on a work area already found: the
// caller's buffer from its 64-byte boundary, the frame's or an owned one.
template <class Real, bool Forward>
int large_routes(const dft_spec<Real>* spec, const Real* src, Real* dst, uint8_t* work) {
  using engine = dft_engine<Real>;
  const int32_t n = spec->length;
  if (spec->power_of_two) return engine::template fft_complex<Forward>(src, dst, spec->fft, work);
  const int status = complex_route(spec, n, Forward, src, dst, work);
  if (status != kvq_ok) return status;
  if (Forward ? spec->fwd_scaled : spec->inv_scaled) engine::scale(dst, 2 * n, spec->factor);
  return kvq_ok;
}

// A call without a buffer of the caller's, apart: the work buffer's frame
// would otherwise be set up and torn down on every call that brings one.
template <class Real, bool Forward>
[[gnu::noinline]] int interleaved_own_work(const dft_spec<Real>* spec, const Real* src, Real* dst) {
  work_buffer work(spec->work_bytes, nullptr);
  if (work.failed()) return kvq_no_memory;
  return large_routes<Real, Forward>(spec, src, dst, work.get());
}

// The work area of the large routes as work_buffer gives it: none when the
// transform object needs none, else the caller's buffer from its 64-byte boundary.
template <class Real, bool Forward>
inline int interleaved_large(const dft_spec<Real>* spec, const Real* src, Real* dst,
                             uint8_t* caller_work) {
  if (spec->work_bytes <= 0) return large_routes<Real, Forward>(spec, src, dst, nullptr);
  if (caller_work != nullptr)
    return large_routes<Real, Forward>(spec, src, dst, align_64(caller_work));
  return interleaved_own_work<Real, Forward>(spec, src, dst);
}

template <class Real, bool Forward>
int interleaved(const Real* src, Real* dst, const void* handle, uint8_t* caller_work,
                int32_t kind) {
  const bool round = kind == dft_engine<Real>::complex_kind;
  const dft_spec<Real>* spec = find_record<Real>(handle, round);
  if (spec == nullptr) return kvq_null_pointer;
  if (spec->kind != kind) return kvq_kind_error;
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const int32_t n = spec->length;
  if (n <= dft_plan::small_limit) {
    const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
    small_dft::complex<Real>(n, Forward, src, dst, scaled ? &spec->factor : nullptr);
    return kvq_ok;
  }
  return interleaved_large<Real, Forward>(spec, src, dst, caller_work);
}

// Bound transforms: each is the tail of `interleaved` past its lookup and
// kind test for one route, so a bound call computes what a call through the
// handle computes, bit for bit. The pointer test stays: a view formed from
// an offset can still be null.
template <class Real>
const dft_spec<Real>* bound_record(const void* record) {
  return static_cast<const dft_spec<Real>*>(record);
}

template <class Real, bool Forward>
int bound_small(const void* record, const void* src, void* dst, uint8_t*) {
  const dft_spec<Real>* spec = bound_record<Real>(record);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  small_dft::complex<Real>(spec->length, Forward, static_cast<const Real*>(src),
                           static_cast<Real*>(dst), scaled ? &spec->factor : nullptr);
  return kvq_ok;
}

template <class Real, bool Forward>
int bound_prime_factor(const void* record, const void* src, void* dst, uint8_t* work) {
  using engine = dft_engine<Real>;
  const dft_spec<Real>* spec = bound_record<Real>(record);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const auto* source = static_cast<const Real*>(src);
  auto* destination = static_cast<Real*>(dst);
  if (spec->work_bytes > 0 && work == nullptr)
    return interleaved_own_work<Real, Forward>(spec, source, destination);
  if constexpr (engine::bound.prime_factor)
    engine::prime_factor_complex(spec, Forward, source, destination,
                                 spec->work_bytes > 0 ? align_64(work) : nullptr);
  if (Forward ? spec->fwd_scaled : spec->inv_scaled)
    engine::scale(destination, 2 * spec->length, spec->factor);
  return kvq_ok;
}

// A plan that the entry runs by entry lanes, or as its leaf and each stage
// above it (512-bit builds): those passes without the entry's tests of the
// plan, as bound_prime_factor calls the entry.
template <class Real, bool Forward, bool EntryLanes>
int bound_breadth_first(const void* record, const void* src, void* dst, uint8_t* work) {
  const dft_spec<Real>* spec = bound_record<Real>(record);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (work == nullptr)
    return interleaved_own_work<Real, Forward>(spec, static_cast<const Real*>(src),
                                               static_cast<Real*>(dst));
  if constexpr (build::vector_bits == 512)
    (EntryLanes ? prime_factor::wide::entry_lane_transform<Real, Forward>
                : prime_factor::wide::plain_breadth_first_transform<Real, Forward>)(
        spec, static_cast<const Real*>(src), static_cast<Real*>(dst), align_64(work));
  return kvq_ok;
}

template <class Real, bool Forward>
int bound_large(const void* record, const void* src, void* dst, uint8_t* work) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  return interleaved_large<Real, Forward>(bound_record<Real>(record), static_cast<const Real*>(src),
                                          static_cast<Real*>(dst), work);
}

// An unscaled power of two of the in-cache core's orders: the FFT spec's
// route for its order, taken here with the same work area, so the call
// reaches the core without the two specs' entries between. A call without
// the work area the FFT spec wants takes the general route, which finds one.
template <class Real, bool Forward>
int bound_in_cache(const void* record, const void* src, void* dst, uint8_t* work) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const dft_spec<Real>* spec = bound_record<Real>(record);
  const auto* child = static_cast<const fft_record<Real>*>(spec->fft);
  uint8_t* area = nullptr;
  if (child->work_bytes > 0 && bound_transform::core_reads_work(src, dst)) {
    if (spec->work_bytes <= 0 || work == nullptr)
      return bound_large<Real, Forward>(record, src, dst, work);
    area = align_64(work);
  }
  fft_engine<Real>::template core<Forward>(static_cast<const Real*>(src), static_cast<Real*>(dst),
                                           int64_t{1} << child->order, child->twiddle_table,
                                           child->bitrev_table, area);
  return kvq_ok;
}

// An unscaled power of two of the straight-line kernels' orders: the
// kernel the FFT spec's route would reach through both specs' entries
// (about fifty instructions a call, a seventh of a 32-point transform).
template <class Real, bool Forward>
int bound_fft_kernel(const void* record, const void* src, void* dst, uint8_t*) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  const auto* child = static_cast<const fft_record<Real>*>(bound_record<Real>(record)->fft);
  (Forward ? fft_engine<Real>::c_fwd : fft_engine<Real>::c_inv)[child->order](
      static_cast<const Real*>(src), static_cast<Real*>(dst));
  return kvq_ok;
}

template <class Real, bool Forward>
bound_transform::complex_fn bound_route(const dft_spec<Real>* spec) {
  if (spec->length <= dft_plan::small_limit) {
    if (const bound_transform::complex_fn route = small_dft::bound_complex<Real>(
            spec->length, Forward, Forward ? spec->fwd_scaled != 0 : spec->inv_scaled != 0))
      return route;
    return bound_small<Real, Forward>;
  }
  // In the SSE builds the entries skipped cost about 50 instructions a
  // call, 3 to 4 % of a 64-point transform; in the 512-bit builds too
  // (double 128 points 837 -> 780), a tenth of a 64-point one.
  if (spec->power_of_two) {
    const auto* child = static_cast<const fft_record<Real>*>(spec->fft);
    const bool in_core = child->order > fft_routing<Real>::complex_kernel_max &&
                         child->order <= fft_routing<Real>::complex_in_cache_max;
    const bool unscaled = !(Forward ? child->fwd_scaled : child->inv_scaled);
    if (in_core && unscaled) return bound_in_cache<Real, Forward>;
    if (child->order <= fft_routing<Real>::complex_kernel_max && unscaled)
      return bound_fft_kernel<Real, Forward>;
  }
  if constexpr (dft_engine<Real>::bound.prime_factor) {
    if (!spec->power_of_two && spec->prime_factor_mode && !spec->out_of_order_large) {
      if constexpr (build::vector_bits == 512) {
        if (!(Forward ? spec->fwd_scaled : spec->inv_scaled)) {
          if (const auto whole = prime_factor::wide::in_registers_route<Real, Forward>(spec))
            return whole;
          if (spec->work_bytes > 0 && prime_factor::wide::entry_lane_plan<Real, Forward>(spec))
            return bound_breadth_first<Real, Forward, true>;
          if (spec->work_bytes > 0 &&
              prime_factor::wide::plain_breadth_first_plan<Real, Forward>(spec))
            return bound_breadth_first<Real, Forward, false>;
        }
      }
      return bound_prime_factor<Real, Forward>;
    }
  }
  return bound_large<Real, Forward>;
}

// The unscaled split transform of a spec that is neither small nor a
// power of two.
template <class Real>
int split_route(const dft_spec<Real>* spec, bool forward, const Real* src_re, const Real* src_im,
                Real* dst_re, Real* dst_im, uint8_t* work) {
  using engine = dft_engine<Real>;
  if constexpr (engine::bound.prime_factor) {
    if (spec->prime_factor_mode) {
      engine::prime_factor_split(spec, forward, src_re, src_im, dst_re, dst_im, work);
      return kvq_ok;
    }
  }
  const int dir = forward ? 1 : -1;
  if (spec->length > engine::bound.direct)
    return engine::convolution_split(spec, src_re, src_im, dst_re, dst_im, dir, work);
  engine::direct_split(src_re, src_im, dst_re, dst_im, spec->length, dir, spec->direct_table, work);
  return kvq_ok;
}

template <class Real, bool Forward>
int split(const Real* src_re, const Real* src_im, Real* dst_re, Real* dst_im, const void* handle,
          uint8_t* caller_work) {
  using engine = dft_engine<Real>;
  const dft_spec<Real>* spec = find_record<Real>(handle, false);
  if (spec == nullptr) return kvq_null_pointer;
  if (spec->kind != engine::split_kind) return kvq_kind_error;
  if (src_re == nullptr || src_im == nullptr || dst_re == nullptr || dst_im == nullptr)
    return kvq_null_pointer;
  const int32_t n = spec->length;
  const bool scaled = Forward ? spec->fwd_scaled : spec->inv_scaled;
  if (n <= dft_plan::small_limit) {
    small_dft::split<Real>(n, Forward, src_re, src_im, dst_re, dst_im,
                           scaled ? &spec->factor : nullptr);
    return kvq_ok;
  }
  work_buffer work(spec->work_bytes, caller_work);
  if (work.failed()) return kvq_no_memory;
  if (spec->power_of_two) {
    // An unscaled power of two of the in-cache core's orders: the route of
    // the FFT transform object for its order, taken here with the same work
    // area (its entry would only check again what was checked above).
    const auto* child = static_cast<const fft_record<Real>*>(spec->fft);
    const bool in_core = child->order > fft_routing<Real>::complex_kernel_max &&
                         child->order <= fft_routing<Real>::complex_in_cache_max;
    if (in_core && !(Forward ? child->fwd_scaled : child->inv_scaled) &&
        (child->work_bytes <= 0 || work.get() != nullptr)) {
      fft_engine<Real>::template split_core<Forward>(
          src_re, src_im, dst_re, dst_im, int32_t{1} << child->order, child->twiddle_table,
          child->bitrev_table, child->work_bytes > 0 ? work.get() : nullptr);
      return kvq_ok;
    }
    return engine::template fft_split<Forward>(src_re, src_im, dst_re, dst_im, spec->fft,
                                               work.get());
  }
  const int status = split_route(spec, Forward, src_re, src_im, dst_re, dst_im, work.get());
  if (status != kvq_ok) return status;
  if (scaled) {
    engine::scale(dst_re, n, spec->factor);
    engine::scale(dst_im, n, spec->factor);
  }
  return kvq_ok;
}

}  // namespace

namespace bound_transform {

template <class Real>
complex_binding bind_complex(const void* handle, bool forward) {
  using namespace nxr::primitives;
  const dft_spec<Real>* spec = dft_compute::find_record<Real>(handle, true);
  if (handle == nullptr || spec->kind != dft_engine<Real>::complex_kind) return {nullptr, nullptr};
  // Callers keep one record for both directions, so only a record unscaled
  // in both takes the record of kernels.
  if (spec->length <= dft_plan::small_limit && !spec->fwd_scaled && !spec->inv_scaled) {
    if (const complex_binding route = small_dft::bound_unscaled<Real>(spec->length, forward);
        route.run != nullptr)
      return route;
  }
  const complex_fn run = forward ? bound_route<Real, true>(spec) : bound_route<Real, false>(spec);
  if (run == &bound_in_cache<Real, true> || run == &bound_in_cache<Real, false>)
    return {run, spec, true};
  return {run, spec};
}

template complex_binding bind_complex<float>(const void*, bool);
template complex_binding bind_complex<double>(const void*, bool);

template <class Real, bool Forward>
void (*whole_kernel(complex_fn run, const void* record))(const Real*, Real*) {
  // On both routes the record is the DFT record holding its FFT child.
  const auto order = [record] {
    return static_cast<const fft_record<Real>*>(bound_record<Real>(record)->fft)->order;
  };
  if (run == &bound_fft_kernel<Real, Forward>)
    return (Forward ? fft_engine<Real>::c_fwd : fft_engine<Real>::c_inv)[order()];
#if NXR_BUILD_CORE_BITS == 128
  // The one order the core hands to a kernel of the tables
  // (straight_line_orders.h).
  if (sizeof(Real) == 8 && run == &bound_in_cache<Real, Forward> && order() == 6)
    return (Forward ? fft_engine<Real>::c_fwd : fft_engine<Real>::c_inv)[6];
#endif
  return nullptr;
}

template <class Real, bool Forward>
core_tables<Real> in_cache_core(complex_fn run, const void* record) {
  if (run != &bound_in_cache<Real, Forward>) return {};
  const auto* child = static_cast<const fft_record<Real>*>(bound_record<Real>(record)->fft);
  return {child->order, reinterpret_cast<const Real*>(child->twiddle_table)};
}

template core_tables<float> in_cache_core<float, true>(complex_fn, const void*);
template core_tables<float> in_cache_core<float, false>(complex_fn, const void*);
template core_tables<double> in_cache_core<double, true>(complex_fn, const void*);
template core_tables<double> in_cache_core<double, false>(complex_fn, const void*);

template void (*whole_kernel<float, true>(complex_fn, const void*))(const float*, float*);
template void (*whole_kernel<float, false>(complex_fn, const void*))(const float*, float*);
template void (*whole_kernel<double, true>(complex_fn, const void*))(const double*, double*);
template void (*whole_kernel<double, false>(complex_fn, const void*))(const double*, double*);

}  // namespace bound_transform
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;
using nxr::primitives::dft_kind_complex_32f;
using nxr::primitives::dft_kind_complex_64f;
using nxr::primitives::dft_kind_out_of_order_32f;
using nxr::primitives::dft_kind_out_of_order_64f;

extern "C" {

int NXR_DFT(kvqsDFTFwd_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<float, true>(src, dst, spec, work, dft_kind_complex_32f);
}
int NXR_DFT(kvqsDFTInv_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<float, false>(src, dst, spec, work, dft_kind_complex_32f);
}
// The out-of-order forms leave the spectrum in natural order on every
// route but the prime-factor engine's large mode (double, from 5000
// points), whose forward output is in the plan's digit-reversed order.
int NXR_DFT(kvqsDFTOutOrdFwd_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<float, true>(src, dst, spec, work, dft_kind_out_of_order_32f);
}
int NXR_DFT(kvqsDFTOutOrdInv_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<float, false>(src, dst, spec, work, dft_kind_out_of_order_32f);
}
int NXR_DFT(kvqsDFTFwd_CToC_32f)(const float* src_re, const float* src_im, float* dst_re, float* dst_im,
                                 const void* spec, uint8_t* work) {
  return split<float, true>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsDFTInv_CToC_32f)(const float* src_re, const float* src_im, float* dst_re, float* dst_im,
                                 const void* spec, uint8_t* work) {
  return split<float, false>(src_re, src_im, dst_re, dst_im, spec, work);
}

// Double precision.
int NXR_DFT(kvqsDFTFwd_CToC_64fc)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return interleaved<double, true>(src, dst, spec, work, dft_kind_complex_64f);
}
int NXR_DFT(kvqsDFTInv_CToC_64fc)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return interleaved<double, false>(src, dst, spec, work, dft_kind_complex_64f);
}
int NXR_DFT(kvqsDFTOutOrdFwd_CToC_64fc)(const double* src, double* dst, const void* spec,
                                        uint8_t* work) {
  return interleaved<double, true>(src, dst, spec, work, dft_kind_out_of_order_64f);
}
int NXR_DFT(kvqsDFTOutOrdInv_CToC_64fc)(const double* src, double* dst, const void* spec,
                                        uint8_t* work) {
  return interleaved<double, false>(src, dst, spec, work, dft_kind_out_of_order_64f);
}
int NXR_DFT(kvqsDFTFwd_CToC_64f)(const double* src_re, const double* src_im, double* dst_re,
                                 double* dst_im, const void* spec, uint8_t* work) {
  return split<double, true>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsDFTInv_CToC_64f)(const double* src_re, const double* src_im, double* dst_re,
                                 double* dst_im, const void* spec, uint8_t* work) {
  return split<double, false>(src_re, src_im, dst_re, dst_im, spec, work);
}

}  // extern "C"
