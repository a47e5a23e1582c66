// Double-complex descriptors committed in the sv3 build run their columns
// of 65 to 256 points that are not powers of two through the batch engine:
// the commit attaches the engine's plans, the blocked loop hands the
// interleaved columns to the engine's bridges (recorded through the test
// seam, which passes every call on to the engine's own bridge), and the
// results agree with the oracle. The bridges' chunk sequences are shown by
// tables that hold exactly the plans of a sequence: the batch runs, and
// without any one of those plans it is refused with nothing written.
// Uncommit frees every plan (the sanitizer run's leak check).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "dft/interface/descriptor.h"
#include "dft/compute/batch/fake_bridges.h"
#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

using std::int64_t;
using Complex = std::complex<double>;

using namespace fake_bridges;

class EngineDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto forced = forced_build();
    if (!forced || std::string(forced->tag) != "sv3") GTEST_SKIP() << "runs in the sv3 build";
    set_bridges_ = build_symbol<SetBridgesFn>("dft", "sv3", "xbatchfft_set_bridges");
    hook_ = build_symbol<HookFn>("dft", "sv3", "batchfft_hook");
    engine_forward = build_symbol<std::remove_pointer_t<BridgeFn>>("dft", "sv3",
                                                                   "xbatchfft_fwd_64fc");
    engine_inverse = build_symbol<std::remove_pointer_t<BridgeFn>>("dft", "sv3",
                                                                   "xbatchfft_inv_64fc");
    ASSERT_TRUE(set_bridges_ && hook_ && engine_forward && engine_inverse);
    set_bridges_(recording_forward, recording_inverse);
    seen = {};
  }
  void TearDown() override {
    if (set_bridges_) set_bridges_(nullptr, nullptr);
    if (handle_) DftiFreeDescriptor(&handle_);
  }

  // A committed double-complex descriptor of the given row-major lengths.
  void commit(const std::vector<long>& lengths, bool in_place, double forward_scale,
              double backward_scale, long count = 1, long distance = 0,
              const std::vector<long>& strides = {}) {
    ASSERT_EQ(lengths.size() == 1
                  ? DftiCreateDescriptor(&handle_, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, 1, lengths[0])
                  : DftiCreateDescriptor(&handle_, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX,
                                         long(lengths.size()), lengths.data()),
              0);
    ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_PLACEMENT,
                           in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)),
              0);
    ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_FORWARD_SCALE, forward_scale), 0);
    ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_BACKWARD_SCALE, backward_scale), 0);
    if (count > 1) {
      ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, count), 0);
      ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, distance), 0);
      if (!in_place) {
        ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_OUTPUT_DISTANCE, distance), 0);
      }
    }
    if (!strides.empty()) {
      ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_INPUT_STRIDES, strides.data()), 0);
      if (!in_place) {
        ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_OUTPUT_STRIDES, strides.data()), 0);
      }
    }
    ASSERT_EQ(DftiCommitDescriptor(handle_), 0);
  }

  // The node holding the double batch plans, or null.
  dfti_descriptor* planned_node() const {
    for (dfti_descriptor* node = handle_; node; node = node->next)
      if (node->active_backend == hook_(1)) return node;
    return nullptr;
  }

  SetBridgesFn* set_bridges_ = nullptr;
  HookFn* hook_ = nullptr;
  dfti_descriptor* handle_ = nullptr;
};

Layout layout_of(const std::vector<long>& lengths, long count, long distance,
                 const std::vector<long>& strides) {
  Layout layout;
  for (const long length : lengths) layout.lengths.push_back(std::size_t(length));
  for (std::size_t k = 1; k < strides.size(); ++k) layout.strides.push_back(strides[k]);
  layout.howmany = std::size_t(count);
  if (count > 1) layout.distance = distance;
  return layout;
}

struct DescriptorCase {
  const char* name;
  std::vector<long> lengths;  // row-major
  long count = 1;
  long distance = 0;
  std::vector<long> strides = {};
};

// Columns of 100, 120 and 250 points of 2-D transforms, one of them in a
// batch of three.
const DescriptorCase descriptor_cases[] = {
    {"2d 100x16", {100, 16}},
    {"2d 120x24", {120, 24}},
    {"2d 250x8", {250, 8}},
    {"2d 100x16 batch 3", {100, 16}, 3, 1700},
};

