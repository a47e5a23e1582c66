// Hand-built descriptor nodes with naive long-double kernels, for testing
// the batched loops, two-dimensional routines and drivers apart from the
// real kernels. A FakeChain is one node per dimension (dimension 0, the
// fastest, first), linked through next/prev as a committed chain is, with
// dense strides and distances that tests overwrite as they need.
//
// Kernels (node_kernel_fn) transform one contiguous vector of the node's
// length in long double, apply the node's own forward or backward scale and
// round once to the storage precision; input may equal output. Split
// kernels take SplitPair addresses. Every call is counted and logged per
// node, and a node can be told to fail: after `calls` successful calls its
// kernels return `status`, optionally scribbling a marker value over their
// output first, so that a caller who writes back a failed vector is caught.
#ifndef NXR_TESTS_FAKENODE_FAKE_NODE_H
#define NXR_TESTS_FAKENODE_FAKE_NODE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "dft/interface/descriptor.h"

namespace nxr::test {

// Split complex storage as the compute path passes it: real-part array
// first, imaginary-part array second.
struct SplitPair {
  void* real;
  void* imaginary;
};

enum class FakePrecision { single_precision, double_precision };
enum class FakeStorage { interleaved, split };

// What a failing kernel writes over its output before it answers.
inline constexpr double fake_scribble_value = -7777.25;

struct FakeCall {
  const void* input;
  const void* output;
  const void* scratch;
};

class FakeChain {
 public:
  FakeChain(std::vector<std::int64_t> lengths, FakePrecision precision,
            FakeStorage storage = FakeStorage::interleaved);
  ~FakeChain();
  FakeChain(const FakeChain&) = delete;
  FakeChain& operator=(const FakeChain&) = delete;

  dfti_descriptor* root() { return node(0); }
  dfti_descriptor* node(int dimension);
  int rank() const { return static_cast<int>(nodes_.size()); }

  // The forward and backward kernels bound to every node (the slots of the
  // chain's precision hold them too).
  node_kernel_fn forward_kernel() const;
  node_kernel_fn backward_kernel() const;

  // Node scales (double and single fields alike).
  void set_scales(int dimension, double forward, double backward);

  // From call number `calls` on (counting from 0 over both directions), the
  // node's kernels answer `status`; `times` failures at most (-1: every
  // later call). A failing call writes fake_scribble_value over its output
  // when `scribble` is set.
  void fail_after(int dimension, std::int64_t calls, int status, std::int64_t times = -1,
                  bool scribble = true);

  std::int64_t calls(int dimension) const;
  const std::vector<FakeCall>& call_log(int dimension) const;
  void reset_calls();

 private:
  std::vector<std::unique_ptr<dfti_descriptor>> nodes_;
  FakePrecision precision_;
  FakeStorage storage_;
};

// The kernels themselves, for tests that bind them by hand.
int fake_kernel_z_forward(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_kernel_z_backward(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_kernel_c_forward(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_kernel_c_backward(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_kernel_z_split_forward(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_kernel_z_split_backward(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_kernel_c_split_forward(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_kernel_c_split_backward(void* input, void* output, dfti_descriptor* node, void* scratch);

}  // namespace nxr::test

#endif
