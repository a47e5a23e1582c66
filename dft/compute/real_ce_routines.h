// Inside the compute folder: the routines of one real precision that the
// conjugate-even drivers and the multi-dimensional real passes share,
// gathered in one traits type so that one body of code serves double and
// single data; and the small helpers those bodies have in common.
#ifndef NXR_DFT_COMPUTE_REAL_CE_ROUTINES_H
#define NXR_DFT_COMPUTE_REAL_CE_ROUTINES_H

#include <cstdint>
#include <limits>

#include "common/build_tag.h"
#include "dft/compute/batch.h"
#include "dft/compute/compute.h"
#include "dft/compute/real_batch.h"
#include "dft/compute/real_multidim.h"
#include "dft/compute/real_two_dim.h"
#include "dft/interface/descriptor.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"
#include "service/memory.h"
#include "service/service.h"

namespace NXR_BUILD_NS::real_compute {

// The largest rank a real transform keeps after commit.
constexpr int max_rank = 7;

typedef int (*two_dim_fn)(const void* input, void* output, const int64_t* is0, const int64_t* is1,
                          const int64_t* os0, const int64_t* os1, dfti_descriptor* node,
                          void* scratch);
typedef int (*two_dim_tmp_fn)(const void* input, void* output, const int64_t* is0,
                              const int64_t* is1, const int64_t* os0, const int64_t* os1,
                              void* temporary, dfti_descriptor* node, void* scratch);
typedef int (*out_mult_fn)(dfti_descriptor* node, const void* input, void* output,
                           node_kernel_fn kernel, int64_t count, void* scratch);
typedef int (*copy_fn)(void* data, int64_t stride, node_kernel_fn kernel, dfti_descriptor* node,
                       int64_t count, int64_t distance, int32_t log2_block, void* scratch);
typedef int (*out_copy_fn)(const void* input, int64_t input_stride, void* output,
                           int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                           int64_t count, int64_t input_distance, int64_t output_distance,
                           int32_t log2_block, void* scratch);
typedef int (*dense_copy_fn)(const void* input, void* output, int64_t input_stride,
                             int64_t output_stride, node_kernel_fn kernel, dfti_descriptor* node,
                             int64_t count, int64_t input_distance, int32_t log2_block,
                             void* scratch);

typedef int (*driver_out_fn)(dfti_descriptor* d, const void* in, void* out, long count,
                             void* scratch);
typedef int (*backward_column_fn)(const void* source, void* destination,
                                  const int64_t* outer_count, const int64_t* dimension,
                                  node_kernel_fn kernel, dfti_descriptor* descriptor,
                                  dfti_descriptor* node, void* scratch);
typedef int (*backward_slab_fn)(const void* source, void* destination, const int64_t* outer_count,
                                dfti_descriptor* descriptor, dfti_descriptor* node,
                                void* scratch);
typedef int (*forward_column_fn)(void* data, const int64_t* outer_count, const int64_t* dimension,
                                 dfti_descriptor* descriptor, node_kernel_fn kernel,
                                 dfti_descriptor* node, void* scratch);
typedef int (*forward_slab_fn)(const void* source, void* destination, const int64_t* outer_count,
                               node_kernel_fn real_kernel, node_kernel_fn column_kernel,
                               dfti_descriptor* descriptor, void* scratch);

struct double_real {
  using real = double;
  static constexpr int64_t complex_bytes = 16;
  // Blocks of 2^3 columns per column call.
  static constexpr int32_t log2_block = 3;
  static constexpr node_kernel_fn dfti_descriptor::*real_forward = &dfti_descriptor::kernel_d_forward;
  static constexpr node_kernel_fn dfti_descriptor::*real_backward =
      &dfti_descriptor::kernel_d_backward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_forward =
      &dfti_descriptor::kernel_z_forward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_backward =
      &dfti_descriptor::kernel_z_backward;
  static void gather_real(int64_t n, real* row, const real* source, int64_t stride) {
    NXR_DFT(gather_d_d)(n, 1, row, 0, source, stride, 0);
  }
  static void scatter_real(int64_t n, const real* row, real* destination, int64_t stride) {
    NXR_DFT(scatter_d_d)(n, 1, row, 0, destination, stride, 0);
  }
  static void gather_complex(int64_t n, void* row, const void* source, int64_t stride) {
    NXR_DFT(gather_z_z)(n, 1, row, 0, source, stride, 0);
  }
  static void scatter_complex(int64_t n, const void* row, void* destination, int64_t stride) {
    NXR_DFT(scatter_z_z)(n, 1, row, 0, destination, stride, 0);
  }
  static constexpr out_mult_fn forward_mult = NXR_DFT(xdzdft_out_mult);
  static constexpr out_mult_fn backward_mult = NXR_DFT(xzddft_out_mult);
  static constexpr two_dim_fn forward_2d = NXR_DFT(xdzzdft2d);
  static constexpr two_dim_tmp_fn forward_2d_tmp = NXR_DFT(xdzzdft2d_tmp);
  static constexpr two_dim_fn backward_2d = NXR_DFT(xzzddft2d);
  static constexpr copy_fn copy = NXR_DFT(xzdft1d_copy);
  static constexpr out_copy_fn out_copy = NXR_DFT(xzdft1d_out_copy);
  static constexpr dense_copy_fn dense_copy = NXR_DFT(xzddft1d_copy);
  static constexpr driver_out_fn forward_out = NXR_DFT(xdzforward_out);
  static constexpr driver_out_fn backward_out = NXR_DFT(xzdbackward_out);
  static constexpr backward_column_fn backward_column = NXR_DFT(zzd1_nd_out_par);
  static constexpr backward_slab_fn backward_slab = NXR_DFT(zzd2_nd_out_par);
  static constexpr forward_column_fn forward_column = NXR_DFT(ddz1_nd_out_par);
  static constexpr forward_slab_fn forward_slab = NXR_DFT(ddz2_nd_out_par);
  static int32_t forward_column_block(int64_t) { return 3; }
};

struct single_real {
  using real = float;
  static constexpr int64_t complex_bytes = 8;
  // Blocks of 2^4 columns per column call.
  static constexpr int32_t log2_block = 4;
  static constexpr node_kernel_fn dfti_descriptor::*real_forward = &dfti_descriptor::kernel_s_forward;
  static constexpr node_kernel_fn dfti_descriptor::*real_backward =
      &dfti_descriptor::kernel_s_backward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_forward =
      &dfti_descriptor::kernel_c_forward;
  static constexpr node_kernel_fn dfti_descriptor::*complex_backward =
      &dfti_descriptor::kernel_c_backward;
  static void gather_real(int64_t n, real* row, const real* source, int64_t stride) {
    NXR_DFT(gather_s_s)(n, 1, row, 0, source, stride, 0);
  }
  static void scatter_real(int64_t n, const real* row, real* destination, int64_t stride) {
    NXR_DFT(scatter_s_s)(n, 1, row, 0, destination, stride, 0);
  }
  static void gather_complex(int64_t n, void* row, const void* source, int64_t stride) {
    NXR_DFT(gather_c_c)(n, 1, row, 0, source, stride, 0);
  }
  static void scatter_complex(int64_t n, const void* row, void* destination, int64_t stride) {
    NXR_DFT(scatter_c_c)(n, 1, row, 0, destination, stride, 0);
  }
  static constexpr out_mult_fn forward_mult = NXR_DFT(xscdft_out_mult);
  static constexpr out_mult_fn backward_mult = NXR_DFT(xcsdft_out_mult);
  static constexpr two_dim_fn forward_2d = NXR_DFT(xsccdft2d);
  static constexpr two_dim_tmp_fn forward_2d_tmp = NXR_DFT(xsccdft2d_tmp);
  static constexpr two_dim_fn backward_2d = NXR_DFT(xccsdft2d);
  static constexpr copy_fn copy = NXR_DFT(xcdft1d_copy);
  static constexpr out_copy_fn out_copy = NXR_DFT(xcdft1d_out_copy);
  static constexpr dense_copy_fn dense_copy = NXR_DFT(xcsdft1d_copy);
  // The forward column pass of the sse-class builds keeps to blocks of 8;
  // the wider builds take 16 when the columns lie side by side.
  static int32_t forward_column_block(int64_t output_stride_0) {
#if NXR_BUILD_CODE == 0 || NXR_BUILD_CODE == 2 || NXR_BUILD_CODE == 3
    (void)output_stride_0;
    return 3;
#else
    return output_stride_0 == 1 ? 4 : 3;
#endif
  }
  static constexpr driver_out_fn forward_out = NXR_DFT(xscforward_out);
  static constexpr driver_out_fn backward_out = NXR_DFT(xcsbackward_out);
  static constexpr backward_column_fn backward_column = NXR_DFT(ccs1_nd_out_par);
  static constexpr backward_slab_fn backward_slab = NXR_DFT(ccs2_nd_out_par);
  static constexpr forward_column_fn forward_column = NXR_DFT(ssc1_nd_out_par);
  static constexpr forward_slab_fn forward_slab = NXR_DFT(ssc2_nd_out_par);
};

inline void* at(const void* pointer, int64_t elements, int64_t bytes) {
  return const_cast<char*>(static_cast<const char*>(pointer)) + elements * bytes;
}

// Work memory of the drivers: 4096-byte alignment on processor code 4,
// 256 bytes otherwise, asked at every allocation.
inline int32_t work_alignment() { return nxr_serv_cpu_detect() == 4 ? 4096 : 256; }

// One block from the thread's pool, given back when the holder goes; a
// size that does not fit in 64 bits leaves it empty, as no memory does.
class work_block {
 public:
  work_block() = default;
  work_block(const work_block&) = delete;
  work_block& operator=(const work_block&) = delete;
  ~work_block() { release(); }
  // elements * element_bytes + extra bytes; false when it cannot be had.
  bool take(int64_t elements, int64_t element_bytes, int64_t extra = 0) {
    release();
    if (elements < 0 || element_bytes <= 0) return false;
    if (elements > (std::numeric_limits<int64_t>::max() - extra) / element_bytes) return false;
    const int64_t bytes = elements * element_bytes + extra;
    pointer_ = nxr_serv_allocate(uint64_t(bytes), work_alignment());
    return pointer_ != nullptr;
  }
  void release() {
    if (pointer_ != nullptr) nxr_serv_deallocate(pointer_);
    pointer_ = nullptr;
  }
  bool held() const { return pointer_ != nullptr; }
  void* get() const { return pointer_; }

