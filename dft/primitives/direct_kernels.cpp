// Direct DFT kernels: the definition of the DFT evaluated with the symmetry
// of its matrix, for lengths no faster method of the layer covers. Input
// points j and N-j are folded once into a sum and a difference; outputs k
// and N-k then come from the same two dot products, a quarter of the
// multiply-adds of the plain matrix product. The root of j*k is reached by
// adding k to the previous root number and subtracting n where the sum
// reaches it, so the inner loop has no division. (The table's wrap index
// names the same roots; read in the loop, each lane's next root number
// waited on a load.)
//
// Summation order is fixed (see dot_block below) so that results are
// reproducible; products are rounded before they are added.
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/direct_double_lanes.h"
#include "dft/primitives/direct_folds.h"
#include "dft/primitives/direct_quad_roots.h"
#include "dft/primitives/element_access.h"

namespace NXR_BUILD_NS {
namespace {

// Complex value in registers.
template <class T>
struct cplx {
  T re, im;
};

#if defined(__AVX2__) && NXR_BUILD_VECTOR_BITS == 256
// Single precision, AVX2: the same sums with the eight outputs of a block
// in vector lanes: the roots of each step come in by gathers and the root
// numbers advance in vector registers (adding k and subtracting n where
// the sum reaches n names the same root as the wrap index), while every
// lane adds exactly the scalar loop's terms in its order.
// The masked form with a zero source: the plain gather leaves its source
// undefined, which the compiler reports.
inline __m256d gather(const double* base, __m128i index) {
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

inline __m128i next_roots(__m128i r, __m128i step, __m128i last) {
  const __m128i sum = _mm_add_epi32(r, step);
  return _mm_sub_epi32(sum, _mm_and_si128(_mm_cmpgt_epi32(sum, last), _mm_add_epi32(last, _mm_set1_epi32(1))));
}

// Single precision: one vector per component. Lanes 0, 1, 4, 5 gather
// through one index vector and 2, 3, 6, 7 through the other, so one in-half
// shuffle of the two gathered (cosine, sine) pairs puts each part in lane
// order.
template <bool Paired, int C>
inline void dot_lanes(int32_t n, int32_t m, const roots_view<float>& roots, const float* records,
                      int32_t k0, float (&out)[C][kBlock]) {
  const __m128i step_a = _mm_setr_epi32(k0 % n, (k0 + 1) % n, (k0 + 4) % n, (k0 + 5) % n);
  const __m128i step_b = _mm_setr_epi32((k0 + 2) % n, (k0 + 3) % n, (k0 + 6) % n, (k0 + 7) % n);
  const __m128i last = _mm_set1_epi32(n - 1);
  __m128i r_a = step_a, r_b = step_b;
  const double* pairs = reinterpret_cast<const double*>(roots.roots);
  __m256 cosine, sine;
  const auto fetch = [&] {
    const __m256 a = _mm256_castpd_ps(gather(pairs, r_a));
    const __m256 b = _mm256_castpd_ps(gather(pairs, r_b));
    cosine = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    sine = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    r_a = next_roots(r_a, step_a, last);
    r_b = next_roots(r_b, step_b, last);
  };
  // The sums pass by value so that they stay in registers; walking the
  // records two at a time keeps both partial sums there.
  struct sums_t {
    __m256 v[C];
  } odd, even;
#pragma GCC unroll 4
  for (int c = 0; c < C; ++c) {
    odd.v[c] = _mm256_loadu_ps(out[c]);
    even.v[c] = _mm256_setzero_ps();
  }
  const auto accumulate = [&](sums_t sums, int32_t j) {
    fetch();
    const float* record = records + C * (j - 1);
#pragma GCC unroll 4
    for (int c = 0; c < C; ++c)
      sums.v[c] = _mm256_add_ps(sums.v[c], _mm256_mul_ps(c < C / 2 ? cosine : sine, _mm256_broadcast_ss(record + c)));
    return sums;
  };
  if (Paired) {
    for (int32_t j = 1; j + 1 <= m; j += 2) {
      odd = accumulate(odd, j);
      even = accumulate(even, j + 1);
    }
#pragma GCC unroll 4
    for (int c = 0; c < C; ++c) odd.v[c] = _mm256_add_ps(odd.v[c], even.v[c]);
    if (m & 1) odd = accumulate(odd, m);
  } else {
    for (int32_t j = 1; j <= m; ++j) odd = accumulate(odd, j);
  }
#pragma GCC unroll 4
  for (int c = 0; c < C; ++c) _mm256_storeu_ps(out[c], odd.v[c]);
}

#endif

// Root numbers of the first H groups of four of the block's lanes for
// `count` steps from their current values r, as byte offsets (root number
// shifted by Shift) into the root pairs; r advances past them.
template <int Shift, int H>
inline void root_offsets(int32_t n, const __m128i (&step)[2], __m128i (&r)[2], int32_t count,
                         int32_t (*at)[kBlock]) {
  const __m128i last = _mm_set1_epi32(n - 1), length = _mm_set1_epi32(n);
  for (int32_t s = 0; s < count; ++s)
#pragma GCC unroll 2
    for (int h = 0; h < H; ++h) {
      _mm_store_si128(reinterpret_cast<__m128i*>(at[s] + 4 * h), _mm_slli_epi32(r[h], Shift));
      const __m128i sum = _mm_add_epi32(r[h], step[h]);
      r[h] = _mm_sub_epi32(sum, _mm_and_si128(_mm_cmpgt_epi32(sum, last), length));
    }
}

#if !(defined(__AVX2__) && NXR_BUILD_VECTOR_BITS == 256)
// Single precision in 128-bit lanes (four outputs a vector), without
// gathers: shuffles turn four lanes' root pairs into a vector of cosines
// and one of sines. A pass takes W vectors of the block at once, as many
// as keep its sums and roots within the sixteen registers; vectors past
// the last output are skipped, so a block of one output costs one
// vector's work. Every lane adds exactly the terms of the plain definition
// in its order.
template <class T>
struct lane_roots;

template <>
struct lane_roots<float> {
  using V = __m128;
  static constexpr int lanes = 4;
  static constexpr int pair_shift = 3;  // bytes of a root pair: 8
  static V load(const float* at) { return _mm_loadu_ps(at); }
  static void store(float* at, V v) { _mm_storeu_ps(at, v); }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V zero() { return _mm_setzero_ps(); }
  // (cosine, sine) of four lanes as two vectors.
  static void fetch(const uint8_t* roots, const int32_t* at, V& cosine, V& sine) {
    const V a = _mm_castpd_ps(simd::load_high_half(simd::load_low_half(roots + at[0]), roots + at[1]));
    const V b = _mm_castpd_ps(simd::load_high_half(simd::load_low_half(roots + at[2]), roots + at[3]));
    cosine = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    sine = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  // The C values of one record, each in every lane: one load, C shuffles.
  template <int C>
  static void broadcast(const float* record, V (&value)[C]) {
    const __m128i all = _mm_castps_si128(C == 4 ? _mm_loadu_ps(record) : _mm_castpd_ps(simd::load_low_half(record)));
    value[0] = _mm_castsi128_ps(_mm_shuffle_epi32(all, _MM_SHUFFLE(0, 0, 0, 0)));
    value[1] = _mm_castsi128_ps(_mm_shuffle_epi32(all, _MM_SHUFFLE(1, 1, 1, 1)));
    if constexpr (C == 4) {
      value[2] = _mm_castsi128_ps(_mm_shuffle_epi32(all, _MM_SHUFFLE(2, 2, 2, 2)));
      value[3] = _mm_castsi128_ps(_mm_shuffle_epi32(all, _MM_SHUFFLE(3, 3, 3, 3)));
    }
  }
};

// Steps j0 .. j1 of one pass over the W vectors of the block from lane
// `first` on, offsets at[j - j0]. With `Paired`, odd steps go to out and
// even ones to `even`; `finish` then joins the two and adds step j1 when it
// is odd (the last step of an odd count).
template <bool Paired, int C, int W, class T>
inline void dot_pass(const roots_view<T>& roots, const T* records, int32_t j0, int32_t j1, bool finish,
                     const int32_t (*at)[kBlock], int first, T (&out)[C][kBlock], T (&even_out)[C][kBlock]) {
  using ops = lane_roots<T>;
  using V = typename ops::V;
  constexpr int L = ops::lanes;
  const auto* base = reinterpret_cast<const uint8_t*>(roots.roots);
  struct sums_t {
    V v[C][W];
  } odd, even;
#pragma GCC unroll 4
  for (int c = 0; c < C; ++c)
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w) {
      odd.v[c][w] = ops::load(out[c] + first + L * w);
      if (Paired) even.v[c][w] = j0 == 1 ? ops::zero() : ops::load(even_out[c] + first + L * w);
    }
  // Inlined by force: a call would pass the sums through the stack.
  const auto accumulate = [&](sums_t sums, int32_t j) __attribute__((always_inline)) {
    V cosine[W], sine[W], value[C];
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w) ops::fetch(base, at[j - j0] + first + L * w, cosine[w], sine[w]);
    ops::template broadcast<C>(records + C * (j - 1), value);
#pragma GCC unroll 4
    for (int c = 0; c < C; ++c)
#pragma GCC unroll 2
      for (int w = 0; w < W; ++w)
        sums.v[c][w] = ops::add(sums.v[c][w], ops::mul(c < C / 2 ? cosine[w] : sine[w], value[c]));
    return sums;
  };
  if (Paired) {
    // j0 is odd: the steps come in (odd, even) pairs.
    const int32_t pairs_end = finish && (j1 & 1) ? j1 - 1 : j1;
    for (int32_t j = j0; j + 1 <= pairs_end; j += 2) {
      odd = accumulate(odd, j);
      even = accumulate(even, j + 1);
    }
    if (finish) {
#pragma GCC unroll 4
      for (int c = 0; c < C; ++c)
#pragma GCC unroll 2
        for (int w = 0; w < W; ++w) odd.v[c][w] = ops::add(odd.v[c][w], even.v[c][w]);
      if (j1 & 1) odd = accumulate(odd, j1);
    } else {
#pragma GCC unroll 4
      for (int c = 0; c < C; ++c)
#pragma GCC unroll 2
        for (int w = 0; w < W; ++w) ops::store(even_out[c] + first + L * w, even.v[c][w]);
    }
  } else {
    for (int32_t j = j0; j <= j1; ++j) odd = accumulate(odd, j);
  }
#pragma GCC unroll 4
  for (int c = 0; c < C; ++c)
#pragma GCC unroll 2
    for (int w = 0; w < W; ++w) ops::store(out[c] + first + L * w, odd.v[c][w]);
}

template <bool Paired, int C, class T>
inline void dot_lanes(int32_t n, int32_t m, const roots_view<T>& roots, const T* records, int32_t k0,
                      T (&out)[C][kBlock]) {
  constexpr int L = lane_roots<T>::lanes;
  // Four float sums of the complex kernels take one vector a pass; the
  // other kernels two.
  constexpr int W = sizeof(T) == 4 && C == 4 ? 1 : 2;
  const int32_t outputs = m - k0 + 1 < kBlock ? m - k0 + 1 : kBlock;
  const int vectors = (outputs + L - 1) / L;
  __m128i step[2];
  block_steps(n, k0, step);
  __m128i r[2] = {step[0], step[1]};
  alignas(16) int32_t at[kSteps][kBlock];
  // The even sums of the runs before the last; the first run starts them
  // at zero.
  alignas(16) T even[C][kBlock];
  // Runs of kSteps steps (an even count, so each run starts at an odd j).
  for (int32_t j0 = 1; j0 <= m; j0 += kSteps) {
    const int32_t j1 = m - j0 < kSteps ? m : j0 + kSteps - 1;
    // A last block of four outputs or fewer needs half the lanes.
    if (outputs > 4)
      root_offsets<lane_roots<T>::pair_shift, 2>(n, step, r, j1 - j0 + 1, at);
    else
      root_offsets<lane_roots<T>::pair_shift, 1>(n, step, r, j1 - j0 + 1, at);
    const bool finish = j1 == m;
    int v = 0;
    for (; v + W <= vectors; v += W) dot_pass<Paired, C, W>(roots, records, j0, j1, finish, at, L * v, out, even);
    if constexpr (W > 1)
      if (v < vectors) dot_pass<Paired, C, 1>(roots, records, j0, j1, finish, at, L * v, out, even);
  }
}
#endif

// Complex single, every build of this file: a call first copies each root
// as (cos, cos, sin, sin), so one product with a record as it stands
// (s.re, s.im, d.re, d.im) forms all four terms of an output, the root
// coming in as the product's memory operand: a lane's step is one offset
// load, one product and one sum, where the four-lane form took two half
// loads a lane, two shuffles for the roots and four broadcasts of the
// record a step (and the AVX2 form two gathers and two shuffles). A lane
// holds one output's (P.re, P.im, Q.re, Q.im). Lengths to kFloatQuadRoots,
// whose folded pairs all fit in one run of root offsets; longer ones take
// the four-lane form.
constexpr int32_t kFloatQuadRoots = 2 * kSteps;

// The single kernels' root-offset walk: 16-bit offsets in the 128-bit
// builds (their lengths stay far below 2048), the pre-scaled 32-bit walk
// in the 256-bit ones.
#if NXR_BUILD_VECTOR_BITS == 128
template <int Shift>
using float_walk = short_walk<Shift>;
using float_offset = uint16_t;
#else
template <int Shift>
using float_walk = pair_walk<Shift>;
using float_offset = int32_t;
#endif

// Lanes first .. first + L - 1 of the block (L up to four, the outputs
// left) over the records j = 1 .. m, in the paired order: odd steps onto
// the start values, even ones from zero, their sum, then the last step of
// an odd count.
template <int L, class O>
inline void float_quad_lanes(const uint8_t* quad, const float* records, int32_t m, const O (*at)[kBlock], int first,
                             float (&out)[4][kBlock]) {
  __m128 odd[4], even[4];
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    odd[c] = _mm_load_ps(out[c] + first);
    even[c] = _mm_setzero_ps();
  }
  _MM_TRANSPOSE4_PS(odd[0], odd[1], odd[2], odd[3]);
  const auto accumulate = [&](__m128 (&sums)[4], int32_t j) __attribute__((always_inline)) {
    const __m128 record = _mm_loadu_ps(records + 4 * (j - 1));
#pragma GCC unroll 4
    for (int l = 0; l < L; ++l) {
      const __m128 root = _mm_load_ps(reinterpret_cast<const float*>(quad + at[j - 1][first + l]));
      sums[l] = _mm_add_ps(sums[l], _mm_mul_ps(root, record));
    }
  };
  int32_t j = 1;
  for (; j + 1 <= m; j += 2) {
    accumulate(odd, j);
    accumulate(even, j + 1);
  }
#pragma GCC unroll 4
  for (int l = 0; l < L; ++l) odd[l] = _mm_add_ps(odd[l], even[l]);
  if (m & 1) accumulate(odd, m);
  _MM_TRANSPOSE4_PS(odd[0], odd[1], odd[2], odd[3]);
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) _mm_store_ps(out[c] + first, odd[c]);
}

