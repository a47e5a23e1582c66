// The kit's walk over a layout's elements, which every gather, scatter and
// FFTW input copy takes, against Layout::index position by position, and
// the replayable random data the whole suite draws from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "kit/layout.h"
#include "kit/random_data.h"

namespace nxr::test {
namespace {

TEST(LayoutWalk, VisitsEveryIndexInRowMajorOrder) {
  Layout negative = strided_layout(6, -2, 3, 20);
  Layout rank3 = dense_layout({3, 4, 5}, 2);
  rank3.strides = {-40, 9, 2};
  rank3.distance = 200;
  rank3.offset = 85;
  Layout transposed = dense_layout({4, 6}, 2);
  transposed.strides = {1, 5};
  transposed.distance = 31;
  Layout single = dense_layout({}, 3);
  single.distance = 4;
  single.offset = 1;
  const struct {
    const char* name;
    Layout layout;
  } cases[] = {{"dense 1-D batch 4", dense_layout({7}, 4)},
               {"stride -2 batch 3 distance 20", negative},
               {"3-D negative outer stride batch 2", rank3},
               {"2-D transposed strides", transposed},
               {"2-D with a length of 1", dense_layout({1, 5}, 2)},
               {"rank 0 batch 3", single}};
  for (const auto& c : cases) {
    std::vector<std::ptrdiff_t> want;
    for (std::size_t b = 0; b < c.layout.howmany; ++b)
      for (std::size_t i = 0; i < c.layout.count(); ++i) want.push_back(c.layout.index(b, i));
    std::vector<std::ptrdiff_t> got;
    std::size_t expected_dense = 0;
    bool dense_in_order = true;
    for_each_position(c.layout, [&](std::size_t dense, std::ptrdiff_t at) {
      dense_in_order = dense_in_order && dense == expected_dense++;
      got.push_back(at);
    });
    EXPECT_EQ(got, want) << c.name;
    EXPECT_TRUE(dense_in_order) << c.name;
  }
}

// A stream replays exactly; draws stay in range and spread evenly, so that
// a broken generator (a stuck state, a wrong shift) cannot quietly weaken
// every test that draws its data.
TEST(RandomData, ReplaysAndSpreads) {
  Random first(3), again(3), other(4);
  std::vector<double> a(4096), b(4096), c(4096);
  first.fill(std::span<double>(a));
  again.fill(std::span<double>(b));
  other.fill(std::span<double>(c));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  Random random;
  constexpr int draws = 70000;
  double sum = 0, low = 1, high = -1;
  int counts[7] = {};
  for (int i = 0; i < draws; ++i) {
    const double value = random.uniform();
    sum += value;
    low = std::min(low, value);
    high = std::max(high, value);
    const std::uint64_t bin = random.below(7);
    ASSERT_LT(bin, 7u);
    ++counts[bin];
  }
  EXPECT_GE(low, -1.0);
  EXPECT_LT(high, 1.0);
  EXPECT_LT(low, -0.99);
  EXPECT_GT(high, 0.99);
  EXPECT_NEAR(sum / draws, 0.0, 0.02);
  for (int count : counts) EXPECT_NEAR(count, draws / 7, draws / 70) << "below(7) uneven";
  // Bounds where the unbiased rejection matters, and the extremes.
  for (const std::uint64_t bound : {std::uint64_t{1}, std::uint64_t{2}, (std::uint64_t{1} << 63) + 5,
                                    std::numeric_limits<std::uint64_t>::max()})
    for (int i = 0; i < 1000; ++i) ASSERT_LT(random.below(bound), bound) << bound;
  EXPECT_EQ(random.below(0), 0u);
}

}  // namespace
}  // namespace nxr::test
