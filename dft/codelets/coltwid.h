// The column twiddle codelets: one column of a twiddled radix-N pass over
// 1 to L adjacent transforms (L is 2 doubles or 4 floats in the 256-bit
// builds, 4 or 8 in the 512-bit ones). Leg k of transform t is at
// in + k*in_stride + 2t reals, output m at out + m*out_stride + 2t; legs
// 1..N-1 are first multiplied by the column's twiddles (N-1 complex values,
// leg k's at twiddles + 2(k-1), the same for every transform), then the
// N-point DFT of the legs is stored unscaled.
//
// A member returns count - 1 without touching memory when count is outside
// 1..L; otherwise it reads every leg before it writes the first output, so
// in may equal out with equal strides. The bytes of the lanes at and above
// count are neither read nor written.
//
// Both directions take the same (forward) twiddles: the backward member
// multiplies by their conjugates and stores the forward network's outputs
// mirrored (output m at (N - m) mod N), which is the forward network run
// with the other sign of i.
//
// The N-point networks come from the generator (family coltwid), shared
// with the column-batch codelets; this header holds the twiddle step, done
// as each leg is loaded, and the dispatch by count and stride.
#ifndef NXR_DFT_CODELETS_COLTWID_H
#define NXR_DFT_CODELETS_COLTWID_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/codelets/lane_vectors.h"

#if NXR_BUILD_VECTOR_BITS >= 256
#define NXR_HAS_COLTWID_CODELETS 1

using coltwid_codelet_64f = std::int64_t (*)(const double* in, double* out, const double* twiddles,
                                             std::int64_t in_stride, std::int64_t out_stride, std::int64_t count);
using coltwid_codelet_32f = std::int64_t (*)(const float* in, float* out, const float* twiddles,
                                             std::int64_t in_stride, std::int64_t out_stride, std::int64_t count);

