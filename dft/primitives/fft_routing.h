// Which engine serves each order of a power-of-two FFT spec in this build:
// straight-line kernels for the smallest orders, the in-cache core, then the
// blocked large FFT. Shared by the transform spec's size query, initialisation and
// transforms, which must agree order for order. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_FFT_ROUTING_H
#define NXR_DFT_PRIMITIVES_FFT_ROUTING_H

#include "common/build_tag.h"
#include "common/build_traits.h"

namespace NXR_BUILD_NS {

template <class Real>
struct fft_routing;

// Orders from the first in-cache order up to this one run on the 512-bit
// core in the 512-bit builds; the in-cache orders above it, and the large
// FFT's rows, still run on the 256-bit core there. 0 elsewhere.
inline constexpr int wide_core_max = build::vector_bits == 512 ? 16 : 0;

// Single precision. The SSE builds' kernel tables end at 32 points and
// their large FFT starts one order earlier; the 512-bit builds' tables
// reach 128 points. Above the kernels every build routes as the 256-bit
// builds do.
template <>
struct fft_routing<float> {
  static constexpr int complex_kernel_max =
      build::vector_bits == 128 ? 5 : build::vector_bits == 512 ? 7 : 6;
  static constexpr int wide_core_max = NXR_BUILD_NS::wide_core_max;
  static constexpr int complex_in_cache_max = build::vector_bits == 128 ? 17 : 18;
  static constexpr int two_level_recombination_from = build::is("sv3") ? 21 : 19;
  static constexpr int complex_order_max = 28;
  static constexpr int real_order_max = 29;
  static constexpr int real_kernel_max = 4;
  // Real orders whose half-length complex transform is a kernel.
  static constexpr int real_half_kernel_max = complex_kernel_max + 1;
  // Orders at or below this use the fixed 1024-point base table.
  static constexpr int fixed_base_order = 10;
};

// Double precision. The 256-bit and 512-bit builds hand orders 7 to 17 to
// the in-cache core and the large FFT from 18 on. The SSE builds keep the
// order thresholds of their single-precision specs: kernels up to 32
// points, the core from order 6 (the plain SSE builds' order-17 pass is the
// core itself here) and the large FFT from 18, where the double large FFT
// starts in every build anyway. Real specs follow from the complex
// thresholds of their half length.
template <>
struct fft_routing<double> {
  static constexpr int complex_kernel_max = build::vector_bits == 128 ? 5 : 6;
  static constexpr int wide_core_max = NXR_BUILD_NS::wide_core_max;
  static constexpr int complex_in_cache_max = 17;
  // Where the recombination tables change to their two-level form; the
  // table builders decide this for double by the order alone.
  static constexpr int two_level_recombination_from = 17;
  static constexpr int complex_order_max = 27;
  static constexpr int real_order_max = 28;
  static constexpr int real_kernel_max = 4;
  static constexpr int real_half_kernel_max = complex_kernel_max + 1;
  static constexpr int fixed_base_order = 10;
};

}  // namespace NXR_BUILD_NS

#endif
