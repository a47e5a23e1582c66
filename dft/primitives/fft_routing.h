// Which engine serves each order of a power-of-two FFT spec in this build:
// straight-line kernels for the smallest orders, the in-cache core, then the
// blocked large FFT. Shared by the transform spec's size query, initialisation and
// transforms, which must agree order for order. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_FFT_ROUTING_H
#define NXR_DFT_PRIMITIVES_FFT_ROUTING_H

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace fft_routing {

// The SSE builds' kernel tables end at 32 points and their large FFT starts
// one order earlier; every other build routes as the 256-bit builds do
// (the 512-bit builds run the 256-bit engine until their own exists).
#if defined(NXR_BUILD_IS_def) || defined(NXR_BUILD_IS_sv) || defined(NXR_BUILD_IS_sv3)
inline constexpr int complex_kernel_max = 5;
inline constexpr int complex_in_cache_max = 17;
#if defined(NXR_BUILD_IS_sv3)
inline constexpr int two_level_recombination_from = 21;
#else
inline constexpr int two_level_recombination_from = 19;
#endif
#else
inline constexpr int complex_kernel_max = 6;
inline constexpr int complex_in_cache_max = 18;
inline constexpr int two_level_recombination_from = 19;
#endif
inline constexpr int complex_order_max = 28;
inline constexpr int real_order_max = 29;
inline constexpr int real_kernel_max = 4;
// Real orders whose half-length complex transform is a kernel.
inline constexpr int real_half_kernel_max = complex_kernel_max + 1;
// Orders at or below this use the fixed 1024-point base table.
inline constexpr int fixed_base_order = 10;

}  // namespace fft_routing
}  // namespace NXR_BUILD_NS

#endif
