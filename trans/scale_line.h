// Scaling of one contiguous line of elements, b[j] = alpha * a[j] or
// alpha * conj(a[j]), over whole registers and then element by element.
// Shared by the out-of-place copies and the in-place dense scaling.
#ifndef NXR_TRANS_SCALE_LINE_H
#define NXR_TRANS_SCALE_LINE_H

#include <type_traits>

#include "trans/elements.h"

namespace NXR_BUILD_NS {
namespace trans {

// The vector holding as many elements of T as the build's widest register.
template <class Scalar>
struct widest;
template <>
struct widest<float> {
  using vector = simd::native_f32;
};
template <>
struct widest<double> {
  using vector = simd::native_f64;
};
template <class T>
using line_vector = typename widest<scalar_t<T>>::vector;

// alpha * x (or alpha * conj(x)) over whole registers. For complex lanes
// the register form of scale(): the real products first, then the swapped
// lanes times (-alpha.imag, alpha.imag) added on, fused where the build
// fuses, so the lanes match the scalar tail bit for bit.
template <class T, bool conjugated>
struct line_scaler {
  using V = line_vector<T>;
  V alpha_real;
  V alpha_cross;
  explicit line_scaler(T alpha) {
    if constexpr (is_complex<T>) {
      alpha_real = simd::splat<V>(alpha.real);
      alpha_cross = simd::flip_signs(simd::splat<V>(alpha.imag), simd::real_sign_mask(V{}));
    } else {
      alpha_real = simd::splat<V>(alpha);
      alpha_cross = alpha_real;
    }
  }
  V operator()(V x) const {
    if constexpr (is_complex<T>) {
      if constexpr (conjugated) x = simd::flip_signs(x, simd::imag_sign_mask(V{}));
      return simd::mul_add(simd::swap_pairs(x), alpha_cross, simd::mul(x, alpha_real));
    } else {
      return simd::mul(x, alpha_real);
    }
  }
};

// How the line takes alpha. A complex double passed by value arrives in
// two registers; where the line's registers are 128-bit, it was put
// together on the stack with two 8-byte stores read back by one 16-byte
// load, which cannot take its data from them and waited until they reached
// the cache, once per line. There it comes by reference (the caller's copy
// is stored once for all its lines); the wider builds splat it straight
// from its registers.
template <class T>
using alpha_argument =
    std::conditional_t<sizeof(T) == 16 && sizeof(line_vector<T>) == 16, const T&, T>;

template <class T, bool conjugated>
void scale_line(uint64_t n, alpha_argument<T> alpha, const T* a, T* b) {
  using V = line_vector<T>;
  constexpr uint64_t per_vector = sizeof(V) / sizeof(T);
  const line_scaler<T, conjugated> scaler(alpha);
  uint64_t j = 0;
  for (; j + 2 * per_vector <= n; j += 2 * per_vector) {
    const V first = simd::load<V>(scalars(a + j));
    const V second = simd::load<V>(scalars(a + j + per_vector));
    simd::store(scalars(b + j), scaler(first));
    simd::store(scalars(b + j + per_vector), scaler(second));
  }
  for (; j < n; ++j) b[j] = scale(alpha, conjugated ? conjugate(a[j]) : a[j]);
}

}  // namespace trans
}  // namespace NXR_BUILD_NS

#endif
