// The per-build vector contract. Generated kernels and the hand-written cores
// express their arithmetic only through the inline operations declared here
// (and in the per-width headers it includes), never through intrinsics, so
// that one source serves all seven builds and the build alone decides vector
// width and whether a multiply-add is fused.
//
// Types, per build (everything lives in NXR_BUILD_NS::simd):
//   float, double                 every build (one-lane "vectors")
//   f32x4, f64x2                  every build (128 bits)
//   f32x2                         every build (one complex float, 64 bits
//                                 moved by loads and stores)
//   f32x8, f64x4                  builds of 256 and 512 bits
//   f32x16, f64x8                 builds of 512 bits
//   native_f32, native_f64        the widest type of the build
//
// Operations, overloaded on every type V above (S = its scalar type):
//   load<V>(const S*) / store(S*, V)              unaligned
//   load_aligned<V> / store_aligned               aligned to sizeof(V)
//   load_strided<V>(const S* p, step)             lanes p[0], p[step], p[2 step], ...
//   splat<V>(S)                                   broadcast
//   add, sub, mul, neg
//   mul_add(a, b, c) = a*b + c,  mul_sub(a, b, c) = a*b - c,
//   neg_mul_add(a, b, c) = c - a*b                fused exactly when
//                                                 kFusedMultiplyAdd is true
//   flip_signs(v, mask)                           exclusive-or of sign bits
// Interleaved complex (re, im pairs; every type but float and double):
//   swap_pairs(v)                                 (re, im) -> (im, re)
//   mul_by_i(v), mul_by_minus_i(v)                rotations by +i and -i
//   cmul_twiddle(v, re_dup, im_signed)            v * (c + i s) given the
//                                                 constants (c, c) and (-s, s)
//   cmul_twiddle_conj(v, re_dup, im_signed)       v * (c - i s), same constants
//   cmul(v, w), cmul_conj(v, w)                   v * w, v * conj(w), w a
//                                                 vector of run-time twiddles
//   transpose_complex(V (&v)[L])                  L x L transpose of complex
//                                                 lanes, L = complex lanes
//   interleave(re, im, lo, hi), deinterleave(lo, hi, re, im)
// Real lanes:
//   transpose(V (&v)[L])                          L x L transpose, L = lanes
//
// Every per-build vector header refuses to compile when the compiler's
// instruction-set macros do not match the build it is compiled for: a
// mis-flagged build must fail loudly here rather than run foreign
// instructions on a processor that lacks them.
#ifndef NXR_DFT_CODELETS_SIMD_H
#define NXR_DFT_CODELETS_SIMD_H

#include "common/build_tag.h"

