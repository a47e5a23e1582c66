// Four small breadth-first groups at once, one per lane, for the depth-first
// step whose children are groups of two twiddled levels over the leaf
// (3000 = 5 4 | 5 5 6, the inside of real 6000; 3600 = 5 3 | 3 5 16; 5000;
// the step at level 3 of 10^5), or groups whose outermost level the step's
// own pair pass runs, which leaves them the level above the leaf alone
// (12000 = 5 4 | 5 4 | 5 6, 24000), in the 256-bit builds'
// double-precision paired staging.
//
// The step at level d has m_d children and each of them m_0 copies: m_d m_0
// groups of the same shape, which the one-copy path runs as a leaf, then a
// pair pass, each group's columns across the lanes. Group j = i m_0 + c
// (child i, copy c) starts at input element i stride_d + c: at level 1
// (stride_1 = m_0) that is j, so four consecutive groups read each point as
// two contiguous vectors; below it, as one complex load each. Run across the
// lanes, the four groups keep every point of the leaf and of both levels as
// one whole real and one whole imaginary vector in a frame on the stack: the
// leaf's results need no lane moves, every twiddle is one broadcast scalar
// (the four groups take the same), and only the outer level's results
// change lanes, once, into the stage layout. Counted for 3000, that is a
// quarter fewer instructions than the leaf and the pair pass over the same
// groups, most of it the pair pass's half-vector columns of a rest of 6 and
// the leaf's gathers and lane walk. (Keeping the vectors in the groups' own
// stage regions instead of a frame, so that larger groups could take the
// lanes, cost more address arithmetic than it saved; a frame of 400 points,
// 6000's, ran slower than the one-copy path with fewer instructions: four
// such groups fill 25 KiB of the 32 KiB first-level cache, which the input
// and stage lines evict between the phases. Running the inner level block
// by block right behind the leaf kept the frame there for that phase, but
// the outer phase then missed instead; 6000 and 10000 take the in-order
// leaf of paired_staging::children_in_order.)
//
// Each lane sees the operations of the one-copy path in its order, on the
// same generated butterflies and the same twiddle product: the leaf, then
// level L's twiddles and butterflies, then level L - 1's (the column-0
// twiddles, which hold exactly 1, are multiplied as there). The results
// are the one-copy path's bit for bit.
#ifndef NXR_DFT_PRIMEFACTOR_PF_GROUP_LANES_H
#define NXR_DFT_PRIMEFACTOR_PF_GROUP_LANES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_loops.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

#if NXR_BUILD_VECTOR_BITS == 256

namespace group_lanes {

using std::ptrdiff_t;
using V = simd::f64x4;
constexpr int lanes = simd::lanes_of<V>;

// The frame holds point x of the four groups at frame + 2 lanes x: its four
// real parts, then its four imaginary parts. Groups of two levels up to
// this many points (16 KiB) take the lanes; groups of one level, which pass
// through the frame once fewer, up to the frame's size (25 KiB, 24000's
// groups of 400 points).
inline constexpr int32_t most_points = 256;
inline constexpr int32_t frame_points = 400;

// The groups whose results vector position p holds: where the four groups'
// inputs are neighbours, the two contiguous loads of a point are split by
// pairs, which leaves groups 1 and 2 exchanged.
inline constexpr int neighbour_order[lanes] = {0, 2, 1, 3};
inline constexpr int apart_order[lanes] = {0, 1, 2, 3};

[[gnu::always_inline]] inline void load_point(const double* at, V& re, V& im) {
  re = simd::load<V>(at);
  im = simd::load<V>(at + lanes);
}

[[gnu::always_inline]] inline void store_point(double* at, V re, V im) {
  simd::store(at, re);
  simd::store(at + lanes, im);
}

// Point n of the leaf transform of the four groups whose point 0 sits at
// x (interleaved complex, group g at x + 2 g).
struct neighbour_points : fixed::point_parts<neighbour_points, V> {
  const double* x;
  ptrdiff_t point_step;
  const ptrdiff_t* lane = nullptr;  // (unused: the groups are neighbours)
  [[gnu::always_inline]] void point(int n, V& re, V& im) const {
    const double* at = x + 2 * n * point_step;
    const V low = simd::load<V>(at);
    const V high = simd::load<V>(at + lanes);
    re = simd::first_of_pairs(low, high);
    im = simd::second_of_pairs(low, high);
  }
};

// The same where the groups' inputs lie apart: group g's point 0 at
// x + lane[g] (scalars), one complex load each.
struct lane_points : fixed::point_parts<lane_points, V> {
  const double* x;
  ptrdiff_t point_step;
  const ptrdiff_t* lane = nullptr;
  [[gnu::always_inline]] void point(int n, V& re, V& im) const {
    const double* at = x + 2 * n * point_step;
    simd::load_complex_lanes(at + lane[0], at + lane[1], at + lane[2], at + lane[3], re, im);
  }
};

// The streaming butterflies hand over results 2b and 2b + 1 together.
struct frame_blocks {
  double* out;
  [[gnu::always_inline]] void block(int b, const V (&re)[2], const V (&im)[2]) const {
    store_point(out + 2 * lanes * (2 * b), re[0], im[0]);
    store_point(out + 2 * lanes * (2 * b + 1), re[1], im[1]);
  }
};

// The leaf of the four groups: for b < blocks, t < count, the P points
// x + idx[b] + t stride + k count stride (complex elements from x, group g
// at x + 2 g, or at x + lane[g] where they lie apart) into frame points
// (b count + t) P + k, through the network the one-copy leaf takes (the
// streaming form where the radix has one).
template <int P, bool Inverse, bool Neighbours>
[[gnu::noinline]] void leaf(const double* x, const ptrdiff_t* lane, int32_t stride, int32_t count,
                            int32_t blocks, const int32_t* idx, double* frame) {
  using Points = std::conditional_t<Neighbours, neighbour_points, lane_points>;
  const ptrdiff_t point_step = ptrdiff_t{stride} * count;
  double* out = frame;
  for (int32_t b = 0; b < blocks; ++b) {
    const double* first = x + 2 * ptrdiff_t{idx[b]};
#pragma GCC unroll 1
    for (int32_t t = 0; t < count; ++t, out += 2 * lanes * P) {
      Points in{{}, first + 2 * ptrdiff_t{t} * stride, point_step};
      if constexpr (!Neighbours) in.lane = lane;
      const frame_blocks writer{out};
      if constexpr (requires {
                      split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in, writer);
                    }) {
        if constexpr (Inverse) split_stage_64f::dft_inv<V>(split_stage_64f::radix<P>{}, in, writer);
        else split_stage_64f::dft_fwd<V>(split_stage_64f::radix<P>{}, in, writer);
      } else {
        V re[P], im[P];
#pragma GCC unroll 32
        for (int n = 0; n < P; ++n) in.point(n, re[n], im[n]);
        split_stage::butterfly<double, Inverse>(re, im);
#pragma GCC unroll 32
        for (int n = 0; n < P; ++n) store_point(out + 2 * lanes * n, re[n], im[n]);
      }
    }
  }
}

