// Two or three adjacent twiddled levels in one pass over block-split
// stage data, for the 256-bit builds' interleaved double-precision driver.
//
// Level j (the outer one, radix Po, rest ro = Pi ri) and level j + 1 (the
// inner one, radix Pi, rest ri) of one level-j sub-problem touch the same
// elements: the inner butterflies of column c in the Po inner blocks v
// read and write v ro + c + k ri (k < Pi), and the outer butterflies of
// the columns c + k ri read and write exactly those. A pass that takes a
// vector of columns c at a time through both levels therefore keeps the
// Po Pi intermediate points as whole real and imaginary vectors instead of
// storing them block-split and splitting them again for the next level;
// the inner level's twiddles of column c, the same in every inner block,
// are split once per pass instead of once per block. Three levels nest the
// same way.
//
// Every point sees the operations of the one-level kernels
// (pf_fixed_loops.h) in their order: the twiddle product of the inner
// level, the inner butterfly, then those of the next level, all on the
// same generated butterflies. The results are the one-level path's bit
// for bit.
//
// The pass is written over the precision: the double engine's groups are
// pairs of columns, the float engine's quads. The float engine pairs its
// quad-split levels and, in the 256-bit builds, two levels over an
// interleaved rest of 2 (rest_two_pairs); its other interleaved rests keep
// the one-level kernels.
#ifndef NXR_DFT_PRIMEFACTOR_PF_PAIRED_H
#define NXR_DFT_PRIMEFACTOR_PF_PAIRED_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_fixed_loops.h"
#include "dft/primefactor/pf_group_lanes.h"
#include "dft/primefactor/pf_leaf_copies.h"
#include "dft/primefactor/pf_staging.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace paired {

using std::ptrdiff_t;

// A pair of levels runs each column group as one inlined step (pair_group
// below). Three levels run it as three phases over a frame buffer, each
// an out-of-line function of one radix, so that the 27 combinations share
// them instead of compiling 27 bodies; a phase call costs little beside a
// group of up to 125 points. In the frame, point (v, u, k) of outer block
// v, middle block u and inner leg k sits at index (v Pm + u) Pi + k, its L
// real parts, then its L imaginary parts. Each phase runs one butterfly
// per iteration: the loops stay loops, since one butterfly's addresses fit
// the registers and all of them do not.

// Makes the compiler take what was stored below p from memory again
// rather than keep it in registers, which would spill far more.
[[gnu::always_inline]] inline void reload_after(const void* p) {
  asm volatile("" : : "r"(p) : "memory");
}

template <class S, class V>
[[gnu::always_inline]] inline void frame_store(S* at, V re, V im) {
  constexpr int L = simd::lanes_of<V>;
  simd::store(at, re);
  simd::store(at + L, im);
}

template <class S, class V>
[[gnu::always_inline]] inline void frame_load(const S* at, V& re, V& im) {
  constexpr int L = simd::lanes_of<V>;
  re = simd::load<V>(at);
  im = simd::load<V>(at + L);
}

// The twiddles of legs 1 ... P - 1 of one column group, block-split pairs
// from tw (leg k's at tw + 2 W (k - 1), rows of P - 1 pairs), split once
// into whole vectors stored leg by leg as frame points at `twiddles`.
template <class S, int P, class V>
[[gnu::always_inline]] inline void split_twiddles(const S* tw, S* twiddles) {
  constexpr int W = fixed::block_width<S>;
  constexpr int L = simd::lanes_of<V>;
#pragma GCC unroll 8
  for (int k = 1; k < P; ++k) {
    V wc, wd;
    fixed::load_blocks(tw + 2 * W * (k - 1), 2 * W * (P - 1), wc, wd);
    frame_store(twiddles + 2 * L * k, wc, wd);
  }
}

// Legs 1 ... P - 1 twiddled by the split twiddles at `twiddles`, then the
// butterfly.
template <class S, int P, bool Inverse, class V>
[[gnu::always_inline]] inline void split_twiddled_butterfly(V (&xr)[P], V (&xi)[P],
                                                            const S* twiddles) {
  constexpr int L = simd::lanes_of<V>;
#pragma GCC unroll 8
  for (int k = 1; k < P; ++k) {
    V wc, wd;
    frame_load(twiddles + 2 * L * k, wc, wd);
    split_stage::twiddle<Inverse>(xr[k], xi[k], wc, wd);
  }
  split_stage::butterfly<S, Inverse>(xr, xi);
}

// The three-level pass (and the leaf-4 pass of pf_leaf4_pair.h) holds the
// four columns of a double vector in the lane order 0, 2, 1, 3 in the
// 256-bit builds: a block pair of data or twiddles is read so with one
// shuffle a part, as in the natural order, and the outermost level
// interleaves each result vector with one unpack instead of two shuffles
// and an exchange of halves. The lanes are only renamed: each column sees
// the same operations.
template <class S, class V>
inline constexpr bool crossed_columns =
    NXR_BUILD_VECTOR_BITS == 256 && sizeof(S) == 8 && simd::lanes_of<V> == 4;

// The real and imaginary parts of columns c ... c + L - 1 of two blocks
// `next` scalars apart (block-split data or twiddles), in the pass's lane
// order.
template <class S, class V>
[[gnu::always_inline]] inline void load_columns(const S* at, [[maybe_unused]] ptrdiff_t next,
                                                V& re, V& im) {
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (crossed_columns<S, V>) {
    static_assert(fixed::block_width<S> == 2);
    re = simd::load_zipped_pairs(at, at + next);
    im = simd::load_zipped_pairs(at + 2, at + next + 2);
  } else
#endif
    fixed::load_blocks(at, next, re, im);
}

// split_twiddles in the pass's lane order, of the column pairs at tw and
// Spread pairs after it (see quad_spread in pf_leaf4_pair.h).
template <class S, int P, class V, int Spread = 1>
[[gnu::always_inline]] inline void column_twiddles(const S* tw, S* twiddles) {
  constexpr int W = fixed::block_width<S>;
  constexpr int L = simd::lanes_of<V>;
#pragma GCC unroll 8
  for (int k = 1; k < P; ++k) {
    V wc, wd;
    load_columns<S, V>(tw + 2 * W * (k - 1), Spread * 2 * W * (P - 1), wc, wd);
    frame_store(twiddles + 2 * L * k, wc, wd);
  }
}

#if NXR_BUILD_VECTOR_BITS == 256
// outer_butterfly on crossed columns, interleaved out: each result vector
// (0, 2, 1, 3) and its imaginary parts unpack into columns 0, 1 and 2, 3.
// With a Spread, lanes 1 and 3 are the column pair Spread pairs after that
// of lanes 0 and 2, in the twiddle table and in the output.
template <class S, int Po, bool Inverse, int Spread = 1, class V>
[[gnu::always_inline]] inline void outer_columns(V (&xr)[Po], V (&xi)[Po], const S* tw, S* out,
                                                 ptrdiff_t ro) {
  static_assert(crossed_columns<S, V>);
  constexpr int W = fixed::block_width<S>;
  constexpr int L = simd::lanes_of<V>;
#pragma GCC unroll 8
  for (int v = 1; v < Po; ++v) {
    V oc, od;
    load_columns<S, V>(tw + 2 * W * (v - 1), Spread * 2 * W * (Po - 1), oc, od);
    split_stage::twiddle<Inverse>(xr[v], xi[v], oc, od);
  }
  split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 8
  for (int v = 0; v < Po; ++v) {
    S* at = out + 2 * v * ro;
    simd::store(at, simd::first_of_pairs(xr[v], xi[v]));
    simd::store(at + Spread * L, simd::second_of_pairs(xr[v], xi[v]));
  }
}
#endif

// The inner level: columns c ... c + L - 1 of the inner blocks
// src + v outer_step + u middle_step (v < outer, u < middle), legs ri
// apart, block-split, into the frame. The twiddles of column c are the
// same in every inner block and are split once.
template <class S, int Pi, bool Inverse, class V>
[[gnu::noinline]] void inner_phase(const S* src, S* frame, const S* inner_tw, ptrdiff_t ri,
                                   ptrdiff_t c, int outer, ptrdiff_t outer_step, int middle,
                                   ptrdiff_t middle_step) {
  constexpr int W = fixed::block_width<S>;
  constexpr int L = simd::lanes_of<V>;
  alignas(32) S twiddles[Pi * 2 * L];
  column_twiddles<S, Pi, V>(inner_tw + 2 * W * (c / W * (Pi - 1)), twiddles);
  S* out = frame;
#pragma GCC unroll 1
  for (int v = 0; v < outer; ++v) {
#pragma GCC unroll 1
    for (int u = 0; u < middle; ++u, out += 2 * L * Pi) {
      reload_after(twiddles);
      const S* in = src + 2 * (c + v * outer_step + u * middle_step);
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) load_columns<S, V>(in + 2 * k * ri, 2 * W, xr[k], xi[k]);
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_store(out + 2 * L * k, xr[k], xi[k]);
    }
  }
}

// The middle level in the frame: for each inner leg k (column c + k ri of
// the middle level) and outer block v, the Pm points (v, u, k).
template <class S, int Pm, bool Inverse, class V>
[[gnu::noinline]] void middle_phase(S* frame, const S* middle_tw, ptrdiff_t ri, ptrdiff_t c,
                                    int outer, int legs) {
  constexpr int W = fixed::block_width<S>;
  constexpr int L = simd::lanes_of<V>;
  alignas(32) S twiddles[Pm * 2 * L];
  const ptrdiff_t point = 2 * L;
  const ptrdiff_t block = point * legs;
#pragma GCC unroll 1
  for (int k = 0; k < legs; ++k) {
    column_twiddles<S, Pm, V>(middle_tw + 2 * W * ((c + k * ri) / W * (Pm - 1)), twiddles);
#pragma GCC unroll 1
    for (int v = 0; v < outer; ++v) {
      reload_after(frame);
      S* at = frame + (v * Pm * legs + k) * point;
      V xr[Pm], xi[Pm];
#pragma GCC unroll 8
      for (int u = 0; u < Pm; ++u) frame_load(at + u * block, xr[u], xi[u]);
      split_twiddled_butterfly<S, Pm, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
      for (int u = 0; u < Pm; ++u) frame_store(at + u * block, xr[u], xi[u]);
    }
  }
}

// The outer butterfly of the Po points in xr, xi: legs 1 ... Po - 1
// twiddled by the block-split pairs from tw, the results stored from out
// at steps of ro elements, interleaved or block-split.
template <class S, int Po, bool Inverse, class V, bool QuadOut = false>
[[gnu::always_inline]] inline void outer_butterfly(V (&xr)[Po], V (&xi)[Po], const S* tw, S* out,
                                                   ptrdiff_t ro, bool interleave) {
  constexpr int W = fixed::block_width<S>;
#pragma GCC unroll 16
  for (int v = 1; v < Po; ++v) {
    V oc, od;
    fixed::load_blocks(tw + 2 * W * (v - 1), 2 * W * (Po - 1), oc, od);
    split_stage::twiddle<Inverse>(xr[v], xi[v], oc, od);
  }
  split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 16
  for (int v = 0; v < Po; ++v) {
    S* at = out + 2 * v * ro;
    if constexpr (QuadOut) {
      simd::store(at, xr[v]);
      simd::store(at + simd::lanes_of<V>, xi[v]);
    } else if (interleave) {
      fixed::store_complex(at, xr[v], xi[v]);
    } else {
      fixed::store_blocks(at, xr[v], xi[v]);
    }
  }
}

