// Split-complex fixed-radix stage kernels of the prime-factor engines: the
// loop drivers around the generated p-point butterflies.
//
// A first stage gathers the points of `count` DFTs per block from the
// caller's real and imaginary arrays (block b at index[b], DFTs `stride`
// apart, points stride * count apart) and writes each DFT's p results as
// one run of the work buffer: block-split (W real parts, then W imaginary
// parts; W = 4 floats or 2 doubles) when W divides p, interleaved
// otherwise. An outermost stage reads p * m work elements (block-split when
// W divides m), multiplies leg k of butterfly j by the stage twiddle
// w_k(j) or its conjugate, and writes the caller's two output arrays.
//
// Both run in the split form with one transform per vector lane: the
// butterflies of a first stage are consecutive DFTs of a block, those of
// an outermost stage consecutive columns, so every load and store of the
// outermost stage is a whole vector and the first stage turns its lanes
// into runs with one lane transpose per W results. Every count and every m
// is covered exactly: an outermost stage and a first stage of contiguous
// DFTs (or of radix 2, 3 or 4) run full groups of the widest vector, then
// narrower vectors, then single transforms; a first stage of strided DFTs
// fills the widest vector across blocks and repeats a DFT in the lanes
// left over at the end, so that it never runs a narrower butterfly. Loops over points,
// legs and lanes are unrolled explicitly: only then do the point arrays
// live in registers rather than on the stack; for the same reason the
// per-group steps are always inlined. The first stages of radices 8, 11,
// 13 and 16 hold more points than a build has registers; their
// butterflies come in a streaming form that loads each point and stores
// each block of results in an order the generator chose to spill little.
#ifndef NXR_DFT_PRIMEFACTOR_SPLIT_STAGE_H
#define NXR_DFT_PRIMEFACTOR_SPLIT_STAGE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/build_tag.h"
#include "common/simd.h"
#include "primefactor/split_stage_32f_butterflies.h"
#include "primefactor/split_stage_64f_butterflies.h"

// The vector types carry alignment attributes that template arguments drop;
// only their identity matters here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace split_stage {

using std::ptrdiff_t;

// Complex values per half of a block-split block.
template <class S>
inline constexpr int kBlockWidth = 16 / static_cast<int>(sizeof(S));

template <class S, bool Inverse, int P, class V>
[[gnu::always_inline]] inline void butterfly(V (&re)[P], V (&im)[P]) {
  if constexpr (std::is_same_v<S, float>) {
    if constexpr (Inverse) split_stage_32f::dft_inv(re, im);
    else split_stage_32f::dft_fwd(re, im);
  } else {
    if constexpr (Inverse) split_stage_64f::dft_inv(re, im);
    else split_stage_64f::dft_fwd(re, im);
  }
}

// The vector types of one precision from the widest down to one lane.
template <class V>
struct narrower {
  using type = void;
};
template <>
struct narrower<simd::f32x4> {
  using type = float;
};
template <>
struct narrower<simd::f64x2> {
  using type = double;
};
#if NXR_BUILD_VECTOR_BITS >= 256
template <>
struct narrower<simd::f32x8> {
  using type = simd::f32x4;
};
template <>
struct narrower<simd::f64x4> {
  using type = simd::f64x2;
};
#endif

// The type holding W complex values' real parts, and the one holding 2W.
template <class S>
using half_vector = std::conditional_t<std::is_same_v<S, float>, simd::f32x4, simd::f64x2>;
#if NXR_BUILD_VECTOR_BITS >= 256
template <class S>
using wide_vector = std::conditional_t<std::is_same_v<S, float>, simd::f32x8, simd::f64x4>;
#else
template <class S>
using wide_vector = half_vector<S>;
#endif

template <class V>
[[gnu::always_inline]] inline void transpose_lanes(V (&v)[simd::lanes_of<V>]) {
  if constexpr (simd::lanes_of < V >> 1) simd::transpose(v);
}

