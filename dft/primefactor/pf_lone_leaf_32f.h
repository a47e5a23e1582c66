// The lone transform of a float leaf of 8 or 16 in the 256-bit builds:
// the one past a multiple of eight (144 = 3 3 16, 72 = 3 3 8, 400, 200),
// which a group reaching back over seven transforms done already would
// compute eight times over. Each point is one complex float in the low
// half of a 128-bit vector, run through the generated lone form of the
// leaf's network (dft_fwd_lone), which gives each lane's bits of the split
// form; its results leave as the octets the groups write (eight columns'
// real parts, then their imaginary parts).
#ifndef NXR_DFT_PRIMEFACTOR_PF_LONE_LEAF_32F_H
#define NXR_DFT_PRIMEFACTOR_PF_LONE_LEAF_32F_H

#include <cstddef>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/split_stage.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace lone_leaf32 {

#if NXR_BUILD_VECTOR_BITS == 256
using V = simd::f32x2;

// The lone form's operations on one complex float (re, im).
struct ops {
  static V add(V a, V b) { return simd::add(a, b); }
  static V sub(V a, V b) { return simd::sub(a, b); }
  static V mul(V a, V b) { return simd::mul(a, b); }
  static V mul_add(V a, V b, V c) { return simd::mul_add(a, b, c); }
  static V neg_mul_add(V a, V b, V c) { return simd::neg_mul_add(a, b, c); }
  static V swap(V a) { return simd::swap_pairs(a); }
  // (-im, re) and (im, -re): the sign flips are exact, as the split form's
  // negations are.
  static V mul_by_i(V a) { return simd::flip_signs(swap(a), simd::real_sign_mask(a)); }
  static V mul_by_minus_i(V a) { return simd::flip_signs(swap(a), simd::imag_sign_mask(a)); }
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

template <int P>
inline constexpr bool takes = P == 8 || P == 16;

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

#endif
