// DFT of any length N as a circular convolution (Bluestein's chirp-z
// method): with the chirp c[k] = exp(-i pi k^2 / N), X = c * ((c x) conv
// conj(c)). The convolution runs through an inner complex DFT spec of
// length L >= 2N - 1; the filter's spectrum, with the 1/L of the inverse
// folded in, is computed once at initialisation. Both directions run the
// forward algorithm; the inverse reverses outputs 1..N-1.
//
// Work buffer: L complex values of convolution buffer, then the inner
// spec's own work buffer.
#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "dft/codelets/simd.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
using spec_record = dft_spec<float>;

// Convolution lengths up to 8192 with factors 2, 3 and 5 only.
constexpr int32_t tbl_len_conv[31] = {128,  144,  160,  192,  200,  256,  288,  320,  384,  400,  512,
                                      576,  640,  768,  800,  1024, 1152, 1280, 1536, 1600, 2048, 2304,
                                      2560, 3072, 3200, 4096, 4608, 5120, 6144, 6400, 8192};

int32_t convolution_length(int32_t n) {
  const int64_t m = 2 * int64_t{n} - 1;
  int64_t length = 128;
  if (dft_plan::prime_factor_engine && m <= 8192) {
    for (int i = 1; i < 31 && tbl_len_conv[i - 1] < m; ++i) length = tbl_len_conv[i];
    if (m <= 128) length = 128;
    return static_cast<int32_t>(length);
  }
  // Without the prime-factor engine only powers of two have inner specs
  // that do not come back here.
  while (length < m) length *= 2;
  return static_cast<int32_t>(length);
}

inline int64_t rounded(int64_t bytes) { return round_up_64(bytes); }

// c[k] = base[k^2 mod 2N], the index advanced without multiplication.
void fill_chirp(int32_t n, const float* base, float* chirp) {
  int64_t q = 0;
  for (int64_t k = 0; k < n; ++k) {
    chirp[2 * k] = base[2 * q];
    chirp[2 * k + 1] = base[2 * q + 1];
    q += 2 * k + 1;
    if (q >= 2 * int64_t{n}) q -= 2 * int64_t{n};
  }
}

// Filter conj(c) laid out circularly over L values, ready for its transform.
void fill_filter(int32_t n, int32_t length, const float* chirp, float* filter) {
  NXR_DFT(kvqsConj_32fc)(chirp, filter, n);
  if (length > n) NXR_DFT(kvqsZero_32fc)(filter + 2 * int64_t{n}, length - n);
  for (int64_t k = 1; k < n; ++k) {
    filter[2 * (length - k)] = filter[2 * k];
    filter[2 * (length - k) + 1] = filter[2 * k + 1];
  }
}

int transform_filter(spec_record* spec, uint8_t* work) {
  auto filter = static_cast<float*>(spec->chirp_filter);
  const int32_t length = spec->convolution_length;
  const int status = NXR_DFT(kvqsDFTFwd_CToC_32fc)(filter, filter, spec->child, work);
  if (status != kvq_ok) return status;
  NXR_DFT(kvqsMulC_32f_I)(filter, 2 * length, 1.0f / static_cast<float>(length));
  return kvq_ok;
}

// The convolution of the L values at w (already multiplied by the chirp
// and zero-padded) with the filter, in place.
int convolve(const spec_record* spec, float* w, uint8_t* inner_work) {
  int status = NXR_DFT(kvqsDFTFwd_CToC_32fc)(w, w, spec->child, inner_work);
  if (status != kvq_ok) return status;
  NXR_DFT(kvqsMul_32fc_I)(static_cast<const float*>(spec->chirp_filter), w, spec->convolution_length);
  return NXR_DFT(kvqsDFTInv_CToC_32fc)(w, w, spec->child, inner_work);
}

// c * (a + i b) in the fused form the split and real paths use.
inline void chirp_product(const float* c, float a, float b, float& re, float& im) {
  re = simd::mul_add(c[0], a, -(c[1] * b));
  im = simd::mul_add(c[1], a, b * c[0]);
}

