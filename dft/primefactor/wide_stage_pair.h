// Two neighbouring twiddled stages of the 512-bit builds' prime-factor
// engines in one pass: the stage of a level of radix C (rest r) and the
// stage of the level above it (radix A, rest C r), over the upper level's
// blocks.
//
// Upper block u holds A lower blocks of C r elements side by side. The
// lower stage's column k of lower block a reads and writes the elements
// k + r j of that block; the upper stage's column c = k + r l reads input
// a at c + C r a, which is output l of lower column k in block a. So the
// A C values of one lower column across the upper block's sub-blocks are
// all the inputs of C upper columns: the pass loads them once, runs the A
// lower butterflies and then the C upper ones in registers, and stores
// the upper outputs, where apart the lower stage stored every value and
// the upper stage loaded it again, a pass over the whole buffer more (at
// 6000 points in double 96 KiB through the L2). Lanes run along k, so
// each vector holds one value of L neighbouring columns in both stages:
// the lower twiddles are the lower table's group of k, the upper ones the
// upper table's entries for c .. c + L - 1, which start a group when r is
// a multiple of the lanes and otherwise straddle two groups, put together
// from both with one permutation. Every value meets the products and
// butterflies of the two stages apart, with the same twiddles split the
// same way (simd::cmul's split is split_twiddles'), so the outputs keep
// their bits. A column's reads and writes cover the same elements, and
// all reads come first: the pass may run in place.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_STAGE_PAIR_H
#define NXR_DFT_PRIMEFACTOR_WIDE_STAGE_PAIR_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primefactor/wide_stage.h"
#include "dft/primefactor/wide_tables.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

// Permutation indices that take lanes s .. L - 1 of a first vector and
// lanes 0 .. s - 1 of a second (the entries of columns c .. c + L - 1 when
// c mod L = s): 64-bit units, two per double complex value, one per float
// pair.
inline __m512i straddle_order(double*, int64_t s) {
  return _mm512_add_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(2 * s));
}
inline __m512i straddle_order(float*, int64_t s) {
  return _mm512_add_epi64(_mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), _mm512_set1_epi64(s));
}
inline simd::f64x8 straddle(simd::f64x8 first, __m512i order, simd::f64x8 second) {
  return _mm512_permutex2var_pd(first, order, second);
}
inline simd::f32x16 straddle(simd::f32x16 first, __m512i order, simd::f32x16 second) {
  return _mm512_castpd_ps(
      _mm512_permutex2var_pd(_mm512_castps_pd(first), order, _mm512_castps_pd(second)));
}

// The A lower butterflies of one upper block's column group (input j of
// lower block a at in + 2 (a C r + j r), times its split twiddle for
// j >= 1): output l of lower block a to y[a][l].
template <class Real, int32_t A, int32_t C, bool Forward, class V>
[[gnu::always_inline]] inline void lower_butterflies(const Real* in, int64_t r, int64_t upper_rest,
                                                     typename wide_stage::vector_of<Real>::mask mask,
                                                     const V* re_dup, const V* im_signed,
                                                     V (&y)[A][C]) {
  using ops = wide_stage::vector_of<Real>;
#pragma GCC unroll 16
  for (int32_t a = 0; a < A; ++a) {
    const Real* from = in + 2 * a * upper_rest;
    V x[C];
    x[0] = ops::load(from, mask);
#pragma GCC unroll 16
    for (int32_t j = 1; j < C; ++j) {
      const V v = ops::load(from + 2 * j * r, mask);
      x[j] = Forward ? simd::cmul_twiddle(v, re_dup[j], im_signed[j])
                     : simd::cmul_twiddle_conj(v, re_dup[j], im_signed[j]);
    }
    wide_stage::butterfly<Real, C, Forward, true>(x, [&](int32_t l, V v) { y[a][l] = v; });
  }
}

// Where the upper twiddles of columns k + l r .. + L - 1 (k a multiple of
// L) lie: upper group k / L + q_l from lane s_l on, q_l = l r / L,
// s_l = l r mod L, both fixed for the pass, so they are found once, not per
// column group and input (the quotients and remainders, with signed
// division, were most of the pair pass's scalar instructions).
template <class Real, int32_t A, int32_t C>
struct upper_columns {
  using V = typename wide_stage::vector_of<Real>::type;
  static constexpr int32_t L = wide_stage::lanes<Real>;
  // The values of one upper group (A - 1 twiddles of L columns).
  static constexpr int64_t group_values = 2 * int64_t{L} * (A - 1);
  int64_t quotient[C], shift[C];
  __m512i order[C];
  int64_t groups;  // the upper table's groups
  int64_t step;    // aligned, q_l groups are l steps of 2 (A - 1) r values

