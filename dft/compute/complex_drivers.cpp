// Complex transform-loop drivers of this build. A node kernel transforms one
// contiguous vector; the drivers do the rest: they walk the transforms of a
// call with their distances, bring strided vectors into contiguous work
// memory and back, handle split real and imaginary arrays, and hand batches
// of unit distance, two-dimensional transforms and higher ranks to the
// batch routines, the two-dimensional routines and the multi-dimensional
// passes. Scaling belongs to the kernels.
#include <cstdint>

#include "dft/compute/batch.h"
#include "dft/compute/complex_routines.h"
#include "dft/compute/compute.h"
#include "dft/compute/row_transform.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"
#include "service/memory.h"
#include "service/service.h"

namespace NXR_BUILD_NS::complex_compute {

const precision_routines double_complex = {
    false,
    16,
    4,
    &dfti_descriptor::kernel_z_forward,
    &dfti_descriptor::kernel_z_backward,
    NXR_DFT(gather_z_z),
    NXR_DFT(scatter_z_z),
    NXR_DFT(xzdft_mult),
    NXR_DFT(xzdft_out_mult),
    NXR_DFT(xzdft1d_copy),
    NXR_DFT(xzdft1d_out_copy),
    NXR_DFT(xzdft2d),
    NXR_DFT(xzdft2d_out),
};

const precision_routines single_complex = {
    true,
    8,
    8,
    &dfti_descriptor::kernel_c_forward,
    &dfti_descriptor::kernel_c_backward,
    NXR_DFT(gather_c_c),
    NXR_DFT(scatter_c_c),
    NXR_DFT(xcdft_mult),
    NXR_DFT(xcdft_out_mult),
    NXR_DFT(xcdft1d_copy),
    NXR_DFT(xcdft1d_out_copy),
    NXR_DFT(xcdft2d),
    NXR_DFT(xcdft2d_out),
};

int32_t work_alignment() { return nxr_serv_cpu_detect() == 4 ? 4096 : 256; }

namespace {

void* at(const void* pointer, int64_t elements, int64_t bytes) {
  return const_cast<char*>(static_cast<const char*>(pointer)) + elements * bytes;
}

// Transforms of unit stride, each taken where it lies (in place when the
// sides are one array). The row transform passes by the node adaptor and
// the bound route's layers where it can: at 64 points they were 5 to 9 %
// of a transform's instructions, run once per transform.
template <class S>
int unit_stride_rows(node_kernel_fn kernel, dfti_descriptor* d, const void* input, void* output,
                     int64_t count, int64_t idist, int64_t odist, void* scratch) {
  const batch::RowTransform<S, batch::row_kind::complex> transform(kernel, d, scratch);
  const S* source = static_cast<const S*>(input);
  S* destination = static_cast<S*>(output);
  for (int64_t t = 0; t < count; ++t)
    if (const int status = transform(source + 2 * t * idist, destination + 2 * t * odist))
      return status;
  return 0;
}

int unit_stride_rows(const precision_routines& p, node_kernel_fn kernel, dfti_descriptor* d,
                     const void* input, void* output, int64_t count, int64_t idist, int64_t odist,
                     void* scratch) {
  return p.single
             ? unit_stride_rows<float>(kernel, d, input, output, count, idist, odist, scratch)
             : unit_stride_rows<double>(kernel, d, input, output, count, idist, odist, scratch);
}

// Transforms shorter than this share a gather or scatter call in the
// out-of-place path; the wider the vector unit, the more rows per call.
constexpr int64_t short_transform = 1024;
constexpr int64_t rows_per_block() {
#if NXR_BUILD_CODE == 4 || NXR_BUILD_CODE == 5
  return 4;
#elif NXR_BUILD_CODE == 6 || NXR_BUILD_CODE == 7
  return 8;
#else
  return 2;
#endif
}

// One half of split storage between a strided array and a contiguous run.
void gather_half(const precision_routines& p, int64_t n, void* run, const void* source,
                 int64_t stride) {
  if (p.single) {
    NXR_DFT(gather_s_s)
    (n, 1, static_cast<float*>(run), 0, static_cast<const float*>(source), stride, 0);
  } else {
    NXR_DFT(gather_d_d)
    (n, 1, static_cast<double*>(run), 0, static_cast<const double*>(source), stride, 0);
  }
}

void scatter_half(const precision_routines& p, int64_t n, const void* run, void* destination,
                  int64_t stride) {
  if (p.single) {
    NXR_DFT(scatter_s_s)
    (n, 1, static_cast<const float*>(run), 0, static_cast<float*>(destination), stride, 0);
  } else {
    NXR_DFT(scatter_d_d)
    (n, 1, static_cast<const double*>(run), 0, static_cast<double*>(destination), stride, 0);
  }
}

// A split work pair: one block whose halves each start on an aligned
// address, so kernels see two aligned contiguous arrays.
struct work_pair {
  void* block = nullptr;
  split_pair halves{};

