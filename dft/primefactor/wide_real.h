// Radix-3 and radix-5 stages and the leaves of radices 7, 11 and 13 of
// the 512-bit builds' odd-length real transforms, both precisions. Every
// spectrum between stages is the half spectrum of an odd length n in n
// reals (X_0, then Re X_k, Im X_k), so a stage moves half the data of its
// complex twin; the butterflies are the
// generator's real-engine members (rfwd/rinv on real lanes, the complex
// hfwd/hinv or the radix-3 leaf recipe on the bins of the twiddled stages),
// and for the leaves of 7, 11 and 13 the shared kernels' loops on lanes.
//
// Leaf stages hold one real per lane (16 single, 8 double):
// - blocks >= stride with a permutation for index table (breadth-first
//   transforms): lanes are input offsets, so each input row is one
//   contiguous load and the permutation moves to the half-spectrum side
//   through a map from offset to output run; the result vectors are
//   transposed in registers into one run per lane;
// - otherwise (depth-first sub-problems, a table that is not a
//   permutation, more blocks than the map holds): lanes are adjacent
//   butterflies of one block, the real side gathered or scattered at the
//   stride, the half-spectrum side contiguous and (de)interleaved by
//   permutes. This path computes the definition for any arguments. It also
//   takes the single-level call (blocks = stride = 1), where its real side
//   is contiguous and a vector holds `count` butterflies rather than one.
// A lane computes the same operations on the same values in either path.
//
// Twiddled stages hold one complex bin per lane (8 single, 4 double). Bin 0
// is real and runs scalar; bins 1 .. h run in vectors, the first holding
// bins 1 .. L-1 so that every later vector starts a twiddle group. Half of
// a combined spectrum's bins lie beyond its stored half: those results are
// written as conjugates at the mirrored bins, the vector reversed in
// registers, and the inverse reads them back the same way.
//
// Only AVX-512 foundation instructions (and the 256-bit forms every
// 512-bit processor has): the avx512_vor build compiles this file as it
// stands, with the same results as avx512.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_REAL_H
#define NXR_DFT_PRIMEFACTOR_WIDE_REAL_H

#include <array>
#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/primitives.h"
#include "dft/primefactor/pf_real_kernels.h"
#include "dft/primefactor/pf_roots.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primefactor/wide_stage.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide_real {

using wide_stage::lane_mask;
using wide_stage::lanes;
using wide_stage::vector_of;

// Breadth-first leaves never have more blocks (N <= 2000); a larger count
// takes the per-block path rather than a stack array sized by the caller.
inline constexpr int32_t output_map_entries = 2048;

// Real lanes of a 512-bit vector: masked access, permutes, and gathers and
// scatters at 32-bit or 64-bit element offsets.
template <class Real>
struct real_lanes;

template <>
struct real_lanes<float> {
  using V = simd::f32x16;
  using mask = __mmask16;
  using index = int32_t;
  static constexpr int32_t count = 16;
  static mask first(int64_t n) { return static_cast<mask>((uint32_t{1} << n) - 1); }
  static V load(const float* p, mask m) { return _mm512_maskz_loadu_ps(m, p); }
  static void store(float* p, V v, mask m) { _mm512_mask_storeu_ps(p, m, v); }
  static V permute(V into, mask m, __m512i order, V v) {
    return _mm512_mask_permutexvar_ps(into, m, order, v);
  }
  struct offsets {
    bool narrow;
    __m512i lanes32;
    __m512i low, high;
  };
  static offsets at_step(int64_t step) {
    offsets o{};
    o.narrow = step <= INT32_MAX / 15 && step >= -(INT32_MAX / 15);
    if (o.narrow) {
      o.lanes32 = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                       14, 15),
                                     _mm512_set1_epi32(static_cast<int32_t>(step)));
    } else {
      o.low = _mm512_setr_epi64(0, step, 2 * step, 3 * step, 4 * step, 5 * step, 6 * step,
                                7 * step);
      o.high = _mm512_add_epi64(o.low, _mm512_set1_epi64(8 * step));
    }
    return o;
  }
  static V gather(const float* base, mask m, const offsets& o) {
    if (o.narrow) return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), m, o.lanes32, base, 4);
    const __m256 lo = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(m),
                                               o.low, base, 4);
    const __m256 hi = _mm512_mask_i64gather_ps(_mm256_setzero_ps(), static_cast<__mmask8>(m >> 8),
                                               o.high, base, 4);
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lo)),
                                               _mm256_castps_pd(hi), 1));
  }
  static void scatter(float* base, mask m, const offsets& o, V v) {
    if (o.narrow) {
      _mm512_mask_i32scatter_ps(base, m, o.lanes32, v, 4);
      return;
    }
    _mm512_mask_i64scatter_ps(base, static_cast<__mmask8>(m), o.low, _mm512_castps512_ps256(v), 4);
    _mm512_mask_i64scatter_ps(base, static_cast<__mmask8>(m >> 8), o.high,
                              _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)), 4);
  }
  // Lane l of the result: map[l] (n entries read), offsets into a run.
  static __m512i entries(const uint32_t* map, int64_t n) {
    return _mm512_maskz_loadu_epi32(first(n), map);
  }
};

