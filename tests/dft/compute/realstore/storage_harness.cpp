// Probes of the routines the real-storage code calls.
#include "dft/compute/realstore/storage_harness.h"

#include <cstdint>

#include "dft/interface/fakenode/fake_node.h"
#include "dft/compute/realstore/fake_real_kernels.h"

namespace nxr::test {
namespace {

using BatchRoutine = int(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int32_t,
                         std::int64_t, void*);
using ColumnPass = int(const void*, void*, const std::int64_t*, const std::int64_t*,
                       const std::int64_t*, const std::int64_t*, dfti_descriptor*,
                       node_kernel_fn, void*, void*, std::int64_t, std::int64_t,
                       std::int64_t);

// Tries the batch routine on two interleaved transforms of four reals. With stride 2 and distance
// 1, transform 0 is 1, 3, 5, 7 and transform 1 is 2, 4, 6, 8. A build without the symbol answers
// false.
template <class T>
bool batch_works(std::string_view tag) {
  const bool single = sizeof(T) == 4;
  auto* routine = build_symbol<BatchRoutine>("dft", tag, single ? "xsdft_out_mult" : "xddft_out_mult");
  if (!routine) return false;
  FakeChain chain({4}, single ? FakePrecision::single_precision : FakePrecision::double_precision);
  make_real_storage_chain(chain, PackedFormat::pack, false);
  dfti_descriptor* node = chain.root();
  node->input_stride = node->output_stride = 2;
  node->input_distance = node->output_distance = 1;
  node->number_of_transforms = 2;
  std::vector<T> input = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<T> output(8, static_cast<T>(storage_sentinel));
  const node_kernel_fn kernel = single ? node->kernel_s_forward : node->kernel_d_forward;
  const int status = routine(node, input.data(), output.data(), kernel, 0, 2, nullptr);
  // Status 0 alone is not enough: a routine that reports success but writes nothing still counts
  // as not ready. The values themselves are not checked here.
  return status == 0 && !same_bits(output[0], static_cast<T>(storage_sentinel));
}

// Tries the column pass in place on one complex column, with the chain's own forward kernel. As
// above, a build without the symbol answers false.
template <class T>
bool column_pass_works(std::string_view tag) {
  const bool single = sizeof(T) == 4;
  auto* pass = build_symbol<ColumnPass>("dft", tag,
                                        single ? "c_complex_for_real_by_row" : "d_complex_for_real_by_row");
  if (!pass) return false;
  FakeChain chain({3, 2}, single ? FakePrecision::single_precision : FakePrecision::double_precision);
  // Two rows of three reals: the complex column is the pair (1, 2).
  std::vector<T> data = {0, 1, 2, 0, 5, 7};
  const std::vector<T> before = data;
  // Neighbouring reals are 1 apart and rows 3 apart, so the column's two values are 1 + 2i and 5 +
  // 7i.
  const std::int64_t one = 1, row = 3;
  std::vector<T> work(64);
  const int status = pass(data.data(), data.data(), &one, &row, &one, &row, chain.root(),
                          chain.forward_kernel(), work.data(), nullptr, 1, 1, 1);
  // The two-point transform combines unlike values, 1 + 2i and 5 + 7i, so a pass that did its work
  // must change the data.
  return status == 0 && data != before;
}

}  // namespace

bool real_batch_ready(std::string_view tag, bool single) {
  return single ? batch_works<float>(tag) : batch_works<double>(tag);
}

bool column_pass_ready(std::string_view tag, bool single) {
  return single ? column_pass_works<float>(tag) : column_pass_works<double>(tag);
}

}  // namespace nxr::test
