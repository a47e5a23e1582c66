// The leaf stage of the m_0 level-0 sub-problems' copies of one depth-first
// step at once (the 256-bit builds' paired staging, double precision):
// copy c reads from src + c and writes from dst + c copy_step.
//
// The copies' transforms run one per lane with the copy the fastest
// index, so the lanes of one point read neighbouring elements: a vector
// of four points touches one or two cache lines instead of four, far
// apart, and every line of the input is read once, by consecutive groups.
// The lanes write their runs wherever their copy and transform put them,
// so a group may span transforms and blocks, and the last group, short of
// lanes, repeats its last transform: the repeated lanes write the same
// values to the same slots. Each lane sees the operations of the one-copy
// leaf kernels (pf_fixed_loops.h) on the same generated butterflies: the
// results are theirs bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_LEAF_COPIES_H
#define NXR_DFT_PRIMEFACTOR_PF_LEAF_COPIES_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_loops.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

// The most blocks of a one-group plan's leaf: the group limit (2000) over
// the least leaf and level (2 each).
inline constexpr int32_t in_order_blocks = 500;

#if NXR_BUILD_VECTOR_BITS == 256

using std::ptrdiff_t;

// A run of its own for every lane.
template <class S, class V>
struct lane_runs {
  S* const (&out)[simd::lanes_of<V>];
  [[gnu::always_inline]] S* operator()(int l) const { return out[l]; }
};

template <class S, int P, class V>
using lane_runs_writer = split_stage::BlockWriter<S, P, V, lane_runs<S, V>>;

// Four double transforms whose points are contiguous, taken in the lane
// order 0, 2, 1, 3: one unpack a part splits a point's two loads, where
// the natural order takes two more shuffles; lanes_into_runs hands the
// lanes their runs in the same order, and each lane's arithmetic is the
// same.
struct crossed_points : fixed::point_parts<crossed_points, simd::f64x4> {
  const double* x;
  ptrdiff_t point_step;
  [[gnu::always_inline]] void point(int n, simd::f64x4& re, simd::f64x4& im) const {
    const double* at = x + 2 * n * point_step;
    const simd::f64x4 low = simd::load<simd::f64x4>(at);
    const simd::f64x4 high = simd::load<simd::f64x4>(at + 4);
    re = simd::first_of_pairs(low, high);
    im = simd::second_of_pairs(low, high);
  }
};

// One vector of transforms: lane l's P points from `in` into the run at
// out[l], through the generated streaming network where the radix has
// one, else the loaded points through the generic butterfly.
template <class S, int P, bool Inverse, class V, class Points>
[[gnu::always_inline]] inline void lanes_into_runs(const Points& in,
                                                   S* const (&out)[simd::lanes_of<V>]) {
  if constexpr (std::is_same_v<Points, fixed::strided_points<double, true, simd::f64x4>>) {
    S* const crossed[4] = {out[0], out[2], out[1], out[3]};
    lanes_into_runs<S, P, Inverse, V>(crossed_points{{}, in.x, in.point_step}, crossed);
    return;
  }
  // Float takes its own family's streaming radices, as its one-copy leaf.
  if constexpr (std::is_same_v<S, float>) {
    const lane_runs_writer<S, P, V> writer{out};
    if constexpr (requires {
                    split_stage_32f::dft_fwd<V>(split_stage_32f::radix<P>{}, in, writer);
                  }) {
      if constexpr (Inverse) split_stage_32f::dft_inv<V>(split_stage_32f::radix<P>{}, in, writer);
      else split_stage_32f::dft_fwd<V>(split_stage_32f::radix<P>{}, in, writer);
      return;
    }
  } else if constexpr (requires {
                         split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in,
                                                     lane_runs_writer<S, P, V>{out});
                       }) {
    const lane_runs_writer<S, P, V> writer{out};
    if constexpr (Inverse) split_stage_64f::dft_inv<V>(split_stage_64f::radix<P>{}, in, writer);
    else split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in, writer);
    return;
  }
  V re[P], im[P];
#pragma GCC unroll 32
  for (int n = 0; n < P; ++n) in.point(n, re[n], im[n]);
  split_stage::butterfly<S, Inverse>(re, im);
  split_stage::store_runs_at<S, P>(re, im, lane_runs<S, V>{out});
}

