// Twiddled stages of the 512-bit builds' prime-factor engines on whole
// vectors of butterflies: one 512-bit vector holds the interleaved values of
// `lanes` consecutive butterflies (8 single, 4 double) for one input, so the
// m inputs of a group are m loads at stride r, its twiddles m - 1 loads from
// the grouped table, and a last group of fewer butterflies takes masked
// loads and stores. Radices 2 to 8 take the generator's straight-line
// butterflies (wide_butterfly family); the others a loop on symmetric pairs
// of inputs: with a_j = y_j + y_(m-j) and b_j = y_j - y_(m-j),
//   out_l = y_0 + sum_j cos_jl a_j + i sum_j sin_jl b_j, out_(m-l) the same
// with the second sum subtracted, plus (-1)^l y_(m/2) for an even radix.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_STAGE_H
#define NXR_DFT_PRIMEFACTOR_WIDE_STAGE_H

#include <immintrin.h>

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/wide_reference.h"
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

// The butterfly of a radix without a generated form, on symmetric pairs.
template <class Real, int32_t M, bool Forward, class V, class Store>
inline void general_butterfly(const V* y, Store& store) {
  constexpr int32_t h = (M - 1) / 2;
  constexpr bool even = M % 2 == 0;
  const auto& roots = wide_reference::fixed_roots<Real>();
  V a[h + 1], ib[h + 1];
  V sum = y[0];
  for (int32_t j = 1; j <= h; ++j) {
    a[j] = simd::add(y[j], y[M - j]);
    ib[j] = simd::mul_by_i(simd::sub(y[j], y[M - j]));
    sum = simd::add(sum, a[j]);
  }
  if constexpr (even) sum = simd::add(sum, y[M / 2]);
  store(0, sum);
  for (int32_t l = 1; l <= h; ++l) {
    V p = y[0];
    if constexpr (even) p = l % 2 == 0 ? simd::add(p, y[M / 2]) : simd::sub(p, y[M / 2]);
    V q = simd::splat<V>(Real{0});
    int32_t e = 0;
    for (int32_t j = 1; j <= h; ++j) {
      e += l;
      if (e >= M) e -= M;
      const Real s = Forward ? roots.im[M][e] : -roots.im[M][e];
      p = simd::mul_add(simd::splat<V>(roots.re[M][e]), a[j], p);
      q = simd::mul_add(simd::splat<V>(s), ib[j], q);
    }
    store(l, simd::add(p, q));
    store(M - l, simd::sub(p, q));
  }
  if constexpr (even) {
    V p = y[0];
    for (int32_t j = 1; j <= h; ++j) p = j % 2 == 0 ? simd::add(p, a[j]) : simd::sub(p, a[j]);
    p = (M / 2) % 2 == 0 ? simd::add(p, y[M / 2]) : simd::sub(p, y[M / 2]);
    store(M / 2, p);
  }
}

// The butterfly on y[0 .. M) (M vectors), output l to store(l, vector):
// the generated straight-line form where the radix has one, else the
// general loop above.
template <class Real, int32_t M, bool Forward, class V, class Store>
inline void butterfly(const V* y, Store store) {
  if constexpr (sizeof(Real) == 4 && wide_butterfly_32f::has_radix(M)) {
    wide_butterfly_32f::run<M, Forward>(y, store);
  } else if constexpr (sizeof(Real) == 8 && wide_butterfly_64f::has_radix(M)) {
    wide_butterfly_64f::run<M, Forward>(y, store);
  } else {
    general_butterfly<Real, M, Forward>(y, store);
  }
}

template <class Real>
inline constexpr int32_t lanes = 64 / (2 * static_cast<int32_t>(sizeof(Real)));

// Mask of the first `count` complex lanes.
template <class Real>
inline typename vector_of<Real>::mask lane_mask(int64_t count) {
  return static_cast<typename vector_of<Real>::mask>((uint32_t{1} << (2 * count)) - 1);
}

