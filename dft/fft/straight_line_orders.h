// The orders the 128-bit core hands to straight-line kernels of the whole
// transform, double precision: 64 points to the primitive layer's kernel,
// 128 points to the straight-line backend's (the same body that backend's
// descriptors run).
//
// The 64-point kernel is written as a real-input transform over complex
// values, so it rotates by +-i once per pair of outputs and multiplies by
// its constants without lane swaps, where the core's radix-8 first pass
// turns every odd leg and its first and last passes change the layout (128
// unpacks): sv3 1,362 instructions against the core's 1,653, 16 % less
// time, batches of 64-point rows alike. Interleaved and split data run the
// one network (the split kernel loads each value into the halves of one
// vector), so both give the same bits; split transforms run level with the
// split core.
//
// The 128-point kernel works on cosine and sine sums, so its only products
// with i are in the output step, and it keeps its constants and arrays
// within short displacements of base pointers (a fetch-bound body): sv3
// forward 2,979 instructions a call against the core's 4,415, 16 % less
// time. Split data stay on the split core at 128 points: interleaving them
// into the work buffer around the kernel ran 28 % slower than the split
// core, whose passes read and write the split arrays directly, so the two
// layouts of this one order give different (equally accurate) bits.
#ifndef NXR_DFT_FFT_STRAIGHT_LINE_ORDERS_H
#define NXR_DFT_FFT_STRAIGHT_LINE_ORDERS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/pow2_kernels.h"
#include "dft/primitives/small_fft.h"

namespace NXR_BUILD_NS {
namespace fft {

#if NXR_BUILD_CORE_BITS == 128
// Whether the transform was run here (float and other orders: never).
template <bool Inverse, class T>
inline bool straight_line_order(const T* source, T* destination, std::int64_t count) {
  if constexpr (sizeof(T) == 8) {
    if (count == 64) {
      (Inverse ? NXR_DFT(kvqs_cFFTinv_64_64fc) : NXR_DFT(kvqs_cFFTfwd_64_64fc))(source,
                                                                               destination);
      return true;
    }
    if (count == 128) {
      // The kernel reads its whole input before its first store, so the
      // source may be the destination; it reads no descriptor.
      (Inverse ? bkd3_z::bo128 : bkd3_z::fo128)(nullptr, const_cast<T*>(source), destination,
                                                nullptr, nullptr);
      return true;
    }
  }
  return false;
}

template <bool Inverse, class T>
inline bool straight_line_order(const T* source_re, const T* source_im, T* destination_re,
                                T* destination_im, std::int64_t count) {
  if constexpr (sizeof(T) == 8) {
    if (count == 64) {
      (Inverse ? NXR_DFT(kvqs_crFFTinv_64_64f) : NXR_DFT(kvqs_crFFTfwd_64_64f))(
          source_re, source_im, destination_re, destination_im);
      return true;
    }
  }
  return false;
}
#endif

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
