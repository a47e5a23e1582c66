// The direct kernels' blocks of outputs, root-table view and root-offset
// walks (direct_kernels.cpp), and their double-precision dot products in
// the 128- and 256-bit builds: the sums of a block's outputs over the
// folded records, each lane adding exactly the terms of the plain
// definition in its order.
#ifndef NXR_DFT_PRIMITIVES_DIRECT_DOUBLE_LANES_H
#define NXR_DFT_PRIMITIVES_DIRECT_DOUBLE_LANES_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/direct_quad_roots.h"

namespace NXR_BUILD_NS {
namespace {

// Root table view: n roots (re, im), then the wrap index of 2n entries,
// which the kernels do not read.
template <class T>
struct roots_view {
  const T* roots;
  // The complex double kernels' copy of the roots as (cos, cos, sin, sin)
  // in the 256-bit builds (see quad_roots), or null.
  const T* quad = nullptr;
  explicit roots_view(const void* table) : roots(static_cast<const T*>(table)) {}
};

// Whether the complex kernels of precision T keep a record as the pairs
// (s.re, d.re), (s.im, d.im) the 128-bit double kernels multiply; the
// others keep s.re, s.im, d.re, d.im.
template <class T>
inline constexpr bool record_pairs = sizeof(T) == 8 && NXR_BUILD_VECTOR_BITS == 128;

// Dot products of the folded records with one row of roots for a block of
// outputs k0 .. k0 + kBlock - 1 at once: out[c][i] = start[c][i] +
// sum over j = 1..m of root(j*k, c) * records[C*(j-1) + c], where component
// c takes the cosine (c < C/2) or the sine of the root. The order of
// summation is fixed per output and does not depend on the blocking: with
// paired partial sums (one holding the start and the odd terms, the other
// the even terms, over the largest even count; the last odd term added to
// their sum) or, for the double complex kernels, one running sum from the
// start. The outputs of a block are independent chains, so walking j in
// the outer loop keeps the processor busy where one output at a time waits
// on each addition and on the root-number lookup before it.
constexpr int kBlock = 8;

// The 128-bit float lanes (direct_kernels.cpp) and the double kernels
// below take the root numbers of a block's eight outputs for a run of
// steps from one walk, kept as byte offsets of their roots: walked inside
// the passes, each lane's next root number waited on the one before
// (through the wrap index, on a load), and that chain, not the arithmetic,
// set the pace. Each lane's root then comes in by one load.
constexpr int32_t kSteps = 64;  // steps whose root offsets are held at once

// Lane i's step is (k0 + i) mod n, for the eight lanes of a block in two
// integer vectors; past the smallest lengths that is k0 + i itself or one
// subtraction of n away, and a division per lane would cost more than the
// subtractions. (Lane by lane in a scalar loop, they were a twentieth of a
// short transform's instructions.)
inline void block_steps(int32_t n, int32_t k0, __m128i (&step)[2]) {
  const __m128i last = _mm_set1_epi32(n - 1), length = _mm_set1_epi32(n);
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    __m128i k = _mm_add_epi32(_mm_set1_epi32(k0), _mm_setr_epi32(4 * h, 4 * h + 1, 4 * h + 2, 4 * h + 3));
    for (__m128i past = _mm_cmpgt_epi32(k, last); _mm_movemask_epi8(past); past = _mm_cmpgt_epi32(k, last))
      k = _mm_sub_epi32(k, _mm_and_si128(past, length));
    step[h] = k;
  }
}

// Double precision, every 128- and 256-bit build: a lane's root comes in
// as the (cosine, sine) pair the table holds and multiplies a pair of record
// values to match it, (s.re, d.re) or (s.im, d.im) for the complex
// kernels, the real kernels' two values as they stand: one product forms
// a term in one half and its partner beside it, so no shuffle parts the
// roots into cosines and sines and no gather fetches them (a 256-bit
// gather of four doubles cost several times the loads it replaces here).
// A 256-bit vector holds two outputs' pairs, a 128-bit one one output's.
// (The complex kernels of the 256-bit builds take the pairs only past
// kQuadRoots; see dot_quads.)
#if NXR_BUILD_VECTOR_BITS == 256
struct pair_ops {
  using V = __m256d;
  static constexpr int lanes = 2;
  template <class O>
  static V root(const uint8_t* base, const O* at) {
    const __m128d low = _mm_loadu_pd(reinterpret_cast<const double*>(base + at[0]));
    const __m128d high = _mm_loadu_pd(reinterpret_cast<const double*>(base + at[1]));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
  }
  static V record(const double* at) { return _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(at)); }
  // (at[0], at[apart]) in both halves.
  static V record(const double* at, int apart) {
    const __m128d pair = _mm_loadh_pd(_mm_load_sd(at), at + apart);
    return _mm256_set_m128d(pair, pair);
  }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V zero() { return _mm256_setzero_pd(); }
  // (first[i], second[i]) beside (first[i + 1], second[i + 1]), and back.
  static V join(const double* first, const double* second, int i) {
    const __m128d a = _mm_loadu_pd(first + i), b = _mm_loadu_pd(second + i);
    return _mm256_set_m128d(_mm_unpackhi_pd(a, b), _mm_unpacklo_pd(a, b));
  }
  static void part(V v, double* first, double* second, int i) {
    const __m128d low = _mm256_castpd256_pd128(v), high = _mm256_extractf128_pd(v, 1);
    _mm_storel_pd(first + i, low);
    _mm_storeh_pd(second + i, low);
    _mm_storel_pd(first + i + 1, high);
    _mm_storeh_pd(second + i + 1, high);
  }
};
#else
struct pair_ops {
  using V = __m128d;
  static constexpr int lanes = 1;
  template <class O>
  static V root(const uint8_t* base, const O* at) {
    return _mm_loadu_pd(reinterpret_cast<const double*>(base + at[0]));
  }
  static V record(const double* at) { return _mm_loadu_pd(at); }
  static V record(const double* at, int apart) { return _mm_loadh_pd(_mm_load_sd(at), at + apart); }
  static V add(V a, V b) { return _mm_add_pd(a, b); }
  static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V zero() { return _mm_setzero_pd(); }
  static V join(const double* first, const double* second, int i) {
    return _mm_loadh_pd(_mm_load_sd(first + i), second + i);
  }
  static void part(V v, double* first, double* second, int i) {
    _mm_storel_pd(first + i, v);
    _mm_storeh_pd(second + i, v);
  }
};
#endif