inline void float_dot_quads(int32_t n, int32_t m, const float* quad, const float* records, int32_t k0,
                            float (&out)[4][kBlock]) {
  __m128i steps[2];
  block_steps(n, k0, steps);
  const auto* base = reinterpret_cast<const uint8_t*>(quad);
  float_walk<4> walk(n, steps);
  alignas(32) float_offset at[kSteps][kBlock];
  const int32_t outputs = m - k0 + 1 < kBlock ? m - k0 + 1 : kBlock;
  if (outputs > 4)
    walk.template offsets<2>(m, at);
  else
    walk.template offsets<1>(m, at);
  // A group of fewer than four outputs works only their lanes.
  int first = 0;
  if (outputs >= 4) {
    float_quad_lanes<4>(base, records, m, at, 0, out);
    first = 4;
  }
  switch (outputs - first) {
    case 4: float_quad_lanes<4>(base, records, m, at, 4, out); break;
    case 3: float_quad_lanes<3>(base, records, m, at, first, out); break;
    case 2: float_quad_lanes<2>(base, records, m, at, first, out); break;
    case 1: float_quad_lanes<1>(base, records, m, at, first, out); break;
    default: break;
  }
}

// Real single, every build of this file: a lane's root comes in as the
// (cosine, sine) pair the table holds and multiplies the record (s, d) as
// it stands, so one product forms both terms of an output and a vector
// holds two outputs' (R, I): no shuffles part the roots, no gathers fetch
// them, and the whole block's sums fit the registers, so a step loads its
// record once. Lengths whose folded pairs fit one run of root offsets.
template <int V, class O>
inline void float_real_pairs(const uint8_t* base, const float* records, int32_t m, const O (*at)[kBlock],
                             float (&out)[2][kBlock]) {
  __m128 odd[V], even[V];
#pragma GCC unroll 2
  for (int g = 0; g < V / 2; ++g) {
    const __m128 a = _mm_load_ps(out[0] + 4 * g), b = _mm_load_ps(out[1] + 4 * g);
    odd[2 * g] = _mm_unpacklo_ps(a, b);
    odd[2 * g + 1] = _mm_unpackhi_ps(a, b);
  }
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) even[v] = _mm_setzero_ps();
  const auto accumulate = [&](__m128 (&sums)[V], int32_t j) __attribute__((always_inline)) {
    const __m128 half = _mm_castpd_ps(simd::load_low_half(records + 2 * (j - 1)));
    const __m128 record = _mm_movelh_ps(half, half);
    const O* lane = at[j - 1];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
      const __m128 root =
          _mm_castpd_ps(simd::load_high_half(simd::load_low_half(base + lane[2 * v]), base + lane[2 * v + 1]));
      sums[v] = _mm_add_ps(sums[v], _mm_mul_ps(root, record));
    }
  };
  int32_t j = 1;
  for (; j + 1 <= m; j += 2) {
    accumulate(odd, j);
    accumulate(even, j + 1);
  }
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) odd[v] = _mm_add_ps(odd[v], even[v]);
  if (m & 1) accumulate(odd, m);
