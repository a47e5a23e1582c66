// Direct DFT kernels of the 512-bit builds: the same definition, folding
// and summation order as the other builds' kernels (direct_kernels.cpp),
// with the outputs of a block in the lanes of 512-bit vectors. A block is
// eight output frequencies k0 .. k0 + 7. Its roots w(j k) for one record
// j come from the direct table held in registers (root_table below) at
// the shortest lengths and in real single precision, elsewhere by loads
// from a per-call copy of the roots (complex: quad_block,
// float_quad_pairs) or from the table's pairs (pair_table) at offsets
// walked a run of records ahead (pair_walk). Root numbers advance by k and
// wrap at n, which names the same root as the table's wrap index. Each
// lane adds exactly the terms of the scalar loop in its order, products
// rounded first, so every result keeps the bits of the plain kernels these
// replace in the 512-bit builds.
//
// Single precision holds a value and its partner component side by side
// ((re, im) of P and Q, the real forward kernel's (R(k), I(k)) in Perm
// order), so a block's outputs leave as whole interleaved vectors; double
// ends with them apart, eight lanes a component, and interleaves them.
// The last block of a length masks its stores to the outputs that exist;
// its spare lanes walk valid root numbers and are dropped.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/direct_folds.h"
#include "dft/primitives/direct_quad_roots.h"
#include "dft/primitives/element_access.h"

// Vector types as template arguments lose their alignment attributes; the
// sums only need the type identity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

constexpr int32_t kBlock = 8;

using direct_folds::fold_count;

inline int32_t block_count(int32_t m, int32_t k0) { return m - k0 + 1 < kBlock ? m - k0 + 1 : kBlock; }