// The outer level from the frame into dst: for each middle block u and
// inner leg k, column l = c + k ri + u middle_step of the outer level, the
// Po points (v, u, k), written block-split or, with Interleave,
// interleaved at l + v ro.
template <class S, int Po, bool Inverse, bool Interleave, class V>
[[gnu::noinline]] void outer_phase(const S* frame, S* dst, const S* outer_tw, ptrdiff_t ri,
                                   ptrdiff_t c, int middle, ptrdiff_t middle_step, int legs,
                                   ptrdiff_t ro) {
  constexpr int W = fixed::block_width<S>;
  constexpr int L = simd::lanes_of<V>;
  const ptrdiff_t point = 2 * L;
  const ptrdiff_t block = point * legs * middle;
  reload_after(frame);
#pragma GCC unroll 1
  for (int u = 0; u < middle; ++u) {
#pragma GCC unroll 1
    for (int k = 0; k < legs; ++k) {
      const ptrdiff_t l = c + k * ri + u * middle_step;
      const S* tw = outer_tw + 2 * W * (l / W * (Po - 1));
      const S* at = frame + (u * legs + k) * point;
      V xr[Po], xi[Po];
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) frame_load(at + v * block, xr[v], xi[v]);
#if NXR_BUILD_VECTOR_BITS == 256
      if constexpr (crossed_columns<S, V>) {
        // The inner phase read the columns crossed; only interleaved
        // results take them back in one unpack.
        static_assert(Interleave);
        outer_columns<S, Po, Inverse>(xr, xi, tw, dst + 2 * l, ro);
        continue;
      }
#endif
      outer_butterfly<S, Po, Inverse>(xr, xi, tw, dst + 2 * l, ro, Interleave);
    }
  }
}

#if NXR_BUILD_VECTOR_BITS == 256
// The last block of columns of a double three-level pass whose inner rest
// is 2 mod 4 (360 = 5 4 3 6): two columns would fill half a vector in
// each phase. Instead the inner and middle phases put two outer blocks in
// one vector (v in the low half, v + 1 in the high half: both take the
// same inner and middle twiddles, which depend on the column alone), and
// the outer phase, whose butterflies run over v, regroups the halves so
// that a vector holds middle blocks u and u + 1 (the same outer leg of two
// columns, each half its own twiddles). In the frame, point (v / 2, u, k)
// sits at index ((v / 2) Pm + u) Pi + k. An odd count of outer or middle
// blocks leaves a last vector whose high half repeats the low one; its
// stores stop at the low half. Each lane sees the operations of the
// half-vector phases: their results bit for bit.
template <class S, int Pi, bool Inverse>
[[gnu::noinline]] void inner_block_pairs(const S* src, S* frame, const S* inner_tw, ptrdiff_t ri,
                                         ptrdiff_t c, int outer, ptrdiff_t outer_step, int middle,
                                         ptrdiff_t middle_step) {
  constexpr int W = fixed::block_width<S>;
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  alignas(32) S twiddles[Pi * 2 * L];
  const S* tw = inner_tw + 2 * W * (c / W * (Pi - 1));
#pragma GCC unroll 8
  for (int k = 1; k < Pi; ++k) {
    V wc, wd;
    fixed::load_blocks(tw + 2 * W * (k - 1), 0, wc, wd);
    frame_store(twiddles + 2 * L * k, wc, wd);
  }
  S* out = frame;
#pragma GCC unroll 1
  for (int v = 0; v < outer; v += 2) {
    const ptrdiff_t next = v + 1 < outer ? 2 * outer_step : 0;
#pragma GCC unroll 1
    for (int u = 0; u < middle; ++u, out += 2 * L * Pi) {
      reload_after(twiddles);
      const S* in = src + 2 * (c + v * outer_step + u * middle_step);
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) fixed::load_blocks(in + 2 * k * ri, next, xr[k], xi[k]);
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k) frame_store(out + 2 * L * k, xr[k], xi[k]);
    }
  }
}

template <class S, int Pm, bool Inverse>
[[gnu::noinline]] void middle_block_pairs(S* frame, const S* middle_tw, ptrdiff_t ri, ptrdiff_t c,
                                          int outer_pairs, int legs) {
  constexpr int W = fixed::block_width<S>;
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  alignas(32) S twiddles[Pm * 2 * L];
  const ptrdiff_t point = 2 * L;
  const ptrdiff_t block = point * legs;
#pragma GCC unroll 1
  for (int k = 0; k < legs; ++k) {
    const S* tw = middle_tw + 2 * W * ((c + k * ri) / W * (Pm - 1));
#pragma GCC unroll 8
    for (int u = 1; u < Pm; ++u) {
      V wc, wd;
      fixed::load_blocks(tw + 2 * W * (u - 1), 0, wc, wd);
      frame_store(twiddles + 2 * L * u, wc, wd);
    }
#pragma GCC unroll 1
    for (int v = 0; v < outer_pairs; ++v) {
      reload_after(frame);
      S* at = frame + (v * Pm * legs + k) * point;
      V xr[Pm], xi[Pm];
#pragma GCC unroll 8
      for (int u = 0; u < Pm; ++u) frame_load(at + u * block, xr[u], xi[u]);
      split_twiddled_butterfly<S, Pm, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
      for (int u = 0; u < Pm; ++u) frame_store(at + u * block, xr[u], xi[u]);
    }
  }
}

template <class S, int Po, bool Inverse>
[[gnu::noinline]] void outer_block_pairs(const S* frame, S* dst, const S* outer_tw, ptrdiff_t ri,
                                         ptrdiff_t c, int middle, ptrdiff_t middle_step, int legs,
                                         ptrdiff_t ro) {
  constexpr int W = fixed::block_width<S>;
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  const ptrdiff_t point = 2 * L;
  const ptrdiff_t block = point * legs * middle;
  reload_after(frame);
#pragma GCC unroll 1
  for (int u = 0; u < middle; u += 2) {
    const bool whole = u + 1 < middle;
    const ptrdiff_t partner = whole ? point * legs : 0;
    const ptrdiff_t tw_next = whole ? 2 * W * (middle_step / W * (Po - 1)) : 0;
#pragma GCC unroll 1
    for (int k = 0; k < legs; ++k) {
      const ptrdiff_t l = c + k * ri + u * middle_step;
      const S* tw = outer_tw + 2 * W * (l / W * (Po - 1));
      const S* at = frame + (u * legs + k) * point;
      V xr[Po], xi[Po];
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) {
        V ar, ai, br, bi;
        frame_load(at + v / 2 * block, ar, ai);
        frame_load(at + v / 2 * block + partner, br, bi);
        xr[v] = v % 2 ? simd::high_halves(ar, br) : simd::low_halves(ar, br);
        xi[v] = v % 2 ? simd::high_halves(ai, bi) : simd::low_halves(ai, bi);
      }
#pragma GCC unroll 8
      for (int v = 1; v < Po; ++v) {
        V oc, od;
        fixed::load_blocks(tw + 2 * W * (v - 1), tw_next, oc, od);
        split_stage::twiddle<Inverse>(xr[v], xi[v], oc, od);
      }
      split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) {
        S* out = dst + 2 * (l + v * ro);
        V low, high;
        simd::interleave(xr[v], xi[v], low, high);
        simd::store(out, low);
        if (whole) simd::store(out + 2 * middle_step, high);
      }
    }
  }
}
#endif

// How a pair pass holds the stage data it reads and writes. The stage
// buffer keeps block-split pairs (two real parts, then their imaginary
// parts), which a double vector of four columns loads and stores with two
// lane moves; between the last in-place pass and the outermost one of a
// depth-first double plan, whole quads (four real parts, then four
// imaginary) cost none (paired_staging::quads_below_top).
enum class stage_form { pairs, quads_out, quads_in };

// The twiddled inner butterflies of one column group in each of the Po
// inner blocks (ro apart, legs ri apart, the group's two halves `apart`
// scalars apart), into middle by leg and block.
template <class S, int Po, int Pi, bool Inverse, class V, int L, bool QuadIn = false>
[[gnu::always_inline]] inline void inner_blocks(const S* in, ptrdiff_t ro, ptrdiff_t ri,
                                                ptrdiff_t apart, const S* twiddles,
                                                S (&middle)[Pi][Po][2][L]) {
#pragma GCC unroll 1
  for (int t = 0; t < Po; ++t, in += 2 * ro) {
    reload_after(twiddles);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) {
      if constexpr (QuadIn) {
        xr[k] = simd::load<V>(in + 2 * k * ri);
        xi[k] = simd::load<V>(in + 2 * k * ri + L);
      } else {
        fixed::load_blocks(in + 2 * k * ri, apart, xr[k], xi[k]);
      }
    }
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) {
      simd::store(middle[k][t][0], xr[k]);
      simd::store(middle[k][t][1], xi[k]);
    }
  }
  reload_after(middle);
}

// Columns c ... c + L - 1 of the inner level in each of the Po inner
// blocks of one outer block, then the outer butterflies of the columns
// c + k ri. All loads of a column come before its stores, so src may
// equal dst. The loops over the blocks and over the legs stay loops: one
// butterfly's addresses at a time fit the registers, all Po Pi of them
// do not.
template <class S, int Po, int Pi, bool Inverse, class V, stage_form Form = stage_form::pairs>
[[gnu::always_inline]] inline void pair_group(const S* src, S* dst, const S* outer_tw,
                                              const S* inner_tw, ptrdiff_t ri, ptrdiff_t c,
                                              bool interleave) {
  constexpr int W = fixed::block_width<S>;
  constexpr int L = simd::lanes_of<V>;
  const ptrdiff_t ro = Pi * ri;
  // Real, then imaginary vector: the inner twiddles of legs 1 ... Pi - 1
  // (the same in every inner block), and the inner results by leg and
  // block.
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S middle[Pi][Po][2][L];
  split_twiddles<S, Pi, V>(inner_tw + 2 * W * (c / W * (Pi - 1)), twiddles);
  inner_blocks<S, Po, Pi, Inverse, V, L, Form == stage_form::quads_in>(src + 2 * c, ro, ri, 2 * W,
                                                                     twiddles, middle);
  S* out = dst + 2 * c;
  // Leg k's outer twiddles start at butterfly pair (c + k ri) / W.
  const S* tw = outer_tw + 2 * W * (c / W * (Po - 1));
  const ptrdiff_t tw_step = 2 * W * (ri / W * (Po - 1));
#pragma GCC unroll 1
  for (int k = 0; k < Pi; ++k, out += 2 * ri, tw += tw_step) {
    V xr[Po], xi[Po];
#pragma GCC unroll 8
    for (int t = 0; t < Po; ++t) {
      xr[t] = simd::load<V>(middle[k][t][0]);
      xi[t] = simd::load<V>(middle[k][t][1]);
    }
    outer_butterfly<S, Po, Inverse, V, Form == stage_form::quads_out>(xr, xi, tw, out, ro,
                                                                      interleave);
  }
}

