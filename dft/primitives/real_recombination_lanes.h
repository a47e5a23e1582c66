// The even-length real recombination passes of every build, both
// precisions: the pairs (k, half - k) a whole vector of k at a time, the
// mirrored side loaded and stored in reversed lane order. Every lane runs
// the scalar pass's operations in the scalar pass's order, fused steps
// included, so the vectors give its bits; the scalar loop finishes the
// pairs from the returned k on (the blocks near the middle, where the two
// sides would overlap). Only the lane moves differ between the widths.
#ifndef NXR_DFT_PRIMITIVES_REAL_RECOMBINATION_LANES_H
#define NXR_DFT_PRIMITIVES_REAL_RECOMBINATION_LANES_H

#include <climits>
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
// The intrinsics come through simd.h, which quiets their headers' warnings.
#include "common/simd.h"
#include "dft/primitives/real_recombination_split_64f.h"

namespace NXR_BUILD_NS {
namespace recombination_lanes {

template <class Real>
struct lanes;

#if NXR_BUILD_VECTOR_BITS >= 256

// Two complex doubles or four complex floats per vector, with AVX moves
// only (the avx build has no AVX2 permutes): the vectors of the 256-bit
// builds, and the narrower blocks of the 512-bit builds.
//
// The mirrored block is loaded as two 128-bit halves, each into the other
// half of the vector, which also reverses the halves. The complex engine's
// last stage writes the half spectrum just before this pass, often with
// 128-bit stores (the last columns of a rest, one complex double each); a
// whole-vector load over two such stores cannot take their values from the
// store queue and waits for them to reach the cache, while each half load
// lies within one store. The inverse, which reads the caller's spectrum,
// gains as well (the insert from memory replaces a lane-crossing
// permute). Measured on real 60 and 100 (avx2, both precisions and
// directions): 2 to 11 % less time per call.
template <class Real>
struct lanes256;

template <>
struct lanes256<double> {
  using V = simd::f64x4;
  static constexpr int32_t count = 2;
  static V reverse(V v) { return _mm256_permute2f128_pd(v, v, 0x01); }
  static V load_reversed(const double* p) { return simd::load_halves(p + 2, p); }
  static V swap(V v) { return _mm256_permute_pd(v, 0x5); }
  // Real parts from re, imaginary parts from im.
  static V real_imag(V re, V im) { return _mm256_blend_pd(re, im, 0xA); }
  static V difference_sum(V a, V b) { return real_imag(simd::sub(a, b), simd::add(a, b)); }
  // Sign flips by exclusive-or: a subtraction from zero would turn -0 into +0.
  static V negate_real(V v) { return _mm256_xor_pd(v, _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0)); }
  static V negate_imag(V v) { return _mm256_xor_pd(v, _mm256_setr_pd(0.0, -0.0, 0.0, -0.0)); }
  // a + conj(b) and (a_re - b_re, b_im - a_im), each one add-subtract on
  // a negated operand (x - (-y) and x + (-y) are exactly x + y and x - y);
  // d p1 + conj(c) and d p1 + (-c_re, c_im) in one instruction, fused
  // where the build fuses. Each gives the bits of its separate form.
  static V add_conj(V a, V b) { return _mm256_addsub_pd(a, simd::neg(b)); }
  static V mirror_difference(V a, V b) { return _mm256_addsub_pd(negate_imag(a), b); }
#if NXR_BUILD_FUSED_MULTIPLY_ADD
  static V mul_add_conj(V a, V b, V c) { return _mm256_fmsubadd_pd(a, b, c); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm256_fmaddsub_pd(a, b, c); }
#else
  static V mul_add_conj(V a, V b, V c) { return simd::mul_add(a, b, negate_imag(c)); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm256_addsub_pd(simd::mul(a, b), c); }
#endif
  // p0 and p1 of entries j and j + 1, j even: one block of the table,
  // (p0 p0' p1 p1'), each pair broadcast to both halves, then each entry
  // to its own lane.
  static void factors(const double* table, int64_t j, V& p0, V& p1) {
    const auto* block = reinterpret_cast<const __m128d*>(table + 2 * j);
    p0 = _mm256_permute_pd(_mm256_broadcast_pd(block), 0xC);
    p1 = _mm256_permute_pd(_mm256_broadcast_pd(block + 1), 0xC);
  }
};

template <>
struct lanes256<float> {
  using V = simd::f32x8;
  static constexpr int32_t count = 4;
  static V reverse(V v) {
    return _mm256_permute_ps(_mm256_permute2f128_ps(v, v, 0x01), _MM_SHUFFLE(1, 0, 3, 2));
  }
  // (Halves swapped by the loads, then the pairs within each half.)
  static V load_reversed(const float* p) {
    return _mm256_permute_ps(_mm256_loadu2_m128(p, p + 4), _MM_SHUFFLE(1, 0, 3, 2));
  }
  static V swap(V v) { return _mm256_permute_ps(v, 0xB1); }
  static V real_imag(V re, V im) { return _mm256_blend_ps(re, im, 0xAA); }
  static V difference_sum(V a, V b) { return real_imag(simd::sub(a, b), simd::add(a, b)); }
  static V negate_real(V v) {
    return _mm256_xor_ps(v, _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f));
  }
  static V negate_imag(V v) {
    return _mm256_xor_ps(v, _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f));
  }
  // The blocks' combined steps (see lanes<double>).
  static V add_conj(V a, V b) { return _mm256_addsub_ps(a, simd::neg(b)); }
  static V mirror_difference(V a, V b) { return _mm256_addsub_ps(negate_imag(a), b); }
