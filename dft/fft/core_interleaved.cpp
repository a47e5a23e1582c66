// In-cache radix-4 core on interleaved complex data, single and double
// precision: the Norm forms (natural-order source, bit reversal folded into
// the first pass) and the plain forms (bit-reversed rows of the large FFT).
//
// The working area is the destination itself when it is distinct from the
// source and 32-byte aligned, so no copy is made; otherwise the caller's
// work buffer. The first pass reads only the source and the last pass
// writes the destination, so an in-place call never overwrites a value
// before it has been read.
#include <cstring>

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


// Whether a caller's array can serve as the working area, whose groups
// are read and written as aligned registers. The 128-bit core needs 16
// bytes, which every system allocation has; at 32 bytes, arrays that start
// 16 bytes past a page (fresh system blocks) went to the work buffer,
// which starts on a page, and the last pass's stores to the destination
// ran 16 bytes ahead of its loads from the buffer in page offset: each
// load waited on the store of the same page offset before it (the
// last pass of 8192 points took twice as long).
template <class V>
inline bool serves_as_area(const scalar_of<V>* pointer) {
#if NXR_BUILD_CORE_BITS == 128
  return (reinterpret_cast<std::uintptr_t>(pointer) & 15) == 0;
#else
  return aligned32<V>(pointer);
#endif
}

#if NXR_BUILD_VECTOR_BITS != 512
// The orders past the whole-order copies, apart: inlined into the entry, their driver's
// register saves ran before the test that sends most short calls to the
// whole-order transforms.
template <bool Inverse, class V>
[[gnu::noinline]] void several_blocks_norm(const scalar_of<V>* source, scalar_of<V>* area,
                                           std::int64_t count, const scalar_of<V>* twiddles,
                                           const std::int32_t* bitrev, scalar_of<V>* destination) {
  run_norm<Inverse, V>(InterleavedSource<V>{source}, area, count, twiddles, bitrev,
                       InterleavedSink<V>{destination});
}
#endif

#if NXR_BUILD_CORE_BITS == 128
// In place, the work buffer is the working area and the last pass reads it
// while it writes the caller's array. An array 16 bytes past a page (fresh
// system blocks) over a page-aligned buffer puts each store just ahead of
// the loads that follow it in page offset (the aliasing above). From 8192
// double values such a call copies the source into the work buffer first
// and runs from there into the caller's array, which is then the working
// area: 10 to 20 % less time at 16 to 48 bytes ahead, but 3 to 9 % more at
// 144 bytes and beyond (one more pass over the data), so only the arrays
// less than 128 bytes ahead of the buffer take it. Same operations, same
// values.
inline constexpr std::int64_t kInPlaceCopyFrom = 8192;
inline bool stores_run_ahead(const void* destination, const void* work) {
  const std::uintptr_t ahead =
      (reinterpret_cast<std::uintptr_t>(destination) - reinterpret_cast<std::uintptr_t>(work)) &
      4095;
  return ahead != 0 && ahead < 128;
}
#endif

template <bool Inverse, class V>
void interleaved_norm(const scalar_of<V>* source, scalar_of<V>* destination, std::int64_t count,
                      const scalar_of<V>* twiddles, const std::int32_t* bitrev,
                      scalar_of<V>* work) {
#if NXR_BUILD_CORE_BITS == 128
  if (straight_line_order<Inverse>(source, destination, count)) return;
  if (sizeof(scalar_of<V>) == 8 && source == destination && count >= kInPlaceCopyFrom &&
      serves_as_area<V>(destination) && stores_run_ahead(destination, work)) {
    std::memcpy(work, source, 2 * sizeof(scalar_of<V>) * count);
    source = work;
  }
#endif
  scalar_of<V>* area = (source != destination && serves_as_area<V>(destination)) ? destination : work;
#if NXR_BUILD_VECTOR_BITS != 512
  {
    if (const auto fixed =
            fixed_order_for<Inverse, V, InterleavedSource<V>, InterleavedSink<V>>(count)) {
      fixed(InterleavedSource<V>{source}, area, twiddles, bitrev, InterleavedSink<V>{destination});
      return;
    }
    several_blocks_norm<Inverse, V>(source, area, count, twiddles, bitrev, destination);
    return;
  }
#endif
  run_norm<Inverse, V>(InterleavedSource<V>{source}, area, count, twiddles, bitrev,
                       InterleavedSink<V>{destination});
}

