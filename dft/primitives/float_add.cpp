// Floating-point additions of the avx and SSE builds: sums of two real
// vectors, a constant added to a real or complex vector, and a 16-bit sum
// delivered as floats. Each result is one IEEE addition, so the vector
// body and the scalar remainder agree bit for bit; the avx2 and wide-vector
// builds carry none of these.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/primitives/element_access.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

template <class T>
struct vector_of;
template <>
struct vector_of<float> {
  using type = simd::native_f32;
};
template <>
struct vector_of<double> {
  using type = simd::native_f64;
};

// dst[i] = a[i] + b[i], with b_step 0 for a constant repeated with the
// period `period` (1 for a real constant, 2 for a complex one).
template <class T>
void add(const T* a, const T* b, bool b_is_constant, int period, T* dst, int64_t count) {
  using V = typename vector_of<T>::type;
  constexpr int lanes = simd::lanes_of<V>;
  T block[lanes];
  for (int k = 0; k < lanes; ++k) block[k] = read_element(b + (b_is_constant ? k % period : 0));
  const V constant = simd::load<V>(block);
  int64_t i = 0;
  for (; i + lanes <= count; i += lanes)
    simd::store(dst + i, simd::add(simd::load<V>(a + i), b_is_constant ? constant : simd::load<V>(b + i)));
  for (; i < count; ++i)
    write_element(dst + i, read_element(a + i) + (b_is_constant ? read_element(b + i % period)
                                                                : read_element(b + i)));
}

struct pair32f { float re, im; };
struct pair64f { double re, im; };

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

#if !defined(NXR_BUILD_IS_avx)
NXR_EXPORT void NXR_DFT(ownsAdd_32f)(const float* src1, const float* src2, float* dst, int len) {
  add(src1, src2, false, 1, dst, len);
}
NXR_EXPORT void NXR_DFT(ownsAdd_32f_I)(const float* src, float* src_dst, int len) {
  add<float>(src_dst, src, false, 1, src_dst, len);
}
NXR_EXPORT void NXR_DFT(ownsAdd_64f)(const double* src1, const double* src2, double* dst, int len) {
  add(src1, src2, false, 1, dst, len);
}
NXR_EXPORT void NXR_DFT(ownsAdd_64f_I)(const double* src, double* src_dst, int len) {
  add<double>(src_dst, src, false, 1, src_dst, len);
}
NXR_EXPORT void NXR_DFT(ownsAddC_32f)(const float* src, float value, float* dst, int len) {
  add(src, &value, true, 1, dst, len);
}
NXR_EXPORT void NXR_DFT(ownsAddC_32f_I)(float value, float* src_dst, int len) {
  add<float>(src_dst, &value, true, 1, src_dst, len);
}
#endif

NXR_EXPORT void NXR_DFT(ownsAddC_64f)(const double* src, double value, double* dst, int len) {
  add(src, &value, true, 1, dst, len);
}
NXR_EXPORT void NXR_DFT(ownsAddC_64f_I)(double value, double* src_dst, int len) {
  add<double>(src_dst, &value, true, 1, src_dst, len);
}
NXR_EXPORT void NXR_DFT(ownsAddC_32fc)(const float* src, pair32f value, float* dst, int len) {
  const float constant[2] = {value.re, value.im};
  add(src, constant, true, 2, dst, 2 * int64_t{len});
}
NXR_EXPORT void NXR_DFT(ownsAddC_32fc_I)(pair32f value, float* src_dst, int len) {
  const float constant[2] = {value.re, value.im};
  add<float>(src_dst, constant, true, 2, src_dst, 2 * int64_t{len});
}
NXR_EXPORT void NXR_DFT(ownsAddC_64fc)(const double* src, pair64f value, double* dst, int len) {
  const double constant[2] = {value.re, value.im};
  add(src, constant, true, 2, dst, 2 * int64_t{len});
}
NXR_EXPORT void NXR_DFT(ownsAddC_64fc_I)(pair64f value, double* src_dst, int len) {
  const double constant[2] = {value.re, value.im};
  add<double>(src_dst, constant, true, 2, src_dst, 2 * int64_t{len});
}
// The 32-bit sum of two 16-bit values (at most 65536 in magnitude)
// converts to float exactly.
NXR_EXPORT void NXR_DFT(ownsAdd_16s32f)(const int16_t* src1, const int16_t* src2, float* dst, int len) {
  for (int64_t i = 0; i < len; ++i)
    write_element(dst + i, static_cast<float>(int32_t{read_element(src1 + i)} +
                                              int32_t{read_element(src2 + i)}));
}

}  // extern "C"
