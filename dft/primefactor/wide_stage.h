// Twiddled stages of the 512-bit builds' prime-factor engines, and what
// they share with the leaf stages (wide_leaf.h), on whole vectors of
// butterflies: one 512-bit vector holds the interleaved values of
// `lanes` consecutive butterflies (8 single, 4 double) for one input, so the
// m inputs of a group are m loads at stride r, its twiddles m - 1 loads from
// the grouped table, and a last group of fewer butterflies takes masked
// loads and stores. Every radix 2 to 16 takes the generator's
// straight-line butterfly (wide_butterfly family).
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_STAGE_H
#define NXR_DFT_PRIMEFACTOR_WIDE_STAGE_H

#include <cstdint>

#include "common/build_tag.h"
// The intrinsics come through simd.h, which quiets their headers' warnings.
#include "common/simd.h"
#include "dft/primefactor/wide_narrow_lanes.h"
#include "primefactor/wide_butterfly_32f_butterflies.h"
#include "primefactor/wide_butterfly_64f_butterflies.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide_stage {

template <class Real>
struct vector_of;
template <>
struct vector_of<float> {
  using type = simd::f32x16;
  using mask = __mmask16;
  static type load(const float* p, mask m) { return _mm512_maskz_loadu_ps(m, p); }
  static void store(float* p, type v, mask m) { _mm512_mask_storeu_ps(p, m, v); }
};
template <>
struct vector_of<double> {
  using type = simd::f64x8;
  using mask = __mmask8;
  static type load(const double* p, mask m) { return _mm512_maskz_loadu_pd(m, p); }
  static void store(double* p, type v, mask m) { _mm512_mask_storeu_pd(p, m, v); }
};

// The butterfly on y[0 .. M) (M vectors), output l to store(l, vector): the
// generator's straight-line form of the leaf stages, or of the twiddled
// stages where a radix has one of its own.
template <class Real, int32_t M, bool Forward, bool Twiddled = false, class V, class Store>
[[gnu::always_inline]] inline void butterfly(const V* y, Store store) {
  static_assert(wide_butterfly_32f::has_radix(M) && wide_butterfly_64f::has_radix(M),
                "every radix of the wide stage kernels has a generated butterfly");
  if constexpr (sizeof(Real) == 4) {
    if constexpr (Twiddled)
      wide_butterfly_32f::run_twiddled<M, Forward>(y, store);
    else
      wide_butterfly_32f::run<M, Forward>(y, store);
  } else {
    if constexpr (Twiddled)
      wide_butterfly_64f::run_twiddled<M, Forward>(y, store);
    else
      wide_butterfly_64f::run<M, Forward>(y, store);
  }
}

template <class Real>
inline constexpr int32_t lanes = 64 / (2 * static_cast<int32_t>(sizeof(Real)));

// Mask of the first `count` complex lanes.
template <class Real>
inline typename vector_of<Real>::mask lane_mask(int64_t count) {
  return static_cast<typename vector_of<Real>::mask>((uint32_t{1} << (2 * count)) - 1);
}

// One lane group of one block: input j from in + j in_row, multiplied by
// its twiddle for j >= 1 (twiddled(j, x)), output l to out + l r. All
// inputs are loaded before the first store, so in may equal out.
// WholeRows: the input rows are padded to whole vectors and read with plain
// loads.
template <class Real, int32_t M, bool Forward, bool WholeRows, class Twiddled>
[[gnu::always_inline]] inline void twiddled_group(const Real* in, int64_t in_row, Real* out,
                                                  int64_t r, typename vector_of<Real>::mask mask,
                                                  Twiddled twiddled) {
  using ops = vector_of<Real>;
  using V = typename ops::type;
  const auto fetch = [&](const Real* p) { return WholeRows ? simd::load<V>(p) : ops::load(p, mask); };
  V y[M];
  y[0] = fetch(in);
#pragma GCC unroll 16
  for (int32_t j = 1; j < M; ++j) y[j] = twiddled(j, fetch(in + 2 * j * in_row));
  butterfly<Real, M, Forward, true>(y, [&](int32_t l, V v) { ops::store(out + 2 * l * r, v, mask); });
}

// The group with twiddles split once for several blocks (re_dup[j],
// im_signed[j]).
template <class Real, int32_t M, bool Forward, bool WholeRows = false, class V>
[[gnu::always_inline]] inline void stage_group(const Real* in, int64_t in_row, Real* out,
                                               int64_t r, typename vector_of<Real>::mask mask,
                                               const V* re_dup, const V* im_signed) {
  twiddled_group<Real, M, Forward, WholeRows>(in, in_row, out, r, mask, [&](int32_t j, V x) {
    return Forward ? simd::cmul_twiddle(x, re_dup[j], im_signed[j])
                   : simd::cmul_twiddle_conj(x, re_dup[j], im_signed[j]);
  });
}

