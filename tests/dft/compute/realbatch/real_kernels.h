// Naive long-double real node kernels for the batched real loops, which the
// shared fake nodes do not carry: forward n reals to the node's packed
// format (CCS, PACK, PERM, or CCE stored as CCS reals), backward the
// reverse, each applying the node's own scale and rounding once. Calls are
// counted and their rows logged; from a chosen call on the kernels fail
// with a chosen status after scribbling over their output, so that a loop
// that writes back a failed row is caught.
#ifndef NXR_TESTS_REALBATCH_REAL_KERNELS_H
#define NXR_TESTS_REALBATCH_REAL_KERNELS_H

#include <cstdint>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/kit.h"

namespace nxr::test::realbatch {

inline constexpr double scribble_value = -7777.25;

struct KernelCall {
  const void* input;
  const void* output;
  const void* scratch;
};

// The one set of counters all real fake kernels share (tests run on one
// thread).
struct KernelRecord {
  std::int64_t calls = 0;
  std::int64_t fail_from = -1;  // -1: never fail
  int fail_status = 0;
  std::vector<KernelCall> log;
};
KernelRecord& kernel_record();
// Clears the counters and the log; fails from call `fail_from` on with
// `status` (fail_from -1: never).
void reset_kernels(std::int64_t fail_from = -1, int status = 0);

PackedFormat format_of(const dfti_descriptor* node);

int real_forward_d(void* input, void* output, dfti_descriptor* node, void* scratch);
int real_backward_d(void* input, void* output, dfti_descriptor* node, void* scratch);
int real_forward_s(void* input, void* output, dfti_descriptor* node, void* scratch);
int real_backward_s(void* input, void* output, dfti_descriptor* node, void* scratch);

template <class T>
node_kernel_fn real_kernel(bool forward) {
  if constexpr (sizeof(T) == sizeof(double))
    return forward ? real_forward_d : real_backward_d;
  else
    return forward ? real_forward_s : real_backward_s;
}

// Block sizes, in order, that the kernel saw: each block starts again at
// the first row of the buffer.
std::vector<std::int64_t> blocks_seen(std::int64_t row_bytes);

// Block sizes of a blocked loop over count transforms (full blocks, then
// one per set bit of the rest, largest first).
std::vector<std::int64_t> block_plan(std::int64_t count, int log2_block);

}  // namespace nxr::test::realbatch

#endif
