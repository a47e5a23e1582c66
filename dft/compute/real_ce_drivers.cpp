// Out-of-place drivers of real transforms whose complex side is kept in
// conjugate-even storage: forward (reals in, H = n_0 / 2 + 1 complex values
// per row out) and backward. Node 0 holds the real kernels, the later nodes
// complex kernels. Batches of one-dimensional transforms with unit
// distances go to the blocked batch routines; single one-dimensional
// transforms run the kernel on contiguous rows; two dimensions go to the
// two-dimensional real routine; three and more run that routine on every
// slab of dimensions 0 and 1 and the column routines along the others.
#include <cstdint>

#include "dft/compute/real_ce_routines.h"

namespace NXR_BUILD_NS::real_compute {
namespace {

template <class P>
int forward_out_of_place(dfti_descriptor* d, const void* input, void* output, int64_t count,
                         void* scratch) {
  using real = typename P::real;
  const chain_shape shape(d);
  const int rank = shape.rank;
  const int64_t n0 = shape.length[0], half = shape.half, e = P::complex_bytes;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  const node_kernel_fn kernel = d->*P::real_forward;
  // Ahead of the count test: a batch routine answers an empty batch itself.
  if (idist == 1 && odist == 1 && rank == 1 && n0 != 1)
    return P::forward_mult(d, input, output, kernel, count, scratch);
  if (rank < 1) return 0;

  const int64_t is0 = shape.input_stride[0], os0 = shape.output_stride[0];
  const int64_t* in = shape.input_stride;
  const int64_t* out = shape.output_stride;
  work_block row;  // kept for the whole call once taken
  int slab_dims[max_rank];
  int64_t slab_limit[max_rank];
  int slab_count = 0;
  for (int k = 2; k < rank; ++k) {
    slab_dims[slab_count] = k;
    slab_limit[slab_count++] = shape.length[k];
  }

  for (int64_t t = 0; t < count; ++t) {
    const real* source = static_cast<const real*>(at(input, t * idist, sizeof(real)));
    void* destination = at(output, t * odist, e);
    int status = 0;
    if (rank == 1 && os0 == 1) {
      if (is0 == 1) {
        status = kernel(const_cast<real*>(source), destination, d, scratch);
      } else {
        // The output row is the work row: the reals go to its start.
        P::gather_real(n0, static_cast<real*>(destination), source, is0);
        status = kernel(destination, destination, d, scratch);
      }
    } else if (rank == 1) {
      if (!row.held() && !row.take(half, e)) return DFTI_STATUS_OUT_OF_MEMORY;
      P::gather_real(n0, static_cast<real*>(row.get()), source, is0);
      status = kernel(row.get(), row.get(), d, scratch);
      if (status == 0) P::scatter_complex(half, row.get(), destination, os0);
    } else if (rank == 2) {
      status = P::forward_2d(source, destination, &d->input_stride, &d->next->input_stride,
                             &d->output_stride, &d->next->output_stride, d, scratch);
    } else {
      status = for_each_position(slab_count, slab_dims, slab_limit, in, out,
                                 [&](int64_t a, int64_t b) {
                                   return P::forward_2d(source + a, at(destination, b, e), &in[0],
                                                        &in[1], &out[0], &out[1], d, scratch);
                                 });
      for (int k = 2; k < rank && status == 0; ++k) {
        if (shape.length[k] == 1) continue;
        dfti_descriptor* node = shape.node[k];
        const node_kernel_fn column = node->*P::complex_forward;
        int dims[max_rank];
        int64_t limit[max_rank];
        int n = 0;
        for (int j = 1; j < rank; ++j) {
          if (j == k) continue;
          dims[n] = j;
          limit[n++] = shape.length[j];
        }
        status = for_each_position(n, dims, limit, out, out, [&](int64_t a, int64_t) {
          return P::copy(at(destination, a, e), out[k], column, node, half, os0, P::log2_block,
                         scratch);
        });
      }
    }
    if (status != 0) return status;
  }
  return 0;
}

template <class P>
int backward_out_of_place(dfti_descriptor* d, const void* input, void* output, int64_t count,
                          void* scratch) {
  using real = typename P::real;
  const chain_shape shape(d);
  const int rank = shape.rank;
  const int64_t n0 = shape.length[0], half = shape.half, e = P::complex_bytes;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  const node_kernel_fn kernel = d->*P::real_backward;
  if (idist == 1 && odist == 1 && rank == 1 && n0 != 1)
    return P::backward_mult(d, input, output, kernel, count, scratch);
  if (rank < 1) return 0;

  const int64_t is0 = shape.input_stride[0], os0 = shape.output_stride[0];
  const int64_t* in = shape.input_stride;
  const int64_t* out = shape.output_stride;
  const bool in_place = d->placement == DFTI_VAL_INPLACE;
  // Three dimensions: the work array of the column pass, the output itself
  // (addressed with the input strides) in the standard in-place layout.
  const int64_t* work_strides = in_place ? in : shape.dense;
  work_block work;

  for (int64_t t = 0; t < count; ++t) {
    const void* source = at(input, t * idist, e);
    real* destination = static_cast<real*>(at(output, t * odist, sizeof(real)));
    int status = 0;
    if (rank == 1 && is0 == 1 && os0 == 1) {
      status = kernel(const_cast<void*>(source), destination, d, scratch);
    } else if (rank == 1) {
      work_block row;  // one transform's row
      if (!row.take(half, e)) return DFTI_STATUS_OUT_OF_MEMORY;
      P::gather_complex(half, row.get(), source, is0);
      if (os0 == 1) {
        status = kernel(row.get(), destination, d, scratch);
      } else {
        status = kernel(row.get(), row.get(), d, scratch);
        if (status == 0) P::scatter_real(n0, static_cast<real*>(row.get()), destination, os0);
      }
    } else if (rank == 2) {
      status = P::backward_2d(source, destination, &d->input_stride, &d->next->input_stride,
                              &d->output_stride, &d->next->output_stride, d, scratch);
    } else if (rank == 3) {
      void* w = destination;
      if (!in_place) {
        if (!work.held() && !work.take(shape.dense_product(), e))
          return DFTI_STATUS_OUT_OF_MEMORY;
        w = work.get();
      }
      dfti_descriptor* node = shape.node[2];
      const node_kernel_fn column = node->*P::complex_backward;
      for (int64_t i1 = 0; i1 < shape.length[1] && status == 0; ++i1)
        status = P::dense_copy(at(source, i1 * in[1], e), at(w, i1 * work_strides[1], e), in[2],
                               work_strides[2], column, node, half, is0, P::log2_block, scratch);
      for (int64_t i2 = 0; i2 < shape.length[2] && status == 0; ++i2)
        status = P::backward_2d(at(w, i2 * work_strides[2], e), destination + i2 * out[2],
                                &work_strides[0], &work_strides[1], &out[0], &out[1], d, scratch);
    } else {
      // The first column pass reads the caller's layout; the later ones
      // read the dense work array through a chain copy that says so.
      work_block dense;
      if (!dense.take(shape.dense_product(), e)) return DFTI_STATUS_OUT_OF_MEMORY;
      void* w = dense.get();
      chain_copy copy(shape);
      copy.set_input_strides(shape, shape.dense);
      copy.set_apart(shape);
      const int64_t m = rank - 1;
      dfti_descriptor* last = shape.node[m];
      status = P::backward_column(source, w, &shape.length[m - 1], &m, last->*P::complex_backward,
                                  d, last, scratch);
      for (int64_t k = 2; k < m && status == 0; ++k)
        status = P::backward_column(w, w, &shape.length[m], &k,
                                    shape.node[k]->*P::complex_backward, &copy.node[0],
                                    shape.node[k], scratch);
      if (status == 0)
        status = P::backward_slab(w, destination, &shape.length[m], &copy.node[0], last, scratch);
    }
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS::real_compute

using NXR_BUILD_NS::real_compute::double_real;
using NXR_BUILD_NS::real_compute::single_real;
namespace drivers = NXR_BUILD_NS::real_compute;

extern "C" {

int NXR_DFT(xdzforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  return drivers::forward_out_of_place<double_real>(d, in, out, count, scratch);
}

int NXR_DFT(xscforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  return drivers::forward_out_of_place<single_real>(d, in, out, count, scratch);
}

int NXR_DFT(xzdbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                             void* scratch) {
  return drivers::backward_out_of_place<double_real>(d, in, out, count, scratch);
}

int NXR_DFT(xcsbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                             void* scratch) {
  return drivers::backward_out_of_place<single_real>(d, in, out, count, scratch);
}

}  // extern "C"
