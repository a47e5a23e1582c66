// Direct DFT kernels of the 512-bit builds: the same definition, folding
// and summation order as the other builds' kernels (direct_kernels.cpp),
// with the outputs of a block in the lanes of 512-bit vectors. A block is
// eight output frequencies k0 .. k0 + 7; its roots w(j k) for one record j
// come in by one gather per eight (single) or four (double) outputs as
// (cos, sin) pairs, and the root numbers advance in vector registers
// (adding k and subtracting n where the sum reaches n names the same root
// as the table's wrap index). Each lane adds exactly the terms of the
// scalar loop in its order, products rounded first, so every result keeps
// the bits of the plain kernels.
//
// Lanes hold a value and its partner component side by side, so a block's
// outputs leave as whole interleaved vectors: P and Q of the complex
// kernels as (re, im) pairs, the real forward kernel's (R(k), I(k)) pairs
// in Perm order. The last block of a length masks its loads of roots
// nothing and its stores to the outputs that exist; its spare lanes walk
// valid root numbers and are dropped.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/element_access.h"

// Vector types as template arguments lose their alignment attributes; the
// sums only need the type identity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

constexpr int32_t kBlock = 8;

inline int32_t fold_count(int32_t n) { return n % 2 == 1 ? (n - 1) / 2 : n / 2 - 1; }

inline int32_t block_count(int32_t m, int32_t k0) { return m - k0 + 1 < kBlock ? m - k0 + 1 : kBlock; }

// Root numbers r_i = (i-th output) * j mod n of a block, for the record j
// about to be read. Single precision keeps r_i in lanes 0..7 and gathers
// each (cos, sin) pair as one 64-bit element; double keeps 2 r_i + e in
// lanes 2i + e and gathers the two halves of the block's pairs.
template <class T>
struct root_walk;

// k mod n in every lane; a block's spare lanes pass n when n < 8.
inline __m512i reduce(__m512i k, __m512i n) {
  for (__mmask16 over = _mm512_cmpge_epi32_mask(k, n); over != 0; over = _mm512_cmpge_epi32_mask(k, n))
    k = _mm512_mask_sub_epi32(k, over, k, n);
  return k;
}

template <>
struct root_walk<float> {
  __m512i r, step;
  const __m512i n;
  const void* roots;
  root_walk(int32_t length, int32_t k0, const float* table)
      : n(_mm512_set1_epi32(length)), roots(table) {
    const __m512i k = _mm512_add_epi32(_mm512_set1_epi32(k0),
                                       _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0));
    step = reduce(k, n);
    r = step;
  }
  // The block's roots as (cos, sin) pairs, then the walk moves to j + 1.
  __m512 next() {
    const __m512 pairs = _mm512_castsi512_ps(_mm512_i32gather_epi64(_mm512_castsi512_si256(r), roots, 8));
    const __m512i sum = _mm512_add_epi32(r, step);
    r = _mm512_mask_sub_epi32(sum, _mm512_cmpge_epi32_mask(sum, n), sum, n);
    return pairs;
  }
};

template <>
struct root_walk<double> {
  __m512i r, step;
  const __m512i limit, twice_n;
  const double* roots;
  root_walk(int32_t length, int32_t k0, const double* table)
      : limit(_mm512_add_epi32(_mm512_set1_epi32(2 * length),
                               _mm512_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1))),
        twice_n(_mm512_set1_epi32(2 * length)),
        roots(table) {
    const __m512i k = _mm512_add_epi32(_mm512_set1_epi32(k0),
                                       _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
    step = reduce(_mm512_add_epi32(k, k), twice_n);
    r = _mm512_add_epi32(step, _mm512_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1));
  }
  // Pairs of outputs 0..3 of the block in `low`, 4..7 in `high`.
  void next(__m512d& low, __m512d& high) {
    low = _mm512_i32gather_pd(_mm512_castsi512_si256(r), roots, 8);
    high = _mm512_i32gather_pd(_mm512_extracti64x4_epi64(r, 1), roots, 8);
    const __m512i sum = _mm512_add_epi32(r, step);
    r = _mm512_mask_sub_epi32(sum, _mm512_cmpge_epi32_mask(sum, limit), sum, twice_n);
  }
};