#if NXR_BUILD_FUSED_MULTIPLY_ADD
  static V mul_add_conj(V a, V b, V c) { return _mm256_fmsubadd_ps(a, b, c); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm256_fmaddsub_ps(a, b, c); }
#else
  static V mul_add_conj(V a, V b, V c) { return simd::mul_add(a, b, negate_imag(c)); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm256_addsub_ps(simd::mul(a, b), c); }
#endif
  // p0 and p1 of entries j .. j + 3: the table's pairs (p0 p1).
  static void factors(const float* table, int64_t j, V& p0, V& p1) {
    const V raw = _mm256_loadu_ps(table + 2 * j);
    p0 = _mm256_moveldup_ps(raw);
    p1 = _mm256_movehdup_ps(raw);
  }
};

#endif

#if NXR_BUILD_VECTOR_BITS == 512

template <>
struct lanes<double> {
  using V = simd::f64x8;
  static constexpr int32_t count = 4;
  static V reverse(V v) { return _mm512_shuffle_f64x2(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
  static V load_reversed(const double* p) { return reverse(simd::load<V>(p)); }
  static V swap(V v) { return _mm512_permute_pd(v, 0x55); }
  // Real parts from re, imaginary parts from im.
  static V real_imag(V re, V im) { return _mm512_mask_blend_pd(0xAA, re, im); }
  // Sign flips by exclusive-or (a subtraction from zero would turn -0 into
  // +0), in integer form: the F-only build has no floating-point xor.
  static V flip(V v, long long real, long long imag) {
    const __m512i signs = _mm512_set_epi64(imag, real, imag, real, imag, real, imag, real);
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), signs));
  }
  static V negate_real(V v) { return flip(v, INT64_MIN, 0); }
  static V negate_imag(V v) { return flip(v, 0, INT64_MIN); }
  // p0 and p1 of entries j .. j + 3, j even: the table's blocks of two
  // entries, (p0 p0' p1 p1').
  static void factors(const double* table, int64_t j, V& p0, V& p1) {
    const V raw = _mm512_loadu_pd(table + 2 * j);
    p0 = _mm512_permutexvar_pd(_mm512_setr_epi64(0, 0, 1, 1, 4, 4, 5, 5), raw);
    p1 = _mm512_permutexvar_pd(_mm512_setr_epi64(2, 2, 3, 3, 6, 6, 7, 7), raw);
  }
};

