// The column-batch first-pass codelets: one unscaled DFT of a fixed radix N
// per vector lane, over 1 to L adjacent transforms whose elements lie a
// caller's stride apart (element j of transform t at in + j*in_stride + 2t
// reals, output k at out + k*out_stride + 2t). L is 2 doubles or 4 floats
// in the 256-bit builds, 4 or 8 in the 512-bit ones; the builds below
// 256 bits carry none of the family.
//
// A member returns count - 1 without touching memory when count is outside
// 1..L; otherwise it reads every input element of its count's transforms
// before it writes the first output, so in may equal out. The bytes of the
// lanes at and above count are neither read nor written.
//
// The networks come from the generator (family colbatch), one body per
// radix over an access policy; this header holds what the members share:
// the access policies (whole vector, the first lanes of a partial count;
// run-time or constant strides; natural or mirrored output order) and the
// dispatch by count and stride. The backward member of a radix is the
// forward body with each output k stored at (N - k) mod N.
#ifndef NXR_DFT_CODELETS_COLBATCH_H
#define NXR_DFT_CODELETS_COLBATCH_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/codelets/lane_vectors.h"

#if NXR_BUILD_VECTOR_BITS >= 256
#define NXR_HAS_COLBATCH_CODELETS 1

using colbatch_codelet_64f = std::int64_t (*)(const double* in, double* out, std::int64_t in_stride,
                                              std::int64_t out_stride, std::int64_t count);
using colbatch_codelet_32f = std::int64_t (*)(const float* in, float* out, std::int64_t in_stride,
                                              std::int64_t out_stride, std::int64_t count);