// Root numbers r_i = (k0 + i) j mod n of a block's outputs, in 64-bit
// lanes: `odd` for the next odd record j, `even` for j + 1. Two walks of
// step 2k halve the chain of dependent additions a block's records wait
// on; a sum past n wraps by the unsigned minimum of it and its difference
// with n (below n the difference wraps to a huge value).
struct block_walk {
  __m512i odd, even, step;
  const __m512i n;
  static __m512i wrap(__m512i sum, __m512i n) { return _mm512_min_epu64(sum, _mm512_sub_epi64(sum, n)); }
  block_walk(int32_t length, int32_t k0) : n(_mm512_set1_epi64(length)) {
    __m512i k = _mm512_add_epi64(_mm512_set1_epi64(k0), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
    // A block's spare lanes pass n, more than once when n < 8.
    for (__mmask8 over = _mm512_cmpge_epi64_mask(k, n); over != 0; over = _mm512_cmpge_epi64_mask(k, n))
      k = _mm512_mask_sub_epi64(k, over, k, n);
    odd = k;
    even = step = wrap(_mm512_add_epi64(k, k), n);
  }
  void advance() {
    odd = wrap(_mm512_add_epi64(odd, step), n);
    even = wrap(_mm512_add_epi64(even, step), n);
  }
};

// Masks of the first `count` lanes of 64 or 32 bits.
inline __mmask8 mask8(int32_t count) {
  return static_cast<__mmask8>((1u << (count < 0 ? 0 : count > 8 ? 8 : count)) - 1);
}
inline __mmask16 mask16(int32_t count) { return static_cast<__mmask16>((1u << count) - 1); }

// Every kernel is flattened: the root table and the sums must stay in
// registers, which an out-of-line block or table would put on the stack.

// Single precision: the direct table's roots held in registers, sixteen
// to a segment of two vectors: a block's roots for one record come from one two-vector
// permutation per segment, a later segment overwriting the lanes whose
// root number reaches it. A gather of eight roots costs about a dozen
// cycles on the processors we run on, several times the permutations;
// lengths of more than kSegments segments gather (Segments = 0): past
// five segments the permutations cost more than the gathers. The (cos,
// sin) pairs are 64-bit elements. Only the n roots are read, through
// masked loads.
constexpr int kSegments = 5;

template <class T, int Segments>
struct root_table;

template <int Segments>
struct root_table<float, Segments> {
  __m512d pairs[Segments > 0 ? 2 * Segments : 1];
  const void* roots;
  root_table(int32_t n, const float* table) : roots(table) {
    for (int q = 0; q < 2 * Segments; ++q) pairs[q] = _mm512_maskz_loadu_pd(mask8(n - 8 * q), table + 16 * q);
  }
  __m512 at(__m512i r) const {
    if constexpr (Segments == 0) {
      return _mm512_castpd_ps(_mm512_i64gather_pd(r, roots, 8));
    } else {
      __m512d v = _mm512_permutex2var_pd(pairs[0], r, pairs[1]);
#pragma GCC unroll 4
      for (int s = 1; s < Segments; ++s)
        v = _mm512_mask_mov_pd(v, _mm512_cmpge_epi64_mask(r, _mm512_set1_epi64(16 * s)),
                               _mm512_permutex2var_pd(pairs[2 * s], r, pairs[2 * s + 1]));
      return _mm512_castpd_ps(v);
    }
  }
};

// Double precision at the shortest lengths keeps the cosines and the sines
// apart in registers, one or two segments (kDoubleSegments) of two vectors
// each, so that a block's roots for one record are two permutations: there
// the per-call copy of the roots and the offset walk below cost more than
// the few steps of a block save. Past that the permutations of more
// segments lose to the loads.
constexpr int kDoubleSegments = 2;

template <int Segments>
struct root_table<double, Segments> {
  static_assert(Segments >= 1 && Segments <= kDoubleSegments);
  __m512d cosines[2 * Segments], sines[2 * Segments];
  root_table(int32_t n, const double* table) {
    const __m512i real_parts = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i imaginary_parts = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
    for (int q = 0; q < 2 * Segments; ++q) {
      const int32_t count = n - 8 * q;
      const __m512d low = _mm512_maskz_loadu_pd(mask8(2 * count), table + 16 * q);
      const __m512d high = _mm512_maskz_loadu_pd(mask8(2 * count - 8), table + 16 * q + 8);
      cosines[q] = _mm512_permutex2var_pd(low, real_parts, high);
      sines[q] = _mm512_permutex2var_pd(low, imaginary_parts, high);
    }
  }
  void at(__m512i r, __m512d& cosine, __m512d& sine) const {
    cosine = _mm512_permutex2var_pd(cosines[0], r, cosines[1]);
    sine = _mm512_permutex2var_pd(sines[0], r, sines[1]);
#pragma GCC unroll 4
    for (int s = 1; s < Segments; ++s) {
      const __mmask8 reached = _mm512_cmpge_epi64_mask(r, _mm512_set1_epi64(16 * s));
      cosine = _mm512_mask_mov_pd(cosine, reached, _mm512_permutex2var_pd(cosines[2 * s], r, cosines[2 * s + 1]));
      sine = _mm512_mask_mov_pd(sine, reached, _mm512_permutex2var_pd(sines[2 * s], r, sines[2 * s + 1]));
    }
  }
};

// Runs f.template operator()<Segments>() for the length's table.
template <class F>
inline void with_root_table(int32_t n, F f) {
  switch ((n + 15) / 16) {
    case 0:
    case 1: return f.template operator()<1>();
    case 2: return f.template operator()<2>();
    case 3: return f.template operator()<3>();
    case 4: return f.template operator()<4>();
    case 5: return f.template operator()<kSegments>();
    default: return f.template operator()<0>();
  }
}

// Whether double n takes the register table, and f.template
// operator()<Segments>() for it.
inline bool double_table_fits(int32_t n) { return n <= 16 * kDoubleSegments; }
template <class F>
inline void with_double_table(int32_t n, F f) {
  switch ((n + 15) / 16) {
    case 0:
    case 1: return f.template operator()<1>();
    case 2: return f.template operator()<2>();
    default: return f.template operator()<kDoubleSegments>();
  }
}

// Double precision past the register table: a lane's root comes in as
// the (cosine, sine) pair the table holds, four lanes' pairs to a vector
// by 16-byte loads, and multiplies a pair of record values to match it,
// the real kernels' two values as they stand, (s.re, d.re) or (s.im, d.im)
// for the complex kernels (past kQuadRoots; see quad_block below for the
// others), so one product forms a term and its partner beside it. The
// permutations of five segments the doubles' cosines and sines took apart
// cost about twice the loads at lengths past 64; the loads need each
// lane's byte offset in a general register, which a block walks for a run
// of steps first (16 times the root number, the eight lanes in one 256-bit
// vector, wrapped as block_walk wraps).
constexpr int32_t kSteps = 64;  // steps whose root offsets are held at once

struct pair_table {
  const uint8_t* base;
  // The complex kernels' copy of the roots as (cos, cos, sin, sin), or
  // null (see quad_roots).
  const double* quad = nullptr;
  explicit pair_table(const void* table) : base(static_cast<const uint8_t*>(table)) {}
  // The pairs of the four lanes whose offsets `at` holds.
  __m512d at(const int32_t* at) const {
    const auto pair = [&](int i) { return _mm_loadu_ps(reinterpret_cast<const float*>(base + at[i])); };
    __m512 v = _mm512_castps128_ps512(pair(0));
    v = _mm512_insertf32x4(v, pair(1), 1);
    v = _mm512_insertf32x4(v, pair(2), 2);
    return _mm512_castps_pd(_mm512_insertf32x4(v, pair(3), 3));
  }
};

// The offsets walk as two chains of step 2k, the odd steps and the even
// ones: a step's addition and wrap wait on the step before it, and one
// chain of them took about a third of a block's time in single precision.
template <int Shift>
struct pair_walk {
  __m256i r, step, double_step, length;
  __m256i wrapped(__m256i sum) const { return _mm256_min_epu32(sum, _mm256_sub_epi32(sum, length)); }
  pair_walk(int32_t n, int32_t k0) {
    __m256i k = _mm256_add_epi32(_mm256_set1_epi32(k0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i last = _mm256_set1_epi32(n - 1), count = _mm256_set1_epi32(n);
    // A block's spare lanes pass n, more than once when n < 8.
    for (__m256i past = _mm256_cmpgt_epi32(k, last); _mm256_movemask_epi8(past); past = _mm256_cmpgt_epi32(k, last))
      k = _mm256_sub_epi32(k, _mm256_and_si256(past, count));
    r = step = _mm256_slli_epi32(k, Shift);
    length = _mm256_set1_epi32(n << Shift);
    double_step = wrapped(_mm256_add_epi32(step, step));
  }
  void offsets(int32_t count, int32_t (*at)[kBlock]) {
    __m256i odd = r, even = wrapped(_mm256_add_epi32(r, step));
    int32_t s = 0;
#pragma GCC unroll 2
    for (; s + 1 < count; s += 2) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(at[s]), odd);
      _mm256_store_si256(reinterpret_cast<__m256i*>(at[s + 1]), even);
      odd = wrapped(_mm256_add_epi32(odd, double_step));
      even = wrapped(_mm256_add_epi32(even, double_step));
    }
    if (s < count) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(at[s]), odd);
      r = even;
    } else {
      r = odd;
    }
  }
};

