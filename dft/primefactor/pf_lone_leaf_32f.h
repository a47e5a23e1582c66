// The lone transforms of float leaves, each point one interleaved complex
// float in half a 128-bit vector, run through the generated lone form of
// the leaf's network (split_stage_32f::dft_fwd_lone), which gives the
// split form's bits.
//
// SSE builds: what is left when four lanes do not divide a leaf's count of
// transforms and no group can reach back (80 = 5 | 16 and 144 = 3 3 | 16
// leave one 16-point transform, 100 = 5 5 | 4 one of 4, 200 and 360 one of
// 8; 99 = 3 3 | 11 and 117 = 3 3 | 13 one of 11 or 13). In scalar lanes
// one transform holds twice its values in the 16 registers and pays every
// sum twice (515 instructions at 16 points, four fifths of a whole group
// of four; 770 at 13, more than a whole group); here a second transform
// rides in the other half for free. A lone 8- or 16-point transform takes the paired
// form instead, two of its own values a vector (dft_fwd_paired: 306
// instructions at 16 points in the lone form, 207 paired). The results
// leave in the runs the scalar lanes write: quad-split for a radix that 4
// divides, interleaved otherwise.
//
// 256-bit builds: the transform of a leaf of 8 or 16 one past a multiple
// of eight (144 = 3 3 16, 72 = 3 3 8, 400, 200), which a group reaching
// back over seven transforms done already would compute eight times over;
// its results leave as the octets the groups write (eight columns' real
// parts, then their imaginary parts).
#ifndef NXR_DFT_PRIMEFACTOR_PF_LONE_LEAF_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_LONE_LEAF_32F_H

#include <cstddef>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_lone_leaf_64f.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace lone_leaf32 {

using lone_leaf::lone_ops;

#if NXR_BUILD_VECTOR_BITS == 128
using V = simd::f32x4;