  explicit upper_columns(int64_t r)
      : groups((int64_t{C} * r + L - 1) / L), step(2 * int64_t{A - 1} * r) {
#pragma GCC unroll 16
    for (int32_t l = 0; l < C; ++l) {
      quotient[l] = l * r / L;
      shift[l] = l * r - quotient[l] * L;
      order[l] = straddle_order(static_cast<Real*>(nullptr), shift[l]);
    }
  }
  // The twiddles of input a >= 1 for lower column l of column group
  // `index` (k / L), whose upper group starts at `group`.
  template <bool Aligned>
  [[gnu::always_inline]] V twiddle(const Real* group, int64_t index, int32_t l, int32_t a) const {
    const Real* at = group + (Aligned ? l * step : quotient[l] * group_values) + 2 * L * (a - 1);
    const V first = simd::load<V>(at);
    if (Aligned || shift[l] == 0) return first;
    // Past the table's last group are only lanes of columns beyond the
    // level, which are never stored: they take any values.
    const bool last_group = index + quotient[l] + 1 >= groups;
    const V second = last_group ? first : simd::load<V>(at + group_values);
    return straddle(first, order[l], second);
  }
};

// The pair over `blocks` upper blocks: lower level `lower` (radix C, rest
// r), upper level `upper` (radix A, rest C r), from src to dst (equal or
// apart). Aligned: r is a multiple of the lanes.
template <class Real, int32_t A, int32_t C, bool Forward, bool Aligned>
void stage_pair_body(const Real* src, Real* dst, const pf_factor& lower, const pf_factor& upper,
                     int32_t blocks) {
  using ops = wide_stage::vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  const int64_t r = lower.rest;
  const int64_t upper_rest = int64_t{C} * r;
  const int64_t block_size = int64_t{A} * upper_rest;
  const auto* lower_table = static_cast<const Real*>(lower.twiddles);
  const auto* upper_table = static_cast<const Real*>(upper.twiddles);
  const upper_columns<Real, A, C> columns(r);
  const Real* upper_group = upper_table;
  int64_t group_index = 0;  // k / L
  const Real* lower_group = lower_table;
  for (int64_t k = 0; k < r; k += L, lower_group += 2 * L * (C - 1),
               upper_group += columns.group_values, ++group_index) {
    const auto mask = wide_stage::lane_mask<Real>(r - k < L ? r - k : L);
    V re_dup[C], im_signed[C];
    wide_stage::split_twiddles<Real, C>(lower_group, re_dup, im_signed);
    for (int64_t u = 0; u < blocks; ++u) {
      const Real* in = src + 2 * (u * block_size + k);
      Real* out = dst + 2 * (u * block_size + k);
      V y[A][C];
      lower_butterflies<Real, A, C, Forward>(in, r, upper_rest, mask, re_dup, im_signed, y);
#pragma GCC unroll 16
      for (int32_t l = 0; l < C; ++l) {
        V z[A];
        z[0] = y[0][l];
#pragma GCC unroll 16
        for (int32_t a = 1; a < A; ++a) {
          const V t = columns.template twiddle<Aligned>(upper_group, group_index, l, a);
          z[a] = Forward ? simd::cmul(y[a][l], t) : simd::cmul_conj(y[a][l], t);
        }
        wide_stage::butterfly<Real, A, Forward, true>(z, [&](int32_t m, V v) {
          ops::store(out + 2 * (l * r + m * upper_rest), v, mask);
        });
      }
    }
  }
}

template <class Real, int32_t A, int32_t C, bool Forward>
void stage_pair(const Real* src, Real* dst, const pf_factor& lower, const pf_factor& upper,
                int32_t blocks) {
  if (lower.rest % wide_stage::lanes<Real> == 0)
    stage_pair_body<Real, A, C, Forward, true>(src, dst, lower, upper, blocks);
  else
    stage_pair_body<Real, A, C, Forward, false>(src, dst, lower, upper, blocks);
}

