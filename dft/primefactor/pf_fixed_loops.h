// Loop drivers of the interleaved fixed-radix leaf and twiddled-stage
// kernels, written once over the precision around the generated p-point
// butterflies, one transform per vector lane. Each engine's source
// instantiates them for its element type.
//
// Both engines keep the stage data of a length that W divides block-split
// (W real parts, then W imaginary parts; W = 2 doubles or 4 floats) and
// interleaved otherwise; they differ only in the twiddle table of an
// interleaved rest (see interleaved_twiddles).
//
// Leaf: the transforms of a block are consecutive lanes, `stride` elements
// apart (one contiguous load pair when the stride is 1 in a single block);
// the results go out as runs of p slots through the same lane transpose the
// split first stages use, block-split when W divides p. Every leaf group
// runs at the widest vector through one call site of the network.
//
// Stage: the butterflies of a block are consecutive columns, so every load
// and store is whole vectors. An interleaved rest runs butterfly 0 alone
// and untwiddled when it is odd, then the others in groups of the widest
// vector and narrower ones (in single precision what would run in single
// lanes runs one block per lane instead, at any count of blocks); a
// block-split rest runs groups of 2W and a last block of W, whose loads
// split into real and imaginary vectors with half-vector moves, as do the
// twiddles of the block-layout table. Every count, rest and block is
// covered exactly.
#ifndef NXR_DFT_PRIMEFACTOR_PF_FIXED_LOOPS_H
#define NXR_DFT_PRIMEFACTOR_PF_FIXED_LOOPS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_lone_leaf_32f.h"
#include "dft/primefactor/pf_lone_leaf_64f.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace fixed {

using split_stage::butterfly;
using split_stage::gather;
using split_stage::interleaved_twiddles;
using split_stage::load_complex;
using split_stage::narrower;
using split_stage::store_runs;
using split_stage::twiddle;
using std::ptrdiff_t;

template <class S>
inline constexpr int block_width = split_stage::kBlockWidth<S>;
template <class S>
using wide = split_stage::wide_vector<S>;
template <class S>
using half = split_stage::half_vector<S>;

template <class S, class V>
[[gnu::always_inline]] inline void store_complex(S* at, V re, V im) {
  constexpr int L = simd::lanes_of<V>;
  if constexpr (L == 1) {
    simd::store(at, re);
    simd::store(at + 1, im);
  } else {
    V low, high;
    simd::interleave(re, im, low, high);
    simd::store(at, low);
    simd::store(at + L, high);
  }
}

// ------------------------------------------------------------------ leaf

// The p transforms' points, one transform per lane, handed to the
// butterfly whole or, for the radices whose generated butterfly streams,
// point by point (the two parts of one point come from the same loads,
// which the compiler merges).
template <class S, int P, bool Inverse, class V, class Points>
[[gnu::always_inline]] inline void leaf_transforms(const Points& in, S* out) {
  // Double radices 8 and 16 hold more points than there are registers (in
  // the SSE builds even two lanes of them spill most values): the streaming
  // form loads each where it is needed and stores each block of results
  // when done (same operations, same bits as the whole form).
  if constexpr (std::is_same_v<S, double>) {
    const split_stage::BlockWriter<S, P, V> writer{out};
    using split_stage_64f::radix;
    if constexpr (requires { split_stage_64f::dft_fwd<V>(radix<P>{}, in, writer); }) {
      if constexpr (Inverse) split_stage_64f::dft_inv<V>(radix<P>{}, in, writer);
      else split_stage_64f::dft_fwd<V>(radix<P>{}, in, writer);
      return;
    }
  }
#if NXR_BUILD_VECTOR_BITS == 256
  // The single leaves of the 256-bit builds measured slower that way below
  // eight lanes (their gathers are not merged across the two parts) and
  // keep the whole form there.
  constexpr bool float_streams = std::is_same_v<S, float> && std::is_same_v<V, simd::f32x8>;
#elif NXR_BUILD_VECTOR_BITS == 128
  // The float leaves of 8 and 16 at 128 bits hold more points than the
  // sixteen registers and spill in the whole form: the streaming one ran
  // fewer instructions there (the single-lane tail keeps the whole form).
  constexpr bool float_streams = std::is_same_v<V, simd::f32x4> && (P == 8 || P == 16);
#else
  constexpr bool float_streams = false;
#endif
  if constexpr (float_streams) {
    const split_stage::BlockWriter<S, P, V> writer{out};
    using split_stage_32f::radix;
    if constexpr (requires { split_stage_32f::dft_fwd<V>(radix<P>{}, in, writer); }) {
      if constexpr (Inverse) split_stage_32f::dft_inv<V>(radix<P>{}, in, writer);
      else split_stage_32f::dft_fwd<V>(radix<P>{}, in, writer);
      return;
    }
  }
  V re[P], im[P];
#pragma GCC unroll 32
  for (int n = 0; n < P; ++n) in.point(n, re[n], im[n]);
  butterfly<S, Inverse>(re, im);
  store_runs<S, P>(re, im, out);
}

// The real and imaginary parts of point n apart, as the streaming
// butterflies read them, from a reader's point(n, re, im) (the two parts
// come from the same loads, which the compiler merges).
template <class Points, class V>
struct point_parts {
  [[gnu::always_inline]] V re(int n) const {
    V r, i;
    static_cast<const Points&>(*this).point(n, r, i);
    return r;
  }
  [[gnu::always_inline]] V im(int n) const {
    V r, i;
    static_cast<const Points&>(*this).point(n, r, i);
    return i;
  }
};

// Point n of the lanes' transforms, lane l at x + l step (in complex
// elements), point n at x + n point_step.
template <class S, bool Contiguous, class V>
struct strided_points : point_parts<strided_points<S, Contiguous, V>, V> {
  const S* x;
  ptrdiff_t step;
  ptrdiff_t point_step;
  [[gnu::always_inline]] void point(int n, V& re, V& im) const {
    load_complex<Contiguous>(x + 2 * n * point_step, step, re, im);
  }
};

template <class S, int P, bool Inverse, bool Contiguous, class V>
[[gnu::always_inline]] inline void leaf_group(const S* x, ptrdiff_t step, ptrdiff_t point_step,
                                              S* out) {
  leaf_transforms<S, P, Inverse, V>(strided_points<S, Contiguous, V>{{}, x, step, point_step},
                                    out);
}

// The double-width vector with the bits of V, for moving complex floats as
// one 8-byte scalar each.
template <class V>
struct complex_float_pairs {
  using type = void;
};
template <>
struct complex_float_pairs<simd::f32x4> {
  using type = simd::f64x2;
};
#if NXR_BUILD_VECTOR_BITS >= 256
template <>
struct complex_float_pairs<simd::f32x8> {
  using type = simd::f64x4;
};
#endif