void zero_tail(float* w, int32_t n, int32_t length) {
  if (length > n) NXR_DFT(kvqsZero_32fc)(w + 2 * int64_t{n}, length - n);
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(ownsGetSizeDftConv_32f)(void* spec_pointer, int32_t n, int32_t base_length,
                                    int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  *spec_bytes = *init_bytes = *work_bytes = 0;
  const int32_t length = convolution_length(n);
  int64_t spec = rounded(8 * int64_t{n}) + rounded(8 * int64_t{length});
  // The base table of 2N roots the initialisation builds for itself.
  int64_t init = n == base_length ? rounded(16 * int64_t{n}) : 0;
  int32_t s = 0, i = 0, w = 0;
  const int status = NXR_DFT(kvqsDFTGetSize_C_32fc)(length, kvq_no_scaling, 0, &s, &i, &w);
  if (status != kvq_ok) return status;
  spec += rounded(s);
  init += rounded(i);
  int64_t work = rounded(w);
  const int64_t needed = 8 * int64_t{length} + work + 64;
  static_cast<spec_record*>(spec_pointer)->work_bytes = static_cast<int32_t>(needed);
  work += rounded(needed);
  init += rounded(needed);
  if (spec > INT32_MAX || init > INT32_MAX || work > INT32_MAX) return kvq_size_error;
  *spec_bytes = static_cast<int32_t>(spec);
  *init_bytes = static_cast<int32_t>(init);
  *work_bytes = static_cast<int32_t>(work);
  return kvq_ok;
}

int NXR_DFT(ownsInitDftConv_32f)(void* spec_pointer, int32_t n, const float* base, int32_t base_length,
                                 uint8_t* spec_memory, uint8_t* init_buffer) {
  auto spec = static_cast<spec_record*>(spec_pointer);
  const int32_t length = convolution_length(n);
  spec->convolution_length = length;
  auto chirp = align_64(reinterpret_cast<float*>(spec_memory));
  auto filter = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(chirp) + rounded(8 * int64_t{n}));
  spec->chirp_table = chirp;
  spec->chirp_filter = filter;
  uint8_t* scratch = align_64(init_buffer);
  if (n == base_length) {
    auto own_base = reinterpret_cast<float*>(scratch);
    scratch = align_64(NXR_DFT(ownsInitTabDftBase_32f)(2 * n, own_base));
    base = own_base;
  }
  fill_chirp(n, base, chirp);
  fill_filter(n, length, chirp, filter);
  uint8_t* inner = align_64(reinterpret_cast<uint8_t*>(filter + 2 * int64_t{length}));
  int status = NXR_DFT(kvqsDFTInit_C_32fc)(length, kvq_no_scaling, 0, inner, scratch);
  if (status != kvq_ok) return status;
  spec->child = reinterpret_cast<spec_record*>(inner);
  // The inner spec no longer needs its init buffer: the same bytes serve as
  // the work buffer of the filter's transform.
  status = transform_filter(spec, scratch);
  if (status != kvq_ok) return status;
  spec->work_bytes = spec->child->work_bytes + 8 * length + 64;
  return kvq_ok;
}

int NXR_DFT(ownsInitAllocDftConv_32f)(void* spec_pointer, int32_t n, const float* base,
                                      int32_t base_length) {
  auto spec = static_cast<spec_record*>(spec_pointer);
  const int32_t length = convolution_length(n);
  spec->convolution_length = length;
  auto chirp = static_cast<float*>(NXR_DFT(kvqsMalloc_8u)(8 * n));
  spec->chirp_table = chirp;
  if (chirp == nullptr) return kvq_no_memory;
  auto filter = static_cast<float*>(NXR_DFT(kvqsMalloc_8u)(8 * length));
  spec->chirp_filter = filter;
  if (filter == nullptr) return kvq_no_memory;
  float* own_base = nullptr;
  if (n == base_length) {
    own_base = NXR_DFT(ownsCreateTabDftBase_32f)(2 * n);
    if (own_base == nullptr) return kvq_no_memory;
    base = own_base;
  }
  fill_chirp(n, base, chirp);
  NXR_DFT(kvqsFree)(own_base);
  fill_filter(n, length, chirp, filter);
  void* inner = nullptr;
  int status = NXR_DFT(kvqsDFTInitAlloc_C_32fc)(&inner, length, kvq_no_scaling, 0);
  if (status != kvq_ok) return status;
  spec->child = static_cast<spec_record*>(inner);
  status = transform_filter(spec, nullptr);
  if (status != kvq_ok) return status;
  int32_t inner_work = 0;
  NXR_DFT(kvqsDFTGetBufSize_C_32fc)(inner, &inner_work);
  spec->work_bytes = inner_work + 8 * length + 64;
  return kvq_ok;
}

int NXR_DFT(ownscDft_Conv_32fc)(const void* spec_pointer, const float* src, float* dst, int32_t n,
                                int dir, uint8_t* work) {
  auto spec = static_cast<const spec_record*>(spec_pointer);
  const int32_t length = spec->convolution_length;
  auto chirp = static_cast<const float*>(spec->chirp_table);
  float* w = reinterpret_cast<float*>(work);
  NXR_DFT(kvqsMul_32fc)(chirp, src, w, n);
  zero_tail(w, n, length);
  const int status = convolve(spec, w, work + 8 * int64_t{length});
  if (status != kvq_ok) return status;
  NXR_DFT(kvqsMul_32fc)(chirp, w, dst, n);
  if (dir < 0)
    for (int64_t k = 1; k < n - k; ++k)
      for (int part = 0; part < 2; ++part) {
        const float t = dst[2 * k + part];
        dst[2 * k + part] = dst[2 * (n - k) + part];
        dst[2 * (n - k) + part] = t;
      }
  return kvq_ok;
}

