// Single-complex descriptors committed in the sv3 build run their columns
// of up to 256 points that are not powers of two through the batch engine:
// the commit attaches a table of the engine's single plans, the blocked
// loop hands the interleaved columns to the single bridges (recorded
// through the test seam, which passes every call on to the engine's own
// bridge), and the results agree with the oracle. The bridges' chunk
// sequences are shown by tables that hold exactly the plans of a
// sequence: the batch runs, and without any one of those plans it is
// refused with nothing written. Uncommit gives back every byte the commit
// took.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "dft/interface/descriptor.h"
#include "dft/compute/batch/fake_bridges.h"
#include "kit/kit.h"
#include "nxr_dfti.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

using std::int64_t;
using Complex = std::complex<float>;

using namespace fake_bridges;
using FreeFn = int(const bkd_record*, dfti_descriptor*);

// Row-major lengths {column length, columns}: the columns lie at distance
// 1 and at the stride of the number of columns.
Layout plane(int64_t rows, int64_t columns) {
  Layout layout;
  layout.lengths = {std::size_t(rows), std::size_t(columns)};
  return layout;
}

// The naive oracle for planes of up to 1024 points, FFTW 3 in long double
// for the larger ones (their naive lines were most of the program's time).
std::vector<LongComplex> plane_oracle(const Complex* input, const Layout& layout, int sign,
                                      long double scale) {
  if (layout.count() <= 1024) return naive_dft(input, layout, sign, scale);
  return fftwl_dft(input, layout, sign, scale);
}

class SingleEngineDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto forced = forced_build();
    if (!forced || std::string(forced->tag) != "sv3") GTEST_SKIP() << "runs in the sv3 build";
    set_bridges_ = build_symbol<SetBridgesFn>("dft", "sv3", "xbatchfft_set_single_bridges");
    hook_ = build_symbol<HookFn>("dft", "sv3", "batchfft_hook");
    free_c_ = build_symbol<FreeFn>("dft", "sv3", "batchfft_free_c");
    engine_forward =
        build_symbol<std::remove_pointer_t<BridgeFn>>("dft", "sv3", "xbatchfft_fwd_32fc");
    engine_inverse =
        build_symbol<std::remove_pointer_t<BridgeFn>>("dft", "sv3", "xbatchfft_inv_32fc");
    ASSERT_TRUE(set_bridges_ && hook_ && free_c_ && engine_forward && engine_inverse);
    set_bridges_(recording_forward, recording_inverse);
    seen = {};
  }
  void TearDown() override {
    if (set_bridges_) set_bridges_(nullptr, nullptr);
    if (handle_) DftiFreeDescriptor(&handle_);
  }

  // A committed single-complex 2-D descriptor of rows x columns.
  void commit(int64_t rows, int64_t columns, bool in_place, double forward_scale = 1.0,
              double backward_scale = 1.0) {
    if (handle_) DftiFreeDescriptor(&handle_);
    const long lengths[2] = {long(rows), long(columns)};
    ASSERT_EQ(DftiCreateDescriptor(&handle_, DFTI_VAL_SINGLE, DFTI_VAL_COMPLEX, 2L, lengths), 0);
    ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_PLACEMENT,
                           in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)),
              0);
    ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_FORWARD_SCALE, forward_scale), 0);
    ASSERT_EQ(DftiSetValue(handle_, DFTI_CFG_BACKWARD_SCALE, backward_scale), 0);
    ASSERT_EQ(DftiCommitDescriptor(handle_), 0);
  }

  // The node holding the single batch plans, or null.
  dfti_descriptor* planned_node() const {
    for (dfti_descriptor* node = handle_; node; node = node->next)
      if (node->active_backend == hook_(0)) return node;
    return nullptr;
  }

  long compute(bool forward, Complex* data, Complex* output) {
    if (!output)
      return forward ? DftiComputeForward(handle_, data) : DftiComputeBackward(handle_, data);
    return forward ? DftiComputeForward(handle_, data, output)
                   : DftiComputeBackward(handle_, data, output);
  }

  static std::vector<Complex> random_points(std::size_t count) {
    Random random;
    std::vector<Complex> points(count);
    random.fill(std::span<Complex>(points));
    return points;
  }

  SetBridgesFn* set_bridges_ = nullptr;
  HookFn* hook_ = nullptr;
  FreeFn* free_c_ = nullptr;
  dfti_descriptor* handle_ = nullptr;
};