inline __m512 add(__m512 a, __m512 b) { return _mm512_add_ps(a, b); }
inline __m512d add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
inline void zero(__m512& v) { v = _mm512_setzero_ps(); }
inline void zero(__m512d& v) { v = _mm512_setzero_pd(); }

// A record pair (two floats) or a record half (two doubles) in every lane pair.
inline __m512 broadcast_pair(const float* at) {
  return _mm512_castpd_ps(_mm512_broadcastsd_pd(_mm_load_sd(reinterpret_cast<const double*>(at))));
}
inline __m512d broadcast_pair(const double* at) {
  return _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(at))));
}

// The block's sums over the records j = 1 .. m, from `start`: with paired
// partial sums (the start and the odd records, the even records, added
// after the largest even count, the last odd record after that) or one
// running sum. The sums pass by value so that they stay in registers.
template <int A, class V>
struct sums {
  V v[A];
};

template <bool Paired, int A, class V, class Step>
inline sums<A, V> dot_records(int32_t m, sums<A, V> start, Step step) {
  if (!Paired) {
    for (int32_t j = 1; j <= m; ++j) start = step(start, j);
    return start;
  }
  sums<A, V> even;
#pragma GCC unroll 4
  for (int a = 0; a < A; ++a) zero(even.v[a]);
  for (int32_t j = 1; j + 1 <= m; j += 2) {
    start = step(start, j);
    even = step(even, j + 1);
  }
#pragma GCC unroll 4
  for (int a = 0; a < A; ++a) start.v[a] = add(start.v[a], even.v[a]);
  if (m & 1) start = step(start, m);
  return start;
}

// The complex kernels' sums of a block: P (start plus cosines times the
// records' sums) and Q (sines times their differences) as (re, im) pairs.
// Records: s.re, s.im, d.re, d.im for pair j at 4(j-1).
template <class T>
struct complex_block;

template <>
struct complex_block<float> {
  __m512 p, q;
  complex_block(int32_t n, int32_t m, int32_t k0, const float* table, const float* records, __m128 starts) {
    root_walk<float> walk(n, k0, table);
    sums<2, __m512> init;
    init.v[0] = _mm512_broadcast_f32x4(starts);
    init.v[1] = _mm512_setzero_ps();
    const auto step = [&](sums<2, __m512> s, int32_t j) {
      const __m512 pairs = walk.next();
      const float* record = records + 4 * (j - 1);
      s.v[0] = _mm512_add_ps(s.v[0], _mm512_mul_ps(_mm512_moveldup_ps(pairs), broadcast_pair(record)));
      s.v[1] = _mm512_add_ps(s.v[1], _mm512_mul_ps(_mm512_movehdup_ps(pairs), broadcast_pair(record + 2)));
      return s;
    };
    const sums<2, __m512> out = dot_records<true>(m, init, step);
    p = out.v[0];
    q = out.v[1];
  }
  // X(k) = P + iQ (i Q = (-Q.im, Q.re)) and X(n - k) = P - iQ, each part
  // one addition or subtraction as the scalar kernel forms it.
  void outputs(__m512& plus, __m512& minus) const {
    const __m512 swapped = _mm512_permute_ps(q, _MM_SHUFFLE(2, 3, 0, 1));
    const __m512 difference = _mm512_sub_ps(p, swapped), sum = _mm512_add_ps(p, swapped);
    plus = _mm512_mask_blend_ps(0xAAAA, difference, sum);
    minus = _mm512_mask_blend_ps(0xAAAA, sum, difference);
  }
};