// Steps j0 .. j1 of one pass over W vectors of the block from lane `first`
// on, offsets at[j - j0]. Component c of out pairs with c + C/2 (P with Q,
// the real kernels' two sums), and record j holds their multipliers as C/2
// pairs. With `Paired`, odd steps go to out and even ones to `even_out`;
// `finish` then joins the two and adds step j1 when it is odd.
template <bool Paired, int C, int W, class O>
inline void pair_pass(const uint8_t* base, const double* records, int32_t j0, int32_t j1, bool finish,
                      const O (*at)[kBlock], int first, double (&out)[C][kBlock],
                      double (&even_out)[C][kBlock]) {
  using ops = pair_ops;
  using V = ops::V;
  constexpr int A = C / 2, L = ops::lanes;
  struct sums_t {
    V v[A][W];
  } odd, even;
#pragma GCC unroll 2
  for (int a = 0; a < A; ++a)
#pragma GCC unroll 4
    for (int w = 0; w < W; ++w) {
      odd.v[a][w] = ops::join(out[a], out[a + A], first + L * w);
      if (Paired) even.v[a][w] = j0 == 1 ? ops::zero() : ops::join(even_out[a], even_out[a + A], first + L * w);
    }
  // Inlined by force: a call would pass the sums through the stack.
  const auto accumulate = [&](sums_t sums, int32_t j) __attribute__((always_inline)) {
    V root[W];
#pragma GCC unroll 4
    for (int w = 0; w < W; ++w) root[w] = ops::root(base, at[j - j0] + first + L * w);
#pragma GCC unroll 2
    for (int a = 0; a < A; ++a) {
      const V value = record_pairs<double> || C == 2 ? ops::record(records + C * (j - 1) + 2 * a)
                                                      : ops::record(records + C * (j - 1) + a, A);
#pragma GCC unroll 4
      for (int w = 0; w < W; ++w) sums.v[a][w] = ops::add(sums.v[a][w], ops::mul(root[w], value));
    }
    return sums;
  };
  if (Paired) {
    const int32_t pairs_end = finish && (j1 & 1) ? j1 - 1 : j1;
    for (int32_t j = j0; j + 1 <= pairs_end; j += 2) {
      odd = accumulate(odd, j);
      even = accumulate(even, j + 1);
    }
    if (finish) {
#pragma GCC unroll 2
      for (int a = 0; a < A; ++a)
#pragma GCC unroll 4
        for (int w = 0; w < W; ++w) odd.v[a][w] = ops::add(odd.v[a][w], even.v[a][w]);
      if (j1 & 1) odd = accumulate(odd, j1);
    } else {
#pragma GCC unroll 2
      for (int a = 0; a < A; ++a)
#pragma GCC unroll 4
        for (int w = 0; w < W; ++w) ops::part(even.v[a][w], even_out[a], even_out[a + A], first + L * w);
    }
  } else {
#pragma GCC unroll 2
    for (int32_t j = j0; j <= j1; ++j) odd = accumulate(odd, j);
  }
#pragma GCC unroll 2
  for (int a = 0; a < A; ++a)
#pragma GCC unroll 4
    for (int w = 0; w < W; ++w) ops::part(odd.v[a][w], out[a], out[a + A], first + L * w);
}