// A block's sums over the records j = 1 .. m in V vectors of four lanes
// for each of A record pairs (sums.v[a V + v]), from `odd`: paired partial
// sums or one running sum, as dot_records adds them.
template <bool Paired, int A, int V, class S>
inline S dot_pairs(const pair_table& roots, int32_t n, int32_t m, int32_t k0, const double* records, S odd) {
  pair_walk<4> walk(n, k0);
  alignas(32) int32_t at[kSteps][kBlock];
  S even;
#pragma GCC unroll 4
  for (int i = 0; i < A * V; ++i) even.v[i] = _mm512_setzero_pd();
  const auto step = [&](S s, int32_t j, const int32_t* offsets) {
    __m512d root[V];
#pragma GCC unroll 2
    for (int v = 0; v < V; ++v) root[v] = roots.at(offsets + 4 * v);
#pragma GCC unroll 2
    for (int a = 0; a < A; ++a) {
      // The real records are pairs as they stand; a complex record's pair
      // a is (s, d) of part a.
      const double* record = records + 2 * A * (j - 1);
      const __m128d pair =
          A == 1 ? _mm_loadu_pd(record) : _mm_loadh_pd(_mm_load_sd(record + a), record + a + 2);
      const __m512d value = _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(pair)));
#pragma GCC unroll 2
      for (int v = 0; v < V; ++v) s.v[a * V + v] = _mm512_add_pd(s.v[a * V + v], _mm512_mul_pd(root[v], value));
    }
    return s;
  };
  bool joined = !Paired;
  // Runs of kSteps steps, an even count: the pairs (j, j + 1) never cross
  // a run.
  for (int32_t j0 = 1; j0 <= m; j0 += kSteps) {
    const int32_t j1 = m - j0 < kSteps ? m : j0 + kSteps - 1;
    walk.offsets(j1 - j0 + 1, at);
    if (Paired) {
      for (int32_t j = j0; j + 1 <= j1; j += 2) {
        odd = step(odd, j, at[j - j0]);
        even = step(even, j + 1, at[j + 1 - j0]);
      }
      if (j1 == m && (m & 1)) {
#pragma GCC unroll 4
        for (int i = 0; i < A * V; ++i) odd.v[i] = _mm512_add_pd(odd.v[i], even.v[i]);
        joined = true;
        odd = step(odd, m, at[m - j0]);
      }
    } else {
#pragma GCC unroll 2
      for (int32_t j = j0; j <= j1; ++j) odd = step(odd, j, at[j - j0]);
    }
  }
  if (!joined) {
#pragma GCC unroll 4
    for (int i = 0; i < A * V; ++i) odd.v[i] = _mm512_add_pd(odd.v[i], even.v[i]);
  }
  return odd;
}

// Complex double: a call first copies each root as (cos, cos, sin, sin),
// so one 256-bit product with a record as it stands (s.re, s.im, d.re,
// d.im) forms all four terms of an output, the root coming in as the
// product's memory operand: a lane's step is one offset load, one product
// and one sum, with no insertion of pairs into wider vectors. Lengths to
// kQuadRoots, whose folded pairs fit in one run of offsets; longer ones
// take the pairs.
constexpr int32_t kQuadRoots = 2 * kSteps;


// A block's sums of its first 4 G lanes, one running sum per lane from
// (start.re, start.im, 0, 0): `low` in the even lanes, `high` in the odd;
// out[c] gets component c of the eight lanes (the lanes past 4 G zero).
template <int G>
inline void quad_block(const double* quad, int32_t n, int32_t m, int32_t k0, const double* records, __m128d low,
                       __m128d high, __m512d (&out)[4]) {
  pair_walk<5> walk(n, k0);
  alignas(32) int32_t at[kSteps][kBlock];
  walk.offsets(m, at);
  const auto* base = reinterpret_cast<const uint8_t*>(quad);
  __m256d sums[4 * G];
#pragma GCC unroll 8
  for (int l = 0; l < 4 * G; ++l) sums[l] = _mm256_zextpd128_pd256(l & 1 ? high : low);
#pragma GCC unroll 2
  for (int32_t j = 1; j <= m; ++j) {
    const __m256d record = _mm256_loadu_pd(records + 4 * (j - 1));
#pragma GCC unroll 8
    for (int l = 0; l < 4 * G; ++l) {
      const __m256d root = _mm256_load_pd(reinterpret_cast<const double*>(base + at[j - 1][l]));
      sums[l] = _mm256_add_pd(sums[l], _mm256_mul_pd(root, record));
    }
  }
  __m256d parts[2][4];
#pragma GCC unroll 2
  for (int g = 0; g < 2; ++g)
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) parts[g][c] = g < G ? sums[4 * g + c] : _mm256_setzero_pd();
  transposed(parts[0]);
  if (G > 1) transposed(parts[1]);
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) out[c] = _mm512_insertf64x4(_mm512_castpd256_pd512(parts[0][c]), parts[1][c], 1);
}

