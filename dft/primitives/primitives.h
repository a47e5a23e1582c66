// What other folders may use of the signal-primitive layer: its statuses and
// normalisation flags, the records of the power-of-two FFT spec and of the
// any-length DFT spec (callers and the engines beneath read their fields by
// these definitions), and the layer's shared helpers: aligned blocks, typed
// copy, zero and fill, the vector arithmetic the transforms scale and
// convolve with, and the status and flag translation towards descriptors.
//
// The spec operations themselves are declared in primitives/dft_spec.h and
// primitives/fft_spec.h.
#ifndef NXR_DFT_PRIMITIVES_PRIMITIVES_H
#define NXR_DFT_PRIMITIVES_PRIMITIVES_H

#include <cstddef>
#include <cstdint>

#include "common/export.h"

namespace nxr::primitives {

// kvq_status: every fallible operation of the layer answers one of these.
using kvq_status = int;
inline constexpr kvq_status kvq_ok = 0;
inline constexpr kvq_status kvq_size_error = -6;
inline constexpr kvq_status kvq_null_pointer = -8;
inline constexpr kvq_status kvq_no_memory = -9;
inline constexpr kvq_status kvq_order_error = -15;
inline constexpr kvq_status kvq_flag_error = -16;
inline constexpr kvq_status kvq_kind_error = -17;

// kvq_norm_flag: which directions a spec multiplies by its factor.
inline constexpr int kvq_no_scaling = 8;
inline constexpr int kvq_scale_forward = 1;   // 1/N
inline constexpr int kvq_scale_inverse = 2;   // 1/N
inline constexpr int kvq_scale_both = 4;      // 1/sqrt(N)

// Kind tags of the power-of-two FFT spec.
inline constexpr int32_t fft_kind_complex_32f = 4;
inline constexpr int32_t fft_kind_split_32f = 5;
inline constexpr int32_t fft_kind_real_32f = 6;
inline constexpr int32_t fft_kind_complex_64f = 7;
inline constexpr int32_t fft_kind_split_64f = 8;
inline constexpr int32_t fft_kind_real_64f = 9;

// Kind tags of the any-length DFT spec; the out-of-order kinds are the
// characters "JAMC" and "KAMC" read as little-endian words.
inline constexpr int32_t dft_kind_complex_32f = 13;
inline constexpr int32_t dft_kind_split_32f = 14;
inline constexpr int32_t dft_kind_real_32f = 15;
inline constexpr int32_t dft_kind_complex_64f = 16;
inline constexpr int32_t dft_kind_split_64f = 17;
inline constexpr int32_t dft_kind_real_64f = 18;
inline constexpr int32_t dft_kind_out_of_order_32f = 0x434D414A;
inline constexpr int32_t dft_kind_out_of_order_64f = 0x434D414B;

// Header of the power-of-two FFT spec (kvqs_fft_spec), 144 bytes at the
// first 64-byte boundary of the transform spec memory; its tables follow it. The
// large FFT and the wide-vector cores read it at fixed offsets, so the
// padding below is part of the layout, not slack.
template <class Real>
struct fft_spec {
  int32_t id;
  int32_t order;
  int32_t fwd_scaled;
  int32_t inv_scaled;
  Real factor;
  int32_t hint;
  int32_t work_bytes;
  int32_t allocated;
  int32_t padding[sizeof(Real) == 4 ? 2 : 1];
  void* alloc_base;
  int32_t* bitrev_table;
  void* twiddle_table;
  void* large_r2_tables[2];
  void* real_rec_table;
  void* ccs_rec_table;
  void* large_reserved[3];
  void* large_block_twiddles[3];
};
static_assert(sizeof(fft_spec<float>) == 144 && sizeof(fft_spec<double>) == 144);
static_assert(offsetof(fft_spec<float>, work_bytes) == 24 &&
              offsetof(fft_spec<double>, work_bytes) == 28);
static_assert(offsetof(fft_spec<float>, alloc_base) == 40 &&
              offsetof(fft_spec<double>, alloc_base) == 40);
static_assert(offsetof(fft_spec<float>, real_rec_table) == 80);
static_assert(offsetof(fft_spec<float>, large_block_twiddles) == 120);

// The 512-bit builds' header: the same fields without alloc_base, 136
// bytes. Their InitAlloc puts the header at the start of the block it
// obtains, so the header's own address is what Free releases.
template <class Real>
struct wide_fft_spec {
  int32_t id;
  int32_t order;
  int32_t fwd_scaled;
  int32_t inv_scaled;
  Real factor;
  int32_t hint;
  int32_t work_bytes;
  int32_t allocated;
  int32_t padding[sizeof(Real) == 4 ? 2 : 1];
  int32_t* bitrev_table;
  void* twiddle_table;
  void* large_r2_tables[2];
  void* real_rec_table;
  void* ccs_rec_table;
  void* large_reserved[3];
  void* large_block_twiddles[3];
};
static_assert(sizeof(wide_fft_spec<float>) == 136 && sizeof(wide_fft_spec<double>) == 136);
static_assert(offsetof(wide_fft_spec<float>, work_bytes) == 24 &&
              offsetof(wide_fft_spec<double>, work_bytes) == 28);
static_assert(offsetof(wide_fft_spec<float>, bitrev_table) == 40 &&
              offsetof(wide_fft_spec<double>, bitrev_table) == 40);

// One level of a prime-factor plan (dft_pf_factor).
struct pf_factor {
  int32_t factor;
  int32_t rest;
  int32_t stride;
  int32_t blocks;
  void* direct_table;
  void* twiddles;
};
inline constexpr int pf_factor_capacity = 20;

// The any-length DFT spec (kvqs_dft_spec). The convolution and the
// prime-factor engine read it at fixed offsets; `reserved` keeps the
// convolution length where they expect it.
template <class Real>
struct dft_spec {
  int32_t kind;
  int32_t length;
  int32_t fwd_scaled;
  int32_t inv_scaled;
  Real factor;
  int32_t hint;
  int32_t work_bytes;
  int32_t power_of_two;
  int32_t out_of_order_large;
  int32_t real_prime_factor;
  int32_t reserved;
  int32_t convolution_length;
  void* direct_table;
  void* forward_rec_table;
  void* inverse_rec_table;
  void* chirp_table;
  void* chirp_filter;
  void* fft;
  dft_spec* child;
  int32_t prime_factor_mode;
  int32_t last_factor_index;
  int32_t* index_table;
  pf_factor factors[pf_factor_capacity];
};
static_assert(offsetof(dft_spec<float>, convolution_length) == 44 &&
              offsetof(dft_spec<double>, convolution_length) == 48);
static_assert(offsetof(dft_spec<float>, direct_table) == 48 &&
              offsetof(dft_spec<double>, direct_table) == 56);
static_assert(offsetof(dft_spec<float>, chirp_table) == 72 &&
              offsetof(dft_spec<double>, chirp_table) == 80);
static_assert(offsetof(dft_spec<float>, child) == 96 && offsetof(dft_spec<double>, child) == 104);

// Address arithmetic shared by every spec builder.
inline std::uintptr_t round_up_64(std::uintptr_t value) { return (value + 63) & ~std::uintptr_t{63}; }
template <class T>
inline T* align_64(T* pointer) {
  return reinterpret_cast<T*>(round_up_64(reinterpret_cast<std::uintptr_t>(pointer)));
}
inline int64_t round_up_64(int64_t bytes) { return (bytes + 63) & ~int64_t{63}; }

}  // namespace nxr::primitives