 private:
  void* pointer_ = nullptr;
};

// The lengths, strides and nodes of a chain, in dimension order.
struct chain_shape {
  int rank = 0;
  int64_t half = 0;  // H = n_0 / 2 + 1
  dfti_descriptor* node[max_rank] = {};
  int64_t length[max_rank] = {};
  int64_t input_stride[max_rank] = {};
  int64_t output_stride[max_rank] = {};
  int64_t dense[max_rank] = {};  // 1, H, H * n_1, ...: dense conjugate-even strides

  explicit chain_shape(dfti_descriptor* descriptor) {
    rank = descriptor->committed_rank;
    if (rank > max_rank) rank = max_rank;
    if (rank < 0) rank = 0;
    dfti_descriptor* walk = descriptor;
    for (int k = 0; k < rank && walk != nullptr; ++k, walk = walk->next) {
      node[k] = walk;
      length[k] = walk->length;
      input_stride[k] = walk->input_stride;
      output_stride[k] = walk->output_stride;
    }
    half = rank > 0 ? length[0] / 2 + 1 : 0;
    if (rank > 0) dense[0] = 1;
    if (rank > 1) dense[1] = half;
    for (int k = 2; k < rank; ++k) dense[k] = dense[k - 1] * length[k - 1];
  }
  // Complex elements of one dense conjugate-even transform.
  int64_t dense_product() const { return rank > 0 ? dense[rank - 1] * length[rank - 1] : 0; }
};

// Visits every combination of indices of the dimensions listed (the first
// fastest), dimension dims[i] running over 0 .. limit[i] - 1, and calls
// visit(offset_a, offset_b) with the offsets of that combination under two
// stride sets. Stops at the first non-zero answer and returns it.
template <class Visit>
int for_each_position(int count, const int* dims, const int64_t* limit, const int64_t* stride_a,
                      const int64_t* stride_b, Visit visit) {
  for (int i = 0; i < count; ++i)
    if (limit[i] <= 0) return 0;
  int64_t index[max_rank] = {};
  int64_t offset_a = 0, offset_b = 0;
  for (;;) {
    if (const int status = visit(offset_a, offset_b); status != 0) return status;
    int i = 0;
    for (; i < count; ++i) {
      const int k = dims[i];
      if (++index[i] < limit[i]) {
        offset_a += stride_a[k];
        offset_b += stride_b[k];
        break;
      }
      offset_a -= (limit[i] - 1) * stride_a[k];
      offset_b -= (limit[i] - 1) * stride_b[k];
      index[i] = 0;
    }
    if (i == count) return 0;
  }
}

// A private copy of a chain: every node copied whole and relinked to the
// other copies, so that passes handed the copy walk the copy; the caller
// then changes the input strides. Nothing the copies point at is owned.
struct chain_copy {
  dfti_descriptor node[max_rank];
  chain_copy(const chain_shape& shape) {
    for (int k = 0; k < shape.rank; ++k) node[k] = *shape.node[k];
    for (int k = 0; k < shape.rank; ++k) {
      node[k].next = k + 1 < shape.rank ? &node[k + 1] : nullptr;
      node[k].prev = k > 0 ? &node[k - 1] : nullptr;
    }
  }
  void set_input_strides(const chain_shape& shape, const int64_t* strides) {
    for (int k = 0; k < shape.rank; ++k) node[k].input_stride = strides[k];
  }
  // The two-dimensional backward routine treats a descriptor in place as
  // one array whose real rows hold 2H reals; a call from a work array into
  // the caller's output must run as out of place, or it would write those
  // rows into an output whose rows are not padded.
  // The backward real codelets read the order those routines hand over
  // apart (PERM for CCS and CCE at rank 2 and more) by the node's
  // PERM-input flag, which the copies set as a commit apart would have.
  void set_apart(const chain_shape& shape) {
    for (int k = 0; k < shape.rank; ++k) {
      node[k].placement = DFTI_VAL_NOT_INPLACE;
      node[k].perm_rows = node[k].committed_rank > 1 &&
                                  (node[k].packed_format == DFTI_VAL_CCS_FORMAT ||
                                   node[k].packed_format == DFTI_VAL_CCE_FORMAT)
                              ? 1
                              : 0;
    }
  }
};

}  // namespace NXR_BUILD_NS::real_compute

#endif