#if NXR_BUILD_CORE_BITS == 128 || NXR_BUILD_VECTOR_BITS == 256
template <class V>
void upper_half_zero_norm(const scalar_of<V>* source, scalar_of<V>* destination,
                          std::int64_t count, const scalar_of<V>* twiddles,
                          const std::int32_t* bitrev, const scalar_of<V>* filter) {
  run_norm<false, V, 0, true>(InterleavedSource<V>{source}, destination, count, twiddles, bitrev,
                              FilteredInterleavedSink<V>{destination, filter});
}

template <class V>
[[gnu::noinline]] void filtered_norm(const scalar_of<V>* source, scalar_of<V>* destination,
                                     std::int64_t count, const scalar_of<V>* twiddles,
                                     const std::int32_t* bitrev, const scalar_of<V>* filter) {
  run_norm<false, V>(InterleavedSource<V>{source}, destination, count, twiddles, bitrev,
                     FilteredInterleavedSink<V>{destination, filter});
}

template <class V, int Parts>
[[gnu::noinline]] void lower_part_inverse_norm(const scalar_of<V>* source,
                                               scalar_of<V>* destination, std::int64_t count,
                                               const scalar_of<V>* twiddles,
                                               const std::int32_t* bitrev) {
  run_norm<true, V>(InterleavedSource<V>{source}, destination, count, twiddles, bitrev,
                    LowerInterleavedSink<V, Parts>{{destination}});
}

// The orders of the run-time route, which interleaved_norm takes for
// them, between two buffers.
template <class V>
bool convolution_route(const scalar_of<V>* source, const scalar_of<V>* destination,
                       std::int64_t count) {
  return count > 8192 && count <= (std::int64_t{1} << 17) && source != destination &&
         serves_as_area<V>(destination);
}

// The whole-order copies of the convolution forms, for the orders
// fixed_order_for copies (a 101-point transform's 256-point
// convolution spent a fifth of its instructions in the product pass, the
// zero padding and the lower half of the inverse's last stores): the forward
// transform times the filter, with the upper half unread where the first
// pass takes it from a register (doubles: every order of the 128-bit
// builds, radix-4 first passes of the 256-bit ones), and the inverse
// storing a part. Same
// operations as the copies and the product pass, same bits.
inline constexpr int kFixedFormsFrom = 8, kFixedFormsTo = 13;

template <class T, int Order>
constexpr bool first_pass_skips_upper() {
  return sizeof(T) == 8 && (kCoreBits == 128 || kCorePlans<double>.by_order[Order].first_radix == 4);
}

template <class V, int Order, bool UpperZero>
[[gnu::flatten]] void fixed_filtered(const scalar_of<V>* source, scalar_of<V>* destination,
                                     const scalar_of<V>* twiddles, const std::int32_t* bitrev,
                                     const scalar_of<V>* filter) {
  run_norm<false, V, Order, UpperZero>(InterleavedSource<V>{source}, destination,
                                       std::int64_t{1} << Order, twiddles, bitrev,
                                       FilteredInterleavedSink<V>{destination, filter});
}

template <class V, int Order, int Parts>
[[gnu::flatten]] void fixed_lower_part(const scalar_of<V>* source, scalar_of<V>* destination,
                                       const scalar_of<V>* twiddles, const std::int32_t* bitrev) {
  run_norm<true, V, Order>(InterleavedSource<V>{source}, destination, std::int64_t{1} << Order,
                           twiddles, bitrev, LowerInterleavedSink<V, Parts>{{destination}});
}

