// Chirp convolution DFT (the algorithm is chirp_convolution.h), both
// precisions: the inner transforms, vector primitives and entry points are
// one list each, stamped per precision.
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "dft/fft/fft.h"
#include "dft/primitives/chirp_convolution.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/fft_spec_transforms.h"

namespace NXR_BUILD_NS {

namespace chirp {

// An inner transform of a power-of-two length takes its FFT spec's route
// for the order here, with the work area the two specs' entries would hand
// it: the entries between (their checks, lookups and work-area tests, about
// 150 instructions a call) cost a tenth of a 101-point transform in the
// 512-bit builds. The other lengths go through the any-length entry.
template <class Real, bool Forward>
int inner_transform(Real* data, const void* inner, uint8_t* work,
                    int (*entry)(const Real*, Real*, const void*, uint8_t*)) {
  const auto* spec = static_cast<const dft_spec<Real>*>(align_64(inner));
  if (!spec->power_of_two || work == nullptr) return entry(data, data, inner, work);
  const auto* fft = static_cast<const fft_record<Real>*>(spec->fft);
  // Without a work area of its own the FFT spec's entry would allocate one.
  if (fft->work_bytes > 0 && spec->work_bytes <= 0) return entry(data, data, inner, work);
  uint8_t* area = fft->work_bytes > 0 ? align_64(work) : nullptr;
  fft_spec_transforms::complex_transform<Real, Forward>(
      fft, fft->order, data, data, area, (Forward ? fft->fwd_scaled : fft->inv_scaled) != 0);
  return kvq_ok;
}

// An inner transform of a power-of-two length from one buffer into
// another, where its route takes the destination (on a 64-byte boundary) as
// its working area and touches no work buffer: the in-cache orders, in the
// 512-bit builds those of their natural-order core. In place the core
// worked in a buffer of its own between reading and writing the data, and
// a 2^15-point convolution's passes streamed three such buffers and the
// twiddles through a second-level cache that holds two. False where this
// does not hold (nothing is touched); the caller then runs in place.
template <class Real, bool Forward>
bool inner_apart(const Real* source, Real* destination, const void* inner) {
  const auto* spec = static_cast<const dft_spec<Real>*>(align_64(inner));
  if (!spec->power_of_two || (reinterpret_cast<uintptr_t>(destination) & 63) != 0) return false;
  const auto* fft = static_cast<const fft_record<Real>*>(spec->fft);
  using route = fft_routing<Real>;
  if (fft->order > (wide_engine ? route::wide_core_max : route::complex_in_cache_max)) return false;
  fft_spec_transforms::complex_transform<Real, Forward>(
      fft, fft->order, source, destination, nullptr,
      (Forward ? fft->fwd_scaled : fft->inv_scaled) != 0);
  return true;
}
// The largest order whose inner transforms take the in-cache core's
// convolution forms: the 512-bit builds' natural-order core, the others'
// run-time route to 2^17.
template <class Real>
inline constexpr int convolution_core_max =
    wide_engine ? fft_routing<Real>::wide_core_max
                : (fft_routing<Real>::complex_in_cache_max < 17 ? fft_routing<Real>::complex_in_cache_max
                                                                 : 17);

// The smallest such order: the other builds also take the whole-order
// copies' forms from 2^8 on.
template <class Real>
inline constexpr int convolution_core_min = wide_engine ? 14 : 8;

// The record of an inner power-of-two transform whose order takes those
// forms and whose direction `Forward` is unscaled; null otherwise.
template <class Real, bool Forward>
const fft_record<Real>* convolution_form_record(const void* inner) {
  const auto* spec = static_cast<const dft_spec<Real>*>(align_64(inner));
  if (!spec->power_of_two) return nullptr;
  const auto* record = static_cast<const fft_record<Real>*>(spec->fft);
  if (record->order < convolution_core_min<Real> || record->order > convolution_core_max<Real> ||
      (Forward ? record->fwd_scaled : record->inv_scaled))
    return nullptr;
  return record;
}

// Whether the forward inner transform runs on the in-cache double core's
// route that leaves its input's upper half unread: L >= 2N, so that half
// is all padding, which the core then takes as +0 from a register and the
// convolution need not write.
template <class Real>
bool upper_half_unread(const void* inner) {
  if constexpr (std::is_same_v<Real, double> || wide_engine) {
    return convolution_form_record<Real, true>(inner) != nullptr;
  } else {
    return false;
  }
}

// That route from source into destination (64-byte aligned), the result
// multiplied by the filter spectrum on its way out as the convolution's
// product pass would; false, with nothing touched, where it is not taken.
template <class Real>
bool forward_upper_half_zero([[maybe_unused]] const Real* source,
                             [[maybe_unused]] Real* destination,
                             [[maybe_unused]] const void* inner,
                             [[maybe_unused]] const Real* filter) {
  if constexpr (std::is_same_v<Real, double> || wide_engine) {
    const auto* record = convolution_form_record<Real, true>(inner);
    if (record == nullptr || (reinterpret_cast<uintptr_t>(destination) & 63) != 0) return false;
    return fft::forward_upper_half_zero(source, destination, int64_t{1} << record->order,
                                        static_cast<const Real*>(record->twiddle_table),
                                        record->bitrev_table, filter);
  }
  return false;
}

// The forward inner transform of the other builds from source into
// destination (64-byte aligned), the whole source read, the result times
// the filter spectrum as upper_half_unread's route gives it: floats, and
// the doubles whose first pass reads every leg; false, with nothing
// touched, where it is not taken.
template <class Real>
bool forward_filtered([[maybe_unused]] const Real* source, [[maybe_unused]] Real* destination,
                      [[maybe_unused]] const void* inner, [[maybe_unused]] const Real* filter) {
#if NXR_BUILD_VECTOR_BITS != 512
  {
    const auto* record = convolution_form_record<Real, true>(inner);
    if (record == nullptr || (reinterpret_cast<uintptr_t>(destination) & 63) != 0) return false;
    return fft::forward_filtered(source, destination, int64_t{1} << record->order,
                                 static_cast<const Real*>(record->twiddle_table),
                                 record->bitrev_table, filter);
  }
#endif
  return false;
}

// The inverse inner transform from source into destination (64-byte
// aligned) where the convolution reads only its first `needed` values: on
// the in-cache double cores' route, a length of at least 4 needed (2
// needed) stores only the first quarter (half) of the result, and the last
// pass skips the butterfly work that only the rest needs. False, with
// nothing touched, where it is not taken.
template <class Real>
bool inverse_lower_part([[maybe_unused]] const Real* source, [[maybe_unused]] Real* destination,
                        [[maybe_unused]] const void* inner, [[maybe_unused]] int64_t needed) {
  const auto* record = convolution_form_record<Real, false>(inner);
  if (record == nullptr || (reinterpret_cast<uintptr_t>(destination) & 63) != 0) return false;
  const int64_t count = int64_t{1} << record->order;
  const int parts = 4 * needed <= count ? 4 : 2 * needed <= count ? 2 : 0;
  if (parts == 0) return false;
  return fft::inverse_lower_part(source, destination, count,
                                 static_cast<const Real*>(record->twiddle_table),
                                 record->bitrev_table, parts);
}

}  // namespace chirp

// The vector primitives and root tables the convolution runs on, the same
// in both precisions.
#define NXR_CHIRP_VECTORS(Real, P, PC)                                                             \
  static void conjugate(const Real* src, Real* dst, int32_t count) {                               \
    NXR_DFT(kvqsConj_##PC)(src, dst, count);                                                       \
  }                                                                                                \
  static void zero(Real* data, int32_t count) { NXR_DFT(kvqsZero_##PC)(data, count); }             \
  static void multiply_in_place(const Real* src, Real* src_dst, int32_t count) {                   \
    NXR_DFT(kvqsMul_##PC##_I)(src, src_dst, count);                                                \
  }                                                                                                \
  static void scale(Real* data, int32_t count, Real factor) {                                      \
    NXR_DFT(kvqsMulC_##P##_I)(factor, data, count);                                                \
  }                                                                                                \
  static uint8_t* init_base(int32_t n, void* at) { return NXR_DFT(ownsInitTabDftBase_##P)(n, at); } \
  static Real* create_base(int32_t n) { return NXR_DFT(ownsCreateTabDftBase_##P)(n); }

// The inner transform is the layer's own any-length complex DFT of a
// tbl_len_conv length or a power of two, built with no scaling and hint 0.
#define NXR_CHIRP_INNER(Real, PC)                                                                  \
  static int inner_sizes(int32_t length, int32_t* spec, int32_t* init, int32_t* work) {            \
    return NXR_DFT(kvqsDFTGetSize_C_##PC)(length, nxr::primitives::kvq_no_scaling, 0, spec, init,  \
                                          work);                                                   \
  }                                                                                                \
  static int inner_init(int32_t length, uint8_t* memory, uint8_t* init_buffer) {                   \
    return NXR_DFT(kvqsDFTInit_C_##PC)(length, nxr::primitives::kvq_no_scaling, 0, memory,         \
                                       init_buffer);                                               \
  }                                                                                                \
  static int inner_init_allocated(int32_t length, void** inner) {                                  \
    return NXR_DFT(kvqsDFTInitAlloc_C_##PC)(inner, length, nxr::primitives::kvq_no_scaling, 0);    \
  }                                                                                                \
  static int64_t inner_work_bytes(const void* inner) {                                             \
    return static_cast<const nxr::primitives::dft_spec<Real>*>(inner)->work_bytes;                 \
  }                                                                                                \
  static int inner_buffer_size(const void* inner, int32_t* bytes) {                                \
    return NXR_DFT(kvqsDFTGetBufSize_C_##PC)(inner, bytes);                                        \
  }                                                                                                \
  static int forward(Real* data, const void* inner, uint8_t* work) {                               \
    return chirp::inner_transform<Real, true>(data, inner, work, NXR_DFT(kvqsDFTFwd_CToC_##PC));   \
  }                                                                                                \
  static int inverse(Real* data, const void* inner, uint8_t* work) {                               \
    return chirp::inner_transform<Real, false>(data, inner, work, NXR_DFT(kvqsDFTInv_CToC_##PC));  \
  }                                                                                                \
  static bool forward_apart(const Real* source, Real* destination, const void* inner) {            \
    return chirp::inner_apart<Real, true>(source, destination, inner);                             \
  }                                                                                                \
  static bool inverse_apart(const Real* source, Real* destination, const void* inner) {            \
    return chirp::inner_apart<Real, false>(source, destination, inner);                            \
  }                                                                                                \
  static bool inverse_lower_part(const Real* source, Real* destination, const void* inner,       \
                                 int64_t needed) {                                                 \
    return chirp::inverse_lower_part<Real>(source, destination, inner, needed);                    \
  }                                                                                                \
  static bool forward_filtered(const Real* source, Real* destination, const void* inner,         \
                               const Real* filter) {                                               \
    return chirp::forward_filtered<Real>(source, destination, inner, filter);                      \
  }                                                                                                \
  static bool upper_half_unread(const void* inner) {                                               \
    return chirp::upper_half_unread<Real>(inner);                                                  \
  }                                                                                                \
  static bool forward_upper_half_zero(const Real* source, Real* destination, const void* inner,  \
                                      const Real* filter) {                                        \
    return chirp::forward_upper_half_zero<Real>(source, destination, inner, filter);               \
  }

// Without the prime-factor engine only powers of two have inner transforms
// that do not come back to the convolution.
template <>
struct chirp_engine<float> {
  static constexpr bool factored_lengths = dft_plan::bounds<float>.prime_factor;
  NXR_CHIRP_INNER(float, 32fc)
  NXR_CHIRP_VECTORS(float, 32f, 32fc)
};

template <>
struct chirp_engine<double> {
  static constexpr bool factored_lengths = dft_plan::bounds<double>.prime_factor;
  NXR_CHIRP_INNER(double, 64fc)
  NXR_CHIRP_VECTORS(double, 64f, 64fc)
};

#undef NXR_CHIRP_INNER
#undef NXR_CHIRP_VECTORS

}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

#define NXR_CHIRP_ENTRIES(Real, P, PC)                                                             \
  int NXR_DFT(ownsGetSizeDftConv_##P)(void* spec, int32_t n, int32_t base_length,                 \
                                      int32_t* spec_bytes, int32_t* init_bytes,                   \
                                      int32_t* work_bytes) {                                      \
    return chirp::get_size<Real>(spec, n, base_length, spec_bytes, init_bytes, work_bytes);        \
  }                                                                                                \
  int NXR_DFT(ownsInitDftConv_##P)(void* spec, int32_t n, const Real* base, int32_t base_length,  \
                                   uint8_t* spec_memory, uint8_t* init_buffer) {                  \
    return chirp::init<Real>(spec, n, base, base_length, spec_memory, init_buffer);                \
  }                                                                                                \
  int NXR_DFT(ownsInitAllocDftConv_##P)(void* spec, int32_t n, const Real* base,                  \
                                        int32_t base_length) {                                    \
    return chirp::init_allocated<Real>(spec, n, base, base_length);                                \
  }                                                                                                \
  int NXR_DFT(ownscDft_Conv_##PC)(const void* spec, const Real* src, Real* dst, int32_t n,        \
                                  int dir, uint8_t* work) {                                       \
    return chirp::complex_transform<Real>(spec, src, dst, n, dir, work);                           \
  }                                                                                                \
  int NXR_DFT(ownscDft_Conv_##P)(const void* spec, const Real* src_re, const Real* src_im,         \
                                 Real* dst_re, Real* dst_im, int dir, uint8_t* work) {            \
    return chirp::split_transform<Real>(spec, src_re, src_im, dst_re, dst_im, dir, work);          \
  }                                                                                                \
  int NXR_DFT(ownsrDftFwd_Conv_##P)(const void* spec, const Real* src, Real* dst,                 \
                                    uint8_t* work) {                                              \
    return chirp::real_forward<Real>(spec, src, dst, work);                                        \
  }                                                                                                \
  int NXR_DFT(ownsrDftInv_Conv_##P)(const void* spec, const Real* src, Real* dst,                 \
                                    uint8_t* work) {                                              \
    return chirp::real_inverse<Real>(spec, src, dst, work);                                        \
  }

NXR_CHIRP_ENTRIES(float, 32f, 32fc)
NXR_CHIRP_ENTRIES(double, 64f, 64fc)
#undef NXR_CHIRP_ENTRIES

}  // extern "C"