// The lanes' byte offsets of their roots for `count` steps from `r` on
// (root number shifted by Shift), each step adding the lane's own and
// wrapping at `length` (n shifted) by the unsigned minimum of the sum and its
// difference with the length (below it the difference wraps to a huge
// value); the AVX2 build walks all eight lanes in one vector, the others
// the first H groups of four.
template <int Shift>
struct pair_walk {
#if defined(__AVX2__)
  __m256i r, step, length;
  pair_walk(int32_t n, const __m128i (&steps)[2]) {
    step = _mm256_slli_epi32(_mm256_set_m128i(steps[1], steps[0]), Shift);
    r = step;
    length = _mm256_set1_epi32(n << Shift);
  }
  template <int H>
  void offsets(int32_t count, int32_t (*at)[kBlock]) {
#pragma GCC unroll 4
    for (int32_t s = 0; s < count; ++s) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(at[s]), r);
      const __m256i sum = _mm256_add_epi32(r, step);
      r = _mm256_min_epu32(sum, _mm256_sub_epi32(sum, length));
    }
  }
#else
  __m128i r[2], step[2], length;
  pair_walk(int32_t n, const __m128i (&steps)[2]) {
    for (int h = 0; h < 2; ++h) r[h] = step[h] = _mm_slli_epi32(steps[h], Shift);
    length = _mm_set1_epi32(n << Shift);
  }
  template <int H>
  void offsets(int32_t count, int32_t (*at)[kBlock]) {
#pragma GCC unroll 2
    for (int32_t s = 0; s < count; ++s)
#pragma GCC unroll 2
      for (int h = 0; h < H; ++h) {
        _mm_store_si128(reinterpret_cast<__m128i*>(at[s] + 4 * h), r[h]);
        const __m128i sum = _mm_add_epi32(r[h], step[h]);
#if defined(__SSE4_1__)
        r[h] = _mm_min_epu32(sum, _mm_sub_epi32(sum, length));
#else
        r[h] = _mm_sub_epi32(sum, _mm_andnot_si128(_mm_cmpgt_epi32(length, sum), length));
#endif
      }
  }
#endif
};

#if NXR_BUILD_VECTOR_BITS == 128
// The 128-bit builds' walk in 16-bit lanes, for lengths whose offsets stay
// below 2^15 (every length the descriptors send here): one vector takes
// the eight lanes of a step, half the operations of the 32-bit walk. (The
// AVX2 walk takes them in one vector already, and two steps a vector there
// measured no fewer instructions; the avx build measured slower with it.)
template <int Shift>
struct short_walk {
  __m128i r, step, length;
  short_walk(int32_t n, const __m128i (&steps)[2]) {
    r = step = _mm_slli_epi16(_mm_packs_epi32(steps[0], steps[1]), Shift);
    length = _mm_set1_epi16(static_cast<int16_t>(n << Shift));
  }
  template <int H>
  void offsets(int32_t count, uint16_t (*at)[kBlock]) {
#pragma GCC unroll 4
    for (int32_t s = 0; s < count; ++s) {
      _mm_store_si128(reinterpret_cast<__m128i*>(at[s]), r);
      const __m128i sum = _mm_add_epi16(r, step);
#if defined(__SSE4_1__)
      r = _mm_min_epu16(sum, _mm_sub_epi16(sum, length));
#else
      r = _mm_sub_epi16(sum, _mm_andnot_si128(_mm_cmpgt_epi16(length, sum), length));
#endif
    }
  }
};

// Whether a length's offsets (root number shifted by Shift) fit the short
// walk.
template <int Shift>
inline bool short_offsets(int32_t n) {
  return n < (int32_t{1} << (15 - Shift));
}
#endif


