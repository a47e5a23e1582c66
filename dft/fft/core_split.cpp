// In-cache radix-4 core on split complex data (one array of real parts, one
// of imaginary parts), single and double precision. It shares the plan and
// the twiddle tables of the interleaved core of the same order; the working
// area is always the caller's work buffer, so the destination arrays may be
// the source arrays.
#include "dft/fft/core_driver.h"
#include "dft/fft/fft.h"
#include "dft/fft/straight_line_orders.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace {

#if NXR_BUILD_CORE_BITS == 256
using f32_vector = simd::f32x8;
using f64_vector = simd::f64x4;
#else
using f32_vector = simd::f32x4;
using f64_vector = simd::f64x2;
#endif

template <bool Inverse, class V>
void split_norm(const scalar_of<V>* source_re, const scalar_of<V>* source_im,
                scalar_of<V>* destination_re, scalar_of<V>* destination_im, std::int64_t count,
                const scalar_of<V>* twiddles, const std::int32_t* bitrev, scalar_of<V>* work) {
#if NXR_BUILD_CORE_BITS == 128
  if (straight_line_order<Inverse>(source_re, source_im, destination_re, destination_im, count))
    return;
#endif
  const SplitSource<V> source{source_re, source_im};
  const SplitSink<V> sink{destination_re, destination_im};
#if NXR_BUILD_VECTOR_BITS != 512
  // The 512-bit builds keep the general driver they were measured with.
  // Split data take the same whole-order copies as interleaved data, every
  // order that has one: at 512 and 1024 points the general driver's calls
  // between passes and its run-time spans cost 14 to 16 % more
  // instructions (double).
  {
    if (const auto fixed = fixed_order_for<Inverse, V, SplitSource<V>, SplitSink<V>>(count)) {
      fixed(source, work, twiddles, bitrev, sink);
      return;
    }
  }
#endif
  run_norm<Inverse, V>(source, work, count, twiddles, bitrev, sink);
}

template <bool Inverse, class V>
void split_plain(scalar_of<V>* re, scalar_of<V>* im, std::int64_t count,
                 const scalar_of<V>* twiddles, scalar_of<V>* work) {
  run_plain<Inverse, V>(SplitSource<V>{re, im}, work, count, twiddles, SplitSink<V>{re, im});
}

}  // namespace
}  // namespace fft
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::fft;

extern "C" {

void NXR_DFT(kvqs_crRadix4FwdNorm_32f)(const float* source_re, const float* source_im,
                                       float* destination_re, float* destination_im,
                                       std::int32_t count, const float* twiddles,
                                       const std::int32_t* bitrev, float* work) {
  split_norm<false, f32_vector>(source_re, source_im, destination_re, destination_im, count,
                                twiddles, bitrev, work);
}
void NXR_DFT(kvqs_crRadix4InvNorm_32f)(const float* source_re, const float* source_im,
                                       float* destination_re, float* destination_im,
                                       std::int32_t count, const float* twiddles,
                                       const std::int32_t* bitrev, float* work) {
  split_norm<true, f32_vector>(source_re, source_im, destination_re, destination_im, count,
                               twiddles, bitrev, work);
}
void NXR_DFT(kvqs_crRadix4FwdNorm_64f)(const double* source_re, const double* source_im,
                                       double* destination_re, double* destination_im,
                                       std::int32_t count, const double* twiddles,
                                       const std::int32_t* bitrev, double* work) {
  split_norm<false, f64_vector>(source_re, source_im, destination_re, destination_im, count,
                                twiddles, bitrev, work);
}
void NXR_DFT(kvqs_crRadix4InvNorm_64f)(const double* source_re, const double* source_im,
                                       double* destination_re, double* destination_im,
                                       std::int32_t count, const double* twiddles,
                                       const std::int32_t* bitrev, double* work) {
  split_norm<true, f64_vector>(source_re, source_im, destination_re, destination_im, count,
                               twiddles, bitrev, work);
}

void NXR_DFT(kvqs_crRadix4Fwd_32f)(float* re, float* im, std::int64_t count,
                                   const float* twiddles, float* work) {
  split_plain<false, f32_vector>(re, im, count, twiddles, work);
}
void NXR_DFT(kvqs_crRadix4Inv_32f)(float* re, float* im, std::int64_t count,
                                   const float* twiddles, float* work) {
  split_plain<true, f32_vector>(re, im, count, twiddles, work);
}
void NXR_DFT(kvqs_crRadix4Fwd_64f)(double* re, double* im, std::int64_t count,
                                   const double* twiddles, double* work) {
  split_plain<false, f64_vector>(re, im, count, twiddles, work);
}
void NXR_DFT(kvqs_crRadix4Inv_64f)(double* re, double* im, std::int64_t count,
                                   const double* twiddles, double* work) {
  split_plain<true, f64_vector>(re, im, count, twiddles, work);
}

}  // extern "C"