#pragma GCC unroll 2
  for (int g = 0; g < V / 2; ++g) {
    _mm_store_ps(out[0] + 4 * g, _mm_shuffle_ps(odd[2 * g], odd[2 * g + 1], _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_store_ps(out[1] + 4 * g, _mm_shuffle_ps(odd[2 * g], odd[2 * g + 1], _MM_SHUFFLE(3, 1, 3, 1)));
  }
}

inline void float_dot_real(int32_t n, int32_t m, const float* roots, const float* records, int32_t k0,
                           float (&out)[2][kBlock]) {
  __m128i steps[2];
  block_steps(n, k0, steps);
  const auto* base = reinterpret_cast<const uint8_t*>(roots);
  float_walk<3> walk(n, steps);
  alignas(32) float_offset at[kSteps][kBlock];
  if (m - k0 + 1 > 4) {
    walk.template offsets<2>(m, at);
    float_real_pairs<4>(base, records, m, at, out);
  } else {
    walk.template offsets<1>(m, at);
    float_real_pairs<2>(base, records, m, at, out);
  }
}

template <bool Paired, int C, class T>
inline void dot_block(int32_t n, int32_t m, const roots_view<T>& roots, const T* records, int32_t k0,
                      T (&out)[C][kBlock]) {
  if constexpr (sizeof(T) == 4 && C == 4 && Paired)
    if (roots.quad != nullptr) return float_dot_quads(n, m, roots.quad, records, k0, out);
  if constexpr (sizeof(T) == 4 && C == 2 && Paired)
    if (m <= kSteps) return float_dot_real(n, m, roots.roots, records, k0, out);
  if constexpr (sizeof(T) == 8) {
#if NXR_BUILD_VECTOR_BITS == 256
    if constexpr (C == 4)
      if (roots.quad != nullptr) return dot_quads(n, m, roots.quad, records, k0, out);
#endif
    dot_pairs<Paired, C>(n, m, roots, records, k0, out);
  } else {
    dot_lanes<Paired, C>(n, m, roots, records, k0, out);
  }
}

// The complex kernels' root view: in the 256-bit builds, double lengths to
// kQuadRoots also get their (cos, cos, sin, sin) copy in `quad`.
template <class T>
inline roots_view<T> complex_roots([[maybe_unused]] int32_t n, const void* table, [[maybe_unused]] T* quad) {
  roots_view<T> roots(table);
#if NXR_BUILD_VECTOR_BITS == 256
  if constexpr (sizeof(T) == 8)
    if (n <= kQuadRoots) {
      quad_roots(n, roots.roots, quad);
      roots.quad = quad;
    }
#endif
  if constexpr (sizeof(T) == 4)
    if (n <= kFloatQuadRoots) {
      float_quad_roots(n, roots.roots, quad);
      roots.quad = quad;
    }
  return roots;
}

// Elements of the complex kernels' root copy, by precision.
#if NXR_BUILD_VECTOR_BITS == 256
template <class T>
inline constexpr int32_t kQuadSpace = sizeof(T) == 8 ? 4 * kQuadRoots : 4 * kFloatQuadRoots;
#else
template <class T>
inline constexpr int32_t kQuadSpace = sizeof(T) == 8 ? 1 : 4 * kFloatQuadRoots;
#endif

using direct_folds::fold_count;

// Complex kernel over an accessor (split storage); `Paired` selects the
// summation order of the precision. `fold_groups` may fold the first pairs
// in vectors (it returns the first pair it left), `store_block` may write a
// full block's outputs (it returns whether it did); the scalar loops do the
// rest, with the same operations in the same order.
template <class T, bool Paired, class Load, class Store, class FoldGroups, class StoreBlock>
void complex_direct(int32_t n, int dir, const void* table, void* work, Load load, Store store,
                    FoldGroups fold_groups, StoreBlock store_block) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  const cplx<T> x0 = load(0);
  const cplx<T> h = even ? load(n / 2) : cplx<T>{T(0), T(0)};
  // Records for pair j at 4(j-1): s.re, s.im, d.re, d.im, or as pairs
  // (see record_pairs).
  constexpr bool pairs = record_pairs<T>;
  T* records = static_cast<T*>(work);
  cplx<T> total = even ? cplx<T>{x0.re + h.re, x0.im + h.im} : x0;
  cplx<T> alternating = x0;
  for (int32_t j = fold_groups(m, even, records, total, alternating); j <= m; ++j) {
    const cplx<T> a = load(j), b = load(n - j);
    const cplx<T> s{a.re + b.re, a.im + b.im}, d{a.re - b.re, a.im - b.im};
    T* record = records + 4 * (j - 1);
    record[0] = s.re;
    record[pairs ? 2 : 1] = s.im;
    record[pairs ? 1 : 2] = d.re;
    record[3] = d.im;
    total.re = total.re + s.re;
    total.im = total.im + s.im;
    if (even) alternating = cplx<T>{s.re - alternating.re, s.im - alternating.im};
  }
  store(0, total);
  if (n == 1) return;
  if (even) {
    cplx<T> middle{alternating.re - h.re, alternating.im - h.im};
    if (n % 4 == 0) middle = cplx<T>{-middle.re, -middle.im};
    store(n / 2, middle);
  }
  alignas(32) T quad[kQuadSpace<T>];
  const roots_view<T> roots = complex_roots(n, table, quad);
  // Blocks start at odd k, so even lanes hold odd k: x(0) - h there and
  // x(0) + h in the odd lanes when n is even. Made once, copied per block.
  alignas(32) T start[2][kBlock];
  for (int i = 0; i < kBlock; ++i) {
    cplx<T> value = x0;
    if (even) value = (i & 1) ? cplx<T>{x0.re + h.re, x0.im + h.im} : cplx<T>{x0.re - h.re, x0.im - h.im};
    start[0][i] = value.re;
    start[1][i] = value.im;
  }
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    alignas(32) T sums[4][kBlock];
    std::memcpy(sums, start, sizeof start);
    std::memset(sums[2], 0, sizeof start);
    dot_block<Paired>(n, m, roots, records, k0, sums);
    if (k0 + kBlock - 1 <= m && store_block(k0, sums, dir == 1)) continue;
    for (int i = 0; i < kBlock && k0 + i <= m; ++i) {
      const int32_t k = k0 + i;
      const T p_re = sums[0][i], p_im = sums[1][i], q_re = sums[2][i], q_im = sums[3][i];
      // i*Q = (-Q.im, Q.re); forward X(k) = P + iQ, inverse P - iQ.
      if (dir == 1) {
        store(k, cplx<T>{p_re - q_im, p_im + q_re});
        store(n - k, cplx<T>{p_re + q_im, p_im - q_re});
      } else {
        store(k, cplx<T>{p_re + q_im, p_im - q_re});
        store(n - k, cplx<T>{p_re - q_im, p_im + q_re});
      }
    }
  }
}

