// The interleaved double twiddled stages of the SSE builds: the loops of
// pf_fixed_loops.h with every pointer stepped from group to group.
//
// A vector there holds one pair of butterflies, so a radix-3 group is
// about 70 instructions and the loop issues faster than its arithmetic:
// working out each leg's data and twiddle addresses afresh from the
// column (a shift, a multiply by the leg and an add for each of the p - 1
// twiddle pairs) was a tenth of the group. Here each group reads its legs
// and twiddles at constant offsets from pointers that move on by one pair
// of columns and one row of table: the same loads, the same operations,
// the same bits.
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

// One block of a pair-split rest r: group j takes columns 2j and 2j + 1,
// its p - 1 twiddle pairs the table's row j.
template <int P, bool Inverse, bool Interleave>
inline void block_run(const double* src, double* dst, const double* tw, ptrdiff_t r) {
  constexpr int W = fixed::block_width<double>;
  for (ptrdiff_t j = 0; j < r; j += W) {
    fixed::block_group<double, P, Inverse, Interleave, simd::f64x2>(src, dst, tw, r, 0);
    src += 2 * W;
    dst += 2 * W;
    tw += 2 * W * (P - 1);
  }
}

// fixed::stage for double: a pair-split rest runs the stepped loop above;
// an odd rest (interleaved) keeps the shared loops.
template <int P, bool Inverse>
void stage(const double* src, double* dst, int32_t rest, int32_t blocks, const void* twiddles) {
  if (blocks < 0 || rest <= 0) return;
  if (rest % 2 != 0) {
    fixed::stage<double, P, Inverse>(src, dst, rest, blocks, twiddles);
    return;
  }
  const auto* tw = static_cast<const double*>(twiddles);
  const ptrdiff_t r = rest;
  if (blocks == 0) {
    block_run<P, Inverse, true>(src, dst, tw, r);
    return;
  }
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
  for (int32_t b = 0; b < blocks; ++b)
    block_run<P, Inverse, false>(src + size * b, dst + size * b, tw, r);
}

}  // namespace fixed64
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