// The traits header holds the instruction-set check of every build, made
// from the table of builds.
#include "common/build_traits.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// GCC 12's 512-bit intrinsics initialise their "undefined" operand from
// itself, which -Wuninitialized reports at every inlined use; the headers
// are quiet once their own lines are exempt.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace NXR_BUILD_NS {
namespace simd {

// The build's fused multiply-add policy: the builds whose processors have
// FMA fuse every mul_add of the contract, the others round the product
// first. Nothing else in the library may fuse (-ffp-contract=off).
inline constexpr bool kFusedMultiplyAdd = build::fused_multiply_add;
inline constexpr int kVectorBits = build::vector_bits;

// Lane traits: scalar type and number of scalar lanes of a contract type.
template <class V>
struct lane_traits;
template <>
struct lane_traits<float> {
  using scalar = float;
  static constexpr int lanes = 1;
};
template <>
struct lane_traits<double> {
  using scalar = double;
  static constexpr int lanes = 1;
};
template <class V>
inline constexpr int lanes_of = lane_traits<V>::lanes;

// Scalar members of the contract, so that a one-lane kernel is written with
// the same operations as a vector one.
template <class V>
V splat(typename lane_traits<V>::scalar x);
template <>
inline float splat<float>(float x) { return x; }
template <>
inline double splat<double>(double x) { return x; }

// The unaligned scalar forms go through memcpy: a caller's array may start
// at any byte, where reading through a typed pointer is undefined; the copy
// compiles to the same single move.
template <class V>
V load(const typename lane_traits<V>::scalar* p);
template <class V>
V load_aligned(const typename lane_traits<V>::scalar* p);
template <>
inline float load<float>(const float* p) {
  float x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
template <>
inline double load<double>(const double* p) {
  double x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
template <>
inline float load_aligned<float>(const float* p) { return *p; }
template <>
inline double load_aligned<double>(const double* p) { return *p; }
template <class V>
V load_strided(const typename lane_traits<V>::scalar* p, std::ptrdiff_t step);
template <>
inline float load_strided<float>(const float* p, std::ptrdiff_t) {
  return load<float>(p);
}
template <>
inline double load_strided<double>(const double* p, std::ptrdiff_t) {
  return load<double>(p);
}
inline void store(float* p, float v) { std::memcpy(p, &v, sizeof v); }
inline void store(double* p, double v) { std::memcpy(p, &v, sizeof v); }
inline void store_aligned(float* p, float v) { *p = v; }
inline void store_aligned(double* p, double v) { *p = v; }
inline float add(float a, float b) { return a + b; }
inline double add(double a, double b) { return a + b; }
inline float sub(float a, float b) { return a - b; }
inline double sub(double a, double b) { return a - b; }
inline float mul(float a, float b) { return a * b; }
inline double mul(double a, double b) { return a * b; }
inline float neg(float a) { return -a; }
inline double neg(double a) { return -a; }

inline float mul_add(float a, float b, float c) {
  if constexpr (kFusedMultiplyAdd) return std::fma(a, b, c);
  else return a * b + c;
}
inline double mul_add(double a, double b, double c) {
  if constexpr (kFusedMultiplyAdd) return std::fma(a, b, c);
  else return a * b + c;
}
inline float mul_sub(float a, float b, float c) {
  if constexpr (kFusedMultiplyAdd) return std::fma(a, b, -c);
  else return a * b - c;
}
inline double mul_sub(double a, double b, double c) {
  if constexpr (kFusedMultiplyAdd) return std::fma(a, b, -c);
  else return a * b - c;
}
inline float neg_mul_add(float a, float b, float c) {
  if constexpr (kFusedMultiplyAdd) return std::fma(-a, b, c);
  else return c - a * b;
}
inline double neg_mul_add(double a, double b, double c) {
  if constexpr (kFusedMultiplyAdd) return std::fma(-a, b, c);
  else return c - a * b;
}

}  // namespace simd
}  // namespace NXR_BUILD_NS

#include "common/simd_128.h"
#if NXR_BUILD_VECTOR_BITS >= 256
#include "common/simd_256.h"
#endif
#if NXR_BUILD_VECTOR_BITS >= 512
#include "common/simd_512.h"
#endif

namespace NXR_BUILD_NS {
namespace simd {

// Interleaved complex operations, the same for every vector width.
template <class V>
inline V mul_by_i(V v) {
  return flip_signs(swap_pairs(v), real_sign_mask(v));
}
template <class V>
inline V mul_by_minus_i(V v) {
  return flip_signs(swap_pairs(v), imag_sign_mask(v));
}
// Twiddle constants are stored as (c, c) and (-s, s) per complex lane so
// that the product costs one multiply and one multiply-add.
template <class V>
inline V cmul_twiddle(V v, V re_dup, V im_signed) {
  return mul_add(swap_pairs(v), im_signed, mul(v, re_dup));
}
template <class V>
inline V cmul_twiddle_conj(V v, V re_dup, V im_signed) {
  return neg_mul_add(swap_pairs(v), im_signed, mul(v, re_dup));
}
template <class V>
inline V cmul(V v, V w) {
  return cmul_twiddle(v, dup_real(w), flip_signs(dup_imag(w), real_sign_mask(w)));
}
template <class V>
inline V cmul_conj(V v, V w) {
  return cmul_twiddle_conj(v, dup_real(w), flip_signs(dup_imag(w), real_sign_mask(w)));
}

#if NXR_BUILD_VECTOR_BITS == 512
using native_f32 = f32x16;
using native_f64 = f64x8;
#elif NXR_BUILD_VECTOR_BITS == 256
using native_f32 = f32x8;
using native_f64 = f64x4;
#else
using native_f32 = f32x4;
using native_f64 = f64x2;
#endif
}  // namespace simd
}  // namespace NXR_BUILD_NS

#endif
