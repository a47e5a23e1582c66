// Power-of-two FFT spec, double precision: the transforms, out of place and
// in place. The routing and the real layouts are shared with single
// precision in fft_spec_transforms.h.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/fft64_spec.h"
#include "dft/primitives/fft_spec_transforms.h"

using namespace NXR_BUILD_NS::fft_spec_transforms;

extern "C" {

// Maps each exported transform to one of four shared routines: interleaved, split, real_forward
// and real_inverse. Direction is a template argument for complex data, true meaning forward, and a
// choice of routine for real data. The in-place exports call the same routines with the input
// pointers repeated as outputs, so those routines have to accept source and destination being
// equal. Each export returns the status of the routine unchanged.
int NXR_DFT(kvqsFFTFwd_CToC_64fc)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return interleaved<double, true>(src, dst, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_64fc)(const double* src, double* dst, const void* spec, uint8_t* work) {
  return interleaved<double, false>(src, dst, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_64fc_I)(double* data, const void* spec, uint8_t* work) {
  return interleaved<double, true>(data, data, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_64fc_I)(double* data, const void* spec, uint8_t* work) {
  return interleaved<double, false>(data, data, spec, work);
}
int NXR_DFT(kvqsFFTFwd_CToC_64f)(const double* src_re, const double* src_im, double* dst_re,
                                 double* dst_im, const void* spec, uint8_t* work) {
  return split<double, true>(src_re, src_im, dst_re, dst_im, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_64f)(const double* src_re, const double* src_im, double* dst_re,
                                 double* dst_im, const void* spec, uint8_t* work) {
  return split<double, false>(src_re, src_im, dst_re, dst_im, spec, work);
}
// The arrays are repeated in the order re, im, so each part lands on itself; swapping the second
// pair would exchange the parts of the result.
int NXR_DFT(kvqsFFTFwd_CToC_64f_I)(double* re, double* im, const void* spec, uint8_t* work) {
  return split<double, true>(re, im, re, im, spec, work);
}
int NXR_DFT(kvqsFFTInv_CToC_64f_I)(double* re, double* im, const void* spec, uint8_t* work) {
  return split<double, false>(re, im, re, im, spec, work);
}

// Defines the out-of-place and in-place export of one real transform. The name is pasted together
// before NXR_DFT expands, so the build's prefix is applied to the whole name. The element type is
// not spelled out as it is for the complex calls: it follows from the double pointers.
#define NXR_REAL_PAIR(name, function, layout)                                               \
  int NXR_DFT(kvqsFFT##name##_64f)(const double* src, double* dst, const void* spec,          \
                                   uint8_t* work) {                                         \
    return function(src, dst, spec, work, real_layout::layout);                             \
  }                                                                                         \
  int NXR_DFT(kvqsFFT##name##_64f_I)(double* data, const void* spec, uint8_t* work) {        \
    return function(data, data, spec, work, real_layout::layout);                           \
  }
// For example, this line defines kvqsFFTFwd_RToPerm_64f and kvqsFFTFwd_RToPerm_64f_I, both calling
// real_forward with real_layout::perm. The six lines give the twelve real transforms the header
// declares.
NXR_REAL_PAIR(Fwd_RToPerm, real_forward, perm)
NXR_REAL_PAIR(Fwd_RToPack, real_forward, pack)
NXR_REAL_PAIR(Fwd_RToCCS, real_forward, ccs)
NXR_REAL_PAIR(Inv_PermToR, real_inverse, perm)
NXR_REAL_PAIR(Inv_PackToR, real_inverse, pack)
NXR_REAL_PAIR(Inv_CCSToR, real_inverse, ccs)
#undef NXR_REAL_PAIR

}  // extern "C"