template <>
struct real_lanes<double> {
  using V = simd::f64x8;
  using mask = __mmask8;
  using index = int64_t;
  static constexpr int32_t count = 8;
  static mask first(int64_t n) { return static_cast<mask>((uint32_t{1} << n) - 1); }
  static V load(const double* p, mask m) { return _mm512_maskz_loadu_pd(m, p); }
  static void store(double* p, V v, mask m) { _mm512_mask_storeu_pd(p, m, v); }
  static V permute(V into, mask m, __m512i order, V v) {
    return _mm512_mask_permutexvar_pd(into, m, order, v);
  }
  struct offsets {
    bool narrow;
    __m256i lanes32;
    __m512i lanes64;
  };
  static offsets at_step(int64_t step) {
    offsets o{};
    o.narrow = step <= INT32_MAX / 7 && step >= -(INT32_MAX / 7);
    if (o.narrow)
      o.lanes32 = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                     _mm256_set1_epi32(static_cast<int32_t>(step)));
    else
      o.lanes64 = _mm512_setr_epi64(0, step, 2 * step, 3 * step, 4 * step, 5 * step, 6 * step,
                                    7 * step);
    return o;
  }
  static V gather(const double* base, mask m, const offsets& o) {
    if (o.narrow) return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), m, o.lanes32, base, 8);
    return _mm512_mask_i64gather_pd(_mm512_setzero_pd(), m, o.lanes64, base, 8);
  }
  static void scatter(double* base, mask m, const offsets& o, V v) {
    if (o.narrow)
      _mm512_mask_i32scatter_pd(base, m, o.lanes32, v, 8);
    else
      _mm512_mask_i64scatter_pd(base, m, o.lanes64, v, 8);
  }
};

// The leaf butterflies of radices 7, 11 and 13, one butterfly a lane: the
// loops of the shared kernels (real_kernels::leaf_forward, leaf_inverse)
// with their operations in their order on every lane, so the results are
// those kernels' bit for bit.
template <class Real, int32_t R, bool Forward, class V, class Store>
[[gnu::always_inline]] inline void loop_butterfly(const V* x, Store&& store) {
  constexpr int32_t h = (R - 1) / 2;
  constexpr const double* w = fixed_roots<R>();
  const auto fused = [](V a, V b, V c) {
    if constexpr (simd::kFusedMultiplyAdd) return simd::mul_add(a, b, c);
    else return simd::add(simd::mul(a, b), c);
  };
  const auto weight = [&](int32_t e, int32_t part) {
    return simd::splat<V>(static_cast<Real>(w[2 * e + part]));
  };
  V pairs[2 * h];
  V sum = x[0];
  if constexpr (Forward) {
#pragma GCC unroll 6
    for (int32_t a = 1; a <= h; ++a) {
      pairs[2 * a - 2] = simd::add(x[a], x[R - a]);
      pairs[2 * a - 1] = simd::sub(x[a], x[R - a]);
      sum = simd::add(sum, pairs[2 * a - 2]);
    }
  } else {
    const V two = simd::splat<V>(Real{2});
#pragma GCC unroll 6
    for (int32_t k = 1; k <= h; ++k) {
      pairs[2 * k - 2] = simd::mul(two, x[2 * k - 1]);
      pairs[2 * k - 1] = simd::mul(two, x[2 * k]);
      sum = simd::add(sum, pairs[2 * k - 2]);
    }
  }
#pragma GCC unroll 6
  for (int32_t k = 1; k <= h; ++k) {
    V c = x[0], s = simd::splat<V>(Real{0});
    int32_t e = 0;
#pragma GCC unroll 6
    for (int32_t a = 1; a <= h; ++a) {
      e += k;
      if (e >= R) e -= R;
      c = fused(weight(e, 0), pairs[2 * a - 2], c);
      s = fused(weight(e, 1), pairs[2 * a - 1], s);
    }
    if constexpr (Forward) {
      store(2 * k - 1, c);
      store(2 * k, s);
    } else {
      store(k, simd::add(c, s));
      store(R - k, simd::sub(c, s));
    }
  }
  store(0, sum);
}