// Complex single from kFloatQuadFrom on: a call first copies each root as
// (cos, cos, sin, sin), so that a product with a record as it stands (s.re,
// s.im, d.re, d.im) forms all four terms of an output, as the complex
// double kernels do: a lane's step is an offset load and a root load, half
// a 256-bit product and half a sum, and the record is loaded once a step
// for all eight lanes. From three segments on the register table's
// permutations, comparisons and merges (512-bit operations, which the
// processors we run on take in two halves) cost more than the loads; at
// one or two the table is cheaper. Lengths to kFloatQuadRoots, whose
// folded pairs fit in one run of offsets.
constexpr int32_t kFloatQuadFrom = 33;
constexpr int32_t kFloatQuadRoots = 2 * kSteps;

inline bool float_quads_fit(int32_t n) { return n >= kFloatQuadFrom && n <= kFloatQuadRoots; }

struct float_quads {
  const float* quad;
};

// The first 2 G lanes' sums of a block in the paired order (odd records
// onto the start values, even ones from zero, their sum, then the last
// record of an odd count), two lanes a 256-bit vector: lane l is (P.re,
// P.im, Q.re, Q.im) of output k0 + l, lanes 2g and 2g + 1 the halves of
// odd[g], their roots a load and an insertion. All eight lanes' odd and
// even sums fit in 16 registers, so the build without 128/256-bit access
// to the upper sixteen (no AVX-512VL) runs the same code.
template <int G>
inline void float_quad_pairs(const uint8_t* base, const float* records, int32_t m, const int32_t (*at)[kBlock],
                             __m128 starts, __m256* odd) {
  __m256 even[G];
  const __m128 low = _mm_movelh_ps(starts, _mm_setzero_ps()), high = _mm_movehl_ps(_mm_setzero_ps(), starts);
  const __m256 start = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
    odd[g] = start;
    even[g] = _mm256_setzero_ps();
  }
  const auto accumulate = [&](__m256* sums, int32_t j) __attribute__((always_inline)) {
    const __m256 record = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(records + 4 * (j - 1)));
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const __m128 first = _mm_load_ps(reinterpret_cast<const float*>(base + at[j - 1][2 * g]));
      const __m128 second = _mm_load_ps(reinterpret_cast<const float*>(base + at[j - 1][2 * g + 1]));
      const __m256 root = _mm256_insertf128_ps(_mm256_castps128_ps256(first), second, 1);
      sums[g] = _mm256_add_ps(sums[g], _mm256_mul_ps(root, record));
    }
  };
  int32_t j = 1;
  for (; j + 1 <= m; j += 2) {
    accumulate(odd, j);
    accumulate(even, j + 1);
  }
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) odd[g] = _mm256_add_ps(odd[g], even[g]);
  if (m & 1) accumulate(odd, m);
}

// The first and second values of the pairs of two vectors, in lane order.
inline void parted(__m512d low, __m512d high, __m512d& first, __m512d& second) {
  first = _mm512_permutex2var_pd(low, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), high);
  second = _mm512_permutex2var_pd(low, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), high);
}

inline __m512 add(__m512 a, __m512 b) { return _mm512_add_ps(a, b); }
inline __m512d add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
inline void zero(__m512& v) { v = _mm512_setzero_ps(); }
inline void zero(__m512d& v) { v = _mm512_setzero_pd(); }