template <>
struct lanes<float> {
  using V = simd::f32x16;
  static constexpr int32_t count = 8;
  static V reverse(V v) {
    return _mm512_castpd_ps(
        _mm512_permutexvar_pd(_mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0), _mm512_castps_pd(v)));
  }
  static V load_reversed(const float* p) { return reverse(simd::load<V>(p)); }
  static V swap(V v) { return _mm512_permute_ps(v, 0xB1); }
  static V real_imag(V re, V im) { return _mm512_mask_blend_ps(0xAAAA, re, im); }
  // Sign flips by exclusive-or, in integer form (see lanes<double>).
  static V flip(V v, long long pair) {
    return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(v), _mm512_set1_epi64(pair)));
  }
  // The real part is the low half of each 64-bit pair.
  static V negate_real(V v) { return flip(v, 0x80000000LL); }
  static V negate_imag(V v) { return flip(v, static_cast<long long>(0x8000000000000000ULL)); }
  // p0 and p1 of entries j .. j + 7: the table's pairs (p0 p1).
  static void factors(const float* table, int64_t j, V& p0, V& p1) {
    const V raw = _mm512_loadu_ps(table + 2 * j);
    p0 = _mm512_moveldup_ps(raw);
    p1 = _mm512_movehdup_ps(raw);
  }
};

#elif NXR_BUILD_VECTOR_BITS == 256

template <>
struct lanes<double> : lanes256<double> {};
template <>
struct lanes<float> : lanes256<float> {};

#else

// One complex double or two complex floats per vector. SSE3 (the builds
// from sv on; -mssse3 implies it) has the alternating subtract-add and the
// duplicating moves; the SSE2 build spells each with an exclusive-or and
// an addition or a shuffle, the same values.
namespace sse {
#ifdef __SSE3__
inline constexpr bool spelt_sub_add = false;
#else
inline constexpr bool spelt_sub_add = true;
#endif
// (a0 - b0, a1 + b1, ...): x - y and x + (-y) are the same operation.
inline simd::f64x2 sub_add(simd::f64x2 a, simd::f64x2 b) {
#ifdef __SSE3__
  return _mm_addsub_pd(a, b);
#else
  return _mm_add_pd(a, _mm_xor_pd(b, _mm_setr_pd(-0.0, 0.0)));
#endif
}
inline simd::f32x4 sub_add(simd::f32x4 a, simd::f32x4 b) {
#ifdef __SSE3__
  return _mm_addsub_ps(a, b);
#else
  return _mm_add_ps(a, _mm_xor_ps(b, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f)));
#endif
}
inline simd::f64x2 broadcast(const double* p) {
#ifdef __SSE3__
  return _mm_loaddup_pd(p);
#else
  return _mm_set1_pd(*p);
#endif
}
// The vector of a precision (a vector type as a template argument would
// lose its attributes).
simd::f64x2 vector_of(double);
simd::f32x4 vector_of(float);
}  // namespace sse

template <class Real>
struct narrow_lanes {
  using V = decltype(sse::vector_of(Real{}));
  static V negate_real(V v) { return simd::flip_signs(v, simd::real_sign_mask(v)); }
  static V negate_imag(V v) { return simd::flip_signs(v, simd::imag_sign_mask(v)); }
  // (a_re - b_re, a_im + b_im): the pass's d in one subtract-add.
  static V difference_sum(V a, V b) { return sse::sub_add(a, b); }
  // a + conj(b) and (a_re - b_re, b_im - a_im) (see the 256-bit lanes).
  static V add_conj(V a, V b) { return simd::add(a, negate_imag(b)); }
  static V mirror_difference(V a, V b) { return sse::sub_add(negate_imag(a), b); }
  static V mul_add_conj(V a, V b, V c) { return simd::add(simd::mul(a, b), negate_imag(c)); }
  static V mul_add_negated_real(V a, V b, V c) { return sse::sub_add(simd::mul(a, b), c); }
};