// The real butterflies of radix R on any lane type.
template <class Real, int32_t R, bool Forward, class V, class Store>
[[gnu::always_inline]] inline void real_butterfly(const V* x, Store&& store) {
  static_assert(R == 3 || R == 5 || R == 7 || R == 11 || R == 13, "a fixed radix");
  if constexpr (R > 5) {
    loop_butterfly<Real, R, Forward>(x, store);
  } else if constexpr (sizeof(Real) == 4) {
    if constexpr (R == 3) {
      if constexpr (Forward) wide_butterfly_32f::rfwd_3(x, store); else wide_butterfly_32f::rinv_3(x, store);
    } else {
      if constexpr (Forward) wide_butterfly_32f::rfwd_5(x, store); else wide_butterfly_32f::rinv_5(x, store);
    }
  } else {
    if constexpr (R == 3) {
      if constexpr (Forward) wide_butterfly_64f::rfwd_3(x, store); else wide_butterfly_64f::rinv_3(x, store);
    } else {
      if constexpr (Forward) wide_butterfly_64f::rfwd_5(x, store); else wide_butterfly_64f::rinv_5(x, store);
    }
  }
}

// The complex butterfly over the bins of a twiddled stage: radix 3's leaf
// recipe already has the real engine's order, radix 5 has its own.
template <class Real, int32_t R, bool Forward, class V, class Store>
[[gnu::always_inline]] inline void bin_butterfly(const V* x, Store&& store) {
  if constexpr (R == 3) {
    wide_stage::butterfly<Real, 3, Forward>(x, store);
  } else if constexpr (sizeof(Real) == 4) {
    if constexpr (Forward) wide_butterfly_32f::hfwd_5(x, store); else wide_butterfly_32f::hinv_5(x, store);
  } else {
    if constexpr (Forward) wide_butterfly_64f::hfwd_5(x, store); else wide_butterfly_64f::hinv_5(x, store);
  }
}

// Permutes between R vectors of one value per butterfly and the R·N
// contiguous reals of N consecutive runs of R: run value s = R l + t is
// lane l of vector t, and lane s mod N of block s / N. Each target vector
// takes one masked permute per source vector.
template <class Real, int32_t R>
struct run_permutes {
  static constexpr int32_t N = real_lanes<Real>::count;
  using index = typename real_lanes<Real>::index;
  struct tables {
    // Interleaving: block v lane f from vector t = (N v + f) mod R, lane (N v + f) / R.
    alignas(64) index to_runs[R][N];
    uint32_t to_runs_mask[R][R];  // [block v][source vector t]
    // De-interleaving: vector t lane l from block (R l + t) / N, lane (R l + t) mod N.
    alignas(64) index from_runs[R][N];
    uint32_t from_runs_mask[R][R];  // [vector t][source block v]
  };
  static constexpr tables make() {
    tables t{};
    for (int32_t v = 0; v < R; ++v)
      for (int32_t f = 0; f < N; ++f) {
        const int32_t s = N * v + f;
        t.to_runs[v][f] = s / R;
        t.to_runs_mask[v][s % R] |= uint32_t{1} << f;
      }
    for (int32_t c = 0; c < R; ++c)
      for (int32_t l = 0; l < N; ++l) {
        const int32_t s = R * l + c;
        t.from_runs[c][l] = s % N;
        t.from_runs_mask[c][s / N] |= uint32_t{1} << l;
      }
    return t;
  }
  static constexpr tables table = make();