// The copy of order `Order` or a later one up to kFixedFormsTo that `count`
// names, UpperZero telling which of the forward forms; false where none does.
template <class V, bool UpperZero, int Order = kFixedFormsFrom>
bool fixed_filtered_for(const scalar_of<V>* source, scalar_of<V>* destination,
                        std::int64_t count, const scalar_of<V>* twiddles,
                        const std::int32_t* bitrev, const scalar_of<V>* filter) {
  if constexpr (Order > kFixedFormsTo) {
    return false;
  } else {
    if (count != std::int64_t{1} << Order)
      return fixed_filtered_for<V, UpperZero, Order + 1>(source, destination, count, twiddles,
                                                         bitrev, filter);
    if constexpr (first_pass_skips_upper<scalar_of<V>, Order>() != UpperZero) return false;
    else fixed_filtered<V, Order, UpperZero>(source, destination, twiddles, bitrev, filter);
    return true;
  }
}

template <class V, int Order = kFixedFormsFrom>
bool fixed_lower_part_for(const scalar_of<V>* source, scalar_of<V>* destination,
                          std::int64_t count, const scalar_of<V>* twiddles,
                          const std::int32_t* bitrev, int parts) {
  if constexpr (Order > kFixedFormsTo) {
    return false;
  } else {
    if (count != std::int64_t{1} << Order)
      return fixed_lower_part_for<V, Order + 1>(source, destination, count, twiddles, bitrev,
                                                parts);
    if (parts == 4)
      fixed_lower_part<V, Order, 4>(source, destination, twiddles, bitrev);
    else
      fixed_lower_part<V, Order, 2>(source, destination, twiddles, bitrev);
    return true;
  }
}

// Between two buffers, the destination the working area.
template <class V>
bool apart(const scalar_of<V>* source, const scalar_of<V>* destination) {
  return source != destination && serves_as_area<V>(destination);
}

template <class V>
bool lower_part(const scalar_of<V>* source, scalar_of<V>* destination, std::int64_t count,
                const scalar_of<V>* twiddles, const std::int32_t* bitrev, int parts) {
  if ((parts == 2 || parts == 4) && apart<V>(source, destination) &&
      fixed_lower_part_for<V>(source, destination, count, twiddles, bitrev, parts))
    return true;
  if (!convolution_route<V>(source, destination, count)) return false;
  if (parts == 4)
    lower_part_inverse_norm<V, 4>(source, destination, count, twiddles, bitrev);
  else if (parts == 2)
    lower_part_inverse_norm<V, 2>(source, destination, count, twiddles, bitrev);
  else
    return false;
  return true;
}
#endif

template <bool Inverse, class V>
void interleaved_plain(scalar_of<V>* data, std::int64_t count, const scalar_of<V>* twiddles,
                       scalar_of<V>* work, std::int32_t interleave) {
  scalar_of<V>* area = serves_as_area<V>(data) ? data : work;
  if (interleave == 1)
    run_plain<Inverse, V>(InterleavedSource<V>{data}, area, count, twiddles,
                          InterleavedSink<V>{data});
  else
    run_plain<Inverse, V>(InterleavedSource<V>{data}, area, count, twiddles,
                          BlockSplitSink<V>{data});
}

}  // namespace

