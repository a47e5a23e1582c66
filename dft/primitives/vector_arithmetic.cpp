// Vector arithmetic of the primitive layer: scaling by a constant (every
// normalisation of the transforms), element products of interleaved
// complex vectors and conjugation (the chirp convolution). Vector bodies run
// at the build's native width; the scalar tails compute exactly what one
// lane computes, so a result never depends on where the tail starts.
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "dft/codelets/simd.h"
#include "dft/primitives/primitives.h"

// Vector types as template arguments lose their alignment attributes; the
// templates below only need the type identity.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

template <class T>
struct native_vector;
template <>
struct native_vector<float> {
  using type = simd::native_f32;
};
template <>
struct native_vector<double> {
  using type = simd::native_f64;
};
template <class T>
using native = typename native_vector<T>::type;

template <class T>
int scale_in_place(T* data, int32_t count, T value) {
  if (data == nullptr) return kvq_null_pointer;
  if (count <= 0) return kvq_size_error;
  if (value == T(1)) return kvq_ok;
  using V = native<T>;
  constexpr int lanes = simd::lanes_of<V>;
  const V factor = simd::splat<V>(value);
  int64_t i = 0;
  // A factor of exactly zero clears the data, NaN and infinity included.
  if (value == T(0)) {
    const V zero = simd::splat<V>(T(0));
    for (; i + lanes <= count; i += lanes) simd::store(data + i, zero);
    for (; i < count; ++i) data[i] = T(0);
    return kvq_ok;
  }
  for (; i + lanes <= count; i += lanes) simd::store(data + i, simd::mul(simd::load<V>(data + i), factor));
  for (; i < count; ++i) data[i] = data[i] * value;
  return kvq_ok;
}

// One complex product in the lane order of simd::cmul: re = a.re*b.re -
// a.im*b.im and im = a.im*b.re + a.re*b.im, each as a multiply-add over the
// rounded second product, fused exactly where the build fuses.
template <class T>
inline void complex_product(const T* a, const T* b, T* out) {
  const T re = simd::mul_add(a[1], -b[1], a[0] * b[0]);
  const T im = simd::mul_add(a[0], b[1], a[1] * b[0]);
  out[0] = re;
  out[1] = im;
}

template <class T>
int multiply(const T* src1, const T* src2, T* dst, int32_t count) {
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return kvq_null_pointer;
  if (count <= 0) return kvq_size_error;
  using V = native<T>;
  constexpr int complex_lanes = simd::lanes_of<V> / 2;
  int64_t i = 0;
  for (; i + complex_lanes <= count; i += complex_lanes)
    simd::store(dst + 2 * i, simd::cmul(simd::load<V>(src1 + 2 * i), simd::load<V>(src2 + 2 * i)));
  for (; i < count; ++i) complex_product(src1 + 2 * i, src2 + 2 * i, dst + 2 * i);
  return kvq_ok;
}

template <class T>
int conjugate(const T* src, T* dst, int32_t count) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (count <= 0) return kvq_size_error;
  using V = native<T>;
  constexpr int lanes = simd::lanes_of<V>;
  const V mask = simd::imag_sign_mask(V{});
  int64_t i = 0;
  const int64_t scalars = 2 * static_cast<int64_t>(count);
  for (; i + lanes <= scalars; i += lanes) simd::store(dst + i, simd::flip_signs(simd::load<V>(src + i), mask));
  for (; i < scalars; i += 2) {
    dst[i] = src[i];
    dst[i + 1] = -src[i + 1];
  }
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsMulC_32f_I)(float* data, int32_t count, float value) {
  return scale_in_place(data, count, value);
}
int NXR_DFT(kvqsMulC_64f_I)(double* data, int32_t count, double value) {
  return scale_in_place(data, count, value);
}
int NXR_DFT(kvqsMul_32fc)(const float* src1, const float* src2, float* dst, int32_t count) {
  return multiply(src1, src2, dst, count);
}
int NXR_DFT(kvqsMul_64fc)(const double* src1, const double* src2, double* dst, int32_t count) {
  return multiply(src1, src2, dst, count);
}
int NXR_DFT(kvqsMul_32fc_I)(const float* src, float* src_dst, int32_t count) {
  return multiply(src_dst, src, src_dst, count);
}
int NXR_DFT(kvqsMul_64fc_I)(const double* src, double* src_dst, int32_t count) {
  return multiply(src_dst, src, src_dst, count);
}
int NXR_DFT(kvqsConj_32fc)(const float* src, float* dst, int32_t count) {
  return conjugate(src, dst, count);
}
int NXR_DFT(kvqsConj_64fc)(const double* src, double* dst, int32_t count) {
  return conjugate(src, dst, count);
}

}  // extern "C"