  using V = typename real_lanes<Real>::V;
  using mask = typename real_lanes<Real>::mask;
  [[gnu::always_inline]] static void to_runs(const V (&x)[R], V (&blocks)[R]) {
#pragma GCC unroll 13
    for (int32_t v = 0; v < R; ++v) {
      const __m512i order = _mm512_load_si512(table.to_runs[v]);
      V out = x[0];
#pragma GCC unroll 13
      for (int32_t t = 0; t < R; ++t)
        out = real_lanes<Real>::permute(out, static_cast<mask>(table.to_runs_mask[v][t]), order, x[t]);
      blocks[v] = out;
    }
  }
  [[gnu::always_inline]] static void from_runs(const V (&blocks)[R], V (&x)[R]) {
#pragma GCC unroll 13
    for (int32_t c = 0; c < R; ++c) {
      const __m512i order = _mm512_load_si512(table.from_runs[c]);
      V out = blocks[0];
#pragma GCC unroll 13
      for (int32_t v = 0; v < R; ++v)
        out = real_lanes<Real>::permute(out, static_cast<mask>(table.from_runs_mask[c][v]), order,
                                        blocks[v]);
      x[c] = out;
    }
  }
};

// Mask of the reals of run values [from, from + N) that lie below `used`.
template <class Real>
inline typename real_lanes<Real>::mask block_mask(int64_t used, int64_t from) {
  const int64_t n = used - from;
  return real_lanes<Real>::first(n <= 0 ? 0 : n < real_lanes<Real>::count ? n : real_lanes<Real>::count);
}

// 4 x 4 transposes inside each 128-bit quarter: quarter q of result v holds
// lane 4q + v of a, b, c, d. Its own inverse.
inline void transpose_quarters(simd::f32x16 (&v)[4]) {
  const __m512 t0 = _mm512_unpacklo_ps(v[0], v[1]);
  const __m512 t1 = _mm512_unpackhi_ps(v[0], v[1]);
  const __m512 t2 = _mm512_unpacklo_ps(v[2], v[3]);
  const __m512 t3 = _mm512_unpackhi_ps(v[2], v[3]);
  v[0] = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t0), _mm512_castps_pd(t2)));
  v[1] = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t0), _mm512_castps_pd(t2)));
  v[2] = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t1), _mm512_castps_pd(t3)));
  v[3] = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t1), _mm512_castps_pd(t3)));
}

template <int Q>
inline simd::f32x16 quarter_to_bottom(simd::f32x16 v) {
  if constexpr (Q == 0)
    return v;
  else
    return _mm512_castps128_ps512(_mm512_extractf32x4_ps(v, Q));
}
template <int Q>
inline simd::f32x16 bottom_to_quarter(simd::f32x16 into, simd::f32x16 v) {
  return _mm512_insertf32x4(into, _mm512_castps512_ps128(v), Q);
}

template <class F, int... Q>
[[gnu::always_inline]] inline void for_quarters(F&& f, std::integer_sequence<int, Q...>) {
  (f(std::integral_constant<int, Q>{}), ...);
}

// Leaf results x[0 .. R) of n positions (lane l) to their runs at run(l):
// R reals each, nothing else written.
template <int32_t R, class Run>
[[gnu::always_inline]] inline void store_runs(const simd::f32x16 (&x)[R], int64_t n, Run run) {
  simd::f32x16 t[4] = {x[0], x[1], x[2], R > 3 ? x[3 % R] : _mm512_setzero_ps()};
  transpose_quarters(t);
  constexpr auto width = static_cast<__mmask16>(R == 3 ? 0x7 : 0xF);
  for_quarters([&](auto q) {
#pragma GCC unroll 4
    for (int32_t v = 0; v < 4; ++v) {
      const int64_t l = 4 * q + v;
      if (l < n) _mm512_mask_storeu_ps(run(l), width, quarter_to_bottom<decltype(q)::value>(t[v]));
    }
  }, std::make_integer_sequence<int, 4>{});
}
template <int32_t R, class Run>
[[gnu::always_inline]] inline void store_runs(const simd::f64x8 (&x)[R], int64_t n, Run run) {
  simd::f64x8 t[8];
#pragma GCC unroll 8
  for (int32_t i = 0; i < 8; ++i) t[i] = i < R ? x[i % R] : _mm512_setzero_pd();
  simd::transpose(t);
  constexpr auto width = static_cast<__mmask8>((1u << R) - 1);
#pragma GCC unroll 8
  for (int32_t l = 0; l < 8; ++l)
    if (l < n) _mm512_mask_storeu_pd(run(l), width, t[l]);
}