// The table of a column node: the chunk limit 4096 / n and both
// directions' plans for every 2^j up to the stride; the node keeps its
// transform record and kernels for the loops that do not take the plans.
// Nodes the engine does not serve keep no table.
TEST_F(SingleEngineDescriptors, CommitPlansEveryGroupTheStrideAllows) {
  struct Case {
    const char* name;
    int64_t rows, columns;
    bool in_place;
    int largest_order;  // -1: no table
    int64_t limit;
  };
  const Case cases[] = {
      {"25x8", 25, 8, true, 3, 163},
      {"25x8 out of place", 25, 8, false, 3, 163},
      {"100x48", 100, 48, true, 5, 40},
      {"250x100", 250, 100, true, 6, 16},
      {"125x45", 125, 45, true, 5, 32},
      {"196x8 left out", 196, 8, true, -1, 0},
      {"17x8 engine refuses", 17, 8, true, -1, 0},
      {"300x8 longer than 256", 300, 8, true, -1, 0},
      {"128x8 power of two", 128, 8, true, -1, 0},
      {"100x256 stride of 256", 100, 256, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " single build sv3");
    commit(c.rows, c.columns, c.in_place);
    dfti_descriptor* node = planned_node();
    if (c.largest_order < 0) {
      EXPECT_EQ(node, nullptr);
      for (dfti_descriptor* n = handle_; n; n = n->next) EXPECT_EQ(n->backend_block, nullptr);
      continue;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->length, c.rows);
    EXPECT_EQ(node->dimension_index, 1);
    EXPECT_NE(node->spec_c, nullptr);
    EXPECT_NE(node->kernel_c_forward, nullptr);
    EXPECT_EQ(handle_->backend_block, nullptr) << "the row node takes no plans";
    const auto* table = static_cast<const Table*>(node->backend_block);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->chunk_limit, c.limit);
    EXPECT_GT(table->scratch_bytes, 0);
    for (int j = 0; j < 13; ++j) {
      const bool made = j <= c.largest_order;
      EXPECT_EQ(table->forward[j] != nullptr, made) << "forward 2^" << j;
      EXPECT_EQ(table->inverse[j] != nullptr, made) << "inverse 2^" << j;
    }
  }
}

// Lengths up to 256 that are not powers of two, 3 to 100 columns, through
// the engine in both directions, against the long-double oracle. (A plane
// of one column is a one-dimensional transform: the bridges' count of 1
// is shown on its own below. Small unscaled squares belong to the square
// backend ahead of the commit core.)
TEST_F(SingleEngineDescriptors, ColumnsRunThroughTheEngineAndMatchTheOracle) {
  const int64_t lengths[] = {3, 5, 6, 7, 11, 12, 13, 15, 20, 25, 36, 60, 100, 125, 169, 210, 250};
  const int64_t counts[] = {3, 13, 45, 100};
  for (const int64_t n : lengths)
    for (const int64_t count : counts)
      for (const bool in_place : {true, false})
        for (const bool forward : {true, false}) {
          if (n == count) continue;
          const std::string name = "c2c single 2d " + std::to_string(n) + "x" +
                                   std::to_string(count) + (in_place ? " in place" : " out") +
                                   (forward ? " forward" : " backward") + " build sv3";
          SCOPED_TRACE(name);
          commit(n, count, in_place);
          ASSERT_NE(planned_node(), nullptr) << "no batch plans committed";
          const Layout layout = plane(n, count);
          const std::vector<Complex> input = random_points(layout.extent());
          std::vector<Complex> data = input;
          std::vector<Complex> output(in_place ? 0 : layout.extent());
          seen = {};
          ASSERT_EQ(compute(forward, data.data(), in_place ? nullptr : output.data()), 0);
          EXPECT_EQ(seen.ran, 1) << "the engine did not take the columns";
          EXPECT_EQ(seen.transforms, count);
          const auto want =
              plane_oracle(input.data(), layout, forward ? forward_sign : backward_sign, 1.0L);
          expect_within_bound<float>(name, gather((in_place ? data : output).data(), layout), want,
                                     layout.count());
        }
}

