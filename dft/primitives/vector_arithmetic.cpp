// Checking wrappers of the floating-point multiplies: a vector times a
// constant (every normalisation of the transforms) or times a vector (the
// chirp products of the convolution DFT), real and complex, and two
// conversions of a scaled single-precision vector to 16-bit integers. The
// 128-bit builds hand the products to their multiply kernels; the others
// run the loops of float_multiply.h at their native width here, except
// for the conversions, which every build with kernels hands to them.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/float_multiply.h"
#include "dft/primitives/multiply_kernels.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

template <class... P>
bool null_among(const P*... pointers) {
  return ((pointers == nullptr) || ...);
}

// Real constant: 1.0 copies (or leaves the data alone), either zero clears
// the destination to +0.0 whatever it held; everything else multiplies.
template <class T, class Copy, class Zero>
int constant_entry(const T* src, T value, T* dst, int32_t len, Copy copy, Zero zero) {
  if (null_among(src, dst)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (value == T(1)) return src == dst ? kvq_ok : copy(src, dst, len);
  if (value == T(0)) return zero(dst, len);
#if defined(NXR_SSE_MULTIPLY_KERNELS)
  if constexpr (sizeof(T) == 4) {
    if (src == dst) NXR_DFT(ownsMulC_32f_I)(dst, len, value);
    else NXR_DFT(ownsMulC_32f)(src, dst, len, value);
  } else {
    if (src == dst) NXR_DFT(ownsMulC_64f_I)(dst, len, value);
    else NXR_DFT(ownsMulC_64f)(src, dst, len, value);
  }
#else
  floating::multiply_constant(src, value, dst, len);
#endif
  return kvq_ok;
}

// `run` once the checks have passed.
template <class Run>
int checked(bool null, int32_t len, const Run& run) {
  if (null) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  run();
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsMulC_32f_I)(float value, float* src_dst, int32_t len) {
  return constant_entry(src_dst, value, src_dst, len, NXR_DFT(kvqsCopy_32f), NXR_DFT(kvqsZero_32f));
}
int NXR_DFT(kvqsMulC_32f)(const float* src, float value, float* dst, int32_t len) {
  return constant_entry(src, value, dst, len, NXR_DFT(kvqsCopy_32f), NXR_DFT(kvqsZero_32f));
}
int NXR_DFT(kvqsMulC_64f_I)(double value, double* src_dst, int32_t len) {
  return constant_entry(src_dst, value, src_dst, len, NXR_DFT(kvqsCopy_64f), NXR_DFT(kvqsZero_64f));
}
int NXR_DFT(kvqsMulC_64f)(const double* src, double value, double* dst, int32_t len) {
  return constant_entry(src, value, dst, len, NXR_DFT(kvqsCopy_64f), NXR_DFT(kvqsZero_64f));
}

#if defined(NXR_SSE_MULTIPLY_KERNELS)

int NXR_DFT(kvqsMul_32f_I)(const float* src, float* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { NXR_DFT(ownsMul_32f_I)(src, src_dst, len); });
}
int NXR_DFT(kvqsMul_32f)(const float* src1, const float* src2, float* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { NXR_DFT(ownsMul_32f)(src1, src2, dst, len); });
}
int NXR_DFT(kvqsMul_64f_I)(const double* src, double* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { NXR_DFT(ownsMul_64f_I)(src, src_dst, len); });
}
int NXR_DFT(kvqsMul_64f)(const double* src1, const double* src2, double* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { NXR_DFT(ownsMul_64f)(src1, src2, dst, len); });
}
int NXR_DFT(kvqsMulC_32fc_I)(nxr_kvq_32fc value, float* src_dst, int32_t len) {
  return checked(null_among(src_dst), len, [&] { NXR_DFT(ownsMulC_32fc_I)(value, src_dst, len); });
}
int NXR_DFT(kvqsMulC_32fc)(const float* src, nxr_kvq_32fc value, float* dst, int32_t len) {
  return checked(null_among(src, dst), len, [&] { NXR_DFT(ownsMulC_32fc)(src, value, dst, len); });
}
int NXR_DFT(kvqsMulC_64fc_I)(nxr_kvq_64fc value, double* src_dst, int32_t len) {
  return checked(null_among(src_dst), len, [&] { NXR_DFT(ownsMulC_64fc_I)(value, src_dst, len); });
}
int NXR_DFT(kvqsMulC_64fc)(const double* src, nxr_kvq_64fc value, double* dst, int32_t len) {
  return checked(null_among(src, dst), len, [&] { NXR_DFT(ownsMulC_64fc)(src, value, dst, len); });
}
int NXR_DFT(kvqsMul_32fc_I)(const float* src, float* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { NXR_DFT(ownsMul_32fc_I)(src, src_dst, len); });
}
int NXR_DFT(kvqsMul_64fc_I)(const double* src, double* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { NXR_DFT(ownsMul_64fc_I)(src, src_dst, len); });
}
int NXR_DFT(kvqsMul_32fc)(const float* src1, const float* src2, float* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { NXR_DFT(ownsMul_32fc)(src1, src2, dst, len); });
}
int NXR_DFT(kvqsMul_64fc)(const double* src1, const double* src2, double* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { NXR_DFT(ownsMul_64fc)(src1, src2, dst, len); });
}