// x times c + i d, or times c - i d for the inverse: the real product
// a c (and b c) rounded first, the other fused, so that the inverse on
// conjugated data gives exactly the conjugate of the forward product.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void twiddle(V& a, V& b, V c, V d) {
  const V ac = simd::mul(a, c);
  const V bc = simd::mul(b, c);
  if constexpr (!Inverse) {
    const V re = simd::neg_mul_add(b, d, ac);
    b = simd::mul_add(a, d, bc);
    a = re;
  } else {
    const V re = simd::mul_add(b, d, ac);
    b = simd::neg_mul_add(a, d, bc);
    a = re;
  }
}

// ---------------------------------------------------------------- first stage

// The 2p scalars of one DFT's run, in memory order, as rows over the lanes.
template <class S, int P, class V>
[[gnu::always_inline]] inline V run_row(const V (&re)[P], const V (&im)[P], int r) {
  constexpr int W = kBlockWidth<S>;
  if constexpr (P % W == 0) {
    const int within = r % (2 * W);
    const int k = r / (2 * W) * W + within % W;
    return within < W ? re[k] : im[k];
  } else {
    return r % 2 ? im[r / 2] : re[r / 2];
  }
}

// Where run l of V's DFTs starts when the runs lie 2p scalars apart.
template <class S, int P>
struct adjacent_runs {
  S* out;
  [[gnu::always_inline]] S* operator()(int l) const { return out + 2 * P * l; }
};

// Writes the runs of the L DFTs in the lanes, run l at runs(l) (out + 2p l
// for store_runs). Rows are transposed L at a time; when L does not divide
// 2p the last group overlaps the one before it and writes some scalars
// twice with the same values.
template <class S, int P, class V, class Runs>
[[gnu::always_inline]] inline void store_runs_at(const V (&re)[P], const V (&im)[P], Runs runs) {
  constexpr int L = simd::lanes_of<V>;
  static_assert(L <= 2 * P);
#pragma GCC unroll 32
  for (int first = 0; first < 2 * P; first += L) {
    const int start = first + L <= 2 * P ? first : 2 * P - L;
    V rows[L];
#pragma GCC unroll 32
    for (int i = 0; i < L; ++i) rows[i] = run_row<S, P>(re, im, start + i);
    transpose_lanes<V>(rows);
#pragma GCC unroll 32
    for (int l = 0; l < L; ++l) simd::store(runs(l) + start, rows[l]);
  }
}

template <class S, int P, class V>
[[gnu::always_inline]] inline void store_runs(const V (&re)[P], const V (&im)[P], S* out) {
  store_runs_at<S, P>(re, im, adjacent_runs<S, P>{out});
}

// The points of V's DFTs, one per lane, for the streaming butterflies.
template <class S, bool Contiguous, class V>
struct PointLoader {
  const S* in_re;
  const S* in_im;
  ptrdiff_t stride;
  ptrdiff_t point_step;

  [[gnu::always_inline]] V load(const S* at) const {
    if constexpr (Contiguous) return simd::load<V>(at);
    else return simd::load_strided<V>(at, stride);
  }
  [[gnu::always_inline]] V re(int n) const { return load(in_re + n * point_step); }
  [[gnu::always_inline]] V im(int n) const { return load(in_im + n * point_step); }
};

// The scalars p[offset[l]], l < lanes of V, as one vector.
template <class V, class S, std::size_t... L>
[[gnu::always_inline]] inline V gather(const S* p, const ptrdiff_t* offset,
                                       std::index_sequence<L...>) {
  return V{simd::load<S>(p + offset[L])...};
}

// The points of V's DFTs when each lane reads at its own offset.
template <class S, class V>
struct LanePointLoader {
  const S* in_re;
  const S* in_im;
  const ptrdiff_t* offset;
  ptrdiff_t point_step;

  [[gnu::always_inline]] V load(const S* at) const {
    return gather<V>(at, offset, std::make_index_sequence<simd::lanes_of<V>>());
  }
  [[gnu::always_inline]] V re(int n) const { return load(in_re + n * point_step); }
  [[gnu::always_inline]] V im(int n) const { return load(in_im + n * point_step); }
};

