// Two adjacent twiddled levels of a double one-group plan in one pass, for
// the SSE builds: level 1 (radix Pi, rest r, Po blocks) and the outermost
// level (radix Po, rest Pi r) over the leaf's stage buffer, r even (144 =
// 3 3 | 16, 240 = 5 3 | 16, 100 = 5 5 | 4, 120 = 5 4 | 6), or, in a plan of
// three levels, levels 2 and 1 inside each level-1 sub-problem, written
// back pair-split for the outermost stage (384 = 4 4 4 | 6, 360 = 5 4 3 | 6).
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

// Column pair j of one sub-problem of level k (radix Po, rest Pi r) and
// the level below it (radix Pi, rest r): the stage buffer s (pair-split)
// into dst, interleaved (the outermost level) or pair-split (a level
// inside). The twiddle tables keep, per column pair and leg k >= 1, the
// pair's two real parts, then its two imaginary parts; inner_tw is column
// pair j's.
template <int Po, int Pi, bool Inverse, bool Interleave>
[[gnu::always_inline]] inline void column_pair(const double* s, double* dst, ptrdiff_t r,
                                               ptrdiff_t j, const double* inner_tw,
                                               const double* outer_tw) {
  using V = simd::f64x2;
  const ptrdiff_t outer_rest = Pi * r;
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
      split_stage::twiddle<Inverse>(re[b][k], im[b][k], simd::load<V>(t), simd::load<V>(t + 2));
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
      double* at = dst + 2 * (j + m * r + b * outer_rest);
      if constexpr (Interleave) {
        V low, high;
        simd::interleave(xr[b], xi[b], low, high);
        simd::store(at, low);
        simd::store(at + 2, high);
      } else {
        simd::store(at, xr[b]);
        simd::store(at + 2, xi[b]);
      }
    }
  }
}

// The two levels of a one-group plan: the stage buffer s into dst,
// interleaved. R, where not 0, is the rest r as a constant.
template <int Po, int Pi, bool Inverse, int R = 0>
[[gnu::noinline]] void levels(const double* s, double* dst, ptrdiff_t rest, const double* inner_tw,
                              const double* outer_tw) {
  const ptrdiff_t r = R ? R : rest;
  for (ptrdiff_t j = 0; j < r; j += 2) {
    column_pair<Po, Pi, Inverse, true>(s, dst, r, j, inner_tw, outer_tw);
    inner_tw += 4 * (Pi - 1);
  }
}

// Levels 1 and 2 of a plan of three levels, in place over the stage
// buffer's `blocks` level-1 sub-problems (384 = 4 4 4 | 6): the outermost
// stage follows as the staging runs it.
template <int Po, int Pi, bool Inverse, int R>
[[gnu::noinline]] void inner_levels(double* s, ptrdiff_t blocks, const double* inner_tw,
                                    const double* outer_tw) {
  constexpr ptrdiff_t size = 2 * Po * Pi * R;
  for (ptrdiff_t b = 0; b < blocks; ++b, s += size) {
    const double* t = inner_tw;
    for (ptrdiff_t j = 0; j < R; j += 2) {
      column_pair<Po, Pi, Inverse, false>(s, s, R, j, t, outer_tw);
      t += 4 * (Pi - 1);
    }
  }
}

using levels_fn = void(const double*, double*, ptrdiff_t, const double*, const double*);

// The pass of radices (Po, Pi) over a level-1 rest r, or null. Where a
// group holds 16 values or more (4 4, 5 4, 5 5) the level-1 results spill:
// with a rest known to the compiler the spills cost less than the buffer
// round trip they replace at 96, 100, 120, 160, 200 and 320 (3 to 8 %
// less time); at 150 and 400 they did not pay, and with the rest in a
// register none of these did (its address arithmetic spilled too). The
// rests of the smaller groups' benchmarked plans (16: 144, 192, 240; 6:
// 72, 90) have passes of their own as well: the scalar spills and address
// arithmetic of the general pass were some 60 instructions a column pair
// at 240.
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
    case 5 * 8 + 5:
      return r == 4 ? levels<5, 5, Inverse, 4> : r == 8 ? levels<5, 5, Inverse, 8> : nullptr;
    case 5 * 8 + 4:
      return r == 6 ? levels<5, 4, Inverse, 6>
             : r == 8 ? levels<5, 4, Inverse, 8>
             : r == 16 ? levels<5, 4, Inverse, 16> : nullptr;
    case 4 * 8 + 4: return r == 6 ? levels<4, 4, Inverse, 6> : nullptr;
    default: return nullptr;
  }
}

using inner_levels_fn = void(double*, ptrdiff_t, const double*, const double*);

// The inner pass of a three-level plan's levels 1 and 2 (radices Po, Pi,
// level-2 rest r), or null: 384 = 4 4 4 | 6, 480 = 5 4 4 | 6, 360 = 5 4 3
// | 6, 180 = 5 3 3 | 4 (real 360), 270 = 5 3 3 | 6, 300 = 5 3 5 | 4, 420 =
// 7 3 5 | 4, 450 = 5 3 5 | 6. 500 = 5 5 5 | 4 (real 1000) ran 2 to 3 %
// slower so.
template <bool Inverse>
inline inner_levels_fn* inner_pass_of(int32_t po, int32_t pi, int32_t r) {
  switch (po * 8 + pi) {
    case 4 * 8 + 4: return r == 6 ? inner_levels<4, 4, Inverse, 6> : nullptr;
    case 4 * 8 + 3: return r == 6 ? inner_levels<4, 3, Inverse, 6> : nullptr;
    case 3 * 8 + 3:
      return r == 4 ? inner_levels<3, 3, Inverse, 4> : r == 6 ? inner_levels<3, 3, Inverse, 6> : nullptr;
    case 3 * 8 + 5:
      return r == 4 ? inner_levels<3, 5, Inverse, 4> : r == 6 ? inner_levels<3, 5, Inverse, 6> : nullptr;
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

// Whether the plan is one group of a leaf under three levels whose lower
// two have an inner pass.
inline bool takes_three(const dft_spec<double>& spec) {
  if (spec.last_factor_index != 2) return false;
  const pf_factor* records = spec.factors;
  return records[1].blocks == records[0].factor &&
         records[2].blocks == records[1].blocks * records[1].factor &&
         inner_pass_of<false>(records[1].factor, records[2].factor, records[2].rest) != nullptr;
}

// Such a plan: the leaf, levels 2 and 1 in one pass per level-1 block, then
// the outermost stage, each as the staging runs it.
template <bool Inverse>
[[gnu::noinline]] void run_three(const dft_spec<double>& spec, const complex_kernels<double>& set,
                                 const double* src, double* dst, uint8_t* work) {
  const pf_factor* records = spec.factors;
  const complex_buffers<double> buffers(spec, src, dst, work);
  const plan_view plan{records, 2, spec.index_table, buffers.scratch};
  const complex_ends<double> ends(set, src, dst);
  ends.leaf(plan, 0, buffers.stages, records[2].blocks);
  inner_pass_of<Inverse>(records[1].factor, records[2].factor, records[2].rest)(
      buffers.stages, records[1].blocks, static_cast<const double*>(records[2].twiddles),
      static_cast<const double*>(records[1].twiddles));
  ends.outermost(plan, buffers.stages);
}

#endif

}  // namespace two_level
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
