// Power-of-two FFT spec, single precision: the transforms, out of place and
// in place. The routing and the real layouts are shared with double
// precision in fft_spec_transforms.h.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/fft_spec_transforms.h"

using namespace NXR_BUILD_NS::fft_spec_transforms;

extern "C" {

int NXR_DFT(kvqsFFTFwd_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<float, true>(src, dst, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32fc)(const float* src, float* dst, const void* spec, uint8_t* work) {
  return interleaved<float, false>(src, dst, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_32fc_I)(float* data, const void* spec, uint8_t* work) {
  return interleaved<float, true>(data, data, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32fc_I)(float* data, const void* spec, uint8_t* work) {
  return interleaved<float, false>(data, data, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_32f)(const float* src_re, const float* src_im, float* dst_re,
                                 float* dst_im, const void* spec, uint8_t* work) {
  return split<float, true>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32f)(const float* src_re, const float* src_im, float* dst_re,
                                 float* dst_im, const void* spec, uint8_t* work) {
  return split<float, false>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_32f_I)(float* re, float* im, const void* spec, uint8_t* work) {
  return split<float, true>(re, im, re, im, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_32f_I)(float* re, float* im, const void* spec, uint8_t* work) {
  return split<float, false>(re, im, re, im, spec, work);
}

#define NXR_REAL_PAIR(name, function, layout)                                               \
  int NXR_DFT(kvqsFFT##name##_32f)(const float* src, float* dst, const void* spec,          \
                                   uint8_t* work) {                                         \
    return function(src, dst, spec, work, real_layout::layout);                             \
  }                                                                                         \
  int NXR_DFT(kvqsFFT##name##_32f_I)(float* data, const void* spec, uint8_t* work) {        \
    return function(data, data, spec, work, real_layout::layout);                           \
  }
NXR_REAL_PAIR(Fwd_RToPerm, real_forward, perm)
NXR_REAL_PAIR(Fwd_RToPack, real_forward, pack)
NXR_REAL_PAIR(Fwd_RToCCS, real_forward, ccs)
NXR_REAL_PAIR(Inv_PermToR, real_inverse, perm)
NXR_REAL_PAIR(Inv_PackToR, real_inverse, pack)
NXR_REAL_PAIR(Inv_CCSToR, real_inverse, ccs)
#undef NXR_REAL_PAIR

}  // extern "C"
