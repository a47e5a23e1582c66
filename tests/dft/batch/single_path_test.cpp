// The sv3 blocked loop of single-complex batches hands interleaved batches
// to the batch engine first: a fake bridge put in through the single test
// seam sees exactly the batches the engine may take (distance 1, the
// node's single batch-plan record itself, the stride the plans were made
// for) in the direction of the kernel argument; any other batch, or one
// the bridge refuses, runs through the blocked loop with the node's
// kernel, and the out-of-place loop never offers its batch.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dft/compute/batch/fake_bridges.h"
#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"

namespace nxr::test {
namespace {

using std::int64_t;
using Complex = std::complex<float>;

using namespace fake_bridges;
using OutCopyFn = int(const void*, int64_t, void*, int64_t, node_kernel_fn, dfti_descriptor*,
                      int64_t, int64_t, int64_t, int32_t, void*);

class SingleEnginePath : public ::testing::Test {
 protected:
  static constexpr int64_t n = 20;
  static constexpr int64_t count = 6;
  static constexpr float forward_scale = 0.5f;
  static constexpr float backward_scale = 2.0f;

  void SetUp() override {
    const auto build = find_build("sv3");
    if (!build || !can_run(*build)) GTEST_SKIP() << "sv3 not runnable here";
    copy_ = sv3<CopyFn>("xcdft1d_copy");
    out_copy_ = sv3<OutCopyFn>("xcdft1d_out_copy");
    set_bridges_ = sv3<SetBridgesFn>("xbatchfft_set_single_bridges");
    hook_ = sv3<HookFn>("batchfft_hook");
    ASSERT_TRUE(copy_ && out_copy_ && set_bridges_ && hook_);
    set_bridges_(fake_forward, fake_inverse);
    bridge_calls.clear();
    bridge_status = 0;
    chain_ = std::make_unique<FakeChain>(std::vector<int64_t>{n}, FakePrecision::single_precision);
    node_ = chain_->root();
    chain_->set_scales(0, forward_scale, backward_scale);
    node_->placement = DFTI_VAL_INPLACE;
    node_->input_stride = count;
    node_->output_stride = count;
    node_->active_backend = hook_(0);
  }
  void TearDown() override {
    if (set_bridges_) set_bridges_(nullptr, nullptr);
    if (node_) node_->active_backend = nullptr;
  }

  node_kernel_fn kernel(bool forward) const {
    return forward ? chain_->forward_kernel() : chain_->backward_kernel();
  }

  // count transforms at (stride, distance); the call's status.
  int run(std::vector<Complex>& data, int64_t stride, int64_t distance, bool forward,
          int64_t how_many = count) {
    return copy_(data.data(), stride, kernel(forward), node_, how_many, distance, 2, nullptr);
  }

  static std::vector<Complex> batch(int64_t stride, int64_t distance) {
    Random random;
    std::vector<Complex> data((n - 1) * stride + (count - 1) * distance + 1);
    random.fill(std::span<Complex>(data));
    return data;
  }

  // Every transform of `after` against the oracle on `before`.
  static void expect_transformed(const std::vector<Complex>& before,
                                 const std::vector<Complex>& after, int64_t stride,
                                 int64_t distance, bool forward, const std::string& what) {
    const Layout layout = strided_layout(n, stride, count, distance);
    expect_within_bound<float>(
        what + " c2c single n 20 batch 6 build sv3", gather(after.data(), layout),
        naive_dft(before.data(), layout, forward ? forward_sign : backward_sign,
                  forward ? forward_scale : backward_scale),
        n);
  }

  CopyFn* copy_ = nullptr;
  OutCopyFn* out_copy_ = nullptr;
  SetBridgesFn* set_bridges_ = nullptr;
  HookFn* hook_ = nullptr;
  std::unique_ptr<FakeChain> chain_;
  dfti_descriptor* node_ = nullptr;
};

TEST_F(SingleEnginePath, InterleavedBatchGoesToTheBridgeOfTheKernelsDirection) {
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
    EXPECT_EQ(std::memcmp(data.data(), before.data(), data.size() * sizeof(Complex)), 0);
  }
}

TEST_F(SingleEnginePath, RefusedBatchRunsTheBlockedLoop) {
  for (int status : {1, 3, 7}) {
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
TEST_F(SingleEnginePath, EnginesOwnBridgesLeaveTheBatchToTheLoop) {
  set_bridges_(nullptr, nullptr);
  for (bool forward : {true, false}) {
    std::vector<Complex> data = batch(count, 1);
    const std::vector<Complex> before = data;
    EXPECT_EQ(run(data, count, 1, forward), 0);
    expect_transformed(before, data, count, 1, forward, "engine's bridges");
  }
}

TEST_F(SingleEnginePath, OtherBatchesNeverReachTheBridge) {
  struct Case {
    const char* what;
    int64_t stride, distance;
    const bkd_record* record;
  };
  const bkd_record other_record{};
  const Case cases[] = {
      {"distance 2", 2 * count, 2, hook_(0)},
      {"dense rows", 1, n, hook_(0)},
      {"no plans", count, 1, nullptr},
      {"double-precision record", count, 1, hook_(1)},
      {"another record", count, 1, &other_record},
      {"stride not the planned one", count + 1, 1, hook_(0)},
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

// An out-of-place node's plans are made for its output stride; the
// out-of-place loop itself has no engine step.
TEST_F(SingleEnginePath, OutOfPlaceNodesPlanForTheOutputStride) {
  node_->placement = DFTI_VAL_NOT_INPLACE;
  node_->input_stride = 1;
  std::vector<Complex> data = batch(count, 1);
  EXPECT_EQ(run(data, count, 1, true), 0);
  EXPECT_EQ(bridge_calls.size(), 1u);

  bridge_calls.clear();
  const std::vector<Complex> input = batch(count, 1);
  std::vector<Complex> output(input.size());
  EXPECT_EQ(out_copy_(input.data(), count, output.data(), count, kernel(true), node_, count, 1, 1,
                      2, nullptr),
            0);
  EXPECT_TRUE(bridge_calls.empty());
  expect_transformed(input, output, count, 1, true, "out of place");
}

}  // namespace
}  // namespace nxr::test