#if NXR_BUILD_VECTOR_BITS == 256
// The outer butterflies of two_block_group from its frame, two legs per
// vector (k and k + 1, each half its own twiddles) from row t of each
// inner block t, into dst interleaved or block-split. Crossed (double,
// interleaved out): a vector holds (k, c), (k + 1, c), (k, c + 1),
// (k + 1, c + 1), so one unpack interleaves each leg.
template <class S, int Po, int Pi, bool Inverse, bool Crossed = false, int Rows, int L>
[[gnu::always_inline]] inline void two_block_outer(const S (&frame)[Rows][(Pi + 1) / 2][2][L],
                                                   S* dst, const S* outer_tw, ptrdiff_t ri,
                                                   ptrdiff_t ro, ptrdiff_t c, bool interleave) {
  constexpr int W = fixed::block_width<S>;
  using V = fixed::wide<S>;
  reload_after(frame);
  const S* otw = outer_tw + 2 * W * (c / W * (Po - 1));
  const ptrdiff_t tw_step = 2 * W * (ri / W * (Po - 1));
  S* out = dst + 2 * c;
#pragma GCC unroll 1
  for (int k = 0; k < Pi; k += 2, otw += 2 * tw_step, out += 4 * ri) {
    const bool whole = k + 1 < Pi;
    V xr[Po], xi[Po];
#pragma GCC unroll 8
    for (int t = 0; t < Po; ++t) frame_load(frame[t][k / 2][0], xr[t], xi[t]);
    const ptrdiff_t tw_next = whole ? tw_step : 0;
#pragma GCC unroll 8
    for (int v = 1; v < Po; ++v) {
      V oc, od;
      if constexpr (Crossed) load_columns<S, V>(otw + 2 * W * (v - 1), tw_next, oc, od);
      else fixed::load_blocks(otw + 2 * W * (v - 1), tw_next, oc, od);
      split_stage::twiddle<Inverse>(xr[v], xi[v], oc, od);
    }
    split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 8
    for (int v = 0; v < Po; ++v) {
      S* at = out + 2 * v * ro;
      V low, high;
      if constexpr (Crossed) {
        low = simd::first_of_pairs(xr[v], xi[v]);
        high = simd::second_of_pairs(xr[v], xi[v]);
      } else if (interleave) {
        simd::interleave(xr[v], xi[v], low, high);
      } else {
        low = simd::low_halves(xr[v], xi[v]);
        high = simd::high_halves(xr[v], xi[v]);
      }
      simd::store(at, low);
      if (whole) simd::store(at + 2 * ri, high);
    }
  }
}

// The block of columns c of an inner rest ri where a column group would
// fill half a vector: a rest of one block (float 60 = 5 3 4 and
// 100 = 5 5 4, double 50 = 5 5 2, the inside of real 100), or the last
// block of a double rest of 2 mod 4 above one block (90 = 5 3 6,
// 150 = 5 5 6). The inner butterflies take two inner blocks per vector
// (t in the low half, t + 1 in the high half, the same twiddles in both,
// as the one-level kernel's block pairs) and the outer ones two legs per
// vector (k and k + 1, each half its own twiddles, as its wide groups);
// the 128-bit halves change places on the way into the frame, where row t
// holds leg pairs (k, k + 1) of inner block t, real then imaginary parts.
// An odd count of blocks or legs leaves a last vector whose high half
// repeats the low one: its stores stop at the low half. All loads come
// before the stores, so src may equal dst. Each lane sees the operations
// of the half-vector group: its results bit for bit. Crossed (double,
// interleaved out) reads block t's columns c, c + 1 into lanes 0, 2 and
// block t + 1's into lanes 1, 3; the unpacks into the frame then leave
// each row in the lane order two_block_outer takes crossed.
template <class S, int Po, int Pi, bool Inverse, bool Crossed = false>
[[gnu::always_inline]] inline void two_block_group(const S* src, S* dst, const S* outer_tw,
                                                   const S* inner_tw, ptrdiff_t ri, ptrdiff_t c,
                                                   bool interleave) {
  constexpr int W = fixed::block_width<S>;
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  static_assert(L == 2 * W);
  const ptrdiff_t ro = Pi * ri;
  constexpr int leg_pairs = (Pi + 1) / 2;
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S frame[Po + 1][leg_pairs][2][L];
  const S* tw = inner_tw + 2 * W * (c / W * (Pi - 1));
#pragma GCC unroll 8
  for (int k = 1; k < Pi; ++k) {
    V wc, wd;
    if constexpr (Crossed) load_columns<S, V>(tw + 2 * W * (k - 1), 0, wc, wd);
    else fixed::load_blocks(tw + 2 * W * (k - 1), 0, wc, wd);
    frame_store(twiddles + 2 * L * k, wc, wd);
  }
#pragma GCC unroll 1
  for (int t = 0; t < Po; t += 2) {
    reload_after(twiddles);
    const ptrdiff_t next = t + 1 < Po ? 2 * ro : 0;
    const S* in = src + 2 * (c + t * ro);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) {
      if constexpr (Crossed) load_columns<S, V>(in + 2 * k * ri, next, xr[k], xi[k]);
      else fixed::load_blocks(in + 2 * k * ri, next, xr[k], xi[k]);
    }
    split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
    for (int k = 0; k < Pi; k += 2) {
      const int partner = k + 1 < Pi ? k + 1 : k;
      if constexpr (Crossed) {
        simd::store(frame[t][k / 2][0], simd::first_of_pairs(xr[k], xr[partner]));
        simd::store(frame[t][k / 2][1], simd::first_of_pairs(xi[k], xi[partner]));
        simd::store(frame[t + 1][k / 2][0], simd::second_of_pairs(xr[k], xr[partner]));
        simd::store(frame[t + 1][k / 2][1], simd::second_of_pairs(xi[k], xi[partner]));
        continue;
      }
      simd::store(frame[t][k / 2][0], simd::low_halves(xr[k], xr[partner]));
      simd::store(frame[t][k / 2][1], simd::low_halves(xi[k], xi[partner]));
      simd::store(frame[t + 1][k / 2][0], simd::high_halves(xr[k], xr[partner]));
      simd::store(frame[t + 1][k / 2][1], simd::high_halves(xi[k], xi[partner]));
    }
  }
  two_block_outer<S, Po, Pi, Inverse, Crossed>(frame, dst, outer_tw, ri, ro, c, interleave);
}

// The rest of one block itself (c = 0, ri = W), inlined: constant offsets.
template <class S, int Po, int Pi, bool Inverse, bool Crossed = false>
[[gnu::always_inline]] inline void quad_pair_group(const S* src, S* dst, const S* outer_tw,
                                                   const S* inner_tw, bool interleave) {
  constexpr ptrdiff_t W = fixed::block_width<S>;
  two_block_group<S, Po, Pi, Inverse, Crossed>(src, dst, outer_tw, inner_tw, W, 0, interleave);
}

// The last block of a longer double rest, out of line.
template <class S, int Po, int Pi, bool Inverse, bool Crossed = false>
[[gnu::noinline]] void last_pair_group(const S* src, S* dst, const S* outer_tw,
                                       const S* inner_tw, ptrdiff_t ri, ptrdiff_t c) {
  // Only the crossed form is written interleaved (pair_outermost).
  two_block_group<S, Po, Pi, Inverse, Crossed>(src, dst, outer_tw, inner_tw, ri, c, Crossed);
}

// The double blocks of a rest of one pair, out of line: inlined beside
// the whole-vector groups they changed how pair_body keeps its registers
// (a tenth more instructions in some wide pairs).
template <class S, int Po, int Pi, bool Inverse, bool Crossed = false>
[[gnu::noinline]] void one_pair_blocks(const S* src, S* dst, int32_t blocks, const S* outer_tw,
                                       const S* inner_tw) {
  constexpr ptrdiff_t size = ptrdiff_t{2} * Po * Pi * fixed::block_width<S>;
  for (int32_t b = 0; b < blocks; ++b)
    quad_pair_group<S, Po, Pi, Inverse, Crossed>(src + size * b, dst + size * b, outer_tw, inner_tw,
                                                 Crossed);
}

// The last block of columns c of two double blocks `apart` scalars apart,
// one block per 128-bit half, block-split out: both take the twiddles of
// columns c and c + 1, which depend on the column alone. Where a rest of
// 2 mod 4 leaves each block half a vector, two blocks fill one, so the
// pass is the whole-vector group's with no repeated lanes and no lane
// moves between the levels. Each lane sees the operations of the
// half-vector group: its results bit for bit.
template <class S, int Po, int Pi, bool Inverse>
[[gnu::noinline]] void block_pair_group(const S* src, S* dst, ptrdiff_t apart, const S* outer_tw,
                                        const S* inner_tw, ptrdiff_t ri, ptrdiff_t c) {
  constexpr int W = fixed::block_width<S>;
  using V = fixed::wide<S>;
  constexpr int L = simd::lanes_of<V>;
  static_assert(L == 2 * W);
  const ptrdiff_t ro = Pi * ri;
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S middle[Pi][Po][2][L];
  const S* tw = inner_tw + 2 * W * (c / W * (Pi - 1));
#pragma GCC unroll 8
  for (int k = 1; k < Pi; ++k) {
    V wc, wd;
    fixed::load_blocks(tw + 2 * W * (k - 1), 0, wc, wd);
    frame_store(twiddles + 2 * L * k, wc, wd);
  }
  inner_blocks<S, Po, Pi, Inverse, V>(src + 2 * c, ro, ri, apart, twiddles, middle);
  S* out = dst + 2 * c;
  const S* otw = outer_tw + 2 * W * (c / W * (Po - 1));
  const ptrdiff_t tw_step = 2 * W * (ri / W * (Po - 1));
#pragma GCC unroll 1
  for (int k = 0; k < Pi; ++k, out += 2 * ri, otw += tw_step) {
    V xr[Po], xi[Po];
#pragma GCC unroll 8
    for (int t = 0; t < Po; ++t) {
      xr[t] = simd::load<V>(middle[k][t][0]);
      xi[t] = simd::load<V>(middle[k][t][1]);
    }
#pragma GCC unroll 8
    for (int v = 1; v < Po; ++v) {
      V oc, od;
      fixed::load_blocks(otw + 2 * W * (v - 1), 0, oc, od);
      split_stage::twiddle<Inverse>(xr[v], xi[v], oc, od);
    }
    split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 8
    for (int v = 0; v < Po; ++v) {
      S* at = out + 2 * v * ro;
      simd::store(at, simd::low_halves(xr[v], xi[v]));
      simd::store(at + apart, simd::high_halves(xr[v], xi[v]));
    }
  }
}