// A record pair of two floats in every 64-bit lane.
inline __m512 broadcast_pair(const float* at) {
  return _mm512_castpd_ps(_mm512_broadcastsd_pd(_mm_load_sd(reinterpret_cast<const double*>(at))));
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
inline sums<A, V> dot_records(int32_t m, block_walk& walk, sums<A, V> start, Step step) {
  sums<A, V> even;
#pragma GCC unroll 4
  for (int a = 0; a < A; ++a) zero(even.v[a]);
  for (int32_t j = 1; j + 1 <= m; j += 2) {
    start = step(start, j, walk.odd);
    if (Paired)
      even = step(even, j + 1, walk.even);
    else
      start = step(start, j + 1, walk.even);
    walk.advance();
  }
  if (Paired) {
#pragma GCC unroll 4
    for (int a = 0; a < A; ++a) start.v[a] = add(start.v[a], even.v[a]);
  }
  if (m & 1) start = step(start, m, walk.odd);
  return start;
}

// The complex kernels' sums of a block: P (start plus cosines times the
// records' sums) and Q (sines times their differences). Records: s.re,
// s.im, d.re, d.im for pair j at 4(j-1). Single precision as (re, im)
// pairs, paired partial sums; double as real and imaginary parts apart,
// one running sum.
template <class T>
struct complex_block;

template <>
struct complex_block<float> {
  __m512 p, q;
  complex_block(const float_quads& roots, int32_t n, int32_t m, int32_t k0, const float* records, __m128 starts) {
    pair_walk<4> walk(n, k0);
    alignas(32) int32_t at[kSteps][kBlock];
    walk.offsets(m, at);
    const auto* base = reinterpret_cast<const uint8_t*>(roots.quad);
    __m256 pairs[4];
    if (block_count(m, k0) <= 4) {
      float_quad_pairs<2>(base, records, m, at, starts, pairs);
      pairs[2] = pairs[3] = _mm256_setzero_ps();
    } else {
      float_quad_pairs<4>(base, records, m, at, starts, pairs);
    }
    __m128 lanes[kBlock];
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
      lanes[2 * g] = _mm256_castps256_ps128(pairs[g]);
      lanes[2 * g + 1] = _mm256_extractf128_ps(pairs[g], 1);
    }
    // Lanes (P, Q) of outputs l, l + 1 to the (P, P) and (Q, Q) quarters.
    __m128 ps[4], qs[4];
#pragma GCC unroll 4
    for (int g = 0; g < 4; ++g) {
      ps[g] = _mm_movelh_ps(lanes[2 * g], lanes[2 * g + 1]);
      qs[g] = _mm_movehl_ps(lanes[2 * g + 1], lanes[2 * g]);
    }
    const auto joined = [](const __m128 (&v)[4]) {
      const __m256 low = _mm256_insertf128_ps(_mm256_castps128_ps256(v[0]), v[1], 1);
      const __m256 high = _mm256_insertf128_ps(_mm256_castps128_ps256(v[2]), v[3], 1);
      return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
    };
    p = joined(ps);
    q = joined(qs);
  }
  template <int Segments>
  complex_block(const root_table<float, Segments>& roots, int32_t n, int32_t m, int32_t k0, const float* records,
                __m128 starts) {
    block_walk walk(n, k0);
    sums<2, __m512> init;
    init.v[0] = _mm512_broadcast_f32x4(starts);
    init.v[1] = _mm512_setzero_ps();
    const auto step = [&](sums<2, __m512> s, int32_t j, __m512i r) {
      const __m512 pairs = roots.at(r);
      const float* record = records + 4 * (j - 1);
      s.v[0] = _mm512_add_ps(s.v[0], _mm512_mul_ps(_mm512_moveldup_ps(pairs), broadcast_pair(record)));
      s.v[1] = _mm512_add_ps(s.v[1], _mm512_mul_ps(_mm512_movehdup_ps(pairs), broadcast_pair(record + 2)));
      return s;
    };
    const sums<2, __m512> out = dot_records<true>(m, walk, init, step);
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
  __m512d p_re, p_im, q_re, q_im;
  template <int Segments>
  complex_block(const root_table<double, Segments>& roots, int32_t n, int32_t m, int32_t k0, const double* records,
                __m128d low, __m128d high) {
    block_walk walk(n, k0);
    sums<4, __m512d> init;
    // Blocks start at odd k: even lanes take `low`, odd lanes `high`.
    init.v[0] = _mm512_mask_blend_pd(0xaa, _mm512_set1_pd(_mm_cvtsd_f64(low)), _mm512_set1_pd(_mm_cvtsd_f64(high)));
    init.v[1] = _mm512_mask_blend_pd(0xaa, _mm512_set1_pd(_mm_cvtsd_f64(_mm_unpackhi_pd(low, low))),
                                     _mm512_set1_pd(_mm_cvtsd_f64(_mm_unpackhi_pd(high, high))));
    init.v[2] = init.v[3] = _mm512_setzero_pd();
    const auto step = [&](sums<4, __m512d> s, int32_t j, __m512i r) {
      __m512d cosine, sine;
      roots.at(r, cosine, sine);
      const double* record = records + 4 * (j - 1);
      s.v[0] = _mm512_add_pd(s.v[0], _mm512_mul_pd(cosine, _mm512_set1_pd(record[0])));
      s.v[1] = _mm512_add_pd(s.v[1], _mm512_mul_pd(cosine, _mm512_set1_pd(record[1])));
      s.v[2] = _mm512_add_pd(s.v[2], _mm512_mul_pd(sine, _mm512_set1_pd(record[2])));
      s.v[3] = _mm512_add_pd(s.v[3], _mm512_mul_pd(sine, _mm512_set1_pd(record[3])));
      return s;
    };
    const sums<4, __m512d> out = dot_records<false>(m, walk, init, step);
    p_re = out.v[0], p_im = out.v[1], q_re = out.v[2], q_im = out.v[3];
  }
  complex_block(const pair_table& roots, int32_t n, int32_t m, int32_t k0, const double* records, __m128d low,
                __m128d high) {
    // Blocks start at odd k: even lanes take `low`, odd lanes `high`; the
    // Q halves of the pairs start at zero.
    const __m512d start_re = _mm512_setr_pd(_mm_cvtsd_f64(low), 0.0, _mm_cvtsd_f64(high), 0.0, _mm_cvtsd_f64(low), 0.0,
                                            _mm_cvtsd_f64(high), 0.0);
    const __m128d low_im = _mm_unpackhi_pd(low, low), high_im = _mm_unpackhi_pd(high, high);
    const __m512d start_im = _mm512_setr_pd(_mm_cvtsd_f64(low_im), 0.0, _mm_cvtsd_f64(high_im), 0.0,
                                            _mm_cvtsd_f64(low_im), 0.0, _mm_cvtsd_f64(high_im), 0.0);
    if (roots.quad != nullptr) {
      __m512d parts[4];
      if (block_count(m, k0) > 4)
        quad_block<2>(roots.quad, n, m, k0, records, low, high, parts);
      else
        quad_block<1>(roots.quad, n, m, k0, records, low, high, parts);
      p_re = parts[0], p_im = parts[1], q_re = parts[2], q_im = parts[3];
      return;
    }
    __m512d re[2], im[2];
    if (block_count(m, k0) > 4) {
      const sums<4, __m512d> out =
          dot_pairs<false, 2, 2>(roots, n, m, k0, records, sums<4, __m512d>{{start_re, start_re, start_im, start_im}});
      re[0] = out.v[0], re[1] = out.v[1], im[0] = out.v[2], im[1] = out.v[3];
    } else {
      const sums<2, __m512d> out = dot_pairs<false, 2, 1>(roots, n, m, k0, records, sums<2, __m512d>{{start_re, start_im}});
      re[0] = out.v[0], im[0] = out.v[1];
      re[1] = im[1] = _mm512_setzero_pd();
    }
    parted(re[0], re[1], p_re, q_re);
    parted(im[0], im[1], p_im, q_im);
  }
  // Real and imaginary parts of X(k) = P + iQ and X(n - k) = P - iQ.
  void outputs(__m512d& plus_re, __m512d& plus_im, __m512d& minus_re, __m512d& minus_im) const {
    plus_re = _mm512_sub_pd(p_re, q_im);
    plus_im = _mm512_add_pd(p_im, q_re);
    minus_re = _mm512_add_pd(p_re, q_im);
    minus_im = _mm512_sub_pd(p_im, q_re);
  }
};

// Index vectors over the lanes of a block's values (64-bit lanes, or the
// sixteen of two vectors): lane L takes value count-1-L, so that the last
// output, whose position n - k is the lowest, leads.
inline __m512i reversed_lanes(int32_t count) {
  return _mm512_and_si512(_mm512_add_epi64(_mm512_set1_epi64(count - 1), _mm512_setr_epi64(0, -1, -2, -3, -4, -5, -6, -7)),
                          _mm512_set1_epi64(7));
}
// Real and imaginary parts, apart in two vectors, as (re, im) pairs of the
// values 4 half .. 4 half + 3 of the block, or of the reversed block.
inline __m512i paired_lanes(int half) {
  return _mm512_add_epi64(_mm512_set1_epi64(4 * half), _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11));
}
inline __m512i paired_reversed_lanes(int32_t count, int half) {
  const __m512i value = _mm512_and_si512(
      _mm512_add_epi64(_mm512_set1_epi64(count - 1 - 4 * half), _mm512_setr_epi64(0, 0, -1, -1, -2, -2, -3, -3)),
      _mm512_set1_epi64(7));
  return _mm512_or_si512(value, _mm512_setr_epi64(0, 8, 0, 8, 0, 8, 0, 8));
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
  struct pair {
    V low, high;
  };
  static pair starts(V low, V high) { return {low, high}; }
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

// Runs f(roots) with a complex single length's root access: the quad copy
// (Quads), or the register table. The two are kernels of their own, so
// that neither's loops move for the other's code.
template <bool Quads, class F>
inline void with_float_roots(int32_t n, const void* table, F f) {
  if constexpr (Quads) {
    alignas(16) float quad[4 * kFloatQuadRoots];
    float_quad_roots(n, static_cast<const float*>(table), quad);
    f(float_quads{quad});
  } else {
    with_root_table(n, [&]<int Segments>() {
      const root_table<float, Segments> roots(n, static_cast<const float*>(table));
      f(roots);
    });
  }
}

template <bool Quads>
[[gnu::flatten]] void interleaved(const float* src, float* dst, int32_t n, int dir, const void* table, void* work) {
  auto* records = static_cast<float*>(work);
  const __m128 starts = complex_fold<float>(
      n, records, [&](int32_t i) { return load_point(src, i); },
      [&](int32_t i, __m128 v) { store_point(dst, i, v); });
  const int32_t m = fold_count(n);
  const bool forward = dir == 1;
  with_float_roots<Quads>(n, table, [&](const auto& roots) {
    for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
      const complex_block<float> block(roots, n, m, k0, records, starts);
      __m512 plus, minus;
      block.outputs(plus, minus);
      const int32_t count = block_count(m, k0);
      const __m512d up = _mm512_castps_pd(forward ? plus : minus);
      const __m512d down = _mm512_castps_pd(forward ? minus : plus);
      _mm512_mask_storeu_pd(dst + 2 * k0, mask8(count), up);
      _mm512_mask_storeu_pd(dst + 2 * (n - k0 - count + 1), mask8(count),
                            _mm512_permutexvar_pd(reversed_lanes(count), down));
    }
  });
}

