// Chirp convolution DFT, double precision (the algorithm is
// chirp_convolution.h).
//
// There is no double-precision any-length DFT spec to serve as the inner
// transform yet, so the inner transform is the double power-of-two FFT spec
// of length L, built with no scaling and hint 0, and the convolution spec object's child field
// holds that FFT spec: its lengths are powers of two until the prime-factor
// engine serves the factored lengths of tbl_len_conv. Whoever releases an
// allocated convolution state releases the child with
// kvqsFFTFree_C_64fc.
#include <bit>
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/chirp_convolution.h"
#include "dft/primitives/chirp_convolution_64f.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/fft64_spec.h"

namespace NXR_BUILD_NS {

// Binds the chirp convolution templates to double precision. The struct gives them one set of
// static operations: sizing, building and running the power-of-two inner FFT, plus the vector
// steps around it. The exported functions at the end hold no logic: each passes its arguments
// unchanged to a chirp template instantiated for double and returns its status. Sizing, both init
// paths and the transforms must agree on the inner FFT's order and flags, which is why these are
// derived here from the length alone.
template <>
struct chirp_engine<double> {
  // Has to stay false while order_of reduces a length to an exponent, since an odd factor would be
  // lost there without an error.
  static constexpr bool factored_lengths = false;

  // The count of trailing zero bits equals log2 for powers of two only: 1024 gives 10, but 96
  // would give 5, the order of a 32-point FFT.
  static int order_of(int32_t length) { return std::countr_zero(static_cast<uint32_t>(length)); }
  static int inner_sizes(int32_t length, int32_t* spec, int32_t* init, int32_t* work) {
    // Order, flag and hint must match those in inner_init, or the byte counts reported here
    // describe a different spec from the one built.
    return NXR_DFT(kvqsFFTGetSize_C_64fc)(order_of(length), nxr::primitives::kvq_no_scaling, 0,
                                          spec, init, work);
  }
  static int inner_init(int32_t length, uint8_t* memory, uint8_t* init_buffer) {
    void* inner = nullptr;
    // The handle goes into a local and is dropped, so the caller gets just the status and must
    // find the spec through the memory it supplied.
    return NXR_DFT(kvqsFFTInit_C_64fc)(&inner, order_of(length), nxr::primitives::kvq_no_scaling,
                                       0, memory, init_buffer);
  }
  static int inner_init_allocated(int32_t length, void** inner) {
    return NXR_DFT(kvqsFFTInitAlloc_C_64fc)(inner, order_of(length),
                                            nxr::primitives::kvq_no_scaling, 0);
  }
  static int64_t inner_work_bytes(const void* inner) {
    // Reads the field directly, without a null check or status, so inner must already point to a
    // built double FFT spec.
    return static_cast<const nxr::primitives::fft_spec<double>*>(inner)->work_bytes;
  }
  static int inner_buffer_size(const void* inner, int32_t* bytes) {
    return NXR_DFT(kvqsFFTGetBufSize_C_64fc)(inner, bytes);
  }
  static int forward(double* data, const void* inner, uint8_t* work) {
    // Source and destination are the same array, so the input is overwritten.
    return NXR_DFT(kvqsFFTFwd_CToC_64fc)(data, data, inner, work);
  }
  // The spec carries no scaling, so forward then inverse multiplies the data by the length: at
  // length 8, a 1.0 returns as 8.0. The 1/L factor must be applied separately.
  static int inverse(double* data, const void* inner, uint8_t* work) {
    return NXR_DFT(kvqsFFTInv_CToC_64fc)(data, data, inner, work);
  }
  static void conjugate(const double* src, double* dst, int32_t count) {
    NXR_DFT(kvqsConj_64fc)(src, dst, count);
  }
  static void zero(double* data, int32_t count) { NXR_DFT(kvqsZero_64fc)(data, count); }
  static void multiply(const double* a, const double* b, double* dst, int32_t count) {
    NXR_DFT(kvqsMul_64fc)(a, b, dst, count);
  }
  // src_dst is both second factor and destination; src is left intact, so it can be reused.
  static void multiply_in_place(const double* src, double* src_dst, int32_t count) {
    NXR_DFT(kvqsMul_64fc_I)(src, src_dst, count);
  }
  static void scale(double* data, int32_t count, double factor) {
    NXR_DFT(kvqsMulC_64f_I)(factor, data, count);
  }
  static uint8_t* init_base(int32_t n, void* at) { return NXR_DFT(ownsInitTabDftBase_64f)(n, at); }
  static double* create_base(int32_t n) { return NXR_DFT(ownsCreateTabDftBase_64f)(n); }
};

}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(ownsGetSizeDftConv_64f)(void* spec, int32_t n, int32_t base_length,
                                    int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  return chirp::get_size<double>(spec, n, base_length, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(ownsInitDftConv_64f)(void* spec, int32_t n, const double* base, int32_t base_length,
                                 uint8_t* spec_memory, uint8_t* init_buffer) {
  return chirp::init<double>(spec, n, base, base_length, spec_memory, init_buffer);
}
int NXR_DFT(ownsInitAllocDftConv_64f)(void* spec, int32_t n, const double* base,
                                      int32_t base_length) {
  return chirp::init_allocated<double>(spec, n, base, base_length);
}
int NXR_DFT(ownscDft_Conv_64fc)(const void* spec, const double* src, double* dst, int32_t n,
                                int dir, uint8_t* work) {
  return chirp::complex_transform<double>(spec, src, dst, n, dir, work);
}
int NXR_DFT(ownscDft_Conv_64f)(const void* spec, const double* src_re, const double* src_im,
                               double* dst_re, double* dst_im, int dir, uint8_t* work) {
  return chirp::split_transform<double>(spec, src_re, src_im, dst_re, dst_im, dir, work);
}
int NXR_DFT(ownsrDftFwd_Conv_64f)(const void* spec, const double* src, double* dst,
                                  uint8_t* work) {
  return chirp::real_forward<double>(spec, src, dst, work);
}
int NXR_DFT(ownsrDftInv_Conv_64f)(const void* spec, const double* src, double* dst,
                                  uint8_t* work) {
  return chirp::real_inverse<double>(spec, src, dst, work);
}

}  // extern "C"