// The reverse: the R reals of each of n runs into x[0 .. R), lane l;
// lanes from n on are zero.
template <int32_t R, class Run>
[[gnu::always_inline]] inline void load_runs(simd::f32x16 (&x)[R], int64_t n, Run run) {
  simd::f32x16 t[4] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps(),
                       _mm512_setzero_ps()};
  constexpr auto width = static_cast<__mmask16>(R == 3 ? 0x7 : 0xF);
  for_quarters([&](auto q) {
#pragma GCC unroll 4
    for (int32_t v = 0; v < 4; ++v) {
      const int64_t l = 4 * q + v;
      if (l < n) t[v] = bottom_to_quarter<decltype(q)::value>(t[v], _mm512_maskz_loadu_ps(width, run(l)));
    }
  }, std::make_integer_sequence<int, 4>{});
  transpose_quarters(t);
#pragma GCC unroll 4
  for (int32_t i = 0; i < R && i < 4; ++i) x[i] = t[i];
}
template <int32_t R, class Run>
[[gnu::always_inline]] inline void load_runs(simd::f64x8 (&x)[R], int64_t n, Run run) {
  simd::f64x8 t[8];
  constexpr auto width = static_cast<__mmask8>((1u << R) - 1);
#pragma GCC unroll 8
  for (int32_t l = 0; l < 8; ++l) t[l] = l < n ? _mm512_maskz_loadu_pd(width, run(l)) : _mm512_setzero_pd();
  simd::transpose(t);
#pragma GCC unroll 5
  for (int32_t i = 0; i < R; ++i) x[i] = t[i];
}

