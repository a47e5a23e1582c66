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
// (96 - k) mod 96 of the same body. The single members of the 256-bit
// builds move groups of unit-stride transforms in blocks (run_staged).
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

#if NXR_BUILD_VECTOR_BITS == 256
// Single precision with unit strides: the elements of a transform are
// adjacent, so a lane group is moved as 4 x 4 blocks of complex values, one
// 256-bit load (store) per transform and block transposed in registers,
// through a stack copy that holds element n of the group's transforms as
// one vector, in place of a 64-bit access per element and lane. The body
// reads the copy and writes its outputs over it (it reads every element
// before its first store).
struct Staged {
  using vector = simd::f32x8;
  float* lanes;
  [[gnu::always_inline]] vector load(int n) const { return simd::load_aligned<vector>(lanes + 8 * n); }
  [[gnu::always_inline]] void store(int k, vector v) const { simd::store_aligned(lanes + 8 * k, v); }
};

// The whole lane groups of a call whose strides are both one complex value
// (2 floats), through `group`; the number of transforms done (0 for other
// strides), which the caller's loop then continues from.
inline std::int64_t run_staged(const float* in, float* out, std::int64_t in_stride, std::int64_t out_stride,
                               std::int64_t count, std::int64_t in_distance, std::int64_t out_distance,
                               bool backward, void (*group)(const Staged&)) {
  if (in_stride != 2 || out_stride != 2 || count < 4) return 0;
  alignas(64) float lanes[8 * 96];
  const Staged io{lanes};
  const std::int64_t whole = count - count % 4;
  for (std::int64_t j = 0; j < whole; j += 4) {
    const float* x = in + j * in_distance;
    float* y = out + j * out_distance;
    const float* x1 = x + in_distance;
    const float* x2 = x + 2 * in_distance;
    const float* x3 = x + 3 * in_distance;
    for (int b = 0; b < 96; b += 4) {
      simd::f32x8 v[4] = {simd::load<simd::f32x8>(x + 2 * b), simd::load<simd::f32x8>(x1 + 2 * b),
                          simd::load<simd::f32x8>(x2 + 2 * b), simd::load<simd::f32x8>(x3 + 2 * b)};
      simd::transpose_complex(v);
      simd::store_aligned(lanes + 8 * b, v[0]);
      simd::store_aligned(lanes + 8 * b + 8, v[1]);
      simd::store_aligned(lanes + 8 * b + 16, v[2]);
      simd::store_aligned(lanes + 8 * b + 24, v[3]);
    }
    group(io);
    float* y1 = y + out_distance;
    float* y2 = y + 2 * out_distance;
    float* y3 = y + 3 * out_distance;
    // Backward: output k is the forward body's output (96 - k) mod 96, read
    // from the top of the copy down.
    const std::int64_t step = backward ? -8 : 8;
    const float* top = backward ? lanes + 8 * 96 : lanes;
    for (int b = 0; b < 96; b += 4) {
      const float* from = top + b * step;
      simd::f32x8 v[4] = {simd::load_aligned<simd::f32x8>(b == 0 ? lanes : from),
                          simd::load_aligned<simd::f32x8>(from + step),
                          simd::load_aligned<simd::f32x8>(from + 2 * step),
                          simd::load_aligned<simd::f32x8>(from + 3 * step)};
      simd::transpose_complex(v);
      simd::store(y + 2 * b, v[0]);
      simd::store(y1 + 2 * b, v[1]);
      simd::store(y2 + 2 * b, v[2]);
      simd::store(y3 + 2 * b, v[3]);
    }
  }
  return whole;
}
#endif

}  // namespace NXR_BUILD_NS::batch96

#pragma GCC diagnostic pop

#endif
#endif
