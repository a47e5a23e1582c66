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