// For c < copies, b < blocks, t < count: the DFT of the p points
// src[c + idx[b] + t stride + k count stride] into
// dst[c copy_step + (b count + t) P + k] (complex elements; copy_step in
// scalars), in the stage layout of the one-copy kernels.
template <class S, int P, bool Inverse>
void leaf_copies(const S* src, int32_t stride, S* dst, int32_t count, int32_t blocks,
                 const int32_t* idx, int32_t copies, int64_t copy_step) {
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  static_assert(L <= 2 * P);
  const ptrdiff_t step = stride;
  const ptrdiff_t point_step = step * count;
  const ptrdiff_t total = ptrdiff_t{copies} * blocks * count;
  // The next lane's copy, transform and block, the start of its points
  // (in scalars) and of its run. A transform's copies are neighbours.
  ptrdiff_t c = 0, t = 0, b = 0;
  ptrdiff_t first = 2 * ptrdiff_t{idx[0]};
  ptrdiff_t at = first;
  S* run = dst;
  S* run_at = dst;
  ptrdiff_t offset[L];
  S* out[L];
  for (ptrdiff_t i = 0; i < total; i += L) {
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l) {
      if (l == 0 || i + l < total) {
        offset[l] = at;
        out[l] = run_at;
        at += 2;
        run_at += copy_step;
        if (++c == copies) {
          c = 0;
          run += 2 * P;
          if (++t == count) {
            t = 0;
            if (++b < blocks) first = 2 * ptrdiff_t{idx[b]};
          } else {
            first += 2 * step;
          }
          at = first;
          run_at = run;
        }
      } else {
        offset[l] = offset[l - 1];
        out[l] = out[l - 1];
      }
    }
    const fixed::gathered_points<S, V> in{{}, src, point_step, offset};
    lanes_into_runs<S, P, Inverse, V>(in, out);
  }
}

// The leaf of a plan of one twiddled level above it in one group (60 =
// 5 3 4, 100 = 5 5 4): transform t of block b reads the points
// src[b + t blocks + k blocks count], so the transforms m = b + t blocks
// cover the input's first blocks count elements in order. Their lanes
// take consecutive m, every point one contiguous load pair instead of a
// gather, and write their runs where the one-copy kernel puts transform
// (b, t), at dst + (b count + t) P: consecutive m lie count runs apart, and
// the next t starts again from run t. The last group, short of lanes,
// starts a vector's lanes before the end (the repeated lanes write the
// same values to the same slots; dst never overlaps src); a one-group
// plan has two blocks of two transforms at least, never fewer than a
// double vector's lanes (the float staging takes this leaf only when the
// plan has eight). Each lane sees the one-copy kernel's operations: its
// results bit for bit.
template <class S, int P, bool Inverse>
void leaf_transposed(const S* src, S* dst, int32_t count, int32_t blocks) {
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  // (Float 2-point transforms keep whole complex values, two vectors.)
  static_assert(L <= 2 * P || (sizeof(S) == 4 && P == 2));
  const ptrdiff_t total = ptrdiff_t{blocks} * count;
  const ptrdiff_t run_step = 2 * P * ptrdiff_t{count};
  // Block and run of the next lane's transform.
  ptrdiff_t b = 0, t = 0;
  S* run = dst;
  for (ptrdiff_t m = 0;;) {
    S* out[L];
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l) {
      out[l] = run;
      run += run_step;
      if (++b == blocks) {
        b = 0;
        run = dst + 2 * P * ++t;
      }
    }
    if constexpr (sizeof(S) == 4 && P == 2) {
      fixed::two_point_runs<Inverse>(src + 2 * m, total, out);
    } else {
      const fixed::strided_points<S, true, V> in{{}, src + 2 * m, 1, total};
      lanes_into_runs<S, P, Inverse, V>(in, out);
    }
    m += L;
    if (m >= total) return;
    if (m + L > total) {
      // Back to transform total - L.
      for (b -= m + L - total; b < 0; b += blocks) --t;
      m = total - L;
      run = dst + 2 * P * (b * ptrdiff_t{count} + t);
    }
  }
}

// The four lanes of a double vector that lie in one row of residues (360
// = 5 4 3 6: 20 residues, five vectors a row) take their runs from four
// table reads, without the walk's test and branch a lane: avx2 360 runs
// about 3 % faster. The float leaf keeps the walk, and so does avx, whose
// leaf is bound by its unfused arithmetic: there the shorter walk read 360
// 2 to 3 % slower.
template <class S>
inline constexpr bool whole_rows = sizeof(S) == 8 && simd::kFusedMultiplyAdd;

