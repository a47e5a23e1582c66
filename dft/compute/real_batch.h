// What other folders may use of the batched real routines of one processor
// build: blocked batches of one-dimensional transforms whose input or output
// is real, run through a node's kernel on contiguous rows of a work buffer,
// and the real panel copies that move groups of adjacent (distance 1)
// transforms between the caller's array and those rows.
//
// Conventions:
//   - d / s are double / single reals, z / c double / single complex
//     (interleaved re, im); strides, distances and counts are signed 64-bit
//     numbers of elements of the side they describe (reals on a real side,
//     complex values on a complex side); transform t, point i lies at
//     data[t * distance + i * stride]; n is the node's `length`, h = n/2 + 1
//     the complex values of one conjugate-even transform;
//   - kernels are node_kernel_fn, always called in place on a contiguous
//     row (kernel(row, row, node, scratch)); the scratch pointer is handed
//     to every kernel unchanged and never read here;
//   - work buffers come from the thread's scratch pool and are given back on
//     every way out; status 1 when one cannot be had, nothing computed;
//   - otherwise the status is 0 or the first non-zero status a kernel
//     returned: the batch stops at that block (or transform), which is not
//     written back; everything before it is complete, nothing after it is
//     touched;
//   - the _mult entries read the layout from the node: with `placement` 43
//     (in place) the output is the input, addressed with the input stride
//     and distance.
#ifndef NXR_DFT_COMPUTE_REAL_BATCH_H
#define NXR_DFT_COMPUTE_REAL_BATCH_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/interface/descriptor.h"

