// The kit's tables against the engines' layouts read off by hand: a few
// entries of every twiddle grouping at the positions the layouts give, the
// never-read slots, the direct table, the records and the index table. The
// stage-kernel tests then rest on tables known to be laid out right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "dft/primefactor/kit/pf_kit.h"

namespace nxr::test::pf {
namespace {

// The complex value at reals (re_at, im_at) of the table is w(j, c).
template <class Real>
void expect_entry(const Table<Real>& table, std::size_t re_at, std::size_t im_at, int j, int c,
                  int p, int m) {
  const LongComplex w = stage_twiddle(j, c, p, m);
  EXPECT_EQ((*table)[re_at], static_cast<Real>(w.real()))
      << "Re w(" << j << ", " << c << ") at " << re_at;
  EXPECT_EQ((*table)[im_at], static_cast<Real>(w.imag()))
      << "Im w(" << j << ", " << c << ") at " << im_at;
}
template <class Real>
void expect_unread(const Table<Real>& table, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) EXPECT_TRUE(std::isnan((*table)[i])) << "real " << i;
}

TEST(PrimeFactorKit, GenericGroupings) {
  // Single, p = 17, m = 3: column c from complex index 17 c.
  const auto columns = stage_twiddles<float>(17, 3);
  EXPECT_EQ(grouping<float>(17, 3), Grouping::generic_columns);
  EXPECT_EQ(columns->size(), 2u * 17 * 3);
  expect_entry(columns, 38, 39, 2, 1, 17, 3);
  expect_entry(columns, 2 * (2 * 17 + 16), 2 * (2 * 17 + 16) + 1, 16, 2, 17, 3);
  expect_unread(columns, 0, 34);                       // column 0
  expect_unread(columns, 2 * 17 * 2, 2 * 17 * 2 + 2);  // j = 0 of column 2
  // Single, p = 17, m = 8: group g at real 8 p g, block j at 8 j within it.
  const auto groups = stage_twiddles<float>(17, 8);
  EXPECT_EQ(grouping<float>(17, 8), Grouping::generic_groups);
  for (int l = 0; l < 4; ++l) expect_entry(groups, 136 + 24 + l, 136 + 28 + l, 3, 4 + l, 17, 8);
  for (int l = 0; l < 4; ++l) expect_entry(groups, 8 + l, 12 + l, 1, l, 17, 8);  // column 0 holds 1
  EXPECT_EQ((*groups)[8], 1.0f);
  expect_unread(groups, 136, 144);  // block j = 0 of group 1
  // Double, p = 19, m = 2: one pair, block j at 4 j: Re, Re, Im, Im.
  const auto pairs = stage_twiddles<double>(19, 2);
  EXPECT_EQ(grouping<double>(19, 2), Grouping::generic_groups);
  expect_entry(pairs, 20, 22, 5, 0, 19, 2);
  expect_entry(pairs, 21, 23, 5, 1, 19, 2);
  // Double, m odd: columns as in single precision.
  EXPECT_EQ(grouping<double>(19, 5), Grouping::generic_columns);
}

TEST(PrimeFactorKit, SmallRadixGroupings) {
  // Single, p = 5, m = 8: groups of p - 1 blocks, j = 1 .. 4.
  const auto groups = stage_twiddles<float>(5, 8);
  EXPECT_EQ(grouping<float>(5, 8), Grouping::small_groups);
  EXPECT_EQ(groups->size(), 2u * 4 * 8);
  for (int l = 0; l < 4; ++l) expect_entry(groups, 40 + l, 44 + l, 2, 4 + l, 5, 8);
  // Single, p = 3, m = 5: column 0's two values apart, then pairs (1, 2), (3, 4).
  const auto odd = stage_twiddles<float>(3, 5);
  EXPECT_EQ(grouping<float>(3, 5), Grouping::small_pairs);
  EXPECT_EQ(odd->size(), 2u * 2 * 5);
  expect_unread(odd, 0, 4);
  expect_entry(odd, 4, 5, 1, 1, 3, 5);
  expect_entry(odd, 6, 7, 1, 2, 3, 5);
  expect_entry(odd, 8, 9, 2, 1, 3, 5);
  expect_entry(odd, 10, 11, 2, 2, 3, 5);
  expect_entry(odd, 12, 13, 1, 3, 3, 5);
  // Single, p = 3, m = 6: pairs from column 0.
  const auto even = stage_twiddles<float>(3, 6);
  EXPECT_EQ(grouping<float>(3, 6), Grouping::small_pairs);
  expect_entry(even, 0, 1, 1, 0, 3, 6);
  expect_entry(even, 2, 3, 1, 1, 3, 6);
  expect_entry(even, 4, 5, 2, 0, 3, 6);
  expect_entry(even, 8, 9, 1, 2, 3, 6);
  // Double, p = 3, m = 3: column c's p - 1 values from complex index 2 c.
  const auto columns = stage_twiddles<double>(3, 3);
  EXPECT_EQ(grouping<double>(3, 3), Grouping::small_columns);
  expect_unread(columns, 0, 4);
  expect_entry(columns, 10, 11, 2, 2, 3, 3);
  // Double, radix 2, m = 4: one block per pair of columns.
  const auto radix2 = stage_twiddles<double>(2, 4);
  EXPECT_EQ(radix2->size(), 8u);
  expect_entry(radix2, 4, 6, 1, 2, 2, 4);
  expect_entry(radix2, 5, 7, 1, 3, 2, 4);
  // Every slot is either a value or a deliberate NaN, and the guards hold.
  EXPECT_TRUE(radix2->all_written());
  EXPECT_TRUE(odd->guards_intact());
}

TEST(PrimeFactorKit, DirectTable) {
  const auto table = direct_table<double>(7);
  EXPECT_EQ((*table)[2], static_cast<double>(std::cos(2 * 3.14159265358979323846L / 7)));
  EXPECT_EQ((*table)[3], static_cast<double>(-std::sin(2 * 3.14159265358979323846L / 7)));
  const auto* wrap = reinterpret_cast<const std::int32_t*>(table->data() + 14);
  for (int v = 0; v < 14; ++v) EXPECT_EQ(wrap[v], 2 * (v % 7));
  EXPECT_TRUE(table->all_written());
}

// N = 3 * 5 * 7 * 17: records by hand, blocks of the leaf stage in
// digit-reversed order.
TEST(PrimeFactorKit, RecordsAndIndexTableFollowTheDecimation) {
  const std::vector<int> radices = {3, 5, 7, 17};
  const auto records = factor_records(radices);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].factor, 3);
  EXPECT_EQ(records[0].rest, 595);
  EXPECT_EQ(records[0].stride, 1);
  EXPECT_EQ(records[1].rest, 119);
  EXPECT_EQ(records[1].stride, 3);
  EXPECT_EQ(records[2].factor, 7);
  EXPECT_EQ(records[2].rest, 17);
  EXPECT_EQ(records[2].stride, 15);
  EXPECT_EQ(records[2].blocks, 15);
  const auto index = index_table(radices);
  ASSERT_EQ(index.size(), 15u);
  // Block b = 5 j_0 + j_1 starts at input j_0 + 3 j_1.
  for (int j0 = 0; j0 < 3; ++j0)
    for (int j1 = 0; j1 < 5; ++j1)
      EXPECT_EQ(index[static_cast<std::size_t>(5 * j0 + j1)], j0 + 3 * j1);
}

}  // namespace
}  // namespace nxr::test::pf
