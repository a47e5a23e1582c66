// The 96-point batch codelets: `count` unscaled DFTs of length 96, element
// n of transform j at in + j*in_distance + n*in_stride (reals; output k at
// out + j*out_distance + k*out_stride), one transform per complex vector
// lane, L adjacent transforms per lane group (L = 2 doubles or 4 floats in
// the 256-bit builds, 4 or 8 in the 512-bit one). Out of place (co) and in
// place (ci), forward and backward, in the avx, avx2 and avx512 builds.
//
// Every count is taken exactly: whole lane groups, then the last count mod L
// transforms through a small stack copy, so nothing of a transform at or
// past `count` is read or written; a count of zero or less does nothing. A
// lane group reads all of its inputs before it writes an output, so out
// may equal in when the strides and distances are equal.
//
// The network comes from the generator (family batch96) as one body over
// the access policy below; the backward members store output k at
// (96 - k) mod 96 of the same body.
#ifndef NXR_DFT_CODELETS_BATCH96_H
#define NXR_DFT_CODELETS_BATCH96_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/codelets/lane_vectors.h"

#if NXR_BUILD_VECTOR_BITS >= 256
#define NXR_HAS_BATCH96_CODELETS 1

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::batch96 {

// Transforms per lane group.
using lane_vectors::V;
using lane_vectors::lanes;

// Element k of every transform of a group. The 256-bit builds move each
// lane as one unit (16 bytes of double, 8 of float) and put the vector
// together; the 512-bit build gathers and scatters those units with 64-bit
// offsets, which hold any distance.
template <class T>
struct Lanes {
  using vector = V<T>;
  const T* in;
  T* out;
  std::int64_t in_stride;
  std::int64_t in_distance;
  std::int64_t out_distance;
  // Output k >= 1 goes to out + mirror + k*out_step: forward mirror = 0 and
  // out_step = out_stride; backward mirror = 96*out_stride and
  // out_step = -out_stride, which puts it at (96 - k)*out_stride.
  std::int64_t mirror;
  std::int64_t out_step;
  // The other lanes' transforms of the single-precision groups, set by
  // start(): four lanes addressed from a distance each make a unit whose
  // compile takes several times longer.
  const T* in1;
  const T* in2;
  const T* in3;
  T* out1;
  T* out2;
  T* out3;
#if NXR_BUILD_VECTOR_BITS == 512
  __m512i in_offsets;
  __m512i out_offsets;
#endif

  // The group whose first transform is at i (input) and o (output).
  void start(const T* i, T* o) {
    in = i;
    out = o;
    in1 = i + in_distance;
    out1 = o + out_distance;
    if constexpr (lanes<T> > 2) {
      in2 = i + 2 * in_distance;
      in3 = i + 3 * in_distance;
      out2 = o + 2 * out_distance;
      out3 = o + 3 * out_distance;
    } else {
      in2 = in3 = nullptr;
      out2 = out3 = nullptr;
    }
  }

  [[gnu::always_inline]] T* at(int k) const { return out + (k == 0 ? 0 : mirror + k * out_step); }

#if NXR_BUILD_VECTOR_BITS == 256
  [[gnu::always_inline]] vector load(int n) const {
    const std::int64_t o = n * in_stride;
    if constexpr (sizeof(T) == 8) {
      const T* p = in + o;
      return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + in_distance), 1);
    } else {
      const __m128 lo = _mm_loadh_pi(_mm_castpd_ps(simd::load_low_half(in + o)),
                                     reinterpret_cast<const __m64*>(in1 + o));
      const __m128 hi = _mm_loadh_pi(_mm_castpd_ps(simd::load_low_half(in2 + o)),
                                     reinterpret_cast<const __m64*>(in3 + o));
      return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
    }
  }
  [[gnu::always_inline]] void store(int k, vector v) const {
    const std::int64_t o = k == 0 ? 0 : mirror + k * out_step;
    if constexpr (sizeof(T) == 8) {
      T* p = out + o;
      _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
      _mm_storeu_pd(p + out_distance, _mm256_extractf128_pd(v, 1));
    } else {
      const __m128 lo = _mm256_castps256_ps128(v), hi = _mm256_extractf128_ps(v, 1);
      _mm_storel_pi(reinterpret_cast<__m64*>(out + o), lo);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out1 + o), lo);
      _mm_storel_pi(reinterpret_cast<__m64*>(out2 + o), hi);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out3 + o), hi);
    }
  }