// The bridge scales after the chunks with the node's float scale: any
// scale but 1, NaN included.
TEST_F(SingleEngineDescriptors, ScalesReachEveryPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t shapes[][2] = {{100, 45}, {13, 13}, {250, 3}};
  for (const auto& shape : shapes)
    for (const bool in_place : {true, false})
      for (const float scale : {0.5f, nan})
        for (const bool forward : {true, false}) {
          const std::string name = "c2c single 2d " + std::to_string(shape[0]) + "x" +
                                   std::to_string(shape[1]) + (in_place ? " in place" : " out") +
                                   (forward ? " forward" : " backward") + " scale " +
                                   std::to_string(scale) + " build sv3";
          SCOPED_TRACE(name);
          commit(shape[0], shape[1], in_place, forward ? scale : 1.0, forward ? 1.0 : scale);
          ASSERT_NE(planned_node(), nullptr);
          const Layout layout = plane(shape[0], shape[1]);
          const std::vector<Complex> input = random_points(layout.extent());
          std::vector<Complex> data = input;
          std::vector<Complex> output(in_place ? 0 : layout.extent());
          seen = {};
          ASSERT_EQ(compute(forward, data.data(), in_place ? nullptr : output.data()), 0);
          EXPECT_EQ(seen.ran, 1);
          const auto got = gather((in_place ? data : output).data(), layout);
          if (std::isnan(scale)) {
            std::size_t finite = 0;
            for (const LongComplex& v : got) finite += !std::isnan(double(v.real()));
            EXPECT_EQ(finite, 0u) << "a NaN scale must reach every point";
          } else {
            const auto want =
                plane_oracle(input.data(), layout, forward ? forward_sign : backward_sign, scale);
            expect_within_bound<float>(name, got, want, layout.count());
          }
        }
}

// Lengths the engine does not take, or that the commit keeps off it: no
// plans, the bridges are never offered the columns, and the transform is
// right all the same.
TEST_F(SingleEngineDescriptors, OtherColumnsKeepTheirKernels) {
  const int64_t shapes[][2] = {{196, 8}, {17, 8}, {128, 16}, {300, 16}, {100, 256}};
  for (const auto& shape : shapes) {
    const std::string name = "c2c single 2d " + std::to_string(shape[0]) + "x" +
                             std::to_string(shape[1]) + " in place forward build sv3";
    SCOPED_TRACE(name);
    commit(shape[0], shape[1], true);
    EXPECT_EQ(planned_node(), nullptr);
    const Layout layout = plane(shape[0], shape[1]);
    std::vector<Complex> data = random_points(layout.extent());
    const auto want = plane_oracle(data.data(), layout, forward_sign, 1.0L);
    seen = {};
    ASSERT_EQ(DftiComputeForward(handle_, data.data()), 0);
    EXPECT_EQ(seen.calls, 0);
    expect_within_bound<float>(name, gather(data.data(), layout), want, layout.count());
  }
}

