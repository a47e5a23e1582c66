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

#if NXR_BUILD_VECTOR_BITS == 256
// Butterfly j of four blocks of an odd rest, `size` scalars apart, one
// block per lane, every lane taking the same twiddles: each lane sees the
// operations of the butterfly in a block alone, and writes only the slots
// it read.
template <int P, bool Inverse, bool Twiddled>
[[gnu::always_inline]] inline void across_blocks(const double* src, double* dst, const double* tw,
                                                 ptrdiff_t r, ptrdiff_t size, ptrdiff_t j) {
  using V = simd::f64x4;
  V re[P], im[P];
#pragma GCC unroll 16
  for (int k = 0; k < P; ++k) {
    const double* at = src + 2 * (j + k * r);
    simd::load_complex_lanes(at, at + size, at + 2 * size, at + 3 * size, re[k], im[k]);
  }
  if constexpr (Twiddled) {
#pragma GCC unroll 16
    for (int k = 1; k < P; ++k) {
      const double* w = tw + 2 * (j * (P - 1) + k - 1);
      fixed::twiddle<Inverse>(re[k], im[k], simd::splat<V>(w[0]), simd::splat<V>(w[1]));
    }
  }
  fixed::butterfly<double, Inverse>(re, im);
#pragma GCC unroll 16
  for (int k = 0; k < P; ++k) {
    double* at = dst + 2 * (j + k * r);
    // Lanes 0 and 2, then 1 and 3, interleaved again.
    const V even = _mm256_unpacklo_pd(re[k], im[k]);
    const V odd = _mm256_unpackhi_pd(re[k], im[k]);
    _mm_storeu_pd(at, _mm256_castpd256_pd128(even));
    _mm_storeu_pd(at + size, _mm256_castpd256_pd128(odd));
    _mm_storeu_pd(at + 2 * size, _mm256_extractf128_pd(even, 1));
    _mm_storeu_pd(at + 3 * size, _mm256_extractf128_pd(odd, 1));
  }
}

// The blocks of a rest of R four at a time; returns how many it ran. Out
// of line: inside the loop of all rests, its addresses cost the others'
// blocks a few instructions each.
template <int P, bool Inverse, int R>
[[gnu::noinline]] int32_t short_rest_across(const double* src, double* dst, int32_t count,
                                               const double* tw) {
  constexpr ptrdiff_t r = R;
  constexpr ptrdiff_t size = 2 * P * r;
  int32_t b = 0;
  for (; b + 4 <= count; b += 4) {
    const double* s = src + size * b;
    double* d = dst + size * b;
    across_blocks<P, Inverse, false>(s, d, tw, r, size, 0);
#pragma GCC unroll 8
    for (int j = 1; j < R; ++j) across_blocks<P, Inverse, true>(s, d, tw, r, size, j);
  }
  return b;
}
#endif

#if NXR_BUILD_VECTOR_BITS == 128
// Point k of twiddled butterfly j of an odd rest in the lone form: the
// value one 128-bit load, its root (c, d) read from the column's row as
// the table keeps it, and (a c - b d, b c + a d) (inverse: (a c + b d,
// b c - a d)) formed from the products twiddle() forms, the term with d
// negated in its own lane and added, which rounds as the subtraction
// does.
template <int P, bool Inverse>
struct twiddled_points {
  using V = simd::f64x2;
  const double* x;
  ptrdiff_t r;
  const double* roots;  // butterfly j's P - 1 roots
  [[gnu::always_inline]] V operator()(int k) const {
    const V v = simd::load<V>(x + 2 * k * r);
    if (k == 0) return v;
    const double* root = roots + 2 * (k - 1);
#if NXR_BUILD_CODE == 0
    // SSE2 has no duplicating load; the integer shuffles copy as they
    // move, where unpacking and swapping in place would copy first.
    const __m128i bits = _mm_castpd_si128(simd::load<V>(root));
    const V c = _mm_castsi128_pd(_mm_shuffle_epi32(bits, 0x44));
    const V d = _mm_castsi128_pd(_mm_shuffle_epi32(bits, 0xee));
    const V swapped = _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(v), 0x4e));
#else
    // At radix 5 the compiler kept an unpacked root in registers behind
    // copies, which duplicating loads save (75: 3,509 -> 3,398
    // instructions a call); at radix 3 it makes duplicating loads of the
    // unpacks itself, and spelled out they came to 45 instructions a
    // butterfly against 39.
    V c, d;
    if constexpr (P == 3) {
      const V both = simd::load<V>(root);
      c = _mm_unpacklo_pd(both, both);
      d = _mm_unpackhi_pd(both, both);
    } else {
      c = _mm_loaddup_pd(root);
      d = _mm_loaddup_pd(root + 1);
    }
    const V swapped = simd::swap_pairs(v);