// A row of a ker_twid_db table: the radix, then its forward and backward
// member; a row of zeros ends the table.
struct ker_twid_row_64f {
  std::int64_t radix;
  coltwid_codelet_64f forward;
  coltwid_codelet_64f backward;
};
struct ker_twid_row_32f {
  std::int64_t radix;
  coltwid_codelet_32f forward;
  coltwid_codelet_32f backward;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::coltwid {

using lane_vectors::V;
using lane_vectors::lanes;

// A whole vector of transforms.
template <class T>
struct Whole {
  [[gnu::always_inline]] V<T> load(const T* p) const { return simd::load<V<T>>(p); }
  [[gnu::always_inline]] void store(T* p, V<T> v) const { simd::store(p, v); }
};

// The first `count` transforms of a row and nothing beyond. The 512-bit
// builds mask the access (masked-off lanes read as zero, are never written
// and never fault); the 256-bit builds move the doubles' one complex value
// in 16 bytes, and the floats' 1, 2 or 3 in 8, 16, or 16 then 8 bytes, the
// lanes above zero.
#if NXR_BUILD_VECTOR_BITS == 256
template <class T, int Count>
struct Partial;
template <>
struct Partial<double, 1> {
  [[gnu::always_inline]] V<double> load(const double* p) const { return _mm256_zextpd128_pd256(_mm_loadu_pd(p)); }
  [[gnu::always_inline]] void store(double* p, V<double> v) const { _mm_storeu_pd(p, _mm256_castpd256_pd128(v)); }
};
template <int Count>
struct Partial<float, Count> {
  static_assert(Count >= 1 && Count <= 3);
  [[gnu::always_inline]] static __m128 low(const float* p) {
    return _mm_castpd_ps(simd::load_low_half(p));
  }
  [[gnu::always_inline]] static void low(float* p, __m128 v) { simd::store_low_half(p, _mm_castps_pd(v)); }
  [[gnu::always_inline]] V<float> load(const float* p) const {
    if constexpr (Count == 1) return _mm256_zextps128_ps256(low(p));
    if constexpr (Count == 2) return _mm256_zextps128_ps256(_mm_loadu_ps(p));
    if constexpr (Count == 3) return _mm256_insertf128_ps(_mm256_zextps128_ps256(_mm_loadu_ps(p)), low(p + 4), 1);
  }
  [[gnu::always_inline]] void store(float* p, V<float> v) const {
    if constexpr (Count == 1) low(p, _mm256_castps256_ps128(v));
    if constexpr (Count == 2) _mm_storeu_ps(p, _mm256_castps256_ps128(v));
    if constexpr (Count == 3) {
      _mm_storeu_ps(p, _mm256_castps256_ps128(v));
      low(p + 4, _mm256_extractf128_ps(v, 1));
    }
  }
};
#else
template <class T, int Count>
struct Partial;
template <int Count>
struct Partial<double, Count> {
  static constexpr __mmask8 mask = __mmask8((1u << (2 * Count)) - 1);
  [[gnu::always_inline]] V<double> load(const double* p) const { return _mm512_maskz_loadu_pd(mask, p); }
  [[gnu::always_inline]] void store(double* p, V<double> v) const { _mm512_mask_storeu_pd(p, mask, v); }
};
template <int Count>
struct Partial<float, Count> {
  static constexpr __mmask16 mask = __mmask16((1u << (2 * Count)) - 1);
  [[gnu::always_inline]] V<float> load(const float* p) const { return _mm512_maskz_loadu_ps(mask, p); }
  [[gnu::always_inline]] void store(float* p, V<float> v) const { _mm512_mask_storeu_ps(p, mask, v); }
};
#endif

// x * t (forward) or x * conj(t) (backward), t's parts broadcast from
// memory: s = swap(x) * Im t rounded, then Re t enters one alternating
// fused step (real slots subtract in the forward direction, add in the
// backward one). Without fused multiply-add x * Re t is rounded on its own.
template <bool Conjugate>
[[gnu::always_inline]] inline V<double> twiddle(V<double> x, const double* t) {
#if NXR_BUILD_VECTOR_BITS == 256
  const __m256d re = _mm256_broadcast_sd(t), im = _mm256_broadcast_sd(t + 1);
  const __m256d s = _mm256_mul_pd(_mm256_permute_pd(x, 0x5), im);
#if NXR_BUILD_FUSED_MULTIPLY_ADD
  return Conjugate ? _mm256_fmsubadd_pd(x, re, s) : _mm256_fmaddsub_pd(x, re, s);
#else
  const __m256d p = _mm256_mul_pd(x, re);
  return Conjugate ? _mm256_addsub_pd(p, _mm256_xor_pd(s, _mm256_set1_pd(-0.0))) : _mm256_addsub_pd(p, s);
#endif
#else
  const __m512d re = _mm512_set1_pd(*t), im = _mm512_set1_pd(t[1]);
  const __m512d s = _mm512_mul_pd(_mm512_permute_pd(x, 0x55), im);
  return Conjugate ? _mm512_fmsubadd_pd(x, re, s) : _mm512_fmaddsub_pd(x, re, s);
#endif
}
template <bool Conjugate>
[[gnu::always_inline]] inline V<float> twiddle(V<float> x, const float* t) {
#if NXR_BUILD_VECTOR_BITS == 256
  const __m256 re = _mm256_broadcast_ss(t), im = _mm256_broadcast_ss(t + 1);
  const __m256 s = _mm256_mul_ps(_mm256_permute_ps(x, 0xB1), im);
#if NXR_BUILD_FUSED_MULTIPLY_ADD
  return Conjugate ? _mm256_fmsubadd_ps(x, re, s) : _mm256_fmaddsub_ps(x, re, s);
#else
  const __m256 p = _mm256_mul_ps(x, re);
  return Conjugate ? _mm256_addsub_ps(p, _mm256_xor_ps(s, _mm256_set1_ps(-0.0f))) : _mm256_addsub_ps(p, s);
#endif
#else
  const __m512 re = _mm512_set1_ps(*t), im = _mm512_set1_ps(t[1]);
  const __m512 s = _mm512_mul_ps(_mm512_permute_ps(x, 0xB1), im);
  return Conjugate ? _mm512_fmsubadd_ps(x, re, s) : _mm512_fmaddsub_ps(x, re, s);
#endif
}

// Leg k, twiddled for k >= 1, and output m. A stride of zero in the
// template is taken from the arguments; any other is built into the
// addresses. Mirror (the backward members) conjugates the twiddles and
// stores output m at (N - m) mod N.
template <class T, int N, bool Mirror, std::int64_t InStep, std::int64_t OutStep, class Access>
struct Io {
  using vector = V<T>;
  const T* in;
  T* out;
  const T* tw;
  std::int64_t in_step;
  std::int64_t out_step;
  Access access;
  [[gnu::always_inline]] vector load(int k) const {
    const vector x = access.load(in + k * (InStep ? InStep : in_step));
    return k == 0 ? x : twiddle<Mirror>(x, tw + 2 * (k - 1));
  }
  [[gnu::always_inline]] void store(int m, vector v) const {
    const int at = Mirror ? (N - m) % N : m;
    access.store(out + at * (OutStep ? OutStep : out_step), v);
  }
};

#if NXR_BUILD_VECTOR_BITS == 256
template <class T>
inline constexpr bool staged_partial_counts = lanes<T> == 4;
// The floats' partial counts (1 to 3 of 4 transforms) out of line, on legs
// staged in whole vectors: one copy of the network serves the three counts,
// where a copy inlined per count beside the whole-vector path made most of
// the family's compile time. Each leg is read with its count's own access
// (the lanes above it zero, as before), the network runs on the stack and
// each result is written back the same way, so the bytes touched and the
// results are those of the inlined paths. Partial counts only end a column
// group, so the staging copies are off the path that carries the data.
template <class T, int N, int Count>
[[gnu::always_inline]] inline void stage_legs(T* legs, const T* in, std::int64_t in_stride) {
  for (int k = 0; k < N; ++k)
    simd::store(legs + k * 2 * lanes<T>, Partial<T, Count>{}.load(in + k * in_stride));
}
template <class T, int N, int Count>
[[gnu::always_inline]] inline void unstage_results(T* out, std::int64_t out_stride, const T* results) {
  for (int m = 0; m < N; ++m)
    Partial<T, Count>{}.store(out + m * out_stride, simd::load<V<T>>(results + m * 2 * lanes<T>));
}
template <class T, int N, bool Mirror, class Body>
[[gnu::noinline]] void staged_count(const T* in, T* out, const T* tw, std::int64_t in_stride,
                                    std::int64_t out_stride, std::int64_t count, Body body) {
  static_assert(lanes<T> == 4);
  constexpr std::int64_t step = 2 * lanes<T>;
  alignas(32) T legs[N * step];
  alignas(32) T results[N * step];
  if (count == 1) stage_legs<T, N, 1>(legs, in, in_stride);
  else if (count == 2) stage_legs<T, N, 2>(legs, in, in_stride);
  else stage_legs<T, N, 3>(legs, in, in_stride);
  body(Io<T, N, Mirror, step, step, Whole<T>>{legs, results, tw, step, step, {}});
  if (count == 1) unstage_results<T, N, 1>(out, out_stride, results);
  else if (count == 2) unstage_results<T, N, 2>(out, out_stride, results);
  else unstage_results<T, N, 3>(out, out_stride, results);
}
#else
template <class T>
inline constexpr bool staged_partial_counts = false;
#endif
// One straight path per count: the whole vector, and each partial count
// (the 256-bit floats' partial counts staged, as above).
template <class T, int N, bool Mirror, std::int64_t InStep, std::int64_t OutStep, int Count = 1, class Body>
[[gnu::always_inline]] inline void by_count(const T* in, T* out, const T* tw, std::int64_t in_stride,
                                            std::int64_t out_stride, std::int64_t count, Body body) {
  if constexpr (staged_partial_counts<T>) {
    if (count == lanes<T>)
      body(Io<T, N, Mirror, InStep, OutStep, Whole<T>>{in, out, tw, in_stride, out_stride, {}});
    else
      staged_count<T, N, Mirror>(in, out, tw, in_stride, out_stride, count, body);
  } else if constexpr (Count == lanes<T>) {
    body(Io<T, N, Mirror, InStep, OutStep, Whole<T>>{in, out, tw, in_stride, out_stride, {}});
  } else {
    if (count == Count)
      body(Io<T, N, Mirror, InStep, OutStep, Partial<T, Count>>{in, out, tw, in_stride, out_stride, {}});
    else
      by_count<T, N, Mirror, InStep, OutStep, Count + 1>(in, out, tw, in_stride, out_stride, count, body);
  }
}

// The members' entry: a radix that lists a stride pair gets a copy of the
// body with both strides built in; the count test follows, the same on
// both copies.
template <int N, bool Mirror, std::int64_t FixedIn = 0, std::int64_t FixedOut = 0, class T, class Body>
[[gnu::always_inline]] inline std::int64_t entry(const T* in, T* out, const T* tw, std::int64_t in_stride,
                                                 std::int64_t out_stride, std::int64_t count, Body body) {
  // count - 1 in two's complement, defined for the most negative count too.
  const std::int64_t result = std::int64_t(std::uint64_t(count) - 1);
  if (std::uint64_t(result) > std::uint64_t(lanes<T> - 1)) return result;
  if constexpr (FixedIn != 0) {
    if (in_stride == FixedIn && out_stride == FixedOut) {
      by_count<T, N, Mirror, FixedIn, FixedOut>(in, out, tw, in_stride, out_stride, count, body);
      return 0;
    }
  }
  by_count<T, N, Mirror, 0, 0>(in, out, tw, in_stride, out_stride, count, body);
  return 0;
}

}  // namespace NXR_BUILD_NS::coltwid

#pragma GCC diagnostic pop

#endif
#endif