// Runs f(roots) with a complex double length's root access: the register
// table (Table), else the per-call quad copy or the pairs as the table
// holds them. The two are kernels of their own, so that neither's loops
// move for the other's code.
template <bool Table, class F>
inline void with_complex_roots(int32_t n, const void* table, F f) {
  if constexpr (Table) {
    with_double_table(n, [&]<int Segments>() {
      const root_table<double, Segments> roots(n, static_cast<const double*>(table));
      f(roots);
    });
    return;
  }
  alignas(32) double quad[4 * kQuadRoots];
  pair_table roots(table);
  if (n <= kQuadRoots) {
    quad_roots(n, static_cast<const double*>(table), quad);
    roots.quad = quad;
  }
  f(roots);
}

template <bool Table>
[[gnu::flatten]] void interleaved(const double* src, double* dst, int32_t n, int dir, const void* table, void* work) {
  auto* records = static_cast<double*>(work);
  const auto starts = complex_fold<double>(
      n, records, [&](int32_t i) { return load_point(src, i); },
      [&](int32_t i, __m128d v) { store_point(dst, i, v); });
  const int32_t m = fold_count(n);
  const bool forward = dir == 1;
  with_complex_roots<Table>(n, table, [&](const auto& roots) {
    for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
      const complex_block<double> block(roots, n, m, k0, records, starts.low, starts.high);
      __m512d plus_re, plus_im, minus_re, minus_im;
      block.outputs(plus_re, plus_im, minus_re, minus_im);
      const int32_t count = block_count(m, k0);
      const __m512d up_re = forward ? plus_re : minus_re, up_im = forward ? plus_im : minus_im;
      const __m512d down_re = forward ? minus_re : plus_re, down_im = forward ? minus_im : plus_im;
      double* low = dst + 2 * (n - k0 - count + 1);
      for (int half = 0; half < 2; ++half) {
        const __mmask8 mask = mask8(2 * (count - 4 * half));
        _mm512_mask_storeu_pd(dst + 2 * (k0 + 4 * half), mask, _mm512_permutex2var_pd(up_re, paired_lanes(half), up_im));
        _mm512_mask_storeu_pd(low + 8 * half, mask,
                              _mm512_permutex2var_pd(down_re, paired_reversed_lanes(count, half), down_im));
      }
    }
  });
}