// The complex floats at p + offset[first + l], l < lanes of D, each as one
// 8-byte scalar.
template <class D, std::size_t... L>
[[gnu::always_inline]] inline D gather_complex(const float* p, const ptrdiff_t* offset,
                                               std::index_sequence<L...>) {
  auto complex_at = [p](ptrdiff_t at) {
    double bits;
    std::memcpy(&bits, p + at, sizeof bits);
    return bits;
  };
  return D{complex_at(offset[L])...};
}

// Point n of the lanes' transforms, lane l at src + offset[l] (in reals),
// point n at n point_step complex elements further.
template <class S, class V>
struct gathered_points : point_parts<gathered_points<S, V>, V> {
  const S* src;
  ptrdiff_t point_step;
  const ptrdiff_t* offset;
  [[gnu::always_inline]] void point(int n, V& re, V& im) const {
    constexpr int L = simd::lanes_of<V>;
    const S* x = src + 2 * n * point_step;
    using D = typename complex_float_pairs<V>::type;
    if constexpr (false) {
#if NXR_BUILD_VECTOR_BITS == 256
    } else if constexpr (std::is_same_v<V, simd::f32x8>) {
      const S* const lanes[8] = {x + offset[0], x + offset[1], x + offset[2], x + offset[3],
                                 x + offset[4], x + offset[5], x + offset[6], x + offset[7]};
      simd::load_complex_lanes(lanes, re, im);
#endif
    } else if constexpr (!std::is_void_v<D> && std::is_same_v<S, float>) {
      // Half the loads: whole complex values, split by one deinterleave.
      constexpr int H = L / 2;
      const V low = (V)gather_complex<D>(x, offset, std::make_index_sequence<H>());
      const V high = (V)gather_complex<D>(x, offset + H, std::make_index_sequence<H>());
      simd::deinterleave(low, high, re, im);
#if NXR_BUILD_VECTOR_BITS >= 256
    } else if constexpr (std::is_same_v<V, simd::f64x4>) {
      simd::load_complex_lanes(x + offset[0], x + offset[1], x + offset[2], x + offset[3], re,
                               im);
#else
    } else if constexpr (std::is_same_v<V, simd::f64x2>) {
      // Each lane's complex value whole, split by one unpack pair: the
      // lane-by-lane gather went through 8-byte integer loads and inserts.
      simd::deinterleave(simd::load<V>(x + offset[0]), simd::load<V>(x + offset[1]), re, im);
#endif
    } else {
      re = gather<V>(x, offset, std::make_index_sequence<L>());
      im = gather<V>(x + 1, offset, std::make_index_sequence<L>());
    }
  }
};

// Lane l of a group of transforms i ... i + L - 1 of all blocks, transform
// t of block b being number b count + t, reads at src + offset[l] (in
// reals). The walk steps the block and transform of lane 0 on, so that the
// next group starts where this one ended, and steps back for a last group
// that overlaps the one before: no division, whose latency alone was a few
// per cent of a short transform.
struct lane_walk {
  const int32_t* idx;
  ptrdiff_t step;
  ptrdiff_t count;
  ptrdiff_t b = 0, t = 0;

  void back(ptrdiff_t d) {
    for (t -= d; t < 0; t += count) --b;
  }
  template <int L>
  [[gnu::always_inline]] void next(ptrdiff_t (&offset)[L]) {
#pragma GCC unroll 16
    for (int l = 0; l < L; ++l) {
      offset[l] = 2 * (idx[b] + t * step);
      if (++t == count) {
        t = 0;
        ++b;
      }
    }
  }
  // The same offsets with one multiplication a group: each lane adds the
  // step to the one before, and a new block starts from its index (never
  // read after the last lane, whose block may be past the table's end).
  template <int L>
  [[gnu::always_inline]] void next_stepped(ptrdiff_t (&offset)[L]) {
    ptrdiff_t at = 2 * (idx[b] + t * step);
#pragma GCC unroll 16
    for (int l = 0; l < L; ++l) {
      offset[l] = at;
      at += 2 * step;
      if (++t == count) {
        t = 0;
        ++b;
        if (l + 1 < L) at = 2 * ptrdiff_t{idx[b]};
      }
    }
  }
};

template <class S, int P, bool Inverse, class V>
[[gnu::always_inline]] inline void leaf_lanes(const S* src, ptrdiff_t point_step, lane_walk& walk,
                                              S* out) {
  // One multiplication a group up to 256 bits: in the 256-bit double
  // leaves a multiplication a lane cost the odd lengths with short blocks
  // (81 = 3 3 3 3, 243) up to 2 % of their instructions.
  ptrdiff_t offset[simd::lanes_of<V>];
  if constexpr (sizeof(S) == 4 || NXR_BUILD_VECTOR_BITS <= 256) walk.next_stepped(offset);
  else walk.next(offset);
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (std::is_same_v<S, float> && P == 2 && std::is_same_v<V, simd::f32x4>) {
    // The 2-point network treats real and imaginary parts alike, so the
    // four transforms' points stay whole complex values, one vector per
    // point, and their runs leave by one interleave: no split and no lane
    // transpose. Same operations per part, same bits.
    using D = simd::f64x4;
    using W = simd::f32x8;
    W x[2], same[2];
#pragma GCC unroll 2
    for (int n = 0; n < 2; ++n) {
      x[n] = (W)gather_complex<D>(src + 2 * n * point_step, offset, std::make_index_sequence<4>());
      same[n] = x[n];
    }
    butterfly<S, Inverse>(x, same);
    D low, high;
    simd::interleave((D)x[0], (D)x[1], low, high);
    simd::store(reinterpret_cast<double*>(out), low);
    simd::store(reinterpret_cast<double*>(out) + 4, high);
    return;
  }
#endif
#if NXR_BUILD_VECTOR_BITS == 128
  if constexpr (std::is_same_v<S, float> && P == 2 && std::is_same_v<V, simd::f32x4>) {
    // As above at 128 bits: transforms 0 and 1 in the "real" vectors,
    // 2 and 3 in the "imaginary" ones, whole complex values, each run
    // two complex values put together by one unpack.
    using D = simd::f64x2;
    V x[2], y[2];
#pragma GCC unroll 2
    for (int n = 0; n < 2; ++n) {
      const S* at = src + 2 * n * point_step;
      x[n] = (V)gather_complex<D>(at, offset, std::make_index_sequence<2>());
      y[n] = (V)gather_complex<D>(at, offset + 2, std::make_index_sequence<2>());
    }
    butterfly<S, Inverse>(x, y);
    double* runs = reinterpret_cast<double*>(out);
    D run[4];
    simd::interleave((D)x[0], (D)x[1], run[0], run[1]);
    simd::interleave((D)y[0], (D)y[1], run[2], run[3]);
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) simd::store(runs + 2 * l, run[l]);
    return;
  }
