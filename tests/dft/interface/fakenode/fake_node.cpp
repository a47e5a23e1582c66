// Naive node kernels and the chain that carries them.
#include "dft/interface/fakenode/fake_node.h"

#include <algorithm>
#include <complex>
#include <map>
#include <mutex>
#include <stdexcept>

#include "kit/naive_dft.h"

namespace nxr::test {
namespace {

// Call record and failure plan of one node. The defaults describe a kernel that always succeeds.
struct NodeState {
  std::int64_t calls = 0;
  std::int64_t fail_from = -1;  // -1: never fails
  int fail_status = 0;
  // A negative value means no limit: once failing starts, every later call fails.
  std::int64_t fail_times = -1;
  std::int64_t failures = 0;
  // When set, a failing kernel overwrites its whole output, so code that goes on using the result
  // after an error shows up.
  bool scribble = true;
  std::vector<FakeCall> log;
};

// Kernels find their node's state by the node's address: nothing of the
// descriptor itself is borrowed, so the code under test sees the fields
// exactly as a commit would leave them.
std::mutex registry_lock;
// The map is built on first use. Callers hold registry_lock around every access to it.
std::map<const dfti_descriptor*, NodeState>& registry() {
  static std::map<const dfti_descriptor*, NodeState> states;
  return states;
}

// The lock covers the lookup only. The reference stays valid afterwards because std::map does not
// move its elements when others are inserted or erased.
NodeState& state_of(const dfti_descriptor* node) {
  std::lock_guard<std::mutex> hold(registry_lock);
  const auto found = registry().find(node);
  // Reached when a kernel is given a descriptor that no living FakeChain owns.
  if (found == registry().end()) throw std::logic_error("fake kernel called with a foreign node");
  return found->second;
}

// Counts and logs the call; true when this call must fail.
bool must_fail(dfti_descriptor* node, void* input, void* output, void* scratch) {
  NodeState& state = state_of(node);
  // Calls are numbered from 0, so fail_from = 2 lets calls 0 and 1 succeed and makes the third one
  // the first to fail.
  const std::int64_t number = state.calls++;
  // Logged before the decision, so failing calls appear in the log too.
  state.log.push_back({input, output, scratch});
  if (state.fail_from < 0 || number < state.fail_from) return false;
  // Ends the failing stretch: with fail_from = 2 and fail_times = 1, call 2 fails and raises
  // failures to 1, and call 3 succeeds again.
  if (state.fail_times >= 0 && state.failures >= state.fail_times) return false;
  ++state.failures;
  return true;
}

// Transforms n complex values stored as real and imaginary parts side by side. T sets both the
// element type and which pair of scale fields is read.
template <class T>
int interleaved_kernel(void* input, void* output, dfti_descriptor* node, void* scratch,
                       int sign) {
  const std::int64_t n = node->length;
  T* out = static_cast<T*>(output);
  if (must_fail(node, input, output, scratch)) {
    const NodeState& state = state_of(node);
    // All 2n output elements are overwritten; the input is left alone unless it is the same
    // buffer.
    if (state.scribble)
      for (std::int64_t i = 0; i < 2 * n; ++i) out[i] = static_cast<T>(fake_scribble_value);
    return state.fail_status;
  }
  const T* in = static_cast<const T*>(input);
  // The whole input is copied before any output is written, so the transform may run in place.
  std::vector<LongComplex> values(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) values[i] = {in[2 * i], in[2 * i + 1]};
  // A negative sign means forward. The size of T then picks the double field or its _f twin, so a
  // test that changes scales must set both or know the precision.
  const long double scale = sign < 0 ? (sizeof(T) == 8 ? node->node_forward_scale
                                                       : node->node_forward_scale_f)
                                     : (sizeof(T) == 8 ? node->node_backward_scale
                                                       : node->node_backward_scale_f);
  const std::vector<LongComplex> result = naive_dft(values, sign, scale);
  for (std::int64_t i = 0; i < n; ++i) {
    // Value i occupies elements 2i and 2i + 1; value 3, for example, goes to elements 6 and 7.
    out[2 * i] = static_cast<T>(result[i].real());
    out[2 * i + 1] = static_cast<T>(result[i].imag());
  }
  return 0;
}

// As interleaved_kernel, but input and output each point to a SplitPair that holds separate real
// and imaginary arrays of n elements.
template <class T>
int split_kernel(void* input, void* output, dfti_descriptor* node, void* scratch, int sign) {
  const std::int64_t n = node->length;
  const SplitPair* in = static_cast<const SplitPair*>(input);
  const SplitPair* out = static_cast<const SplitPair*>(output);
  T* out_real = static_cast<T*>(out->real);
  T* out_imaginary = static_cast<T*>(out->imaginary);
  if (must_fail(node, input, output, scratch)) {
    const NodeState& state = state_of(node);
    if (state.scribble)
      for (std::int64_t i = 0; i < n; ++i)
        out_real[i] = out_imaginary[i] = static_cast<T>(fake_scribble_value);
    return state.fail_status;
  }
  const T* in_real = static_cast<const T*>(in->real);
  const T* in_imaginary = static_cast<const T*>(in->imaginary);
  // Copying first allows the output arrays to be the input arrays.
  std::vector<LongComplex> values(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) values[i] = {in_real[i], in_imaginary[i]};
  const long double scale = sign < 0 ? (sizeof(T) == 8 ? node->node_forward_scale
                                                       : node->node_forward_scale_f)
                                     : (sizeof(T) == 8 ? node->node_backward_scale
                                                       : node->node_backward_scale_f);
  const std::vector<LongComplex> result = naive_dft(values, sign, scale);
  for (std::int64_t i = 0; i < n; ++i) {
    out_real[i] = static_cast<T>(result[i].real());
    out_imaginary[i] = static_cast<T>(result[i].imag());
  }
  return 0;
}

}  // namespace

// The kernel signature has no room for precision, direction or layout, so each combination is a
// function of its own that fixes them.
int fake_kernel_z_forward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return interleaved_kernel<double>(input, output, node, scratch, forward_sign);
}
int fake_kernel_z_backward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return interleaved_kernel<double>(input, output, node, scratch, backward_sign);
}
int fake_kernel_c_forward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return interleaved_kernel<float>(input, output, node, scratch, forward_sign);
}
int fake_kernel_c_backward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return interleaved_kernel<float>(input, output, node, scratch, backward_sign);
}
int fake_kernel_z_split_forward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return split_kernel<double>(input, output, node, scratch, forward_sign);
}
int fake_kernel_z_split_backward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return split_kernel<double>(input, output, node, scratch, backward_sign);
}
int fake_kernel_c_split_forward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return split_kernel<float>(input, output, node, scratch, forward_sign);
}
int fake_kernel_c_split_backward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return split_kernel<float>(input, output, node, scratch, backward_sign);
}

