// The sv3 blocked loop of double-complex batches hands interleaved batches
// to the batch engine first: a fake engine bridge put in through the test
// seam sees exactly the batches the engine may take (distance 1, the
// node's batch-plan record itself, the stride the plans were made for) in
// the direction of the kernel argument, and any other batch, or one the
// bridge refuses, runs through the blocked loop with the node's kernel.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "dft/compute/batch/batch_helpers.h"
#include "dft/compute/batch/fake_bridges.h"
#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"

namespace nxr::test {
namespace {

using std::int64_t;
using Complex = std::complex<double>;

using namespace fake_bridges;

class EnginePath : public ::testing::Test {
 protected:
  static constexpr int64_t n = 20;
  static constexpr int64_t count = 6;

  void SetUp() override {
    const auto build = find_build("sv3");
    if (!build || !can_run(*build)) GTEST_SKIP() << "sv3 not runnable here";
    copy_ = sv3<CopyFn>("xzdft1d_copy");
    set_bridges_ = sv3<SetBridgesFn>("xbatchfft_set_bridges");
    hook_ = sv3<HookFn>("batchfft_hook");
    ASSERT_TRUE(copy_ && set_bridges_ && hook_);
    set_bridges_(fake_forward, fake_inverse);
    bridge_calls.clear();
    bridge_status = 0;
    chain_ = std::make_unique<FakeChain>(std::vector<int64_t>{n}, FakePrecision::double_precision);
    node_ = chain_->root();
    chain_->set_scales(0, 0.5, 2.0);
    node_->placement = DFTI_VAL_INPLACE;
    node_->input_stride = count;
    node_->output_stride = count;
    node_->active_backend = hook_(1);
  }
  void TearDown() override {
    if (set_bridges_) set_bridges_(nullptr, nullptr);
    if (node_) node_->active_backend = nullptr;
  }

  // count transforms at (stride, distance); the call's status.
  int run(std::vector<Complex>& data, int64_t stride, int64_t distance, bool forward,
          int64_t how_many = count) {
    const node_kernel_fn kernel = forward ? chain_->forward_kernel() : chain_->backward_kernel();
    return copy_(data.data(), stride, kernel, node_, how_many, distance, 2, nullptr);
  }

  static std::vector<Complex> batch(int64_t stride, int64_t distance) {
    Random random;
    std::vector<Complex> data((n - 1) * stride + (count - 1) * distance + 1);
    for (Complex& v : data) v = {random.uniform(), random.uniform()};
    return data;
  }

  // Every transform of `after` against the reference of `before`.
  static void expect_transformed(const std::vector<Complex>& before,
                                 const std::vector<Complex>& after, int64_t stride,
                                 int64_t distance, bool forward, const std::string& what) {
    for (int64_t t = 0; t < count; ++t) {
      std::vector<Complex> in(n), out(n);
      for (int64_t i = 0; i < n; ++i) {
        in[i] = before[t * distance + i * stride];
        out[i] = after[t * distance + i * stride];
      }
      expect_within_bound<double>(
          what, out, batch_check::reference(in, forward ? -1 : 1, forward ? 0.5 : 2.0), n);
    }
  }

  CopyFn* copy_ = nullptr;
  SetBridgesFn* set_bridges_ = nullptr;
  HookFn* hook_ = nullptr;
  std::unique_ptr<FakeChain> chain_;
  dfti_descriptor* node_ = nullptr;
};

TEST_F(EnginePath, InterleavedBatchGoesToTheBridgeOfTheKernelsDirection) {
  for (bool forward : {true, false}) {
    bridge_calls.clear();
    chain_->reset_calls();
    std::vector<Complex> data = batch(count, 1);
    const std::vector<Complex> before = data;
    EXPECT_EQ(run(data, count, 1, forward), 0);
    ASSERT_EQ(bridge_calls.size(), 1u);
    EXPECT_EQ(bridge_calls[0].forward, forward);
    EXPECT_EQ(bridge_calls[0].input, data.data());
    EXPECT_EQ(bridge_calls[0].output, data.data());
    EXPECT_EQ(bridge_calls[0].node, node_);
    EXPECT_EQ(bridge_calls[0].count, count);
    // The engine's success ends the call: no kernel ran, nothing else wrote.
    EXPECT_EQ(chain_->calls(0), 0);
    EXPECT_TRUE(batch_check::same_bits(data, before));
  }
}

TEST_F(EnginePath, CountZeroReachesTheBridge) {
  std::vector<Complex> data = batch(count, 1);
  EXPECT_EQ(run(data, count, 1, true, 0), 0);
  ASSERT_EQ(bridge_calls.size(), 1u);
  EXPECT_EQ(bridge_calls[0].count, 0);
}

TEST_F(EnginePath, RefusedBatchRunsTheBlockedLoop) {
  for (int status : {1, 3}) {
    bridge_calls.clear();
    bridge_status = status;
    std::vector<Complex> data = batch(count, 1);
    const std::vector<Complex> before = data;
    EXPECT_EQ(run(data, count, 1, false), 0);
    EXPECT_EQ(bridge_calls.size(), 1u);
    expect_transformed(before, data, count, 1, false, "refused " + std::to_string(status));
  }
}

// A node without a batch table: the engine's own bridges refuse it before
// writing, and the blocked loop computes.
TEST_F(EnginePath, EnginesOwnBridgesLeaveTheBatchToTheLoop) {
  set_bridges_(nullptr, nullptr);
  std::vector<Complex> data = batch(count, 1);
  const std::vector<Complex> before = data;
  EXPECT_EQ(run(data, count, 1, true), 0);
  expect_transformed(before, data, count, 1, true, "engine's bridges");
}

TEST_F(EnginePath, OtherBatchesNeverReachTheBridge) {
  struct Case {
    const char* what;
    int64_t stride, distance;
    const bkd_record* record;
  };
  const bkd_record other_record{};
  const Case cases[] = {
      {"distance 2", 2 * count, 2, hook_(1)},
      {"dense rows", 1, n, hook_(1)},
      {"no plans", count, 1, nullptr},
      {"single-precision record", count, 1, hook_(0)},
      {"another record", count, 1, &other_record},
      {"stride not the planned one", count + 1, 1, hook_(1)},
  };
  for (const Case& c : cases) {
    bridge_calls.clear();
    node_->active_backend = c.record;
    std::vector<Complex> data = batch(c.stride, c.distance);
    const std::vector<Complex> before = data;
    EXPECT_EQ(run(data, c.stride, c.distance, true), 0) << c.what;
    EXPECT_TRUE(bridge_calls.empty()) << c.what;
    expect_transformed(before, data, c.stride, c.distance, true, c.what);
  }
}

// An out-of-place node's plans are made for its output stride.
TEST_F(EnginePath, OutOfPlaceNodesPlanForTheOutputStride) {
  node_->placement = DFTI_VAL_NOT_INPLACE;
  node_->input_stride = 1;
  std::vector<Complex> data = batch(count, 1);
  EXPECT_EQ(run(data, count, 1, true), 0);
  EXPECT_EQ(bridge_calls.size(), 1u);
}

}  // namespace
}  // namespace nxr::test