extern "C" {

// The allocator under every typed allocation of every build.
NXR_EXPORT void* nxr_dft_kvqMalloc(int32_t bytes);
NXR_EXPORT void nxr_dft_kvqFree(void* pointer);

}  // extern "C"

// The per-build entry points; untagged code (and tests) see the types only.
#ifdef NXR_BUILD_TAG
#include "common/build_tag.h"

extern "C" {

#define NXR_PRIMITIVE_COPY_ZERO_SET(suffix, type)                          \
  NXR_EXPORT int NXR_DFT(kvqsCopy_##suffix)(const type* src, type* dst, int32_t len); \
  NXR_EXPORT int NXR_DFT(kvqsZero_##suffix)(type * dst, int32_t len);

NXR_PRIMITIVE_COPY_ZERO_SET(8u, uint8_t)
NXR_PRIMITIVE_COPY_ZERO_SET(16s, int16_t)
NXR_PRIMITIVE_COPY_ZERO_SET(16sc, int16_t)
NXR_PRIMITIVE_COPY_ZERO_SET(32s, int32_t)
NXR_PRIMITIVE_COPY_ZERO_SET(32sc, int32_t)
NXR_PRIMITIVE_COPY_ZERO_SET(32f, float)
NXR_PRIMITIVE_COPY_ZERO_SET(32fc, float)
NXR_PRIMITIVE_COPY_ZERO_SET(64s, int64_t)
NXR_PRIMITIVE_COPY_ZERO_SET(64sc, int64_t)
NXR_PRIMITIVE_COPY_ZERO_SET(64f, double)
NXR_PRIMITIVE_COPY_ZERO_SET(64fc, double)
#undef NXR_PRIMITIVE_COPY_ZERO_SET

// Complex elements are (re, im) of their component type and are passed by
// value as that pair.
struct nxr_kvq_16sc { int16_t re, im; };
struct nxr_kvq_32sc { int32_t re, im; };
struct nxr_kvq_32fc { float re, im; };
struct nxr_kvq_64sc { int64_t re, im; };
struct nxr_kvq_64fc { double re, im; };

NXR_EXPORT int NXR_DFT(kvqsSet_8u)(uint8_t value, uint8_t* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_16s)(int16_t value, int16_t* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_16sc)(nxr_kvq_16sc value, int16_t* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_32s)(int32_t value, int32_t* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_32sc)(nxr_kvq_32sc value, int32_t* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_32f)(float value, float* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_32fc)(nxr_kvq_32fc value, float* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_64s)(int64_t value, int64_t* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_64sc)(nxr_kvq_64sc value, int64_t* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_64f)(double value, double* dst, int32_t len);
NXR_EXPORT int NXR_DFT(kvqsSet_64fc)(nxr_kvq_64fc value, double* dst, int32_t len);

NXR_EXPORT void* NXR_DFT(kvqsMalloc_8u)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_8s)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_8sc)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_16u)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_16s)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_16sc)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_32u)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_32s)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_32sc)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_32f)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_32fc)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_64s)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_64sc)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_64f)(int32_t len);
NXR_EXPORT void* NXR_DFT(kvqsMalloc_64fc)(int32_t len);
NXR_EXPORT void NXR_DFT(kvqsFree)(void* pointer);