// `blocks` double blocks of Po Pi ri elements, `step` scalars apart
// (consecutive, or the copies of a depth-first step), block-split in and
// out (the outermost pass is pair_outermost's). The last block of
// columns of a rest of 2 mod 4 runs two blocks at a time, at the second of
// each pair, a lone last one as before: the columns of a block are
// independent of one another, so the order changes no result.
template <class S, int Po, int Pi, bool Inverse>
[[gnu::noinline]] void pair_blocks(const S* src, S* dst, int32_t inner_rest, int32_t blocks,
                                   const void* outer_twiddles, const void* inner_twiddles,
                                   ptrdiff_t step) {
  constexpr int W = fixed::block_width<S>;
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t ri = inner_rest;
  if (ri == W && step == ptrdiff_t{2} * Po * Pi * ri) {
    one_pair_blocks<S, Po, Pi, Inverse>(src, dst, blocks, outer_tw, inner_tw);
    return;
  }
  for (int32_t b = 0; b < blocks; ++b) {
    const S* s = src + step * b;
    S* d = dst + step * b;
    ptrdiff_t c = 0;
    for (; c + 2 * W <= ri; c += 2 * W)
      pair_group<S, Po, Pi, Inverse, fixed::wide<S>>(s, d, outer_tw, inner_tw, ri, c, false);
    if (c < ri) {
      if (b % 2 == 1)
        block_pair_group<S, Po, Pi, Inverse>(s - step, d - step, step, outer_tw, inner_tw, ri, c);
      else if (b + 1 == blocks)
        last_pair_group<S, Po, Pi, Inverse>(s, d, outer_tw, inner_tw, ri, c);
    }
  }
}

// pair_blocks' outermost pass (consecutive blocks, interleaved out). The
// half-vector groups (a rest of one pair, 50 = 5 5 2 and the inside of
// real 100; the last two columns of a rest of 2 mod 4, 90 = 5 3 6,
// 150 = 5 5 6, 120 = 5 4 6) hold their columns crossed, as the
// three-level pass does: each result vector interleaves with one unpack
// where the natural order takes two more shuffles to exchange halves.
// The whole-vector groups keep the natural order: crossed, their loads of
// four columns took more instructions than the unpacks saved (120 and 150
// slower). Its own function, since the block-split passes decide the
// output at run time and keep the natural order.
template <class S, int Po, int Pi, bool Inverse>
[[gnu::noinline]] void pair_outermost(const S* src, S* dst, int32_t inner_rest, int32_t blocks,
                                      const void* outer_twiddles, const void* inner_twiddles) {
  constexpr int W = fixed::block_width<S>;
  using V = fixed::wide<S>;
  static_assert(crossed_columns<S, V>);
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t ri = inner_rest;
  if (ri == W) {
    one_pair_blocks<S, Po, Pi, Inverse, true>(src, dst, blocks, outer_tw, inner_tw);
    return;
  }
  const ptrdiff_t size = ptrdiff_t{2} * Po * Pi * ri;
  for (int32_t b = 0; b < blocks; ++b) {
    const S* s = src + size * b;
    S* d = dst + size * b;
    ptrdiff_t c = 0;
    for (; c + 2 * W <= ri; c += 2 * W)
      pair_group<S, Po, Pi, Inverse, V>(s, d, outer_tw, inner_tw, ri, c, true);
    if (c < ri) last_pair_group<S, Po, Pi, Inverse, true>(s, d, outer_tw, inner_tw, ri, c);
  }
}
#endif

#if NXR_BUILD_VECTOR_BITS == 256
// Two complex floats (16 bytes) at `first` and two at `second` as the
// halves of one vector, in 16-byte loads: each piece is one store of the
// level below (a radix-2 leaf's run), and nothing around it is read.
[[gnu::always_inline]] inline simd::f32x8 float_pieces(const float* first, const float* second) {
  return (simd::f32x8)simd::load_halves(reinterpret_cast<const double*>(first),
                                        reinterpret_cast<const double*>(second));
}

// Two float levels over an inner rest of 2 (the 2 mod 4 lengths over a
// radix-2 leaf: 50 = 5 5 2, the inside of real 100), interleaved in and
// out, `blocks` consecutive outer blocks of 4 Po Pi scalars. One level at
// a time, each level's ten-odd butterflies fill a vector and a half and
// go through memory interleaved between them. Here the inner butterflies
// take four inner blocks a vector, lane 2 t + c for block t and column c
// (as the one-level kernel's groups across blocks), and the outer ones
// eight columns a vector; the 64-bit column pairs change places in
// registers between the two (one 4 x 4 transpose of complex lanes per
// four blocks and four legs) and stay split. Spare lanes repeat the last
// block, leg or column pair and are never stored. Both levels' twiddles
// depend on the column alone and are split once per call. All loads of a
// block come before its stores, so src may equal dst. Each lane sees the
// one-level kernels' operations: their results bit for bit.
template <int Po, int Pi, bool Inverse>
[[gnu::noinline]] void rest_two_pairs(const float* src, float* dst, int32_t, int32_t blocks,
                                      const void* outer_twiddles, const void* inner_twiddles) {
  using V = simd::f32x8;
  constexpr int groups = (Po + 3) / 4;  // inner vectors: four inner blocks each
  constexpr int chunks = (Pi + 3) / 4;  // outer vectors: eight columns (four legs) each
  constexpr ptrdiff_t block = 4 * Pi;   // scalars per inner block
  constexpr ptrdiff_t size = Po * block;
  const auto* itw = static_cast<const float*>(inner_twiddles);
  const auto* otw = static_cast<const float*>(outer_twiddles);
  // The inner twiddles: columns 0 and 1 of leg k in every 64-bit pair.
  alignas(32) float inner_tw[Pi][2][8];
#pragma GCC unroll 8
  for (int k = 1; k < Pi; ++k) {
    const float* pair = itw + 4 * (k - 1);
    const V both = float_pieces(pair, pair);
    V c, d;
    simd::deinterleave(both, both, c, d);
    frame_store(inner_tw[k][0], c, d);
  }
  // The outer twiddles of leg v, columns 8 ch ... 8 ch + 7: their pairs
  // (2 q, 2 q + 1) sit 4 (Po - 1) scalars apart.
  alignas(32) float outer_tw[chunks][Po][2][8];
#pragma GCC unroll 2
  for (int ch = 0; ch < chunks; ++ch) {
#pragma GCC unroll 8
    for (int v = 1; v < Po; ++v) {
      const float* at[4];
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) {
        const int pair = 4 * ch + q < Pi ? 4 * ch + q : Pi - 1;
        at[q] = otw + 4 * (Po - 1) * pair + 4 * (v - 1);
      }
      V c, d;
      simd::deinterleave(float_pieces(at[0], at[1]), float_pieces(at[2], at[3]), c, d);
      frame_store(outer_tw[ch][v][0], c, d);
    }
  }
  for (int32_t b = 0; b < blocks; ++b) {
    const float* in = src + size * b;
    float* out = dst + size * b;
    alignas(32) float frame[chunks][Po][2][8];
#pragma GCC unroll 2
    for (int g = 0; g < groups; ++g) {
      reload_after(inner_tw);
      const float* at[4];
#pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) at[q] = in + block * (4 * g + q < Po ? 4 * g + q : Po - 1);
      V xr[Pi], xi[Pi];
#pragma GCC unroll 8
      for (int k = 0; k < Pi; ++k)
        simd::deinterleave(float_pieces(at[0] + 4 * k, at[1] + 4 * k),
                           float_pieces(at[2] + 4 * k, at[3] + 4 * k), xr[k], xi[k]);
      split_twiddled_butterfly<float, Pi, Inverse>(xr, xi, inner_tw[0][0]);
#pragma GCC unroll 2
      for (int ch = 0; ch < chunks; ++ch) {
        V re[4], im[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
          const int k = 4 * ch + j < Pi ? 4 * ch + j : Pi - 1;
          re[j] = xr[k];
          im[j] = xi[k];
        }
        simd::transpose_complex(re);
        simd::transpose_complex(im);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q)
          if (4 * g + q < Po) frame_store(frame[ch][4 * g + q][0], re[q], im[q]);
      }
    }
    reload_after(frame);
#pragma GCC unroll 1
    for (int ch = 0; ch < chunks; ++ch) {
      // Columns 8 ch ... of 2 Pi are stored.
      constexpr int columns = 2 * Pi;
      const int stored = columns - 8 * ch < 8 ? columns - 8 * ch : 8;
      V xr[Po], xi[Po];
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) frame_load(frame[ch][v][0], xr[v], xi[v]);
#pragma GCC unroll 8
      for (int v = 1; v < Po; ++v) {
        V c, d;
        frame_load(outer_tw[ch][v][0], c, d);
        split_stage::twiddle<Inverse>(xr[v], xi[v], c, d);
      }
      split_stage::butterfly<float, Inverse>(xr, xi);
#pragma GCC unroll 8
      for (int v = 0; v < Po; ++v) {
        float* at = out + 16 * ch + block * v;
        V low, high;
        simd::interleave(xr[v], xi[v], low, high);
        if (stored >= 4) simd::store(at, low);
        else simd::store_low_half(at, low);
        if (stored == 8) simd::store(at + 8, high);
        else if (stored == 6) simd::store_low_half(at + 8, high);
      }
    }
  }
}
#endif

// `blocks` consecutive outer blocks of Po Pi ri elements, block-split in;
// block-split out, or interleaved (the outermost pass). One body serves
// both outputs: the choice costs a predictable branch per leg, two bodies
// would cost twice the compile.
template <class S, int Po, int Pi, bool Inverse>
[[gnu::noinline]] void pair_body(const S* src, S* dst, int32_t inner_rest, int32_t blocks,
                                 const void* outer_twiddles, const void* inner_twiddles,
                                 bool interleave) {
  constexpr int W = fixed::block_width<S>;
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t ri = inner_rest;
  const ptrdiff_t size = ptrdiff_t{2} * Po * Pi * ri;
#if NXR_BUILD_VECTOR_BITS == 256
  // (float only: pair_run gives the double passes to pair_blocks and
  // pair_outermost)
  static_assert(sizeof(S) == 4);
  if (ri == W) {
    for (int32_t b = 0; b < blocks; ++b)
      quad_pair_group<S, Po, Pi, Inverse>(src + size * b, dst + size * b, outer_tw, inner_tw,
                                          interleave);
    return;
  }
#endif
  for (int32_t b = 0; b < blocks; ++b) {
    const S* s = src + size * b;
    S* d = dst + size * b;
    ptrdiff_t c = 0;
    for (; c + 2 * W <= ri; c += 2 * W)
      pair_group<S, Po, Pi, Inverse, fixed::wide<S>>(s, d, outer_tw, inner_tw, ri, c, interleave);
    if (c < ri)
      pair_group<S, Po, Pi, Inverse, fixed::half<S>>(s, d, outer_tw, inner_tw, ri, c, interleave);
  }
}

template <class S, int Po, int Pi, bool Inverse, bool Interleave>
void pair_run(const S* src, S* dst, int32_t inner_rest, int32_t blocks, const void* outer_twiddles,
              const void* inner_twiddles) {
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (sizeof(S) == 8 && Interleave)
    pair_outermost<S, Po, Pi, Inverse>(src, dst, inner_rest, blocks, outer_twiddles,
                                       inner_twiddles);
  else if constexpr (sizeof(S) == 8)
    pair_blocks<S, Po, Pi, Inverse>(src, dst, inner_rest, blocks, outer_twiddles, inner_twiddles,
                                    ptrdiff_t{2} * Po * Pi * inner_rest);
  else
#endif
    pair_body<S, Po, Pi, Inverse>(src, dst, inner_rest, blocks, outer_twiddles, inner_twiddles,
                                  Interleave);
}

