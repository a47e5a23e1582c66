// Naive real kernels of the 2-D real tests.
#include "dft/compute/real2d/real_fake.h"

#include <map>
#include <span>
#include <vector>

#include "kit/kit.h"

namespace nxr::test::real2d {
namespace {

struct Failure {
  const dfti_descriptor* node = nullptr;
  std::int64_t after = 0;
  int status = 0;
};
// The default null node matches none of the nodes the kernels are bound to, so they succeed until
// fail_real_after names one.
Failure failure;
// Counts are kept per node address and carry over from one phase call to the next until
// fail_real_after gets a null node.
std::map<const dfti_descriptor*, std::int64_t> calls;

// Counts the call before judging it, so failed calls count too. With `after` 1, call 0 succeeds
// and calls 1, 2 and so on fail until the switch is cleared.
bool must_fail(const dfti_descriptor* node) {
  const std::int64_t number = calls[node]++;
  return failure.node == node && number >= failure.after;
}

bool reads_perm(const dfti_descriptor* node) {
  return node->committed_rank >= 2 && node->placement == DFTI_VAL_NOT_INPLACE &&
         (node->packed_format == DFTI_VAL_CCS_FORMAT ||
          node->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX);
}

template <class T>
int forward(void* input, void* output, dfti_descriptor* node, void*) {
  const std::size_t n = static_cast<std::size_t>(node->length);
  T* out = static_cast<T*>(output);
  // The length of a full spectrum in reals, for odd and even n alike: n = 9 gives 2 * 5 = 10 and n
  // = 8 also gives 10. The output must have room for that, which for even n is two reals more than
  // the input.
  const std::size_t written = 2 * (n / 2 + 1);
  if (must_fail(node)) {
    for (std::size_t i = 0; i < written; ++i) out[i] = static_cast<T>(fake_scribble_value);
    return failure.status;
  }
  const long double scale =
      sizeof(T) == 8 ? node->node_forward_scale : node->node_forward_scale_f;
  // The whole input is copied before anything is stored, so input and output may be the same row.
  const std::vector<T> values(static_cast<const T*>(input), static_cast<const T*>(input) + n);
  const std::vector<long double> packed = naive_real_forward(values, PackedFormat::cce, scale);
  for (std::size_t i = 0; i < written; ++i) out[i] = static_cast<T>(packed[i]);
  return 0;
}

template <class T>
int backward(void* input, void* output, dfti_descriptor* node, void*) {
  const std::size_t n = static_cast<std::size_t>(node->length);
  T* out = static_cast<T*>(output);
  if (must_fail(node)) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<T>(fake_scribble_value);
    return failure.status;
  }
  const long double scale =
      sizeof(T) == 8 ? node->node_backward_scale : node->node_backward_scale_f;
  // The layout has to be settled before the copy below, since it also decides how many reals are
  // read.
  const PackedFormat format = reads_perm(node) ? PackedFormat::perm : PackedFormat::cce;
  const std::vector<T> packed(static_cast<const T*>(input),
                              static_cast<const T*>(input) + packed_real_count(format, n));
  const std::vector<long double> values = naive_real_backward(packed, n, format, scale);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<T>(values[i]);
  return 0;
}

}  // namespace

int fake_real_forward_d(void* i, void* o, dfti_descriptor* node, void* s) {
  return forward<double>(i, o, node, s);
}
int fake_real_backward_d(void* i, void* o, dfti_descriptor* node, void* s) {
  return backward<double>(i, o, node, s);
}
int fake_real_forward_s(void* i, void* o, dfti_descriptor* node, void* s) {
  return forward<float>(i, o, node, s);
}
int fake_real_backward_s(void* i, void* o, dfti_descriptor* node, void* s) {
  return backward<float>(i, o, node, s);
}

// Overwrites the same fields on each node, so a chain can be marked again with another placement.
// A test that wants another packed format must set it after this call.
void make_real_chain(FakeChain& chain, bool in_place) {
  for (int k = 0; k < chain.rank(); ++k) {
    dfti_descriptor* node = chain.node(k);
    node->forward_domain = DFTI_VAL_REAL;
    node->conjugate_even_storage = DFTI_VAL_COMPLEX_COMPLEX;
    node->packed_format = DFTI_VAL_CCE_FORMAT;
    node->placement = in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
    node->kernel_d_forward = fake_real_forward_d;
    node->kernel_d_backward = fake_real_backward_d;
    node->kernel_s_forward = fake_real_forward_s;
    node->kernel_s_backward = fake_real_backward_s;
  }
}

void fail_real_after(const dfti_descriptor* node, std::int64_t after, int status) {
  failure = {node, after, status};
  // Only a null node resets the counts. Arming a node keeps its earlier calls, and those count
  // towards `after`.
  if (!node) calls.clear();
}

std::int64_t real_calls(const dfti_descriptor* node) {
  const auto found = calls.find(node);
  return found == calls.end() ? 0 : found->second;
}

}  // namespace nxr::test::real2d
