// Naive real kernels of the fake chains.
#include "dft/compute/realstore/fake_real_kernels.h"

#include <map>
#include <mutex>
#include <vector>

namespace nxr::test {
namespace {

// Call record of one node. A negative fail_from means the node never fails; calls counts both
// directions and includes the failed calls.
struct RealState {
  std::int64_t calls = 0;
  std::int64_t fail_from = -1;
  int status = 0;
};

// Guards the table below. Each function that reads or changes a state holds it for the whole
// access, as kernels may be called from several threads.
std::mutex state_lock;
std::map<const dfti_descriptor*, RealState>& states() {
  static std::map<const dfti_descriptor*, RealState> table;
  return table;
}

// True when this call must fail.
bool count_call(const dfti_descriptor* node, int* status) {
  std::lock_guard<std::mutex> hold(state_lock);
  RealState& state = states()[node];
  // The number is the count before this call, so fail_from = 2 lets calls 0 and 1 through and
  // fails call 2 and all later ones.
  const std::int64_t number = state.calls++;
  if (state.fail_from < 0 || number < state.fail_from) return false;
  *status = state.status;
  return true;
}

// Not a full inverse of dfti_format: a CCE node, like any other value, is read as CCS here.
PackedFormat kit_format(const dfti_descriptor* node) {
  switch (node->packed_format) {
    case DFTI_VAL_PACK_FORMAT:
      return PackedFormat::pack;
    case DFTI_VAL_PERM_FORMAT:
      return PackedFormat::perm;
    default:
      return PackedFormat::ccs;
  }
}

// A node keeps separate scales for each precision; the size of T picks the pair.
template <class T>
long double scale_of(const dfti_descriptor* node, bool forward) {
  if constexpr (sizeof(T) == 8)
    return forward ? node->node_forward_scale : node->node_backward_scale;
  else
    return forward ? node->node_forward_scale_f : node->node_backward_scale_f;
}

template <class T>
int real_forward(void* input, void* output, dfti_descriptor* node, void*) {
  const std::size_t n = static_cast<std::size_t>(node->length);
  const PackedFormat format = kit_format(node);
  T* out = static_cast<T*>(output);
  if (int status = 0; count_call(node, &status)) {
    // The scribble covers the whole packed result, for CCS with n = 8 all 10 reals, so that any
    // part of it copied back by the caller shows.
    for (std::size_t i = 0; i < packed_real_count(format, n); ++i)
      out[i] = static_cast<T>(fake_scribble_value);
    return status;
  }
  // Copied first because input and output may be the same storage, and the result can be longer
  // than the n reals read.
  const std::vector<T> values(static_cast<const T*>(input), static_cast<const T*>(input) + n);
  const std::vector<long double> packed = naive_real_forward(values, format, scale_of<T>(node, true));
  for (std::size_t i = 0; i < packed.size(); ++i) out[i] = static_cast<T>(packed[i]);
  return 0;
}

template <class T>
int real_backward(void* input, void* output, dfti_descriptor* node, void*) {
  const std::size_t n = static_cast<std::size_t>(node->length);
  PackedFormat format = kit_format(node);
  // The switch also changes how much is read: for n = 8, PERM has 8 reals where CCS has 10. The
  // forward kernel has no such exception.
  if (node->committed_rank >= 2 && node->placement != DFTI_VAL_INPLACE &&
      format == PackedFormat::ccs)
    format = PackedFormat::perm;
  T* out = static_cast<T*>(output);
  if (int status = 0; count_call(node, &status)) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<T>(fake_scribble_value);
    return status;
  }
  const T* in = static_cast<const T*>(input);
  const std::vector<T> packed(in, in + packed_real_count(format, n));
  const std::vector<long double> values =
      naive_real_backward(packed, n, format, scale_of<T>(node, false));
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<T>(values[i]);
  return 0;
}

}  // namespace

std::int32_t dfti_format(PackedFormat format) {
  switch (format) {
    case PackedFormat::pack:
      return DFTI_VAL_PACK_FORMAT;
    case PackedFormat::perm:
      return DFTI_VAL_PERM_FORMAT;
    case PackedFormat::cce:
      return DFTI_VAL_CCE_FORMAT;
    default:
      return DFTI_VAL_CCS_FORMAT;
  }
}

void make_real_storage_chain(FakeChain& chain, PackedFormat format, bool in_place) {
  for (int k = 0; k < chain.rank(); ++k) {
    dfti_descriptor* node = chain.node(k);
    node->forward_domain = DFTI_VAL_REAL;
    node->conjugate_even_storage = DFTI_VAL_COMPLEX_REAL;
    node->packed_format = dfti_format(format);
    node->placement = in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
    // Only the kernels of the node's own precision are bound; the pointers of the other precision
    // stay as the chain left them.
    if (node->precision == DFTI_VAL_DOUBLE) {
      node->kernel_d_forward = real_forward<double>;
      node->kernel_d_backward = real_backward<double>;
    } else {
      node->kernel_s_forward = real_forward<float>;
      node->kernel_s_backward = real_backward<float>;
    }
    std::lock_guard<std::mutex> hold(state_lock);
    // Starts the node afresh. The table is keyed by address, so a node placed where an earlier one
    // lived would otherwise inherit its count and failure.
    states()[node] = RealState{};
  }
}

// The limit is compared with the calls counted since the node was bound, not since this request:
// after one call, a limit of 2 leaves one more success. Call it after make_real_storage_chain,
// which resets the state.
void fail_real_after(const dfti_descriptor* node, std::int64_t calls, int status) {
  std::lock_guard<std::mutex> hold(state_lock);
  RealState& state = states()[node];
  state.fail_from = calls;
  state.status = status;
}

// A node not in the table is added with a fresh state and reports 0.
std::int64_t real_calls(const dfti_descriptor* node) {
  std::lock_guard<std::mutex> hold(state_lock);
  return states()[node].calls;
}

// Erasing a node that has no entry does nothing.
void forget_real_node(const dfti_descriptor* node) {
  std::lock_guard<std::mutex> hold(state_lock);
  states().erase(node);
}

}  // namespace nxr::test