extern "C" {

// ---- Conjugate-even to real ---------------------------------------------
// count transforms of h complex values in, n reals out, through the node's
// backward real kernel (kernel_d_backward / kernel_s_backward). Blocks of
// 2^log2_block, the rest in one block per set bit, largest first.
NXR_EXPORT int NXR_DFT(xzddft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                        node_kernel_fn kernel, std::int64_t count,
                                        void* scratch);
NXR_EXPORT int NXR_DFT(xzddft1d_out_copy)(const void* input, std::int64_t input_stride,
                                          void* output, std::int64_t output_stride,
                                          node_kernel_fn kernel, dfti_descriptor* node,
                                          std::int64_t count, std::int64_t input_distance,
                                          std::int64_t output_distance, std::int32_t log2_block,
                                          void* scratch);
NXR_EXPORT int NXR_DFT(xcsdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                        node_kernel_fn kernel, std::int64_t count,
                                        void* scratch);
NXR_EXPORT int NXR_DFT(xcsdft1d_out_copy)(const void* input, std::int64_t input_stride,
                                          void* output, std::int64_t output_stride,
                                          node_kernel_fn kernel, dfti_descriptor* node,
                                          std::int64_t count, std::int64_t input_distance,
                                          std::int64_t output_distance, std::int32_t log2_block,
                                          void* scratch);

// ---- Complex passes with a dense output ----------------------------------
// count complex transforms of the node's length, read at any stride and
// distance, written at output_stride with distance 1 (transform t starts at
// output element t).
NXR_EXPORT int NXR_DFT(xzddft1d_copy)(const void* input, void* output, std::int64_t input_stride,
                                      std::int64_t output_stride, node_kernel_fn kernel,
                                      dfti_descriptor* node, std::int64_t count,
                                      std::int64_t input_distance, std::int32_t log2_block,
                                      void* scratch);
NXR_EXPORT int NXR_DFT(xcsdft1d_copy)(const void* input, void* output, std::int64_t input_stride,
                                      std::int64_t output_stride, node_kernel_fn kernel,
                                      dfti_descriptor* node, std::int64_t count,
                                      std::int64_t input_distance, std::int32_t log2_block,
                                      void* scratch);

// ---- Real to conjugate-even ------------------------------------------------
// count transforms of n reals in, h complex values out, through the node's
// forward real kernel (kernel_d_forward / kernel_s_forward).
NXR_EXPORT int NXR_DFT(xdzdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                        node_kernel_fn kernel, std::int64_t count,
                                        void* scratch);
NXR_EXPORT int NXR_DFT(xdzdft1d_out_copy)(const void* input, std::int64_t input_stride,
                                          void* output, std::int64_t output_stride,
                                          node_kernel_fn kernel, dfti_descriptor* node,
                                          std::int64_t count, std::int64_t input_distance,
                                          std::int64_t output_distance, std::int32_t log2_block,
                                          void* scratch);
NXR_EXPORT int NXR_DFT(xscdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                        node_kernel_fn kernel, std::int64_t count,
                                        void* scratch);
NXR_EXPORT int NXR_DFT(xscdft1d_out_copy)(const void* input, std::int64_t input_stride,
                                          void* output, std::int64_t output_stride,
                                          node_kernel_fn kernel, dfti_descriptor* node,
                                          std::int64_t count, std::int64_t input_distance,
                                          std::int64_t output_distance, std::int32_t log2_block,
                                          void* scratch);

// ---- Real storage (CCS, PACK, PERM) --------------------------------------
// Real arrays on both sides. direction 0 is forward (reads n reals, writes
// the packed spectrum), any other value backward. Rows read and written:
// CCS in place n + 2 both ways; CCS out of place forward n in, n + 2 out,
// backward n + 2 in, n out; PACK and PERM n both ways. Batches with both
// distances 1 move through the panel copies below, others one transform at a
// time. The _out_copy routines use the buffer they are given: 2^log2_block
// rows of n + 2 reals (log2_block 2 or 3 double, 3 or 4 single).
NXR_EXPORT int NXR_DFT(xddft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                       node_kernel_fn kernel, std::int32_t direction,
                                       std::int64_t count, void* scratch);
NXR_EXPORT int NXR_DFT(xddft1d_out_copy)(const void* input, std::int64_t input_stride,
                                         void* output, std::int64_t output_stride,
                                         node_kernel_fn kernel, dfti_descriptor* node,
                                         std::int64_t count, std::int64_t input_distance,
                                         std::int64_t output_distance, std::int32_t direction,
                                         void* buffer, std::int32_t log2_block, void* scratch);
NXR_EXPORT int NXR_DFT(xsdft_out_mult)(dfti_descriptor* node, const void* input, void* output,
                                       node_kernel_fn kernel, std::int32_t backward,
                                       std::int64_t count, void* scratch);
NXR_EXPORT int NXR_DFT(xsdft1d_out_copy)(const void* input, std::int64_t input_stride,
                                         void* output, std::int64_t output_stride,
                                         node_kernel_fn kernel, dfti_descriptor* node,
                                         std::int64_t count, std::int64_t input_distance,
                                         std::int64_t output_distance, std::int32_t backward,
                                         void* panel, std::int32_t log2_block, void* scratch);

// ---- Real panel copies ------------------------------------------------------
// W adjacent real sequences (element i of sequence k at strided[i * stride
// + k]) and W panel rows pitch reals apart. Stride and length are read
// through their pointers. Forward copies: panel[k * pitch + i] =
// strided[i * stride + k]; back copies: strided[i * stride + k] =
// panel[k * pitch + i]; for i < length, k < W. A length of 0 or below
// copies nothing. The double back copies take the node as a sixth argument
// and do not use it.
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_2)(const double* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         double* panel);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_3)(const double* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         double* panel);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_4)(const double* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         double* panel);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_5)(const double* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         double* panel);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_6)(const double* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         double* panel);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_7)(const double* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         double* panel);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_8)(const double* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         double* panel);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_back_2)(double* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const double* panel, const dfti_descriptor* node);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_back_3)(double* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const double* panel, const dfti_descriptor* node);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_back_4)(double* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const double* panel, const dfti_descriptor* node);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_back_5)(double* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const double* panel, const dfti_descriptor* node);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_back_6)(double* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const double* panel, const dfti_descriptor* node);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_back_7)(double* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const double* panel, const dfti_descriptor* node);
NXR_EXPORT void NXR_DFT(dft_row_ddcopy_back_8)(double* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const double* panel, const dfti_descriptor* node);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_2)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_3)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_4)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_5)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_6)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_7)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_8)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_9)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_10)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_11)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_12)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_13)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_14)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_15)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_16)(const float* source, const std::int64_t* stride,
                                         const std::int64_t* length, std::int64_t pitch,
                                         float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_2)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_3)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_4)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_5)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_6)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_7)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_8)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_9)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_10)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_11)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_12)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_13)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_14)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_15)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);
NXR_EXPORT void NXR_DFT(dft_row_sscopy_back_16)(float* destination, const std::int64_t* stride,
                                              const std::int64_t* length, std::int64_t pitch,
                                              const float* panel);

}  // extern "C"

#endif