  bool take(const precision_routines& p, int64_t n, int32_t alignment) {
    const int64_t bytes = n * p.element_bytes;
    block = nxr_serv_allocate(uint64_t(bytes + alignment), alignment);
    if (block == nullptr) return false;
    halves.real = block;
    halves.imaginary = at(block, (bytes / 2) / alignment + 1, alignment);
    return true;
  }
  ~work_pair() {
    if (block != nullptr) nxr_serv_deallocate(block);
  }
};

struct work_buffer {
  void* block = nullptr;
  explicit work_buffer(uint64_t bytes, int32_t alignment)
      : block(nxr_serv_allocate(bytes, alignment)) {}
  ~work_buffer() {
    if (block != nullptr) nxr_serv_deallocate(block);
  }
};

// Strided transforms into a unit output stride, gathered a block at a
// time into the output, which is then each row's place in place.
template <class S>
int gathered_rows(const precision_routines& p, node_kernel_fn kernel, dfti_descriptor* d,
                  const void* input, void* output, int64_t count, int64_t block, void* scratch) {
  const int64_t n = d->length, e = p.element_bytes;
  const int64_t is = d->input_stride, idist = d->input_distance, odist = d->output_distance;
  const batch::RowTransform<S, batch::row_kind::complex> transform(kernel, d, scratch);
  for (int64_t t0 = 0; t0 < count; t0 += block) {
    const int64_t rows = count - t0 < block ? count - t0 : block;
    p.gather(n, rows, at(output, t0 * odist, e), odist, at(input, t0 * idist, e), is, idist);
    for (int64_t t = t0; t < t0 + rows; ++t)
      if (const int status = transform(static_cast<S*>(at(output, t * odist, e)))) return status;
  }
  return 0;
}

// Strided transforms in place, one at a time through one work row: a
// row taken from the allocator for every transform cost about 300
// instructions, an eighth of a 64-point double one at stride 2. The row is
// scattered back whatever the kernel answered, as before.
template <class S>
int strided_in_place(const precision_routines& p, node_kernel_fn kernel, dfti_descriptor* d,
                     void* data, int64_t count, int64_t stride, int64_t dist, void* scratch) {
  if (count <= 0) return 0;
  const int64_t n = d->length;
  work_buffer buffer(uint64_t(n * p.element_bytes), work_alignment());
  if (buffer.block == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
  S* row = static_cast<S*>(buffer.block);
  const batch::RowTransform<S, batch::row_kind::complex> transform(kernel, d, scratch);
  for (int64_t t = 0; t < count; ++t) {
    void* vector = at(data, t * dist, p.element_bytes);
    p.gather(n, 1, row, 0, vector, stride, 0);
    const int status = transform(row);
    p.scatter(n, 1, row, 0, vector, stride, 0);
    if (status != 0) return status;
  }
  return 0;
}

split_pair pair_at(const split_pair& base, int64_t offset, int64_t real_bytes) {
  return {at(base.real, offset, real_bytes), at(base.imaginary, offset, real_bytes)};
}

int split_in_place(const precision_routines& p, dfti_descriptor* d, void* data, int64_t count,
                   node_kernel_fn kernel, void* scratch) {
  const int64_t n = d->length, stride = d->input_stride, dist = d->input_distance;
  const int64_t real_bytes = p.element_bytes / 2;
  const split_pair base = *static_cast<split_pair*>(data);
  if (stride == 1) {
    for (int64_t t = 0; t < count; ++t) {
      split_pair vector = pair_at(base, t * dist, real_bytes);
      const int status = kernel(&vector, &vector, d, scratch);
      if (status != 0) return status;
    }
    return 0;
  }
  work_pair work;
  if (!work.take(p, n, work_alignment())) return DFTI_STATUS_OUT_OF_MEMORY;
  for (int64_t t = 0; t < count; ++t) {
    const split_pair vector = pair_at(base, t * dist, real_bytes);
    gather_half(p, n, work.halves.real, vector.real, stride);
    gather_half(p, n, work.halves.imaginary, vector.imaginary, stride);
    const int status = kernel(&work.halves, &work.halves, d, scratch);
    // The vector goes back whatever the kernel answered.
    scatter_half(p, n, work.halves.real, vector.real, stride);
    scatter_half(p, n, work.halves.imaginary, vector.imaginary, stride);
    if (status != 0) return status;
  }
  return 0;
}

int split_out_of_place(const precision_routines& p, dfti_descriptor* d, const void* input,
                       void* output, int64_t count, node_kernel_fn kernel, void* scratch) {
  const int64_t n = d->length;
  const int64_t is = d->input_stride, os = d->output_stride;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  const int64_t real_bytes = p.element_bytes / 2;
  const split_pair in = *static_cast<const split_pair*>(input);
  const split_pair out = *static_cast<const split_pair*>(output);
  work_pair work;
  if (os != 1 && count > 0 && !work.take(p, n, work_alignment())) {
    return DFTI_STATUS_OUT_OF_MEMORY;
  }
  for (int64_t t = 0; t < count; ++t) {
    split_pair source = pair_at(in, t * idist, real_bytes);
    split_pair destination = pair_at(out, t * odist, real_bytes);
    int status;
    if (os != 1) {
      gather_half(p, n, work.halves.real, source.real, is);
      gather_half(p, n, work.halves.imaginary, source.imaginary, is);
      status = kernel(&work.halves, &work.halves, d, scratch);
      if (status == 0) {
        scatter_half(p, n, work.halves.real, destination.real, os);
        scatter_half(p, n, work.halves.imaginary, destination.imaginary, os);
      }
    } else if (is == 1) {
      status = kernel(&source, &destination, d, scratch);
    } else {
      gather_half(p, n, destination.real, source.real, is);
      gather_half(p, n, destination.imaginary, source.imaginary, is);
      status = kernel(&destination, &destination, d, scratch);
    }
    if (status != 0) return status;
  }
  return 0;
}

// One-dimensional transforms of any layout, out of place.
int one_dim_out_of_place(const precision_routines& p, dfti_descriptor* d, const void* input,
                         void* output, int64_t count, node_kernel_fn kernel, void* scratch) {
  const int64_t n = d->length, e = p.element_bytes;
  const int64_t is = d->input_stride, os = d->output_stride;
  const int64_t idist = d->input_distance, odist = d->output_distance;
  const int64_t block = n < short_transform ? rows_per_block() : 1;

  if (os == 1 && is == 1 && d->ordering != DFTI_VAL_BACKWARD_SCRAMBLED)
    return unit_stride_rows(p, kernel, d, input, output, count, idist, odist, scratch);
  if (os == 1) {
    // Unit output stride: the output itself is the work row.
    return p.single ? gathered_rows<float>(p, kernel, d, input, output, count, block, scratch)
                    : gathered_rows<double>(p, kernel, d, input, output, count, block, scratch);
  }
  if ((d->option_flags & dfti_option_destroy_input) != 0 && is == 1) {
    // The caller lets the input be overwritten: transform there, then
    // scatter; a failing block is not written to the output.
    for (int64_t t0 = 0; t0 < count; t0 += block) {
      const int64_t rows = count - t0 < block ? count - t0 : block;
      for (int64_t t = t0; t < t0 + rows; ++t) {
        void* row = at(input, t * idist, e);
        const int status = kernel(row, row, d, scratch);
        if (status != 0) return status;
      }
      p.scatter(n, rows, at(input, t0 * idist, e), idist, at(output, t0 * odist, e), os, odist);
    }
    return 0;
  }
  const int32_t log2_block = block == 8 ? 3 : block == 4 ? 2 : block == 2 ? 1 : 0;
  return p.out_copy(input, is, output, os, kernel, d, count, idist, odist, log2_block, scratch);
}

// log2 of the block the batch routines choose for a batch in a node's own
// layout, for the column pass that runs in place on the output with the
// output layout passed explicitly.
int32_t batch_block(const precision_routines& p, int64_t count, int64_t n) {
#if NXR_BUILD_CODE == 0 || NXR_BUILD_CODE == 2 || NXR_BUILD_CODE == 3
  if (!p.single) return count > 16384 || n > 32 ? 3 : 2;
  if (count < 64) return 3;
  return count > 32768 || n > 32 ? 4 : 3;
#else
  (void)count;
  (void)n;
  return p.single ? 4 : 3;
#endif
}

}  // namespace

int drive_in_place(const precision_routines& p, dfti_descriptor* d, void* data, int64_t count,
                   bool forward, void* scratch) {
  const node_kernel_fn kernel = kernel_of(p, d, forward);
  const int64_t n = d->length, e = p.element_bytes, rank = d->committed_rank;
  if (d->complex_storage == DFTI_VAL_REAL_REAL) {
    if (rank != 1) return DFTI_STATUS_NOT_IMPLEMENTED;
    return split_in_place(p, d, data, count, kernel, scratch);
  }
  const int64_t stride = d->input_stride, dist = d->input_distance;
  dfti_descriptor* next = d->next;
  if (dist == 1 && n != 1 && rank <= 2) {
    if (rank == 1) return p.mult(d, data, kernel, count, scratch);
    for (int64_t j = 0; j < next->length; ++j) {
      const int status = p.mult(d, at(data, j * next->input_stride, e), kernel, count, scratch);
      if (status != 0) return status;
    }
    const node_kernel_fn column_kernel = kernel_of(p, next, forward);
    for (int64_t i = 0; i < n; ++i) {
      const int status = p.mult(next, at(data, i * stride, e), column_kernel, count, scratch);
      if (status != 0) return status;
    }
    return 0;
  }
  if (rank == 1 && stride == 1)
    return unit_stride_rows(p, kernel, d, data, data, count, dist, dist, scratch);
  if (rank == 1)
    return p.single ? strided_in_place<float>(p, kernel, d, data, count, stride, dist, scratch)
                    : strided_in_place<double>(p, kernel, d, data, count, stride, dist, scratch);
  for (int64_t t = 0; t < count; ++t) {
    void* vector = at(data, t * dist, e);
    int status;
    if (rank == 2) {
      status = p.two_dim(vector, &d->input_stride, &next->input_stride, kernel,
                         kernel_of(p, next, forward), d, scratch);
    } else {
      status = multidim_in_place(p, d, vector, forward, scratch);
    }
    if (status != 0) return status;
  }
  return 0;
}

int drive_out_of_place(const precision_routines& p, dfti_descriptor* d, const void* input,
                       void* output, int64_t count, bool forward, void* scratch) {
  const node_kernel_fn kernel = kernel_of(p, d, forward);
  const int64_t n = d->length, e = p.element_bytes, rank = d->committed_rank;
  if (d->complex_storage == DFTI_VAL_REAL_REAL) {
    if (rank != 1) return DFTI_STATUS_NOT_IMPLEMENTED;
    return split_out_of_place(p, d, input, output, count, kernel, scratch);
  }
  const int64_t idist = d->input_distance, odist = d->output_distance;
  dfti_descriptor* next = d->next;
  if (idist == 1 && odist == 1 && n != 1 && rank <= 2) {
    if (rank == 1) return p.out_mult(d, input, output, kernel, count, scratch);
    for (int64_t j = 0; j < next->length; ++j) {
      const int status = p.out_mult(d, at(input, j * next->input_stride, e),
                                    at(output, j * next->output_stride, e), kernel, count, scratch);
      if (status != 0) return status;
    }
    // Dimension 1 in place on the output, whose layout is the output one.
    const node_kernel_fn column_kernel = kernel_of(p, next, forward);
    const int32_t log2_block = batch_block(p, count, next->length);
    for (int64_t i = 0; i < n; ++i) {
      const int status = p.copy(at(output, i * d->output_stride, e), next->output_stride,
                                column_kernel, next, count, odist, log2_block, scratch);
      if (status != 0) return status;
    }
    return 0;
  }
  if (rank == 1) return one_dim_out_of_place(p, d, input, output, count, kernel, scratch);
  for (int64_t t = 0; t < count; ++t) {
    const void* source = at(input, t * idist, e);
    void* destination = at(output, t * odist, e);
    const int status =
        rank == 2 ? p.two_dim_out(source, destination, &d->input_stride, &next->input_stride,
                                  &d->output_stride, &next->output_stride, kernel,
                                  kernel_of(p, next, forward), d, scratch)
                  : multidim_out_of_place(p, d, source, destination, forward, scratch);
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace NXR_BUILD_NS::complex_compute

using NXR_BUILD_NS::complex_compute::double_complex;
using NXR_BUILD_NS::complex_compute::drive_in_place;
using NXR_BUILD_NS::complex_compute::drive_out_of_place;
using NXR_BUILD_NS::complex_compute::single_complex;

extern "C" {

int NXR_DFT(xzforward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place(double_complex, d, data, count, true, scratch);
}
int NXR_DFT(xzbackward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place(double_complex, d, data, count, false, scratch);
}
int NXR_DFT(xzforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  return drive_out_of_place(double_complex, d, in, out, count, true, scratch);
}
int NXR_DFT(xzbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  return drive_out_of_place(double_complex, d, in, out, count, false, scratch);
}
int NXR_DFT(xcforward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place(single_complex, d, data, count, true, scratch);
}
int NXR_DFT(xcbackward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place(single_complex, d, data, count, false, scratch);
}
int NXR_DFT(xcforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  return drive_out_of_place(single_complex, d, in, out, count, true, scratch);
}
int NXR_DFT(xcbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  return drive_out_of_place(single_complex, d, in, out, count, false, scratch);
}

}  // extern "C"