// Leaf kernel, both directions: forward, the reals src[idx[b] + stride (j +
// n count)] to the run of R at dst + R (b count + j); inverse, the reverse.
template <class Real, int32_t R, bool Forward>
void leaf(const Real* src, int64_t stride, Real* dst, int64_t count, uint32_t blocks,
          const int32_t* idx) {
  using ops = real_lanes<Real>;
  using V = typename ops::V;
  constexpr int32_t N = ops::count;
  if (blocks == 0 || count <= 0) return;
  if constexpr (R > 5) {
    // At a stride every value is gathered and every run permuted, which
    // pays from half the lanes on: below that the 16-lane gathers of
    // single precision cost more than the scalar loops save (the radix-13
    // leaf of 325, five butterflies a vector, 3.0 times fewer instructions
    // and 19 % slower), and in double three butterflies do not pay.
    constexpr int64_t fewest = ops::count / 2;
    if (stride != 1 && count < fewest) {
      if constexpr (Forward)
        real_kernels::fixed_leaf_forward<Real, R>(src, static_cast<int32_t>(stride), dst,
                                                  static_cast<int32_t>(count),
                                                  static_cast<int32_t>(blocks), idx);
      else
        real_kernels::fixed_leaf_inverse<Real, R>(src, static_cast<int32_t>(stride), dst,
                                                  static_cast<int32_t>(count),
                                                  static_cast<int32_t>(blocks), idx);
      return;
    }
  }
  const int64_t step = stride * count;
  // At stride 1 the per-block path reads and writes the real side with
  // plain loads and stores, and it fills more lanes than the map path when
  // the blocks are fewer than the lanes (the single-level call has one):
  // there the map path would run one butterfly a vector, `count` times.
  const int64_t block_vectors = (count + N - 1) / N * blocks;
  const int64_t map_vectors = (int64_t{blocks} + N - 1) / N * count;
  const bool contiguous = stride == 1;
  // The runs of radices above 5 are longer than the in-register transposes
  // of the map path.
  if constexpr (R <= 5) {
    if (stride >= 0 && blocks >= stride && blocks <= output_map_entries &&
        !(contiguous && block_vectors < map_vectors)) {
      // A table that is no permutation would index past the map or leave runs
      // unwritten: the per-block path serves it.
      alignas(64) uint32_t map[output_map_entries];
      constexpr uint32_t unset = UINT32_MAX;
      for (uint32_t o = 0; o < blocks; ++o) map[o] = unset;
      bool permutation = true;
      for (uint32_t b = 0; b < blocks && permutation; ++b) {
        const auto entry = static_cast<uint32_t>(idx[b]);
        permutation = entry < blocks && map[entry] == unset;
        if (permutation) map[entry] = static_cast<uint32_t>(int64_t{b} * count * R);
      }
      if (permutation) {
        const auto runs = [&] {
          if constexpr (Forward) return dst; else return src;
        }();
        for (int64_t j = 0; j < count; ++j)
          for (int64_t i = 0; i < blocks; i += N) {
            const int64_t n = blocks - i < N ? blocks - i : N;
            const auto mask = ops::first(n);
            const auto run = [&](int64_t l) { return runs + R * j + map[i + l]; };
            V x[R], y[R];
            if constexpr (Forward) {
#pragma GCC unroll 5
              for (int32_t k = 0; k < R; ++k) x[k] = ops::load(src + j * stride + k * step + i, mask);
              real_butterfly<Real, R, true>(x, [&](int32_t t, V v) { y[t] = v; });
              if constexpr (sizeof(Real) == 4 && R == 5) {
                // The runs' fifth values go straight from their lanes.
                _mm512_mask_i32scatter_ps(dst + R * j + 4, mask,
                                          real_lanes<float>::entries(map + i, n), y[4], 4);
              }
              store_runs<R>(y, n, run);
            } else {
              load_runs<R>(x, n, run);
              if constexpr (sizeof(Real) == 4 && R == 5)
                x[4] = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), mask,
                                                real_lanes<float>::entries(map + i, n),
                                                src + R * j + 4, 4);
              real_butterfly<Real, R, false>(x, [&](int32_t t, V v) { y[t] = v; });
#pragma GCC unroll 5
              for (int32_t k = 0; k < R; ++k) ops::store(dst + j * stride + k * step + i, y[k], mask);
            }
          }
        return;
      }
    }
  }
  // Per-block path: lanes are butterflies j0 .. j0 + N - 1 of block b.
  using permutes = run_permutes<Real, R>;
  const auto offsets = ops::at_step(stride);
  for (uint32_t b = 0; b < blocks; ++b) {
    const int64_t base = idx[b];
    for (int64_t j0 = 0; j0 < count; j0 += N) {
      const int64_t n = count - j0 < N ? count - j0 : N;
      const auto mask = ops::first(n);
      const int64_t run = R * (int64_t{b} * count + j0);
      V x[R], y[R], blocks_of[R];
      if constexpr (Forward) {
#pragma GCC unroll 13
        for (int32_t k = 0; k < R; ++k)
          x[k] = contiguous ? ops::load(src + base + j0 + k * step, mask)
                            : ops::gather(src + base + stride * j0 + k * step, mask, offsets);
        real_butterfly<Real, R, true>(x, [&](int32_t t, V v) { y[t] = v; });
        permutes::to_runs(y, blocks_of);
#pragma GCC unroll 13
        for (int32_t v = 0; v < R; ++v)
          ops::store(dst + run + N * v, blocks_of[v], block_mask<Real>(R * n, N * v));
      } else {
#pragma GCC unroll 13
        for (int32_t v = 0; v < R; ++v)
          blocks_of[v] = ops::load(src + run + N * v, block_mask<Real>(R * n, N * v));
        permutes::from_runs(blocks_of, x);
        real_butterfly<Real, R, false>(x, [&](int32_t t, V v) { y[t] = v; });
#pragma GCC unroll 13
        for (int32_t k = 0; k < R; ++k)
          if (contiguous)
            ops::store(dst + base + j0 + k * step, y[k], mask);
          else
            ops::scatter(dst + base + stride * j0 + k * step, mask, offsets, y[k]);
      }
    }
  }
}

