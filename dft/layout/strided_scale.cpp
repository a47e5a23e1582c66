// Normalisation scales on strided vectors: every real of the vector is
// multiplied once by the factor in the element's precision, so the result
// is the correctly rounded product whichever path or build runs it. A factor
// of 1 still multiplies; callers that want to skip it compare the scale
// themselves (as floating-point values, so that a NaN scale is applied).
#include <cstdint>

#include "common/simd.h"
#include "dft/layout/lane_moves.h"
#include "dft/layout/real_layout.h"

namespace NXR_BUILD_NS {
namespace real_layout {
namespace {

// Plain loop for any increment, two elements per step and a last odd one.
// Complex elements are two reals at the element's position.
template <class Real, int RealsPerElement>
void scale_strided(int64_t n, Real factor, Real* x, int64_t increment) {
  const int64_t step = increment * RealsPerElement;
  int64_t i = 0;
  for (; i + 2 <= n; i += 2) {
    Real* first = x + i * step;
    Real* second = first + step;
    for (int part = 0; part < RealsPerElement; ++part) scale_one(first + part, factor);
    for (int part = 0; part < RealsPerElement; ++part) scale_one(second + part, factor);
  }
  if (i < n) {
    Real* last = x + i * step;
    for (int part = 0; part < RealsPerElement; ++part) scale_one(last + part, factor);
  }
}

// Sixteen singles from a 32-byte boundary, in the build's widest vectors.
// A 512-bit vector is not guaranteed its own alignment here, so it loads
// unaligned; the narrower ones may rely on the boundary.
inline void scale_sixteen(float* x, simd::native_f32 factor) {
  using V = simd::native_f32;
  constexpr int width = static_cast<int>(sizeof(V) / sizeof(float));
  for (int k = 0; k < 16; k += width) {
    if constexpr (width * sizeof(float) <= 32)
      simd::store_aligned(x + k, simd::mul(simd::load_aligned<V>(x + k), factor));
    else
      simd::store(x + k, simd::mul(simd::load<V>(x + k), factor));
  }
}

// Unit increment: when the vector is long enough to pay for it, single
// elements up to the 32-byte boundary, then sixteen per step on aligned
// memory; four per step and single elements finish the vector (and do all
// of it when it is short or not even 4-byte aligned).
void scale_unit_single(int64_t n, float factor, float* x) {
  int64_t i = 0;
  if (n >= 16 && aligned_to(x, 4)) {
    const int64_t misalignment = static_cast<int64_t>(reinterpret_cast<uintptr_t>(x) % 32);
    const int64_t peel = misalignment == 0 ? 0 : (32 - misalignment) / 4;
    if (n >= peel + 16) {
      for (; i < peel; ++i) scale_one(x + i, factor);
      const simd::native_f32 wide = simd::splat<simd::native_f32>(factor);
      for (; i + 16 <= n; i += 16) scale_sixteen(x + i, wide);
    }
  }
  const simd::f32x4 four = simd::splat<simd::f32x4>(factor);
  for (; i + 4 <= n; i += 4) simd::store(x + i, simd::mul(simd::load<simd::f32x4>(x + i), four));
  for (; i < n; ++i) scale_one(x + i, factor);
}

}  // namespace
}  // namespace real_layout
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::real_layout;

extern "C" {

void NXR_DFT(dft_sscal)(const int64_t* n, const float* factor, float* x, const int64_t* inc) {
  if (*n <= 0) return;
  if (*inc == 1)
    scale_unit_single(*n, *factor, x);
  else
    scale_strided<float, 1>(*n, *factor, x, *inc);
}

void NXR_DFT(dft_dscal)(const int64_t* n, const double* factor, double* x, const int64_t* inc) {
  if (*n <= 0) return;
  scale_strided<double, 1>(*n, *factor, x, *inc);
}

void NXR_DFT(dft_csscal)(const int64_t* n, const float* factor, void* x, const int64_t* inc) {
  if (*n <= 0) return;
  scale_strided<float, 2>(*n, *factor, static_cast<float*>(x), *inc);
}

void NXR_DFT(dft_zdscal)(const int64_t* n, const double* factor, void* x, const int64_t* inc) {
  if (*n <= 0) return;
  scale_strided<double, 2>(*n, *factor, static_cast<double*>(x), *inc);
}

}  // extern "C"
