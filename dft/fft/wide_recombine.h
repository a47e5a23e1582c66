// Real FFT through a half-length complex FFT, 512-bit builds: the forward
// step turns the spectrum Z of z[m] = x[2m] + i x[2m+1] (M values) in place
// into the real spectrum X at complex positions 1 .. M-1 (Perm layout), the
// inverse step turns a real spectrum into 2 Z, whose unnormalised inverse
// FFT of M points is the unnormalised inverse real transform.
//
// Both steps work on pairs (k, M - k), k = 1 .. M/2, in blocks of four
// vectors of consecutive k from the front and the four vectors of their
// partners from the back; a block reads all eight before it stores any, so
// that the steps run in place and the two halves meet at M/2, whose value is
// then rewritten from a copy taken on entry. Arithmetic stays interleaved:
// a back vector is put into the front's order by one lane permutation, a
// conjugation is a sign flip of the odd lanes. The front vectors start one
// pair past a vector boundary and straddle cache lines: a walk with every
// data access aligned (front vectors at multiples of the lane count, their
// partners gathered from two aligned back vectors by a two-source
// permutation, each back vector stored a block later) ran 5-8 % slower on
// arrays in L1 and at most 5 % faster from 2^14 points (about 1 % of the
// transform), so the walk stays.
//
// Tables: one pair per k = 1 .. N/4 in k order; forward (0.5 cos, 0.5 -
// 0.5 sin) of 2 pi k / N, so that one complex product per pair suffices,
// inverse (cos, -sin). Internal to the folder.
#ifndef NXR_DFT_FFT_WIDE_RECOMBINE_H
#define NXR_DFT_FFT_WIDE_RECOMBINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/simd.h"
#include "dft/fft/sine_folding.h"
#include "dft/primitives/element_access.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide_recombine {

// (A specialisation, not a conditional: the vector types' alignment
// attributes are dropped as template arguments.)
template <class T>
struct VectorOf;
template <>
struct VectorOf<float> {
  using type = simd::f32x16;
};
template <>
struct VectorOf<double> {
  using type = simd::f64x8;
};
template <class T>
using Vector = typename VectorOf<T>::type;

// Complex values per vector.
template <class T>
inline constexpr int kComplexLanes = 32 / static_cast<int>(sizeof(T));

// Vectors per side of one block.
inline constexpr int kBlockVectors = 4;