template <>
struct lanes<double> : narrow_lanes<double> {
  using V = simd::f64x2;
  static constexpr int32_t count = 1;
  static V reverse(V v) { return v; }
  static V load_reversed(const double* p) { return simd::load<V>(p); }
  static V swap(V v) { return simd::swap_pairs(v); }
  // p0 and p1 of entry j, each in both lanes: the table's blocks of two
  // entries, (p0 p0' p1 p1'), entry j at 4 (j / 2) + j % 2 = 2 j - j % 2.
  static void factors(const double* table, int64_t j, V& p0, V& p1) {
    const double* at = table + 2 * j - (j & 1);
    p0 = sse::broadcast(at);
    p1 = sse::broadcast(at + 2);
  }
};

template <>
struct lanes<float> : narrow_lanes<float> {
  using V = simd::f32x4;
  static constexpr int32_t count = 2;
  static V reverse(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)); }
  static V load_reversed(const float* p) { return reverse(simd::load<V>(p)); }
  static V swap(V v) { return simd::swap_pairs(v); }
  // p0 and p1 of entries j and j + 1: the table's pairs (p0 p1).
  static void factors(const float* table, int64_t j, V& p0, V& p1) {
    const V raw = simd::load<V>(table + 2 * j);
#ifdef __SSE3__
    p0 = _mm_moveldup_ps(raw);
    p1 = _mm_movehdup_ps(raw);
#else
    p0 = simd::dup_real(raw);
    p1 = simd::dup_imag(raw);
#endif
  }
};

#endif

#if NXR_BUILD_VECTOR_BITS >= 256
// Two complex floats per vector: where the blocks of four leave two or
// three pairs before the middle (real 60: pairs 13 and 14), two of them
// take one such block instead of the scalar loop, the same operations per
// lane.
struct float_pairs {
  using V = simd::f32x4;
  static constexpr int32_t count = 2;
  static V reverse(V v) { return _mm_permute_ps(v, _MM_SHUFFLE(1, 0, 3, 2)); }
  static V load_reversed(const float* p) { return reverse(simd::load<V>(p)); }
  static V swap(V v) { return _mm_permute_ps(v, 0xB1); }
  static V real_imag(V re, V im) { return _mm_blend_ps(re, im, 0xA); }
  static V difference_sum(V a, V b) { return real_imag(simd::sub(a, b), simd::add(a, b)); }
  static V negate_real(V v) { return _mm_xor_ps(v, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f)); }
  static V negate_imag(V v) { return _mm_xor_ps(v, _mm_setr_ps(0.0f, -0.0f, 0.0f, -0.0f)); }
  // The blocks' combined steps (see lanes<double>).
  static V add_conj(V a, V b) { return _mm_addsub_ps(a, simd::neg(b)); }
  static V mirror_difference(V a, V b) { return _mm_addsub_ps(negate_imag(a), b); }
#if NXR_BUILD_FUSED_MULTIPLY_ADD
  static V mul_add_conj(V a, V b, V c) { return _mm_fmsubadd_ps(a, b, c); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm_fmaddsub_ps(a, b, c); }
#else
  static V mul_add_conj(V a, V b, V c) { return simd::mul_add(a, b, negate_imag(c)); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm_addsub_ps(simd::mul(a, b), c); }
#endif
  static void factors(const float* table, int64_t j, V& p0, V& p1) {
    const V raw = simd::load<V>(table + 2 * j);
    p0 = _mm_moveldup_ps(raw);
    p1 = _mm_movehdup_ps(raw);
  }
};