int NXR_DFT(ownscDft_Conv_32f)(const void* spec_pointer, const float* src_re, const float* src_im,
                               float* dst_re, float* dst_im, int dir, uint8_t* work) {
  auto spec = static_cast<const spec_record*>(spec_pointer);
  const int32_t n = spec->length, length = spec->convolution_length;
  auto chirp = static_cast<const float*>(spec->chirp_table);
  float* w = reinterpret_cast<float*>(work);
  for (int64_t k = 0; k < n; ++k) chirp_product(chirp + 2 * k, src_re[k], src_im[k], w[2 * k], w[2 * k + 1]);
  zero_tail(w, n, length);
  const int status = convolve(spec, w, work + 8 * int64_t{length});
  if (status != kvq_ok) return status;
  for (int64_t k = 0; k < n; ++k) chirp_product(chirp + 2 * k, w[2 * k], w[2 * k + 1], dst_re[k], dst_im[k]);
  if (dir < 0)
    for (int64_t k = 1; k < n - k; ++k) {
      std::swap(dst_re[k], dst_re[n - k]);
      std::swap(dst_im[k], dst_im[n - k]);
    }
  return kvq_ok;
}

int NXR_DFT(ownsrDftFwd_Conv_32f)(const void* spec_pointer, const float* src, float* dst,
                                  uint8_t* work) {
  auto spec = static_cast<const spec_record*>(spec_pointer);
  const int32_t n = spec->length, length = spec->convolution_length;
  auto chirp = static_cast<const float*>(spec->chirp_table);
  float* w = reinterpret_cast<float*>(work);
  for (int64_t k = 0; k < n; ++k) {
    w[2 * k] = src[k] * chirp[2 * k];
    w[2 * k + 1] = src[k] * chirp[2 * k + 1];
  }
  zero_tail(w, n, length);
  const int status = convolve(spec, w, work + 8 * int64_t{length});
  if (status != kvq_ok) return status;
  NXR_DFT(kvqsMul_32fc_I)(chirp, w, n);
  dst[0] = w[0];
  if (n % 2 == 0) {
    dst[1] = w[n];
    for (int64_t k = 1; k < n / 2; ++k) {
      dst[2 * k] = w[2 * k];
      dst[2 * k + 1] = w[2 * k + 1];
    }
  } else {
    for (int64_t k = 1; k <= (n - 1) / 2; ++k) {
      dst[2 * k - 1] = w[2 * k];
      dst[2 * k] = w[2 * k + 1];
    }
  }
  return kvq_ok;
}

int NXR_DFT(ownsrDftInv_Conv_32f)(const void* spec_pointer, const float* src, float* dst,
                                  uint8_t* work) {
  auto spec = static_cast<const spec_record*>(spec_pointer);
  const int32_t n = spec->length, length = spec->convolution_length;
  auto chirp = static_cast<const float*>(spec->chirp_table);
  float* w = reinterpret_cast<float*>(work);
  // The conjugated conjugate-even spectrum: the forward algorithm on it
  // gives the inverse transform in the real parts.
  w[0] = src[0];
  w[1] = 0.0f;
  if (n % 2 == 0) {
    for (int64_t k = 1; k < n / 2; ++k) {
      w[2 * k] = w[2 * (n - k)] = src[2 * k];
      w[2 * k + 1] = -src[2 * k + 1];
      w[2 * (n - k) + 1] = src[2 * k + 1];
    }
    w[n] = src[1];
    w[n + 1] = 0.0f;
  } else {
    for (int64_t k = 1; k <= (n - 1) / 2; ++k) {
      w[2 * k] = w[2 * (n - k)] = src[2 * k - 1];
      w[2 * k + 1] = -src[2 * k];
      w[2 * (n - k) + 1] = src[2 * k];
    }
  }
  NXR_DFT(kvqsMul_32fc_I)(chirp, w, n);
  zero_tail(w, n, length);
  const int status = convolve(spec, w, work + 8 * int64_t{length});
  if (status != kvq_ok) return status;
  for (int64_t k = 0; k < n; ++k)
    dst[k] = simd::mul_add(chirp[2 * k], w[2 * k], -(w[2 * k + 1] * chirp[2 * k + 1]));
  return kvq_ok;
}

}  // extern "C"