// The group of a stage of one block: each twiddle vector is split where it
// is used (simd::cmul makes the same split twiddles as split_twiddles, so
// the bits are those of the many-block form), which keeps the M - 1 split
// pairs out of registers the butterfly needs.
template <class Real, int32_t M, bool Forward, bool WholeRows = false>
[[gnu::always_inline]] inline void single_block_group(const Real* in, int64_t in_row, Real* out,
                                                      int64_t r,
                                                      typename vector_of<Real>::mask mask,
                                                      const Real* group) {
  using V = typename vector_of<Real>::type;
  constexpr int32_t L = lanes<Real>;
  twiddled_group<Real, M, Forward, WholeRows>(in, in_row, out, r, mask, [&](int32_t j, V x) {
    const V t = simd::load<V>(group + 2 * L * (j - 1));
    return Forward ? simd::cmul(x, t) : simd::cmul_conj(x, t);
  });
}


// A group's twiddles split for the products: duplicated real parts, and
// duplicated imaginary parts with the real lanes' signs flipped (the form
// simd::cmul makes of a twiddle vector, so every path gives its bits).
template <class Real, int32_t M, class V>
[[gnu::always_inline]] inline void split_twiddles(const Real* group, V* re_dup, V* im_signed) {
  constexpr int32_t L = lanes<Real>;
#pragma GCC unroll 16
  for (int32_t j = 1; j < M; ++j) {
    const V t = simd::load<V>(group + 2 * L * (j - 1));
    re_dup[j] = simd::dup_real(t);
    im_signed[j] = simd::flip_signs(simd::dup_imag(t), simd::real_sign_mask(t));
  }
}

// The last lane group of a twiddled stage when it holds one or two
// butterflies (count), for every block: input j of butterfly k at
// in + j in_pitch, output l at out + l r, blocks in_size and out_size
// apart; `group` the table's twiddle group of these butterflies. The
// twiddles are split once for all blocks as split_twiddles splits them.
// Out of line: one copy per count serves the stage's paths.
template <class Real, int32_t M, int32_t Count, bool Forward>
[[gnu::noinline]] void stage_tail(const Real* in, int64_t in_pitch, Real* out, int64_t r,
                                  int64_t blocks, int64_t in_size, int64_t out_size,
                                  const Real* group) {
  using W = wide_narrow::vector_t<Real, Count>;
  constexpr int32_t L = lanes<Real>;
  W re_dup[M], im_signed[M];
#pragma GCC unroll 16
  for (int32_t j = 1; j < M; ++j) {
    const W t = wide_narrow::load<Real, Count>(group + 2 * L * (j - 1));
    re_dup[j] = simd::dup_real(t);
    im_signed[j] = simd::flip_signs(simd::dup_imag(t), simd::real_sign_mask(t));
  }
  for (int64_t b = 0; b < blocks; ++b) {
    const Real* from = in + 2 * b * in_size;
    Real* to = out + 2 * b * out_size;
    W y[M];
    y[0] = wide_narrow::load<Real, Count>(from);
#pragma GCC unroll 16
    for (int32_t j = 1; j < M; ++j) {
      const W x = wide_narrow::load<Real, Count>(from + 2 * j * in_pitch);
      y[j] = Forward ? simd::cmul_twiddle(x, re_dup[j], im_signed[j])
                     : simd::cmul_twiddle_conj(x, re_dup[j], im_signed[j]);
    }
    butterfly<Real, M, Forward, true>(
        y, [&](int32_t l, W v) { wide_narrow::store<Real, Count>(to + 2 * l * r, v); });
  }
}

// The same group with its inputs in the low lanes of 512-bit registers
// (input j from input(j)), for the transforms in registers.
template <class Real, int32_t M, int32_t Count, bool Forward, class Input>
[[gnu::always_inline]] inline void registers_tail(Input input, Real* out, int64_t r,
                                                  const Real* group) {
  using W = wide_narrow::vector_t<Real, Count>;
  constexpr int32_t L = lanes<Real>;
  W y[M];
  y[0] = wide_narrow::low_part<W>(input(0));
#pragma GCC unroll 16
  for (int32_t j = 1; j < M; ++j) {
    const W t = wide_narrow::load<Real, Count>(group + 2 * L * (j - 1));
    const W x = wide_narrow::low_part<W>(input(j));
    y[j] = Forward ? simd::cmul(x, t) : simd::cmul_conj(x, t);
  }
  butterfly<Real, M, Forward, true>(
      y, [&](int32_t l, W v) { wide_narrow::store<Real, Count>(out + 2 * l * r, v); });
}