template <class T>
void real_forward(const T* src, T* dst, int32_t n, const void* table, void* work) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  T* records = static_cast<T*>(work);
  T x0, h;
  if (!direct_folds::real_forward(src, dst, n, records, x0, h)) return;
  const int first = even ? 2 : 1;  // position of R(1) in Perm order
  const roots_view<T> roots(table);
  // Even lanes hold odd k (see complex_direct).
  alignas(32) T start[kBlock];
  for (int i = 0; i < kBlock; ++i) start[i] = even ? ((i & 1) ? x0 + h : x0 - h) : x0;
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    alignas(32) T sums[2][kBlock];
    std::memcpy(sums[0], start, sizeof start);
    std::memset(sums[1], 0, sizeof start);
    dot_block<true>(n, m, roots, records, k0, sums);
#if NXR_BUILD_VECTOR_BITS == 256
    if constexpr (sizeof(T) == 4) {
      // A full block's R(k), I(k) pairs are sixteen adjacent values (in
      // double too, below).
      if (k0 + kBlock - 1 <= m) {
        const __m256 re = _mm256_loadu_ps(sums[0]), im = _mm256_loadu_ps(sums[1]);
        const __m256 low = _mm256_unpacklo_ps(re, im), high = _mm256_unpackhi_ps(re, im);
        _mm256_storeu_ps(dst + first + 2 * (k0 - 1), _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(dst + first + 2 * (k0 - 1) + 8, _mm256_permute2f128_ps(low, high, 0x31));
        continue;
      }
    } else {
      if (k0 + kBlock - 1 <= m) {
        for (int half = 0; half < 2; ++half) {
          const __m256d re = _mm256_loadu_pd(sums[0] + 4 * half), im = _mm256_loadu_pd(sums[1] + 4 * half);
          const __m256d low = _mm256_unpacklo_pd(re, im), high = _mm256_unpackhi_pd(re, im);
          T* at = dst + first + 2 * (k0 - 1) + 8 * half;
          _mm256_storeu_pd(at, _mm256_permute2f128_pd(low, high, 0x20));
          _mm256_storeu_pd(at + 4, _mm256_permute2f128_pd(low, high, 0x31));
        }
        continue;
      }
    }
#else
    if (k0 + kBlock - 1 <= m) {
      T* at = dst + first + 2 * (k0 - 1);
      if constexpr (sizeof(T) == 4) {
        for (int half = 0; half < 2; ++half) {
          const __m128 re = _mm_loadu_ps(sums[0] + 4 * half), im = _mm_loadu_ps(sums[1] + 4 * half);
          _mm_storeu_ps(at + 8 * half, _mm_unpacklo_ps(re, im));
          _mm_storeu_ps(at + 8 * half + 4, _mm_unpackhi_ps(re, im));
        }
      } else {
        for (int pair = 0; pair < 4; ++pair) {
          const __m128d re = _mm_loadu_pd(sums[0] + 2 * pair), im = _mm_loadu_pd(sums[1] + 2 * pair);
          _mm_storeu_pd(at + 4 * pair, _mm_unpacklo_pd(re, im));
          _mm_storeu_pd(at + 4 * pair + 2, _mm_unpackhi_pd(re, im));
        }
      }
      continue;
    }
#endif
    for (int i = 0; i < kBlock && k0 + i <= m; ++i) {
      const int32_t k = k0 + i;
      write_element(dst + first + 2 * (k - 1), sums[0][i]);
      write_element(dst + first + 2 * (k - 1) + 1, sums[1][i]);
    }
  }
}