#endif
    const V cross = simd::mul(swapped, d);
    const V mask = Inverse ? simd::imag_sign_mask(v) : simd::real_sign_mask(v);
    return simd::add(simd::mul(v, c), simd::flip_signs(cross, mask));
  }
};

// Output k of a butterfly at out + 2 k r.
struct column_writer {
  double* out;
  ptrdiff_t r;
  [[gnu::always_inline]] void point(int k, simd::f64x2 v) const {
    simd::store(out + 2 * k * r, v);
  }
};

// The radices whose odd-rest stage runs each butterfly in the lone form.
// Without a duplicating load (def) it pays only over rests below 10, the
// many short blocks whose butterfly 0 ran in scalar lanes (81, 243, 729,
// 2187 2.5 to 5 % less time); over longer rests it ran 1 to 2 % slower
// (225, 675, 1125), and at radix 5 it came to as many instructions.
template <int P>
inline constexpr bool lone_rest = P == 3 || (P == 5 && NXR_BUILD_CODE != 0);
inline constexpr bool lone_short_rests_only = NXR_BUILD_CODE == 0;

// The blocks of an odd rest, each butterfly alone in the lone form: no
// split of the loads, no interleave of the results, and half the values
// of a split pair live at once. A pair of butterflies in split lanes took
// two unpacks a point each way and, with butterfly 0 in scalar lanes, 81
// = 3 3 3 | 3 ran 4,783 instructions where it runs 4,224 so (sv3), the
// radix-3 levels 10 % less time. Each lane does the split network's
// operations (the generated lone form), so the bits are the same.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void lone_odd_rest(const double* src, double* dst, ptrdiff_t r,
                                                 int32_t count, const double* tw) {
  using split_stage_64f::radix;
  using ops = lone_leaf::ops;
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
  for (int32_t b = 0; b < count; ++b, src += size, dst += size) {
    {
      const lone_leaf::points in{src, r};
      const column_writer out{dst, r};
      if constexpr (Inverse) split_stage_64f::dft_inv_lone<ops>(radix<P>{}, in, out);
      else split_stage_64f::dft_fwd_lone<ops>(radix<P>{}, in, out);
    }
    for (ptrdiff_t j = 1; j < r; ++j) {
      const twiddled_points<P, Inverse> in{src + 2 * j, r, tw + 2 * j * (P - 1)};
      const column_writer out{dst + 2 * j, r};
      if constexpr (Inverse) split_stage_64f::dft_inv_lone<ops>(radix<P>{}, in, out);
      else split_stage_64f::dft_fwd_lone<ops>(radix<P>{}, in, out);
    }
  }
}
#endif

// The blocks of an odd rest, interleaved (blocks 0: one): butterfly 0
// alone and untwiddled, then the others, through the shared loops.
//
// The 256-bit builds run a rest of 3 or 5 under a level of 3, and of 5
// under a level of 5, four blocks at a time, one block a lane: alone in a
// block, butterfly 0 ran in scalar lanes and the others in half a vector
// or one, under a call a block (the level of rest 3 over nine blocks was
// 1,247 of 81's 3,361 instructions; at 135, 225 and 375 the level of rest
// 5 took a tenth of the transform back). Such a rest is the leaf under
// the level, and the planner puts the leaf of 3 or 5 under levels of 3 or
// 5 only (81, 135 = 3 3 3 5, 225 = 3 3 5 5, 375 = 3 5 5 5).
template <int P, bool Inverse>
[[gnu::noinline]] void odd_rest_stage(const double* src, double* dst, ptrdiff_t r, int32_t blocks,
                                      const double* tw) {
  const int32_t count = blocks == 0 ? 1 : blocks;
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
  const double* s = src;
  double* d = dst;
  int32_t left = count;
#if NXR_BUILD_VECTOR_BITS == 128
  if constexpr (lone_rest<P>) {
    if (!lone_short_rests_only || r < 10) {
      lone_odd_rest<P, Inverse>(src, dst, r, count, tw);
      return;
    }
  }
#endif
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (P == 5) {
    if (r == 5) {
      const int32_t done = short_rest_across<P, Inverse, 5>(src, dst, count, tw);
      s += size * done;
      d += size * done;
      left -= done;
    }
  }
  if constexpr (P == 3) {
    if (r == 3 || r == 5) {
      const int32_t done = r == 3 ? short_rest_across<P, Inverse, 3>(src, dst, count, tw)
                                  : short_rest_across<P, Inverse, 5>(src, dst, count, tw);
      s += size * done;
      d += size * done;
      left -= done;
    }
  }
#endif
  for (; left > 0; --left, s += size, d += size) {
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
