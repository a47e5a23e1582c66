// Swap-pair and blocked bit-reversal tables, every build, against a bit
// reversal computed one bit at a time and the element permutation they are
// meant to describe.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test {
namespace {

using swap_fn = uint8_t*(int, int32_t*);
using large_fn = uint8_t*(int, int, int32_t*);

// Moves bit b to position bits - 1 - b, so reverse_bits(1, 3) is 4. With bits at 0 the loop never
// runs and the result is 0, which the one-group and no-middle-bits tables rely on.
int64_t reverse_bits(int64_t value, int bits) {
  int64_t result = 0;
  for (int bit = 0; bit < bits; ++bit)
    if (value & (int64_t{1} << bit)) result |= int64_t{1} << (bits - 1 - bit);
  return result;
}

// Expected swap-pair table built from the definition, not the counter.
std::vector<int32_t> expected_swap_pairs(int order) {
  // Table entries address groups of four elements, so the reversal covers two bits fewer than the
  // order. Order must be at least 2, or the shift count below goes negative.
  const int bits = order - 2;
  const int64_t count = int64_t{1} << bits;
  std::vector<int32_t> pairs, selves;
  // Group 0 reverses to itself and is left out: its offset would be 0, the value that ends each
  // list.
  for (int64_t k = 1; k < count; ++k) {
    const int64_t r = reverse_bits(k, bits);
    // Taking only k < r lists each swap once; listing it from both ends would undo it. For order
    // 5, k = 1 and r = 4 give the pair 4, 16, while 2, 5 and 7 reverse to themselves.
    if (k < r) {
      pairs.push_back(static_cast<int32_t>(4 * k));
      pairs.push_back(static_cast<int32_t>(4 * r));
    } else if (k == r) {
      selves.push_back(static_cast<int32_t>(4 * k));
    }
  }
  std::vector<int32_t> table = pairs;
  table.push_back(0);
  // The self-reversed offsets go in descending order, so order 5 ends with 0, 28, 20, 8, 0.
  for (auto it = selves.rbegin(); it != selves.rend(); ++it) table.push_back(*it);
  table.push_back(0);
  // Groups 1 to count - 1 each supply exactly one entry, and the two terminators bring the total
  // to count + 1.
  EXPECT_EQ(static_cast<int64_t>(table.size()), count + 1);
  return table;
}

// Expects the reversals of the middle bits, scaled to whole blocks, followed by the swap-pair
// table for order 2 * block_order. Order 7 with block order 2 has three middle bits: eight entries
// 0, 16, 8, 24, 4, 20, 12, 28, then 4, 8, 0, 12, 0. Needs order >= 2 * block_order.
std::vector<int32_t> expected_large(int order, int block_order) {
  const int bits = order - 2 * block_order;
  std::vector<int32_t> table;
  for (int64_t i = 0; i < (int64_t{1} << bits); ++i)
    table.push_back(static_cast<int32_t>(reverse_bits(i, bits) << block_order));
  for (int32_t value : expected_swap_pairs(2 * block_order)) table.push_back(value);
  return table;
}

// Calls the builder on a guarded buffer of the table's size plus the 60 bytes
// of alignment slack, then checks values, guards and the returned address.
template <class Build>
void check_table(const std::vector<int32_t>& expected, Alignment alignment, Build build, const std::string& name) {
  SCOPED_TRACE(name);
  // Fifteen extra values suffice because a 4-byte aligned table end lies at most 60 bytes before
  // the next 64-byte boundary.
  GuardedBuffer<int32_t> buffer(expected.size() + 15, {Interior::never_written, alignment, 0});
  const uint8_t* returned = build(buffer.data());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(buffer[i], expected[i]) << "position " << i;
  EXPECT_TRUE(buffer.check_guards());
  const auto address = reinterpret_cast<uintptr_t>(returned);
  const auto after_last = reinterpret_cast<uintptr_t>(buffer.data() + expected.size());
  // Together the three checks admit a single address: the first 64-byte boundary at or after the
  // table's end. An end already on a boundary must come back unchanged.
  EXPECT_EQ(address % 64, 0u);
  EXPECT_GE(address, after_last);
  EXPECT_LT(address, after_last + 64);
}

TEST(BitReversalTables, SwapPairFormEveryOrder) {
  for_each_build([](const nxr::test::Build& b) {
    auto builder = build_symbol<swap_fn>("dft", b.tag, "kvqs_initTabBitRev");
    ASSERT_NE(builder, nullptr) << b.tag;
    for (int order = 2; order <= 20; ++order)
      for (Alignment alignment : {Alignment::aligned, Alignment::misaligned})
        check_table(expected_swap_pairs(order), alignment,
                    [&](int32_t* t) { return builder(order, t); },
                    std::string(b.tag) + " initTabBitRev order " + std::to_string(order) +
                        (alignment == Alignment::aligned ? " aligned" : " misaligned"));
  });
}

// The swap pairs and the self-reversed entries together describe the
// permutation: applied to the identity they give the bit-reversed order.
TEST(BitReversalTables, SwapPairsPermuteIntoBitReversedOrder) {
  for_each_build([](const nxr::test::Build& b) {
    auto builder = build_symbol<swap_fn>("dft", b.tag, "kvqs_initTabBitRev");
    ASSERT_NE(builder, nullptr);
    for (int order : {3, 6, 9, 12}) {
      const int bits = order - 2;
      const int64_t count = int64_t{1} << bits;
      std::vector<int32_t> table(count + 1 + 16);
      builder(order, table.data());
      std::vector<int64_t> data(count);
      for (int64_t i = 0; i < count; ++i) data[i] = i;
      size_t p = 0;
      // Group 0 is seeded by hand because the table has no entry for it.
      std::set<int64_t> touched{0};
      // No stored offset is 0, so the first zero marks the end of the pairs. Dividing by 4 turns
      // an element offset back into a group index.
      for (; table[p] != 0; p += 2) {
        std::swap(data[table[p] / 4], data[table[p + 1] / 4]);
        touched.insert(table[p] / 4);
        touched.insert(table[p + 1] / 4);
      }
      // Here p is the index of the first terminator and count that of the last, so the
      // self-reversed entries fill p + 1 to count - 1. Order 6 has 6 pairs: p stops at 12 and
      // entries 13 to 15 hold the groups 15, 9 and 6.
      for (int64_t q = count - 1; q > static_cast<int64_t>(p); --q) touched.insert(table[q] / 4);
      // A full set shows that no group is missing from both lists; the swaps alone would not
      // reveal a lost self-reversed entry.
      EXPECT_EQ(static_cast<int64_t>(touched.size()), count) << b.tag << " order " << order;
      for (int64_t i = 0; i < count; ++i) ASSERT_EQ(data[i], reverse_bits(i, bits)) << b.tag << " order " << order;
    }
  });
}

struct LargeCase {
  int order, block_order;
};

TEST(BitReversalTables, LargeFormOrdersAndBlockOrders) {
  // Cases with order equal to 2 * block_order have no middle bits, so their first part is a single
  // 0; {2, 1} comes out as three zeros. The others cover odd and even numbers of middle bits, up
  // to 13 for {23, 5}.
  const std::vector<LargeCase> cases = {{4, 2}, {7, 2}, {8, 2}, {10, 5}, {13, 5}, {16, 5},
                                        {19, 6}, {22, 6}, {23, 5}, {2, 1}, {12, 6}};
  for_each_build([&](const nxr::test::Build& b) {
    auto builder = build_symbol<large_fn>("dft", b.tag, "kvqs_initTabBitRevLarge");
    ASSERT_NE(builder, nullptr) << b.tag;
    for (const LargeCase& c : cases)
      for (Alignment alignment : {Alignment::aligned, Alignment::misaligned})
        check_table(expected_large(c.order, c.block_order), alignment,
                    [&](int32_t* t) { return builder(c.order, c.block_order, t); },
                    std::string(b.tag) + " initTabBitRevLarge order " + std::to_string(c.order) + " block " +
                        std::to_string(c.block_order));
  });
}

// Literal tables and the do-nothing cases.
TEST(BitReversalTables, KnownTablesAndOrdersThatWriteNothing) {
  for_each_build([](const nxr::test::Build& b) {
    auto swap = build_symbol<swap_fn>("dft", b.tag, "kvqs_initTabBitRev");
    auto large = build_symbol<large_fn>("dft", b.tag, "kvqs_initTabBitRevLarge");
    ASSERT_NE(swap, nullptr);
    ASSERT_NE(large, nullptr);
    // The longest table here has 13 entries, so 32 leave room for the end to be rounded up to 64
    // bytes. Each comparison reads only the entries its own call must have rewritten.
    alignas(64) int32_t table[32];
    // Order 2 has only group 0, which leaves both lists empty and just their terminators.
    swap(2, table);
    EXPECT_EQ((std::vector<int32_t>(table, table + 2)), (std::vector<int32_t>{0, 0})) << b.tag;
    swap(4, table);
    EXPECT_EQ((std::vector<int32_t>(table, table + 5)), (std::vector<int32_t>{4, 8, 0, 12, 0})) << b.tag;
    swap(5, table);
    EXPECT_EQ((std::vector<int32_t>(table, table + 9)), (std::vector<int32_t>{4, 16, 12, 24, 0, 28, 20, 8, 0}))
        << b.tag;
    large(7, 2, table);
    EXPECT_EQ((std::vector<int32_t>(table, table + 13)),
              (std::vector<int32_t>{0, 16, 8, 24, 4, 20, 12, 28, 4, 8, 0, 12, 0}))
        << b.tag;
    // Below order 2 there is not even one group of four: the builder must hand back the pointer it
    // was given, without rounding, and leave the first value unwritten.
    for (int order : {-3, 0, 1}) {
      GuardedBuffer<int32_t> buffer(8);
      EXPECT_EQ(swap(order, buffer.data()), reinterpret_cast<uint8_t*>(buffer.data())) << b.tag;
      EXPECT_EQ(buffer.first_unwritten(), std::optional<std::size_t>(0)) << b.tag;
    }
    // Block order 3 needs at least order 6, and block order 0 would ask for a swap-pair table of
    // order 0. Both must return the table pointer unmoved.
    for (LargeCase c : {LargeCase{5, 3}, LargeCase{6, 0}}) {
      GuardedBuffer<int32_t> buffer(8);
      EXPECT_EQ(large(c.order, c.block_order, buffer.data()), reinterpret_cast<uint8_t*>(buffer.data())) << b.tag;
      EXPECT_TRUE(buffer.check_guards());
    }
  });
}

}  // namespace
}  // namespace nxr::test