template <class T>
void real_inverse(const T* src, T* dst, int32_t n, const void* table, void* work) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  T* records = static_cast<T*>(work);
  T r0, middle;
  if (!direct_folds::real_inverse(src, dst, n, records, r0, middle)) return;
  const roots_view<T> roots(table);
  alignas(32) T start[kBlock];
  for (int i = 0; i < kBlock; ++i) start[i] = even ? ((i & 1) ? r0 + middle : r0 - middle) : r0;
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    alignas(32) T sums[2][kBlock];
    std::memcpy(sums[0], start, sizeof start);
    std::memset(sums[1], 0, sizeof start);
    dot_block<true>(n, m, roots, records, k0, sums);
#if defined(__AVX2__) && NXR_BUILD_VECTOR_BITS == 256
    if constexpr (sizeof(T) == 4) {
      // A full block's x(k) are eight adjacent values and its x(n - k) the
      // eight below them, in reverse order.
      if (k0 + kBlock - 1 <= m) {
        const __m256 a = _mm256_loadu_ps(sums[0]), b = _mm256_loadu_ps(sums[1]);
        _mm256_storeu_ps(dst + k0, _mm256_add_ps(a, b));
        _mm256_storeu_ps(dst + n - k0 - 7,
                         _mm256_permutevar8x32_ps(_mm256_sub_ps(a, b), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)));
        continue;
      }
    } else {
      if (k0 + kBlock - 1 <= m) {
        for (int half = 0; half < 2; ++half) {
          const __m256d a = _mm256_loadu_pd(sums[0] + 4 * half), b = _mm256_loadu_pd(sums[1] + 4 * half);
          _mm256_storeu_pd(dst + k0 + 4 * half, _mm256_add_pd(a, b));
          _mm256_storeu_pd(dst + n - k0 - 3 - 4 * half, _mm256_permute4x64_pd(_mm256_sub_pd(a, b), 0x1b));
        }
        continue;
      }
    }
#else
    if (k0 + kBlock - 1 <= m) {
      if constexpr (sizeof(T) == 4) {
        for (int half = 0; half < 2; ++half) {
          const __m128 a = _mm_loadu_ps(sums[0] + 4 * half), b = _mm_loadu_ps(sums[1] + 4 * half);
          const __m128 difference = _mm_sub_ps(a, b);
          _mm_storeu_ps(dst + k0 + 4 * half, _mm_add_ps(a, b));
          _mm_storeu_ps(dst + n - k0 - 3 - 4 * half, _mm_shuffle_ps(difference, difference, _MM_SHUFFLE(0, 1, 2, 3)));
        }
      } else {
        for (int pair = 0; pair < 4; ++pair) {
          const __m128d a = _mm_loadu_pd(sums[0] + 2 * pair), b = _mm_loadu_pd(sums[1] + 2 * pair);
          const __m128d difference = _mm_sub_pd(a, b);
          _mm_storeu_pd(dst + k0 + 2 * pair, _mm_add_pd(a, b));
          _mm_storeu_pd(dst + n - k0 - 1 - 2 * pair, _mm_shuffle_pd(difference, difference, 1));
        }
      }
      continue;
    }
#endif
    for (int i = 0; i < kBlock && k0 + i <= m; ++i) {
      const int32_t k = k0 + i;
      const T a = sums[0][i], b = sums[1][i];
      write_element(dst + k, a + b);
      write_element(dst + n - k, a - b);
    }
  }
}

// The interleaved kernels with the fold and the outputs in vector registers
// too: a pair's sum and difference and the running sums take both
// components in one operation each, and a full block of eight outputs k and
// n - k leaves as whole vectors. Every value is the scalar kernel's, formed
// by the same operations in the same order.
template <class T>
struct point_ops;