// Twiddled stage over input rows in_pitch apart (r, or whole_rows(r) for a
// padded leaf's rows): one block runs its lane groups in turn, splitting
// each twiddle where it is used (the split pairs held across the butterfly
// spilled: in double precision radix 10 at 60 points, about a sixth of the
// transform; in single precision split where used made 60, 70 and 240
// points about a tenth faster); several blocks take
// the lane groups outside and the blocks inside, so that each group's
// twiddles are loaded and split once for all blocks.
template <class Real, int32_t M, bool Forward, bool WholeRows>
[[gnu::always_inline]] inline void stage_rows_body(const Real* src, int64_t in_pitch, Real* dst,
                                                   int32_t r, int32_t blocks,
                                                   const void* twiddles) {
  using V = typename vector_of<Real>::type;
  constexpr int32_t L = lanes<Real>;
  const auto* tw = static_cast<const Real*>(twiddles);
  const int64_t in_size = M * in_pitch, out_size = int64_t{M} * r;
  // A last group of one or two butterflies takes stage_tail.
  const int64_t tail = r % L;
  const int64_t grouped = tail == 1 || tail == 2 ? r - tail : r;
  if (blocks == 1) {
    for (int64_t k = 0; k < grouped; k += L)
      single_block_group<Real, M, Forward, WholeRows>(src + 2 * k, in_pitch, dst + 2 * k, r,
                                                      lane_mask<Real>(r - k < L ? r - k : L),
                                                      tw + 2 * int64_t{L} * (M - 1) * (k / L));
  } else {
    for (int64_t k = 0; k < grouped; k += L) {
      const auto mask = lane_mask<Real>(r - k < L ? r - k : L);
      V re_dup[M], im_signed[M];
      split_twiddles<Real, M>(tw + 2 * int64_t{L} * (M - 1) * (k / L), re_dup, im_signed);
      for (int64_t b = 0; b < blocks; ++b)
        stage_group<Real, M, Forward, WholeRows>(src + 2 * (b * in_size + k), in_pitch,
                                                 dst + 2 * (b * out_size + k), r, mask, re_dup,
                                                 im_signed);
    }
  }
  if (grouped == r) return;
  const Real* group = tw + 2 * int64_t{L} * (M - 1) * (grouped / L);
  if (tail == 1)
    stage_tail<Real, M, 1, Forward>(src + 2 * grouped, in_pitch, dst + 2 * grouped, r, blocks,
                                    in_size, out_size, group);
  else
    stage_tail<Real, M, 2, Forward>(src + 2 * grouped, in_pitch, dst + 2 * grouped, r, blocks,
                                    in_size, out_size, group);
}

template <class Real, int32_t M, bool Forward, bool WholeRows>
void stage_rows(const Real* src, int64_t in_pitch, Real* dst, int32_t r, int32_t blocks,
                const void* twiddles) {
  stage_rows_body<Real, M, Forward, WholeRows>(src, in_pitch, dst, r, blocks, twiddles);
}

// Each stage kernel is the only caller of its loop, which is inlined into
// it up to this radix (a call layer less per stage); the larger
// butterflies keep a loop of their own, where inlined they spilled more.
inline constexpr int32_t inlined_stage_radix = 10;

template <class Real, int32_t M, bool Forward, bool WholeRows>
[[gnu::always_inline]] inline void run_stage_rows(const Real* src, int64_t in_pitch, Real* dst,
                                                  int32_t r, int32_t blocks,
                                                  const void* twiddles) {
  if constexpr (M <= inlined_stage_radix)
    stage_rows_body<Real, M, Forward, WholeRows>(src, in_pitch, dst, r, blocks, twiddles);
  else
    stage_rows<Real, M, Forward, WholeRows>(src, in_pitch, dst, r, blocks, twiddles);
}

template <class Real, int32_t M, bool Forward>
void stage(const Real* src, Real* dst, int32_t r, int32_t blocks, const void* twiddles) {
  run_stage_rows<Real, M, Forward, false>(src, r, dst, r, blocks, twiddles);
}

// Rows padded to whole vectors: what a leaf writes for the stage above it
// when its rows (of r < whole vectors) would otherwise leave in masked
// stores. A masked store does not forward to a later load of the same
// bytes, nor does a plain store to a masked load or to one straddling it:
// each such load waits until the store has left the pipeline, which
// serialised the leaf and the stage at small lengths. Plain stores of
// whole padded rows and plain loads of the same vectors forward.
template <class Real>
constexpr int64_t whole_rows(int64_t r) {
  return (r + lanes<Real> - 1) / lanes<Real> * lanes<Real>;
}