#endif
  leaf_transforms<S, P, Inverse, V>(gathered_points<S, V>{{}, src, point_step, offset}, out);
}

#if NXR_BUILD_VECTOR_BITS == 256
// Where run l of a group starts when only its first `valid` lanes are
// transforms of their own: the spare lanes repeat the last one and write
// its values into its slots again.
template <class S, int P>
struct repeating_runs {
  S* out;
  ptrdiff_t last;
  [[gnu::always_inline]] S* operator()(int l) const { return out + 2 * P * (l < last ? l : last); }
};

// The last 2 ... L - 1 float transforms of a leaf with fewer than L in all
// in one group of V, the spare lanes reading the last transform's points:
// single transforms ran the whole network once each, three times the
// instructions of this group. Each lane's operations are those of a
// transform alone. (The leaves with a lone form take leaf_quarters below.)
template <class S, int P, bool Inverse, class V>
[[gnu::always_inline]] inline void leaf_lanes_repeating(const S* src, ptrdiff_t point_step,
                                                        lane_walk& walk, S* out,
                                                        ptrdiff_t valid) {
  constexpr int L = simd::lanes_of<V>;
  ptrdiff_t offset[L];
#pragma GCC unroll 16
  for (int l = 0; l < L; ++l) {
    if (l < valid) {
      ptrdiff_t one[1];
      walk.next(one);
      offset[l] = one[0];
    } else {
      offset[l] = offset[l > 0 ? l - 1 : 0];
    }
  }
  const gathered_points<S, V> in{{}, src, point_step, offset};
  V re[P], im[P];
#pragma GCC unroll 32
  for (int n = 0; n < P; ++n) in.point(n, re[n], im[n]);
  butterfly<S, Inverse>(re, im);
  split_stage::store_runs_at<S, P>(re, im, repeating_runs<S, P>{out, valid - 1});
}

// The lone form's operations on four complex floats, one in each quarter
// of a 256-bit vector.
struct quarter_ops : lone_leaf::lone_ops<simd::f32x8> {
  static simd::f32x8 pair(float re, float im) {
    return _mm256_setr_ps(re, im, re, im, re, im, re, im);
  }
};

// The leaves with a generated lone form whose runs are interleaved (the
// odd ones hand over one result at a time, 6 two neighbours).
template <int P>
inline constexpr bool quarter_leaf = P == 6 || P == 7 || P == 11 || P == 13;

// Up to four transforms of a leaf of 6, 7, 11 or 13 points (18, 21, 33, 39,
// and the last four or fewer of 55, 65, 77, 91), the spare lanes repeating
// the last transform as in leaf_lanes_repeating: each transform's points
// whole complex values, one transform a quarter of a vector, through the
// generated lone form. The split network on four lanes held 2p vectors and
// spilled (556 instructions for three 11-point transforms), and a lone
// last transform ran it in single lanes; the lone form's graph is the
// split one's on both parts at once, the same bits.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void leaf_quarters(const float* src, ptrdiff_t point_step,
                                                 lane_walk& walk, float* out, ptrdiff_t valid) {
  using V = simd::f32x8;
  using D = simd::f64x4;
  ptrdiff_t offset[4];
  float* runs[4];
#pragma GCC unroll 4
  for (int l = 0; l < 4; ++l) {
    if (l < valid) {
      ptrdiff_t one[1];
      walk.next(one);
      offset[l] = one[0];
      runs[l] = out + 2 * P * l;
    } else {
      offset[l] = offset[l > 0 ? l - 1 : 0];
      runs[l] = runs[l > 0 ? l - 1 : 0];
    }
  }
  struct points {
    const float* src;
    ptrdiff_t point_step;
    const ptrdiff_t* offset;
    [[gnu::always_inline]] V operator()(int k) const {
      return (V)gather_complex<D>(src + 2 * k * point_step, offset, std::make_index_sequence<4>());
    }
  };
  struct writer {
    float* const* runs;
    [[gnu::always_inline]] void point(int k, V x) const {
      using H = simd::f64x2;
      const H low = (H)_mm256_castps256_ps128(x), high = (H)_mm256_extractf128_ps(x, 1);
      simd::store_low_half(runs[0] + 2 * k, low);
      simd::store_high_half(runs[1] + 2 * k, low);
      simd::store_low_half(runs[2] + 2 * k, high);
      simd::store_high_half(runs[3] + 2 * k, high);
    }
    // Results 2 b and 2 b + 1 of an even leaf, side by side in each run.
    [[gnu::always_inline]] void pair(int b, V x, V y) const {
      const D even = _mm256_unpacklo_pd((D)x, (D)y), odd = _mm256_unpackhi_pd((D)x, (D)y);
      simd::store_low_half(runs[0] + 4 * b, (V)even);
      simd::store_low_half(runs[1] + 4 * b, (V)odd);
      simd::store_high_half(runs[2] + 4 * b, (V)even);
      simd::store_high_half(runs[3] + 4 * b, (V)odd);
    }
  };
  const points in{src, point_step, offset};
  const writer writes{runs};
  using split_stage_32f::radix;
  if constexpr (Inverse) split_stage_32f::dft_inv_lone<quarter_ops>(radix<P>{}, in, writes);
  else split_stage_32f::dft_fwd_lone<quarter_ops>(radix<P>{}, in, writes);
}

// Eight float 2-point transforms whose points are contiguous: transform l
// takes the complex values x[l] and x[l + point_step] (in complex
// elements) and writes its run of two complex values at out[l]. The
// points stay whole complex values, as in leaf_lanes: the same operations
// per part, the same bits.
template <bool Inverse>
[[gnu::always_inline]] inline void two_point_runs(const float* x, ptrdiff_t point_step,
                                                  float* const (&out)[8]) {
  using W = simd::f32x8;
  using D = simd::f64x4;
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    W p[2] = {simd::load<W>(x + 8 * h), simd::load<W>(x + 2 * point_step + 8 * h)};
    W same[2] = {p[0], p[1]};
    butterfly<float, Inverse>(p, same);
    D low, high;
    simd::interleave((D)p[0], (D)p[1], low, high);
    simd::store_halves(reinterpret_cast<double*>(out[4 * h]),
                       reinterpret_cast<double*>(out[4 * h + 1]), low);
    simd::store_halves(reinterpret_cast<double*>(out[4 * h + 2]),
                       reinterpret_cast<double*>(out[4 * h + 3]), high);
  }
}
#endif

