// Four-step decomposition of very long one-dimensional complex transforms:
// N = n1 x n2 is computed as n2 transforms of length n1, a twiddle
// multiplication fused with a transposition, and n1 transforms of length
// n2 (Bailey, "FFTs in external or hierarchical memory", 1990). The commit
// cores attach the record to a qualifying node and bind the node kernels in
// its kernel slots (both declared in compute.h); everything here serves
// those kernels.
#ifndef NXR_DFT_COMPUTE_FOUR_STEP_H
#define NXR_DFT_COMPUTE_FOUR_STEP_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/compute/compute.h"
#include "dft/interface/descriptor.h"

extern "C" {

// The four-step record of one node (kept in its four_step field). Every
// field but lock and busy is fixed once the setup answers 0.
struct data_1d_via_2d {
  int64_t n1;                // smaller factor: rows of the work matrix, first inner length
  int64_t n2;                // larger factor
  int64_t ld1;               // row pitch of rows of n1 elements: an odd multiple of 64 bytes
  int64_t ld2;               // the same for n2
  dfti_descriptor* inner1;   // inner descriptor of length n1
  dfti_descriptor* inner2;   // of length n2; the very same object when n1 = n2
  void* twiddles;            // quarter-square table of w(m) = exp(-i pi m^2 / (2N))
  int32_t mode;              // 1 when the caller avoids workspace, else 0
  int32_t lock;              // spin-lock word guarding busy
  int32_t busy;              // 1 while a call uses buffer
  void* buffer;              // shared work matrix, n1 rows of ld2 elements; may be NULL
};

// First pass and twiddles for count columns starting at column first_column
// (input and dest point at that column); kernel and scratch belong to the
// length-n1 inner descriptor; sign +1 forward, -1 backward. dest is the
// work matrix (mode 0), the output (mode 1, not in place) or unused (mode 1
// in place, where input holds the transposed data).
int NXR_DFT(xz_4step_1_2)(dfti_descriptor* node, int64_t n1, int64_t n2, void* input, void* dest,
                          node_kernel_fn kernel, int64_t count, void* scratch,
                          data_1d_via_2d* record, int64_t first_column, int sign);
int NXR_DFT(xc_4step_1_2)(dfti_descriptor* node, int64_t n1, int64_t n2, void* input, void* dest,
                          node_kernel_fn kernel, int64_t count, void* scratch,
                          data_1d_via_2d* record, int64_t first_column, int sign);

// Second pass of the avoid-workspace variants: count columns of the
// n2 x n1 row-major matrix at data transformed in place by the length-n2
// kernel, scaled unless scale is exactly 1.
int NXR_DFT(xz_4step_3)(void* data, int64_t n1, int64_t n2, int64_t ld2, node_kernel_fn kernel,
                        int64_t count, double scale, dfti_descriptor* inner2, void* scratch);
int NXR_DFT(xc_4step_3)(void* data, int64_t n1, int64_t n2, int64_t ld2, node_kernel_fn kernel,
                        int64_t count, float scale, dfti_descriptor* inner2, void* scratch);

}  // extern "C"

#endif
