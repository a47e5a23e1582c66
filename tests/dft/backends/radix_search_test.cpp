// The radix search of the column-batch backends: the edge cases of the
// table, the single pass, the two- and three-pass choice and its ties, the
// lengths without a split (beyond 32 bits too), and the whole set of
// lengths that split, in the avx2 build (the table every 256-bit and avx512
// build holds) and in the avx512_vor build (two rows more, same answers).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nxr_avx2::radix_search_probe {
bool split(int64_t n, int32_t entry[5]);
int table_rows();
}  // namespace nxr_avx2::radix_search_probe
namespace nxr_avx512_vor::radix_search_probe {
bool split(int64_t n, int32_t entry[5]);
int table_rows();
}  // namespace nxr_avx512_vor::radix_search_probe

namespace {

struct Probe {
  const char* build;
  bool (*split)(int64_t, int32_t*);
  int (*table_rows)();
};
const Probe probes[] = {
    {"avx2", nxr_avx2::radix_search_probe::split, nxr_avx2::radix_search_probe::table_rows},
    {"avx512_vor", nxr_avx512_vor::radix_search_probe::split,
     nxr_avx512_vor::radix_search_probe::table_rows},
};

struct Case {
  int64_t n;
  std::array<int32_t, 3> factors;  // f1, f2, f3; all 0: no split
  const char* why;
};

const Case cases[] = {
    {128, {8, 16, 1}, "table row beats the search's 16 x 8"},
    {72, {12, 6, 1}, "table row beats the search's 8 x 9"},
    {8, {8, 1, 1}, "table row, one pass"},
    {64, {64, 1, 1}, "one pass"},
    {6, {6, 1, 1}, "smallest length"},
    {11, {11, 1, 1}, "single pass off the table"},
    {42, {7, 6, 1}, "tie 7 x 6 / 6 x 7: earlier first radix"},
    {24, {6, 4, 1}, "only two-pass candidate"},
    {30, {6, 5, 1}, "two passes"},
    {35, {7, 5, 1}, "two passes"},
    {125, {25, 5, 1}, "two passes"},
    {100, {10, 10, 1}, "table"},
    {1000, {10, 10, 10}, "table, three passes"},
    {4096, {16, 16, 16}, "three-pass search"},
    {8192, {32, 16, 16}, "tie 32x16x16 / 16x32x16 / 16x16x32: earliest"},
    {6144, {32, 16, 12}, "three passes"},
    {65536, {64, 32, 32}, "largest, score equal to the starting bound"},
    {343, {7, 7, 7}, "three passes"},
    {3000, {25, 12, 10}, "three passes"},
    {2, {0, 0, 0}, "none"},
    {3, {0, 0, 0}, "none"},
    {4, {0, 0, 0}, "none"},
    {5, {0, 0, 0}, "none"},
    {9, {0, 0, 0}, "none"},
    {17, {0, 0, 0}, "none"},
    {20, {0, 0, 0}, "none"},
    {21, {0, 0, 0}, "none"},
    {27, {0, 0, 0}, "none"},
    {45, {0, 0, 0}, "none"},
    {4097, {0, 0, 0}, "none"},
    {65537, {0, 0, 0}, "none"},
    {0, {0, 0, 0}, "zero"},
    {-8, {0, 0, 0}, "negative"},
    {(int64_t(1) << 32) + 8, {0, 0, 0}, "not 8 at 64 bits"},
    {(int64_t(1) << 32) + 64, {0, 0, 0}, "not 64 at 64 bits"},
};

TEST(RadixSearch, EdgeCases) {
  for (const Probe& probe : probes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(probe.build) + " n=" + std::to_string(c.n) + ": " + c.why);
      int32_t entry[5] = {};
      const bool found = probe.split(c.n, entry);
      ASSERT_EQ(found, c.factors[0] != 0);
      if (!found) continue;
      const int32_t count = 1 + (c.factors[1] > 1) + (c.factors[2] > 1);
      EXPECT_EQ(entry[0], c.n);
      EXPECT_EQ(entry[1], count);
      EXPECT_EQ(entry[2], c.factors[0]);
      EXPECT_EQ(entry[3], c.factors[1]);
      EXPECT_EQ(entry[4], c.factors[2]);
    }
  }
}

TEST(RadixSearch, TableRowsPerBuild) {
  EXPECT_EQ(probes[0].table_rows(), 137);
  EXPECT_EQ(probes[1].table_rows(), 139);
}

// Every split multiplies back to n with a first radix among the
// first-pass radices and twiddled radices among theirs; 534 lengths split,
// the same in both builds, and the ones below 100 are exactly these.
TEST(RadixSearch, LengthsThatSplit) {
  const std::vector<int> first = {64, 32, 25, 18, 16, 15, 14, 13, 12, 11, 10, 8, 7, 6};
  const std::vector<int> twiddled = {32, 25, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4};
  const auto in = [](const std::vector<int>& set, int r) {
    for (const int x : set)
      if (x == r) return true;
    return false;
  };
  const std::vector<int64_t> below_100 = {6,  7,  8,  10, 11, 12, 13, 14, 15, 16, 18, 24, 25, 28, 30, 32,
                                          35, 36, 40, 42, 44, 48, 49, 50, 52, 54, 55, 56, 60, 63, 64, 65,
                                          66, 70, 72, 75, 77, 78, 80, 84, 88, 90, 91, 96, 98, 99};
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.build);
    int total = 0;
    std::vector<int64_t> small;
    for (int64_t n = 1; n <= 70000; ++n) {
      int32_t e[5] = {};
      if (!probe.split(n, e)) continue;
      ++total;
      if (n < 100) small.push_back(n);
      ASSERT_EQ(int64_t(e[2]) * e[3] * e[4], n) << n;
      ASSERT_TRUE(in(first, e[2])) << n;
      ASSERT_TRUE(e[1] >= 2 ? in(twiddled, e[3]) : e[3] == 1) << n;
      ASSERT_TRUE(e[1] == 3 ? in(twiddled, e[4]) : e[4] == 1) << n;
    }
    EXPECT_EQ(total, 534);
    EXPECT_EQ(small, below_100);
  }
}

}  // namespace