// One complex double per 128-bit vector: the pair that the blocks of two
// leave before the middle (real 70: pair 17, 144: 35, 384: 95) takes one
// such block instead of the scalar loop, the same operations.
struct double_pair {
  using V = simd::f64x2;
  static constexpr int32_t count = 1;
  static V reverse(V v) { return v; }
  static V load_reversed(const double* p) { return simd::load<V>(p); }
  static V swap(V v) { return _mm_permute_pd(v, 0x1); }
  static V real_imag(V re, V im) { return _mm_blend_pd(re, im, 0x2); }
  static V difference_sum(V a, V b) { return real_imag(simd::sub(a, b), simd::add(a, b)); }
  static V negate_real(V v) { return _mm_xor_pd(v, _mm_setr_pd(-0.0, 0.0)); }
  static V negate_imag(V v) { return _mm_xor_pd(v, _mm_setr_pd(0.0, -0.0)); }
  // The blocks' combined steps (see lanes<double>).
  static V add_conj(V a, V b) { return _mm_addsub_pd(a, simd::neg(b)); }
  static V mirror_difference(V a, V b) { return _mm_addsub_pd(negate_imag(a), b); }
#if NXR_BUILD_FUSED_MULTIPLY_ADD
  static V mul_add_conj(V a, V b, V c) { return _mm_fmsubadd_pd(a, b, c); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm_fmaddsub_pd(a, b, c); }
#else
  static V mul_add_conj(V a, V b, V c) { return simd::mul_add(a, b, negate_imag(c)); }
  static V mul_add_negated_real(V a, V b, V c) { return _mm_addsub_pd(simd::mul(a, b), c); }
#endif
  // p0 and p1 of entry j, each in both lanes: the table's blocks of two
  // entries, (p0 p0' p1 p1').
  static void factors(const double* table, int64_t j, V& p0, V& p1) {
    const double* at = table + 4 * (j / 2) + j % 2;
    p0 = _mm_loaddup_pd(at);
    p1 = _mm_loaddup_pd(at + 2);
  }
};
#endif

// Whether the lane block of O from k and its mirror lie apart: the largest
// k of the block stays below the smallest partner.
template <class O>
inline bool block_apart(int64_t k, int32_t half) {
  return 2 * (k + O::count - 1) < half;
}

// The forward pass's block of O's pairs from k. Entry k - 1 of the table
// belongs to pair k.
template <class O, class Real>
[[gnu::always_inline]] inline void forward_block(Real* data, int32_t half, const Real* table,
                                                 int64_t k) {
  using V = typename O::V;
  Real* a = data + 2 * k;
  Real* b = data + 2 * (half - k - (O::count - 1));
  const V zk = simd::load<V>(a), zm = O::load_reversed(b);
  V p0, p1;
  O::factors(table, k - 1, p0, p1);
  // d = (zk_re - zm_re, zk_im + zm_im); u = (d_re p1 + d_im p0, d_im p1 - d_re p0)
  // with the products d p0 rounded first, as the scalar loop does.
  if constexpr (sizeof(V) == 64) {
    const V d = O::real_imag(simd::sub(zk, zm), simd::add(zk, zm));
    const V u = simd::mul_add(d, p1, O::negate_imag(simd::mul(O::swap(d), p0)));
    simd::store(a, O::real_imag(simd::add(u, zm), simd::sub(u, zm)));
    simd::store(b, O::reverse(O::real_imag(simd::sub(zk, u), simd::sub(u, zk))));
  } else {
    const V d = O::difference_sum(zk, zm);
    const V u = O::mul_add_conj(d, p1, simd::mul(O::swap(d), p0));
    simd::store(a, O::add_conj(u, zm));
    simd::store(b, O::reverse(O::mirror_difference(zk, u)));
  }
}

