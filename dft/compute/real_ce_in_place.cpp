// In-place drivers of real transforms in conjugate-even storage: the real
// and complex sides share one array, each side reached through its own
// view (the input and output pointers, moved by their own offsets). The
// standard layout (unit dimension-0 strides, every later real stride and
// the real distance twice the complex ones) is safe for the out-of-place
// driver and goes there. A layout in which a transform could overwrite
// input that a later one has not read yet is staged: every input is copied
// out before the first transform writes anything. Any other layout runs
// transform by transform through work memory of its own, each transform
// reading all of its input before it writes.
#include <cstdint>

#include "dft/compute/real_ce_routines.h"

namespace NXR_BUILD_NS::real_compute {
namespace {

// The address of element `elements` of a side whose elements have `bytes`
// bytes, compared as an unsigned address.
uintptr_t address(const void* base, int64_t elements, int64_t bytes) {
  return reinterpret_cast<uintptr_t>(base) + uintptr_t(elements * bytes);
}

// Lowest and highest byte that one transform touches on a side: points
// per dimension and strides in elements of `bytes` bytes.
struct byte_span {
  uintptr_t low;
  uintptr_t high;
};
byte_span span_of(const void* base, int rank, const int64_t* points, const int64_t* strides,
                  int64_t bytes) {
  int64_t low = 0, high = 0;
  for (int k = 0; k < rank; ++k) {
    const int64_t reach = (points[k] - 1) * strides[k];
    if (reach < 0) low += reach;
    else high += reach;
  }
  return {address(base, low, bytes), address(base, high, bytes) + uintptr_t(bytes - 1)};
}

// Whether the first output could reach up to the second input. When the inputs
// advance at least as fast as the outputs (in bytes), no output of a
// transform then reaches the input of a later one, so the transforms can
// run one by one; the address rules alone do not see a transform whose
// output runs past the start of the next input.
bool output_reaches_next_input(const chain_shape& shape, const void* input, int64_t in_bytes,
                               int64_t input_distance, const void* output, int64_t out_bytes,
                               bool forward, int64_t count) {
  if (count < 2) return false;
  int64_t real_points[max_rank], complex_points[max_rank];
  for (int k = 0; k < shape.rank; ++k) real_points[k] = complex_points[k] = shape.length[k];
  complex_points[0] = shape.half;
  const byte_span out = span_of(output, shape.rank, forward ? complex_points : real_points,
                                shape.output_stride, out_bytes);
  const byte_span next_in = span_of(at(input, input_distance, in_bytes), shape.rank,
                                    forward ? real_points : complex_points, shape.input_stride,
                                    in_bytes);
  return next_in.low <= out.high;
}

// Copies the n_0 points of every row of one transform from a strided side
// into rows at destination strides, through the gather of the side.
template <class Gather>
void copy_rows(const chain_shape& shape, const int64_t* source_strides,
               const int64_t* destination_strides, int64_t points, Gather gather) {
  int dims[max_rank];
  int64_t limit[max_rank];
  int count = 0;
  for (int k = 1; k < shape.rank; ++k) {
    dims[count] = k;
    limit[count++] = shape.length[k];
  }
  for_each_position(count, dims, limit, source_strides, destination_strides,
                    [&](int64_t a, int64_t b) {
                      gather(points, a, b);
                      return 0;
                    });
}

template <class P>
int forward_staged(dfti_descriptor* d, const void* input, void* output, int64_t count,
                   void* scratch) {
  using real = typename P::real;
  const chain_shape shape(d);
  const int rank = shape.rank;
  const int64_t n0 = shape.length[0], half = shape.half, e = P::complex_bytes;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  // Staging rows hold 2H reals, like the rows of the standard layout.
  int64_t staged[max_rank];
  staged[0] = 1;
  if (rank > 1) staged[1] = 2 * half;
  for (int k = 2; k < rank; ++k) staged[k] = staged[k - 1] * shape.length[k - 1];
  const int64_t per_transform = staged[rank - 1] * (rank > 1 ? shape.length[rank - 1] : 2 * half);
  chain_copy copy(shape);
  copy.set_input_strides(shape, staged);

  work_block staging;
  if (count > std::numeric_limits<int64_t>::max() / per_transform ||
      !staging.take(count * per_transform, int64_t(sizeof(real))))
    return DFTI_STATUS_OUT_OF_MEMORY;
  real* const base = static_cast<real*>(staging.get());
  const int64_t is0 = shape.input_stride[0];
  for (int64_t t = 0; t < count; ++t) {
    const real* source = static_cast<const real*>(at(input, t * idist, sizeof(real)));
    real* target = base + t * per_transform;
    copy_rows(shape, shape.input_stride, staged, n0, [&](int64_t n, int64_t a, int64_t b) {
      P::gather_real(n, target + b, source + a, is0);
    });
  }

  const int64_t* out = shape.output_stride;
  const int64_t os0 = out[0];
  const node_kernel_fn kernel = d->*P::real_forward;
  for (int64_t t = 0; t < count; ++t) {
    real* staged_t = base + t * per_transform;
    void* destination = at(output, t * odist, e);
    int status = 0;
    if (rank == 1) {
      status = kernel(staged_t, staged_t, d, scratch);
      if (status == 0) P::scatter_complex(half, staged_t, destination, os0);
    } else if (rank == 2) {
      status = P::forward_2d(staged_t, destination, &staged[0], &staged[1], &out[0], &out[1], d,
                             scratch);
    } else if (rank == 3) {
      for (int64_t i2 = 0; i2 < shape.length[2] && status == 0; ++i2)
        status = P::forward_2d(staged_t + i2 * staged[2], at(destination, i2 * out[2], e),
                               &staged[0], &staged[1], &out[0], &out[1], d, scratch);
      dfti_descriptor* node = shape.node[2];
      for (int64_t i1 = 0; i1 < shape.length[1] && status == 0; ++i1)
        status = P::copy(at(destination, i1 * out[1], e), out[2], node->*P::complex_forward, node,
                         half, os0, P::log2_block, scratch);
    } else {
      const int64_t last = rank - 1;
      status = P::forward_slab(staged_t, destination, &shape.length[last], kernel,
                               shape.node[1]->*P::complex_forward, &copy.node[0], scratch);
      for (int64_t k = 2; k < rank && status == 0; ++k) {
        const int64_t* outer = k == last ? &shape.length[last - 1] : &shape.length[last];
        status = P::forward_column(destination, outer, &k, d, shape.node[k]->*P::complex_forward,
                                   shape.node[k], scratch);
      }
    }
    if (status != 0) return status;
  }
  return 0;
}

template <class P>
int forward_in_place(dfti_descriptor* d, void* input, void* output, int64_t count,
                     void* scratch) {
  using real = typename P::real;
  if (count < 1) return 0;
  const chain_shape shape(d);
  const int rank = shape.rank;
  if (rank < 1) return 0;
  const int64_t n0 = shape.length[0], half = shape.half, e = P::complex_bytes;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  const int64_t* in = shape.input_stride;
  const int64_t* out = shape.output_stride;

  // Staged when a later transform's input could be written before it is
  // read: unit distances of one-dimensional batches, a next input that
  // starts below the next output, or inputs that advance more slowly than
  // the outputs.
  if (((idist == 1 || odist == 1) && rank == 1) ||
      address(input, idist, sizeof(real)) < address(output, odist, e) || idist < 2 * odist ||
      output_reaches_next_input(shape, input, sizeof(real), idist, output, e, true, count))
    return forward_staged<P>(d, input, output, count, scratch);

  bool standard = input == output && in[0] == 1 && out[0] == 1 && idist == 2 * odist;
  for (int k = 1; k < rank; ++k) standard = standard && in[k] == 2 * out[k];
  if (standard) return P::forward_out(d, input, output, long(count), scratch);

  const node_kernel_fn kernel = d->*P::real_forward;
  work_block work;
  if (rank == 1 && !work.take(half, e)) return DFTI_STATUS_OUT_OF_MEMORY;
  if (rank == 2 && !work.take(half * shape.length[1], e)) return DFTI_STATUS_OUT_OF_MEMORY;
  if (rank == 3 && !work.take(shape.dense_product(), e)) return DFTI_STATUS_OUT_OF_MEMORY;
  const int64_t* dense = shape.dense;
  for (int64_t t = 0; t < count; ++t) {
    const real* source = static_cast<const real*>(at(input, t * idist, sizeof(real)));
    void* destination = at(output, t * odist, e);
    int status = 0;
    if (rank == 1) {
      P::gather_real(n0, static_cast<real*>(work.get()), source, in[0]);
      status = kernel(work.get(), work.get(), d, scratch);
      if (status == 0) P::scatter_complex(half, work.get(), destination, out[0]);
    } else if (rank == 2) {
      status = P::forward_2d_tmp(source, destination, &in[0], &in[1], &out[0], &out[1],
                                 work.get(), d, scratch);
    } else if (rank == 3) {
      void* w = work.get();
      for (int64_t i2 = 0; i2 < shape.length[2] && status == 0; ++i2)
        status = P::forward_2d(source + i2 * in[2], at(w, i2 * dense[2], e), &in[0], &in[1],
                               &dense[0], &dense[1], d, scratch);
      dfti_descriptor* node = shape.node[2];
      for (int64_t i1 = 0; i1 < shape.length[1] && status == 0; ++i1)
        status = P::out_copy(at(w, i1 * half, e), dense[2], at(destination, i1 * out[1], e),
                             out[2], node->*P::complex_forward, node, half, 1, out[0],
                             P::log2_block, scratch);
    } else {
      status = P::forward_out(d, source, destination, 1, scratch);
    }
    if (status != 0) return status;
  }
  return 0;
}

template <class P>
int backward_staged(dfti_descriptor* d, const void* input, void* output, int64_t count,
                    void* scratch) {
  using real = typename P::real;
  const chain_shape shape(d);
  const int rank = shape.rank;
  const int64_t n0 = shape.length[0], half = shape.half, e = P::complex_bytes;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  const int64_t* dense = shape.dense;
  const int64_t per_transform = shape.dense_product();
  chain_copy copy(shape);
  copy.set_input_strides(shape, dense);
  copy.set_apart(shape);
  dfti_descriptor* const apart = &copy.node[0];

  work_block staging;
  if (count > std::numeric_limits<int64_t>::max() / per_transform ||
      !staging.take(count * per_transform, e))
    return DFTI_STATUS_OUT_OF_MEMORY;
  void* const base = staging.get();
  const int64_t is0 = shape.input_stride[0];
  for (int64_t t = 0; t < count; ++t) {
    const void* source = at(input, t * idist, e);
    void* target = at(base, t * per_transform, e);
    copy_rows(shape, shape.input_stride, dense, half, [&](int64_t n, int64_t a, int64_t b) {
      P::gather_complex(n, at(target, b, e), at(source, a, e), is0);
    });
  }

  const int64_t* out = shape.output_stride;
  const node_kernel_fn kernel = d->*P::real_backward;
  for (int64_t t = 0; t < count; ++t) {
    void* staged_t = at(base, t * per_transform, e);
    real* destination = static_cast<real*>(at(output, t * odist, sizeof(real)));
    int status = 0;
    if (rank == 1) {
      status = kernel(staged_t, staged_t, d, scratch);
      if (status == 0) P::scatter_real(n0, static_cast<real*>(staged_t), destination, out[0]);
    } else if (rank == 2) {
      status = P::backward_2d(staged_t, destination, &dense[0], &dense[1], &out[0], &out[1],
                              apart, scratch);
    } else if (rank == 3) {
      dfti_descriptor* node = shape.node[2];
      for (int64_t i1 = 0; i1 < shape.length[1] && status == 0; ++i1)
        status = P::copy(at(staged_t, i1 * half, e), dense[2], node->*P::complex_backward, node,
                         half, 1, P::log2_block, scratch);
      for (int64_t i2 = 0; i2 < shape.length[2] && status == 0; ++i2)
        status = P::backward_2d(at(staged_t, i2 * dense[2], e), destination + i2 * out[2],
                                &dense[0], &dense[1], &out[0], &out[1], apart, scratch);
    } else {
      const int64_t m = rank - 1;
      dfti_descriptor* last = shape.node[m];
      status = P::backward_column(staged_t, staged_t, &shape.length[m - 1], &m,
                                  last->*P::complex_backward, apart, last, scratch);
      for (int64_t k = 2; k < m && status == 0; ++k)
        status = P::backward_column(staged_t, staged_t, &shape.length[m], &k,
                                    shape.node[k]->*P::complex_backward, apart, shape.node[k],
                                    scratch);
      if (status == 0)
        status = P::backward_slab(staged_t, destination, &shape.length[m], apart, last, scratch);
    }
    if (status != 0) return status;
  }
  return 0;
}

template <class P>
int backward_in_place(dfti_descriptor* d, void* input, void* output, int64_t count,
                      void* scratch) {
  using real = typename P::real;
  if (count < 1) return 0;
  const chain_shape shape(d);
  const int rank = shape.rank;
  if (rank < 1) return 0;
  const int64_t n0 = shape.length[0], half = shape.half, e = P::complex_bytes;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  const int64_t* in = shape.input_stride;
  const int64_t* out = shape.output_stride;

  if (idist == 1 || odist == 1 ||
      address(input, idist, e) < address(output, odist, sizeof(real)) || 2 * idist < odist ||
      output_reaches_next_input(shape, input, e, idist, output, sizeof(real), false, count))
    return backward_staged<P>(d, input, output, count, scratch);

  bool standard = input == output && in[0] == 1 && out[0] == 1 && odist == 2 * idist;
  for (int k = 1; k < rank; ++k) standard = standard && out[k] == 2 * in[k];
  if (standard) return P::backward_out(d, input, output, long(count), scratch);

  const node_kernel_fn kernel = d->*P::real_backward;
  const int64_t* dense = shape.dense;
  chain_copy copy(shape);
  copy.set_apart(shape);
  dfti_descriptor* const apart = &copy.node[0];
  work_block work;
  if (rank == 1 && !work.take(half, e)) return DFTI_STATUS_OUT_OF_MEMORY;
  if (rank == 2 && !work.take(half * shape.length[1], e)) return DFTI_STATUS_OUT_OF_MEMORY;
  if (rank == 3 && !work.take(shape.dense_product(), e)) return DFTI_STATUS_OUT_OF_MEMORY;
  for (int64_t t = 0; t < count; ++t) {
    const void* source = at(input, t * idist, e);
    real* destination = static_cast<real*>(at(output, t * odist, sizeof(real)));
    void* w = work.get();
    int status = 0;
    if (rank == 1) {
      P::gather_complex(half, w, source, in[0]);
      // In place a backward kernel may scale the two values after its N
      // results: they lie in the work row, not past the caller's output.
      status = kernel(w, w, d, scratch);
      if (status == 0) P::scatter_real(n0, static_cast<real*>(w), destination, out[0]);
    } else if (rank == 2) {
      copy_rows(shape, in, dense, half, [&](int64_t n, int64_t a, int64_t b) {
        P::gather_complex(n, at(w, b, e), at(source, a, e), in[0]);
      });
      status =
          P::backward_2d(w, destination, &dense[0], &dense[1], &out[0], &out[1], apart, scratch);
    } else if (rank == 3) {
      dfti_descriptor* node = shape.node[2];
      for (int64_t i1 = 0; i1 < shape.length[1] && status == 0; ++i1)
        status = P::out_copy(at(source, i1 * in[1], e), in[2], at(w, i1 * half, e), dense[2],
                             node->*P::complex_backward, node, half, in[0], 1, P::log2_block,
                             scratch);
      for (int64_t i2 = 0; i2 < shape.length[2] && status == 0; ++i2)
        status = P::backward_2d(at(w, i2 * dense[2], e), destination + i2 * out[2], &dense[0],
                                &dense[1], &out[0], &out[1], apart, scratch);
    } else {
      status = P::backward_out(d, source, destination, 1, scratch);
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

int NXR_DFT(xdzforward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  return drivers::forward_in_place<double_real>(d, in, out, count, scratch);
}

int NXR_DFT(xscforward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  return drivers::forward_in_place<single_real>(d, in, out, count, scratch);
}

int NXR_DFT(xzdbackward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  return drivers::backward_in_place<double_real>(d, in, out, count, scratch);
}

int NXR_DFT(xcsbackward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch) {
  return drivers::backward_in_place<single_real>(d, in, out, count, scratch);
}

}  // extern "C"