TEST_F(EngineDescriptors, ColumnsRunThroughTheEngineAndMatchTheOracle) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const DescriptorCase& c : descriptor_cases)
    for (const bool in_place : {true, false})
      for (const double scale : {1.0, 0.5, nan})
        for (const bool forward : {true, false}) {
          const std::string name = std::string(c.name) + (in_place ? " in place" : " out") +
                                   (forward ? " forward" : " backward") + " scale " +
                                   std::to_string(scale) + " build sv3";
          SCOPED_TRACE(name);
          commit(c.lengths, in_place, forward ? scale : 1.0, forward ? 1.0 : scale, c.count,
                 c.distance, c.strides);
          ASSERT_NE(planned_node(), nullptr) << "no batch plans committed";
          const Layout layout = layout_of(c.lengths, c.count, c.distance, c.strides);
          Random random;
          std::vector<Complex> input(layout.extent());
          for (Complex& v : input) v = {random.uniform(), random.uniform()};
          std::vector<Complex> output(in_place ? 0 : layout.extent());
          std::vector<Complex> data = input;
          seen = {};
          const long status =
              in_place ? (forward ? DftiComputeForward(handle_, data.data())
                                  : DftiComputeBackward(handle_, data.data()))
                       : (forward ? DftiComputeForward(handle_, data.data(), output.data())
                                  : DftiComputeBackward(handle_, data.data(), output.data()));
          ASSERT_EQ(status, 0);
          EXPECT_GT(seen.ran, 0) << "the engine did not run";
          const std::vector<Complex>& result = in_place ? data : output;
          if (std::isnan(scale)) {
            const auto got = gather(result.data(), layout);
            bool all_nan = true;
            for (const LongComplex& v : got) all_nan = all_nan && std::isnan(double(v.real()));
            EXPECT_TRUE(all_nan) << "a NaN scale must reach every point";
          } else {
            const auto want = naive_dft(input.data(), layout, forward ? forward_sign : backward_sign,
                                        scale);
            expect_within_bound<double>(name, gather(result.data(), layout), want, layout.count());
          }
          DftiFreeDescriptor(&handle_);
        }
}

// Lengths the engine does not take, or that the commit keeps off it: no
// plans, and the transform is right all the same.
TEST_F(EngineDescriptors, OtherColumnsKeepTheSpecPath) {
  const DescriptorCase cases[] = {
      {"2d 60x16 small-radix column", {60, 16}},
      {"2d 128x16 power of two", {128, 16}},
      {"2d 300x16 longer than 256", {300, 16}},
  };
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    commit(c.lengths, true, 1.0, 1.0);
    EXPECT_EQ(planned_node(), nullptr);
    const Layout layout = layout_of(c.lengths, 1, 0, {});
    Random random;
    std::vector<Complex> data(layout.extent());
    for (Complex& v : data) v = {random.uniform(), random.uniform()};
    const auto want = naive_dft(data.data(), layout, forward_sign, 1.0L);
    ASSERT_EQ(DftiComputeForward(handle_, data.data()), 0);
    EXPECT_EQ(seen.ran, 0);
    expect_within_bound<double>(c.name, gather(data.data(), layout), want, layout.count());
    DftiFreeDescriptor(&handle_);
  }
}

// The bridge on its own, on the 64 interleaved columns of 100 points that a
// 100 x 64 descriptor plans for (chunk limit 20, plans up to 64 transforms).
class EngineChunks : public EngineDescriptors {
 protected:
  static constexpr int64_t n = 100;
  static constexpr int64_t stride = 64;

  void SetUp() override {
    EngineDescriptors::SetUp();
    if (IsSkipped()) return;
    commit({n, stride}, true, 1.0, 1.0);
    node_ = planned_node();
    ASSERT_NE(node_, nullptr);
    table_ = static_cast<Table*>(node_->backend_block);
    saved_ = *table_;
  }
  void TearDown() override {
    if (table_) *table_ = saved_;
    EngineDescriptors::TearDown();
  }

  // Only the plans of `orders` (both directions) stay in the table.
  void keep_only(const std::vector<int>& orders) {
    *table_ = saved_;
    for (int j = 0; j < 13; ++j) {
      bool kept = false;
      for (const int order : orders) kept = kept || order == j;
      if (!kept) table_->forward[j] = table_->inverse[j] = nullptr;
    }
  }