// The lone form's operations on complex floats (re, im) in each half.
struct ops : lone_ops<V> {
  static V pair(float re, float im) { return _mm_setr_ps(re, im, re, im); }
  // The paired form's constants, a pair of halves, and its transpose of
  // halves: (low of a, low of b) and (high of a, high of b).
  static V lanes(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
  struct halves {
    V low, high;
  };
  static halves transpose(V a, V b) { return {_mm_movelh_ps(a, b), _mm_movehl_ps(b, a)}; }
};

// Eight bytes at any address (a complex float; the caller's arrays need
// not be aligned to more than a float).
[[gnu::always_inline]] inline V load_one(const float* p) {
  return _mm_castpd_ps(simd::load_low_half(p));
}
// (The upper half by a float-domain move: the compiler made the double
// one a second scalar load and an unpack, one instruction more.)
[[gnu::always_inline]] inline V load_two(const float* low, const float* high) {
  return _mm_loadh_pi(load_one(low), reinterpret_cast<const __m64*>(high));
}
[[gnu::always_inline]] inline void store_low(float* p, V v) {
  simd::store_low_half(p, _mm_castps_pd(v));
}
[[gnu::always_inline]] inline void store_high(float* p, V v) {
  simd::store_high_half(p, _mm_castps_pd(v));
}

// Point k of transform A in the low half (and of B in the high half).
template <bool Two>
struct points {
  const float* a;
  const float* b;
  std::ptrdiff_t point_step;
  [[gnu::always_inline]] V operator()(int k) const {
    const std::ptrdiff_t at = 2 * k * point_step;
    if constexpr (Two) return load_two(a + at, b + at);
    else return load_one(a + at);
  }
};

// The runs of transform A (and B) at a (b). Results 2j and 2j + 1: in a
// quad-split run the real parts at 8 (j / 2) + 2 (j % 2), the imaginary
// parts four on; in an interleaved run next to each other.
template <int P, bool Two>
struct run_writer {
  float* a;
  float* b;
  [[gnu::always_inline]] void pair(int j, V x, V y) const {
    if constexpr (P % 4 == 0) {
      const int at = 8 * (j / 2) + 2 * (j % 2);
      const V low = _mm_unpacklo_ps(x, y);
      store_low(a + at, low);
      store_high(a + at + 4, low);
      if constexpr (Two) {
        const V high = _mm_unpackhi_ps(x, y);
        store_low(b + at, high);
        store_high(b + at + 4, high);
      }
    } else {
      simd::store(a + 4 * j, _mm_movelh_ps(x, y));
      if constexpr (Two) simd::store(b + 4 * j, _mm_movehl_ps(y, x));
    }
  }
  [[gnu::always_inline]] void point(int k, V x) const {
    store_low(a + 2 * k, x);
    if constexpr (Two) store_high(b + 2 * k, x);
  }
};

// The paired form of a lone 8- or 16-point transform: points ka and kb
// of the transform in one vector, results 4s, 4s + 2 in one vector and
// 4s + 1, 4s + 3 in another, which make the quad-split block s.
struct paired_points {
  const float* x;
  std::ptrdiff_t point_step;
  [[gnu::always_inline]] V two(int ka, int kb) const {
    return load_two(x + 2 * ka * point_step, x + 2 * kb * point_step);
  }
};
struct quad_writer {
  float* out;
  [[gnu::always_inline]] void quad(int s, V even, V odd) const {
    const V low = _mm_unpacklo_ps(even, odd);
    const V high = _mm_unpackhi_ps(even, odd);
    simd::store(out + 8 * s, _mm_movelh_ps(low, high));
    simd::store(out + 8 * s + 4, _mm_movehl_ps(high, low));
  }
};

template <int P>
inline constexpr bool takes =
    P == 3 || P == 4 || P == 5 || P == 6 || P == 7 || P == 8 || P == 11 || P == 13 || P == 16;

// The transform whose points start at x, its run of P slots at out; with
// Two, also the one at x2 into out2.
template <int P, bool Inverse, bool Two>
[[gnu::always_inline]] inline void run(const float* x, const float* x2, std::ptrdiff_t point_step,
                                       float* out, float* out2) {
  using split_stage_32f::radix;
  if constexpr ((P == 8 || P == 16) && !Two) {
    // Two values a vector: half the operations of the lone form.
    const paired_points in{x, point_step};
    const quad_writer writer{out};
    if constexpr (Inverse) split_stage_32f::dft_inv_paired<ops>(radix<P>{}, in, writer);
    else split_stage_32f::dft_fwd_paired<ops>(radix<P>{}, in, writer);
    return;
  }
  const points<Two> in{x, x2, point_step};
  const run_writer<P, Two> writer{out, out2};
  if constexpr (Inverse) split_stage_32f::dft_inv_lone<ops>(radix<P>{}, in, writer);
  else split_stage_32f::dft_fwd_lone<ops>(radix<P>{}, in, writer);
}

// A lone transform out of line, for a caller whose registers it would
// crowd.
template <int P, bool Inverse>
[[gnu::noinline]] void lone(const float* x, std::ptrdiff_t point_step, float* out) {
  run<P, Inverse, false>(x, nullptr, point_step, out, nullptr);
}
#else
template <int P>
inline constexpr bool takes = false;
// Named by the leaf's test of takes only.
template <int P, bool Inverse, bool Two>
void run(const float* x, const float* x2, std::ptrdiff_t point_step, float* out, float* out2);
#endif

#if NXR_BUILD_VECTOR_BITS == 256
using V = simd::f32x2;

// The lone form's operations on one complex float (re, im).
struct ops : lone_ops<V> {
  static V pair(float re, float im) { return {_mm_setr_ps(re, im, re, im)}; }
};

// Point k at x + 2 k point_step.
struct points {
  const float* x;
  std::ptrdiff_t point_step;
  [[gnu::always_inline]] V operator()(int k) const {
    return simd::load<V>(x + 2 * k * point_step);
  }
};

// Results 2 b and 2 b + 1 arrive as one pair, held in one vector until
// the network ends (the network makes the pairs of an octet at its very
// end, in an order of its own).
template <int P>
struct pair_writer {
  simd::f32x4 (&pairs)[P / 2];
  [[gnu::always_inline]] void pair(int b, V x, V y) const { pairs[b] = _mm_movelh_ps(x.v, y.v); }
};

// The transform whose points start at x, point_step apart, into the
// octets at out.
template <int P, bool Inverse>
[[gnu::always_inline]] inline void into_octets(const float* x, std::ptrdiff_t point_step,
                                               float* out) {
  using split_stage_32f::radix;
  simd::f32x4 pairs[P / 2];
  const points in{x, point_step};
  const pair_writer<P> writer{pairs};
  if constexpr (Inverse) split_stage_32f::dft_inv_lone<ops>(radix<P>{}, in, writer);
  else split_stage_32f::dft_fwd_lone<ops>(radix<P>{}, in, writer);
#pragma GCC unroll 2
  for (int first = 0; first < P / 2; first += 4) {
    // Columns (0 1 | 4 5) and (2 3 | 6 7) of the octet: one in-half
    // shuffle a part puts them in order.
    const simd::f32x8 low =
        _mm256_insertf128_ps(_mm256_castps128_ps256(pairs[first]), pairs[first + 2], 1);
    const simd::f32x8 high =
        _mm256_insertf128_ps(_mm256_castps128_ps256(pairs[first + 1]), pairs[first + 3], 1);
    float* at = out + 4 * first;
    simd::store(at, simd::f32x8(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))));
    simd::store(at + 8, simd::f32x8(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))));
  }
}

// The same out of line: inlined after the groups' loop of a leaf whose
// count is known at run time only, its addresses cost the groups of the
// counts it does not serve (240 = 5 3 16, 192) about 40 instructions.
template <int P, bool Inverse>
[[gnu::noinline]] void into_octets_apart(const float* x, std::ptrdiff_t point_step, float* out) {
  into_octets<P, Inverse>(x, point_step, out);
}
#endif

}  // namespace lone_leaf32
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