template <>
struct complex_block<double> {
  __m512d p[2], q[2];
  complex_block(int32_t n, int32_t m, int32_t k0, const double* table, const double* records, __m256d starts) {
    root_walk<double> walk(n, k0, table);
    sums<4, __m512d> init;
    init.v[0] = init.v[1] = _mm512_broadcast_f64x4(starts);
    init.v[2] = init.v[3] = _mm512_setzero_pd();
    const auto step = [&](sums<4, __m512d> s, int32_t j) {
      __m512d low, high;
      walk.next(low, high);
      const double* record = records + 4 * (j - 1);
      const __m512d sum = broadcast_pair(record), difference = broadcast_pair(record + 2);
      s.v[0] = _mm512_add_pd(s.v[0], _mm512_mul_pd(_mm512_movedup_pd(low), sum));
      s.v[1] = _mm512_add_pd(s.v[1], _mm512_mul_pd(_mm512_movedup_pd(high), sum));
      s.v[2] = _mm512_add_pd(s.v[2], _mm512_mul_pd(_mm512_permute_pd(low, 0xff), difference));
      s.v[3] = _mm512_add_pd(s.v[3], _mm512_mul_pd(_mm512_permute_pd(high, 0xff), difference));
      return s;
    };
    const sums<4, __m512d> out = dot_records<false>(m, init, step);
    p[0] = out.v[0];
    p[1] = out.v[1];
    q[0] = out.v[2];
    q[1] = out.v[3];
  }
  void outputs(__m512d (&plus)[2], __m512d (&minus)[2]) const {
    for (int h = 0; h < 2; ++h) {
      const __m512d swapped = _mm512_permute_pd(q[h], 0x55);
      const __m512d difference = _mm512_sub_pd(p[h], swapped), sum = _mm512_add_pd(p[h], swapped);
      plus[h] = _mm512_mask_blend_pd(0xaa, difference, sum);
      minus[h] = _mm512_mask_blend_pd(0xaa, sum, difference);
    }
  }
};

// Masks of the first `count` lanes of 64 or 32 bits.
inline __mmask8 mask8(int32_t count) { return static_cast<__mmask8>((1u << count) - 1); }
inline __mmask16 mask16(int32_t count) { return static_cast<__mmask16>((1u << count) - 1); }
inline int32_t low_count(int32_t count) { return count < 4 ? count : 4; }
inline int32_t high_count(int32_t count) { return count > 4 ? count - 4 : 0; }

// Element e of value i of a block, reversed: lanes L take value count-1-L,
// so the last output leads (its position n - k is the lowest).
inline __m512i reversed_pairs(int32_t count) {
  return _mm512_and_si512(_mm512_add_epi64(_mm512_set1_epi64(count - 1), _mm512_setr_epi64(0, -1, -2, -3, -4, -5, -6, -7)),
                          _mm512_set1_epi64(7));
}
// Index e + 2 (count-1-L) over the sixteen doubles of two vectors, for
// lanes L = 4 half .. 4 half + 3.
inline __m512i reversed_pairs(int32_t count, int half) {
  const __m512i base = _mm512_set1_epi64(2 * (count - 1) - 8 * half);
  return _mm512_and_si512(_mm512_add_epi64(base, _mm512_setr_epi64(0, 1, -2, -1, -4, -3, -6, -5)), _mm512_set1_epi64(15));
}

// The fold: records s = x(j) + x(n-j), d = x(j) - x(n-j) of pairs j = 1..m
// (two components of a point in the low half of a 128-bit vector), X(0)
// and, for even n, X(n/2) from the alternating recurrence; then the start
// values of a block (x(0) - h at the odd k of its even lanes, x(0) + h at
// the even k, h = x(n/2) for even n). Load and store take a point index.
template <class P>
struct point_ops;