template <bool Quads>
[[gnu::flatten]] void split(const float* src_re, const float* src_im, float* dst_re, float* dst_im, int32_t n, int dir,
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
  with_float_roots<Quads>(n, table, [&](const auto& roots) {
    for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
      const complex_block<float> block(roots, n, m, k0, records, starts);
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
  });
}

template <bool Table>
[[gnu::flatten]] void split(const double* src_re, const double* src_im, double* dst_re, double* dst_im, int32_t n, int dir,
           const void* table, void* work) {
  auto* records = static_cast<double*>(work);
  const auto starts = complex_fold<double>(
      n, records, [&](int32_t i) { return load_point(src_re, src_im, i); },
      [&](int32_t i, __m128d v) { store_point(dst_re, dst_im, i, v); });
  const int32_t m = fold_count(n);
  const bool forward = dir == 1;
  with_complex_roots<Table>(n, table, [&](const auto& roots) {
    for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
      const complex_block<double> block(roots, n, m, k0, records, starts.low, starts.high);
      __m512d plus_re, plus_im, minus_re, minus_im;
      block.outputs(plus_re, plus_im, minus_re, minus_im);
      const int32_t count = block_count(m, k0);
      const __m512i reversed = reversed_lanes(count);
      const int32_t low = n - k0 - count + 1;
      const __mmask8 mask = mask8(count);
      _mm512_mask_storeu_pd(dst_re + k0, mask, forward ? plus_re : minus_re);
      _mm512_mask_storeu_pd(dst_im + k0, mask, forward ? plus_im : minus_im);
      _mm512_mask_storeu_pd(dst_re + low, mask, _mm512_permutexvar_pd(reversed, forward ? minus_re : plus_re));
      _mm512_mask_storeu_pd(dst_im + low, mask, _mm512_permutexvar_pd(reversed, forward ? minus_im : plus_im));
    }
  });
}

// The real kernels' sums of a block, always paired: a = start plus cosines
// times the records' first values, b = sines times their second (R(k) and
// I(k) forward, the inverse's A and B). Records: two values for pair j at
// 2(j-1). Single precision as (a, b) pairs, double apart.
template <int Segments>
inline __m512 real_block(const root_table<float, Segments>& roots, int32_t n, int32_t m, int32_t k0,
                         const float* records, float low, float high) {
  block_walk walk(n, k0);
  sums<1, __m512> init;
  init.v[0] = _mm512_broadcast_f32x4(_mm_setr_ps(low, 0.0f, high, 0.0f));
  const auto step = [&](sums<1, __m512> s, int32_t j, __m512i r) {
    const __m512 pairs = roots.at(r);
    s.v[0] = _mm512_add_ps(s.v[0], _mm512_mul_ps(pairs, broadcast_pair(records + 2 * (j - 1))));
    return s;
  };
  return dot_records<true>(m, walk, init, step).v[0];
}

template <int Segments>
inline void real_block(const root_table<double, Segments>& roots, int32_t n, int32_t m, int32_t k0,
                       const double* records, double low, double high, __m512d& a, __m512d& b) {
  block_walk walk(n, k0);
  sums<2, __m512d> init;
  init.v[0] = _mm512_mask_blend_pd(0xaa, _mm512_set1_pd(low), _mm512_set1_pd(high));
  init.v[1] = _mm512_setzero_pd();
  const auto step = [&](sums<2, __m512d> s, int32_t j, __m512i r) {
    __m512d cosine, sine;
    roots.at(r, cosine, sine);
    const double* record = records + 2 * (j - 1);
    s.v[0] = _mm512_add_pd(s.v[0], _mm512_mul_pd(cosine, _mm512_set1_pd(record[0])));
    s.v[1] = _mm512_add_pd(s.v[1], _mm512_mul_pd(sine, _mm512_set1_pd(record[1])));
    return s;
  };
  const sums<2, __m512d> out = dot_records<true>(m, walk, init, step);
  a = out.v[0], b = out.v[1];
}

inline void real_block(const pair_table& roots, int32_t n, int32_t m, int32_t k0, const double* records, double low,
                       double high, __m512d& a, __m512d& b) {
  const __m512d start = _mm512_setr_pd(low, 0.0, high, 0.0, low, 0.0, high, 0.0);
  __m512d pairs[2];
  if (block_count(m, k0) > 4) {
    const sums<2, __m512d> out = dot_pairs<true, 1, 2>(roots, n, m, k0, records, sums<2, __m512d>{{start, start}});
    pairs[0] = out.v[0], pairs[1] = out.v[1];
  } else {
    pairs[0] = dot_pairs<true, 1, 1>(roots, n, m, k0, records, sums<1, __m512d>{{start}}).v[0];
    pairs[1] = _mm512_setzero_pd();
  }
  parted(pairs[0], pairs[1], a, b);
}