#if NXR_BUILD_VECTOR_BITS == 256
// The in-place pass of a depth-first step's copies at once (double).
template <class S, int Po, int Pi, bool Inverse>
void pair_copies_run(S* data, int32_t inner_rest, int32_t copies, int64_t copy_step,
                     const void* outer_twiddles, const void* inner_twiddles) {
  pair_blocks<S, Po, Pi, Inverse>(data, data, inner_rest, copies, outer_twiddles, inner_twiddles,
                                  copy_step);
}

// pair_copies_run writing whole quads, for an inner rest that is a
// multiple of four (the caller has checked): every column group is a
// whole vector.
template <class S, int Po, int Pi, bool Inverse>
[[gnu::noinline]] void pair_copies_quads(S* data, int32_t inner_rest, int32_t copies,
                                         int64_t copy_step, const void* outer_twiddles,
                                         const void* inner_twiddles) {
  constexpr int W = fixed::block_width<S>;
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t ri = inner_rest;
  for (int32_t b = 0; b < copies; ++b) {
    S* d = data + copy_step * b;
    for (ptrdiff_t c = 0; c < ri; c += 2 * W)
      pair_group<S, Po, Pi, Inverse, fixed::wide<S>, stage_form::quads_out>(d, d, outer_tw,
                                                                            inner_tw, ri, c, false);
  }
}

// pair_outermost from whole quads, one block, an inner rest that is a
// multiple of four.
template <class S, int Po, int Pi, bool Inverse>
[[gnu::noinline]] void outermost_from_quads(const S* src, S* dst, int32_t inner_rest,
                                            [[maybe_unused]] int32_t blocks,
                                            const void* outer_twiddles,
                                            const void* inner_twiddles) {
  constexpr int W = fixed::block_width<S>;
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t ri = inner_rest;
  for (ptrdiff_t c = 0; c < ri; c += 2 * W)
    pair_group<S, Po, Pi, Inverse, fixed::wide<S>, stage_form::quads_in>(src, dst, outer_tw,
                                                                         inner_tw, ri, c, true);
}
#endif

// Odd rests (odd lengths): the stage data are interleaved and butterfly 0
// of every block takes no twiddles, as in the one-level kernels, which run
// it alone in one lane. Column 0 of the inner level here runs alone too:
// its inner butterflies untwiddled, then the outer butterflies of the
// columns k ri, the first of them (column 0) untwiddled. The other columns
// run in groups of V's lanes, every butterfly twiddled.
template <class S, int Po, int Pi, bool Inverse, class V>
[[gnu::always_inline]] inline void odd_pair_group(const S* src, S* dst, const S* outer_tw,
                                                  const S* inner_tw, ptrdiff_t ri, ptrdiff_t c) {
  constexpr int L = simd::lanes_of<V>;
  constexpr bool first = L == 1;
  const ptrdiff_t ro = Pi * ri;
  alignas(32) S twiddles[Pi * 2 * L];
  alignas(32) S middle[Pi][Po][2 * L];
  if constexpr (!first) {
#pragma GCC unroll 8
    for (int k = 1; k < Pi; ++k) {
      V wc, wd;
      split_stage::interleaved_twiddles<S, Pi>(inner_tw, ri, c, k, wc, wd);
      frame_store(twiddles + 2 * L * k, wc, wd);
    }
  }
  const S* in = src + 2 * c;
#pragma GCC unroll 1
  for (int t = 0; t < Po; ++t, in += 2 * ro) {
    reload_after(twiddles);
    V xr[Pi], xi[Pi];
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) split_stage::load_complex<true>(in + 2 * k * ri, 1, xr[k], xi[k]);
    if constexpr (first)
      split_stage::butterfly<S, Inverse>(xr, xi);
    else
      split_twiddled_butterfly<S, Pi, Inverse>(xr, xi, twiddles);
#pragma GCC unroll 8
    for (int k = 0; k < Pi; ++k) frame_store(middle[k][t], xr[k], xi[k]);
  }
  reload_after(middle);
  S* out = dst + 2 * c;
#pragma GCC unroll 1
  for (int k = 0; k < Pi; ++k, out += 2 * ri) {
    const ptrdiff_t l = c + k * ri;
    V xr[Po], xi[Po];
#pragma GCC unroll 8
    for (int t = 0; t < Po; ++t) frame_load(middle[k][t], xr[t], xi[t]);
    if (!first || k > 0) {
#pragma GCC unroll 8
      for (int t = 1; t < Po; ++t) {
        V oc, od;
        split_stage::interleaved_twiddles<S, Po>(outer_tw, ro, l, t, oc, od);
        split_stage::twiddle<Inverse>(xr[t], xi[t], oc, od);
      }
    }
    split_stage::butterfly<S, Inverse>(xr, xi);
#pragma GCC unroll 8
    for (int t = 0; t < Po; ++t) fixed::store_complex(out + 2 * t * ro, xr[t], xi[t]);
  }
}

// `blocks` consecutive outer blocks of Po Pi ri elements, ri odd,
// interleaved in and out; src may equal dst.
template <class S, int Po, int Pi, bool Inverse>
void odd_pair_run(const S* src, S* dst, int32_t inner_rest, int32_t blocks,
                  const void* outer_twiddles, const void* inner_twiddles) {
  // The float engine's odd rests read a paired twiddle table and would
  // need groups of eight, four and two.
  static_assert(sizeof(S) == 8);
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t ri = inner_rest;
  const ptrdiff_t size = ptrdiff_t{2} * Po * Pi * ri;
  for (int32_t b = 0; b < blocks; ++b) {
    const S* s = src + size * b;
    S* d = dst + size * b;
    odd_pair_group<S, Po, Pi, Inverse, S>(s, d, outer_tw, inner_tw, ri, 0);
    // ri - 1 columns are left, an even number: groups of the widest
    // vector, then at most one of two.
    ptrdiff_t c = 1;
    for (; c + 4 <= ri; c += 4)
      odd_pair_group<S, Po, Pi, Inverse, fixed::wide<S>>(s, d, outer_tw, inner_tw, ri, c);
    if (c < ri) odd_pair_group<S, Po, Pi, Inverse, fixed::half<S>>(s, d, outer_tw, inner_tw, ri, c);
  }
}

// Three levels at once, for a plan of three levels: one outer block of
// Po Pm Pi ri elements, block-split in, interleaved out; the outer level
// has radix Po and rest ro = Pm rm, the middle one Pm and rm = Pi ri.
template <class S, int Po, int Pm, int Pi, bool Inverse>
void triple_run(const S* src, S* dst, int32_t inner_rest, const void* outer_twiddles,
                const void* middle_twiddles, const void* inner_twiddles) {
  constexpr int W = fixed::block_width<S>;
  using wide = fixed::wide<S>;
  const auto* outer_tw = static_cast<const S*>(outer_twiddles);
  const auto* middle_tw = static_cast<const S*>(middle_twiddles);
  const auto* inner_tw = static_cast<const S*>(inner_twiddles);
  const ptrdiff_t ri = inner_rest;
  const ptrdiff_t rm = Pi * ri;
  const ptrdiff_t ro = Pm * rm;
  alignas(32) S frame[Po * Pm * Pi * 2 * simd::lanes_of<wide>];
  auto group = [&]<class V>(ptrdiff_t c) {
    inner_phase<S, Pi, Inverse, V>(src, frame, inner_tw, ri, c, Po, ro, Pm, rm);
    middle_phase<S, Pm, Inverse, V>(frame, middle_tw, ri, c, Po, Pi);
    outer_phase<S, Po, Inverse, true, V>(frame, dst, outer_tw, ri, c, Pm, rm, Pi, ro);
  };
  ptrdiff_t c = 0;
  for (; c + 2 * W <= ri; c += 2 * W) group.template operator()<wide>(c);
  // (The float passes take whole vectors only: see paired_staging::triple.)
  if constexpr (sizeof(S) == 8) {
    if (c < ri) {
#if NXR_BUILD_VECTOR_BITS == 256
      inner_block_pairs<S, Pi, Inverse>(src, frame, inner_tw, ri, c, Po, ro, Pm, rm);
      middle_block_pairs<S, Pm, Inverse>(frame, middle_tw, ri, c, (Po + 1) / 2, Pi);
      outer_block_pairs<S, Po, Inverse>(frame, dst, outer_tw, ri, c, Pm, rm, Pi, ro);
#else
      group.template operator()<fixed::half<S>>(c);
#endif
    }
  }
}

// The passes of one direction, by outer and inner radix; null where the
// pair runs level by level.
template <class S>
struct pair_kernels {
  using pair_fn = void(const S* src, S* dst, int32_t inner_rest, int32_t blocks,
                       const void* outer_twiddles, const void* inner_twiddles);
  using triple_fn = void(const S* src, S* dst, int32_t inner_rest, const void* outer_twiddles,
                         const void* middle_twiddles, const void* inner_twiddles);
  // The leaf of a depth-first step's copies (pf_leaf_copies.h), by radix.
  using copies_fn = void(const S* src, int32_t stride, S* dst, int32_t count, int32_t blocks,
                         const int32_t* idx, int32_t copies, int64_t copy_step);
  static constexpr int radix_slots = 6;
  static constexpr int leaf_slots = 17;
  copies_fn* leaf_copies[leaf_slots];
  pair_fn* in_place[radix_slots][radix_slots];
  pair_fn* outermost[radix_slots][radix_slots];
  // Odd rests, in place and outermost alike.
  pair_fn* odd[radix_slots][radix_slots];
  triple_fn* outermost3[radix_slots][radix_slots][radix_slots];
  // The leaf of a one-group plan of one level above it, by radix (double).
  using transposed_fn = void(const S* src, S* dst, int32_t count, int32_t blocks);
  transposed_fn* leaf_transposed[leaf_slots];
  // The leaf of a one-group plan of two twiddled levels or more above it,
  // by radix (float).
  using in_order_fn = void(const S* src, S* dst, int32_t count, int32_t blocks, const int32_t* idx);
  in_order_fn* leaf_in_order[leaf_slots];
  // The in-place pass of all copies of a depth-first step, block-split
  // rests (double): copy c at data + c copy_step.
  using copies_pass_fn = void(S* data, int32_t inner_rest, int32_t copies, int64_t copy_step,
                              const void* outer_twiddles, const void* inner_twiddles);
  copies_pass_fn* in_place_copies[radix_slots][radix_slots];
#if NXR_BUILD_VECTOR_BITS == 256
  // The last in-place pass writing whole quads and the outermost pass
  // reading them (double).
  copies_pass_fn* quad_copies[radix_slots][radix_slots];
  pair_fn* outermost_quads[radix_slots][radix_slots];
  // A depth-first step's children four at a time, one per lane
  // (pf_group_lanes.h, double): the leaf by radix, the two levels by
  // theirs.
  group_lanes::leaf_fn* lanes_leaf[leaf_slots];
  // (inputs apart: a step below level 1)
  group_lanes::leaf_fn* lanes_leaf_apart[leaf_slots];
  group_lanes::inner_fn* lanes_inner[radix_slots];
  group_lanes::outer_fn* lanes_outer[radix_slots];
  // (the level above the leaf, where a group runs only that)
  group_lanes::outer_fn* lanes_last[radix_slots];
  // Float levels over an inner rest of 2 (rest_two_pairs), in place and
  // outermost alike.
  pair_fn* rest_two[radix_slots][radix_slots];
  // The radix-2 leaf and level L over its rest of 2 in one pass
  // (pf_leaf2_level.h), by level L's radix: the copies_fn arguments, then
  // level L's twiddles (float: plans of one level, blocks in order).
  using leaf_two_fn = void(const S* src, int32_t stride, S* dst, int32_t count, int32_t blocks,
                           const int32_t* idx, int32_t copies, int64_t copy_step,
                           const void* twiddles);
  static constexpr int leaf_two_slots = 14;
  leaf_two_fn* leaf_two_level[leaf_two_slots];
#endif
  // The in-order leaf over the children of a level-1 step whose children
  // are groups (paired_staging::children_in_order), by radix.
  in_order_fn* children_leaf_in_order[leaf_slots];
};