// Legs 1 ... P - 1 of column l of a level of rest r (even: the table's
// block-split pairs), each twiddle as a broadcast real and imaginary part.
template <int P>
[[gnu::always_inline]] inline void column_twiddles(const double* tw, ptrdiff_t l,
                                                   double (&w)[P][2 * lanes]) {
  const double* pair = tw + 4 * (P - 1) * (l / 2) + l % 2;
#pragma GCC unroll 8
  for (int k = 1; k < P; ++k)
    store_point(w[k], simd::splat<V>(pair[4 * (k - 1)]), simd::splat<V>(pair[4 * (k - 1) + 2]));
}

// Column l's butterfly of the P points from `at`, r points apart.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void column_butterfly(const double* at, ptrdiff_t r,
                                                    const double (&w)[P][2 * lanes], V (&xr)[P],
                                                    V (&xi)[P]) {
#pragma GCC unroll 8
  for (int k = 0; k < P; ++k) load_point(at + 2 * lanes * k * r, xr[k], xi[k]);
#pragma GCC unroll 8
  for (int k = 1; k < P; ++k)
    split_stage::twiddle<Inverse>(xr[k], xi[k], simd::load<V>(w[k]), simd::load<V>(w[k] + lanes));
  split_stage::butterfly<double, Inverse>(xr, xi);
}

// A level of radix P and rest r over `blocks` consecutive sub-problems in
// the frame, in place. A column's twiddles are the same in every block.
template <int P, bool Inverse>
[[gnu::noinline]] void inner_level(double* frame, int32_t rest, int32_t blocks, const void* tw) {
  const ptrdiff_t r = rest;
  const auto* table = static_cast<const double*>(tw);
  alignas(32) double w[P][2 * lanes];
  for (ptrdiff_t l = 0; l < r; ++l) {
    column_twiddles<P>(table, l, w);
    double* at = frame + 2 * lanes * l;
#pragma GCC unroll 1
    for (int32_t b = 0; b < blocks; ++b, at += 2 * lanes * P * r) {
      V xr[P], xi[P];
      column_butterfly<P, Inverse>(at, r, w, xr, xi);
#pragma GCC unroll 8
      for (int k = 0; k < P; ++k) store_point(at + 2 * lanes * k * r, xr[k], xi[k]);
    }
  }
}