// A single-precision point is the low half of a 128-bit vector, moved by
// the contract's 8-byte forms: a caller's complex float needs only a
// float's alignment.
template <>
struct point_ops<float> {
  using P = __m128;
  static P load(const float* at) { return _mm_castpd_ps(simd::load_low_half(at)); }
  static void store(float* at, P p) { simd::store_low_half(at, _mm_castps_pd(p)); }
  static void store_record(float* at, P sum, P difference) { _mm_storeu_ps(at, _mm_movelh_ps(sum, difference)); }
  static P add(P a, P b) { return _mm_add_ps(a, b); }
  static P sub(P a, P b) { return _mm_sub_ps(a, b); }
  static P negate(P a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
  static P zero() { return _mm_setzero_ps(); }
  // The block's start values: `low` in the even lanes, `high` in the odd.
  static void starts(P low, P high, float (&start)[2][kBlock]) {
    const __m128 parts = _mm_unpacklo_ps(low, high);  // low.re, high.re, low.im, high.im
#if NXR_BUILD_VECTOR_BITS == 256
    const __m256 both = _mm256_set_m128(parts, parts);
    _mm256_store_ps(start[0], _mm256_permute_ps(both, _MM_SHUFFLE(1, 0, 1, 0)));
    _mm256_store_ps(start[1], _mm256_permute_ps(both, _MM_SHUFFLE(3, 2, 3, 2)));
#else
    const __m128 re = _mm_movelh_ps(parts, parts), im = _mm_movehl_ps(parts, parts);
    _mm_store_ps(start[0], re);
    _mm_store_ps(start[0] + 4, re);
    _mm_store_ps(start[1], im);
    _mm_store_ps(start[1] + 4, im);
#endif
  }
};

template <>
struct point_ops<double> {
  using P = __m128d;
  static P load(const double* at) { return _mm_loadu_pd(at); }
  static void store(double* at, P p) { _mm_storeu_pd(at, p); }
  // See record_pairs.
  static void store_record(double* at, P sum, P difference) {
    if constexpr (record_pairs<double>) {
      _mm_storeu_pd(at, _mm_unpacklo_pd(sum, difference));
      _mm_storeu_pd(at + 2, _mm_unpackhi_pd(sum, difference));
    } else {
      _mm_storeu_pd(at, sum);
      _mm_storeu_pd(at + 2, difference);
    }
  }
  static P add(P a, P b) { return _mm_add_pd(a, b); }
  static P sub(P a, P b) { return _mm_sub_pd(a, b); }
  static P negate(P a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
  static P zero() { return _mm_setzero_pd(); }
  static void starts(P low, P high, double (&start)[2][kBlock]) {
#if NXR_BUILD_VECTOR_BITS == 256
    const __m256d pair_re = _mm256_set_m128d(_mm_unpacklo_pd(low, high), _mm_unpacklo_pd(low, high));
    const __m256d pair_im = _mm256_set_m128d(_mm_unpackhi_pd(low, high), _mm_unpackhi_pd(low, high));
    _mm256_store_pd(start[0], pair_re);
    _mm256_store_pd(start[0] + 4, pair_re);
    _mm256_store_pd(start[1], pair_im);
    _mm256_store_pd(start[1] + 4, pair_im);
#else
    const __m128d pair_re = _mm_unpacklo_pd(low, high), pair_im = _mm_unpackhi_pd(low, high);
    for (int i = 0; i < kBlock; i += 2) {
      _mm_store_pd(start[0] + i, pair_re);
      _mm_store_pd(start[1] + i, pair_im);
    }
#endif
  }
};

#if NXR_BUILD_VECTOR_BITS == 256
// Four complex values of a 256-bit vector in reverse order.
inline __m256 reversed_points(__m256 v) {
  const __m256d swapped = _mm256_permute2f128_pd(_mm256_castps_pd(v), _mm256_castps_pd(v), 1);
  return _mm256_castpd_ps(_mm256_permute_pd(swapped, 0x5));
}

// The outputs of a full block: X(k0 + i) = P + iQ and X(n - k0 - i) = P - iQ
// forward (i*Q = (-Q.im, Q.re)), the other way round inverse, as whole
// vectors.
inline void store_block(float* dst, int32_t n, int32_t k0, const float (&sums)[4][kBlock], bool forward) {
  const __m256 p_re = _mm256_load_ps(sums[0]), p_im = _mm256_load_ps(sums[1]);
  const __m256 q_re = _mm256_load_ps(sums[2]), q_im = _mm256_load_ps(sums[3]);
  const __m256 plus_re = _mm256_sub_ps(p_re, q_im), plus_im = _mm256_add_ps(p_im, q_re);
  const __m256 minus_re = _mm256_add_ps(p_re, q_im), minus_im = _mm256_sub_ps(p_im, q_re);
  const __m256 up_re = forward ? plus_re : minus_re, up_im = forward ? plus_im : minus_im;
  const __m256 down_re = forward ? minus_re : plus_re, down_im = forward ? minus_im : plus_im;
  const __m256 up_low = _mm256_unpacklo_ps(up_re, up_im), up_high = _mm256_unpackhi_ps(up_re, up_im);
  const __m256 down_low = _mm256_unpacklo_ps(down_re, down_im), down_high = _mm256_unpackhi_ps(down_re, down_im);
  _mm256_storeu_ps(dst + 2 * k0, _mm256_permute2f128_ps(up_low, up_high, 0x20));
  _mm256_storeu_ps(dst + 2 * k0 + 8, _mm256_permute2f128_ps(up_low, up_high, 0x31));
  _mm256_storeu_ps(dst + 2 * (n - k0 - 3), reversed_points(_mm256_permute2f128_ps(down_low, down_high, 0x20)));
  _mm256_storeu_ps(dst + 2 * (n - k0 - 7), reversed_points(_mm256_permute2f128_ps(down_low, down_high, 0x31)));
}

inline void store_block(double* dst, int32_t n, int32_t k0, const double (&sums)[4][kBlock], bool forward) {
  for (int half = 0; half < 2; ++half) {
    const int32_t k = k0 + 4 * half;
    const __m256d p_re = _mm256_load_pd(sums[0] + 4 * half), p_im = _mm256_load_pd(sums[1] + 4 * half);
    const __m256d q_re = _mm256_load_pd(sums[2] + 4 * half), q_im = _mm256_load_pd(sums[3] + 4 * half);
    const __m256d plus_re = _mm256_sub_pd(p_re, q_im), plus_im = _mm256_add_pd(p_im, q_re);
    const __m256d minus_re = _mm256_add_pd(p_re, q_im), minus_im = _mm256_sub_pd(p_im, q_re);
    const __m256d up_re = forward ? plus_re : minus_re, up_im = forward ? plus_im : minus_im;
    const __m256d down_re = forward ? minus_re : plus_re, down_im = forward ? minus_im : plus_im;
    const __m256d up_low = _mm256_unpacklo_pd(up_re, up_im), up_high = _mm256_unpackhi_pd(up_re, up_im);
    const __m256d down_low = _mm256_unpacklo_pd(down_re, down_im), down_high = _mm256_unpackhi_pd(down_re, down_im);
    _mm256_storeu_pd(dst + 2 * k, _mm256_permute2f128_pd(up_low, up_high, 0x20));
    _mm256_storeu_pd(dst + 2 * k + 4, _mm256_permute2f128_pd(up_low, up_high, 0x31));
    // Points k and k + 1 go to n - k and n - k - 1: each pair swaps.
    const __m256d first = _mm256_permute2f128_pd(down_low, down_high, 0x20);
    const __m256d second = _mm256_permute2f128_pd(down_low, down_high, 0x31);
    _mm256_storeu_pd(dst + 2 * (n - k - 1), _mm256_permute2f128_pd(first, first, 1));
    _mm256_storeu_pd(dst + 2 * (n - k - 3), _mm256_permute2f128_pd(second, second, 1));
  }
}

#else
// The 128-bit forms: two complex floats or one complex double a vector.
inline void store_block(float* dst, int32_t n, int32_t k0, const float (&sums)[4][kBlock], bool forward) {
  for (int half = 0; half < 2; ++half) {
    const int32_t k = k0 + 4 * half;
    const __m128 p_re = _mm_load_ps(sums[0] + 4 * half), p_im = _mm_load_ps(sums[1] + 4 * half);
    const __m128 q_re = _mm_load_ps(sums[2] + 4 * half), q_im = _mm_load_ps(sums[3] + 4 * half);
    const __m128 plus_re = _mm_sub_ps(p_re, q_im), plus_im = _mm_add_ps(p_im, q_re);
    const __m128 minus_re = _mm_add_ps(p_re, q_im), minus_im = _mm_sub_ps(p_im, q_re);
    const __m128 up_re = forward ? plus_re : minus_re, up_im = forward ? plus_im : minus_im;
    const __m128 down_re = forward ? minus_re : plus_re, down_im = forward ? minus_im : plus_im;
    _mm_storeu_ps(dst + 2 * k, _mm_unpacklo_ps(up_re, up_im));
    _mm_storeu_ps(dst + 2 * k + 4, _mm_unpackhi_ps(up_re, up_im));
    // Points k and k + 1 go to n - k and n - k - 1: each pair swaps.
    const __m128 first = _mm_unpacklo_ps(down_re, down_im), second = _mm_unpackhi_ps(down_re, down_im);
    _mm_storeu_ps(dst + 2 * (n - k - 1), _mm_shuffle_ps(first, first, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(dst + 2 * (n - k - 3), _mm_shuffle_ps(second, second, _MM_SHUFFLE(1, 0, 3, 2)));
  }
}

inline void store_block(double* dst, int32_t n, int32_t k0, const double (&sums)[4][kBlock], bool forward) {
  for (int pair = 0; pair < 4; ++pair) {
    const int32_t k = k0 + 2 * pair;
    const __m128d p_re = _mm_load_pd(sums[0] + 2 * pair), p_im = _mm_load_pd(sums[1] + 2 * pair);
    const __m128d q_re = _mm_load_pd(sums[2] + 2 * pair), q_im = _mm_load_pd(sums[3] + 2 * pair);
    const __m128d plus_re = _mm_sub_pd(p_re, q_im), plus_im = _mm_add_pd(p_im, q_re);
    const __m128d minus_re = _mm_add_pd(p_re, q_im), minus_im = _mm_sub_pd(p_im, q_re);
    const __m128d up_re = forward ? plus_re : minus_re, up_im = forward ? plus_im : minus_im;
    const __m128d down_re = forward ? minus_re : plus_re, down_im = forward ? minus_im : plus_im;
    _mm_storeu_pd(dst + 2 * k, _mm_unpacklo_pd(up_re, up_im));
    _mm_storeu_pd(dst + 2 * k + 2, _mm_unpackhi_pd(up_re, up_im));
    _mm_storeu_pd(dst + 2 * (n - k), _mm_unpacklo_pd(down_re, down_im));
    _mm_storeu_pd(dst + 2 * (n - k - 1), _mm_unpackhi_pd(down_re, down_im));
  }
}
#endif

template <class T>
void interleaved_lanes(const T* src, T* dst, int32_t n, int dir, const void* table, void* work) {
  using ops = point_ops<T>;
  using P = typename ops::P;
  constexpr bool paired = sizeof(T) == 4;
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  const P x0 = ops::load(src);
  const P h = even ? ops::load(src + n) : ops::zero();
  T* records = static_cast<T*>(work);
  P total = even ? ops::add(x0, h) : x0;
  P alternating = x0;
  for (int32_t j = 1; j <= m; ++j) {
    const P a = ops::load(src + 2 * j), b = ops::load(src + 2 * (n - j));
    const P sum = ops::add(a, b);
    ops::store_record(records + 4 * (j - 1), sum, ops::sub(a, b));
    total = ops::add(total, sum);
    if (even) alternating = ops::sub(sum, alternating);
  }
  ops::store(dst, total);
  if (n == 1) return;
  if (even) {
    P middle = ops::sub(alternating, h);
    if (n % 4 == 0) middle = ops::negate(middle);
    ops::store(dst + n, middle);
  }
  // Blocks start at odd k, so even lanes hold odd k: x(0) - h there and
  // x(0) + h in the odd lanes when n is even.
  const P low = even ? ops::sub(x0, h) : x0, high = even ? ops::add(x0, h) : x0;
  alignas(32) T start[2][kBlock];
  ops::starts(low, high, start);
  alignas(32) T quad[kQuadSpace<T>];
  const roots_view<T> roots = complex_roots(n, table, quad);
  const bool forward = dir == 1;
  for (int32_t k0 = 1; k0 <= m; k0 += kBlock) {
    alignas(32) T sums[4][kBlock];
    std::memcpy(sums, start, sizeof start);
    std::memset(sums[2], 0, sizeof start);
    dot_block<paired>(n, m, roots, records, k0, sums);
    if (k0 + kBlock - 1 <= m) {
      store_block(dst, n, k0, sums, forward);
      continue;
    }
    for (int i = 0; k0 + i <= m; ++i) {
      const int32_t k = k0 + i;
      const T p_re = sums[0][i], p_im = sums[1][i], q_re = sums[2][i], q_im = sums[3][i];
      const cplx<T> plus{p_re - q_im, p_im + q_re}, minus{p_re + q_im, p_im - q_re};
      const cplx<T> up = forward ? plus : minus, down = forward ? minus : plus;
      write_element(dst + 2 * k, up.re);
      write_element(dst + 2 * k + 1, up.im);
      write_element(dst + 2 * (n - k), down.re);
      write_element(dst + 2 * (n - k) + 1, down.im);
    }
  }
}

// The fold of the single-precision split kernel for pairs j .. j + 3 at a
// time: the parts of points j.. and n - j.. come in as whole vectors (the
// second reversed), and a transposition turns their sums and differences
// into the four records. The running sums stay in the low lanes of a
// record-shaped vector, so each adds the pairs' sums one by one in order,
// as the scalar fold does; the high lanes are not read. Returns the first
// pair left to the scalar fold.
inline int32_t split_fold_groups(const float* src_re, const float* src_im, int32_t n, int32_t m, bool even,
                                 float* records, cplx<float>& total, cplx<float>& alternating) {
  const auto reversed = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); };
  __m128 sum = _mm_setr_ps(total.re, total.im, 0.0f, 0.0f);
  __m128 alternate = _mm_setr_ps(alternating.re, alternating.im, 0.0f, 0.0f);
  int32_t j = 1;
  for (; j + 3 <= m; j += 4) {
    const __m128 a_re = _mm_loadu_ps(src_re + j), a_im = _mm_loadu_ps(src_im + j);
    const __m128 b_re = reversed(_mm_loadu_ps(src_re + n - j - 3));
    const __m128 b_im = reversed(_mm_loadu_ps(src_im + n - j - 3));
    __m128 r0 = _mm_add_ps(a_re, b_re), r1 = _mm_add_ps(a_im, b_im);
    __m128 r2 = _mm_sub_ps(a_re, b_re), r3 = _mm_sub_ps(a_im, b_im);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    float* record = records + 4 * (j - 1);
    _mm_storeu_ps(record, r0);
    _mm_storeu_ps(record + 4, r1);
    _mm_storeu_ps(record + 8, r2);
    _mm_storeu_ps(record + 12, r3);
    sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(sum, r0), r1), r2), r3);
    if (even)
      alternate = _mm_sub_ps(r3, _mm_sub_ps(r2, _mm_sub_ps(r1, _mm_sub_ps(r0, alternate))));
  }
  alignas(16) float lanes[2][4];
  _mm_store_ps(lanes[0], sum);
  _mm_store_ps(lanes[1], alternate);
  total = cplx<float>{lanes[0][0], lanes[0][1]};
  alternating = cplx<float>{lanes[1][0], lanes[1][1]};
  return j;
}