// Transforms i ... total - 1 (the walk at transform i), fewer than V's
// lanes and at most half of them unless i is 0: a last transform alone,
// groups of the narrower vector (the last starting that vector's lanes
// before the end, see leaf_spanning), or single transforms when there are
// fewer in all. Out of line, once per kernel: it ends every loop of the
// kernel.
//
// These loops take the walk's fields as scalars and make the walk
// themselves. A walk passed by value went through the stack and was
// copied there with 16-byte moves, each loading two 8-byte fields just
// stored: such a load cannot take its data from the stores and waits until
// they reach the cache, and every address of the leaf waited on it (about
// 20 ns of the 25 a lone 6-point transform took).
template <class S, int P, bool Inverse, class V>
[[gnu::noinline]] void leaf_tail(const S* src, ptrdiff_t point_step, S* dst, const int32_t* idx,
                                 ptrdiff_t step, ptrdiff_t count, ptrdiff_t b, ptrdiff_t t,
                                 ptrdiff_t i, ptrdiff_t total) {
  lane_walk walk{idx, step, count, b, t};
  // Double: the plans leave one transform (a whole vector takes three), or
  // fewer than a vector in all only for lengths of two factors, so the
  // narrower vector would be one more network for a path no plan takes.
  using N = std::conditional_t<sizeof(S) == 4, typename narrower<V>::type, S>;
  constexpr int H = simd::lanes_of<N>;
  if constexpr (sizeof(S) == 8 && lone_leaf::takes<P>) {
    for (; i < total; ++i) {
      ptrdiff_t offset[1];
      walk.next(offset);
      lone_leaf::run<P, Inverse>(src + offset[0], point_step, dst + 2 * P * i);
    }
    return;
  }
  // Float in the SSE builds: two transforms a vector, then a lone one.
  if constexpr (sizeof(S) == 4 && lone_leaf32::takes<P>) {
    for (; i + 1 < total; i += 2) {
      ptrdiff_t offset[2];
      walk.next(offset);
      lone_leaf32::run<P, Inverse, true>(src + offset[0], src + offset[1], point_step,
                                         dst + 2 * P * i, dst + 2 * P * (i + 1));
    }
    if (i < total) {
      ptrdiff_t offset[1];
      walk.next(offset);
      lone_leaf32::run<P, Inverse, false>(src + offset[0], nullptr, point_step, dst + 2 * P * i,
                                          nullptr);
    }
    return;
  }
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (sizeof(S) == 4 && H > 1) {
    if (total < H && total - i > 1) {
      if constexpr (quarter_leaf<P> && H == 4)
        leaf_quarters<P, Inverse>(src, point_step, walk, dst + 2 * P * i, total - i);
      else
        leaf_lanes_repeating<S, P, Inverse, N>(src, point_step, walk, dst + 2 * P * i, total - i);
      return;
    }
    if constexpr (quarter_leaf<P> && P % 2 == 1 && H == 4) {
      // Four transforms a group, the last group's spare lanes repeating
      // its last transform: a lone last transform too, whose split network
      // in single lanes took twice the lone form's operations.
      for (; i < total; i += H)
        leaf_quarters<P, Inverse>(src, point_step, walk, dst + 2 * P * i,
                                  total - i < H ? total - i : H);
      return;
    }
  }
#endif
  if (H == 1 || total - i == 1 || total < H) {
    for (; i < total; ++i) leaf_lanes<S, P, Inverse, S>(src, point_step, walk, dst + 2 * P * i);
    return;
  }
  if constexpr (H > 1) {
    for (;;) {
      if (i + H > total) {
        // One transform left runs alone: a narrower group reaching back
        // over it would cost more.
        if (total - i == 1) {
          leaf_lanes<S, P, Inverse, S>(src, point_step, walk, dst + 2 * P * i);
          return;
        }
        walk.back(i + H - total);
        i = total - H;
      }
      leaf_lanes<S, P, Inverse, N>(src, point_step, walk, dst + 2 * P * i);
      i += H;
      if (i >= total) return;
    }
  }
}

// Every transform of all blocks, in groups of V's lanes that may span
// blocks, so that a count smaller than the vector (the radices above the
// leaf) still fills it; each lane reads at its own offset, the runs stay
// consecutive. When more than half of a group's lanes are left at the end,
// the last group starts L transforms before the end and computes again a
// few transforms that the group before it wrote, the same values into the
// same slots (dst never overlaps src): one call site of the network serves
// every group. Fewer go to leaf_tail.
template <class S, int P, bool Inverse, class V>
void leaf_spanning(const S* src, ptrdiff_t point_step, S* dst, const int32_t* idx, ptrdiff_t step,
                   ptrdiff_t count, ptrdiff_t total) {
  constexpr int L = simd::lanes_of<V>;
  if (total < L) {
    leaf_tail<S, P, Inverse, V>(src, point_step, dst, idx, step, count, 0, 0, 0, total);
    return;
  }
  lane_walk walk{idx, step, count};
  for (ptrdiff_t i = 0;;) {
    leaf_lanes<S, P, Inverse, V>(src, point_step, walk, dst + 2 * P * i);
    i += L;
    if (i >= total) return;
    if (i + L > total) {
      if (2 * (total - i) <= L) {
        leaf_tail<S, P, Inverse, V>(src, point_step, dst, idx, step, count, walk.b, walk.t, i,
                                    total);
        return;
      }
      walk.back(i + L - total);
      i = total - L;
    }
  }
}

// The transforms of one block of contiguous transforms (stride 1), at
// least V's lanes of them, with whole-vector loads, ended as in
// leaf_spanning.
template <class S, int P, bool Inverse, class V>
void leaf_contiguous(const S* src, ptrdiff_t point_step, S* dst, const int32_t* idx,
                     ptrdiff_t count) {
  constexpr int L = simd::lanes_of<V>;
  const S* x = src + 2 * ptrdiff_t{idx[0]};
  for (ptrdiff_t j = 0;;) {
    leaf_group<S, P, Inverse, true, V>(x + 2 * j, 1, point_step, dst + 2 * P * j);
    j += L;
    if (j >= count) return;
    if (j + L > count) {
      if (2 * (count - j) <= L) {
        leaf_tail<S, P, Inverse, V>(src, point_step, dst, idx, 1, count, 0, j, j, count);
        return;
      }
      j = count - L;
    }
  }
}

template <class S, int P, bool Inverse>
void leaf(const S* src, int32_t stride, S* dst, int32_t count, int32_t blocks, const int32_t* idx) {
  if (count <= 0 || blocks <= 0) return;
  // The lane transpose of the runs needs no more lanes than a run has
  // scalars.
  using V = split_stage::first_vector<S, P>;
  const ptrdiff_t point_step = ptrdiff_t{stride} * count;
  if (blocks == 1 && stride == 1 && count >= simd::lanes_of<V>) {
    leaf_contiguous<S, P, Inverse, V>(src, point_step, dst, idx, count);
    return;
  }
  leaf_spanning<S, P, Inverse, V>(src, point_step, dst, idx, stride, count,
                                  ptrdiff_t{blocks} * count);
}

// ------------------------------------------------------------------ stage