// Radices 3, 4 and 5 pair with each other (9 to 25 points, up to 125 in
// three levels, in a frame of at most 8 KiB). Larger radices keep their
// one-level kernels: a butterfly of 7 or more points already spills.
template <class S, bool Inverse>
constexpr pair_kernels<S> make_pair_kernels() {
  pair_kernels<S> set{};
  auto fill = [&set]<int Po, int Pi>() {
    set.in_place[Po][Pi] = pair_run<S, Po, Pi, Inverse, false>;
    set.outermost[Po][Pi] = pair_run<S, Po, Pi, Inverse, true>;
#if NXR_BUILD_VECTOR_BITS == 256
    if constexpr (sizeof(S) == 8) {
      set.in_place_copies[Po][Pi] = pair_copies_run<S, Po, Pi, Inverse>;
      set.quad_copies[Po][Pi] = pair_copies_quads<S, Po, Pi, Inverse>;
      set.outermost_quads[Po][Pi] = outermost_from_quads<S, Po, Pi, Inverse>;
    }
#endif
  };
  auto fill3 = [&set]<int Po, int Pm>() {
    set.outermost3[Po][Pm][3] = triple_run<S, Po, Pm, 3, Inverse>;
    set.outermost3[Po][Pm][4] = triple_run<S, Po, Pm, 4, Inverse>;
    set.outermost3[Po][Pm][5] = triple_run<S, Po, Pm, 5, Inverse>;
  };
  auto odd = [&set]<int Po>() {
    set.odd[Po][3] = odd_pair_run<S, Po, 3, Inverse>;
    set.odd[Po][5] = odd_pair_run<S, Po, 5, Inverse>;
  };
  if constexpr (sizeof(S) == 8) {
    odd.template operator()<3>();
    odd.template operator()<5>();
  }
  auto row = [&fill, &fill3]<int Po>() {
    fill.template operator()<Po, 3>();
    fill.template operator()<Po, 4>();
    fill.template operator()<Po, 5>();
    fill3.template operator()<Po, 3>();
    fill3.template operator()<Po, 4>();
    fill3.template operator()<Po, 5>();
  };
  row.template operator()<3>();
  row.template operator()<4>();
  row.template operator()<5>();
#if NXR_BUILD_VECTOR_BITS == 256
  // The leaves of even lengths, whose depth-first plans are the common
  // ones; other leaves run copy by copy.
  if constexpr (sizeof(S) == 8) {
    set.leaf_copies[2] = leaf_copies<S, 2, Inverse>;
    set.leaf_copies[4] = leaf_copies<S, 4, Inverse>;
    set.leaf_copies[6] = leaf_copies<S, 6, Inverse>;
    set.leaf_copies[8] = leaf_copies<S, 8, Inverse>;
    set.leaf_copies[16] = leaf_copies<S, 16, Inverse>;
    set.leaf_transposed[4] = leaf_transposed<S, 4, Inverse>;
    set.leaf_transposed[6] = leaf_transposed<S, 6, Inverse>;
    set.leaf_transposed[8] = leaf_transposed<S, 8, Inverse>;
    // The leaves of one-group plans deeper than one level above them (and
    // of 16, which has no transposed form), and of the copies of a
    // depth-first step that holds the whole input.
    set.leaf_in_order[4] = leaf_in_input_order<S, 4, Inverse>;
    set.leaf_in_order[6] = leaf_in_input_order<S, 6, Inverse>;
    set.leaf_in_order[8] = leaf_in_input_order<S, 8, Inverse>;
    set.leaf_in_order[16] = leaf_in_input_order<S, 16, Inverse>;
    for (int p : {4, 6, 8, 16}) set.children_leaf_in_order[p] = set.leaf_in_order[p];
    // The leaves of the groups of 3000 (6), 3600 (16), 5000 (8) and
    // 10^5 (8, inputs apart).
    set.lanes_leaf[6] = group_lanes::leaf<6, Inverse, true>;
    set.lanes_leaf[8] = group_lanes::leaf<8, Inverse, true>;
    set.lanes_leaf[16] = group_lanes::leaf<16, Inverse, true>;
    set.lanes_leaf_apart[8] = group_lanes::leaf<8, Inverse, false>;
    // (and of the groups of one level, 12000 and 24000 with inputs apart;
    // every such group of the common lengths has a radix-5 level)
    set.lanes_leaf_apart[6] = group_lanes::leaf<6, Inverse, false>;
    set.lanes_leaf_apart[16] = group_lanes::leaf<16, Inverse, false>;
    set.lanes_inner[3] = group_lanes::inner_level<3, Inverse>;
    set.lanes_inner[4] = group_lanes::inner_level<4, Inverse>;
    set.lanes_inner[5] = group_lanes::inner_level<5, Inverse>;
    set.lanes_outer[3] = group_lanes::outer_level<3, Inverse>;
    set.lanes_outer[4] = group_lanes::outer_level<4, Inverse>;
    set.lanes_outer[5] = group_lanes::outer_level<5, Inverse>;
    set.lanes_last[5] = group_lanes::last_level<5, Inverse>;
  } else {
    // Radices 3 and 5 only: the other side of a radix-2 leaf is odd.
    set.rest_two[3][3] = rest_two_pairs<3, 3, Inverse>;
    set.rest_two[3][5] = rest_two_pairs<3, 5, Inverse>;
    set.rest_two[5][3] = rest_two_pairs<5, 3, Inverse>;
    set.rest_two[5][5] = rest_two_pairs<5, 5, Inverse>;
    // The in-order leaf's lookup of the block costs a little more a lane:
    // one twiddled level above the leaf keeps the transposed walk.
    set.leaf_transposed[2] = leaf_transposed<S, 2, Inverse>;
    set.leaf_transposed[4] = leaf_transposed<S, 4, Inverse>;
    // A leaf of 16 under two levels (144, 192, 240, 320, 400) ran the
    // spanning walk's gathers and, for a ninth or 25th transform, a scalar
    // tail of about 400 instructions: contiguous loads and a vector
    // reaching back cost less even where it repeats seven transforms.
    set.leaf_in_order[4] = leaf_in_input_order<S, 4, Inverse>;
    set.leaf_in_order[8] = leaf_in_input_order<S, 8, Inverse>;
    set.leaf_in_order[16] = leaf_in_input_order<S, 16, Inverse>;
    // (12000 and 20000 take leaf 8, 24000 and 30000 leaf 16)
    set.children_leaf_in_order[4] = set.leaf_in_order[4];
    set.children_leaf_in_order[8] = set.leaf_in_order[8];
    set.children_leaf_in_order[16] = set.leaf_in_order[16];
  }
#endif
  return set;
}

// The staging of pf_staging.h with adjacent levels paired where a pass
// exists for them: from the outermost pair (levels 1 and 0, written
// interleaved into dst) down. A depth-first step whose level pairs with
// the next one leaves that level to the pass it runs after its
// sub-problems; a breadth-first group pairs its levels from the leaf's
// side. A plan of three levels of an even length runs all three in one
// pass. A step whose children are groups of the two levels above the leaf
// runs them four at a time, one per lane (pf_group_lanes.h); other group
// children of the step at level 1 take their leaves in one walk in input
// order (children_in_order).
template <class Real>
class paired_staging {
 public:
  using pair_fn = typename pair_kernels<Real>::pair_fn;
  using triple_fn = typename pair_kernels<Real>::triple_fn;

  paired_staging(const dft_spec<Real>& spec, const stage_kernels<Real>& set,
                 const pair_kernels<Real>& pairs, const complex_ends<Real>& ends, void* scratch,
                 const Real* src, Real* dst)
      : plan_{spec.factors, spec.last_factor_index, spec.index_table, scratch},
        set_(set),
        pairs_(pairs),
        ends_(ends),
        src_(src),
        dst_(dst) {}

  // A float plan of two levels over a leaf of eight transforms or more in
  // one group (60, 100, 36, and 50, the inside of real 100), as run()
  // takes it: the transposed leaf, then the two levels as one outermost
  // pass where they pair, else level 1 and the outermost stage. Tried
  // before run() for the float plans of two levels, it spares these short
  // transforms the general staging's frame and choices (about 50
  // instructions of 700 to 1,600); false where the plan is not of this
  // form.
  [[gnu::always_inline]] bool two_levels(Real* s) const {
    const pf_factor* records = plan_.records;
    if (plan_.last != 1 || records[1].blocks <= 1 ||
        int64_t{records[1].factor} * records[1].blocks < 8)
      return false;
    const int32_t p = plan_.leaf_radix();
    auto* transposed = p < pair_kernels<Real>::leaf_slots ? pairs_.leaf_transposed[p] : nullptr;
    if (!transposed) return false;
    pair_fn* top = pass(records[0], records[1], pairs_.outermost);
#if NXR_BUILD_VECTOR_BITS == 256
    if (!top && leaf_two_level_plan(s)) return true;
#endif
    transposed(src_, s, records[1].factor, records[1].blocks);
    if (top) {
      top(s, dst_, records[1].rest, 1, records[0].twiddles, records[1].twiddles);
    } else {
      stage(1, s, records[1].blocks);
      ends_.outermost(plan_, s);
    }
    return true;
  }

#if NXR_BUILD_VECTOR_BITS == 256
  // The radix-2 leaf and level 1 in one pass of four blocks a vector
  // (pf_leaf2_level.h), then the outermost stage, for a plan of two levels
  // that do not pair; false where the plan is not of this form.
  bool leaf_two_level_plan(Real* s) const {
    const pf_factor& level = plan_.records[1];
    // (The pass reads block b from src + 2 b: the blocks of one group at
    // level 1 are the level-0 residues in order.)
    if (plan_.leaf_radix() != 2 || level.factor >= pair_kernels<Real>::leaf_two_slots ||
        level.blocks < 4 || level.stride != level.blocks)
      return false;
    auto* fused = pairs_.leaf_two_level[level.factor];
    if (!fused) return false;
    fused(src_, level.stride, s, level.factor, level.blocks, plan_.index, 1, 0, level.twiddles);
    ends_.outermost(plan_, s);
    return true;
  }
#endif

