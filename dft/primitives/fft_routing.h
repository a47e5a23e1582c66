// Which engine serves each order of a power-of-two FFT spec in this build:
// straight-line kernels for the smallest orders, the in-cache core, then the
// blocked large FFT. Shared by the transform spec's size query, initialisation and
// transforms, which must agree order for order. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_FFT_ROUTING_H
#define NXR_DFT_PRIMITIVES_FFT_ROUTING_H

#include <type_traits>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {

template <class Real>
struct fft_routing;

// The 512-bit builds run every in-cache order on the 512-bit core and the
// larger ones on their own large FFT (single 18 to 27, double 17 to 26),
// whose block table ends there.
inline constexpr bool wide_engine = build::vector_bits == 512;

// This build's FFT record header: 144 bytes, or 136 without alloc_base in
// the 512-bit builds.
template <class Real>
using fft_record = std::conditional_t<wide_engine, nxr::primitives::wide_fft_spec<Real>,
                                      nxr::primitives::fft_spec<Real>>;
inline constexpr bool fft_record_has_alloc_base = !wide_engine;

// Single precision. The SSE builds' kernel tables end at 32 points and
// their large FFT starts one order earlier; the 512-bit builds' tables
// reach 128 points and their core runs to order 17.
template <>
struct fft_routing<float> {
  static constexpr int complex_kernel_max =
      build::vector_bits == 128 ? 5 : build::vector_bits == 512 ? 7 : 6;
  static constexpr int complex_in_cache_max =
      build::vector_bits == 128 ? 17 : wide_engine ? 17 : 18;
  // Orders up to this one run on the 512-bit natural-order core (0: none).
  static constexpr int wide_core_max = wide_engine ? 16 : 0;
  // The order whose spec holds a swap-pair bit-reversal table: a separate
  // bit-reversal pass, then the 512-bit core for bit-reversed input (-1:
  // none).
  static constexpr int separate_pass_order = wide_engine ? 17 : -1;
  static constexpr int complex_order_max = wide_engine ? 27 : 28;
  static constexpr int real_order_max = wide_engine ? 27 : 29;
  // The 512-bit builds' recombination tables keep one pair per k at every
  // order (never two-level).
  static constexpr int two_level_recombination_from =
      wide_engine ? real_order_max + 1 : build::is("sv3") ? 21 : 19;
  // The 512-bit builds' real kernels run to 32 points: their recombination
  // starts at a half length of 32.
  static constexpr int real_kernel_max = wide_engine ? 5 : 4;
  // Real orders whose half-length complex transform is a kernel.
  static constexpr int real_half_kernel_max = complex_kernel_max + 1;
  // Orders at or below this use the fixed 1024-point base table.
  static constexpr int fixed_base_order = 10;
};

// Double precision. The 256-bit builds hand orders 7 to 17 to the in-cache
// core and the large FFT from 18 on, the 512-bit builds orders 7 to 16 and
// from 17 on. The SSE builds keep the order thresholds of their
// single-precision specs: kernels up to 32 points, the core from order 6
// (the plain SSE builds' order-17 pass is the core itself here) and the
// large FFT from 18. Real specs follow from the complex
// thresholds of their half length.
template <>
struct fft_routing<double> {
  static constexpr int complex_kernel_max = build::vector_bits == 128 ? 5 : 6;
  static constexpr int complex_in_cache_max = wide_engine ? 16 : 17;
  static constexpr int wide_core_max = wide_engine ? complex_in_cache_max : 0;
  static constexpr int separate_pass_order = -1;
  static constexpr int complex_order_max = wide_engine ? 26 : 27;
  static constexpr int real_order_max = wide_engine ? 26 : 28;
  // Where the recombination tables change to their two-level form; the
  // table builders decide this for double by the order alone (never in the
  // 512-bit builds).
  static constexpr int two_level_recombination_from = wide_engine ? real_order_max + 1 : 17;
  static constexpr int real_kernel_max = 4;
  static constexpr int real_half_kernel_max = complex_kernel_max + 1;
  static constexpr int fixed_base_order = 10;
};

}  // namespace NXR_BUILD_NS

#endif