  dfti_descriptor* node_ = nullptr;
  Table* table_ = nullptr;
  Table saved_{};
};

TEST_F(EngineChunks, ChunkSequencesNeedExactlyTheirPlans) {
  struct Case {
    int64_t count, limit;
    std::vector<int> orders;  // the chunk sequence, as powers of two
  };
  const Case cases[] = {{13, 16, {3, 2, 0}}, {40, 16, {4, 3}}, {20, 4, {2}}, {64, 20, {4}}};
  for (const Case& c : cases)
    for (const bool forward : {true, false}) {
      const std::string name = "count " + std::to_string(c.count) + " limit " +
                                std::to_string(c.limit) + (forward ? " forward" : " backward");
      SCOPED_TRACE(name);
      const Layout layout = strided_layout(n, stride, std::size_t(c.count), 1);
      Random random;
      std::vector<Complex> input(layout.extent());
      for (Complex& v : input) v = {random.uniform(), random.uniform()};
      const BridgeFn bridge = forward ? engine_forward : engine_inverse;

      keep_only(c.orders);
      table_->chunk_limit = c.limit;
      std::vector<Complex> data = input;
      ASSERT_EQ(bridge(data.data(), data.data(), node_, &c.count), 0);
      expect_within_bound<double>(
          name, gather(data.data(), layout),
          naive_dft(input.data(), layout, forward ? forward_sign : backward_sign, 1.0L), n);

      for (const int missing : c.orders) {
        std::vector<int> fewer;
        for (const int order : c.orders)
          if (order != missing) fewer.push_back(order);
        keep_only(fewer);
        table_->chunk_limit = c.limit;
        data = input;
        EXPECT_EQ(bridge(data.data(), data.data(), node_, &c.count), 3) << "without " << missing;
        EXPECT_EQ(std::memcmp(data.data(), input.data(), data.size() * sizeof(Complex)), 0)
            << "a refused batch was written, without 2^" << missing;
      }
    }
}

TEST_F(EngineChunks, CountZeroTransformsNothing) {
  std::vector<Complex> data(stride * n, Complex(1.0, 2.0));
  const std::vector<Complex> before = data;
  const int64_t zero = 0;
  node_->node_forward_scale = 0.5;
  EXPECT_EQ(engine_forward(data.data(), data.data(), node_, &zero), 0);
  node_->node_forward_scale = 1.0;
  EXPECT_EQ(std::memcmp(data.data(), before.data(), data.size() * sizeof(Complex)), 0);
}

// Without the first chunk's plan the engine refuses before writing, and the
// caller's blocked loop transforms every column exactly once.
TEST_F(EngineChunks, RefusedBatchIsTransformedOnceByTheLoop) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    *table_ = saved_;
    table_->forward[4] = table_->inverse[4] = nullptr;  // the 16-transform chunks
    const Layout layout = layout_of({n, stride}, 1, 0, {});
    Random random;
    std::vector<Complex> input(layout.extent());
    for (Complex& v : input) v = {random.uniform(), random.uniform()};
    std::vector<Complex> data = input;
    seen = {};
    ASSERT_EQ(forward ? DftiComputeForward(handle_, data.data())
                      : DftiComputeBackward(handle_, data.data()),
              0);
    EXPECT_GT(seen.calls, 0);
    EXPECT_EQ(seen.ran, 0);
    expect_within_bound<double>(
        "refused 100x64", gather(data.data(), layout),
        naive_dft(input.data(), layout, forward ? forward_sign : backward_sign, 1.0L),
        layout.count());
  }
}

// A commit over a committed descriptor and the descriptor's release give
// every plan back: the sanitizer run's leak check sees any that is not.
TEST_F(EngineDescriptors, RecommitAndFreeReleaseThePlans) {
  commit({100, 16}, true, 1.0, 1.0);
  ASSERT_NE(planned_node(), nullptr);
  ASSERT_EQ(DftiCommitDescriptor(handle_), 0);
  ASSERT_NE(planned_node(), nullptr);
  dfti_descriptor* node = planned_node();
  EXPECT_NE(node->backend_block, nullptr);
  EXPECT_EQ(DftiFreeDescriptor(&handle_), 0);
}

}  // namespace
}  // namespace nxr::test