// The inverse pass's block from src into dst (which may be src).
template <class O, class Real>
[[gnu::always_inline]] inline void inverse_block(const Real* src, Real* dst, int32_t half,
                                                 const Real* table, int64_t k) {
  using V = typename O::V;
  const int64_t mirror = half - k - (O::count - 1);
  const V xk = simd::load<V>(src + 2 * k), xm = O::load_reversed(src + 2 * mirror);
  V p0, p1;
  O::factors(table, k - 1, p0, p1);
  // s = (xk_re + xm_re, xk_im - xm_im), d = (xk_re - xm_re, xk_im + xm_im),
  // v = (d_re p1 - d_im p0, d_im p1 + d_re p0).
  if constexpr (sizeof(V) == 64) {
    const V sum = simd::add(xk, xm), difference = simd::sub(xk, xm);
    const V s = O::real_imag(sum, difference);
    const V d = O::real_imag(difference, sum);
    const V v = simd::mul_add(d, p1, O::negate_real(simd::mul(O::swap(d), p0)));
    simd::store(dst + 2 * k, simd::add(s, v));
    simd::store(dst + 2 * mirror, O::reverse(O::real_imag(simd::sub(s, v), simd::sub(v, s))));
  } else {
    const V s = O::add_conj(xk, xm);
    const V d = O::difference_sum(xk, xm);
    const V v = O::mul_add_negated_real(d, p1, simd::mul(O::swap(d), p0));
    simd::store(dst + 2 * k, simd::add(s, v));
    simd::store(dst + 2 * mirror, O::reverse(O::mirror_difference(s, v)));
  }
}

// Whole blocks of O from k while they fit; the k after them.
template <class O, class Real>
[[gnu::always_inline]] inline int64_t forward_blocks(Real* data, int32_t half, const Real* table,
                                                     int64_t k) {
  for (; block_apart<O>(k, half); k += O::count) forward_block<O>(data, half, table, k);
  return k;
}
template <class O, class Real>
[[gnu::always_inline]] inline int64_t inverse_blocks(const Real* src, Real* dst, int32_t half,
                                                     const Real* table, int64_t k) {
  for (; block_apart<O>(k, half); k += O::count) inverse_block<O>(src, dst, half, table, k);
  return k;
}

// Forward pass over the pairs from k = 1 while whole blocks fit; the k the
// scalar loop goes on from. The 256-bit builds add a float block of two
// pairs or a double block of one, and inline the forward pass into its
// caller, which the compiler had stopped doing: the call cost real 36
// single 8 instructions. (The inverse pass measured fewer instructions
// called.)
#if NXR_BUILD_VECTOR_BITS == 256
template <class Real>
[[gnu::always_inline]] inline int32_t forward(Real* data, int32_t half, const Real* table) {
  using O = lanes<Real>;
  int64_t k = 1;
  for (; block_apart<O>(k, half); k += O::count) forward_block<O>(data, half, table, k);
  if constexpr (sizeof(Real) == 4) {
    if (block_apart<float_pairs>(k, half)) {
      forward_block<float_pairs>(data, half, table, k);
      k += float_pairs::count;
    }
  } else if (block_apart<double_pair>(k, half)) {
    forward_block<double_pair>(data, half, table, k);
    k += double_pair::count;
  }
  return static_cast<int32_t>(k);
}
#elif NXR_BUILD_VECTOR_BITS == 512
// The 512-bit builds follow their whole vectors with one block of each
// narrower width that still fits before the middle, which leaves the
// scalar loop at most one float pair: real 60 single ran six of its
// fourteen pairs there (pairs 9 to 14), double two.
template <class Real>
int32_t forward(Real* data, int32_t half, const Real* table) {
  int64_t k = forward_blocks<lanes<Real>>(data, half, table, 1);
  using Narrower = lanes256<Real>;
  using Narrowest = std::conditional_t<sizeof(Real) == 4, float_pairs, double_pair>;
  if (block_apart<Narrower>(k, half)) {
    forward_block<Narrower>(data, half, table, k);
    k += Narrower::count;
  }
  if (block_apart<Narrowest>(k, half)) {
    forward_block<Narrowest>(data, half, table, k);
    k += Narrowest::count;
  }
  return static_cast<int32_t>(k);
}
#else
// The 128-bit builds inline both passes: each is the whole loop of the
// function that calls it.
// A double vector holds one pair: two pairs a step share one block of the
// table, at places the compiler then knows. Where the subtract-adds are
// spelt out (def) the two pairs run in split form, 3 to 9 % faster
// (real 70 to 6000); with SSE3 the two forms take the same time.
template <class Real>
[[gnu::always_inline]] inline int32_t forward(Real* data, int32_t half, const Real* table) {
  using O = lanes<Real>;
  int64_t k = 1;
  if constexpr (O::count == 1) {
    for (int64_t step = 0; block_apart<O>(2 * step + 2, half); ++step) {
      if constexpr (sse::spelt_sub_add) {
        split64::forward_two(data, half, table, 2 * step + 1);
      } else {
        forward_block<O>(data, half, table, 2 * step + 1);
        forward_block<O>(data, half, table, 2 * step + 2);
      }
      k = 2 * step + 3;
    }
  }
  return static_cast<int32_t>(forward_blocks<O>(data, half, table, k));
}
#endif

