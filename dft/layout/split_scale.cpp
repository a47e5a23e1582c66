// Scaling of a split-complex vector by a real factor: both arrays, one
// multiplication per real in the element's precision, so every path and
// build gives the correctly rounded product. The main loop aligns on the
// imaginary-part array (the two arrays rarely share an alignment) and
// takes sixteen values of each array per step; groups of four and single
// values finish the vector, or do all of it when it is short or its
// imaginary part is not aligned to its element size.
#include <cstdint>

#include "common/simd.h"
#include "dft/layout/real_grid.h"
#include "dft/layout/real_layout.h"

namespace NXR_BUILD_NS {
namespace real_layout {
namespace {

// Groups of four: a 128-bit multiply in single precision, 256 bits (or two
// 128-bit halves) in double.
#if NXR_BUILD_VECTOR_BITS >= 256
using double_quad = simd::f64x4;
#else
using double_quad = simd::f64x2;
#endif
template <class S>
struct quad_vector;
template <>
struct quad_vector<float> {
  using type = simd::f32x4;
};
template <>
struct quad_vector<double> {
  using type = double_quad;
};

// Sixteen values from x; `aligned` when x is on a 32-byte boundary, which
// vectors of up to 32 bytes may rely on.
template <class V, class S>
inline void scale_block(S* x, V factor, int64_t count, bool aligned) {
  constexpr int64_t width = static_cast<int64_t>(sizeof(V) / sizeof(S));
  for (int64_t k = 0; k < count; k += width) {
    if (aligned && sizeof(V) <= 32)
      simd::store_aligned(x + k, simd::mul(simd::load_aligned<V>(x + k), factor));
    else
      simd::store(x + k, simd::mul(simd::load<V>(x + k), factor));
  }
}

template <class S>
void scale_split(int64_t n, S* re, S* im, S factor) {
  if (n <= 0) return;
  int64_t k = 0;
  if (n >= 16 && aligned_to(im, sizeof(S))) {
    const int64_t misalignment = static_cast<int64_t>(reinterpret_cast<uintptr_t>(im) % 32);
    const int64_t peel = misalignment == 0 ? 0 : (32 - misalignment) / static_cast<int64_t>(sizeof(S));
    if (n - peel >= 16) {
      for (; k < peel; ++k) {
        scale_one(re + k, factor);
        scale_one(im + k, factor);
      }
      using wide_type = typename widest_vector<S>::type;
      const wide_type wide = simd::splat<wide_type>(factor);
      for (; k + 16 <= n; k += 16) {
        scale_block(re + k, wide, 16, false);
        scale_block(im + k, wide, 16, true);
      }
    }
  }
  using quad_type = typename quad_vector<S>::type;
  const quad_type quad = simd::splat<quad_type>(factor);
  for (; k + 4 <= n; k += 4) {
    scale_block(re + k, quad, 4, false);
    scale_block(im + k, quad, 4, false);
  }
  for (; k < n; ++k) {
    scale_one(re + k, factor);
    scale_one(im + k, factor);
  }
}

}  // namespace
}  // namespace real_layout
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::real_layout;

extern "C" {

void NXR_DFT(scal_ss)(int64_t n, float* re, float* im, float factor) {
  scale_split(n, re, im, factor);
}

void NXR_DFT(scal_dd)(int64_t n, double* re, double* im, double factor) {
  scale_split(n, re, im, factor);
}

}  // extern "C"
