// The compact transposing codelets: count DFTs of N points (8, 12, 16, 32,
// 64) whose points lie in adjacent columns, point k of transform j at
// in + k*in_stride + 2j reals, each written as one contiguous row,
// result m of transform j at out + j*out_stride + 2m. They are the first
// pass of a two-pass transform that views its points as a matrix: one call
// turns the columns into transformed rows of a private buffer, which the
// twiddled second pass then reads with unit stride.
//
// Transforms go L at a time, one per complex vector lane (L = 2 doubles or
// 4 floats on 256-bit vectors, 4 or 8 on 512-bit ones, 2 floats in the
// 12-point half form on 128-bit vectors), then the last count mod L go as
// one narrow or masked group: exactly count transforms are read and
// written, nothing of a column or row past the last one is touched, and
// count <= 0 touches nothing. Only the 2N reals of a row are written. Every
// point of a group is read before the group's first store; the output must
// not overlap the input.
//
// The networks come from the generator (family compact_trans) as bodies
// over an access policy that store their results in blocks of consecutive
// outputs; the policy transposes each block in registers (L x L complex
// values at a time) and stores the row pieces. The forward single 32-point
// member has a copy of its loop with the row-batch call of length 1024
// built in; it runs the same body, so it gives the same bits.
#ifndef NXR_DFT_CODELETS_COMPACT_TRANS_H
#define NXR_DFT_CODELETS_COMPACT_TRANS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/codelets/colbatch.h"

#if NXR_BUILD_VECTOR_BITS >= 256
#define NXR_HAS_COMPACT_TRANS_CODELETS 1

using compact_trans_codelet_64f = void (*)(const double* in, double* out, std::int64_t in_stride,
                                           std::int64_t count, std::int64_t out_stride);
using compact_trans_codelet_32f = void (*)(const float* in, float* out, std::int64_t in_stride,
                                           std::int64_t count, std::int64_t out_stride);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::compact_trans {

template <class Vec>
using scalar_of = typename simd::lane_traits<Vec>::scalar;
template <class Vec>
inline constexpr int lanes = simd::lanes_of<Vec> / 2;

template <class Vec>
struct Whole {
  [[gnu::always_inline]] Vec load(const scalar_of<Vec>* p) const { return simd::load<Vec>(p); }
};

// The first `count` complex values of a column group and nothing beyond,
// the lanes above them zero: the column-batch codelets' partial access on
// the build's own vectors, one complex float (8 bytes) on 128-bit ones.
template <class Vec>
struct Tail : colbatch::Partial<scalar_of<Vec>> {
  static_assert(simd::lanes_of<Vec> == simd::lanes_of<colbatch::V<scalar_of<Vec>>>);
  explicit Tail(std::int64_t count) : colbatch::Partial<scalar_of<Vec>>(count) {}
};
template <>
struct Tail<simd::f32x4> {
  explicit Tail(std::int64_t) {}
  [[gnu::always_inline]] simd::f32x4 load(const float* p) const {
    return _mm_castpd_ps(simd::load_low_half(p));
  }
};

// Point k of the group's columns, and blocks of consecutive results stored
// as row pieces of the group's rows. A stride of zero in the template is
// taken from the arguments; Rows of zero means the run-time row count.
template <class Vec, class Access, std::int64_t InStep, std::int64_t OutStep, int Rows>
struct Io {
  using vector = Vec;
  using T = scalar_of<Vec>;
  static constexpr int L = lanes<Vec>;
  const T* in;
  T* out;
  std::int64_t in_step;
  std::int64_t out_step;
  std::int64_t rows;
  Access access;
  [[gnu::always_inline]] Vec load(int k) const { return access.load(in + k * (InStep ? InStep : in_step)); }
  // Results p .. p+B-1 of every transform of the group: each L x L block
  // transposed gives L consecutive results of one row per vector.
  template <int B>
  [[gnu::always_inline]] void store_block(int p, const Vec (&v)[B]) const {
    static_assert(B % L == 0);
    const std::int64_t step = OutStep ? OutStep : out_step;
#pragma GCC unroll 8
    for (int c = 0; c < B / L; ++c) {
      Vec t[L];
#pragma GCC unroll 8
      for (int r = 0; r < L; ++r) t[r] = v[c * L + r];
      simd::transpose_complex(t);
#pragma GCC unroll 8
      for (int r = 0; r < L; ++r)
        if (Rows ? r < Rows : r < rows) simd::store(out + r * step + 2 * (p + c * L), t[r]);
    }
  }
};

// The members' entry: whole groups, then the remainder as one narrow
// group. FixedCount, when given, is a multiple of L whose argument set
// (FixedIn, FixedCount, FixedOut) takes a copy of the loop with its offsets
// built in.
template <class Vec, std::int64_t FixedIn = 0, std::int64_t FixedCount = 0, std::int64_t FixedOut = 0, class T,
          class Body>
[[gnu::always_inline]] inline void entry(const T* in, T* out, std::int64_t in_stride, std::int64_t count,
                                         std::int64_t out_stride, Body body) {
  constexpr int L = lanes<Vec>;
  if constexpr (FixedCount != 0) {
    static_assert(FixedCount % L == 0);
    if (in_stride == FixedIn && count == FixedCount && out_stride == FixedOut) {
      for (std::int64_t j = 0; j < FixedCount; j += L)
        body(Io<Vec, Whole<Vec>, FixedIn, FixedOut, L>{in + 2 * j, out + j * FixedOut, FixedIn, FixedOut, L, {}});
      return;
    }
  }
  std::int64_t j = 0;
  for (; count - j >= L; j += L)
    body(Io<Vec, Whole<Vec>, 0, 0, L>{in + 2 * j, out + j * out_stride, in_stride, out_stride, L, {}});
  if (j < count)
    body(Io<Vec, Tail<Vec>, 0, 0, 0>{in + 2 * j, out + j * out_stride, in_stride, out_stride, count - j,
                                     Tail<Vec>(count - j)});
}

}  // namespace NXR_BUILD_NS::compact_trans

#pragma GCC diagnostic pop

#endif
#endif