// Interleaved rest: butterflies j ... j + L - 1 of one block; with
// `LastTwo` (float, four lanes) only the last two are stored, so that a
// lone block's two last butterflies take one group reaching back over two
// done already (in place the repeated lanes read results; nothing of
// theirs is kept), not two groups of four equal lanes across blocks.
template <class S, int P, bool Inverse, bool Twiddled, class V, bool LastTwo = false>
[[gnu::always_inline]] inline void interleaved_group(const S* src, S* dst, const S* tw, ptrdiff_t r,
                                                     ptrdiff_t j) {
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) load_complex<true>(src + 2 * (j + k * r), 1, re[k], im[k]);
  if constexpr (Twiddled) {
#pragma GCC unroll 32
    for (int k = 1; k < P; ++k) {
      V c, d;
      interleaved_twiddles<S, P>(tw, r, j, k, c, d);
      twiddle<Inverse>(re[k], im[k], c, d);
    }
  }
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    if constexpr (LastTwo) {
      V low, high;
      simd::interleave(re[k], im[k], low, high);
      simd::store(dst + 2 * (j + 2 + k * r), high);
    } else {
      store_complex(dst + 2 * (j + k * r), re[k], im[k]);
    }
  }
}

// Butterflies j ... end - 1 of an interleaved rest. The rest leaves these
// groups an even number of butterflies (r - 1 of an odd r, or an r that is
// 2 mod 4), so the chain ends at two lanes: the double kernels carry no
// single-lane butterfly that no rest reaches.
template <class S, int P, bool Inverse, class V>
inline void interleaved_groups(const S* src, S* dst, const S* tw, ptrdiff_t r, ptrdiff_t j,
                               ptrdiff_t end) {
  constexpr int L = simd::lanes_of<V>;
  for (; j + L <= end; j += L) interleaved_group<S, P, Inverse, true, V>(src, dst, tw, r, j);
  // Float rests run their groups between multiples of four columns only
  // (interleaved_across), so their chain ends at four lanes.
  using next = typename narrower<V>::type;
  if constexpr (!std::is_void_v<next> && L > (sizeof(S) == 4 ? 4 : 2))
    if (j < end) interleaved_groups<S, P, Inverse, next>(src, dst, tw, r, j, end);
}

#if NXR_BUILD_VECTOR_BITS == 256
// The odd radices with a generated lone form (radix 3 or 5 over 9 or 27
// blocks: 27, 54, 81, 45, 135).
template <int P>
inline constexpr bool across_whole = P == 3 || P == 5 || P == 7 || P == 11 || P == 13;

// across_group with each complex value whole, a block a quarter of a
// 256-bit vector, through the generated lone form: no split of the loads
// and no interleave of the results, and one operation on both parts where
// the split network takes two. The twiddle's c is rounded first and d
// fused, as in twiddle(): the same bits.
template <int P, bool Inverse, bool Twiddled>
[[gnu::always_inline]] inline void across_whole_group(const float* src, float* dst,
                                                      const float* tw, ptrdiff_t r,
                                                      const ptrdiff_t (&lane)[4], ptrdiff_t j) {
  using V = simd::f32x8;
  using D = simd::f64x4;
  using H = simd::f64x2;
  V x[P];
#pragma GCC unroll 16
  for (int k = 0; k < P; ++k)
    x[k] = (V)gather_complex<D>(src + 2 * (j + k * r), lane, std::make_index_sequence<4>());
  if constexpr (Twiddled) {
    // Butterfly j's twiddles as interleaved_twiddles finds them: pairs of
    // butterflies from butterfly r % 2 on, a complex value each.
    const ptrdiff_t start = r % 2;
    const float* row = tw + 2 * start * (P - 1) + 4 * (P - 1) * ((j - start) / 2) +
                       2 * ((j - start) % 2);
#pragma GCC unroll 16
    for (int k = 1; k < P; ++k) {
      const V w = (V)_mm256_broadcast_sd(reinterpret_cast<const double*>(row + 4 * (k - 1)));
      const V signs = Inverse ? simd::imag_sign_mask(w) : simd::real_sign_mask(w);
      x[k] = simd::cmul_twiddle(x[k], simd::dup_real(w), simd::flip_signs(simd::dup_imag(w), signs));
    }
  }
  struct points {
    const V (&x)[P];
    [[gnu::always_inline]] V operator()(int k) const { return x[k]; }
  };
  struct writer {
    float* dst;
    ptrdiff_t j, r;
    const ptrdiff_t (&lane)[4];
    [[gnu::always_inline]] void point(int k, V y) const {
      float* at = dst + 2 * (j + k * r);
      const H low = (H)_mm256_castps256_ps128(y), high = (H)_mm256_extractf128_ps(y, 1);
      simd::store_low_half(at + lane[0], low);
      simd::store_high_half(at + lane[1], low);
      simd::store_low_half(at + lane[2], high);
      simd::store_high_half(at + lane[3], high);
    }
  };
  const points in{x};
  const writer out{dst, j, r, lane};
  using split_stage_32f::radix;
  if constexpr (Inverse) split_stage_32f::dft_inv_lone<quarter_ops>(radix<P>{}, in, out);
  else split_stage_32f::dft_fwd_lone<quarter_ops>(radix<P>{}, in, out);
}
#endif

// Butterfly j of four blocks of a float interleaved rest, `size` scalars
// apart, one block per lane: each complex value moves as one 8-byte
// scalar, and every lane takes the same twiddles.
template <class S, int P, bool Inverse, bool Twiddled>
[[gnu::always_inline]] inline void across_group(const S* src, S* dst, const S* tw, ptrdiff_t r,
                                                const ptrdiff_t (&lane)[4], ptrdiff_t j) {
  static_assert(sizeof(S) == 4);
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (across_whole<P>) {
    across_whole_group<P, Inverse, Twiddled>(src, dst, tw, r, lane, j);
    return;
  }
#endif
  using V = simd::f32x4;
  using D = simd::f64x2;
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    const S* at = src + 2 * (j + k * r);
    const D low = simd::load_high_half(simd::load_low_half(at + lane[0]), at + lane[1]);
    const D high = simd::load_high_half(simd::load_low_half(at + lane[2]), at + lane[3]);
    simd::deinterleave((V)low, (V)high, re[k], im[k]);
  }
  if constexpr (Twiddled) {
#pragma GCC unroll 32
    for (int k = 1; k < P; ++k) {
      S c, d;
      interleaved_twiddles<S, P>(tw, r, j, k, c, d);
      twiddle<Inverse>(re[k], im[k], simd::splat<V>(c), simd::splat<V>(d));
    }
  }
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    S* at = dst + 2 * (j + k * r);
    V low, high;
    simd::interleave(re[k], im[k], low, high);
    simd::store_low_half(at + lane[0], (D)low);
    simd::store_high_half(at + lane[1], (D)low);
    simd::store_low_half(at + lane[2], (D)high);
    simd::store_high_half(at + lane[3], (D)high);
  }
}