FakeChain::FakeChain(std::vector<std::int64_t> lengths, FakePrecision precision,
                     FakeStorage storage)
    : precision_(precision), storage_(storage) {
  // An empty list would leave no first node to hand out.
  if (lengths.empty()) throw std::invalid_argument("a fake chain needs at least one length");
  // The full product and the largest length are needed by every node, so they are computed before
  // the first one is built.
  std::int64_t product = 1, largest = 0;
  for (const std::int64_t length : lengths) {
    product *= length;
    largest = std::max(largest, length);
  }
  std::int64_t stride = 1, partial = 1;
  for (std::size_t k = 0; k < lengths.size(); ++k) {
    auto node = std::make_unique<dfti_descriptor>();  // value-initialised: every field 0
    dfti_descriptor* d = node.get();
    d->magic = dfti_magic;
    d->commit_status = DFTI_VAL_COMMITTED;
    d->forward_domain = DFTI_VAL_COMPLEX;
    d->precision = precision == FakePrecision::double_precision ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
    d->complex_storage =
        storage == FakeStorage::split ? DFTI_VAL_REAL_REAL : DFTI_VAL_COMPLEX_COMPLEX;
    d->conjugate_even_storage = DFTI_VAL_COMPLEX_COMPLEX;
    d->placement = DFTI_VAL_INPLACE;
    d->packed_format = DFTI_VAL_CCE_FORMAT;
    d->ordering = DFTI_VAL_ORDERED;
    d->workspace = DFTI_VAL_ALLOW;
    d->rank = static_cast<int32_t>(lengths.size());
    d->committed_rank = static_cast<int32_t>(lengths.size());
    d->number_of_transforms = 1;
    d->length = lengths[k];
    d->stored_length = lengths[k];
    d->dimension_index = static_cast<int64_t>(k);
    partial *= lengths[k];
    // The first node carries the full product, the others the product up to and including
    // themselves. Lengths 4, 6, 5 give 120, 24, 120.
    d->length_product = k == 0 ? product : partial;
    d->stored_length_product = d->length_product;
    d->max_length = largest;
    // The stride is the product of the lengths before this one: 1, 4, 24 for lengths 4, 6, 5. The
    // distance is 120 for all three.
    d->input_stride = d->output_stride = stride;
    d->input_distance = d->output_distance = product;
    d->node_forward_scale = d->node_backward_scale = 1.0;
    d->node_forward_scale_f = d->node_backward_scale_f = 1.0f;
    d->forward_scale = d->backward_scale = 1.0;
    d->thread_limit = d->thread_count = d->user_threads = 1;
    stride *= lengths[k];
    // Usable here because precision_ and storage_ are set in the initialiser list, before the body
    // runs.
    const node_kernel_fn forward = forward_kernel();
    const node_kernel_fn backward = backward_kernel();
    // Only the pair for the chain's precision is set; the other pair stays null from the
    // value-initialisation.
    if (precision == FakePrecision::double_precision) {
      d->kernel_z_forward = forward;
      d->kernel_z_backward = backward;
    } else {
      d->kernel_c_forward = forward;
      d->kernel_c_backward = backward;
    }
    {
      std::lock_guard<std::mutex> hold(registry_lock);
      // Keyed by the heap address, which does not change when the owning pointer moves into
      // nodes_. Assignment also replaces any entry already at that address.
      registry()[d] = NodeState{};
    }
    nodes_.push_back(std::move(node));
  }
  // Links neighbours both ways. The first prev and the last next stay null, and a single node gets
  // no links.
  for (std::size_t k = 0; k + 1 < nodes_.size(); ++k) {
    nodes_[k]->next = nodes_[k + 1].get();
    nodes_[k + 1]->prev = nodes_[k].get();
  }
}

