// Complex transforms of three to seven dimensions, one transform of a batch
// at a time: the first two dimensions together, slice by slice, with the
// two-dimensional routine; then every further dimension with the blocked
// column routine at every position of the others. Leading dimensions that
// lie densely in memory are merged so that one column call covers all of
// their columns.
#include <cstdint>

#include "dft/compute/complex_routines.h"

namespace NXR_BUILD_NS::complex_compute {
namespace {

constexpr int max_rank = 7;

// The sse-class builds tune the column block by the shape; the others fix it.
constexpr bool shape_tuned_block() {
#if NXR_BUILD_CODE == 0 || NXR_BUILD_CODE == 2 || NXR_BUILD_CODE == 3
  return true;
#else
  return false;
#endif
}

int32_t rule_double(int64_t n1, int64_t n2, int64_t merged) {
  if (n1 > 32) return 3;
  if (n2 <= 32) return merged >= 4096 ? 2 : 3;
  return merged > 16 || n1 > 16 || n2 <= 2048 ? 3 : 2;
}

int32_t rule_single(int64_t n1, int64_t n2, int64_t merged) {
  if (n1 > 32) return 4;
  if (n2 <= 32) return merged <= 128 ? 3 : 4;
  return merged > 16 || n1 > 16 || n2 <= 8192 ? 4 : 3;
}

// log2 of the number of columns the column routine gathers per block.
int32_t column_block(bool single, bool in_place, bool forward, int64_t a0, int64_t n1, int64_t n2,
                     int64_t merged) {
  const bool unit = a0 == 1;
  if (!single) {
    if (!in_place) return 3;
    if (forward) return shape_tuned_block() && unit ? rule_double(n1, n2, merged) : 3;
    if (!unit) return 2;
    return shape_tuned_block() ? rule_double(n1, n2, merged) : 3;
  }
  if (!unit) return 3;
  if (in_place && forward && shape_tuned_block()) return rule_single(n1, n2, merged);
  return 4;
}

void* at(const void* pointer, int64_t elements, int64_t bytes) {
  return const_cast<char*>(static_cast<const char*>(pointer)) + elements * bytes;
}

// Shape of one transform: the nodes, lengths and the strides of the array
// the column passes walk (the input in place, the output otherwise).
struct shape {
  int rank = 0;
  dfti_descriptor* node[max_rank] = {};
  int64_t length[max_rank] = {};
  int64_t stride[max_rank] = {};
  int64_t input_stride[max_rank] = {};
  int64_t product[max_rank] = {};  // n_0 * ... * n_k
  int dense = 0;                   // dimensions 1 .. dense lie densely over dimension 0

  shape(dfti_descriptor* d, bool in_place) {
    rank = d->committed_rank;
    dfti_descriptor* walk = d;
    int64_t running = 1;
    for (int k = 0; k < rank; ++k) {
      node[k] = walk;
      length[k] = walk->length;
      input_stride[k] = walk->input_stride;
      stride[k] = in_place ? walk->input_stride : walk->output_stride;
      running *= length[k];
      product[k] = running;
      walk = walk->next;
    }
    int first_sparse = rank;
    for (int k = 0; k < rank; ++k) {
      if (stride[k] * length[k] != stride[0] * product[k]) {
        first_sparse = k;
        break;
      }
    }
    dense = first_sparse > 0 ? first_sparse - 1 : 0;
  }
};

// Slices of dimensions 0 and 1 at every position of dimensions 2 and up,
// dimension 2 fastest.
int slice_pass(const precision_routines& p, const shape& s, const void* input, void* output,
               bool in_place, bool forward, void* scratch) {
  dfti_descriptor* d = s.node[0];
  dfti_descriptor* next = s.node[1];
  const node_kernel_fn row_kernel = kernel_of(p, d, forward);
  const node_kernel_fn column_kernel = kernel_of(p, next, forward);
  int64_t index[max_rank] = {};
  int64_t in_offset = 0, out_offset = 0;
  const int64_t slices = s.product[s.rank - 1] / s.product[1];
  for (int64_t slice = 0; slice < slices; ++slice) {
    const int status =
        in_place ? p.two_dim(at(output, out_offset, p.element_bytes), &d->input_stride,
                             &next->input_stride, row_kernel, column_kernel, d, scratch)
                 : p.two_dim_out(at(input, in_offset, p.element_bytes),
                                 at(output, out_offset, p.element_bytes), &d->input_stride,
                                 &next->input_stride, &d->output_stride, &next->output_stride,
                                 row_kernel, column_kernel, d, scratch);
    if (status != 0) return status;
    for (int k = 2; k < s.rank; ++k) {
      if (++index[k] < s.length[k]) {
        in_offset += s.input_stride[k];
        out_offset += s.stride[k];
        break;
      }
      index[k] = 0;
      in_offset -= s.input_stride[k] * (s.length[k] - 1);
      out_offset -= s.stride[k] * (s.length[k] - 1);
    }
  }
  return 0;
}

// Columns of dimension dim at every position of the other dimensions, the
// merged dense block of dimensions 0 .. r taken by one call.
int column_pass(const precision_routines& p, const shape& s, int dim, void* data, bool forward,
                int32_t log2_block, void* scratch) {
  const int merged = s.dense < dim - 1 ? s.dense : dim - 1;
  const int64_t columns = s.product[merged];
  const node_kernel_fn kernel = kernel_of(p, s.node[dim], forward);
  const int64_t positions = s.product[s.rank - 1] / (s.length[dim] * columns);
  int64_t index[max_rank] = {};
  int64_t offset = 0;
  for (int64_t position = 0; position < positions; ++position) {
    if (s.length[dim] != 1) {
      const int status = p.copy(at(data, offset, p.element_bytes), s.stride[dim], kernel,
                                s.node[dim], columns, s.stride[0], log2_block, scratch);
      if (status != 0) return status;
    }
    for (int k = merged + 1; k < s.rank; ++k) {
      if (k == dim) continue;
      if (++index[k] < s.length[k]) {
        offset += s.stride[k];
        break;
      }
      index[k] = 0;
      offset -= s.stride[k] * (s.length[k] - 1);
    }
  }
  return 0;
}

int multidim(const precision_routines& p, dfti_descriptor* d, const void* input, void* output,
             bool in_place, bool forward, void* scratch) {
  const shape s(d, in_place);
  int status = slice_pass(p, s, input, output, in_place, forward, scratch);
  if (status != 0) return status;
  const int32_t log2_block = column_block(p.single, in_place, forward, s.stride[0], s.length[1],
                                          s.length[2], s.product[s.dense]);
  for (int dim = 2; dim < s.rank; ++dim) {
    status = column_pass(p, s, dim, output, forward, log2_block, scratch);
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

int multidim_in_place(const precision_routines& p, dfti_descriptor* d, void* data, bool forward,
                      void* scratch) {
  return multidim(p, d, data, data, true, forward, scratch);
}

int multidim_out_of_place(const precision_routines& p, dfti_descriptor* d, const void* input,
                          void* output, bool forward, void* scratch) {
  return multidim(p, d, input, output, false, forward, scratch);
}

}  // namespace NXR_BUILD_NS::complex_compute