// Inverse pass from src into dst (which may be src), as forward. The
// double pass is inlined: with its pair block the compiler would call it.
#if NXR_BUILD_VECTOR_BITS == 256
template <class Real>
int32_t inverse(const Real* src, Real* dst, int32_t half, const Real* table) {
  using O = lanes<Real>;
  int64_t k = 1;
  for (; block_apart<O>(k, half); k += O::count) inverse_block<O>(src, dst, half, table, k);
  if (block_apart<float_pairs>(k, half)) {
    inverse_block<float_pairs>(src, dst, half, table, k);
    k += float_pairs::count;
  }
  return static_cast<int32_t>(k);
}
[[gnu::always_inline]] inline int32_t inverse(const double* src, double* dst, int32_t half,
                                              const double* table) {
  using O = lanes<double>;
  int64_t k = 1;
  for (; block_apart<O>(k, half); k += O::count) inverse_block<O>(src, dst, half, table, k);
  if (block_apart<double_pair>(k, half)) {
    inverse_block<double_pair>(src, dst, half, table, k);
    k += double_pair::count;
  }
  return static_cast<int32_t>(k);
}
#elif NXR_BUILD_VECTOR_BITS == 512
template <class Real>
int32_t inverse(const Real* src, Real* dst, int32_t half, const Real* table) {
  int64_t k = inverse_blocks<lanes<Real>>(src, dst, half, table, 1);
  using Narrower = lanes256<Real>;
  using Narrowest = std::conditional_t<sizeof(Real) == 4, float_pairs, double_pair>;
  if (block_apart<Narrower>(k, half)) {
    inverse_block<Narrower>(src, dst, half, table, k);
    k += Narrower::count;
  }
  if (block_apart<Narrowest>(k, half)) {
    inverse_block<Narrowest>(src, dst, half, table, k);
    k += Narrowest::count;
  }
  return static_cast<int32_t>(k);
}
#else
template <class Real>
[[gnu::always_inline]] inline int32_t inverse(const Real* src, Real* dst, int32_t half,
                                              const Real* table) {
  using O = lanes<Real>;
  int64_t k = 1;
  if constexpr (O::count == 1) {
    for (int64_t step = 0; block_apart<O>(2 * step + 2, half); ++step) {
      if constexpr (sse::spelt_sub_add) {
        split64::inverse_two(src, dst, half, table, 2 * step + 1);
      } else {
        inverse_block<O>(src, dst, half, table, 2 * step + 1);
        inverse_block<O>(src, dst, half, table, 2 * step + 2);
      }
      k = 2 * step + 3;
    }
  }
  return static_cast<int32_t>(inverse_blocks<O>(src, dst, half, table, k));
}
#endif

}  // namespace recombination_lanes
}  // namespace NXR_BUILD_NS

#endif
