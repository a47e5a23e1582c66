// The compact twiddle codelets: the second pass of a transform of length
// n = J x N whose first pass left N rows of J complex values (row m holds
// first-pass transform m). For each column c of a range, leg m >= 1 (row m)
// is multiplied by exp(-+2 pi i c m / n), then the N-point DFT down the
// column is stored unscaled, output k to row k: that is output c + J k of
// the whole transform.
//
// Member (in, out, twiddles, in_stride, out_stride, col_start, col_end):
// leg m of column c at in + m*in_stride + 2(c - col_start) reals, output k
// at out + k*out_stride + 2(c - col_start); in and out address column
// col_start, the table column 0. L columns (one vector) per step: whole
// steps over the lane groups of the table, a partial step where the range
// starts or ends inside a group, so exactly the columns of the range are
// read and written and the table is read only at their lanes. An empty or
// reversed range does nothing; col_start is at least 0 (the caller's). Every step reads all its legs before it
// stores, so in may equal out with equal strides.
//
// The table (compact_twid_table.h) holds per group of L columns and leg
// m = 1..N-1 one record: a vector of the columns' cosines, each twice,
// then one of (-sin, +sin) pairs. The twiddle step is x*C -+ swap(x)*S,
// the product with the sine vector rounded on its own and the cosine
// product fused where the build fuses. The backward member adds instead
// and stores the forward network's output k at (N - k) mod N, so it is
// conj(forward(conj x)) bit for bit.
//
// The networks come from the generator (family compact_twid), those of the
// column-batch codelets; this header holds the twiddle step, the step loop
// and the copies with built-in arguments.
#ifndef NXR_DFT_CODELETS_COMPACT_TWID_H
#define NXR_DFT_CODELETS_COMPACT_TWID_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/codelets/colbatch.h"

#if NXR_BUILD_VECTOR_BITS >= 256
#define NXR_HAS_COMPACT_TWID_CODELETS 1

using compact_twid_codelet_64f = void (*)(const double* in, double* out, const double* twiddles,
                                          std::int64_t in_stride, std::int64_t out_stride,
                                          std::int64_t col_start, std::int64_t col_end);
using compact_twid_codelet_32f = void (*)(const float* in, float* out, const float* twiddles,
                                          std::int64_t in_stride, std::int64_t out_stride,
                                          std::int64_t col_start, std::int64_t col_end);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::compact_twid {

using colbatch::lanes;
using colbatch::Partial;
using colbatch::V;
using colbatch::Whole;

// Reals per vector: a record is two of them.
template <class T>
inline constexpr int width = simd::lanes_of<V<T>>;

// An argument set with a copy of the step loop of its own (col_start 0).
template <std::int64_t InStride, std::int64_t OutStride, std::int64_t Columns>
struct Fixed {
  static constexpr std::int64_t in_stride = InStride, out_stride = OutStride, columns = Columns;
};

// Leg m of a step, twiddled for m >= 1, and output k. A stride of zero in
// the template is taken from the arguments. tw points at the cosine of the
// step's first column in the leg-1 record; the access policy also bounds
// the twiddle loads, so a partial step reads only its columns' lanes.
template <class T, int N, bool Backward, std::int64_t InStep, std::int64_t OutStep, class Access>
struct Io {
  using vector = V<T>;
  const T* in;
  T* out;
  const T* tw;
  std::int64_t in_step;
  std::int64_t out_step;
  Access access;
  [[gnu::always_inline]] vector load(int m) const {
    const vector x = access.load(in + m * (InStep ? InStep : in_step));
    if (m == 0) return x;
    const T* record = tw + (m - 1) * 2 * width<T>;
    const vector c = access.load(record), s = access.load(record + width<T>);
    const vector p = simd::mul(simd::swap_pairs(x), s);
    return Backward ? simd::mul_add(x, c, p) : simd::mul_sub(x, c, p);
  }
  [[gnu::always_inline]] void store(int k, vector v) const {
    const int at = Backward ? (N - k) % N : k;
    access.store(out + at * (OutStep ? OutStep : out_step), v);
  }
};

// The table's reals per group of L columns.
template <class T, int N>
inline constexpr std::int64_t group_reals = std::int64_t(N - 1) * 2 * width<T>;

// The general loop: a partial step up to the first group boundary, whole
// steps, a partial step for the columns left.
template <class T, int N, bool Backward, class Body>
[[gnu::always_inline]] inline void general(const T* in, T* out, const T* tw, std::int64_t in_stride,
                                           std::int64_t out_stride, std::int64_t col_start,
                                           std::int64_t col_end, Body body) {
  constexpr int L = lanes<T>;
  auto table = [&](std::int64_t c) { return tw + (c / L) * group_reals<T, N> + 2 * (c % L); };
  std::int64_t c = col_start;
  if (c % L != 0) {
    const std::int64_t room = L - c % L, count = col_end - c < room ? col_end - c : room;
    body(Io<T, N, Backward, 0, 0, Partial<T>>{in, out, table(c), in_stride, out_stride, Partial<T>(count)});
    c += count;
  }
  for (; col_end - c >= L; c += L) {
    const std::int64_t shift = 2 * (c - col_start);
    body(Io<T, N, Backward, 0, 0, Whole<T>>{in + shift, out + shift, table(c), in_stride, out_stride, {}});
  }
  if (c < col_end) {
    const std::int64_t shift = 2 * (c - col_start);
    body(Io<T, N, Backward, 0, 0, Partial<T>>{in + shift, out + shift, table(c), in_stride, out_stride,
                                              Partial<T>(col_end - c)});
  }
}

// A copy whose strides, start and step count are constants: every address
// is a fixed offset from the three pointers. Steps of the general loop,
// so the same bits.
template <class T, int N, bool Backward, class F, class Body>
[[gnu::always_inline]] inline void fixed(const T* in, T* out, const T* tw, Body body) {
  constexpr int L = lanes<T>;
  static_assert(F::columns % L == 0);
  for (int s = 0; s < F::columns / L; ++s)
    body(Io<T, N, Backward, F::in_stride, F::out_stride, Whole<T>>{in + 2 * L * s, out + 2 * L * s,
                                                                   tw + s * group_reals<T, N>, 0, 0, {}});
}

// The members' entry: the argument sets with copies of their own, tested
// in order, then the general loop. A range that is empty or reversed does
// nothing.
template <int N, bool Backward, class... Fixes, class T, class Body>
[[gnu::always_inline]] inline void run(const T* in, T* out, const T* tw, std::int64_t in_stride,
                                       std::int64_t out_stride, std::int64_t col_start, std::int64_t col_end,
                                       Body body) {
  if (col_end <= col_start) return;
  const bool done = ((in_stride == Fixes::in_stride && out_stride == Fixes::out_stride && col_start == 0 &&
                      col_end == Fixes::columns && (fixed<T, N, Backward, Fixes>(in, out, tw, body), true)) ||
                     ...);
  if (!done) general<T, N, Backward>(in, out, tw, in_stride, out_stride, col_start, col_end, body);
}

}  // namespace NXR_BUILD_NS::compact_twid

#pragma GCC diagnostic pop

#endif
#endif