// A row of a ker_notw_db table: the radix, then its forward and backward
// member; a row of zeros ends the table.
struct ker_notw_row_64f {
  std::int64_t radix;
  colbatch_codelet_64f forward;
  colbatch_codelet_64f backward;
};
struct ker_notw_row_32f {
  std::int64_t radix;
  colbatch_codelet_32f forward;
  colbatch_codelet_32f backward;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::colbatch {

// Transforms per call: one complex value of each per vector lane pair.
using lane_vectors::V;
using lane_vectors::lanes;

// The first `count` complex values of a row and nothing beyond: the
// masked-off reals read as zero and are never written (nor fault). The
// 256-bit double builds have one partial count, one complex value, a
// 16-byte access with the upper half zero.
template <class T>
struct Partial;
#if NXR_BUILD_VECTOR_BITS == 256
template <>
struct Partial<double> {
  explicit Partial(std::int64_t) {}
  [[gnu::always_inline]] V<double> load(const double* p) const {
    return _mm256_zextpd128_pd256(_mm_loadu_pd(p));
  }
  [[gnu::always_inline]] void store(double* p, V<double> v) const { _mm_storeu_pd(p, _mm256_castpd256_pd128(v)); }
};
template <>
struct Partial<float> {
  __m256i mask;
  explicit Partial(std::int64_t count)
      : mask(_mm256_castps_si256(_mm256_cmp_ps(_mm256_set1_ps(float(2 * count)),
                                               _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), _CMP_GT_OQ))) {}
  [[gnu::always_inline]] V<float> load(const float* p) const { return _mm256_maskload_ps(p, mask); }
  [[gnu::always_inline]] void store(float* p, V<float> v) const { _mm256_maskstore_ps(p, mask, v); }
};
#else
template <>
struct Partial<double> {
  __mmask8 mask;
  explicit Partial(std::int64_t count) : mask(__mmask8((1u << (2 * count)) - 1)) {}
  [[gnu::always_inline]] V<double> load(const double* p) const { return _mm512_maskz_loadu_pd(mask, p); }
  [[gnu::always_inline]] void store(double* p, V<double> v) const { _mm512_mask_storeu_pd(p, mask, v); }
};
template <>
struct Partial<float> {
  __mmask16 mask;
  explicit Partial(std::int64_t count) : mask(__mmask16((1u << (2 * count)) - 1)) {}
  [[gnu::always_inline]] V<float> load(const float* p) const { return _mm512_maskz_loadu_ps(mask, p); }
  [[gnu::always_inline]] void store(float* p, V<float> v) const { _mm512_mask_storeu_ps(p, mask, v); }
};
#endif
template <class T>
struct Whole {
  [[gnu::always_inline]] V<T> load(const T* p) const { return simd::load<V<T>>(p); }
  [[gnu::always_inline]] void store(T* p, V<T> v) const { simd::store(p, v); }
};

// Element k of the input and of the output. A stride of zero in the
// template is taken from the arguments; any other is built into the
// addresses. Mirror stores output k at (N - k) mod N.
template <class T, int N, bool Mirror, std::int64_t InStep, std::int64_t OutStep, class Access>
struct Io {
  using vector = V<T>;
  const T* in;
  T* out;
  std::int64_t in_step;
  std::int64_t out_step;
  Access access;
  [[gnu::always_inline]] vector load(int k) const { return access.load(in + k * (InStep ? InStep : in_step)); }
  [[gnu::always_inline]] void store(int k, vector v) const {
    const int m = Mirror ? (N - k) % N : k;
    access.store(out + m * (OutStep ? OutStep : out_step), v);
  }
};

#if NXR_BUILD_VECTOR_BITS == 256
// A partial count out of line, on rows staged in whole vectors: one copy of
// the network serves every stride form, where a copy inlined beside each
// form's whole-vector path made a third of the family's compile time. Each
// row is read and written with the partial access (the lanes above the
// count zero, as before) and the network runs on the stack, so the bytes
// touched and the results are those of the inlined path. Partial counts
// only end a column group, so the staging copies are off the path that
// carries the data.
template <class T, int N, bool Mirror, class Body>
[[gnu::noinline]] void staged_count(const T* in, T* out, std::int64_t in_stride,
                                    std::int64_t out_stride, std::int64_t count, Body body) {
  constexpr std::int64_t step = 2 * lanes<T>;
  alignas(32) T rows[N * step];
  alignas(32) T results[N * step];
  const Partial<T> access(count);
  for (int k = 0; k < N; ++k) simd::store(rows + k * step, access.load(in + k * in_stride));
  body(Io<T, N, Mirror, step, step, Whole<T>>{rows, results, step, step, Whole<T>{}});
  for (int k = 0; k < N; ++k)
    access.store(out + k * out_stride, simd::load<V<T>>(results + k * step));
}
#endif

template <class T, int N, bool Mirror, std::int64_t InStep, std::int64_t OutStep, class Body>
[[gnu::always_inline]] inline void by_count(const T* in, T* out, std::int64_t in_stride, std::int64_t out_stride,
                                            std::int64_t count, Body body) {
  if (count == lanes<T>)
    body(Io<T, N, Mirror, InStep, OutStep, Whole<T>>{in, out, in_stride, out_stride, Whole<T>{}});
  else
#if NXR_BUILD_VECTOR_BITS == 256
    staged_count<T, N, Mirror>(in, out, in_stride, out_stride, count, body);
#else
    body(Io<T, N, Mirror, InStep, OutStep, Partial<T>>{in, out, in_stride, out_stride, Partial<T>(count)});
#endif
}

// The members' entry: the count test, then the copy of the body for the
// strides: an output stride of one 64-byte row built in, and with it the
// input strides the radix lists; everything else from the arguments.
template <class T, int N, bool Mirror, std::int64_t... InSteps, class Body>
[[gnu::always_inline]] inline std::int64_t entry(const T* in, T* out, std::int64_t in_stride,
                                                 std::int64_t out_stride, std::int64_t count, Body body) {
  constexpr std::int64_t row = 64 / sizeof(T);
  // count - 1 in two's complement, defined for the most negative count too.
  const std::int64_t result = std::int64_t(std::uint64_t(count) - 1);
  if (std::uint64_t(result) > std::uint64_t(lanes<T> - 1)) return result;
  if (out_stride == row) {
    const bool special =
        ((in_stride == InSteps && (by_count<T, N, Mirror, InSteps, row>(in, out, in_stride, row, count, body), true)) ||
         ...);
    if (!special) by_count<T, N, Mirror, 0, row>(in, out, in_stride, row, count, body);
  } else {
    by_count<T, N, Mirror, 0, 0>(in, out, in_stride, out_stride, count, body);
  }
  return 0;
}

}  // namespace NXR_BUILD_NS::colbatch

#pragma GCC diagnostic pop

#endif
#endif
