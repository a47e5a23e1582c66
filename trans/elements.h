// Element arithmetic and vector blocks shared by this build's matrix
// routines: the scaling product (fused exactly where the build fuses), the
// conjugate, the exact test for an alpha of one, and the square blocks of
// elements that one vector register per row can transpose.
#ifndef NXR_TRANS_ELEMENTS_H
#define NXR_TRANS_ELEMENTS_H

#include <cstdint>
#include <type_traits>

#include "common/simd.h"
#include "trans/trans.h"

namespace NXR_BUILD_NS {
namespace trans {

template <class T>
inline constexpr bool is_complex = std::is_same_v<T, nxr_complex_float> ||
                                   std::is_same_v<T, nxr_complex_double>;

template <class T>
struct scalar_of {
  using type = T;
};
template <>
struct scalar_of<nxr_complex_float> {
  using type = float;
};
template <>
struct scalar_of<nxr_complex_double> {
  using type = double;
};
template <class T>
using scalar_t = typename scalar_of<T>::type;

template <class T>
inline scalar_t<T>* scalars(T* p) {
  return reinterpret_cast<scalar_t<T>*>(p);
}
template <class T>
inline const scalar_t<T>* scalars(const T* p) {
  return reinterpret_cast<const scalar_t<T>*>(p);
}

// Characters are compared with bit 5 cleared, so lower case is accepted.
inline char fold(char c) { return char(c & 0xDF); }

// A floating-point comparison on purpose: -0.0 counts as zero, a NaN never
// counts as one.
inline bool is_one(float alpha) { return alpha == 1.0f; }
inline bool is_one(double alpha) { return alpha == 1.0; }
inline bool is_one(nxr_complex_float alpha) { return alpha.real == 1.0f && alpha.imag == 0.0f; }
inline bool is_one(nxr_complex_double alpha) { return alpha.real == 1.0 && alpha.imag == 0.0; }

// alpha * x. For complex values each part is one product added onto the
// other, rounded, product: fused in the builds that fuse, so that a vector
// lane and the scalar tail of the same loop give the same bits.
inline float scale(float alpha, float x) { return alpha * x; }
inline double scale(double alpha, double x) { return alpha * x; }
template <class T>
  requires is_complex<T>
inline T scale(T alpha, T x) {
  return {simd::mul_add(x.imag, -alpha.imag, x.real * alpha.real),
          simd::mul_add(x.real, alpha.imag, x.imag * alpha.real)};
}

// Flips the sign bit of the imaginary part only: +0 becomes -0 and NaN
// payloads survive.
template <class T>
inline T conjugate(T x) {
  if constexpr (is_complex<T>) return {x.real, -x.imag};
  else return x;
}

// The widest vector type whose register holds one row of a square block of
// elements of T, and that block's side. Real floats stay at 8 lanes in the
// 512-bit builds: the contract has no 16 x 16 float transpose.
template <class T>
struct block_traits;
template <>
struct block_traits<float> {
#if NXR_BUILD_VECTOR_BITS >= 256
  using vector = simd::f32x8;
  static constexpr int side = 8;
#else
  using vector = simd::f32x4;
  static constexpr int side = 4;
#endif
};
template <>
struct block_traits<double> {
  using vector = simd::native_f64;
  static constexpr int side = simd::kVectorBits / 64;
};
template <>
struct block_traits<nxr_complex_float> {
  using vector = simd::native_f32;
  static constexpr int side = simd::kVectorBits / 64;
};
template <>
struct block_traits<nxr_complex_double> {
  using vector = simd::native_f64;
  static constexpr int side = simd::kVectorBits / 128;
};

template <class T>
inline constexpr int block_side = block_traits<T>::side;

// Non-temporal store of one block row: the build's widest store that
// bypasses the caches. The destination must be aligned to the vector.
inline void stream_store(double* p, simd::f64x2 v) { _mm_stream_pd(p, v); }
#if NXR_BUILD_VECTOR_BITS >= 256
inline void stream_store(double* p, simd::f64x4 v) { _mm256_stream_pd(p, v); }
#endif
#if NXR_BUILD_VECTOR_BITS == 512
inline void stream_store(double* p, simd::f64x8 v) { _mm512_stream_pd(p, v); }
#endif

template <class T>
inline void transpose_registers(typename block_traits<T>::vector (&rows)[block_side<T>]) {
  if constexpr (is_complex<T>) simd::transpose_complex(rows);
  else simd::transpose(rows);
}

// dst[c * ldd + r] = src[r * lds + c] for one block of side block_side<T>.
template <class T, bool streaming = false>
inline void transpose_block(const T* src, uint64_t lds, T* dst, uint64_t ldd) {
  using V = typename block_traits<T>::vector;
  constexpr int side = block_side<T>;
  V rows[side];
  for (int r = 0; r < side; ++r) rows[r] = simd::load<V>(scalars(src + r * lds));
  transpose_registers<T>(rows);
  for (int r = 0; r < side; ++r) {
    if constexpr (streaming) stream_store(scalars(dst + r * ldd), rows[r]);
    else simd::store(scalars(dst + r * ldd), rows[r]);
  }
}

// Exchanges block x (at x, pitch ld) with block y, each written transposed
// into the other's place; x == y transposes one block in place.
template <class T>
inline void swap_blocks(T* x, T* y, uint64_t ld) {
  using V = typename block_traits<T>::vector;
  constexpr int side = block_side<T>;
  V xs[side], ys[side];
  for (int r = 0; r < side; ++r) {
    xs[r] = simd::load<V>(scalars(x + r * ld));
    ys[r] = simd::load<V>(scalars(y + r * ld));
  }
  transpose_registers<T>(xs);
  transpose_registers<T>(ys);
  for (int r = 0; r < side; ++r) {
    simd::store(scalars(y + r * ld), xs[r]);
    simd::store(scalars(x + r * ld), ys[r]);
  }
}

}  // namespace trans
}  // namespace NXR_BUILD_NS

#endif
