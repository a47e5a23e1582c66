// The fallback's node chain: per-node lengths, strides, running products,
// the base-2 logarithm, the largest length, copied settings, and which node
// carries the descriptor's scales.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

struct ChainCase {
  const char* what;
  std::vector<long> lengths;  // slowest first
  long status;
  std::vector<int64_t> length_products;         // per node; the root holds the total
  std::vector<int64_t> stored_length_products;  // per node; the root holds the total
  int scaled_node;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.what; }

const ChainCase chain_cases[] = {
    {"one_dimension_12", {12}, 0, {12}, {7}, 0},
    {"three_dimensions_4x6x8", {4, 6, 8}, 0, {192, 48, 192}, {120, 30, 120}, 2},
    {"ties_keep_the_earlier_node_5x5", {5, 5}, 0, {25, 25}, {15, 15}, 0},
    {"smallest_above_one_wins_3x2x7", {3, 2, 7}, 0, {42, 14, 42}, {24, 8, 24}, 1},
    {"complex_fastest_8_stores_5", {8}, 0, {8}, {5}, 0},
};

class Chain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(Chain, NodesCarryTheirDimensionAndOneNodeTheScales) {
  const ChainCase& c = GetParam();
  Settings settings;
  settings.lengths = c.lengths;
  settings.forward_scale = 0.25;
  settings.backward_scale = 3.0;
  settings.transforms = 1;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), c.status);
  const int rank = int(c.lengths.size());
  int64_t largest = 1;
  for (long n : c.lengths) largest = std::max<int64_t>(largest, n);
  for (int i = 0; i < rank; ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    dfti_descriptor* node = d.node(i);
    ASSERT_NE(node, nullptr);
    const long n = c.lengths[rank - 1 - i];
    EXPECT_EQ(node->committed_rank, rank);
    EXPECT_EQ(node->dimension_index, i);
    EXPECT_EQ(node->length, n);
    EXPECT_EQ(node->stored_length, i == 0 ? n / 2 + 1 : n);
    EXPECT_EQ(node->length_product, c.length_products[i]);
    EXPECT_EQ(node->stored_length_product, c.stored_length_products[i]);
    EXPECT_EQ(node->log2_length, int64_t(std::floor(std::log2(double(n)))));
    EXPECT_EQ(node->max_length, largest);
    EXPECT_EQ(node->prev, i == 0 ? nullptr : d.node(i - 1));
    EXPECT_EQ(node->commit_status, DFTI_VAL_COMMITTED);
    const bool scaled = i == c.scaled_node;
    EXPECT_EQ(node->node_forward_scale, scaled ? 0.25 : 1.0);
    EXPECT_EQ(node->node_backward_scale, scaled ? 3.0 : 1.0);
    EXPECT_EQ(node->node_forward_scale_f, scaled ? 0.25f : 1.0f);
    EXPECT_EQ(node->node_backward_scale_f, scaled ? 3.0f : 1.0f);
    EXPECT_EQ(node->placement, DFTI_VAL_INPLACE);
    EXPECT_EQ(node->number_of_transforms, 1);
  }
  EXPECT_EQ(d.node(rank), nullptr);
  EXPECT_EQ(d->thread_count, 1);
}

INSTANTIATE_TEST_SUITE_P(Fallback, Chain, ::testing::ValuesIn(chain_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// Unit lengths vanish from a complex descriptor's committed list, so an
// all-ones complex transform is one node of length 1; a real descriptor
// keeps its dimensions and still scales the root.
TEST(Chain, AllUnitLengthsScaleTheRoot) {
  Settings settings;
  settings.domain = DFTI_VAL_REAL;
  settings.lengths = {1, 1};
  settings.forward_scale = 0.5;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  ASSERT_NE(d.node(1), nullptr);
  EXPECT_EQ(d->node_forward_scale, 0.5);
  EXPECT_EQ(d.node(1)->node_forward_scale, 1.0);
  EXPECT_EQ(d->log2_length, 0);
  EXPECT_EQ(d->max_length, 1);
}

// The logarithm saturates at 31: lengths from 2^31 up are refused by the
// spec builder, but the chain is filled before that.
TEST(Chain, LogarithmOfLongLengths) {
  const struct {
    long n;
    int64_t log2;
  } cases[] = {{1L << 16, 16}, {1L << 31, 31}, {1L << 32, 31}, {(1L << 33) + 5, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.n));
    Settings settings;
    settings.lengths = {c.n};
    FallbackDescriptor d(settings);
    d.commit();
    EXPECT_EQ(d->log2_length, c.log2);
  }
}

// The fallback clears the root's fallback bit of path_flags once its core
// has committed, and leaves it, like the other bits it does not own, when
// the core refuses the chain it was given: only the core answers 6 to split
// storage in two dimensions.
TEST(Chain, CommittingCoreClearsTheFallbackBit) {
  for (const int storage : {DFTI_VAL_COMPLEX_COMPLEX, DFTI_VAL_REAL_REAL}) {
    const bool split = storage == DFTI_VAL_REAL_REAL;
    SCOPED_TRACE(split ? "split storage" : "interleaved storage");
    Settings settings;
    settings.lengths = {4, 6};
    settings.complex_storage = storage;
    FallbackDescriptor d(settings);
    d->path_flags |= dfti_path_fallback | dfti_path_four_inner;
    EXPECT_EQ(d.commit(), split ? DFTI_STATUS_NOT_IMPLEMENTED : 0);
    EXPECT_EQ(d->path_flags & dfti_path_fallback, split ? dfti_path_fallback : 0u);
    EXPECT_NE(d->path_flags & dfti_path_four_inner, 0u);
  }
}

// The caller's batch, not the normalised one, reaches every node.
TEST(Chain, NodesTakeTheCallersBatch) {
  Settings settings;
  settings.lengths = {3, 4};
  settings.transforms = 5;
  settings.placement = DFTI_VAL_NOT_INPLACE;
  settings.input_distance = 12;
  settings.output_distance = 13;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d.node(i)->number_of_transforms, 5);
    EXPECT_EQ(d.node(i)->input_distance, 12);
    EXPECT_EQ(d.node(i)->output_distance, 13);
    EXPECT_EQ(d.node(i)->placement, DFTI_VAL_NOT_INPLACE);
  }
  EXPECT_EQ(d.node(1)->input_stride, 4);
}

// A recommit builds a fresh chain; the first one is gone with everything it
// held, and so is the last one when the descriptor is freed.
TEST(Chain, RecommitReplacesTheChainAndFreeReleasesIt) {
  const int64_t before = held_bytes();
  {
    Settings settings;
    settings.lengths = {6, 10, 7};
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0);
    const int64_t committed = held_bytes();
    ASSERT_EQ(d.commit(), 0);
    EXPECT_EQ(held_bytes(), committed);
    EXPECT_EQ(d.node(2)->prev, d.node(1));
  }
  EXPECT_EQ(held_bytes(), before);
}

}  // namespace
}  // namespace nxr::test::commit
