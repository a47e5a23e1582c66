// The interleaved double twiddled stages of the 128- and 256-bit builds:
// the block runs of pf_fixed_loops.h, entered from two out-of-line loops
// (pair-split and odd rests), so that the entries reach an odd rest's loops
// with no frame of their own.
#ifndef NXR_DFT_PRIMEFACTOR_PF_STAGE_64F_H
#define NXR_DFT_PRIMEFACTOR_PF_STAGE_64F_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_loops.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace fixed64 {

using std::ptrdiff_t;

// The blocks of a pair-split rest (blocks 0: one, written interleaved).
// Out of line, so that the entries reach an odd rest's loops with no
// frame of their own.
template <int P, bool Inverse>
[[gnu::noinline]] void pair_split_stage(const double* src, double* dst, ptrdiff_t r, int32_t blocks,
                                        const double* tw) {
  if (blocks == 0) {
    fixed::block_run<double, P, Inverse, true>(src, dst, tw, r);
    return;
  }
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
#if NXR_BUILD_VECTOR_BITS == 128
  // Every block's pairs in one loop: the short rests of the levels below
  // the outermost (8 and 16 over 5 blocks in each group of 1000 and 6000)
  // paid a call and its set-up per block, about 20 instructions against
  // some 80 to 150 a pair. The pointers step as block_run steps them; each
  // block starts the table again.
  const ptrdiff_t skip = size - 2 * r;
  for (int32_t b = 0; b < blocks; ++b) {
    const double* t = tw;
    for (ptrdiff_t j = 0; j < r; j += 2) {
      fixed::block_group<double, P, Inverse, false, simd::f64x2>(src, dst, t, r, 0);
      src += 4;
      dst += 4;
      t += 4 * (P - 1);
    }
    src += skip;
    dst += skip;
  }
#else
  for (int32_t b = 0; b < blocks; ++b)
    fixed::block_run<double, P, Inverse, false>(src + size * b, dst + size * b, tw, r);
#endif
}

// The blocks of an odd rest, interleaved (blocks 0: one): butterfly 0
// alone and untwiddled, then the others, through the shared loops.
template <int P, bool Inverse>
[[gnu::noinline]] void odd_rest_stage(const double* src, double* dst, ptrdiff_t r, int32_t blocks,
                                      const double* tw) {
  const int32_t count = blocks == 0 ? 1 : blocks;
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
  for (int32_t b = 0; b < count; ++b) {
    const double* s = src + size * b;
    double* d = dst + size * b;
    fixed::interleaved_group<double, P, Inverse, false, double>(s, d, tw, r, 0);
    fixed::interleaved_groups<double, P, Inverse, fixed::wide<double>>(s, d, tw, r, 1, r);
  }
}

// fixed::stage for double: a pair-split rest runs the stepped loop above,
// an odd rest the shared interleaved loops.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void stage(const double* src, double* dst, int32_t rest,
                                         int32_t blocks, const void* twiddles) {
  if (blocks < 0 || rest <= 0) return;
  const auto* tw = static_cast<const double*>(twiddles);
  if (rest % 2 != 0) odd_rest_stage<P, Inverse>(src, dst, rest, blocks, tw);
  else pair_split_stage<P, Inverse>(src, dst, rest, blocks, tw);
}

}  // namespace fixed64
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