#else
  [[gnu::always_inline]] vector load(int n) const {
    const T* p = in + n * in_stride;
    if constexpr (sizeof(T) == 8) return _mm512_i64gather_pd(in_offsets, p, 8);
    else return _mm512_castsi512_ps(_mm512_i64gather_epi64(in_offsets, p, 4));
  }
  [[gnu::always_inline]] void store(int k, vector v) const {
    T* p = at(k);
    if constexpr (sizeof(T) == 8) _mm512_i64scatter_pd(p, out_offsets, v, 8);
    else _mm512_i64scatter_epi64(p, out_offsets, _mm512_castps_si512(v), 4);
  }
#endif
};

#if NXR_BUILD_VECTOR_BITS == 512
// The element offsets of the lanes of one vector, in units of T: a double
// lane is two elements (real, imaginary), a float lane one 64-bit unit.
template <class T>
inline __m512i lane_offsets(std::int64_t distance) {
  if constexpr (sizeof(T) == 8)
    return _mm512_setr_epi64(0, 1, distance, distance + 1, 2 * distance, 2 * distance + 1, 3 * distance,
                             3 * distance + 1);
  else
    return _mm512_setr_epi64(0, distance, 2 * distance, 3 * distance, 4 * distance, 5 * distance,
                             6 * distance, 7 * distance);
}
#endif

template <class T>
inline Lanes<T> lanes_for(const T* in, T* out, std::int64_t in_stride, std::int64_t out_stride,
                          std::int64_t in_distance, std::int64_t out_distance, bool backward) {
  Lanes<T> io;
  io.in_stride = in_stride;
  io.in_distance = in_distance;
  io.out_distance = out_distance;
  io.mirror = backward ? 96 * out_stride : 0;
  io.out_step = backward ? -out_stride : out_stride;
#if NXR_BUILD_VECTOR_BITS == 512
  io.in_offsets = lane_offsets<T>(in_distance);
  io.out_offsets = lane_offsets<T>(out_distance);
#endif
  io.start(in, out);
  return io;
}

// The members' loop: whole lane groups in place on the caller's data, then
// the last transforms copied into a group of contiguous transforms on the
// stack (unused lanes zero), transformed there and copied back, so that a
// count that is not a multiple of L touches nothing past its last transform.
template <class T>
inline void run(const T* in, T* out, std::int64_t in_stride, std::int64_t out_stride, std::int64_t count,
                std::int64_t in_distance, std::int64_t out_distance, bool backward,
                void (*group)(const Lanes<T>&)) {
  if (count <= 0) return;
  constexpr int L = lanes<T>;
  const std::int64_t whole = count - count % L;
  Lanes<T> io = lanes_for(in, out, in_stride, out_stride, in_distance, out_distance, backward);
  for (std::int64_t j = 0; j < whole; j += L) {
    io.start(in + j * in_distance, out + j * out_distance);
    group(io);
  }
  const int rest = int(count - whole);
  if (rest == 0) return;
  alignas(64) T work[L * 192];
  for (int i = 0; i < L * 192; ++i) work[i] = T(0);
  const T* source = in + whole * in_distance;
  for (int l = 0; l < rest; ++l)
    for (int n = 0; n < 96; ++n) {
      work[192 * l + 2 * n] = source[l * in_distance + n * in_stride];
      work[192 * l + 2 * n + 1] = source[l * in_distance + n * in_stride + 1];
    }
  group(lanes_for<T>(work, work, 2, 2, 192, 192, backward));
  T* target = out + whole * out_distance;
  for (int l = 0; l < rest; ++l)
    for (int k = 0; k < 96; ++k) {
      target[l * out_distance + k * out_stride] = work[192 * l + 2 * k];
      target[l * out_distance + k * out_stride + 1] = work[192 * l + 2 * k + 1];
    }
}

}  // namespace NXR_BUILD_NS::batch96

#pragma GCC diagnostic pop

#endif
#endif