// The leaf of a one-group plan of two twiddled levels or more above it
// (float): transform t of block b reads the points
// src[idx[b] + t blocks + k blocks count], and idx is a permutation of the
// blocks, so the transforms again cover the input's first blocks count
// elements in order; input m = r + t blocks belongs to the block b with
// idx[b] = r, whose runs start at b count P. A table made once per call
// gives each residue r that start: one load a lane, no division. Ended
// as leaf_transposed, whose walk (r = b there) costs a little less a lane.
template <class S, int P, bool Inverse>
void leaf_in_input_order(const S* src, S* dst, int32_t count, int32_t blocks, const int32_t* idx) {
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  static_assert(L <= 2 * P);
  ptrdiff_t run_of[in_order_blocks];
  for (int32_t b = 0; b < blocks; ++b) run_of[idx[b]] = 2 * P * ptrdiff_t{b} * count;
  const ptrdiff_t total = ptrdiff_t{blocks} * count;
  // Residue and run row of the next lane's transform.
  ptrdiff_t r = 0, t = 0;
  S* row = dst;
  for (ptrdiff_t m = 0;;) {
    S* out[L];
    if (whole_rows<S> && r + L <= blocks) {
#pragma GCC unroll 8
      for (int l = 0; l < L; ++l) out[l] = row + run_of[r + l];
      if ((r += L) == blocks) {
        r = 0;
        row = dst + 2 * P * ++t;
      }
    } else {
#pragma GCC unroll 8
      for (int l = 0; l < L; ++l) {
        out[l] = row + run_of[r];
        if (++r == blocks) {
          r = 0;
          row = dst + 2 * P * ++t;
        }
      }
    }
    const fixed::strided_points<S, true, V> in{{}, src + 2 * m, 1, total};
    lanes_into_runs<S, P, Inverse, V>(in, out);
    m += L;
    if (m >= total) return;
    if (m + L > total) {
      for (r -= m + L - total; r < 0; r += blocks) --t;
      m = total - L;
      row = dst + 2 * P * t;
    }
  }
}

// leaf_copies where the copies' transforms cover the step's input in
// order (float): when stride = copies blocks and idx holds the multiples
// of copies below stride, the lane (c, b, t) reads element e = c + idx[b] +
// t stride (+ k count stride), and e runs through the first count stride
// elements once. Consecutive e are neighbouring lanes, so a vector's point
// is one contiguous load pair (one line of the input) instead of eight
// gathered values, and every line is read whole by one group. For 6000 =
// 5 3 | 5 5 16 the gathered walk met the other half of a line 25
// transforms later, after about 48 KB of other lines. A table made once
// per call gives each residue idx[b] / copies its block's run; other
// tables run copy by copy through the one-copy kernel. Each lane sees the
// one-copy kernel's operations: its results bit for bit.
template <class S, int P, bool Inverse>
void leaf_copies_in_order(const S* src, int32_t stride, S* dst, int32_t count, int32_t blocks,
                          const int32_t* idx, int32_t copies, int64_t copy_step) {
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  static_assert(L <= 2 * P);
  ptrdiff_t run_of[in_order_blocks];
  bool in_order = ptrdiff_t{stride} == ptrdiff_t{copies} * blocks && blocks <= in_order_blocks &&
                  ptrdiff_t{stride} * count >= L;
  for (int32_t r = 0; in_order && r < blocks; ++r) run_of[r] = -1;
  for (int32_t b = 0; in_order && b < blocks; ++b) {
    const int32_t r = idx[b] / copies;
    in_order = idx[b] % copies == 0 && r >= 0 && r < blocks && run_of[r] < 0;
    if (in_order) run_of[r] = 2 * P * ptrdiff_t{b} * count;
  }
  if (!in_order) {
    for (int32_t c = 0; c < copies; ++c)
      fixed::leaf<S, P, Inverse>(src + 2 * c, stride, dst + c * copy_step, count, blocks, idx);
    return;
  }
  const ptrdiff_t total = ptrdiff_t{stride} * count;
  // Copy, residue and run row of the next lane's transform.
  ptrdiff_t c = 0, r = 0, t = 0;
  S* row = dst;
  for (ptrdiff_t e = 0;;) {
    S* out[L];
#pragma GCC unroll 8
    for (int l = 0; l < L; ++l) {
      out[l] = row + run_of[r] + c * copy_step;
      if (++c == copies) {
        c = 0;
        if (++r == blocks) {
          r = 0;
          row = dst + 2 * P * ++t;
        }
      }
    }
    const fixed::strided_points<S, true, V> in{{}, src + 2 * e, 1, total};
    lanes_into_runs<S, P, Inverse, V>(in, out);
    e += L;
    if (e >= total) return;
    if (e + L > total) {
      e = total - L;
      c = e % copies;
      r = e / copies % blocks;
      t = e / (ptrdiff_t{copies} * blocks);
      row = dst + 2 * P * t;
    }
  }
}

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