template <class Real, int32_t M, bool Forward>
void stage(const Real* src, Real* dst, int32_t r, int32_t blocks, const void* twiddles) {
  using ops = vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = lanes<Real>;
  const auto* tw = static_cast<const Real*>(twiddles);
  const int64_t size = int64_t{M} * r;
  for (int64_t b = 0; b < blocks; ++b) {
    const Real* in = src + 2 * b * size;
    Real* out = dst + 2 * b * size;
    for (int64_t k = 0; k < r; k += L) {
      const auto mask = lane_mask<Real>(r - k < L ? r - k : L);
      const Real* group = tw + 2 * int64_t{L} * (M - 1) * (k / L);
      V y[M];
      y[0] = ops::load(in + 2 * k, mask);
      for (int32_t j = 1; j < M; ++j) {
        const V x = ops::load(in + 2 * (k + j * int64_t{r}), mask);
        const V t = simd::load<V>(group + 2 * L * (j - 1));
        y[j] = Forward ? simd::cmul(x, t) : simd::cmul_conj(x, t);
      }
      butterfly<Real, M, Forward>(y, [&](int32_t l, V v) {
        ops::store(out + 2 * (k + l * int64_t{r}), v, mask);
      });
    }
  }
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

// Leaf: `lanes` consecutive transforms t of one block at once, their
// inputs gathered at a step of `stride` and their outputs scattered at a
// step of M.
template <class Real, int32_t M, bool Forward>
void leaf(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
          const int32_t* idx) {
  using ops = vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = lanes<Real>;
  const int64_t step = int64_t{stride} * count;
  const __m256i in_offsets = lane_offsets(static_cast<Real*>(nullptr), stride);
  const __m256i out_offsets = lane_offsets(static_cast<Real*>(nullptr), M);
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; t += L) {
      const int64_t left = count - t < L ? count - t : L;
      // One mask bit per 8-byte unit: a float complex value is one unit, a
      // double one two.
      const auto units = static_cast<__mmask8>(sizeof(Real) == 4 ? (1u << left) - 1
                                                                 : (1u << (2 * left)) - 1);
      const Real* x = src + 2 * (idx[b] + t * stride);
      V y[M];
      for (int32_t j = 0; j < M; ++j) {
        const __m512d v =
            _mm512_mask_i32gather_pd(_mm512_setzero_pd(), units, in_offsets, x + 2 * j * step, 8);
        if constexpr (sizeof(Real) == 4)
          y[j] = _mm512_castpd_ps(v);
        else
          y[j] = v;
      }
      Real* out = dst + 2 * (b * count + t) * M;
      butterfly<Real, M, Forward>(y, [&](int32_t l, V v) {
        if constexpr (sizeof(Real) == 4)
          _mm512_mask_i32scatter_pd(out + 2 * l, units, out_offsets, _mm512_castps_pd(v), 8);
        else
          _mm512_mask_i32scatter_pd(out + 2 * l, units, out_offsets, v, 8);
      });
    }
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
    butterfly<Real, M, Forward>(y, [&](int32_t l, V v) {
      store_split(dst_re + k + l * int64_t{r}, dst_im + k + l * int64_t{r}, v, left);
    });
  }
}

// Split leaf: the real and imaginary parts gathered apart and interleaved.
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

template <class Real, int32_t M, bool Forward>
void split_leaf(const Real* src_re, const Real* src_im, int32_t stride, Real* dst, int32_t count,
                int32_t blocks, const int32_t* idx) {
  using V = typename vector_of<Real>::type;
  constexpr int32_t L = lanes<Real>;
  const int64_t step = int64_t{stride} * count;
  const __m256i in_offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                _mm256_set1_epi32(stride));
  const __m256i out_offsets = lane_offsets(static_cast<Real*>(nullptr), M);
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; t += L) {
      const int64_t left = count - t < L ? count - t : L;
      const auto units = static_cast<__mmask8>(sizeof(Real) == 4 ? (1u << left) - 1
                                                                 : (1u << (2 * left)) - 1);
      const int64_t at = idx[b] + t * stride;
      V y[M];
      for (int32_t j = 0; j < M; ++j)
        y[j] = gather_split(src_re + at + j * step, src_im + at + j * step, in_offsets, left);
      Real* out = dst + 2 * (b * count + t) * M;
      butterfly<Real, M, Forward>(y, [&](int32_t l, V v) {
        if constexpr (sizeof(Real) == 4)
          _mm512_mask_i32scatter_pd(out + 2 * l, units, out_offsets, _mm512_castps_pd(v), 8);
        else
          _mm512_mask_i32scatter_pd(out + 2 * l, units, out_offsets, v, 8);
      });
    }
}

}  // namespace wide_stage
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
