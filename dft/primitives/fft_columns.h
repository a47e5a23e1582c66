// The straight-line power-of-two kernels run across columns (family
// fft_columns, generated at build time): one transform per complex lane of
// the build's widest vector, over lanes<T> adjacent transforms whose points
// lie a caller's stride apart (point k of transform t at in + k*in_stride +
// 2t reals, output k at out + k*out_stride + 2t). Each transform gets the
// results of the row kernel of its length (small_fft.h) bit for bit, so a
// batch of transforms at distance 1 runs on its columns where they lie,
// without copies into rows and back. Every input of a call is read before
// its first store: out may equal in.
#ifndef NXR_DFT_PRIMITIVES_FFT_COLUMNS_H
#define NXR_DFT_PRIMITIVES_FFT_COLUMNS_H

#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/codelets/lane_vectors.h"
#include "dft/fft/fft.h"
#include "dft/primitives/bound_transform.h"
#include "primitives/fft_columns_32f.h"
#include "primitives/fft_columns_64f.h"

namespace NXR_BUILD_NS::fft_columns {

// Transforms per call.
template <class T>
inline constexpr std::int64_t lanes = lane_vectors::lanes<T>;

// Point k of the call's transforms, in and out.
template <class T>
struct Io {
  using vector = lane_vectors::V<T>;
  const T* in;
  T* out;
  std::int64_t in_stride;
  std::int64_t out_stride;
  [[gnu::always_inline]] vector load(int k) const { return simd::load<vector>(in + k * in_stride); }
  [[gnu::always_inline]] void store(int k, vector v) const { simd::store(out + k * out_stride, v); }
};

template <class T>
using column_kernel = void (*)(const T* in, T* out, std::int64_t in_stride, std::int64_t out_stride);

// The column form of a row kernel of small_fft.h, or null where it has
// none.
inline column_kernel<double> of(void (*row)(const double*, double*)) {
  for (const column_form_64f* form = column_forms_64f; form->row != nullptr; ++form)
    if (form->row == row) return form->columns;
  return nullptr;
}
inline column_kernel<float> of(void (*row)(const float*, float*)) {
  for (const column_form_32f* form = column_forms_32f; form->row != nullptr; ++form)
    if (form->row == row) return form->columns;
  return nullptr;
}

// Whether n points a stride apart (in elements of S pairs) spread over
// enough sets of the first-level data cache (64 sets of 64-byte lines) to
// keep a column's lines while the calls beside it read them again: four
// points to a set at most. Asked only where a call's lanes fill less than
// a line (whole lines are read once): the next call reads the lines of
// the last, and at strides of a power of two
// the points of a column fall into a few sets, and the kernel read every
// line from the next level once per call (128-bit builds, 64 points at
// a stride of 256: twice the time of the rows).
//
// A stride of whole lines (q of them) puts point k in set s0 + k q modulo
// 64, which takes 64 / gcd(q, 64) values: counted so without walking the
// points, which cost about 700 instructions a side at 64 points, a tenth of
// a call of eight 64-point double columns.
template <class S>
inline bool points_spread(const void* base, std::int64_t stride, std::int64_t n) {
  const std::int64_t line_bytes = stride * 2 * std::int64_t(sizeof(S));
  if (line_bytes % 64 == 0) {
    const std::uint64_t lines = std::uint64_t(line_bytes < 0 ? -line_bytes : line_bytes) / 64 % 64;
    const std::int64_t period = lines == 0 ? 1 : 64 >> std::countr_zero(lines);
    return 4 * std::min(n, period) >= n;
  }
  const auto bytes = std::uintptr_t(line_bytes);
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base);
  std::uint64_t sets = 0;
  for (std::int64_t k = 0; k < n; ++k, at += bytes) sets |= std::uint64_t{1} << ((at >> 6) & 63);
  return 4 * std::int64_t(std::popcount(sets)) >= n;
}

// What a batch of transforms lying element by element runs on its
// columns: a straight-line column form (lanes<T> transforms a call) or,
// where the rows run the 128-bit core at an order it has a column form of
// (single 64 and 128 points), the core's column form with the rows' own
// twiddle table (eight transforms a call). Empty where neither exists.
template <class T>
class column_run {
 public:
  column_run() = default;
  explicit column_run(column_kernel<T> kernel) : kernel_(kernel) {}
  template <bool Forward>
  static column_run of_core([[maybe_unused]] bound_transform::core_tables<T> core) {
    column_run run;
#if NXR_BUILD_CORE_BITS == 128
    if constexpr (sizeof(T) == 4) {
      if (core.order == 6 || core.order == 7) {
        run.core_ = Forward ? fft::core_columns_forward : fft::core_columns_inverse;
        run.points_ = std::int64_t{1} << core.order;
        run.twiddles_ = core.twiddles;
        run.lanes_ = 8;
      }
    }
#endif
    return run;
  }
  explicit operator bool() const { return kernel_ != nullptr || core_ != nullptr; }
  // Transforms a call. Builds without the core's column forms keep the
  // constant, so a batch's division by it stays a shift.
  std::int64_t lanes() const {
#if NXR_BUILD_CORE_BITS == 128
    return lanes_;
#else
    return fft_columns::lanes<T>;
#endif
  }
  // Whether its calls keep the lines of n points a stride apart from base
  // (null: from a line boundary): calls whose lanes fill a line read each
  // line once; narrower ones need the points spread over the sets.
  bool runs_well(const void* base, std::int64_t stride, std::int64_t n) const {
    return lanes() * 2 * std::int64_t(sizeof(T)) >= 64 || points_spread<T>(base, stride, n);
  }
  void operator()(const T* in, T* out, std::int64_t in_stride, std::int64_t out_stride) const {
#if NXR_BUILD_CORE_BITS == 128
    if (kernel_ == nullptr) {
      core_(in, out, in_stride, out_stride, points_, twiddles_);
      return;
    }
#endif
    kernel_(in, out, in_stride, out_stride);
  }

 private:
  column_kernel<T> kernel_ = nullptr;
  void (*core_)(const T*, T*, std::int64_t, std::int64_t, std::int64_t, const T*) = nullptr;
  std::int64_t points_ = 0;
  const T* twiddles_ = nullptr;
  std::int64_t lanes_ = fft_columns::lanes<T>;
};

}  // namespace NXR_BUILD_NS::fft_columns

#endif