template <>
struct point_ops<float> {
  using V = __m128;
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V negate(V a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
  static V zero() { return _mm_setzero_ps(); }
  static void store_record(float* at, V sum, V difference) { _mm_storeu_ps(at, _mm_movelh_ps(sum, difference)); }
  static __m128 starts(V low, V high) { return _mm_movelh_ps(low, high); }
};

template <>
struct point_ops<double> {
  using V = __m128d;
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V negate(V a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
  static V zero() { return _mm_setzero_pd(); }
  static void store_record(double* at, V sum, V difference) {
    _mm_storeu_pd(at, sum);
    _mm_storeu_pd(at + 2, difference);
  }
  static __m256d starts(V low, V high) { return _mm256_set_m128d(high, low); }
};

// Interleaved points: x(i) at src + 2i.
// The caller's arrays may start at any byte: points move through unaligned
// forms.
inline __m128 load_point(const float* src, int32_t i) { return _mm_castsi128_ps(_mm_loadu_si64(src + 2 * i)); }
inline __m128d load_point(const double* src, int32_t i) { return _mm_loadu_pd(src + 2 * i); }
inline void store_point(float* dst, int32_t i, __m128 v) { _mm_storeu_si64(dst + 2 * i, _mm_castps_si128(v)); }
inline void store_point(double* dst, int32_t i, __m128d v) { _mm_storeu_pd(dst + 2 * i, v); }
// Split points: x(i) = (re[i], im[i]).
inline __m128 load_point(const float* re, const float* im, int32_t i) {
  return _mm_unpacklo_ps(_mm_set_ss(read_element(re + i)), _mm_set_ss(read_element(im + i)));
}
inline __m128d load_point(const double* re, const double* im, int32_t i) {
  return _mm_unpacklo_pd(_mm_set_sd(read_element(re + i)), _mm_set_sd(read_element(im + i)));
}
inline void store_point(float* re, float* im, int32_t i, __m128 v) {
  write_element(re + i, _mm_cvtss_f32(v));
  write_element(im + i, _mm_cvtss_f32(_mm_movehdup_ps(v)));
}
inline void store_point(double* re, double* im, int32_t i, __m128d v) {
  write_element(re + i, _mm_cvtsd_f64(v));
  write_element(im + i, _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
}

template <class T, class Load, class Store>
auto complex_fold(int32_t n, T* records, Load load, Store store) {
  using ops = point_ops<T>;
  using V = typename ops::V;
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  const V x0 = load(0);
  const V h = even ? load(n / 2) : ops::zero();
  V total = even ? ops::add(x0, h) : x0;
  V alternating = x0;
  for (int32_t j = 1; j <= m; ++j) {
    const V a = load(j), b = load(n - j);
    const V sum = ops::add(a, b);
    ops::store_record(records + 4 * (j - 1), sum, ops::sub(a, b));
    total = ops::add(total, sum);
    if (even) alternating = ops::sub(sum, alternating);
  }
  store(0, total);
  if (even && n > 1) {
    V middle = ops::sub(alternating, h);
    if (n % 4 == 0) middle = ops::negate(middle);
    store(n / 2, middle);
  }
  const V low = even ? ops::sub(x0, h) : x0, high = even ? ops::add(x0, h) : x0;
  return ops::starts(low, high);
}

void interleaved(const float* src, float* dst, int32_t n, int dir, const void* table, void* work) {
  auto* records = static_cast<float*>(work);
  const __m128 starts = complex_fold<float>(
      n, records, [&](int32_t i) { return load_point(src, i); },
      [&](int32_t i, __m128 v) { store_point(dst, i, v); });
  const int32_t m = fold_count(n);
  const bool forward = dir == 1;
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    const complex_block<float> block(n, m, k0, static_cast<const float*>(table), records, starts);
    __m512 plus, minus;
    block.outputs(plus, minus);
    const int32_t count = block_count(m, k0);
    const __m512d up = _mm512_castps_pd(forward ? plus : minus);
    const __m512d down = _mm512_castps_pd(forward ? minus : plus);
    _mm512_mask_storeu_pd(dst + 2 * k0, mask8(count), up);
    _mm512_mask_storeu_pd(dst + 2 * (n - k0 - count + 1), mask8(count),
                          _mm512_permutexvar_pd(reversed_pairs(count), down));
  }
}

void interleaved(const double* src, double* dst, int32_t n, int dir, const void* table, void* work) {
  auto* records = static_cast<double*>(work);
  const __m256d starts = complex_fold<double>(
      n, records, [&](int32_t i) { return load_point(src, i); },
      [&](int32_t i, __m128d v) { store_point(dst, i, v); });
  const int32_t m = fold_count(n);
  const bool forward = dir == 1;
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    const complex_block<double> block(n, m, k0, static_cast<const double*>(table), records, starts);
    __m512d plus[2], minus[2];
    block.outputs(plus, minus);
    const int32_t count = block_count(m, k0);
    const __m512d* up = forward ? plus : minus;
    const __m512d* down = forward ? minus : plus;
    _mm512_mask_storeu_pd(dst + 2 * k0, mask8(2 * low_count(count)), up[0]);
    _mm512_mask_storeu_pd(dst + 2 * (k0 + 4), mask8(2 * high_count(count)), up[1]);
    double* at = dst + 2 * (n - k0 - count + 1);
    _mm512_mask_storeu_pd(at, mask8(2 * low_count(count)),
                          _mm512_permutex2var_pd(down[0], reversed_pairs(count, 0), down[1]));
    _mm512_mask_storeu_pd(at + 8, mask8(2 * high_count(count)),
                          _mm512_permutex2var_pd(down[0], reversed_pairs(count, 1), down[1]));
  }
}

void split(const float* src_re, const float* src_im, float* dst_re, float* dst_im, int32_t n, int dir,
           const void* table, void* work) {
  auto* records = static_cast<float*>(work);
  const __m128 starts = complex_fold<float>(
      n, records, [&](int32_t i) { return load_point(src_re, src_im, i); },
      [&](int32_t i, __m128 v) { store_point(dst_re, dst_im, i, v); });
  const int32_t m = fold_count(n);
  const bool forward = dir == 1;
  // Real parts of the eight values in order, then imaginary parts; the
  // reversed forms lead with the last value.
  const __m512i parts = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    const complex_block<float> block(n, m, k0, static_cast<const float*>(table), records, starts);
    __m512 plus, minus;
    block.outputs(plus, minus);
    const int32_t count = block_count(m, k0);
    const __m512 up = _mm512_permutexvar_ps(parts, forward ? plus : minus);
    const __m512i reversed = _mm512_and_si512(
        _mm512_add_epi32(_mm512_set1_epi32(2 * (count - 1)),
                         _mm512_setr_epi32(0, -2, -4, -6, -8, -10, -12, -14, 1, -1, -3, -5, -7, -9, -11, -13)),
        _mm512_set1_epi32(15));
    const __m512 down = _mm512_permutexvar_ps(reversed, forward ? minus : plus);
    const int32_t low = n - k0 - count + 1;
    _mm512_mask_storeu_ps(dst_re + k0, mask16(count), up);
    _mm512_mask_storeu_ps(dst_im + k0, mask16(count), _mm512_shuffle_f32x4(up, up, _MM_SHUFFLE(3, 2, 3, 2)));
    _mm512_mask_storeu_ps(dst_re + low, mask16(count), down);
    _mm512_mask_storeu_ps(dst_im + low, mask16(count), _mm512_shuffle_f32x4(down, down, _MM_SHUFFLE(3, 2, 3, 2)));
  }
}

