// The radix-2 leaf and the radix-3 or radix-5 level above it in one pass,
// for the double one-group plans of the SSE builds (70 = 7 5 | 2, 110,
// 130, 350 ...).
//
// Over a leaf of 2 that level has a rest of 2: each of its butterfly
// pairs is one vector group whose legs are the p leaf transforms of one
// block, and a leaf transform's pair-split result (re y0, re y1 | im y0,
// im y1) is exactly the real and imaginary vector of its leg. So each
// group takes its legs from the sums and differences of the input pairs
// and never stores them to the stage buffer and loads them back: per
// block, p stores and p loads fewer and one loop in place of two. Each
// lane does the leaf's and the stage's operations in their order (sums
// x0 + x1, differences x0 - x1, the twiddle products, the same generated
// butterfly), so the bits are those of the two passes. The 256-bit builds
// have their own fused form (pf_leaf2_level.h).
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF2_PASS_64F_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF2_PASS_64F_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace leaf2_pass {

using std::ptrdiff_t;

// Blocks b < blocks of level L: leg t of block b is the 2-point transform
// of the inputs at idx[b] + t stride and P stride further (in complex
// elements); the block's P rest-2 columns go to dst + 4 P b, pair-split.
template <int P, bool Inverse>
void leaf_and_level(const double* src, int32_t stride, int32_t blocks, const int32_t* idx,
                    const double* tw, double* dst) {
  using V = simd::f64x2;
  const ptrdiff_t step = ptrdiff_t{2} * stride;
  const ptrdiff_t half = step * P;
  V c[P], d[P];
#pragma GCC unroll 16
  for (int k = 1; k < P; ++k) {
    c[k] = simd::load<V>(tw + 4 * (k - 1));
    d[k] = simd::load<V>(tw + 4 * (k - 1) + 2);
  }
  for (int32_t b = 0; b < blocks; ++b, dst += 4 * P) {
    const double* x = src + 2 * ptrdiff_t{idx[b]};
    V re[P], im[P];
#pragma GCC unroll 16
    for (int t = 0; t < P; ++t) {
      const V x0 = simd::load<V>(x + t * step);
      const V x1 = simd::load<V>(x + t * step + half);
      simd::interleave(simd::add(x0, x1), simd::sub(x0, x1), re[t], im[t]);
    }
#pragma GCC unroll 16
    for (int k = 1; k < P; ++k) split_stage::twiddle<Inverse>(re[k], im[k], c[k], d[k]);
    split_stage::butterfly<double, Inverse>(re, im);
#pragma GCC unroll 16
    for (int k = 0; k < P; ++k) {
      simd::store(dst + 4 * k, re[k]);
      simd::store(dst + 4 * k + 2, im[k]);
    }
  }
}

// Whether the plan is one group over a leaf of 2 whose level L is 3 or 5
// (inline: every other plan pays only this test).
inline bool takes(const dft_spec<double>& spec) {
  const int32_t last = spec.last_factor_index;
  if (last < 1) return false;
  const pf_factor* records = spec.factors;
  const int32_t p = records[last].factor;
  return records[last + 1].factor == 2 && records[1].blocks > 1 && (p == 3 || p == 5);
}

// Such a plan: the fused pass, then the other levels and the outermost
// stage as the staging runs them.
template <bool Inverse>
[[gnu::noinline]] void run(const dft_spec<double>& spec, const complex_kernels<double>& set,
                           const double* src, double* dst, uint8_t* work) {
  run_fused_leaf_level(spec, set, src, dst, work, [](auto radix, auto... pass) {
    leaf_and_level<decltype(radix)::value, Inverse>(pass...);
  });
}

// Compiled in pf_scheduled_64fc.cpp, with instruction scheduling before
// register allocation (that source says why).
extern template void run<false>(const dft_spec<double>&, const complex_kernels<double>&,
                                const double*, double*, uint8_t*);
extern template void run<true>(const dft_spec<double>&, const complex_kernels<double>&,
                               const double*, double*, uint8_t*);

}  // namespace leaf2_pass
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
