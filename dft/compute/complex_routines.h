// Inside the compute folder: the routines of one complex precision that the
// transform-loop drivers and the multi-dimensional passes share, gathered in
// one table so that a single body of driver code serves double and single
// complex data.
#ifndef NXR_DFT_COMPUTE_COMPLEX_ROUTINES_H
#define NXR_DFT_COMPUTE_COMPLEX_ROUTINES_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

namespace NXR_BUILD_NS::complex_compute {

typedef void (*gather_fn)(int64_t n, int64_t m, void* work, int64_t ld, const void* source,
                          int64_t stride, int64_t dist);
typedef void (*scatter_fn)(int64_t n, int64_t m, const void* work, int64_t ld, void* destination,
                           int64_t stride, int64_t dist);
typedef int (*mult_fn)(dfti_descriptor* node, void* data, node_kernel_fn kernel, int64_t count,
                       void* scratch);
typedef int (*out_mult_fn)(dfti_descriptor* node, const void* input, void* output,
                           node_kernel_fn kernel, int64_t count, void* scratch);
typedef int (*copy_fn)(void* data, int64_t stride, node_kernel_fn kernel, dfti_descriptor* node,
                       int64_t count, int64_t distance, int32_t log2_block, void* scratch);
typedef int (*out_copy_fn)(const void* input, int64_t input_stride, void* output,
                           int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                           int64_t count, int64_t input_distance, int64_t output_distance,
                           int32_t log2_block, void* scratch);
typedef int (*two_dim_fn)(void* data, const int64_t* s0, const int64_t* s1,
                          node_kernel_fn row_kernel, node_kernel_fn column_kernel,
                          dfti_descriptor* node, void* scratch);
typedef int (*two_dim_out_fn)(const void* input, void* output, const int64_t* is0,
                              const int64_t* is1, const int64_t* os0, const int64_t* os1,
                              node_kernel_fn row_kernel, node_kernel_fn column_kernel,
                              dfti_descriptor* node, void* scratch);

struct precision_routines {
  bool single;
  int64_t element_bytes;  // one complex element
  int64_t row_multiple;   // row buffers pad rows to this many elements (64 bytes)
  node_kernel_fn dfti_descriptor::*forward_kernel;
  node_kernel_fn dfti_descriptor::*backward_kernel;
  gather_fn gather;
  scatter_fn scatter;
  mult_fn mult;
  out_mult_fn out_mult;
  copy_fn copy;
  out_copy_fn out_copy;
  two_dim_fn two_dim;
  two_dim_out_fn two_dim_out;
};

extern const precision_routines double_complex;
extern const precision_routines single_complex;

inline node_kernel_fn kernel_of(const precision_routines& p, const dfti_descriptor* node,
                                bool forward) {
  return node->*(forward ? p.forward_kernel : p.backward_kernel);
}

// Work memory of the drivers: 4096-byte alignment on processor code 4,
// 256 bytes otherwise, asked at every call.
int32_t work_alignment();

// One transform of three to seven dimensions, in place on data with the
// input strides, or from input (input strides) to output (output strides)
// with the column passes in place on the output.
int multidim_in_place(const precision_routines& p, dfti_descriptor* d, void* data, bool forward,
                      void* scratch);
int multidim_out_of_place(const precision_routines& p, dfti_descriptor* d, const void* input,
                          void* output, bool forward, void* scratch);

}  // namespace NXR_BUILD_NS::complex_compute

#endif