void split(const double* src_re, const double* src_im, double* dst_re, double* dst_im, int32_t n, int dir,
           const void* table, void* work) {
  auto* records = static_cast<double*>(work);
  const __m256d starts = complex_fold<double>(
      n, records, [&](int32_t i) { return load_point(src_re, src_im, i); },
      [&](int32_t i, __m128d v) { store_point(dst_re, dst_im, i, v); });
  const int32_t m = fold_count(n);
  const bool forward = dir == 1;
  const __m512i real_parts = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
  const __m512i imaginary_parts = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    const complex_block<double> block(n, m, k0, static_cast<const double*>(table), records, starts);
    __m512d plus[2], minus[2];
    block.outputs(plus, minus);
    const int32_t count = block_count(m, k0);
    const __m512d* up = forward ? plus : minus;
    const __m512d* down = forward ? minus : plus;
    const __m512i reversed = _mm512_and_si512(
        _mm512_add_epi64(_mm512_set1_epi64(2 * (count - 1)), _mm512_setr_epi64(0, -2, -4, -6, -8, -10, -12, -14)),
        _mm512_set1_epi64(15));
    const __m512i reversed_imaginary = _mm512_add_epi64(reversed, _mm512_set1_epi64(1));
    const int32_t low = n - k0 - count + 1;
    const __mmask8 mask = mask8(count);
    _mm512_mask_storeu_pd(dst_re + k0, mask, _mm512_permutex2var_pd(up[0], real_parts, up[1]));
    _mm512_mask_storeu_pd(dst_im + k0, mask, _mm512_permutex2var_pd(up[0], imaginary_parts, up[1]));
    _mm512_mask_storeu_pd(dst_re + low, mask, _mm512_permutex2var_pd(down[0], reversed, down[1]));
    _mm512_mask_storeu_pd(dst_im + low, mask, _mm512_permutex2var_pd(down[0], reversed_imaginary, down[1]));
  }
}

