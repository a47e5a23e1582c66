// Straight-line power-of-two kernels of the primitive layer, single and
// double precision: interleaved and split complex data of 1 to 64 points
// (128 in the avx-512 builds, single precision), real data of 1 to 32
// points in the Perm arrangement. The kernels themselves are generated at
// build time (tools/gen_codelets.py); their prototypes come from the
// generated headers and their dispatch tables, indexed by order, from the
// generated table sources.
//
// Every kernel reads all of its input before it writes, so dst may equal src
// (dstRe/dstIm may equal srcRe/srcIm); no alignment is needed.
#ifndef NXR_DFT_PRIMITIVES_SMALL_FFT_H
#define NXR_DFT_PRIMITIVES_SMALL_FFT_H

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "primitives/small_fft_32f.h"
#include "primitives/small_fft_64f.h"

namespace NXR_BUILD_NS {

namespace small_fft_32f {
using complex_kernel = void (*)(const float* src, float* dst);
using complex_kernel_scaled = void (*)(const float* src, float* dst, float factor);
using split_kernel = void (*)(const float* src_re, const float* src_im, float* dst_re,
                              float* dst_im);
using split_kernel_scaled = void (*)(const float* src_re, const float* src_im, float* dst_re,
                                     float* dst_im, float factor);
using real_kernel = complex_kernel;
using real_kernel_scaled = complex_kernel_scaled;

// Orders the tables cover: complex and split up to 64 points (128 in the
// avx-512 builds, 32 in the SSE builds), real up to 32 points.
inline constexpr int kComplexOrders = build::vector_bits == 512 ? 8 : build::vector_bits == 256 ? 7 : 6;
inline constexpr int kRealOrders = 6;

extern const complex_kernel tbl_cFFTfwd_small[kComplexOrders];
extern const complex_kernel tbl_cFFTinv_small[kComplexOrders];
extern const complex_kernel_scaled tbl_cFFTfwd_small_scale[kComplexOrders];
extern const complex_kernel_scaled tbl_cFFTinv_small_scale[kComplexOrders];
extern const split_kernel tbl_crFFTfwd_small[kComplexOrders];
extern const split_kernel tbl_crFFTinv_small[kComplexOrders];
extern const split_kernel_scaled tbl_crFFTfwd_small_scale[kComplexOrders];
extern const split_kernel_scaled tbl_crFFTinv_small_scale[kComplexOrders];
extern const real_kernel tbl_rFFTfwd_small[kRealOrders];
extern const real_kernel tbl_rFFTinv_small[kRealOrders];
extern const real_kernel_scaled tbl_rFFTfwd_small_scale[kRealOrders];
extern const real_kernel_scaled tbl_rFFTinv_small_scale[kRealOrders];
}  // namespace small_fft_32f

namespace small_fft_64f {
using complex_kernel = void (*)(const double* src, double* dst);
using complex_kernel_scaled = void (*)(const double* src, double* dst, double factor);
using split_kernel = void (*)(const double* src_re, const double* src_im, double* dst_re,
                              double* dst_im);
using split_kernel_scaled = void (*)(const double* src_re, const double* src_im,
                                     double* dst_re, double* dst_im, double factor);
using real_kernel = complex_kernel;
using real_kernel_scaled = complex_kernel_scaled;

inline constexpr int kComplexOrders = 7;
inline constexpr int kRealOrders = 6;

extern const complex_kernel tbl_cFFTfwd_small[kComplexOrders];
extern const complex_kernel tbl_cFFTinv_small[kComplexOrders];
extern const complex_kernel_scaled tbl_cFFTfwd_small_scale[kComplexOrders];
extern const complex_kernel_scaled tbl_cFFTinv_small_scale[kComplexOrders];
extern const split_kernel tbl_crFFTfwd_small[kComplexOrders];
extern const split_kernel tbl_crFFTinv_small[kComplexOrders];
extern const split_kernel_scaled tbl_crFFTfwd_small_scale[kComplexOrders];
extern const split_kernel_scaled tbl_crFFTinv_small_scale[kComplexOrders];
extern const real_kernel tbl_rFFTfwd_small[kRealOrders];
extern const real_kernel tbl_rFFTinv_small[kRealOrders];
extern const real_kernel_scaled tbl_rFFTfwd_small_scale[kRealOrders];
extern const real_kernel_scaled tbl_rFFTinv_small_scale[kRealOrders];
}  // namespace small_fft_64f

}  // namespace NXR_BUILD_NS

#endif