// A float interleaved rest over `count` blocks: each block's groups of two
// lanes or more as in a block alone, then the butterflies that would run
// in single lanes (butterfly 0 of an odd rest, the last ones) four blocks
// at a time across blocks; a short rest of 2 or 3 would otherwise run
// entirely in single lanes.
#if NXR_BUILD_VECTOR_BITS == 256
// Butterflies j ... j + 3 of two float blocks of an interleaved rest, `size`
// scalars apart, one block per 128-bit half, both halves taking the same
// twiddles (a four-lane group alone pays a call and its set-up for half a
// vector's work). Each lane's operations are those of the four-lane group.
template <class S, int P, bool Inverse>
[[gnu::always_inline]] inline void interleaved_pair(const S* src, S* dst, const S* tw, ptrdiff_t r,
                                                    ptrdiff_t size, ptrdiff_t j) {
  using V = simd::f32x8;
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    const S* at = src + 2 * (j + k * r);
    simd::deinterleave(simd::load<V>(at), simd::load<V>(at + size), re[k], im[k]);
  }
  const ptrdiff_t start = r % 2;
  const S* pairs = tw + 2 * start * (P - 1) + 4 * (P - 1) * ((j - start) / 2);
  constexpr ptrdiff_t next = 4 * (P - 1);
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    // The two pairs' 128 bits side by side, read as in a table group of
    // eight lanes (the last leg from the load ending at it); deinterleaved
    // with themselves they give the four twiddles in both halves.
    const S* pair = pairs + 4 * (k - 1);
    const V both = split_stage::leg_pieces<P>(k, pair, pair + next);
    V c, d;
    simd::deinterleave(both, both, c, d);
    twiddle<Inverse>(re[k], im[k], c, d);
  }
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    S* at = dst + 2 * (j + k * r);
    V low, high;
    simd::interleave(re[k], im[k], low, high);
    simd::store(at, low);
    simd::store(at + size, high);
  }
}
#endif

#if NXR_BUILD_VECTOR_BITS == 256
// Both butterflies of four float blocks of a rest of 2, block q at
// lane[q] scalars, in one vector: each block's two columns are adjacent
// lanes, and every block takes the same twiddles, the two columns' pair of
// the table in both halves (the last leg's from the load ending at it, as
// in interleaved_pair). Each lane's operations are those of the four-lane
// group across blocks of its column.
template <class S, int P, bool Inverse>
[[gnu::always_inline]] inline void across_pairs(const S* src, S* dst, const S* tw,
                                                const ptrdiff_t (&lane)[4]) {
  using V = simd::f32x8;
  using D = simd::f64x4;
  // A leg's two columns are 4 scalars; its neighbour leg's follow, and the
  // last leg reads the 8 scalars that end at it.
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    const S* at = src + 4 * k;
    simd::deinterleave(split_stage::leg_pieces<P>(k, at + lane[0], at + lane[1]),
                       split_stage::leg_pieces<P>(k, at + lane[2], at + lane[3]),
                       re[k], im[k]);
  }
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    const V both = split_stage::leg_pieces<P>(k, tw + 4 * (k - 1), tw + 4 * (k - 1));
    V c, d;
    simd::deinterleave(both, both, c, d);
    twiddle<Inverse>(re[k], im[k], c, d);
  }
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    S* at = dst + 4 * k;
    V low, high;
    simd::interleave(re[k], im[k], low, high);
    simd::store_halves(reinterpret_cast<double*>(at + lane[0]),
                       reinterpret_cast<double*>(at + lane[1]), (D)low);
    simd::store_halves(reinterpret_cast<double*>(at + lane[2]),
                       reinterpret_cast<double*>(at + lane[3]), (D)high);
  }
}
#endif

#if NXR_BUILD_VECTOR_BITS == 256
// The lone form's operations on two complex floats, one in each half of a
// 128-bit vector.
struct half_pair_ops : lone_leaf::lone_ops<simd::f32x4> {
  static simd::f32x4 pair(float re, float im) { return _mm_setr_ps(re, im, re, im); }
};

template <int P>
inline constexpr bool lone_rest_two = P == 11 || P == 13;

// Both butterflies of one float block of a rest of 2 (22 = 11 | 2, 26 =
// 13 | 2), butterfly j in half j of a 128-bit vector, its points whole
// complex values as the block holds them, through the generated lone form
// of the network. across_pairs would carry the block in all four of its
// lane pairs, and the split network of 11 points held 22 vectors and
// spilled (718 instructions at 22). Each half takes across_pairs's
// operations on its column (the twiddle's c rounded first, d fused), so
// the results are its bits. All points are read before any is written:
// the stage serves in place.
template <int P, bool Inverse>
[[gnu::noinline]] void lone_rest_two_block(const float* src, float* dst, const float* tw) {
  using V = simd::f32x4;
  struct points {
    const V (&x)[P];
    [[gnu::always_inline]] V operator()(int k) const { return x[k]; }
  };
  struct writer {
    float* out;
    [[gnu::always_inline]] void point(int k, V x) const { simd::store(out + 4 * k, x); }
  };
  V x[P];
  x[0] = simd::load<V>(src);
#pragma GCC unroll 16
  for (int k = 1; k < P; ++k) {
    // Leg k's pair of the table: w(0, k), w(1, k) as complex values.
    const V w = simd::load<V>(tw + 4 * (k - 1));
    const V signs = Inverse ? simd::imag_sign_mask(w) : simd::real_sign_mask(w);
    x[k] = simd::cmul_twiddle(simd::load<V>(src + 4 * k), simd::dup_real(w),
                              simd::flip_signs(simd::dup_imag(w), signs));
  }
  const points in{x};
  const writer out{dst};
  using split_stage_32f::radix;
  if constexpr (Inverse) split_stage_32f::dft_inv_lone<half_pair_ops>(radix<P>{}, in, out);
  else split_stage_32f::dft_fwd_lone<half_pair_ops>(radix<P>{}, in, out);
}
#endif

#if NXR_BUILD_VECTOR_BITS == 256
// The last six butterflies r - 6 ... r - 1 of one float block of an even
// rest, in one vector whose two spare lanes repeat the last two and are
// never stored: a four-lane group and a four-lane group ending at the last
// two would take the network twice. Nothing outside a leg or the table is
// read: the last two columns come from the load ending at them, their
// twiddles from their own pair twice. Each lane's operations are those of
// the four-lane group of its column.
template <class S, int P, bool Inverse>
[[gnu::always_inline]] inline void last_six(const S* src, S* dst, const S* tw, ptrdiff_t r) {
  using V = simd::f32x8;
  using D = simd::f64x4;
  const ptrdiff_t j = r - 6;
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    const S* at = src + 2 * (j + k * r);
    const V last = simd::load<V>(at + 4);
    simd::deinterleave(simd::load<V>(at), simd::high_halves(last, last), re[k], im[k]);
  }
  const S* pairs = tw + 4 * (P - 1) * (j / 2);
  constexpr ptrdiff_t next = 4 * (P - 1);
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    const S* pair = pairs + 4 * (k - 1);
    V c, d;
    simd::deinterleave(split_stage::leg_pieces<P>(k, pair, pair + next),
                       split_stage::leg_pieces<P>(k, pair + 2 * next, pair + 2 * next), c, d);
    twiddle<Inverse>(re[k], im[k], c, d);
  }
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    S* at = dst + 2 * (j + k * r);
    V low, high;
    simd::interleave(re[k], im[k], low, high);
    simd::store(at, low);
    simd::store_low(reinterpret_cast<double*>(at + 8), (D)high);
  }
}
#endif