template <bool Paired, int C, class Walk, class O>
inline void walk_pairs(int32_t n, int32_t m, const uint8_t* base, const double* records, int32_t k0,
                       double (&out)[C][kBlock]) {
  constexpr int L = pair_ops::lanes;
  // Four vectors a pass: their sums take eight registers.
  constexpr int W = 4;
  const int32_t outputs = m - k0 + 1 < kBlock ? m - k0 + 1 : kBlock;
  const int vectors = (outputs + L - 1) / L;
  __m128i steps[2];
  block_steps(n, k0, steps);
  Walk walk(n, steps);
  alignas(32) O at[kSteps][kBlock];
  // The even sums of the runs before the last (read from the second run
  // on).
  alignas(32) double even[C][kBlock] = {};
  for (int32_t j0 = 1; j0 <= m; j0 += kSteps) {
    const int32_t j1 = m - j0 < kSteps ? m : j0 + kSteps - 1;
    if (L * vectors > 4)
      walk.template offsets<2>(j1 - j0 + 1, at);
    else
      walk.template offsets<1>(j1 - j0 + 1, at);
    const bool finish = j1 == m;
    int v = 0;
    for (; v + W <= vectors; v += W) pair_pass<Paired, C, W>(base, records, j0, j1, finish, at, L * v, out, even);
    switch (vectors - v) {
      case 3: pair_pass<Paired, C, 3>(base, records, j0, j1, finish, at, L * v, out, even); break;
      case 2: pair_pass<Paired, C, 2>(base, records, j0, j1, finish, at, L * v, out, even); break;
      case 1: pair_pass<Paired, C, 1>(base, records, j0, j1, finish, at, L * v, out, even); break;
      default: break;
    }
  }
}

template <bool Paired, int C>
inline void dot_pairs(int32_t n, int32_t m, const roots_view<double>& roots, const double* records, int32_t k0,
                      double (&out)[C][kBlock]) {
  const auto* base = reinterpret_cast<const uint8_t*>(roots.roots);
#if NXR_BUILD_VECTOR_BITS == 128
  if (short_offsets<4>(n)) return walk_pairs<Paired, C, short_walk<4>, uint16_t>(n, m, base, records, k0, out);
#endif
  walk_pairs<Paired, C, pair_walk<4>, int32_t>(n, m, base, records, k0, out);
}

#if NXR_BUILD_VECTOR_BITS == 256
// Complex double, 256-bit builds: a call first copies each root as (cos,
// cos, sin, sin), so one product with a record as it stands (s.re, s.im,
// d.re, d.im) forms all four terms of an output, the root coming in as the
// product's memory operand: a lane's step is one offset load, one product
// and one sum, where the pairs took a second load and twice the products
// for two lanes. Lengths to kQuadRoots, whose folded pairs all fit in one
// run of root offsets; longer ones take the pairs (the copy: quad_roots in
// direct_quad_roots.h).
constexpr int32_t kQuadRoots = 2 * kSteps;

// A block's first 4 G lanes over the records j = 1 .. m, one running sum
// per lane from out.
template <int G, class O>
inline void quad_lanes(const uint8_t* quad, const double* records, int32_t m, const O (*at)[kBlock],
                       double (&out)[4][kBlock]) {
  __m256d sums[4 * G];
#pragma GCC unroll 2
  for (int g = 0; g < G; ++g) {
    __m256d (&group)[4] = *reinterpret_cast<__m256d(*)[4]>(sums + 4 * g);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) group[c] = _mm256_load_pd(out[c] + 4 * g);
    transposed(group);
  }
#pragma GCC unroll 2
  for (int32_t j = 1; j <= m; ++j) {
    const __m256d record = _mm256_loadu_pd(records + 4 * (j - 1));
#pragma GCC unroll 8
    for (int l = 0; l < 4 * G; ++l) {
      const __m256d root = _mm256_load_pd(reinterpret_cast<const double*>(quad + at[j - 1][l]));
      sums[l] = _mm256_add_pd(sums[l], _mm256_mul_pd(root, record));
    }
  }
#pragma GCC unroll 2
  for (int g = 0; g < G; ++g) {
    __m256d (&group)[4] = *reinterpret_cast<__m256d(*)[4]>(sums + 4 * g);
    transposed(group);
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) _mm256_store_pd(out[c] + 4 * g, group[c]);
  }
}

inline void dot_quads(int32_t n, int32_t m, const double* quad, const double* records, int32_t k0,
                      double (&out)[4][kBlock]) {
  __m128i steps[2];
  block_steps(n, k0, steps);
  const auto* base = reinterpret_cast<const uint8_t*>(quad);
  pair_walk<5> walk(n, steps);
  alignas(32) int32_t at[kSteps][kBlock];
  if (m - k0 + 1 > 4) {
    walk.offsets<2>(m, at);
    quad_lanes<2>(base, records, m, at, out);
  } else {
    walk.offsets<1>(m, at);
    quad_lanes<1>(base, records, m, at, out);
  }
}
#endif

}  // namespace
}  // namespace NXR_BUILD_NS

#endif