// The real kernels' sums of a block as (a, b) pairs: a = start plus
// cosines times the records' first values, b = sines times their second
// (R(k), I(k) forward; the inverse's A and B), always paired.
// Records: two values for pair j at 2(j-1).
inline __m512 real_block(int32_t n, int32_t m, int32_t k0, const float* table, const float* records, float low,
                         float high) {
  root_walk<float> walk(n, k0, table);
  sums<1, __m512> init;
  init.v[0] = _mm512_broadcast_f32x4(_mm_setr_ps(low, 0.0f, high, 0.0f));
  const auto step = [&](sums<1, __m512> s, int32_t j) {
    s.v[0] = _mm512_add_ps(s.v[0], _mm512_mul_ps(walk.next(), broadcast_pair(records + 2 * (j - 1))));
    return s;
  };
  return dot_records<true>(m, init, step).v[0];
}

inline void real_block(int32_t n, int32_t m, int32_t k0, const double* table, const double* records, double low,
                       double high, __m512d (&out)[2]) {
  root_walk<double> walk(n, k0, table);
  sums<2, __m512d> init;
  init.v[0] = init.v[1] = _mm512_broadcast_f64x4(_mm256_setr_pd(low, 0.0, high, 0.0));
  const auto step = [&](sums<2, __m512d> s, int32_t j) {
    __m512d first, second;
    walk.next(first, second);
    const __m512d record = broadcast_pair(records + 2 * (j - 1));
    s.v[0] = _mm512_add_pd(s.v[0], _mm512_mul_pd(first, record));
    s.v[1] = _mm512_add_pd(s.v[1], _mm512_mul_pd(second, record));
    return s;
  };
  const sums<2, __m512d> sums_out = dot_records<true>(m, init, step);
  out[0] = sums_out.v[0];
  out[1] = sums_out.v[1];
}

template <class T>
void real_forward(const T* src, T* dst, int32_t n, const void* table, void* work) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  const T x0 = read_element(src);
  const T h = even ? read_element(src + n / 2) : T(0);
  T* records = static_cast<T*>(work);
  T total = even ? x0 + h : x0;
  T alternating = x0;
  for (int32_t j = 1; j <= m; ++j) {
    const T a = read_element(src + j), b = read_element(src + n - j);
    const T s = a + b;
    records[2 * (j - 1)] = s;
    records[2 * (j - 1) + 1] = a - b;
    total = total + s;
    if (even) alternating = s - alternating;
  }
  write_element(dst, total);
  if (n == 1) return;
  const int32_t first = even ? 2 : 1;  // position of R(1) in Perm order
  if (even) write_element(dst + 1, n % 4 == 0 ? -(alternating - h) : alternating - h);
  const T low = even ? x0 - h : x0, high = even ? x0 + h : x0;
  const auto* roots = static_cast<const T*>(table);
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    const int32_t count = block_count(m, k0);
    T* at = dst + first + 2 * (k0 - 1);
    if constexpr (sizeof(T) == 4) {
      _mm512_mask_storeu_pd(at, mask8(count), _mm512_castps_pd(real_block(n, m, k0, roots, records, low, high)));
    } else {
      __m512d pairs[2];
      real_block(n, m, k0, roots, records, low, high, pairs);
      _mm512_mask_storeu_pd(at, mask8(2 * low_count(count)), pairs[0]);
      _mm512_mask_storeu_pd(at + 8, mask8(2 * high_count(count)), pairs[1]);
    }
  }
}

