// Interleaving of split complex double data and its inverse: two real
// arrays to {re, im} pairs and back, a vector of each at the build's width
// per step.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/conjugate_kernels.h"
#include "dft/primitives/conjugate_lanes.h"
#include "dft/primitives/element_access.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

using convert_vector = simd::native_f64;
constexpr int64_t convert_width = simd::lanes_of<convert_vector>;

void interleave_parts(const double* re, const double* im, double* dst, int64_t count) {
  using V = convert_vector;
  constexpr int64_t w = convert_width;
  int64_t k = 0;
  // Whole elements carry dst to a vector boundary when they can.
  const int64_t lead = conjugation::units_to_boundary(dst, 2 * sizeof(double), sizeof(V), count);
  for (; k < lead; ++k) {
    write_element(dst + 2 * k, read_element(re + k));
    write_element(dst + 2 * k + 1, read_element(im + k));
  }
  for (; k + w <= count; k += w) {
    V low, high;
    simd::interleave(simd::load<V>(re + k), simd::load<V>(im + k), low, high);
    simd::store(dst + 2 * k, low);
    simd::store(dst + 2 * k + w, high);
  }
  for (; k < count; ++k) {
    write_element(dst + 2 * k, read_element(re + k));
    write_element(dst + 2 * k + 1, read_element(im + k));
  }
}

void deinterleave_parts(const double* src, double* re, double* im, int64_t count) {
  using V = convert_vector;
  constexpr int64_t w = convert_width;
  int64_t k = 0;
  for (; k + w <= count; k += w) {
    V real, imaginary;
    simd::deinterleave(simd::load<V>(src + 2 * k), simd::load<V>(src + 2 * k + w), real, imaginary);
    simd::store(re + k, real);
    simd::store(im + k, imaginary);
  }
  for (; k < count; ++k) {
    write_element(re + k, read_element(src + 2 * k));
    write_element(im + k, read_element(src + 2 * k + 1));
  }
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownsRealToCplx_64f_Y8)(const double* re, const double* im, double* dst, uint32_t len) {
  interleave_parts(re, im, dst, len);
}
void NXR_DFT(ownsCplxToReal_64fc_Y8)(const double* src, double* re, double* im, uint32_t len) {
  deinterleave_parts(src, re, im, len);
}

}  // extern "C"