  void run(Real* s) const {
    const pf_factor* records = plan_.records;
    triple_fn* top3 = plan_.last == 2 ? triple(records) : nullptr;
    pair_fn* top =
        plan_.last >= 1 && !top3 ? pass(records[0], records[1], pairs_.outermost) : nullptr;
    const int32_t lowest = top3 ? 3 : top ? 2 : 1;
    if (plan_.last == 0) {
      ends_.leaf(plan_, 0, s, 1);
    } else if (records[1].blocks > 1) {
      const int32_t p = plan_.leaf_radix();
      // A float vector's eight lanes need as many transforms.
      const bool lanes_filled =
          sizeof(Real) == 8 || int64_t{records[1].factor} * records[1].blocks >= 8;
      auto* transposed = lanes_filled && plan_.last == 1 && p < pair_kernels<Real>::leaf_slots
                             ? pairs_.leaf_transposed[p]
                             : nullptr;
      if (transposed) {
        transposed(src_, s, records[1].factor, records[1].blocks);
        stages(lowest, s);
      } else if (auto* in_order = leaf_in_order(p)) {
        const pf_factor& leaf = plan_.leaf_level();
        in_order(src_, s, leaf.factor, leaf.blocks, plan_.index);
        stages(lowest, s);
      } else {
        group(0, s, lowest);
      }
    } else if (!leaf_of_whole_input(s, lowest)) {
      if constexpr (sizeof(Real) == 8) quads_ = top && quads_below_top();
      step(0, s, 1, lowest);
    }
    if (top3)
      top3(s, dst_, records[2].rest, records[0].twiddles, records[1].twiddles, records[2].twiddles);
    else if (top) outermost_pass(top)(s, dst_, records[1].rest, 1, records[0].twiddles,
                                      records[1].twiddles);
    else ends_.outermost(plan_, s);
  }

 private:
  pair_fn* pass(const pf_factor& outer, const pf_factor& inner,
                pair_fn* const (&table)[pair_kernels<Real>::radix_slots]
                                       [pair_kernels<Real>::radix_slots]) const {
    constexpr int slots = pair_kernels<Real>::radix_slots;
    if (outer.factor >= slots || inner.factor >= slots) return nullptr;
#if NXR_BUILD_VECTOR_BITS == 256
    if constexpr (sizeof(Real) == 4)
      if (inner.rest == 2) return pairs_.rest_two[outer.factor][inner.factor];
#endif
    return inner.rest % fixed::block_width<Real> == 0 ? table[outer.factor][inner.factor]
                                                      : pairs_.odd[outer.factor][inner.factor];
  }

  // The leaf of a one-group plan deeper than one level above it.
  typename pair_kernels<Real>::in_order_fn* leaf_in_order(int32_t p) const {
    const pf_factor& leaf = plan_.leaf_level();
    if (p >= pair_kernels<Real>::leaf_slots || int64_t{leaf.factor} * leaf.blocks < 8 ||
        leaf.blocks > in_order_blocks)
      return nullptr;
    return pairs_.leaf_in_order[p];
  }

  // A double plan whose levels below level 0 form one group (1000 =
  // 5 5 5 8): the depth-first step at level 1 holds the whole input, and
  // block b of copy c is block c blocks + b of one leaf over copies blocks
  // residues, its points src[c + idx[b] + t stride + k count stride] with
  // stride = copies blocks, its runs copy_step = 2 P count blocks apart.
  // So the transforms cover the input in order and take the in-order leaf
  // (contiguous loads instead of the copies' gathers), then the levels as
  // the step runs them; false where the plan is not of this form.
  bool leaf_of_whole_input(Real* s, int32_t lowest) const {
    if constexpr (sizeof(Real) == 8) {
      const pf_factor* records = plan_.records;
      if (plan_.last < 2 || records[2].blocks <= 1) return false;
      const pf_factor& leaf = plan_.leaf_level();
      const int32_t p = plan_.leaf_radix();
      const int32_t copies = records[0].factor;
      const int32_t residues = copies * leaf.blocks;
      if (p >= pair_kernels<Real>::leaf_slots || residues > in_order_blocks) return false;
      auto* in_order = pairs_.leaf_in_order[p];
      if (!in_order) return false;
      copies_in_order(in_order, s, copies);
      copies_stages(lowest, s, copies, 2 * int64_t{records[0].rest});
      return true;
    }
    return false;
  }

  // The in-order leaf over the children of a step's copies: block
  // (c children + i) blocks_L + b of the walk is block b of child i of copy
  // c, residue c + i copies + index[b]. Out of line: the table would
  // enlarge the frame of run() for every plan.
  [[gnu::noinline]] void copies_in_order(typename pair_kernels<Real>::in_order_fn* in_order,
                                         Real* s, int32_t copies, int32_t children = 1) const {
    const pf_factor& leaf = plan_.leaf_level();
    int32_t idx[in_order_blocks];
    int32_t* at = idx;
    for (int32_t c = 0; c < copies; ++c)
      for (int32_t i = 0; i < children; ++i)
        for (int32_t b = 0; b < leaf.blocks; ++b) *at++ = c + i * copies + plan_.index[b];
    in_order(src_, s, leaf.factor, copies * children * leaf.blocks, idx);
  }

  // The pass of a step's copies at once, where the levels pair over a
  // block-split rest: the last columns of a rest of 2 mod 4 then take
  // two copies per vector.
  auto* copies_pass(const pf_factor& outer, const pf_factor& inner) const {
    return inner.rest % fixed::block_width<Real> == 0
               ? pairs_.in_place_copies[outer.factor][inner.factor]
               : nullptr;
  }

  // Whether levels 2 and 3 pass their results to the outermost pair of
  // levels 1 and 0 as whole quads. They do where the plan is depth-first
  // down to level 3 (10^5 = 5 4 5 5 | 5 5 8, 30000, 2 10^5): every
  // level-2 step then runs levels 2 and 3 as one pass over its copies
  // after its children (step), the last pass before the outermost one,
  // and nothing else reads the stage data in between; or where level 2
  // starts a group of two levels, whose walks end in the same pass
  // (copies_stages, stages). Both inner rests
  // must be multiples of four, so that no column group is half a vector
  // and a quad's four columns are the same in both passes.
  bool quads_below_top() const {
#if NXR_BUILD_VECTOR_BITS == 256
    if constexpr (sizeof(Real) == 8) {
      const pf_factor* records = plan_.records;
      constexpr int slots = pair_kernels<Real>::radix_slots;
      if (plan_.last < 3 || records[1].blocks != 1 || records[2].blocks != 1 ||
          records[1].rest % 4 != 0 || records[3].rest % 4 != 0)
        return false;
      // Where level 2 starts a group (6000 = 5 3 | 5 5 16), its levels pair
      // from the leaf's side, levels 2 and 3 only when 3 is the last; the
      // lanes of children_in_lanes would run them otherwise.
      if (records[3].blocks != 1 &&
          (plan_.last != 3 ||
           int64_t{records[2].factor} * records[2].rest <= group_lanes::most_points))
        return false;
      for (int32_t j = 0; j < 4; ++j)
        if (records[j].factor >= slots) return false;
      return pass(records[0], records[1], pairs_.outermost) &&
             pass(records[2], records[3], pairs_.in_place) && copies_pass(records[2], records[3]) &&
             pairs_.quad_copies[records[2].factor][records[3].factor] &&
             pairs_.outermost_quads[records[0].factor][records[1].factor];
    }
#endif
    return false;
  }

  // The pass of the copies of step d, where the levels d and d + 1 pair.
  auto* step_pass([[maybe_unused]] int32_t d, const pf_factor& outer,
                  const pf_factor& inner) const {
#if NXR_BUILD_VECTOR_BITS == 256
    if (sizeof(Real) == 8 && quads_ && d == 2)
      return pairs_.quad_copies[outer.factor][inner.factor];
#endif
    return copies_pass(outer, inner);
  }

  pair_fn* outermost_pass(pair_fn* top) const {
#if NXR_BUILD_VECTOR_BITS == 256
    if (sizeof(Real) == 8 && quads_)
      return pairs_.outermost_quads[plan_.records[0].factor][plan_.records[1].factor];
#endif
    return top;
  }

  triple_fn* triple(const pf_factor* records) const {
    constexpr int slots = pair_kernels<Real>::radix_slots;
    const int32_t po = records[0].factor, pm = records[1].factor, pi = records[2].factor;
    const int32_t ri = records[2].rest;
    if (po >= slots || pm >= slots || pi >= slots || ri % fixed::block_width<Real> != 0 ||
        !whole_vectors(ri))
      return nullptr;
    return pairs_.outermost3[po][pm][pi];
  }

  // The inner rest of a float plan of three levels is its leaf radix, 4, 8
  // or 16: the three-level pass takes 8 and 16 in whole vectors, and 4
  // keeps the one-level kernels, which put two blocks in one vector.
  static constexpr bool whole_vectors(int32_t inner_rest) {
    return sizeof(Real) == 8 || inner_rest % (2 * fixed::block_width<Real>) == 0;
  }

  void stage(int32_t j, Real* buffer, int32_t blocks) const {
    run_stage(plan_, set_, j, buffer, blocks);
  }

  // Levels `top` (L where negative) down to `lowest`, each over its
  // blocks, in place.
  [[gnu::always_inline]] void stages(int32_t lowest, Real* buffer, int32_t top = -1) const {
    const pf_factor* records = plan_.records;
    for (int32_t i = top < 0 ? plan_.last : top; i >= lowest;) {
#if NXR_BUILD_VECTOR_BITS == 256
      if constexpr (sizeof(Real) == 8)
        if (quads_ && i == 3 && lowest <= 2) {
          pairs_.quad_copies[records[2].factor][records[3].factor](
              buffer, records[3].rest, 1, 0, records[2].twiddles, records[3].twiddles);
          i -= 2;
          continue;
        }
#endif
      if (i > lowest)
        if (pair_fn* both = pass(records[i - 1], records[i], pairs_.in_place)) {
          both(buffer, buffer, records[i].rest, records[i - 1].blocks, records[i - 1].twiddles,
               records[i].twiddles);
          i -= 2;
          continue;
        }
      stage(i, buffer, records[i].blocks);
      --i;
    }
  }

  // Levels L down to `lowest` of the copies of a depth-first step, level
  // by level, so that a pair over one block of each copy runs as one pass
  // over all copies (the copies are independent: the order changes no
  // result).
  void copies_stages(int32_t lowest, Real* dst, int32_t copies, int64_t copy_step,
                     int32_t top = -1) const {
    const pf_factor* records = plan_.records;
    for (int32_t i = top < 0 ? plan_.last : top; i >= lowest;) {
      if (i > lowest)
        if (pair_fn* both = pass(records[i - 1], records[i], pairs_.in_place)) {
          const pf_factor& outer = records[i - 1];
          const pf_factor& inner = records[i];
          if (auto* together = outer.blocks == 1 ? step_pass(i - 1, outer, inner) : nullptr)
            together(dst, inner.rest, copies, copy_step, outer.twiddles, inner.twiddles);
          else
            for (int32_t c = 0; c < copies; ++c)
              both(dst + c * copy_step, dst + c * copy_step, inner.rest, outer.blocks,
                   outer.twiddles, inner.twiddles);
          i -= 2;
          continue;
        }
      for (int32_t c = 0; c < copies; ++c) stage(i, dst + c * copy_step, records[i].blocks);
      --i;
    }
  }

  // Breadth-first: the leaf, then levels L down to `lowest`.
  [[gnu::always_inline]] void group(int64_t offset, Real* buffer, int32_t lowest) const {
    if (leaf_two_level(lowest, offset, buffer, plan_.leaf_level().blocks, 1, 0)) {
      stages(lowest, buffer, plan_.last - 1);
      return;
    }
    ends_.leaf(plan_, offset, buffer, plan_.leaf_level().blocks);
    stages(lowest, buffer);
  }