// Lays out and stores one block of W results of V's DFTs as soon as the
// butterfly has it, L rows at a time (L divides 2W in every build): when W
// divides p, rows 2W b ... 2W b + 2W - 1 of every run (W real parts, then
// W imaginary parts); otherwise results k ... k + W - 1, k = min(W b,
// p - W), as pairs of rows (the last block rewrites some results of the
// one before it with the same values).
template <class S, int P, class V, class Runs = adjacent_runs<S, P>>
struct BlockWriter {
  Runs runs;

  static constexpr int W = kBlockWidth<S>;
  static constexpr int L = simd::lanes_of<V>;
  static_assert((2 * W) % L == 0);

  [[gnu::always_inline]] void block(int b, const V (&re)[W], const V (&im)[W]) const {
    constexpr bool split = P % W == 0;
    const int start = split ? 2 * W * b : 2 * (W * b < P - W ? W * b : P - W);
#pragma GCC unroll 8
    for (int first = 0; first < 2 * W; first += L) {
      V rows[L];
#pragma GCC unroll 8
      for (int i = 0; i < L; ++i) {
        const int row = first + i;
        if constexpr (split) rows[i] = row < W ? re[row] : im[row - W];
        else rows[i] = row % 2 ? im[row / 2] : re[row / 2];
      }
      transpose_lanes<V>(rows);
#pragma GCC unroll 8
      for (int l = 0; l < L; ++l) simd::store(runs(l) + start + first, rows[l]);
    }
  }
};

// The DFTs in V's lanes, their points read through `in`, their runs
// written at out + 2p l.
template <class S, int P, bool Inverse, class V, class In>
[[gnu::always_inline]] inline void group_runs(const In& in, S* out) {
  const BlockWriter<S, P, V> writer{out};
  // The large radices come in a streaming form (the generator says which):
  // it loads each point where it needs it and hands each block over when
  // done, so that not all 2p points and results are held at once.
  if constexpr (std::is_same_v<S, float>) {
    using split_stage_32f::radix;
    if constexpr (requires { split_stage_32f::dft_fwd<V>(radix<P>{}, in, writer); }) {
      if constexpr (Inverse) split_stage_32f::dft_inv<V>(radix<P>{}, in, writer);
      else split_stage_32f::dft_fwd<V>(radix<P>{}, in, writer);
      return;
    }
  } else {
    using split_stage_64f::radix;
    if constexpr (requires { split_stage_64f::dft_fwd<V>(radix<P>{}, in, writer); }) {
      if constexpr (Inverse) split_stage_64f::dft_inv<V>(radix<P>{}, in, writer);
      else split_stage_64f::dft_fwd<V>(radix<P>{}, in, writer);
      return;
    }
  }
  V re[P], im[P];
#pragma GCC unroll 32
  for (int n = 0; n < P; ++n) {
    re[n] = in.re(n);
    im[n] = in.im(n);
  }
  butterfly<S, Inverse>(re, im);
  store_runs<S, P>(re, im, out);
}

// One group of a block's DFTs; the compiler decides where it is inlined.
template <class S, int P, bool Inverse, bool Contiguous, class V>
inline void first_group(const S* in_re, const S* in_im, ptrdiff_t stride, ptrdiff_t point_step,
                        S* out) {
  group_runs<S, P, Inverse, V>(PointLoader<S, Contiguous, V>{in_re, in_im, stride, point_step},
                               out);
}

// DFTs j ... count - 1 of one block: groups of V's lanes, then narrower.
template <class S, int P, bool Inverse, bool Contiguous, class V>
inline void first_groups(const S* in_re, const S* in_im, ptrdiff_t stride, ptrdiff_t point_step,
                         S* out, ptrdiff_t j, ptrdiff_t count) {
  constexpr int L = simd::lanes_of<V>;
  for (; j + L <= count; j += L)
    first_group<S, P, Inverse, Contiguous, V>(in_re + j * stride, in_im + j * stride, stride,
                                              point_step, out + 2 * P * j);
  using next = typename narrower<V>::type;
  if constexpr (!std::is_void_v<next>)
    if (j < count)
      first_groups<S, P, Inverse, Contiguous, next>(in_re, in_im, stride, point_step, out, j,
                                                    count);
}

// The widest vector whose lanes fit the 2p rows of one run.
template <class S, int P>
using first_vector =
    std::conditional_t<(simd::lanes_of<wide_vector<S>> <= 2 * P), wide_vector<S>, half_vector<S>>;

