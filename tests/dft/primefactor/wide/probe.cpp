// Per-build probe entry point over the 512-bit builds' stage kernels:
//   nxr_wkprobe_<tag>_kernel(single, forward, kind, radix, a, b, n, dst,
//                            dst2, count, blocks, table) -> 1 if it ran
// kind 0 leaf (src a, stride n, dst, count, blocks, index table),
// kind 1 twiddled stage (src a, dst, r = n, blocks, twiddles),
// kind 2 split leaf (re a, im b, stride n, dst, count, blocks, index table),
// kind 3 split outermost stage (src a, dst re, dst2 im, r = n, twiddles).
// Builds narrower than 512 bits export an entry point that runs nothing.
#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"

#if NXR_BUILD_VECTOR_BITS == 512
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_stage.h"

namespace {

namespace ws = NXR_BUILD_NS::prime_factor::wide_stage;

template <class Real, bool Forward, int32_t M>
void run(int kind, const void* a, const void* b, int32_t n, void* dst, void* dst2, int32_t count,
         int32_t blocks, const void* table) {
  const auto* x = static_cast<const Real*>(a);
  auto* y = static_cast<Real*>(dst);
  const auto* idx = static_cast<const int32_t*>(table);
  switch (kind) {
    case 0: ws::leaf<Real, M, Forward>(x, n, y, count, blocks, idx); break;
    case 1: ws::stage<Real, M, Forward>(x, y, n, blocks, table); break;
    case 2: ws::split_leaf<Real, M, Forward>(x, static_cast<const Real*>(b), n, y, count, blocks, idx); break;
    default: ws::split_outer<Real, M, Forward>(x, y, static_cast<Real*>(dst2), n, table); break;
  }
}

using Kernel = void (*)(int, const void*, const void*, int32_t, void*, void*, int32_t, int32_t,
                        const void*);

template <class Real, bool Forward, int32_t... M>
constexpr bool pick(int32_t radix, Kernel& out, std::integer_sequence<int32_t, M...>) {
  return ((radix == M ? (out = run<Real, Forward, M>, true) : false) || ...);
}

}  // namespace
#endif

extern "C" NXR_EXPORT int NXR_TAGGED(wkprobe, kernel)(int single, int forward, int kind, int radix,
                                                      const void* a, const void* b, int32_t n,
                                                      void* dst, void* dst2, int32_t count,
                                                      int32_t blocks, const void* table) {
#if NXR_BUILD_VECTOR_BITS == 512
  using radices = std::integer_sequence<int32_t, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>;
  Kernel k = nullptr;
  const bool found = single ? (forward ? pick<float, true>(radix, k, radices{})
                                       : pick<float, false>(radix, k, radices{}))
                            : (forward ? pick<double, true>(radix, k, radices{})
                                       : pick<double, false>(radix, k, radices{}));
  if (!found) return 0;
  k(kind, a, b, n, dst, dst2, count, blocks, table);
  return 1;
#else
  (void)single, (void)forward, (void)kind, (void)radix, (void)a, (void)b, (void)n, (void)dst;
  (void)dst2, (void)count, (void)blocks, (void)table;
  return 0;
#endif
}