// The pair over many upper blocks (two levels below the outermost): the
// upper twiddles of a lower column group depend on the columns only, so
// they are put together (straddle) and split once for all blocks into a
// table on the stack, from which the products read them; the lower ones
// are split once as in stage_pair_body. Same products and butterflies on
// the same values: the outputs keep their bits.
template <class Real, int32_t A, int32_t C, bool Forward>
void level_pair(const Real* src, Real* dst, const pf_factor& lower, const pf_factor& upper,
                int32_t blocks) {
  using ops = wide_stage::vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  const int64_t r = lower.rest;
  const int64_t upper_rest = int64_t{C} * r;
  const int64_t block_size = int64_t{A} * upper_rest;
  const auto* lower_table = static_cast<const Real*>(lower.twiddles);
  const auto* upper_table = static_cast<const Real*>(upper.twiddles);
  const upper_columns<Real, A, C> columns(r);
  const Real* upper_group = upper_table;
  int64_t group_index = 0;  // k / L
  for (int64_t k = 0; k < r; k += L, upper_group += columns.group_values, ++group_index) {
    const auto mask = wide_stage::lane_mask<Real>(r - k < L ? r - k : L);
    V re_dup[C], im_signed[C];
    wide_stage::split_twiddles<Real, C>(lower_table + 2 * int64_t{L} * (C - 1) * (k / L), re_dup,
                                        im_signed);
    V up_re[C][A], up_im[C][A];
#pragma GCC unroll 16
    for (int32_t l = 0; l < C; ++l) {
#pragma GCC unroll 16
      for (int32_t a = 1; a < A; ++a) {
        const V t = columns.template twiddle<false>(upper_group, group_index, l, a);
        up_re[l][a] = simd::dup_real(t);
        up_im[l][a] = simd::flip_signs(simd::dup_imag(t), simd::real_sign_mask(t));
      }
    }
    for (int64_t u = 0; u < blocks; ++u) {
      const Real* in = src + 2 * (u * block_size + k);
      Real* out = dst + 2 * (u * block_size + k);
      V y[A][C];
      lower_butterflies<Real, A, C, Forward>(in, r, upper_rest, mask, re_dup, im_signed, y);
#pragma GCC unroll 16
      for (int32_t l = 0; l < C; ++l) {
        V z[A];
        z[0] = y[0][l];
#pragma GCC unroll 16
        for (int32_t a = 1; a < A; ++a)
          z[a] = Forward ? simd::cmul_twiddle(y[a][l], up_re[l][a], up_im[l][a])
                         : simd::cmul_twiddle_conj(y[a][l], up_re[l][a], up_im[l][a]);
        wide_stage::butterfly<Real, A, Forward, true>(z, [&](int32_t m, V v) {
          ops::store(out + 2 * (l * r + m * upper_rest), v, mask);
        });
      }
    }
  }
}

// The (upper radix, lower radix) pairs of two levels below the outermost
// that run as one pass, over all the upper level's blocks: in double
// precision (2400 points 3-4 % faster, 6000 and 12000 1-3 %); single
// precision, whose passes move half the bytes, measured level.
// Taken from this many upper blocks on: the upper twiddles, put together
// once a column group, paid at 1440 and 2400 points (eight blocks), not at
// 1200 (four, level).
template <class Real, bool Forward>
constexpr stage_pair_fn<Real>* level_pair_kernel(int32_t a, int32_t c, int32_t upper_blocks) {
  if (upper_blocks < 8) return nullptr;
  if constexpr (sizeof(Real) == 8) {
    if (a == 3 && c == 5) return level_pair<Real, 3, 5, Forward>;
    if (a == 4 && c == 3) return level_pair<Real, 4, 3, Forward>;
    if (a == 3 && c == 3) return level_pair<Real, 3, 3, Forward>;
  }
  return nullptr;
}

// The (upper radix, lower radix) pairs that run as one pass.
template <class Real, bool Forward>
constexpr stage_pair_fn<Real>* stage_pair_kernel(int32_t a, int32_t c) {
  if (a == 4 && c == 4) return stage_pair<Real, 4, 4, Forward>;
  if (a == 2 && c == 4) return stage_pair<Real, 2, 4, Forward>;
  return nullptr;
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