// Lane i of the result holds lane L - 1 - i of v (complex lanes).
[[gnu::always_inline]] inline simd::f32x16 reverse_complex(simd::f32x16 v) {
  const __m512i order = _mm512_setr_epi32(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
  return _mm512_permutexvar_ps(order, v);
}
[[gnu::always_inline]] inline simd::f64x8 reverse_complex(simd::f64x8 v) {
  return _mm512_shuffle_f64x2(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

template <class V>
[[gnu::always_inline]] inline V conjugate(V v) {
  return simd::flip_signs(v, simd::imag_sign_mask(v));
}

// Pair k - 1 of a table, k = 1 .. N/4: forward (0.5 cos, 0.5 - 0.5 sin),
// inverse (cos, -sin), every value a copy of one base entry (the forward
// second value one fused operation in double, rounded once).
template <class T, bool Forward>
void* build_table(int order, const T* base_table, int base_order, void* destination) {
  T* out = static_cast<T*>(destination);
  const std::int64_t pairs = (std::int64_t{1} << order) / 4;
  const std::int64_t stride = std::int64_t{1} << (base_order - order);
  for (std::int64_t k = 1; k <= pairs; ++k) {
    const T cosine = base_table[(pairs - k) * stride];
    const T sine = base_table[k * stride];
    if constexpr (Forward) {
      out[2 * k - 2] = static_cast<T>(0.5) * cosine;
      out[2 * k - 1] = static_cast<T>(std::fma(-0.5, static_cast<double>(sine), 0.5));
    } else {
      out[2 * k - 2] = cosine;
      out[2 * k - 1] = -sine;
    }
  }
  // Tables of fewer than four points still claim one pair.
  return align64(out + 2 * std::max<std::int64_t>(pairs, 1));
}

// One block of `Count` vectors per side starting at front position `first`.
// Short: the single-precision 16-pair form, which rounds the two products of
// the rotation before adding them instead of fusing one of them.
template <class T, int Count, bool Short>
[[gnu::always_inline]] inline void forward_block(T* data, std::int64_t half_count, std::int64_t first,
                                                 const T* table) {
  using V = Vector<T>;
  constexpr int lanes = kComplexLanes<T>;
  V front[Count], back[Count];
  // Unrolled, the arrays stay in registers; rolled (GCC at -O2), every
  // vector of a block went through the stack between the two loops.
#pragma GCC unroll 4
  for (int v = 0; v < Count; ++v) {
    const std::int64_t k = first + v * lanes;
    front[v] = simd::load<V>(data + 2 * k);
    back[v] = reverse_complex(simd::load<V>(data + 2 * (half_count - k - lanes + 1)));
  }
#pragma GCC unroll 4
  for (int v = 0; v < Count; ++v) {
    const std::int64_t k = first + v * lanes;
    const V entries = simd::load<V>(table + 2 * (k - 1));
    const V half_cos = simd::dup_real(entries), weight = simd::dup_imag(entries);
    const V partner = conjugate(back[v]);                 // conj Z[M-k]
    const V difference = simd::sub(front[v], partner);   // D
    // (D.im a, -(D.re a)) beside D b: T = D (b - i a).
    const V cross = conjugate(simd::mul(simd::swap_pairs(difference), half_cos));
    const V rotated = Short ? simd::add(simd::mul(difference, weight), cross)
                            : simd::mul_add(difference, weight, cross);
    simd::store(data + 2 * k, simd::add(partner, rotated));
    simd::store(data + 2 * (half_count - k - lanes + 1),
                reverse_complex(conjugate(simd::sub(front[v], rotated))));
  }
}

template <class T, int Count, bool Short>
[[gnu::always_inline]] inline void inverse_block(const T* source, T* destination, std::int64_t half_count,
                                                 std::int64_t first, const T* table) {
  using V = Vector<T>;
  constexpr int lanes = kComplexLanes<T>;
  V front[Count], back[Count];
#pragma GCC unroll 4
  for (int v = 0; v < Count; ++v) {
    const std::int64_t k = first + v * lanes;
    front[v] = simd::load<V>(source + 2 * k);
    back[v] = reverse_complex(simd::load<V>(source + 2 * (half_count - k - lanes + 1)));
  }
#pragma GCC unroll 4
  for (int v = 0; v < Count; ++v) {
    const std::int64_t k = first + v * lanes;
    const V entries = simd::load<V>(table + 2 * (k - 1));
    const V cosine = simd::dup_real(entries), minus_sine = simd::dup_imag(entries);
    const V partner = conjugate(back[v]);             // conj X[M-k]
    const V sum = simd::add(front[v], partner);       // S
    V rotated;                                        // U = -i e^(i theta) (conj X[M-k] - X[k])
    if constexpr (Short) {
      const V difference = simd::sub(front[v], partner);  // E' = X[k] - conj X[M-k]
      const V cross = simd::flip_signs(simd::mul(simd::swap_pairs(difference), cosine),
                                       simd::real_sign_mask(difference));
      rotated = simd::add(cross, simd::mul(difference, minus_sine));
    } else {
      const V difference = simd::sub(partner, front[v]);  // E
      const V cross = conjugate(simd::mul(simd::swap_pairs(difference), cosine));
      rotated = simd::mul_add(difference, simd::neg(minus_sine), cross);
    }
    simd::store(destination + 2 * k, simd::add(sum, rotated));
    simd::store(destination + 2 * (half_count - k - lanes + 1),
                reverse_complex(conjugate(simd::sub(sum, rotated))));
  }
}

// Blocks of four vectors per side; a half length with fewer pairs than one
// such block (M = 32 single, 16 double) runs one block of two.
template <class T>
void forward(T* data, std::int64_t half_count, const T* table) {
  constexpr std::int64_t block = kBlockVectors * kComplexLanes<T>;
  const T middle_re = read_element(data + half_count);
  const T middle_im = read_element(data + half_count + 1);
  if (half_count / 2 < block) {
    forward_block<T, 2, sizeof(T) == 4>(data, half_count, 1, table);
  } else {
    for (std::int64_t first = 1; first <= half_count / 2; first += block)
      forward_block<T, kBlockVectors, false>(data, half_count, first, table);
  }
  write_element(data + half_count, middle_re);
  write_element(data + half_count + 1, -middle_im);
}

template <class T>
void inverse(const T* source, T* destination, std::int64_t half_count, const T* table) {
  constexpr std::int64_t block = kBlockVectors * kComplexLanes<T>;
  const T middle_re = read_element(source + half_count);
  const T middle_im = read_element(source + half_count + 1);
  if (half_count / 2 < block) {
    inverse_block<T, 2, sizeof(T) == 4>(source, destination, half_count, 1, table);
  } else {
    for (std::int64_t first = 1; first <= half_count / 2; first += block)
      inverse_block<T, kBlockVectors, false>(source, destination, half_count, first, table);
  }
  write_element(destination + half_count, 2 * middle_re);
  write_element(destination + half_count + 1, -2 * middle_im);
}

}  // namespace wide_recombine
}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
