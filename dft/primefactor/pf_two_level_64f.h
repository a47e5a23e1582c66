// The two twiddled levels of a double one-group plan in one pass, for the
// SSE builds: level 1 (radix Pi, rest r, Po blocks) and the outermost level
// (radix Po, rest Pi r) over the leaf's stage buffer, r even (144 = 3 3 | 16,
// 240 = 5 3 | 16, 90 = 5 3 | 6, 72 = 3 4 | 6, 192 = 3 4 | 16).
//
// Column pair j of level 1 in block b reads slots b Pi r + j + k r and
// writes them back; the outermost butterflies of columns c = j + m r read
// exactly those slots (c + b Pi r for leg b). So one group takes the Po Pi
// values of its column pair, runs the Po level-1 butterflies and then the
// Pi outermost ones on them in registers, and writes the group's slots
// interleaved: the level-1 results never go to the buffer and back, and
// two loops over the buffer become one. All loads of a group precede its
// stores, so the group may write where it read (out of place the stage
// buffer is the output). Each lane does the two stages' operations in their
// order (the same twiddle products from the same tables, the same
// generated butterflies), so the bits are those of the two passes.
#ifndef NXR_DFT_PRIMEFACTOR_PF_TWO_LEVEL_64F_H
#define NXR_DFT_PRIMEFACTOR_PF_TWO_LEVEL_64F_H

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
namespace two_level {

using std::ptrdiff_t;

#if NXR_BUILD_VECTOR_BITS == 128

// The stage buffer s (pair-split) into dst (interleaved). The twiddle
// tables keep, per column pair and leg k >= 1, the pair's two real parts,
// then its two imaginary parts. R, where not 0, is the rest r as a
// constant.
template <int Po, int Pi, bool Inverse, int R = 0>
[[gnu::noinline]] void levels(const double* s, double* dst, ptrdiff_t rest, const double* inner_tw,
                              const double* outer_tw) {
  using V = simd::f64x2;
  const ptrdiff_t r = R ? R : rest;
  const ptrdiff_t outer_rest = Pi * r;
  for (ptrdiff_t j = 0; j < r; j += 2) {
    V re[Po][Pi], im[Po][Pi];
#pragma GCC unroll 8
    for (int b = 0; b < Po; ++b) {
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) {
        const double* at = s + 2 * (b * outer_rest + j + k * r);
        re[b][k] = simd::load<V>(at);
        im[b][k] = simd::load<V>(at + 2);
      }
#pragma GCC unroll 8
      for (int k = 1; k < Pi; ++k) {
        const double* t = inner_tw + 4 * (k - 1);
        split_stage::twiddle<Inverse>(re[b][k], im[b][k], simd::load<V>(t),
                                      simd::load<V>(t + 2));
      }
      split_stage::butterfly<double, Inverse>(re[b], im[b]);
    }
#pragma GCC unroll 8
    for (int m = 0; m < Pi; ++m) {
      V xr[Po], xi[Po];
#pragma GCC unroll 8
      for (int b = 0; b < Po; ++b) {
        xr[b] = re[b][m];
        xi[b] = im[b][m];
      }
      const double* tw = outer_tw + 4 * (Po - 1) * ((j + m * r) / 2);
#pragma GCC unroll 8
      for (int b = 1; b < Po; ++b) {
        const double* t = tw + 4 * (b - 1);
        split_stage::twiddle<Inverse>(xr[b], xi[b], simd::load<V>(t), simd::load<V>(t + 2));
      }
      split_stage::butterfly<double, Inverse>(xr, xi);
#pragma GCC unroll 8
      for (int b = 0; b < Po; ++b) {
        V low, high;
        simd::interleave(xr[b], xi[b], low, high);
        double* at = dst + 2 * (j + m * r + b * outer_rest);
        simd::store(at, low);
        simd::store(at + 2, high);
      }
    }
    inner_tw += 4 * (Pi - 1);
  }
}

using levels_fn = void(const double*, double*, ptrdiff_t, const double*, const double*);

// The pass of radices (Po, Pi) over a level-1 rest r, or null. Where a
// group holds 16 values or more (4 4: 96; 5 4 and 5 5: 120, 150, 160, 200,
// 320, 400) the spills of the level-1 results cost as much as the buffer
// round trip they replace or more, and the two passes stay (measured 2 to
// 15 % slower fused). The rests of the benchmarked plans (16: 144, 192,
// 240; 6: 72, 90) have passes of their own: with the legs' offsets known
// the loop needs no registers for them, and the scalar spills and address
// arithmetic of the general pass (some 60 instructions a column pair at
// 240) go.
template <bool Inverse>
inline levels_fn* pass_of(int32_t po, int32_t pi, int32_t r) {
  switch (po * 8 + pi) {
    case 3 * 8 + 3: return r == 16 ? levels<3, 3, Inverse, 16> : levels<3, 3, Inverse>;
    case 3 * 8 + 4:
      return r == 16 ? levels<3, 4, Inverse, 16>
             : r == 6 ? levels<3, 4, Inverse, 6>
                      : levels<3, 4, Inverse>;
    case 5 * 8 + 3:
      return r == 16 ? levels<5, 3, Inverse, 16>
             : r == 6 ? levels<5, 3, Inverse, 6>
                      : levels<5, 3, Inverse>;
    default: return nullptr;
  }
}

// Whether the plan is one group of a leaf under two such levels with an
// even level-1 rest (inline: every other plan pays only this test).
inline bool takes(const dft_spec<double>& spec) {
  if (spec.last_factor_index != 1) return false;
  const pf_factor* records = spec.factors;
  return records[1].blocks == records[0].factor && records[1].rest % 2 == 0 &&
         records[1].rest > 0 &&
         pass_of<false>(records[0].factor, records[1].factor, records[1].rest) != nullptr;
}

// Such a plan: the leaf as the staging runs it, then the fused pass.
template <bool Inverse>
[[gnu::noinline]] void run(const dft_spec<double>& spec, const complex_kernels<double>& set,
                           const double* src, double* dst, uint8_t* work) {
  const pf_factor* records = spec.factors;
  const complex_buffers<double> buffers(spec, src, dst, work);
  const plan_view plan{records, 1, spec.index_table, buffers.scratch};
  complex_ends<double>(set, src, dst).leaf(plan, 0, buffers.stages, records[1].blocks);
  pass_of<Inverse>(records[0].factor, records[1].factor, records[1].rest)(
      buffers.stages, dst, records[1].rest, static_cast<const double*>(records[1].twiddles),
      static_cast<const double*>(records[0].twiddles));
}

#endif

}  // namespace two_level
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
