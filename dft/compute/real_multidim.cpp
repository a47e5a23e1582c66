// Passes over whole real transforms of four or more dimensions in
// conjugate-even storage. A column pass runs complex transforms along one
// dimension d >= 2 at every row of it; a slab pass runs the two-dimensional
// real routine on every slab of dimensions 0 and 1. The drivers chain them:
// backward, columns into a dense work array and then slabs into the real
// output; forward, slabs into the output and then columns in place there.
// The outer count of a pass limits its outer dimension, so that the work
// can be cut into independent ranges of that dimension.
#include <cstdint>

#include "dft/compute/real_ce_routines.h"

namespace NXR_BUILD_NS::real_compute {
namespace {

// The dimensions 1 .. R - 1 other than d (d = 0: none left out), lowest
// first, with their full lengths; the outer one, R - 1 or R - 2 when d is
// R - 1, limited to outer_count. Returns how many there are.
int row_dimensions(const chain_shape& shape, int d, int64_t outer_count, int* dims,
                   int64_t* limit) {
  const int rank = shape.rank;
  const int outer = d == rank - 1 ? rank - 2 : rank - 1;
  int count = 0;
  for (int k = 1; k < rank; ++k) {
    if (k == d) continue;
    dims[count] = k;
    limit[count] = k == outer ? outer_count : shape.length[k];
    ++count;
  }
  return count;
}

// Slabs: dimensions 2 .. R - 1, the last limited to outer_count.
int slab_dimensions(const chain_shape& shape, int64_t outer_count, int* dims, int64_t* limit) {
  int count = 0;
  for (int k = 2; k < shape.rank; ++k) {
    dims[count] = k;
    limit[count] = k == shape.rank - 1 ? outer_count : shape.length[k];
    ++count;
  }
  return count;
}

template <class P>
int backward_column_pass(const void* source, void* destination, int64_t outer_count, int d,
                         node_kernel_fn kernel, dfti_descriptor* descriptor,
                         dfti_descriptor* node, void* scratch) {
  const chain_shape shape(descriptor);
  if (d < 2 || d >= shape.rank) return 0;
  // The destination is always written densely. The standard in-place
  // layout has dense complex strides only when its rows are not padded
  // further; with padded strides, writing at the source strides would run
  // past the dense work arrays the drivers hand in and break the passes
  // that read them densely after this one.
  const int64_t* source_strides = shape.input_stride;
  const int64_t* destination_strides = shape.dense;
  int dims[max_rank];
  int64_t limit[max_rank];
  const int count = row_dimensions(shape, d, outer_count, dims, limit);
  const int64_t e = P::complex_bytes;
  return for_each_position(count, dims, limit, source_strides, destination_strides,
                           [&](int64_t a, int64_t b) {
                             return P::dense_copy(at(source, a, e), at(destination, b, e),
                                                  source_strides[d], destination_strides[d],
                                                  kernel, node, shape.half, source_strides[0],
                                                  P::log2_block, scratch);
                           });
}

template <class P>
int backward_slab_pass(const void* source, void* destination, int64_t outer_count,
                       dfti_descriptor* descriptor, void* scratch) {
  const chain_shape shape(descriptor);
  int dims[max_rank];
  int64_t limit[max_rank];
  const int count = slab_dimensions(shape, outer_count, dims, limit);
  const int64_t* dense = shape.dense;
  const int64_t* out = shape.output_stride;
  return for_each_position(count, dims, limit, dense, out, [&](int64_t a, int64_t b) {
    return P::backward_2d(at(source, a, P::complex_bytes),
                          at(destination, b, int64_t(sizeof(typename P::real))), &dense[0],
                          &dense[1], &out[0], &out[1], descriptor, scratch);
  });
}

template <class P>
int forward_slab_pass(const void* source, void* destination, int64_t outer_count,
                      dfti_descriptor* descriptor, void* scratch) {
  const chain_shape shape(descriptor);
  int dims[max_rank];
  int64_t limit[max_rank];
  const int count = slab_dimensions(shape, outer_count, dims, limit);
  const int64_t* in = shape.input_stride;
  const int64_t* out = shape.output_stride;
  return for_each_position(count, dims, limit, in, out, [&](int64_t a, int64_t b) {
    return P::forward_2d(at(source, a, int64_t(sizeof(typename P::real))),
                         at(destination, b, P::complex_bytes), &in[0], &in[1], &out[0], &out[1],
                         descriptor, scratch);
  });
}

template <class P>
int forward_column_pass(void* data, int64_t outer_count, int d, dfti_descriptor* descriptor,
                        node_kernel_fn kernel, dfti_descriptor* node, void* scratch) {
  const chain_shape shape(descriptor);
  if (d < 2 || d >= shape.rank) return 0;
  int dims[max_rank];
  int64_t limit[max_rank];
  const int count = row_dimensions(shape, d, outer_count, dims, limit);
  const int64_t* out = shape.output_stride;
  const int32_t block = P::forward_column_block(out[0]);
  return for_each_position(count, dims, limit, out, out, [&](int64_t a, int64_t) {
    return P::copy(at(data, a, P::complex_bytes), out[d], kernel, node, shape.half, out[0], block,
                   scratch);
  });
}

}  // namespace
}  // namespace NXR_BUILD_NS::real_compute