#else

int NXR_DFT(kvqsMul_32f_I)(const float* src, float* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { floating::multiply_vectors<float>(src, src_dst, src_dst, len); });
}
int NXR_DFT(kvqsMul_32f)(const float* src1, const float* src2, float* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { floating::multiply_vectors(src1, src2, dst, len); });
}
int NXR_DFT(kvqsMul_64f_I)(const double* src, double* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { floating::multiply_vectors<double>(src, src_dst, src_dst, len); });
}
int NXR_DFT(kvqsMul_64f)(const double* src1, const double* src2, double* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { floating::multiply_vectors(src1, src2, dst, len); });
}

// Which operand fuses its real part (p) fixes the last bit in the builds
// that fuse: single complex constants multiply as p, double complex ones
// as q; a vector product takes the second source (src2, or srcDst in
// place) as p.
int NXR_DFT(kvqsMulC_32fc_I)(nxr_kvq_32fc value, float* src_dst, int32_t len) {
  const float constant[2] = {value.re, value.im};
  return checked(null_among(src_dst), len, [&] {
    floating::multiply_complex<float>(constant, 0, src_dst, 2, src_dst, len);
  });
}
int NXR_DFT(kvqsMulC_32fc)(const float* src, nxr_kvq_32fc value, float* dst, int32_t len) {
  const float constant[2] = {value.re, value.im};
  return checked(null_among(src, dst), len, [&] { floating::multiply_complex(constant, 0, src, 2, dst, len); });
}
int NXR_DFT(kvqsMulC_64fc_I)(nxr_kvq_64fc value, double* src_dst, int32_t len) {
  const double constant[2] = {value.re, value.im};
  return checked(null_among(src_dst), len, [&] {
    floating::multiply_complex<double>(src_dst, 2, constant, 0, src_dst, len);
  });
}
int NXR_DFT(kvqsMulC_64fc)(const double* src, nxr_kvq_64fc value, double* dst, int32_t len) {
  const double constant[2] = {value.re, value.im};
  return checked(null_among(src, dst), len, [&] { floating::multiply_complex(src, 2, constant, 0, dst, len); });
}
int NXR_DFT(kvqsMul_32fc_I)(const float* src, float* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { floating::multiply_complex<float>(src, 2, src_dst, 2, src_dst, len); });
}
int NXR_DFT(kvqsMul_64fc_I)(const double* src, double* src_dst, int32_t len) {
  return checked(null_among(src, src_dst), len, [&] { floating::multiply_complex<double>(src, 2, src_dst, 2, src_dst, len); });
}
int NXR_DFT(kvqsMul_32fc)(const float* src1, const float* src2, float* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { floating::multiply_complex(src2, 2, src1, 2, dst, len); });
}
int NXR_DFT(kvqsMul_64fc)(const double* src1, const double* src2, double* dst, int32_t len) {
  return checked(null_among(src1, src2, dst), len, [&] { floating::multiply_complex(src2, 2, src1, 2, dst, len); });
}

#endif

// Conversion under the caller's rounding mode; a product outside the 32-bit
// range or NaN converts to the integer indefinite value, which narrows to
// -32768.
int NXR_DFT(kvqsMulC_Low_32f16s)(const float* src, float value, int16_t* dst, int32_t len) {
#if defined(NXR_MULTIPLY_KERNELS)
  return checked(null_among(src, dst), len, [&] { NXR_DFT(ownsMulC_Low_32f16s)(src, value, dst, len); });
#else
  return checked(null_among(src, dst), len, [&] { floating::convert_products_16s<false>(src, value, dst, len); });
#endif
}

// Rounds to nearest whatever the caller's mode, clamping first so that the
// conversion never overflows; the caller's rounding bits come back.
int NXR_DFT(kvqsMulC_32f16s_Sfs)(const float* src, float value, int16_t* dst, int32_t len, int scale_factor) {
#if defined(NXR_MULTIPLY_KERNELS)
  return checked(null_among(src, dst), len, [&] { NXR_DFT(ownsMulC_32f16s_Sfs)(src, value, dst, len, scale_factor); });
#else
  return checked(null_among(src, dst), len, [&] {
    floating::convert_scaled_products_16s(src, value, dst, len, scale_factor);
  });
#endif
}

}  // extern "C"