#if NXR_BUILD_VECTOR_BITS == 256
// The four-lane group that ends a lone block's rest two columns past a
// multiple of four (float 70 = 7 | 5 2). Out of line: inlined into
// interleaved_across, whose frame every path shares, its butterfly kept
// its constants and points on the stack, 406 instructions at 70 for the
// 90 operations of one group.
template <class S, int P, bool Inverse>
[[gnu::noinline]] void last_two_columns(const S* src, S* dst, const S* tw, ptrdiff_t r,
                                        ptrdiff_t j) {
  interleaved_group<S, P, Inverse, true, simd::f32x4, true>(src, dst, tw, r, j);
}

// A lone float block whose interleaved rest is 2 or 3 past a multiple of
// eight (70 = 7 | 5 2 at 10, 105 = 3 | 7 5 at 35), as interleaved_across
// runs it: whole vectors, the untwiddled column 0 of an odd rest, then
// the last two columns. Taken before interleaved_across, whose frame for
// all its paths cost these short transforms about fifty instructions.
template <class S, int P, bool Inverse>
[[gnu::noinline]] void lone_rest_past_eights(const S* src, S* dst, const S* tw, ptrdiff_t r) {
  const ptrdiff_t start = r % 2;
  const ptrdiff_t tail = r - 2;
  interleaved_groups<S, P, Inverse, wide<S>>(src, dst, tw, r, start, tail);
  if (start) across_group<S, P, Inverse, false>(src, dst, tw, r, {0, 0, 0, 0}, 0);
  last_two_columns<S, P, Inverse>(src, dst, tw, r, tail - 2);
}
#endif

template <class S, int P, bool Inverse>
void interleaved_across(const S* src, S* dst, const S* tw, ptrdiff_t r, int32_t count) {
  constexpr int L = 4;
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
#if NXR_BUILD_VECTOR_BITS == 256
  // A rest of 2 (lengths of 2 mod 4 over a leaf 2) would run each column
  // of four blocks in half a vector. The last blocks, fewer than four,
  // repeat the last block in the spare lanes, as below: one vector for
  // both columns, not a four-equal-lane group per column.
  if constexpr (sizeof(S) == 4) {
    if (r == 2) {
      if constexpr (lone_rest_two<P>) {
        if (count == 1) {
          lone_rest_two_block<P, Inverse>(src, dst, tw);
          return;
        }
      }
      const ptrdiff_t quad[4] = {0, size, 2 * size, 3 * size};
      int32_t b = 0;
      for (; b + 4 <= count; b += 4)
        across_pairs<S, P, Inverse>(src + size * b, dst + size * b, tw, quad);
      if (b < count) {
        const int32_t last = count - 1 - b;
        const ptrdiff_t lane[4] = {0, size * (last < 1 ? last : 1), size * (last < 2 ? last : 2),
                                   size * last};
        across_pairs<S, P, Inverse>(src + size * b, dst + size * b, tw, lane);
      }
      return;
    }
  }
  // One block whose rest is 6 mod 8 ends in the six-lane group.
  if (count == 1 && r % 8 == 6) {
    if (r > 6) interleaved_groups<S, P, Inverse, wide<S>>(src, dst, tw, r, 0, r - 6);
    last_six<S, P, Inverse>(src, dst, tw, r);
    return;
  }
#endif
  const ptrdiff_t start = r % 2;
  // Every vector of the chain holds a multiple of four lanes.
  const ptrdiff_t tail = start + (r - start) / L * L;
#if NXR_BUILD_VECTOR_BITS == 256
  // The chain's four-lane group, if any, runs two blocks at a time.
  if (const ptrdiff_t quad = tail - 4; (tail - start) % 8 == 4) {
    if (quad > start)
      for (int32_t b = 0; b < count; ++b)
        interleaved_groups<S, P, Inverse, wide<S>>(src + size * b, dst + size * b, tw, r, start,
                                                   quad);
    int32_t b = 0;
    for (; b + 2 <= count; b += 2)
      interleaved_pair<S, P, Inverse>(src + size * b, dst + size * b, tw, r, size, quad);
    if (b < count)
      interleaved_groups<S, P, Inverse, simd::f32x4>(src + size * b, dst + size * b, tw, r, quad,
                                                     tail);
  } else
#endif
  for (int32_t b = 0; b < count; ++b)
    interleaved_groups<S, P, Inverse, wide<S>>(src + size * b, dst + size * b, tw, r, start, tail);
  // The last blocks, fewer than four, repeat the last block in the spare
  // lanes: each duplicate loads its butterfly before any lane stores and
  // stores the same values to the same slots, so no single-lane copy of the
  // butterfly is needed for them.
#if NXR_BUILD_VECTOR_BITS == 256
  // (The group ending at the last two must not reach back past the
  // untwiddled butterfly 0 of an odd rest.)
  if (count == 1 && r - tail == 2 && tail - 2 >= start) {
    if (start) across_group<S, P, Inverse, false>(src, dst, tw, r, {0, 0, 0, 0}, 0);
    last_two_columns<S, P, Inverse>(src, dst, tw, r, tail - 2);
    return;
  }
#endif
  for (int32_t b = 0; b < count; b += L) {
    const S* s = src + size * b;
    S* d = dst + size * b;
    ptrdiff_t lane[L];
#pragma GCC unroll 4
    for (int i = 0; i < L; ++i) lane[i] = size * (b + i < count ? i : count - 1 - b);
    if (start) across_group<S, P, Inverse, false>(s, d, tw, r, lane, 0);
    for (ptrdiff_t j = tail; j < r; ++j) across_group<S, P, Inverse, true>(s, d, tw, r, lane, j);
  }
}

// The real and imaginary parts of elements (or twiddles) of L / W blocks
// `next` scalars apart.
template <class S, class V>
[[gnu::always_inline]] inline void load_blocks(const S* at, [[maybe_unused]] ptrdiff_t next, V& re,
                                               V& im) {
  constexpr int W = block_width<S>;
  if constexpr (simd::lanes_of<V> == W) {
    re = simd::load<V>(at);
    im = simd::load<V>(at + W);
  } else {
#if NXR_BUILD_VECTOR_BITS >= 256
    const V low = simd::load<V>(at);
    const V high = simd::load<V>(at + next);
    re = simd::low_halves(low, high);
    im = simd::high_halves(low, high);
#endif
  }
}