// The same for double precision, two pairs at a time.
inline int32_t split_fold_groups(const double* src_re, const double* src_im, int32_t n, int32_t m, bool even,
                                 double* records, cplx<double>& total, cplx<double>& alternating) {
  const auto reversed = [](__m128d v) { return _mm_shuffle_pd(v, v, 1); };
  __m128d sum = _mm_setr_pd(total.re, total.im);
  __m128d alternate = _mm_setr_pd(alternating.re, alternating.im);
  int32_t j = 1;
  for (; j + 1 <= m; j += 2) {
    const __m128d a_re = _mm_loadu_pd(src_re + j), a_im = _mm_loadu_pd(src_im + j);
    const __m128d b_re = reversed(_mm_loadu_pd(src_re + n - j - 1));
    const __m128d b_im = reversed(_mm_loadu_pd(src_im + n - j - 1));
    const __m128d s_re = _mm_add_pd(a_re, b_re), s_im = _mm_add_pd(a_im, b_im);
    const __m128d d_re = _mm_sub_pd(a_re, b_re), d_im = _mm_sub_pd(a_im, b_im);
    const __m128d s0 = _mm_unpacklo_pd(s_re, s_im), s1 = _mm_unpackhi_pd(s_re, s_im);
    double* record = records + 4 * (j - 1);
    if constexpr (record_pairs<double>) {
      _mm_storeu_pd(record, _mm_unpacklo_pd(s_re, d_re));
      _mm_storeu_pd(record + 2, _mm_unpacklo_pd(s_im, d_im));
      _mm_storeu_pd(record + 4, _mm_unpackhi_pd(s_re, d_re));
      _mm_storeu_pd(record + 6, _mm_unpackhi_pd(s_im, d_im));
    } else {
      _mm_storeu_pd(record, s0);
      _mm_storeu_pd(record + 2, _mm_unpacklo_pd(d_re, d_im));
      _mm_storeu_pd(record + 4, s1);
      _mm_storeu_pd(record + 6, _mm_unpackhi_pd(d_re, d_im));
    }
    sum = _mm_add_pd(_mm_add_pd(sum, s0), s1);
    if (even) alternate = _mm_sub_pd(s1, _mm_sub_pd(s0, alternate));
  }
  total = cplx<double>{_mm_cvtsd_f64(sum), _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum))};
  alternating = cplx<double>{_mm_cvtsd_f64(alternate), _mm_cvtsd_f64(_mm_unpackhi_pd(alternate, alternate))};
  return j;
}