// Every DFT of all blocks, DFT t of block b being number b count + t, in
// groups of V's lanes that may span blocks, each lane reading at its own
// offset: a count that V's lanes do not divide (the radix above the leaf)
// still fills every vector, with no narrower butterfly for the DFTs left
// over in each block. The last group, when the lanes outnumber the DFTs
// left, repeats the last DFT in the spare lanes and keeps only the runs of
// the real ones. The runs of consecutive DFTs are consecutive. One call
// site of the butterfly serves every group.
template <class S, int P, bool Inverse, class V>
void first_spanning(const S* src_re, const S* src_im, ptrdiff_t step, S* dst, ptrdiff_t count,
                    ptrdiff_t blocks, const int32_t* index) {
  constexpr int L = simd::lanes_of<V>;
  const ptrdiff_t point_step = step * count;
  const ptrdiff_t total = blocks * count;
  S runs[2 * P * L];
  ptrdiff_t b = 0, t = 0;
  for (ptrdiff_t i = 0; i < total; i += L) {
    const ptrdiff_t lanes = total - i < L ? total - i : L;
    ptrdiff_t offset[L];
    if (t + L <= count) {
      // Within one block (and so never the short last group).
      const ptrdiff_t at = index[b] + t * step;
#pragma GCC unroll 16
      for (int l = 0; l < L; ++l) offset[l] = at + l * step;
      t += L;
    } else {
#pragma GCC unroll 16
      for (int l = 0; l < L; ++l) {
        if (t == count) {
          t = 0;
          ++b;
        }
        offset[l] = l < lanes ? index[b] + t++ * step : offset[l > 0 ? l - 1 : 0];
      }
    }
    if (t == count) {
      t = 0;
      ++b;
    }
    S* out = dst + 2 * P * i;
    group_runs<S, P, Inverse, V>(LanePointLoader<S, V>{src_re, src_im, offset, point_step},
                                 lanes == L ? out : runs);
    if (lanes < L)
      for (ptrdiff_t k = 0; k < 2 * P * lanes; ++k) out[k] = runs[k];
  }
}

// Below radix 5 a single-lane butterfly costs less than a lane's share of
// the offsets a spanning group works out, so those radices keep to their
// blocks.
template <class S, int P, bool Inverse>
void first_stage(const S* src_re, const S* src_im, int stride, S* dst, int count, int blocks,
                 const int32_t* index) {
  if (count <= 0) return;
  const ptrdiff_t step = stride;
  if constexpr (P >= 5) {
    if (stride != 1) {
      first_spanning<S, P, Inverse, first_vector<S, P>>(src_re, src_im, step, dst, count, blocks,
                                                        index);
      return;
    }
  }
  const ptrdiff_t point_step = step * count;
  const ptrdiff_t block_size = ptrdiff_t{2} * P * count;
  for (int b = 0; b < blocks; ++b) {
    const S* in_re = src_re + index[b];
    const S* in_im = src_im + index[b];
    S* out = dst + block_size * b;
    if (stride == 1)
      first_groups<S, P, Inverse, true, first_vector<S, P>>(in_re, in_im, step, point_step, out, 0,
                                                            count);
    else
      first_groups<S, P, Inverse, false, first_vector<S, P>>(in_re, in_im, step, point_step, out, 0,
                                                             count);
  }
}

// ------------------------------------------------------------ outermost stage

// Complex values at + 2 l step, l < lanes, as real and imaginary vectors.
template <bool Contiguous, class S, class V>
[[gnu::always_inline]] inline void load_complex(const S* at, ptrdiff_t step, V& re, V& im) {
  constexpr int L = simd::lanes_of<V>;
  if constexpr (L == 1) {
    re = simd::load<S>(at);
    im = simd::load<S>(at + 1);
  } else if constexpr (Contiguous) {
    simd::deinterleave(simd::load<V>(at), simd::load<V>(at + L), re, im);
#if NXR_BUILD_VECTOR_BITS >= 256
  } else if constexpr (std::is_same_v<V, simd::f64x4>) {
    simd::load_complex_lanes(at, at + 2 * step, at + 4 * step, at + 6 * step, re, im);
#endif
  } else {
    re = simd::load_strided<V>(at, 2 * step);
    im = simd::load_strided<V>(at + 1, 2 * step);
  }
}

