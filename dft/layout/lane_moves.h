// Moves of whole elements through vector registers for the layout routines
// of this folder: pairs of 8-byte elements (doubles, or single complex
// values) in a 128-bit register, pairs of 16-byte elements (double complex
// values) in a 256-bit register where the build has one, and the lane
// stores that put a loaded pair down one element at a time at a stride.
// Values only move, never pass through arithmetic (but for the one-real
// scale the scaling routines share), so every element arrives
// bit for bit whatever it holds (signalling NaN patterns included).
// Internal to the folder.
#ifndef NXR_DFT_LAYOUT_LANE_MOVES_H
#define NXR_DFT_LAYOUT_LANE_MOVES_H

#include <cstdint>
#include <cstring>

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace real_layout {

using simd::f64x2;

inline bool aligned_to(const void* pointer, std::uintptr_t bytes) {
  return reinterpret_cast<std::uintptr_t>(pointer) % bytes == 0;
}

// One element of Bytes bytes, moved as raw bits.
template <int Bytes>
inline void move_one(void* to, const void* from) {
  std::memcpy(to, from, Bytes);
}

// One value moved to and from any byte address: a caller's array need not
// be aligned to its elements, where a typed access would be undefined.
template <class T>
inline void copy_value(T* to, const T* from) {
  move_one<sizeof(T)>(to, from);
}

// One real scaled in place at any byte address.
template <class Real>
inline void scale_one(Real* at, Real factor) {
  simd::store(at, simd::mul(simd::load<Real>(at), factor));
}

// Two adjacent 8-byte elements.
struct pair8 {
  f64x2 v;
  static pair8 load(const void* p) { return {simd::load<f64x2>(static_cast<const double*>(p))}; }
  static pair8 load_aligned(const void* p) {
    return {simd::load_aligned<f64x2>(static_cast<const double*>(p))};
  }
  // Elements from two unrelated positions.
  static pair8 gather(const void* first, const void* second) {
    return {simd::load_high_half(simd::load_low_half(first), second)};
  }
  void store(void* p) const { simd::store(static_cast<double*>(p), v); }
  void store_aligned(void* p) const { simd::store_aligned(static_cast<double*>(p), v); }
  void store_first(void* p) const { simd::store_low_half(p, v); }
  void store_second(void* p) const { simd::store_high_half(p, v); }
};

// Two adjacent 16-byte elements: one 256-bit register in the builds that
// have them, two 128-bit registers otherwise.
#if NXR_BUILD_VECTOR_BITS >= 256
struct pair16 {
  simd::f64x4 v;
  static pair16 load(const void* p) {
    return {simd::load<simd::f64x4>(static_cast<const double*>(p))};
  }
  static pair16 load_aligned(const void* p) {
    return {simd::load_aligned<simd::f64x4>(static_cast<const double*>(p))};
  }
  static pair16 gather(const void* first, const void* second) {
    const f64x2 low = simd::load<f64x2>(static_cast<const double*>(first));
    const f64x2 high = simd::load<f64x2>(static_cast<const double*>(second));
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1)};
  }
  void store(void* p) const { simd::store(static_cast<double*>(p), v); }
  void store_aligned(void* p) const { simd::store_aligned(static_cast<double*>(p), v); }
  void store_first(void* p) const {
    simd::store(static_cast<double*>(p), _mm256_castpd256_pd128(v));
  }
  void store_second(void* p) const {
    simd::store(static_cast<double*>(p), _mm256_extractf128_pd(v, 1));
  }
};
#else
struct pair16 {
  f64x2 low, high;
  static pair16 load(const void* p) {
    const double* d = static_cast<const double*>(p);
    return {simd::load<f64x2>(d), simd::load<f64x2>(d + 2)};
  }
  static pair16 load_aligned(const void* p) {
    const double* d = static_cast<const double*>(p);
    return {simd::load_aligned<f64x2>(d), simd::load_aligned<f64x2>(d + 2)};
  }
  static pair16 gather(const void* first, const void* second) {
    return {simd::load<f64x2>(static_cast<const double*>(first)),
            simd::load<f64x2>(static_cast<const double*>(second))};
  }
  void store(void* p) const {
    double* d = static_cast<double*>(p);
    simd::store(d, low);
    simd::store(d + 2, high);
  }
  void store_aligned(void* p) const {
    double* d = static_cast<double*>(p);
    simd::store_aligned(d, low);
    simd::store_aligned(d + 2, high);
  }
  void store_first(void* p) const { simd::store(static_cast<double*>(p), low); }
  void store_second(void* p) const { simd::store(static_cast<double*>(p), high); }
};
#endif

template <int Bytes>
struct pair_of;
template <>
struct pair_of<8> {
  using type = pair8;
};
template <>
struct pair_of<16> {
  using type = pair16;
};

}  // namespace real_layout
}  // namespace NXR_BUILD_NS

#endif