// The outputs of a full block of the single-precision split kernel:
// X(k0 + i) = P + iQ and X(n - k0 - i) = P - iQ forward, the other way
// round inverse, each part leaving as whole vectors, those of n - k in
// reverse order. (The double form measured no faster than the scalar
// stores, which the compiler already pairs.)
#if NXR_BUILD_VECTOR_BITS == 256
inline void split_store_block(float* dst_re, float* dst_im, int32_t n, int32_t k0, const float (&sums)[4][kBlock],
                              bool forward) {
  const auto reversed = [](__m256 v) {
    return _mm256_permute_ps(_mm256_permute2f128_ps(v, v, 1), _MM_SHUFFLE(0, 1, 2, 3));
  };
  const __m256 p_re = _mm256_load_ps(sums[0]), p_im = _mm256_load_ps(sums[1]);
  const __m256 q_re = _mm256_load_ps(sums[2]), q_im = _mm256_load_ps(sums[3]);
  const __m256 plus_re = _mm256_sub_ps(p_re, q_im), plus_im = _mm256_add_ps(p_im, q_re);
  const __m256 minus_re = _mm256_add_ps(p_re, q_im), minus_im = _mm256_sub_ps(p_im, q_re);
  _mm256_storeu_ps(dst_re + k0, forward ? plus_re : minus_re);
  _mm256_storeu_ps(dst_im + k0, forward ? plus_im : minus_im);
  _mm256_storeu_ps(dst_re + n - k0 - 7, reversed(forward ? minus_re : plus_re));
  _mm256_storeu_ps(dst_im + n - k0 - 7, reversed(forward ? minus_im : plus_im));
}
#else
inline void split_store_block(float* dst_re, float* dst_im, int32_t n, int32_t k0, const float (&sums)[4][kBlock],
                              bool forward) {
  const auto reversed = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); };
  for (int half = 0; half < 2; ++half) {
    const int32_t k = k0 + 4 * half;
    const __m128 p_re = _mm_load_ps(sums[0] + 4 * half), p_im = _mm_load_ps(sums[1] + 4 * half);
    const __m128 q_re = _mm_load_ps(sums[2] + 4 * half), q_im = _mm_load_ps(sums[3] + 4 * half);
    const __m128 plus_re = _mm_sub_ps(p_re, q_im), plus_im = _mm_add_ps(p_im, q_re);
    const __m128 minus_re = _mm_add_ps(p_re, q_im), minus_im = _mm_sub_ps(p_im, q_re);
    _mm_storeu_ps(dst_re + k, forward ? plus_re : minus_re);
    _mm_storeu_ps(dst_im + k, forward ? plus_im : minus_im);
    _mm_storeu_ps(dst_re + n - k - 3, reversed(forward ? minus_re : plus_re));
    _mm_storeu_ps(dst_im + n - k - 3, reversed(forward ? minus_im : plus_im));
  }
}
#endif

template <class T, bool Paired>
void split(const T* src_re, const T* src_im, T* dst_re, T* dst_im, int32_t n, int dir,
           const void* table, void* work) {
  complex_direct<T, Paired>(
      n, dir, table, work,
      [&](int32_t i) {
        return cplx<T>{read_element(src_re + i), read_element(src_im + i)};
      },
      [&](int32_t i, cplx<T> v) {
        write_element(dst_re + i, v.re);
        write_element(dst_im + i, v.im);
      },
      [&](int32_t m, bool even, T* records, cplx<T>& total, cplx<T>& alternating) {
        return split_fold_groups(src_re, src_im, n, m, even, records, total, alternating);
      },
      [&](int32_t k0, const T (&sums)[4][kBlock], bool forward) {
        if constexpr (sizeof(T) == 4) {
          split_store_block(dst_re, dst_im, n, k0, sums, forward);
          return true;
        }
        return false;
      });
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownscDft_Dir_32fc)(const float* src, float* dst, int32_t n, int dir, const void* table,
                                void* work) {
  interleaved_lanes(src, dst, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_64fc)(const double* src, double* dst, int32_t n, int dir,
                                const void* table, void* work) {
  interleaved_lanes(src, dst, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_32f)(const float* src_re, const float* src_im, float* dst_re,
                               float* dst_im, int32_t n, int dir, const void* table, void* work) {
  split<float, true>(src_re, src_im, dst_re, dst_im, n, dir, table, work);
}
void NXR_DFT(ownscDft_Dir_64f)(const double* src_re, const double* src_im, double* dst_re,
                               double* dst_im, int32_t n, int dir, const void* table, void* work) {
  split<double, false>(src_re, src_im, dst_re, dst_im, n, dir, table, work);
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