// Complex lanes reversed among the first n (lane c takes lane n - 1 - c)
// and conjugated: the bins of a vector in mirrored order.
inline simd::f32x16 reverse_conjugate(simd::f32x16 v, int64_t n) {
  const __m512i order = _mm512_add_epi32(
      _mm512_set1_epi32(static_cast<int32_t>(2 * n - 2)),
      _mm512_setr_epi32(0, 1, -2, -1, -4, -3, -6, -5, -8, -7, -10, -9, -12, -11, -14, -13));
  const simd::f32x16 r = _mm512_permutexvar_ps(order, v);
  return simd::flip_signs(r, simd::imag_sign_mask(r));
}
inline simd::f64x8 reverse_conjugate(simd::f64x8 v, int64_t n) {
  const __m512i order = _mm512_add_epi64(_mm512_set1_epi64(2 * n - 2),
                                         _mm512_setr_epi64(0, 1, -2, -1, -4, -3, -6, -5));
  const simd::f64x8 r = _mm512_permutexvar_pd(order, v);
  return simd::flip_signs(r, simd::imag_sign_mask(r));
}

// The twiddle product with the imaginary parts' product rounded and the
// real parts' fused: v w with (w_re, w_re) and (-w_im, w_im), v conj(w)
// with (w_re, w_re) and (w_im, -w_im).
template <class V>
[[gnu::always_inline]] inline V twiddle_product(V v, V re_dup, V im_mixed) {
  return simd::mul_add(v, re_dup, simd::mul(simd::swap_pairs(v), im_mixed));
}

// Twiddled stage, both directions. Forward: per block of R m reals, the R
// half spectra of length m at src + k m into the half spectrum of length
// R m at dst; inverse, the reverse. src and dst do not overlap.
template <class Real, int32_t R, bool Forward>
void stage(const Real* src, Real* dst, int64_t m, uint32_t blocks, const void* twiddles) {
  using ops = vector_of<Real>;
  using V = typename ops::type;
  constexpr int32_t L = lanes<Real>;
  constexpr int32_t H = (R - 1) / 2;
  if (blocks == 0) return;
  const auto* tw = static_cast<const Real*>(twiddles);
  const int64_t size = R * m;
  // Bin 0 of every sub-spectrum is real: the real butterfly across them.
  for (uint32_t b = 0; b < blocks; ++b) {
    const Real* in = src + b * size;
    Real* out = dst + b * size;
    Real x[R];
    if constexpr (Forward) {
#pragma GCC unroll 5
      for (int32_t k = 0; k < R; ++k) x[k] = in[k * m];
      real_butterfly<Real, R, true>(x, [&](int32_t t, Real v) {
        out[t == 0 ? 0 : 2 * ((t + 1) / 2) * m - (t % 2)] = v;
      });
    } else {
      x[0] = in[0];
#pragma GCC unroll 2
      for (int32_t t = 1; t <= H; ++t) {
        x[2 * t - 1] = in[2 * t * m - 1];
        x[2 * t] = in[2 * t * m];
      }
      real_butterfly<Real, R, false>(x, [&](int32_t k, Real v) { out[k * m] = v; });
    }
  }
  // Bins 1 .. h: the first vector bins 1 .. L - 1 (entries 1 .. of group 0),
  // then one vector per twiddle group.
  const int64_t h = m / 2;
  for (int64_t j0 = 1, group = 0; j0 <= h; j0 = ++group * L) {
    const int64_t n = group == 0 ? (h < L - 1 ? h : L - 1) : (h - j0 + 1 < L ? h - j0 + 1 : L);
    const auto mask = lane_mask<Real>(n);
    const Real* row = tw + 2 * (int64_t{L} * (R - 1) * group + (group == 0 ? 1 : 0));
    V re_dup[R] = {}, im_mixed[R] = {};
#pragma GCC unroll 4
    for (int32_t k = 1; k < R; ++k) {
      const V t = ops::load(row + 2 * L * (k - 1), mask);
      re_dup[k] = simd::dup_real(t);
      im_mixed[k] = simd::flip_signs(simd::dup_imag(t), Forward ? simd::real_sign_mask(t)
                                                                : simd::imag_sign_mask(t));
    }
    // Float offsets of bin j0 and of the first of the n mirrored bins below
    // T m - j0 (T = 1, 2).
    const int64_t direct = 2 * j0 - 1;
    const auto mirrored = [&](int64_t t) { return 2 * (t * m - j0 - n + 1) - 1; };
    for (uint32_t b = 0; b < blocks; ++b) {
      const Real* in = src + b * size;
      Real* out = dst + b * size;
      V x[R];
      if constexpr (Forward) {
        x[0] = ops::load(in + direct, mask);
#pragma GCC unroll 4
        for (int32_t k = 1; k < R; ++k)
          x[k] = twiddle_product(ops::load(in + k * m + direct, mask), re_dup[k], im_mixed[k]);
        // Z_t for t <= H in the stored half; Z_(R-T) at bin T m - j.
        bin_butterfly<Real, R, true>(x, [&](int32_t t, V v) {
          if (t <= H)
            ops::store(out + 2 * t * m + direct, v, mask);
          else
            ops::store(out + mirrored(R - t), reverse_conjugate(v, n), mask);
        });
      } else {
        x[0] = ops::load(in + direct, mask);
#pragma GCC unroll 2
        for (int32_t t = 1; t <= H; ++t) {
          x[t] = ops::load(in + 2 * t * m + direct, mask);
          x[R - t] = reverse_conjugate(ops::load(in + mirrored(t), mask), n);
        }
        bin_butterfly<Real, R, false>(x, [&](int32_t k, V v) {
          ops::store(out + k * m + direct, k == 0 ? v : twiddle_product(v, re_dup[k], im_mixed[k]),
                     mask);
        });
      }
    }
  }
}