#if NXR_BUILD_VECTOR_BITS >= 256
// Two 128-bit pieces of leg k of an interleaved float table of radix P,
// the one at `first` in the low half and the one at `second` in the high:
// a piece's load takes the leg after it as its other half, the last leg
// the one before it (the load ending at the piece), so nothing outside the
// table is read.
template <int P>
[[gnu::always_inline]] inline simd::f32x8 leg_pieces(int k, const float* first, const float* second) {
  using V = simd::f32x8;
  if (k + 1 < P) return simd::low_halves(simd::load<V>(first), simd::load<V>(second));
  return simd::high_halves(simd::load<V>(first - 4), simd::load<V>(second - 4));
}
#endif

// Twiddles of legs k of butterflies j ... j + L - 1 of an interleaved rest r.
// Double: rows, butterfly j's p - 1 values from complex (p - 1) j. Float:
// pairs of butterflies (w(2q + s, k), w(2q + s + 1, k) per k), s = r % 2,
// behind butterfly 0's p - 1 slots when r is odd; a group of two lanes or
// more starts on a pair.
template <class S, int P, class V>
[[gnu::always_inline]] inline void interleaved_twiddles(const S* tw, ptrdiff_t r, ptrdiff_t j,
                                                        int k, V& c, V& d) {
  constexpr int L = simd::lanes_of<V>;
  if constexpr (sizeof(S) == 8) {
    load_complex<false>(tw + 2 * (j * (P - 1) + k - 1), P - 1, c, d);
  } else {
    const ptrdiff_t start = r % 2;
    const ptrdiff_t q = (j - start) / 2;
    const S* pair = tw + 2 * start * (P - 1) + 4 * (P - 1) * q + 4 * (k - 1);
    constexpr ptrdiff_t next = 4 * (P - 1);
    if constexpr (L == 1) {
      const ptrdiff_t lane = (j - start) % 2;
      c = pair[2 * lane];
      d = pair[2 * lane + 1];
    } else if constexpr (L == 4) {
      simd::deinterleave(simd::load<V>(pair), simd::load<V>(pair + next), c, d);
    } else {
#if NXR_BUILD_VECTOR_BITS >= 256
      // Two pairs per vector from 128-bit halves (leg_pieces).
      simd::deinterleave(leg_pieces<P>(k, pair, pair + next),
                         leg_pieces<P>(k, pair + 2 * next, pair + 3 * next), c, d);
#endif
    }
  }
}

// Where the table of a block-split m (W divides m) keeps the real part of
// w_k(j), W scalars before its imaginary part; an interleaved m's table is
// read by interleaved_twiddles.
template <class S, int P>
struct TwiddleTable {
  const S* w;
  ptrdiff_t m;

  ptrdiff_t real_at(ptrdiff_t j, int k) const {
    if constexpr (sizeof(S) == 8) return (j / 2 * (P - 1) + k - 1) * 4 + j % 2;
    else return (j / 4 * (P - 1) + k - 1) * 8 + j % 4;
  }
};

template <class S, int P, bool Inverse, class V>
[[gnu::always_inline]] inline void finish_butterflies(V (&re)[P], V (&im)[P], S* dst_re, S* dst_im,
                                                      ptrdiff_t j, ptrdiff_t m) {
  butterfly<S, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    simd::store(dst_re + j + k * m, re[k]);
    simd::store(dst_im + j + k * m, im[k]);
  }
}