// One sub-problem of a group's last level (radix P, rest r) from the frame
// into the stage layout of each group: columns l and l + 1 of a leg, one
// block-split pair a group, go out as one vector to each group (the group
// of vector position p at to[p]).
template <int P, bool Inverse>
[[gnu::always_inline]] inline void last_level_block(const double* frame, ptrdiff_t r,
                                                    const double* table,
                                                    double* const (&to)[lanes]) {
  alignas(32) double w[P][2 * lanes];
  alignas(32) double first[P][2 * lanes];
  for (ptrdiff_t l = 0; l < r; l += 2) {
    V xr[P], xi[P];
    column_twiddles<P>(table, l, w);
    column_butterfly<P, Inverse>(frame + 2 * lanes * l, r, w, xr, xi);
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) store_point(first[k], xr[k], xi[k]);
    column_twiddles<P>(table, l + 1, w);
    column_butterfly<P, Inverse>(frame + 2 * lanes * (l + 1), r, w, xr, xi);
#pragma GCC unroll 8
    for (int k = 0; k < P; ++k) {
      V rows[lanes] = {simd::load<V>(first[k]), xr[k], simd::load<V>(first[k] + lanes), xi[k]};
      simd::transpose(rows);
      const ptrdiff_t at = 2 * (k * r + l);
#pragma GCC unroll 4
      for (int p = 0; p < lanes; ++p) simd::store(to[p] + at, rows[p]);
    }
  }
}

// The group's outermost level, one sub-problem (`blocks` is 1).
template <int P, bool Inverse>
[[gnu::noinline]] void outer_level(const double* frame, int32_t rest,
                                   [[maybe_unused]] int32_t blocks, const void* tw,
                                   double* const* out) {
  // Copied, so that the stores (which may alias anything) do not make the
  // compiler load the pointers again for each.
  double* const to[lanes] = {out[0], out[1], out[2], out[3]};
  last_level_block<P, Inverse>(frame, rest, static_cast<const double*>(tw), to);
}

// The level above the leaf where it is the only level the group runs:
// `blocks` sub-problems, each taking the same column twiddles. (Apart from
// outer_level, whose loop over one block cost the two-level groups a few
// instructions a call.)
template <int P, bool Inverse>
[[gnu::noinline]] void last_level(const double* frame, int32_t rest, int32_t blocks, const void* tw,
                                  double* const* out) {
  const ptrdiff_t r = rest;
  const auto* table = static_cast<const double*>(tw);
  const ptrdiff_t block_points = P * r;
  for (int32_t b = 0; b < blocks; ++b) {
    const ptrdiff_t at = 2 * b * block_points;
    double* const to[lanes] = {out[0] + at, out[1] + at, out[2] + at, out[3] + at};
    last_level_block<P, Inverse>(frame + 2 * lanes * b * block_points, r, table, to);
  }
}

// The groups of one step and what each of their stages reads.
struct groups {
  const double* src;  // group j = i copies + c reads from src + 2 (i stride + c)
  double* dst;        // and writes from dst + i child_step + c copy_step
  int64_t count;
  int32_t copies;
  int32_t stride;  // copies: the groups' inputs are neighbours
  ptrdiff_t child_step, copy_step;
  int32_t leaf_stride, leaf_count, leaf_blocks;
  const int32_t* idx;
  int32_t inner_rest, inner_blocks;
  const void* inner_tw;  // (unused where the group runs one level)
  int32_t outer_rest, outer_blocks;
  const void* outer_tw;
};

using leaf_fn = void(const double* x, const ptrdiff_t* lane, int32_t stride, int32_t count,
                     int32_t blocks, const int32_t* idx, double* frame);
using inner_fn = void(double* frame, int32_t rest, int32_t blocks, const void* tw);
using outer_fn = void(const double* frame, int32_t rest, int32_t blocks, const void* tw,
                      double* const* out);

// Four groups at a time, `inner` null where they run one level; the last
// four start before the end where the count is not a multiple of four (the
// repeated groups write the same values again: a group reads the input and
// writes only its own stage region, which never overlaps the input).
[[gnu::noinline]] inline void run(const groups& g, leaf_fn* leaf, inner_fn* inner,
                                  outer_fn* outer) {
  alignas(64) double frame[2 * lanes * frame_points];
  const bool neighbours = g.stride == g.copies;
  const int* order = neighbours ? neighbour_order : apart_order;
  for (int64_t first = 0;; first += lanes) {
    if (first + lanes > g.count) first = g.count - lanes;
    double* out[lanes];
    ptrdiff_t lane[lanes];
#pragma GCC unroll 4
    for (int p = 0; p < lanes; ++p) {
      const int64_t j = first + order[p];
      const int64_t i = j / g.copies, c = j % g.copies;
      out[p] = g.dst + i * g.child_step + c * g.copy_step;
      lane[p] = 2 * (i * g.stride + c);
    }
    const double* x = neighbours ? g.src + lane[0] : g.src;
    leaf(x, lane, g.leaf_stride, g.leaf_count, g.leaf_blocks, g.idx, frame);
    if (inner) inner(frame, g.inner_rest, g.inner_blocks, g.inner_tw);
    outer(frame, g.outer_rest, g.outer_blocks, g.outer_tw, out);
    if (first + lanes >= g.count) return;
  }
}

}  // namespace group_lanes

#endif

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