#if NXR_BUILD_CORE_BITS == 128 || NXR_BUILD_VECTOR_BITS == 256
bool forward_upper_half_zero(const double* source, double* destination, std::int64_t count,
                             const double* twiddles, const std::int32_t* bitrev,
                             const double* filter) {
  if (apart<f64_vector>(source, destination) && count <= (std::int64_t{1} << kFixedFormsTo))
    return fixed_filtered_for<f64_vector, true>(source, destination, count, twiddles, bitrev,
                                                filter);
  if (!convolution_route<f64_vector>(source, destination, count)) return false;
  upper_half_zero_norm<f64_vector>(source, destination, count, twiddles, bitrev, filter);
  return true;
}
bool forward_filtered(const double* source, double* destination, std::int64_t count,
                      const double* twiddles, const std::int32_t* bitrev, const double* filter) {
  return apart<f64_vector>(source, destination) &&
         fixed_filtered_for<f64_vector, false>(source, destination, count, twiddles, bitrev,
                                               filter);
}
bool forward_filtered(const float* source, float* destination, std::int64_t count,
                      const float* twiddles, const std::int32_t* bitrev, const float* filter) {
  if (apart<f32_vector>(source, destination) && count <= (std::int64_t{1} << kFixedFormsTo))
    return fixed_filtered_for<f32_vector, false>(source, destination, count, twiddles, bitrev,
                                                 filter);
  if (!convolution_route<f32_vector>(source, destination, count)) return false;
  filtered_norm<f32_vector>(source, destination, count, twiddles, bitrev, filter);
  return true;
}
bool inverse_lower_part(const double* source, double* destination, std::int64_t count,
                        const double* twiddles, const std::int32_t* bitrev, int parts) {
  return lower_part<f64_vector>(source, destination, count, twiddles, bitrev, parts);
}
bool inverse_lower_part(const float* source, float* destination, std::int64_t count,
                        const float* twiddles, const std::int32_t* bitrev, int parts) {
  return lower_part<f32_vector>(source, destination, count, twiddles, bitrev, parts);
}
#if NXR_BUILD_CORE_BITS == 256
// Only the interleaved radix-4 first pass leaves the upper half unread.
static_assert(kCorePlans<double>.by_order[14].first_radix == 4 &&
              kCorePlans<double>.by_order[15].first_radix == 4 &&
              kCorePlans<double>.by_order[16].first_radix == 4 &&
              kCorePlans<double>.by_order[17].first_radix == 4);
#endif
#endif
}  // namespace fft
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::fft;

extern "C" {

void NXR_DFT(kvqs_cRadix4FwdNorm_32fc)(const float* source, float* destination, std::int64_t count,
                                       const float* twiddles, const std::int32_t* bitrev,
                                       float* work) {
  interleaved_norm<false, f32_vector>(source, destination, count, twiddles, bitrev, work);
}
void NXR_DFT(kvqs_cRadix4InvNorm_32fc)(const float* source, float* destination, std::int64_t count,
                                       const float* twiddles, const std::int32_t* bitrev,
                                       float* work) {
  interleaved_norm<true, f32_vector>(source, destination, count, twiddles, bitrev, work);
}
void NXR_DFT(kvqs_cRadix4FwdNorm_64fc)(const double* source, double* destination,
                                       std::int64_t count, const double* twiddles,
                                       const std::int32_t* bitrev, double* work) {
  interleaved_norm<false, f64_vector>(source, destination, count, twiddles, bitrev, work);
}
void NXR_DFT(kvqs_cRadix4InvNorm_64fc)(const double* source, double* destination,
                                       std::int64_t count, const double* twiddles,
                                       const std::int32_t* bitrev, double* work) {
  interleaved_norm<true, f64_vector>(source, destination, count, twiddles, bitrev, work);
}

void NXR_DFT(kvqs_cRadix4Fwd_32fc)(float* data, std::int64_t count, const float* twiddles,
                                   float* work, std::int32_t interleave) {
  interleaved_plain<false, f32_vector>(data, count, twiddles, work, interleave);
}
void NXR_DFT(kvqs_cRadix4Inv_32fc)(float* data, std::int64_t count, const float* twiddles,
                                   float* work, std::int32_t interleave) {
  interleaved_plain<true, f32_vector>(data, count, twiddles, work, interleave);
}
void NXR_DFT(kvqs_cRadix4Fwd_64fc)(double* data, std::int64_t count, const double* twiddles,
                                   double* work, std::int32_t interleave) {
  interleaved_plain<false, f64_vector>(data, count, twiddles, work, interleave);
}
void NXR_DFT(kvqs_cRadix4Inv_64fc)(double* data, std::int64_t count, const double* twiddles,
                                   double* work, std::int32_t interleave) {
  interleaved_plain<true, f64_vector>(data, count, twiddles, work, interleave);
}

}  // extern "C"