template <class S, class V>
[[gnu::always_inline]] inline void store_blocks(S* at, V re, V im) {
  constexpr int W = block_width<S>;
  if constexpr (simd::lanes_of<V> == W) {
    simd::store(at, re);
    simd::store(at + W, im);
  } else {
#if NXR_BUILD_VECTOR_BITS >= 256
    simd::store(at, simd::low_halves(re, im));
    simd::store(at + 2 * W, simd::high_halves(re, im));
#endif
  }
}

// Block-split rest: butterflies j ... j + L - 1 (j a multiple of W) of one
// block, written block-split or, with Interleave, interleaved. The table
// keeps, per block of W butterflies and leg k, their W real parts, then
// their W imaginary parts.
template <class S, int P, bool Inverse, bool Interleave, class V>
[[gnu::always_inline]] inline void block_group(const S* src, S* dst, const S* tw, ptrdiff_t r,
                                               ptrdiff_t j) {
  constexpr int W = block_width<S>;
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) load_blocks(src + 2 * (j + k * r), 2 * W, re[k], im[k]);
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    V c, d;
    load_blocks(tw + 2 * W * (j / W * (P - 1) + k - 1), 2 * W * (P - 1), c, d);
    twiddle<Inverse>(re[k], im[k], c, d);
  }
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    S* at = dst + 2 * (j + k * r);
    if constexpr (Interleave) store_complex(at, re[k], im[k]);
    else store_blocks(at, re[k], im[k]);
  }
}

template <class S, int P, bool Inverse, bool Interleave>
inline void block_run(const S* src, S* dst, const S* tw, ptrdiff_t r) {
  // The pointers step from group to group, so each group reads its legs
  // and twiddles at constant offsets: working every address out afresh
  // from the column was a tenth of a double group in the SSE builds.
  constexpr int W = block_width<S>;
  ptrdiff_t j = 0;
  if constexpr (simd::lanes_of<wide<S>> == 2 * W)
    for (; j + 2 * W <= r; j += 2 * W) {
      block_group<S, P, Inverse, Interleave, wide<S>>(src, dst, tw, r, 0);
      src += 4 * W;
      dst += 4 * W;
      tw += 4 * W * (P - 1);
    }
  for (; j < r; j += W) {
    block_group<S, P, Inverse, Interleave, half<S>>(src, dst, tw, r, 0);
    src += 2 * W;
    dst += 2 * W;
    tw += 2 * W * (P - 1);
  }
}

// Every block's groups in one loop (float): short rests (8, 12, 24) over
// many blocks spent a good part of their time entering a run per block.
template <class S, int P, bool Inverse>
void block_runs(const S* src, S* dst, const S* tw, ptrdiff_t r, int32_t count) {
  constexpr int W = block_width<S>;
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
  for (int32_t b = 0; b < count; ++b) {
    const S* s = src + size * b;
    S* d = dst + size * b;
    ptrdiff_t j = 0;
    if constexpr (simd::lanes_of<wide<S>> == 2 * W) {
      for (; j + 2 * W <= r; j += 2 * W) block_group<S, P, Inverse, false, wide<S>>(s, d, tw, r, j);
      if (j < r) block_group<S, P, Inverse, false, half<S>>(s, d, tw, r, j);
    } else {
      for (; j < r; j += W) block_group<S, P, Inverse, false, half<S>>(s, d, tw, r, j);
    }
  }
}

#if NXR_BUILD_VECTOR_BITS == 256

// Two float blocks of a rest of one quad (W butterflies), one block per
// 128-bit half: a half-vector block alone would leave half of every
// operation idle. Both halves take the same twiddles (every block reads the
// table from its start); each lane's operations are those of the block
// alone.
template <class S, int P, bool Inverse>
[[gnu::always_inline]] inline void block_pair(const S* src, S* dst, const S* tw, ptrdiff_t size) {
  constexpr int W = block_width<S>;
  using V = wide<S>;
  static_assert(simd::lanes_of<V> == 2 * W);
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) load_blocks(src + 2 * W * k, size, re[k], im[k]);
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    V c, d;
    load_blocks(tw + 2 * W * (k - 1), 0, c, d);
    twiddle<Inverse>(re[k], im[k], c, d);
  }
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    simd::store(dst + 2 * W * k, simd::low_halves(re[k], im[k]));
    simd::store(dst + 2 * W * k + size, simd::high_halves(re[k], im[k]));
  }
}
#endif

template <class S, int P, bool Inverse>
void stage(const S* src, S* dst, int32_t rest, int32_t blocks, const void* twiddles) {
  if (blocks < 0 || rest <= 0) return;
  constexpr int W = block_width<S>;
  const auto* tw = static_cast<const S*>(twiddles);
  const ptrdiff_t r = rest;
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
  if (r % W == 0 && blocks == 0) {
    block_run<S, P, Inverse, true>(src, dst, tw, r);
    return;
  }
  const int32_t count = blocks == 0 ? 1 : blocks;
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (sizeof(S) == 4) {
    if (r % W == 0) {
      int32_t b = 0;
      if (r == W)
        for (; b + 2 <= count; b += 2)
          block_pair<S, P, Inverse>(src + size * b, dst + size * b, tw, size);
      if (b < count) block_runs<S, P, Inverse>(src + size * b, dst + size * b, tw, r, count - b);
      return;
    }
    if (count == 1 && r > 8 && (r % 8 == 2 || r % 8 == 3)) {
      lone_rest_past_eights<S, P, Inverse>(src, dst, tw, r);
      return;
    }
  }
  // Float block-split rests have returned above: no per-block run of them.
  constexpr bool block_runs_apart = sizeof(S) == 4;
#else
  constexpr bool block_runs_apart = false;
#endif
  if constexpr (sizeof(S) == 4) {
    if (r % W != 0) {
      interleaved_across<S, P, Inverse>(src, dst, tw, r, count);
      return;
    }
  }
  for (int32_t b = 0; b < count; ++b) {
    const S* s = src + size * b;
    S* d = dst + size * b;
    if (r % W == 0) {
      if constexpr (!block_runs_apart) block_run<S, P, Inverse, false>(s, d, tw, r);
    } else if constexpr (sizeof(S) == 8) {
      // (Float interleaved rests have returned above.)
      if (r % 2 == 1) {
        interleaved_group<S, P, Inverse, false, S>(s, d, tw, r, 0);
        interleaved_groups<S, P, Inverse, wide<S>>(s, d, tw, r, 1, r);
      } else {
        interleaved_groups<S, P, Inverse, wide<S>>(s, d, tw, r, 0, r);
      }
    }
  }
}

}  // namespace fixed
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