// Runs f(roots) with the length's root access: the register tables, or
// the pair loads of double past its table's lengths.
template <class T, bool Table, class F>
inline void with_roots(int32_t n, const void* table, F f) {
  if constexpr (sizeof(T) == 8 && Table) {
    with_double_table(n, [&]<int Segments>() {
      const root_table<double, Segments> roots(n, static_cast<const double*>(table));
      f(roots);
    });
  } else if constexpr (sizeof(T) == 8) {
    f(pair_table(table));
  } else {
    with_root_table(n, [&]<int Segments>() {
      const root_table<float, Segments> roots(n, static_cast<const float*>(table));
      f(roots);
    });
  }
}

template <class T, bool Table = false>
[[gnu::flatten]] void real_forward(const T* src, T* dst, int32_t n, const void* table, void* work) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  T* records = static_cast<T*>(work);
  T x0, h;
  if (!direct_folds::real_forward(src, dst, n, records, x0, h)) return;
  const int32_t first = even ? 2 : 1;  // position of R(1) in Perm order
  const T low = even ? x0 - h : x0, high = even ? x0 + h : x0;
  with_roots<T, Table>(n, table, [&](const auto& roots) {
    for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
      const int32_t count = block_count(m, k0);
      T* at = dst + first + 2 * (k0 - 1);
      if constexpr (sizeof(T) == 4) {
        _mm512_mask_storeu_pd(at, mask8(count), _mm512_castps_pd(real_block(roots, n, m, k0, records, low, high)));
      } else {
        __m512d re, im;
        real_block(roots, n, m, k0, records, low, high, re, im);
        for (int half = 0; half < 2; ++half)
          _mm512_mask_storeu_pd(at + 8 * half, mask8(2 * (count - 4 * half)),
                                _mm512_permutex2var_pd(re, paired_lanes(half), im));
      }
    }
  });
}

template <class T, bool Table = false>
[[gnu::flatten]] void real_inverse(const T* src, T* dst, int32_t n, const void* table, void* work) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  T* records = static_cast<T*>(work);
  T r0, middle;
  if (!direct_folds::real_inverse(src, dst, n, records, r0, middle)) return;
  const T low = even ? r0 - middle : r0, high = even ? r0 + middle : r0;
  // x(k) = A + B, x(n - k) = A - B, the differences reversed.
  with_roots<T, Table>(n, table, [&](const auto& roots) {
    for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
      const int32_t count = block_count(m, k0);
      T* up = dst + k0;
      T* down = dst + n - k0 - count + 1;
      if constexpr (sizeof(T) == 4) {
        const __m512 pairs = real_block(roots, n, m, k0, records, low, high);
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
        __m512d a, b;
        real_block(roots, n, m, k0, records, low, high, a, b);
        _mm512_mask_storeu_pd(up, mask8(count), _mm512_add_pd(a, b));
        _mm512_mask_storeu_pd(down, mask8(count), _mm512_permutexvar_pd(reversed_lanes(count), _mm512_sub_pd(a, b)));
      }
    }
  });
}

}  // namespace
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownscDft_Dir_32fc)(const float* src, float* dst, int32_t n, int dir, const void* table,
                                void* work) {
  if (float_quads_fit(n))
    interleaved<true>(src, dst, n, dir, table, work);
  else
    interleaved<false>(src, dst, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_64fc)(const double* src, double* dst, int32_t n, int dir,
                                const void* table, void* work) {
  if (double_table_fits(n))
    interleaved<true>(src, dst, n, dir, table, work);
  else
    interleaved<false>(src, dst, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_32f)(const float* src_re, const float* src_im, float* dst_re,
                               float* dst_im, int32_t n, int dir, const void* table, void* work) {
  if (float_quads_fit(n))
    split<true>(src_re, src_im, dst_re, dst_im, n, dir, table, work);
  else
    split<false>(src_re, src_im, dst_re, dst_im, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_64f)(const double* src_re, const double* src_im, double* dst_re,
                               double* dst_im, int32_t n, int dir, const void* table, void* work) {
  if (double_table_fits(n))
    split<true>(src_re, src_im, dst_re, dst_im, n, dir, table, work);
  else
    split<false>(src_re, src_im, dst_re, dst_im, n, dir, table, work);
}
void NXR_DFT(ownsrDftFwd_Dir_32f)(const float* src, float* dst, int32_t n, const void* table,
                                  void* work) {
  real_forward(src, dst, n, table, work);
}
void NXR_DFT(ownsrDftFwd_Dir_64f)(const double* src, double* dst, int32_t n, const void* table,
                                  void* work) {
  if (double_table_fits(n))
    real_forward<double, true>(src, dst, n, table, work);
  else
    real_forward<double, false>(src, dst, n, table, work);
}
void NXR_DFT(ownsrDftInv_Dir_32f)(const float* src, float* dst, int32_t n, const void* table,
                                  void* work) {
  real_inverse(src, dst, n, table, work);
}
void NXR_DFT(ownsrDftInv_Dir_64f)(const double* src, double* dst, int32_t n, const void* table,
                                  void* work) {
  if (double_table_fits(n))
    real_inverse<double, true>(src, dst, n, table, work);
  else
    real_inverse<double, false>(src, dst, n, table, work);
}

}  // extern "C"