// The body runs before nodes_ is destroyed, so the entries go while the addresses still belong to
// this chain.
FakeChain::~FakeChain() {
  std::lock_guard<std::mutex> hold(registry_lock);
  for (const auto& node : nodes_) registry().erase(node.get());
}

dfti_descriptor* FakeChain::node(int dimension) {
  // A dimension out of range throws from at(); a negative one becomes a huge index and throws as
  // well.
  return nodes_.at(static_cast<std::size_t>(dimension)).get();
}

node_kernel_fn FakeChain::forward_kernel() const {
  const bool split = storage_ == FakeStorage::split;
  if (precision_ == FakePrecision::double_precision)
    return split ? fake_kernel_z_split_forward : fake_kernel_z_forward;
  return split ? fake_kernel_c_split_forward : fake_kernel_c_forward;
}

node_kernel_fn FakeChain::backward_kernel() const {
  const bool split = storage_ == FakeStorage::split;
  if (precision_ == FakePrecision::double_precision)
    return split ? fake_kernel_z_split_backward : fake_kernel_z_backward;
  return split ? fake_kernel_c_split_backward : fake_kernel_c_backward;
}

// Writes the double and the float fields together, so the call works for either precision.
void FakeChain::set_scales(int dimension, double forward, double backward) {
  dfti_descriptor* d = node(dimension);
  d->node_forward_scale = forward;
  d->node_backward_scale = backward;
  d->node_forward_scale_f = static_cast<float>(forward);
  d->node_backward_scale_f = static_cast<float>(backward);
}

// The count runs from construction or the last reset_calls, not from this call: if 3 calls were
// already made, calls = 5 lets two more succeed. Zeroing failures gives the new plan its full
// number of times.
void FakeChain::fail_after(int dimension, std::int64_t calls, int status, std::int64_t times,
                           bool scribble) {
  NodeState& state = state_of(node(dimension));
  state.fail_from = calls;
  state.fail_status = status;
  state.fail_times = times;
  state.failures = 0;
  state.scribble = scribble;
}

std::int64_t FakeChain::calls(int dimension) const {
  return state_of(nodes_.at(static_cast<std::size_t>(dimension)).get()).calls;
}

// Returns the live log, not a copy: later kernel calls add to it, reset_calls empties it, and it
// ends with the chain.
const std::vector<FakeCall>& FakeChain::call_log(int dimension) const {
  return state_of(nodes_.at(static_cast<std::size_t>(dimension)).get()).log;
}

// The failure plan itself is kept, so after a reset the same call numbers fail again.
void FakeChain::reset_calls() {
  for (const auto& node : nodes_) {
    NodeState& state = state_of(node.get());
    state.calls = 0;
    state.failures = 0;
    state.log.clear();
  }
}

}  // namespace nxr::test