// The twiddled stage reading rows padded to whole_rows(r), zero past r (the
// padded leaf's rows), from a buffer apart from dst; dst as the stage
// above. The padding lanes meet the table's zero twiddles and are never
// stored, so each output is the plain stage's bit for bit.
template <class Real, int32_t M, bool Forward>
void stage_from_whole_rows(const Real* src, Real* dst, int32_t r, int32_t blocks,
                           const void* twiddles) {
  run_stage_rows<Real, M, Forward, true>(src, whole_rows<Real>(r), dst, r, blocks, twiddles);
}

// Complex lanes at a step of `step` complex values: gather and scatter
// offsets (in 8-byte units) of one vector.
inline __m256i lane_offsets(float*, int64_t step) {
  return _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                            _mm256_set1_epi32(static_cast<int32_t>(step)));
}
inline __m256i lane_offsets(double*, int64_t step) {
  const __m256i lane = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  return _mm256_add_epi32(_mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(2 * step))),
                          _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1));
}

// Split data: the real parts of a vector's lanes to re, the imaginary
// parts to im, `count` lanes.
inline void store_split(float* re, float* im, simd::f32x16 v, int64_t count) {
  const __m512i order = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  const __m512 parted = _mm512_permutexvar_ps(order, v);
  const auto mask = static_cast<__mmask16>((1u << count) - 1);
  _mm512_mask_storeu_ps(re, mask, parted);
  _mm512_mask_storeu_ps(im, mask, _mm512_shuffle_f32x4(parted, parted, 0xEE));
}
inline void store_split(double* re, double* im, simd::f64x8 v, int64_t count) {
  const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
  const __m512d parted = _mm512_permutexvar_pd(order, v);
  const auto mask = static_cast<__mmask8>((1u << count) - 1);
  _mm512_mask_storeu_pd(re, mask, parted);
  _mm512_mask_storeu_pd(im, mask, _mm512_shuffle_f64x2(parted, parted, 0xEE));
}

// Split outermost stage: one sub-problem, interleaved stage data in,
// natural-order split output.
template <class Real, int32_t M, bool Forward>
void split_outer(const Real* src, Real* dst_re, Real* dst_im, int32_t r, const void* twiddles) {
  using ops = vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = lanes<Real>;
  const auto* tw = static_cast<const Real*>(twiddles);
  for (int64_t k = 0; k < r; k += L) {
    const int64_t left = r - k < L ? r - k : L;
    const auto mask = lane_mask<Real>(left);
    const Real* group = tw + 2 * int64_t{L} * (M - 1) * (k / L);
    V y[M];
    y[0] = ops::load(src + 2 * k, mask);
    for (int32_t j = 1; j < M; ++j) {
      const V x = ops::load(src + 2 * (k + j * int64_t{r}), mask);
      const V t = simd::load<V>(group + 2 * L * (j - 1));
      y[j] = Forward ? simd::cmul(x, t) : simd::cmul_conj(x, t);
    }
    butterfly<Real, M, Forward, true>(y, [&](int32_t l, V v) {
      store_split(dst_re + k + l * int64_t{r}, dst_im + k + l * int64_t{r}, v, left);
    });
  }
}

// The real and imaginary parts of `count` lanes gathered apart and
// interleaved.
inline simd::f32x16 gather_split(const float* re, const float* im, __m256i offsets, int64_t count) {
  const __m256i lanes_on = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(count)),
                                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256 zero = _mm256_setzero_ps();
  const __m256 r = _mm256_mask_i32gather_ps(zero, re, offsets, _mm256_castsi256_ps(lanes_on), 4);
  const __m256 i = _mm256_mask_i32gather_ps(zero, im, offsets, _mm256_castsi256_ps(lanes_on), 4);
  const __m512i order = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  return _mm512_permutex2var_ps(_mm512_castps256_ps512(r), order, _mm512_castps256_ps512(i));
}
inline simd::f64x8 gather_split(const double* re, const double* im, __m256i offsets,
                                int64_t count) {
  const __m128i index = _mm256_castsi256_si128(offsets);
  const __m256i lanes_on = _mm256_cmpgt_epi64(_mm256_set1_epi64x(count),
                                              _mm256_setr_epi64x(0, 1, 2, 3));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d r = _mm256_mask_i32gather_pd(zero, re, index, _mm256_castsi256_pd(lanes_on), 8);
  const __m256d i = _mm256_mask_i32gather_pd(zero, im, index, _mm256_castsi256_pd(lanes_on), 8);
  const __m512i order = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
  return _mm512_permutex2var_pd(_mm512_castpd256_pd512(r), order, _mm512_castpd256_pd512(i));
}

}  // namespace wide_stage
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