// Butterflies j ... j + L - 1 of block-split data, j a multiple of W; V
// holds W or 2W lanes.
template <class S, int P, bool Inverse, class V>
[[gnu::always_inline]] inline void block_group(const S* src, S* dst_re, S* dst_im,
                                               const TwiddleTable<S, P>& table, ptrdiff_t j) {
  constexpr int W = kBlockWidth<S>;
  constexpr int L = simd::lanes_of<V>;
  const ptrdiff_t m = table.m;
  auto load_pair = [](const S* at, [[maybe_unused]] const S* next, V& re, V& im) {
    if constexpr (L == W) {
      re = simd::load<V>(at);
      im = simd::load<V>(at + W);
    } else {
#if NXR_BUILD_VECTOR_BITS >= 256
      const V low = simd::load<V>(at);
      const V high = simd::load<V>(next);
      re = simd::low_halves(low, high);
      im = simd::high_halves(low, high);
#endif
    }
  };
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    const S* at = src + 2 * (j + k * m);
    load_pair(at, at + 2 * W, re[k], im[k]);
  }
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    V c, d;
    load_pair(table.w + table.real_at(j, k), table.w + table.real_at(j + W, k), c, d);
    twiddle<Inverse>(re[k], im[k], c, d);
  }
  finish_butterflies<S, P, Inverse>(re, im, dst_re, dst_im, j, m);
}

// Butterflies j ... j + L - 1 of interleaved data; butterfly 0 of an odd m
// comes alone and untwiddled (its table entries are never read).
template <class S, int P, bool Inverse, bool Twiddled, class V>
[[gnu::always_inline]] inline void interleaved_group(const S* src, S* dst_re, S* dst_im,
                                                     const TwiddleTable<S, P>& table, ptrdiff_t j) {
  constexpr int L = simd::lanes_of<V>;
  const ptrdiff_t m = table.m;
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    const S* at = src + 2 * (j + k * m);
    if constexpr (L == 1) {
      re[k] = at[0];
      im[k] = at[1];
    } else {
      simd::deinterleave(simd::load<V>(at), simd::load<V>(at + L), re[k], im[k]);
    }
  }
  if constexpr (Twiddled) {
    // The table of an interleaved m is the fixed stages' table of an
    // interleaved rest: whole-vector loads, never lanes stored one by one
    // and read back as a vector (which no store forwarding serves).
#pragma GCC unroll 32
    for (int k = 1; k < P; ++k) {
      V c, d;
      interleaved_twiddles<S, P>(table.w, m, j, k, c, d);
      twiddle<Inverse>(re[k], im[k], c, d);
    }
  }
  finish_butterflies<S, P, Inverse>(re, im, dst_re, dst_im, j, m);
}

// The butterflies left to these groups are always of an even number (m - 1
// of an odd m, or an m that is 2 mod 4), so a two-lane vector leaves none
// behind: stopping the chain there keeps the double kernels from carrying a
// single-lane copy of the butterfly that no m reaches.
template <class S, int P, bool Inverse, class V>
inline void interleaved_groups(const S* src, S* dst_re, S* dst_im, const TwiddleTable<S, P>& table,
                               ptrdiff_t j) {
  constexpr int L = simd::lanes_of<V>;
  for (; j + L <= table.m; j += L)
    interleaved_group<S, P, Inverse, true, V>(src, dst_re, dst_im, table, j);
  using next = typename narrower<V>::type;
  if constexpr (!std::is_void_v<next> && L > 2)
    if (j < table.m) interleaved_groups<S, P, Inverse, next>(src, dst_re, dst_im, table, j);
}

template <class S, int P, bool Inverse>
void outermost_stage(const S* src, S* dst_re, S* dst_im, int m, const S* twiddles) {
  if (m <= 0) return;
  constexpr int W = kBlockWidth<S>;
  const TwiddleTable<S, P> table{twiddles, m};
  ptrdiff_t j = 0;
  if (m % W == 0) {
    if constexpr (simd::lanes_of<wide_vector<S>> == 2 * W)
      for (; j + 2 * W <= m; j += 2 * W)
        block_group<S, P, Inverse, wide_vector<S>>(src, dst_re, dst_im, table, j);
    for (; j < m; j += W) block_group<S, P, Inverse, half_vector<S>>(src, dst_re, dst_im, table, j);
    return;
  }
  if (m % 2) {
    interleaved_group<S, P, Inverse, false, S>(src, dst_re, dst_im, table, 0);
    j = 1;
  }
  interleaved_groups<S, P, Inverse, wide_vector<S>>(src, dst_re, dst_im, table, j);
}

}  // namespace split_stage
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