// Byte kernels under the copies and fills.
NXR_EXPORT uint8_t* NXR_DFT(ownsCopy_8u_AVX)(const uint8_t* src, uint8_t* dst, int32_t len);
NXR_EXPORT void NXR_DFT(ownsCopy_8u_repE9)(const uint8_t* src, uint8_t* dst, int32_t len);
NXR_EXPORT uint8_t* NXR_DFT(ownsZero_8u_E9)(uint8_t* dst, int32_t len);
NXR_EXPORT uint8_t* NXR_DFT(ownsZero_8u)(uint8_t* dst, int32_t len);

// Vector arithmetic used for normalisation and convolution: MulC scales in
// place (1.0 leaves the data, 0.0 zero-fills), Mul forms element products
// of interleaved complex vectors, Conj conjugates.
NXR_EXPORT int NXR_DFT(kvqsMulC_32f_I)(float value, float* data, int32_t count);
NXR_EXPORT int NXR_DFT(kvqsMulC_64f_I)(double value, double* data, int32_t count);
NXR_EXPORT int NXR_DFT(kvqsMul_32fc)(const float* src1, const float* src2, float* dst,
                                     int32_t count);
NXR_EXPORT int NXR_DFT(kvqsMul_64fc)(const double* src1, const double* src2, double* dst,
                                     int32_t count);
NXR_EXPORT int NXR_DFT(kvqsMul_32fc_I)(const float* src, float* src_dst, int32_t count);
NXR_EXPORT int NXR_DFT(kvqsMul_64fc_I)(const double* src, double* src_dst, int32_t count);
NXR_EXPORT int NXR_DFT(kvqsConj_32fc)(const float* src, float* dst, int32_t count);
NXR_EXPORT int NXR_DFT(kvqsConj_64fc)(const double* src, double* dst, int32_t count);

// kvq_status -> descriptor status: 0 -> 0, -9 -> 1 (out of memory), else 7.
NXR_EXPORT int NXR_DFT(transfer_kvq_nxr_error)(int status);

}  // extern "C"
#endif

#endif
