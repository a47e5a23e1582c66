// Generic-radix stage kernels of the prime-factor engines: the stages for
// which no straight-line kernel exists, over any odd radix p from a direct
// table (roots rho_q = e^(-2 pi i q/p), then the wrap index T[v] =
// 2 (v mod p), v < 2p) and a stage twiddle table w(j, c) = e^(-2 pi i jc/(pm)).
//
// Layouts. Interleaved: element e at floats 2e, 2e + 1. Block-split with
// group width W (4 floats, 2 doubles): the real part of element e at scalar
// 2W (e div W) + (e mod W), its imaginary part W further. A run of
// sub-transforms of length m is block-split exactly when W divides m.
//
// Stage twiddles: when W does not divide m, column c holds w(0..p-1, c) as
// p interleaved values from complex index c p (column 0 and the j = 0
// entries are never read); when W divides m, group g of W columns holds, for
// j = 0 .. p-1, W real parts of w(j, gW .. gW+W-1) then their imaginary parts
// (column 0 is read and must hold 1; the j = 0 blocks are never read).
// Radix-2 twiddles w_c = e^(-2 pi i c/(2m)): block-split blocks of W columns
// when W divides m, otherwise one interleaved value per column.
//
// Scratch (P = (p-1)/2): first stage and interleaved twiddled stage 16 P
// bytes (single) or 32 P (double); block-split twiddled stage 64 P.
// No alignment is needed of any argument beyond its element type.
//
// Inverse kernels read the same forward tables and conjugate in the
// arithmetic; nothing is scaled. Counts below 1 make a kernel do nothing.
#ifndef NXR_DFT_PRIMEFACTOR_GENERIC_KERNELS_H
#define NXR_DFT_PRIMEFACTOR_GENERIC_KERNELS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

// First stage: transform t < count of length p takes src[(t + j count) stride],
// j < p, and writes its p outputs to dst[t p + k], interleaved. The split
// form reads (srcRe[e], srcIm[e]).
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime_32fc)(const float* src, int32_t stride, float* dst,
                                                int32_t p, int32_t count, const void* dir,
                                                void* scratch);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime_32fc)(const float* src, int32_t stride, float* dst,
                                                int32_t p, int32_t count, const void* dir,
                                                void* scratch);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime_64fc)(const double* src, int32_t stride, double* dst,
                                                int32_t p, int32_t count, const void* dir,
                                                void* scratch);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime_64fc)(const double* src, int32_t stride, double* dst,
                                                int32_t p, int32_t count, const void* dir,
                                                void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime_32f)(const float* src_re, const float* src_im,
                                                int32_t stride, float* dst, int32_t p,
                                                int32_t count, const void* dir, void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime_32f)(const float* src_re, const float* src_im,
                                                int32_t stride, float* dst, int32_t p,
                                                int32_t count, const void* dir, void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime_64f)(const double* src_re, const double* src_im,
                                                int32_t stride, double* dst, int32_t p,
                                                int32_t count, const void* dir, void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime_64f)(const double* src_re, const double* src_im,
                                                int32_t stride, double* dst, int32_t p,
                                                int32_t count, const void* dir, void* scratch);

// Twiddled stage: one block of p m elements; column c < m takes
// src[j m + c] times w(j, c) (conjugated in the inverse) and writes output k
// to dst[k m + c], in the layout m selects. src may equal dst. The split form
// writes dstRe[k m + c], dstIm[k m + c].
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact_32fc)(const float* src, float* dst, int32_t p, int32_t m,
                                               const void* dir, const void* twiddles,
                                               void* scratch);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact_32fc)(const float* src, float* dst, int32_t p, int32_t m,
                                               const void* dir, const void* twiddles,
                                               void* scratch);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact_64fc)(const double* src, double* dst, int32_t p, int32_t m,
                                               const void* dir, const void* twiddles,
                                               void* scratch);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact_64fc)(const double* src, double* dst, int32_t p, int32_t m,
                                               const void* dir, const void* twiddles,
                                               void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact_32f)(const float* src, float* dst_re, float* dst_im,
                                               int32_t p, int32_t m, const void* dir,
                                               const void* twiddles, void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact_32f)(const float* src, float* dst_re, float* dst_im,
                                               int32_t p, int32_t m, const void* dir,
                                               const void* twiddles, void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact_64f)(const double* src, double* dst_re, double* dst_im,
                                               int32_t p, int32_t m, const void* dir,
                                               const void* twiddles, void* scratch);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact_64f)(const double* src, double* dst_re, double* dst_im,
                                               int32_t p, int32_t m, const void* dir,
                                               const void* twiddles, void* scratch);

// Radix-2 stage over blocks of 2m elements: y_c = x_c + x_(m+c) w_c,
// y_(m+c) = x_c - x_(m+c) w_c. count >= 1 transforms count consecutive
// blocks, each with the same twiddles; count <= 0 transforms one block and,
// when W divides m, writes it interleaved. When W does not divide m the data
// are interleaved in and out. src may equal dst. The split form transforms
// one block and writes dstRe, dstIm.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact2_32fc)(const float* src, float* dst, int32_t m,
                                                int32_t count, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact2_32fc)(const float* src, float* dst, int32_t m,
                                                int32_t count, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact2_64fc)(const double* src, double* dst, int32_t m,
                                                int32_t count, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact2_64fc)(const double* src, double* dst, int32_t m,
                                                int32_t count, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact2_32f)(const float* src, float* dst_re, float* dst_im,
                                                int32_t m, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact2_32f)(const float* src, float* dst_re, float* dst_im,
                                                int32_t m, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact2_64f)(const double* src, double* dst_re, double* dst_im,
                                                int32_t m, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact2_64f)(const double* src, double* dst_re, double* dst_im,
                                                int32_t m, const void* twiddles);

// Rewrites n complex values from the block-split layout (W = 4 single,
// W = 2 double) into interleaved storage, in place; a shorter last group is
// left as it is.
NXR_EXPORT void NXR_DFT(ownscDftReord_32fc)(float* data, int32_t n);
NXR_EXPORT void NXR_DFT(ownscDftReord_64fc)(double* data, int32_t n);

}  // extern "C"

#endif