using NXR_BUILD_NS::real_compute::double_real;
using NXR_BUILD_NS::real_compute::single_real;
namespace passes = NXR_BUILD_NS::real_compute;

extern "C" {

int NXR_DFT(zzd1_nd_out_par)(const void* source, void* destination, const int64_t* outer_count,
                             const int64_t* dimension, node_kernel_fn kernel,
                             dfti_descriptor* descriptor, dfti_descriptor* node, void* scratch) {
  return passes::backward_column_pass<double_real>(source, destination, *outer_count,
                                                   int(*dimension), kernel, descriptor, node,
                                                   scratch);
}

int NXR_DFT(ccs1_nd_out_par)(const void* source, void* destination, const int64_t* outer_count,
                             const int64_t* dimension, node_kernel_fn kernel,
                             dfti_descriptor* descriptor, dfti_descriptor* node, void* scratch) {
  return passes::backward_column_pass<single_real>(source, destination, *outer_count,
                                                   int(*dimension), kernel, descriptor, node,
                                                   scratch);
}

int NXR_DFT(zzd2_nd_out_par)(const void* source, void* destination, const int64_t* outer_count,
                             dfti_descriptor* descriptor, dfti_descriptor*, void* scratch) {
  return passes::backward_slab_pass<double_real>(source, destination, *outer_count, descriptor,
                                                 scratch);
}

int NXR_DFT(ccs2_nd_out_par)(const void* source, void* destination, const int64_t* outer_count,
                             dfti_descriptor* descriptor, dfti_descriptor*, void* scratch) {
  return passes::backward_slab_pass<single_real>(source, destination, *outer_count, descriptor,
                                                 scratch);
}

int NXR_DFT(ddz1_nd_out_par)(void* data, const int64_t* outer_count, const int64_t* dimension,
                             dfti_descriptor* descriptor, node_kernel_fn kernel,
                             dfti_descriptor* node, void* scratch) {
  return passes::forward_column_pass<double_real>(data, *outer_count, int(*dimension), descriptor,
                                                  kernel, node, scratch);
}

int NXR_DFT(ssc1_nd_out_par)(void* data, const int64_t* outer_count, const int64_t* dimension,
                             dfti_descriptor* descriptor, node_kernel_fn kernel,
                             dfti_descriptor* node, void* scratch) {
  return passes::forward_column_pass<single_real>(data, *outer_count, int(*dimension), descriptor,
                                                  kernel, node, scratch);
}

int NXR_DFT(ddz2_nd_out_par)(const void* source, void* destination, const int64_t* outer_count,
                             node_kernel_fn, node_kernel_fn, dfti_descriptor* descriptor,
                             void* scratch) {
  return passes::forward_slab_pass<double_real>(source, destination, *outer_count, descriptor,
                                                scratch);
}

int NXR_DFT(ssc2_nd_out_par)(const void* source, void* destination, const int64_t* outer_count,
                             node_kernel_fn, node_kernel_fn, dfti_descriptor* descriptor,
                             void* scratch) {
  return passes::forward_slab_pass<single_real>(source, destination, *outer_count, descriptor,
                                                scratch);
}

}  // extern "C"