// The bridges on their own, on the columns of a committed descriptor.
class SingleEngineChunks : public SingleEngineDescriptors {
 protected:
  void plan_columns(int64_t rows, int64_t columns) {
    commit(rows, columns, true);
    node_ = planned_node();
    ASSERT_NE(node_, nullptr);
    table_ = static_cast<Table*>(node_->backend_block);
    saved_ = *table_;
    rows_ = rows;
    columns_ = columns;
  }
  void TearDown() override {
    if (table_) *table_ = saved_;
    SingleEngineDescriptors::TearDown();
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
  int64_t rows_ = 0, columns_ = 0;
};

// Count 100 at limit 16 runs six chunks of 16 and one of 4; count 45 at
// limit 32 runs 32, 8, 4 and 1; count 3 runs 2 and 1; a power of two below
// the limit, 1 among them, is one chunk.
TEST_F(SingleEngineChunks, ChunkSequencesNeedExactlyTheirPlans) {
  struct Case {
    int64_t rows, columns, count, limit;
    std::vector<int> orders;  // the chunk sequence's sizes, as powers of two
  };
  const Case cases[] = {{250, 100, 100, 16, {4, 2}},
                        {125, 45, 45, 32, {5, 3, 2, 0}},
                        {250, 100, 3, 16, {1, 0}},
                        {250, 100, 8, 16, {3}},
                        {13, 16, 1, 315, {0}}};
  for (const Case& c : cases)
    for (const bool forward : {true, false}) {
      const std::string name = "c2c single column " + std::to_string(c.rows) + " count " +
                               std::to_string(c.count) + " limit " + std::to_string(c.limit) +
                               (forward ? " forward" : " backward") + " build sv3";
      SCOPED_TRACE(name);
      plan_columns(c.rows, c.columns);
      ASSERT_EQ(table_->chunk_limit, c.limit);
      const Layout layout = strided_layout(std::size_t(c.rows), c.columns, std::size_t(c.count), 1);
      const std::vector<Complex> input = random_points(std::size_t(c.rows * c.columns));
      const BridgeFn bridge = forward ? engine_forward : engine_inverse;

      keep_only(c.orders);
      std::vector<Complex> data = input;
      ASSERT_EQ(bridge(data.data(), data.data(), node_, &c.count), 0);
      expect_within_bound<float>(
          name, gather(data.data(), layout),
          plane_oracle(input.data(), layout, forward ? forward_sign : backward_sign, 1.0L),
          std::size_t(c.rows));
      // The columns beyond the count are not touched.
      for (int64_t i = 0; i < c.rows; ++i)
        for (int64_t t = c.count; t < c.columns; ++t)
          ASSERT_EQ(data[i * c.columns + t], input[i * c.columns + t]) << "column " << t;

      for (const int missing : c.orders) {
        std::vector<int> fewer;
        for (const int order : c.orders)
          if (order != missing) fewer.push_back(order);
        keep_only(fewer);
        data = input;
        EXPECT_EQ(bridge(data.data(), data.data(), node_, &c.count), 3) << "without " << missing;
        EXPECT_EQ(std::memcmp(data.data(), input.data(), data.size() * sizeof(Complex)), 0)
            << "a refused batch was written, without 2^" << missing;
      }
      *table_ = saved_;
    }
}

TEST_F(SingleEngineChunks, CountZeroOrLessTransformsNothing) {
  plan_columns(100, 16);
  std::vector<Complex> data(std::size_t(rows_ * columns_), Complex(1.0f, 2.0f));
  const std::vector<Complex> before = data;
  node_->node_forward_scale_f = 0.5f;
  node_->node_backward_scale_f = 0.5f;
  for (const int64_t count : {int64_t{0}, int64_t{-3}}) {
    EXPECT_EQ(engine_forward(data.data(), data.data(), node_, &count), 0);
    EXPECT_EQ(engine_inverse(data.data(), data.data(), node_, &count), 0);
  }
  node_->node_forward_scale_f = 1.0f;
  node_->node_backward_scale_f = 1.0f;
  EXPECT_EQ(std::memcmp(data.data(), before.data(), data.size() * sizeof(Complex)), 0);
}

// Without the first chunk's plan the engine refuses before writing, and the
// caller's blocked loop transforms every column exactly once.
TEST_F(SingleEngineChunks, RefusedBatchIsTransformedOnceByTheLoop) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "c2c single 2d 100x64 forward" : "c2c single 2d 100x64 backward");
    plan_columns(100, 64);
    table_->forward[5] = table_->inverse[5] = nullptr;  // the 32-transform chunks
    const Layout layout = plane(rows_, columns_);
    const std::vector<Complex> input = random_points(layout.extent());
    std::vector<Complex> data = input;
    seen = {};
    ASSERT_EQ(compute(forward, data.data(), nullptr), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.ran, 0);
    expect_within_bound<float>(
        "refused 100x64", gather(data.data(), layout),
        plane_oracle(input.data(), layout, forward ? forward_sign : backward_sign, 1.0L),
        layout.count());
    *table_ = saved_;
  }
}

// Bytes and blocks the library holds, with no buffer cached in any pool.
struct Held {
  int64_t bytes;
  int32_t blocks;
  bool operator==(const Held&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Held& h) {
    return out << h.bytes << " bytes in " << h.blocks << " blocks";
  }
};
Held held() {
  nxr_serv_free_buffers();
  Held h{0, 0};
  h.bytes = nxr_serv_mem_stat(&h.blocks);
  return h;
}

// Every plan and the table go back at the descriptor's release, after a
// commit over a committed descriptor and after compute, and when the
// detach runs first (it clears the node, so the release frees nothing
// twice).
TEST_F(SingleEngineDescriptors, UncommitFreesEveryPlan) {
  // What the library keeps for good after a first use is not measured.
  commit(25, 8, true);
  ASSERT_EQ(DftiFreeDescriptor(&handle_), 0);
  const Held before = held();
  commit(100, 48, true);
  ASSERT_NE(planned_node(), nullptr);
  EXPECT_GT(held().blocks, before.blocks + 12) << "twelve plans and a table are held";
  ASSERT_EQ(DftiCommitDescriptor(handle_), 0);
  ASSERT_NE(planned_node(), nullptr);
  std::vector<Complex> data = random_points(100 * 48);
  ASSERT_EQ(DftiComputeForward(handle_, data.data()), 0);
  ASSERT_EQ(DftiFreeDescriptor(&handle_), 0);
  EXPECT_EQ(held(), before);

  commit(25, 8, false);
  dfti_descriptor* node = planned_node();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(free_c_(nullptr, node), 0);
  EXPECT_EQ(node->backend_block, nullptr);
  EXPECT_EQ(node->active_backend, nullptr);
  EXPECT_EQ(free_c_(nullptr, node), 0) << "a node without a table";
  ASSERT_EQ(DftiFreeDescriptor(&handle_), 0);
  EXPECT_EQ(held(), before);
}

}  // namespace
}  // namespace nxr::test