// One-level plans (prime_factor.h): the leaf and the stage that the real
// drivers' single-level call runs, on the same buffers.
constexpr bool vector_real_leaf(int32_t p) {
  return p == 3 || p == 5 || p == 7 || p == 11 || p == 13;
}
constexpr bool vector_real_stage(int32_t m) { return m == 3 || m == 5; }

template <class Real>
bool one_level(const void* plan) {
  const auto& spec = *static_cast<const nxr::primitives::dft_spec<Real>*>(plan);
  return spec.length % 2 == 1 && spec.prime_factor_mode != 0 && spec.real_prime_factor != 0 &&
         spec.last_factor_index == 0 && vector_real_leaf(spec.factors[1].factor) &&
         vector_real_stage(spec.factors[0].factor);
}

template <class Real, bool Forward, int32_t P>
[[gnu::always_inline]] inline void one_level_leaf(const nxr::primitives::pf_factor& level, const int32_t* idx,
                                                  const Real* src, Real* dst) {
  leaf<Real, P, Forward>(src, level.stride, dst, level.factor, 1u, idx);
}

template <class Real, bool Forward>
void run_one_level_leaf(int32_t p, const nxr::primitives::pf_factor& level, const int32_t* idx, const Real* src,
                        Real* dst) {
  switch (p) {
    case 3: return one_level_leaf<Real, Forward, 3>(level, idx, src, dst);
    case 5: return one_level_leaf<Real, Forward, 5>(level, idx, src, dst);
    case 7: return one_level_leaf<Real, Forward, 7>(level, idx, src, dst);
    case 11: return one_level_leaf<Real, Forward, 11>(level, idx, src, dst);
    default: return one_level_leaf<Real, Forward, 13>(level, idx, src, dst);
  }
}

template <class Real, bool Forward>
void run_one_level(const void* plan, const Real* src, Real* dst, uint8_t* work) {
  const auto& spec = *static_cast<const nxr::primitives::dft_spec<Real>*>(plan);
  const nxr::primitives::pf_factor& level = spec.factors[0];
  const int32_t p = spec.factors[1].factor;
  auto* a0 = reinterpret_cast<Real*>(work);
  const auto run_stage = [&](const Real* in, Real* out) {
    if (level.factor == 3)
      stage<Real, 3, Forward>(in, out, level.rest, 1u, level.twiddles);
    else
      stage<Real, 5, Forward>(in, out, level.rest, 1u, level.twiddles);
  };
  if constexpr (Forward) {
    run_one_level_leaf<Real, true>(p, level, spec.index_table, src, a0);
    run_stage(a0, dst);
  } else {
    run_stage(src, a0);
    run_one_level_leaf<Real, false>(p, level, spec.index_table, a0, dst);
  }
}

}  // namespace wide_real
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
