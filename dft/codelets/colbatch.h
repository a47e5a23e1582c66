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

using V = simd::native_f64;
inline constexpr int lanes = simd::lanes_of<V> / 2;

// The first `reals` doubles of a row and nothing beyond: in the 256-bit
// builds the one partial count is one complex value, a 16-byte access with
// the upper lane zero; the 512-bit builds mask the access, the masked-off
// lanes reading as zero and never written (nor faulting).
#if NXR_BUILD_VECTOR_BITS == 256
struct Partial {
  explicit Partial(std::int64_t) {}
  [[gnu::always_inline]] V load(const double* p) const { return _mm256_zextpd128_pd256(_mm_loadu_pd(p)); }
  [[gnu::always_inline]] void store(double* p, V v) const { _mm_storeu_pd(p, _mm256_castpd256_pd128(v)); }
};
#else
struct Partial {
  __mmask8 mask;
  explicit Partial(std::int64_t count) : mask(__mmask8((1u << (2 * count)) - 1)) {}
  [[gnu::always_inline]] V load(const double* p) const { return _mm512_maskz_loadu_pd(mask, p); }
  [[gnu::always_inline]] void store(double* p, V v) const { _mm512_mask_storeu_pd(p, mask, v); }
};
#endif
struct Whole {
  [[gnu::always_inline]] V load(const double* p) const { return simd::load<V>(p); }
  [[gnu::always_inline]] void store(double* p, V v) const { simd::store(p, v); }
};

// Element k of the input and of the output. A stride of zero in the
// template is taken from the arguments; any other is built into the
// addresses. Mirror stores output k at (N - k) mod N.
template <int N, bool Mirror, std::int64_t InStep, std::int64_t OutStep, class Access>
struct Io {
  using vector = V;
  const double* in;
  double* out;
  std::int64_t in_step;
  std::int64_t out_step;
  Access access;
  [[gnu::always_inline]] V load(int k) const {
    return access.load(in + k * (InStep ? InStep : in_step));
  }
  [[gnu::always_inline]] void store(int k, V v) const {
    const int m = Mirror ? (N - k) % N : k;
    access.store(out + m * (OutStep ? OutStep : out_step), v);
  }
};

template <int N, bool Mirror, std::int64_t InStep, std::int64_t OutStep, class Body>
[[gnu::always_inline]] inline void by_count(const double* in, double* out, std::int64_t in_stride,
                                            std::int64_t out_stride, std::int64_t count, Body body) {
  if (count == lanes)
    body(Io<N, Mirror, InStep, OutStep, Whole>{in, out, in_stride, out_stride, Whole{}});
  else
    body(Io<N, Mirror, InStep, OutStep, Partial>{in, out, in_stride, out_stride, Partial(count)});
}

// The members' entry: the count test, then the copy of the body for the
// strides: an output stride of one 64-byte row built in, and with it the
// input strides the radix lists; everything else from the arguments.
template <int N, bool Mirror, std::int64_t... InSteps, class Body>
[[gnu::always_inline]] inline std::int64_t entry(const double* in, double* out, std::int64_t in_stride,
                                                 std::int64_t out_stride, std::int64_t count, Body body) {
  if (std::uint64_t(count - 1) > std::uint64_t(lanes - 1)) return count - 1;
  if (out_stride == 8) {
    const bool special = ((in_stride == InSteps &&
                           (by_count<N, Mirror, InSteps, 8>(in, out, in_stride, 8, count, body), true)) ||
                          ...);
    if (!special) by_count<N, Mirror, 0, 8>(in, out, in_stride, 8, count, body);
  } else {
    by_count<N, Mirror, 0, 0>(in, out, in_stride, out_stride, count, body);
  }
  return 0;
}

}  // namespace NXR_BUILD_NS::colbatch

#pragma GCC diagnostic pop

#endif
#endif