template <class T>
void real_inverse(const T* src, T* dst, int32_t n, const void* table, void* work) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  const int32_t first = even ? 2 : 1;
  const T r0 = read_element(src);
  const T middle = even && n > 1 ? read_element(src + 1) : T(0);
  T* records = static_cast<T*>(work);
  T total = even ? r0 + middle : r0;
  T alternating = r0;
  for (int32_t j = 1; j <= m; ++j) {
    const T re2 = T(2) * read_element(src + first + 2 * (j - 1));
    const T im2 = T(2) * read_element(src + first + 2 * (j - 1) + 1);
    records[2 * (j - 1)] = re2;
    records[2 * (j - 1) + 1] = im2;
    total = total + re2;
    if (even) alternating = re2 - alternating;
  }
  write_element(dst, total);
  if (n == 1) return;
  if (even) write_element(dst + n / 2, n % 4 == 0 ? -(alternating - middle) : alternating - middle);
  const T low = even ? r0 - middle : r0, high = even ? r0 + middle : r0;
  const auto* roots = static_cast<const T*>(table);
  // x(k) = A + B, x(n - k) = A - B: the even lanes of the pair sums and
  // differences, the differences reversed.
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    const int32_t count = block_count(m, k0);
    T* up = dst + k0;
    T* down = dst + n - k0 - count + 1;
    if constexpr (sizeof(T) == 4) {
      const __m512 pairs = real_block(n, m, k0, roots, records, low, high);
      const __m512 swapped = _mm512_permute_ps(pairs, _MM_SHUFFLE(2, 3, 0, 1));
      const __m512 sum = _mm512_add_ps(pairs, swapped), difference = _mm512_sub_ps(pairs, swapped);
      const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 0, 0, 0, 0, 0, 0, 0, 0);
      const __m512i reversed = _mm512_and_si512(
          _mm512_add_epi32(_mm512_set1_epi32(2 * (count - 1)),
                           _mm512_setr_epi32(0, -2, -4, -6, -8, -10, -12, -14, 0, 0, 0, 0, 0, 0, 0, 0)),
          _mm512_set1_epi32(15));
      _mm512_mask_storeu_ps(up, mask16(count), _mm512_permutexvar_ps(evens, sum));
      _mm512_mask_storeu_ps(down, mask16(count), _mm512_permutexvar_ps(reversed, difference));
    } else {
      __m512d pairs[2];
      real_block(n, m, k0, roots, records, low, high, pairs);
      __m512d sum[2], difference[2];
      for (int h = 0; h < 2; ++h) {
        const __m512d swapped = _mm512_permute_pd(pairs[h], 0x55);
        sum[h] = _mm512_add_pd(pairs[h], swapped);
        difference[h] = _mm512_sub_pd(pairs[h], swapped);
      }
      const __m512i evens = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
      const __m512i reversed = _mm512_and_si512(
          _mm512_add_epi64(_mm512_set1_epi64(2 * (count - 1)), _mm512_setr_epi64(0, -2, -4, -6, -8, -10, -12, -14)),
          _mm512_set1_epi64(15));
      _mm512_mask_storeu_pd(up, mask8(count), _mm512_permutex2var_pd(sum[0], evens, sum[1]));
      _mm512_mask_storeu_pd(down, mask8(count), _mm512_permutex2var_pd(difference[0], reversed, difference[1]));
    }
  }
}

}  // namespace
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownscDft_Dir_32fc)(const float* src, float* dst, int32_t n, int dir, const void* table,
                                void* work) {
  interleaved(src, dst, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_64fc)(const double* src, double* dst, int32_t n, int dir,
                                const void* table, void* work) {
  interleaved(src, dst, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_32f)(const float* src_re, const float* src_im, float* dst_re,
                               float* dst_im, int32_t n, int dir, const void* table, void* work) {
  split(src_re, src_im, dst_re, dst_im, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_64f)(const double* src_re, const double* src_im, double* dst_re,
                               double* dst_im, int32_t n, int dir, const void* table, void* work) {
  split(src_re, src_im, dst_re, dst_im, n, dir, table, work);
}
void NXR_DFT(ownsrDftFwd_Dir_32f)(const float* src, float* dst, int32_t n, const void* table,
                                  void* work) {
  real_forward(src, dst, n, table, work);
}
void NXR_DFT(ownsrDftFwd_Dir_64f)(const double* src, double* dst, int32_t n, const void* table,
                                  void* work) {
  real_forward(src, dst, n, table, work);
}
void NXR_DFT(ownsrDftInv_Dir_32f)(const float* src, float* dst, int32_t n, const void* table,
                                  void* work) {
  real_inverse(src, dst, n, table, work);
}
void NXR_DFT(ownsrDftInv_Dir_64f)(const double* src, double* dst, int32_t n, const void* table,
                                  void* work) {
  real_inverse(src, dst, n, table, work);
}

}  // extern "C"