  // The radix-2 leaf and level L in one pass over `blocks` blocks of each
  // copy, where the plan's leaf is 2 and level L runs alone (no pair with
  // level L - 1); false where not.
  [[gnu::always_inline]] bool leaf_two_level([[maybe_unused]] int32_t lowest,
                                             [[maybe_unused]] int64_t offset,
                                             [[maybe_unused]] Real* dst,
                                             [[maybe_unused]] int32_t blocks,
                                             [[maybe_unused]] int32_t copies,
                                             [[maybe_unused]] int64_t copy_step) const {
#if NXR_BUILD_VECTOR_BITS == 256
    if constexpr (sizeof(Real) == 8) {
      const pf_factor* records = plan_.records;
      const int32_t last = plan_.last;
      const pf_factor& level = records[last];
      if (last < 1 || lowest > last || plan_.leaf_radix() != 2 ||
          level.factor >= pair_kernels<Real>::leaf_two_slots)
        return false;
      auto* fused = pairs_.leaf_two_level[level.factor];
      if (!fused || (last > lowest && pass(records[last - 1], level, pairs_.in_place)))
        return false;
      fused(src_ + 2 * offset, level.stride, dst, level.factor, blocks, plan_.index, copies,
            copy_step, level.twiddles);
      return true;
    }
#endif
    return false;
  }

  // Levels `lowest` (d or above, at most d + 2) and below of the level-d
  // sub-problems (d >= 1) that start `offset` elements into the input and
  // at dst, one in each of the m_0 level-0 sub-problems: copy c reads from
  // offset + c (stride_0 is 1) and writes from dst + c r_0. The copies run
  // side by side rather than each level-0 sub-problem in turn, because the
  // leaf inputs of neighbouring copies are neighbouring elements: each
  // cache line of the input is read once, by consecutive leaf calls,
  // instead of once per level-0 sub-problem with most of the input read
  // in between.
  void step(int64_t offset, Real* dst, int32_t d, int32_t lowest) const {
    const pf_factor* records = plan_.records;
    const int32_t copies = records[0].factor;
    const int64_t copy_step = 2 * int64_t{records[0].rest};
    const int32_t p = plan_.leaf_radix();
    auto* leaf = p < pair_kernels<Real>::leaf_slots ? pairs_.leaf_copies[p] : nullptr;
    if (d == plan_.last) {
      if (leaf_two_level(lowest, offset, dst, 1, copies, copy_step)) return;
      if (leaf) {
        leaf(src_ + 2 * offset, plan_.leaf_level().stride, dst, plan_.leaf_level().factor, 1,
             plan_.index, copies, copy_step);
        if (lowest <= d)
          for (int32_t c = 0; c < copies; ++c) stage(d, dst + c * copy_step, 1);
        return;
      }
      for (int32_t c = 0; c < copies; ++c) {
        ends_.leaf(plan_, offset + c, dst + c * copy_step, 1);
        if (lowest <= d) stage(d, dst + c * copy_step, 1);
      }
      return;
    }
    if (records[d + 1].blocks > 1) {
      if constexpr (sizeof(Real) == 8)
        if (leaf_two_level(lowest, offset, dst, plan_.leaf_level().blocks, copies, copy_step)) {
          copies_stages(lowest, dst, copies, copy_step, plan_.last - 1);
          return;
        }
      if (leaf) {
        leaf(src_ + 2 * offset, plan_.leaf_level().stride, dst, plan_.leaf_level().factor,
             plan_.leaf_level().blocks, plan_.index, copies, copy_step);
        if constexpr (sizeof(Real) == 8) copies_stages(lowest, dst, copies, copy_step);
        else
          for (int32_t c = 0; c < copies; ++c) stages(lowest, dst + c * copy_step);
        return;
      }
      for (int32_t c = 0; c < copies; ++c) group(offset + c, dst + c * copy_step, lowest);
      return;
    }
    const pf_factor& level = records[d];
    pair_fn* both = lowest <= d ? pass(level, records[d + 1], pairs_.in_place) : nullptr;
    const int32_t below = both ? d + 2 : lowest > d + 1 ? lowest : d + 1;
    if (!children_in_lanes(offset, dst, d, below) && !children_in_order(dst, d, below))
      for (int32_t i = 0; i < level.factor; ++i)
        step(offset + int64_t{i} * level.stride, dst + 2 * int64_t{i} * level.rest, d + 1, below);
    if constexpr (sizeof(Real) == 8) {
      if (auto* together = both ? step_pass(d, level, records[d + 1]) : nullptr) {
        together(dst, records[d + 1].rest, copies, copy_step, level.twiddles,
                 records[d + 1].twiddles);
        return;
      }
    }
    for (int32_t c = 0; c < copies; ++c) {
      Real* copy = dst + c * copy_step;
      if (both) both(copy, copy, records[d + 1].rest, 1, level.twiddles, records[d + 1].twiddles);
      else if (lowest <= d) stage(d, copy, 1);
    }
  }

  // The children of step d four at a time (pf_group_lanes.h), where they
  // are groups of the two levels above the leaf that run both, or only the
  // level above the leaf (the step's pass runs the other), and a group fits
  // the frame; false where they are not. Their m_d m_0 inputs are
  // neighbours at level 1 (stride_1 = m_0), apart below.
  bool children_in_lanes([[maybe_unused]] int64_t offset, [[maybe_unused]] Real* dst,
                         [[maybe_unused]] int32_t d, [[maybe_unused]] int32_t below) const {
#if NXR_BUILD_VECTOR_BITS == 256
    if constexpr (sizeof(Real) == 8) {
      constexpr int slots = pair_kernels<Real>::radix_slots;
      const pf_factor* records = plan_.records;
      const int32_t k = d + 1;
      const bool one_level = below == k + 1;
      if (plan_.last != k + 1 || (below != k && !one_level) || records[k].blocks != 1 ||
          records[k + 1].blocks <= 1)
        return false;
      const pf_factor& level = records[d];
      const pf_factor& group = records[k];
      const pf_factor& outer = one_level ? records[k + 1] : records[k];
      const pf_factor& inner = records[k + 1];
      const int32_t copies = records[0].factor;
      const int32_t p = plan_.leaf_radix();
      const int64_t count = int64_t{level.factor} * copies;
      if (outer.factor >= slots || inner.factor >= slots ||
          p >= pair_kernels<Real>::leaf_slots || outer.rest % 2 != 0 || inner.rest % 2 != 0 ||
          int64_t{group.factor} * group.rest >
              (one_level ? group_lanes::frame_points : group_lanes::most_points) ||
          count < group_lanes::lanes)
        return false;
      auto* leaf = level.stride == copies ? pairs_.lanes_leaf[p] : pairs_.lanes_leaf_apart[p];
      auto* in = one_level ? nullptr : pairs_.lanes_inner[inner.factor];
      auto* out = one_level ? pairs_.lanes_last[outer.factor] : pairs_.lanes_outer[outer.factor];
      if (!leaf || (!in && !one_level) || !out) return false;
      const pf_factor& leaf_level = plan_.leaf_level();
      const group_lanes::groups g{src_ + 2 * offset,
                                  dst,
                                  count,
                                  copies,
                                  level.stride,
                                  2 * ptrdiff_t{level.rest},
                                  2 * ptrdiff_t{records[0].rest},
                                  leaf_level.stride,
                                  leaf_level.factor,
                                  leaf_level.blocks,
                                  plan_.index,
                                  inner.rest,
                                  inner.blocks,
                                  inner.twiddles,
                                  outer.rest,
                                  one_level ? outer.blocks : 1,
                                  outer.twiddles};
      group_lanes::run(g, leaf, in, out);
      return true;
    }
#endif
    return false;
  }

  // The children of step d where they are groups and the step is at
  // level 1 (double 6000 = 5 3 | 5 5 16, 10000 = 5 5 | 5 5 16; float
  // 12000 = 5 4 | 5 5 3 8): the m_1 children of the m_0 copies then hold
  // the m_0 m_1 neighbouring residues of the whole input, so one in-order
  // walk runs all their leaves with contiguous loads and reads each line
  // of the input once. A child's copies gathered runs of m_0 neighbours
  // (double) or ran copy by copy over the whole input (float), and met
  // most lines again in the next child. Then each child's levels, as its
  // step runs them; the children are independent, so the order changes no
  // result. False where the plan is not of this form.
  [[gnu::always_inline]] bool children_in_order([[maybe_unused]] Real* dst,
                                                [[maybe_unused]] int32_t d,
                                                [[maybe_unused]] int32_t below) const {
#if NXR_BUILD_VECTOR_BITS == 256
    return d == 1 && d + 1 < plan_.last && plan_.records[d + 2].blocks > 1 &&
           level1_leaves_in_order(dst, below);
#endif
    return false;
  }

  [[gnu::noinline]] bool level1_leaves_in_order(Real* dst, int32_t below) const {
    const pf_factor* records = plan_.records;
    const pf_factor& level = records[1];
    const pf_factor& leaf = plan_.leaf_level();
    const int32_t copies = records[0].factor;
    const int32_t p = plan_.leaf_radix();
    // The strides and the index table make c + i m_0 + index[b] run through
    // the residues below m_0 m_1 blocks_L once each, as the levels' strides
    // are the products of the radices above them.
    const int64_t residues = int64_t{copies} * level.factor * leaf.blocks;
    auto* in_order =
        p < pair_kernels<Real>::leaf_slots ? pairs_.children_leaf_in_order[p] : nullptr;
    if (!in_order || residues > in_order_blocks || leaf.stride != residues ||
        level.stride != copies || int64_t{level.rest} != int64_t{leaf.blocks} * leaf.factor * p)
      return false;
    // Child i of copy c is written at c r_0 + i r_1, its block b at b count p.
    copies_in_order(in_order, dst, copies, level.factor);
    const int64_t copy_step = 2 * int64_t{records[0].rest};
    for (int32_t i = 0; i < level.factor; ++i) {
      Real* child = dst + 2 * int64_t{i} * level.rest;
      if constexpr (sizeof(Real) == 8) copies_stages(below, child, copies, copy_step);
      else
        for (int32_t c = 0; c < copies; ++c) stages(below, child + c * copy_step);
    }
    return true;
  }

  plan_view plan_;
  const stage_kernels<Real>& set_;
  const pair_kernels<Real>& pairs_;
  const complex_ends<Real>& ends_;
  const Real* src_;
  Real* dst_;
  // quads_below_top() of the plan, taken once by the depth-first walk
  // (run): the other walks never meet it, and short transforms should not
  // pay for the test.
  mutable bool quads_ = false;
};

// Inlined into the drivers' entries, beside the passes they try first.
template <class Real>
[[gnu::always_inline]] inline void run_complex_paired(const dft_spec<Real>& spec,
                                                      const complex_kernels<Real>& set,
                                                      const pair_kernels<Real>& pairs,
                                                      const Real* src, Real* dst, uint8_t* work) {
  const complex_buffers<Real> buffers(spec, src, dst, work);
  const complex_ends<Real> ends(set, src, dst);
  paired_staging<Real>(spec, set.stages, pairs, ends, buffers.scratch, src, dst)
      .run(buffers.stages);
}

}  // namespace paired
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
