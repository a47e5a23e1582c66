// Chirp convolution DFT, single precision (the algorithm is
// chirp_convolution.h): the inner transform is the layer's own any-length
// complex DFT spec of length L, built with no scaling and hint 0.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/chirp_convolution.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec.h"

namespace NXR_BUILD_NS {

template <>
struct chirp_engine<float> {
  // Without the prime-factor engine only powers of two have inner specs
  // that do not come back to the convolution.
  static constexpr bool factored_lengths = dft_plan::prime_factor_engine;

  static int inner_sizes(int32_t length, int32_t* spec, int32_t* init, int32_t* work) {
    return NXR_DFT(kvqsDFTGetSize_C_32fc)(length, nxr::primitives::kvq_no_scaling, 0, spec, init,
                                          work);
  }
  static int inner_init(int32_t length, uint8_t* memory, uint8_t* init_buffer) {
    return NXR_DFT(kvqsDFTInit_C_32fc)(length, nxr::primitives::kvq_no_scaling, 0, memory,
                                       init_buffer);
  }
  static int inner_init_allocated(int32_t length, void** inner) {
    return NXR_DFT(kvqsDFTInitAlloc_C_32fc)(inner, length, nxr::primitives::kvq_no_scaling, 0);
  }
  static int64_t inner_work_bytes(const void* inner) {
    return static_cast<const nxr::primitives::dft_spec<float>*>(inner)->work_bytes;
  }
  static int inner_buffer_size(const void* inner, int32_t* bytes) {
    return NXR_DFT(kvqsDFTGetBufSize_C_32fc)(inner, bytes);
  }
  static int forward(float* data, const void* inner, uint8_t* work) {
    return NXR_DFT(kvqsDFTFwd_CToC_32fc)(data, data, inner, work);
  }
  static int inverse(float* data, const void* inner, uint8_t* work) {
    return NXR_DFT(kvqsDFTInv_CToC_32fc)(data, data, inner, work);
  }
  static void conjugate(const float* src, float* dst, int32_t count) {
    NXR_DFT(kvqsConj_32fc)(src, dst, count);
  }
  static void zero(float* data, int32_t count) { NXR_DFT(kvqsZero_32fc)(data, count); }
  static void multiply(const float* a, const float* b, float* dst, int32_t count) {
    NXR_DFT(kvqsMul_32fc)(a, b, dst, count);
  }
  static void multiply_in_place(const float* src, float* src_dst, int32_t count) {
    NXR_DFT(kvqsMul_32fc_I)(src, src_dst, count);
  }
  static void scale(float* data, int32_t count, float factor) {
    NXR_DFT(kvqsMulC_32f_I)(factor, data, count);
  }
  static uint8_t* init_base(int32_t n, void* at) { return NXR_DFT(ownsInitTabDftBase_32f)(n, at); }
  static float* create_base(int32_t n) { return NXR_DFT(ownsCreateTabDftBase_32f)(n); }
};

}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(ownsGetSizeDftConv_32f)(void* spec, int32_t n, int32_t base_length,
                                    int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  return chirp::get_size<float>(spec, n, base_length, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(ownsInitDftConv_32f)(void* spec, int32_t n, const float* base, int32_t base_length,
                                 uint8_t* spec_memory, uint8_t* init_buffer) {
  return chirp::init<float>(spec, n, base, base_length, spec_memory, init_buffer);
}
int NXR_DFT(ownsInitAllocDftConv_32f)(void* spec, int32_t n, const float* base,
                                      int32_t base_length) {
  return chirp::init_allocated<float>(spec, n, base, base_length);
}
int NXR_DFT(ownscDft_Conv_32fc)(const void* spec, const float* src, float* dst, int32_t n, int dir,
                                uint8_t* work) {
  return chirp::complex_transform<float>(spec, src, dst, n, dir, work);
}
int NXR_DFT(ownscDft_Conv_32f)(const void* spec, const float* src_re, const float* src_im,
                               float* dst_re, float* dst_im, int dir, uint8_t* work) {
  return chirp::split_transform<float>(spec, src_re, src_im, dst_re, dst_im, dir, work);
}
int NXR_DFT(ownsrDftFwd_Conv_32f)(const void* spec, const float* src, float* dst, uint8_t* work) {
  return chirp::real_forward<float>(spec, src, dst, work);
}
int NXR_DFT(ownsrDftInv_Conv_32f)(const void* spec, const float* src, float* dst, uint8_t* work) {
  return chirp::real_inverse<float>(spec, src, dst, work);
}

}  // extern "C"
