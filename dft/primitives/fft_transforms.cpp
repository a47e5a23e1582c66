// Power-of-two FFT spec: the transforms, out of place and in place, in both
// precisions. The routing and the real layouts are written once over the
// precision in fft_spec_transforms.h; the entry points below only bind each
// precision's names to them.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/fft_spec_transforms.h"

using namespace NXR_BUILD_NS::fft_spec_transforms;

extern "C" {

// The in-place form passes one pointer as src and dst, which holds because the layout steps read
// each value before overwriting its place. Room differs by layout: Perm and Pack stay within n
// reals, while forward CCS writes up to dst[n + 1], so an in-place buffer needs n + 2 reals though
// its input fills only n. With n = 4, Perm r0 r2 a b becomes Pack r0 a b r2, or CCS r0 0 a b r2 0.
#define NXR_REAL_PAIR(Real, P, name, function, layout)                                             \
  int NXR_DFT(kvqsFFT##name##_##P)(const Real* src, Real* dst, const void* spec, uint8_t* work) {  \
    return function(src, dst, spec, work, real_layout::layout);                                    \
  }                                                                                                \
  int NXR_DFT(kvqsFFT##name##_##P##_I)(Real* data, const void* spec, uint8_t* work) {              \
    return function(data, data, spec, work, real_layout::layout);                                  \
  }

// Direction is a template argument rather than spec state, so one spec serves both the Fwd and Inv
// entries, each consulting its own scaled flag but sharing one factor. Under kvq_scale_both at
// order 4 the factor is 1/sqrt(16) = 0.25 each way, 1/16 over a round trip. PC entries take
// interleaved pairs and P entries separate re and im arrays; each family compares the spec's id
// with its own kind before reading data. A null work pointer means an allocation inside the call
// above the kernel orders, so kvq_no_memory can come back there.
#define NXR_FFT_TRANSFORMS(Real, P, PC)                                                            \
  int NXR_DFT(kvqsFFTFwd_CToC_##PC)(const Real* src, Real* dst, const void* spec, uint8_t* work) { \
    return interleaved<Real, true>(src, dst, spec, work);                                          \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInv_CToC_##PC)(const Real* src, Real* dst, const void* spec, uint8_t* work) { \
    return interleaved<Real, false>(src, dst, spec, work);                                         \
  }                                                                                                \
  int NXR_DFT(kvqsFFTFwd_CToC_##PC##_I)(Real* data, const void* spec, uint8_t* work) {             \
    return interleaved<Real, true>(data, data, spec, work);                                        \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInv_CToC_##PC##_I)(Real* data, const void* spec, uint8_t* work) {             \
    return interleaved<Real, false>(data, data, spec, work);                                       \
  }                                                                                                \
  int NXR_DFT(kvqsFFTFwd_CToC_##P)(const Real* src_re, const Real* src_im, Real* dst_re,           \
                                   Real* dst_im, const void* spec, uint8_t* work) {                \
    return split<Real, true>(src_re, src_im, dst_re, dst_im, spec, work);                          \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInv_CToC_##P)(const Real* src_re, const Real* src_im, Real* dst_re,           \
                                   Real* dst_im, const void* spec, uint8_t* work) {                \
    return split<Real, false>(src_re, src_im, dst_re, dst_im, spec, work);                         \
  }                                                                                                \
  int NXR_DFT(kvqsFFTFwd_CToC_##P##_I)(Real* re, Real* im, const void* spec, uint8_t* work) {      \
    return split<Real, true>(re, im, re, im, spec, work);                                          \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInv_CToC_##P##_I)(Real* re, Real* im, const void* spec, uint8_t* work) {      \
    return split<Real, false>(re, im, re, im, spec, work);                                         \
  }                                                                                                \
  NXR_REAL_PAIR(Real, P, Fwd_RToPerm, real_forward, perm)                                          \
  NXR_REAL_PAIR(Real, P, Fwd_RToPack, real_forward, pack)                                          \
  NXR_REAL_PAIR(Real, P, Fwd_RToCCS, real_forward, ccs)                                            \
  NXR_REAL_PAIR(Real, P, Inv_PermToR, real_inverse, perm)                                          \
  NXR_REAL_PAIR(Real, P, Inv_PackToR, real_inverse, pack)                                          \
  NXR_REAL_PAIR(Real, P, Inv_CCSToR, real_inverse, ccs)

// Each line instantiates the templates for one precision and emits twenty functions, eight complex
// and twelve real. With C linkage these names cannot be overloaded, so the pasted suffix alone
// must separate signatures: 32fc is the interleaved CToC and 32f the split one, with _I added for
// in place.
NXR_FFT_TRANSFORMS(float, 32f, 32fc)
NXR_FFT_TRANSFORMS(double, 64f, 64fc)
#undef NXR_FFT_TRANSFORMS
#undef NXR_REAL_PAIR

}  // extern "C"
