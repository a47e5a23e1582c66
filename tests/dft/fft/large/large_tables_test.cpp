// Large-FFT sizes and tables: the byte counts callers size their specs with,
// where the builder puts each table, the bit-reversal table and sample
// column twiddles against values computed here in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "tests/dft/fft/large/large_support.h"

namespace nxr::test {
namespace {

bool narrow_build(const Build& build) { return build.tag == "def" || build.tag == "sv" || build.tag == "sv3"; }

template <class P>
P read_field(unsigned char* spec, int offset) {
  P value;
  std::memcpy(&value, spec + offset, sizeof value);
  return value;
}

struct SizeRow {
  bool single;
  int order;
  int32_t table_bytes, work_bytes;
};

// The sizes of the 256-bit builds.
const SizeRow wide_sizes[] = {
    {true, 19, 2364032, 262144},      {true, 20, 4723840, 524288},      {true, 21, 9443456, 1048576},
    {true, 22, 18882688, 2097152},    {true, 23, 33828992, 262144},     {true, 24, 67653760, 524288},
    {true, 25, 135303296, 1048576},   {true, 26, 270602368, 2097152},   {true, 27, 539365504, 262144},
    {true, 28, 1078726784, 524288},   {false, 18, 2361472, 262144},     {false, 19, 4721792, 524288},
    {false, 20, 9442432, 1048576},    {false, 21, 18883712, 2097152},   {false, 22, 33834112, 262144},
    {false, 23, 67667072, 524288},    {false, 24, 135332992, 1048576},  {false, 25, 270664832, 2097152},
    {false, 26, 539493504, 262144},   {false, 27, 1078985856, 524288},
};
// The SSE builds' lowest orders, whose reversal uses the index table.
const SizeRow narrow_sizes[] = {{true, 18, 1441920, 131072}, {false, 17, 1212544, 32768}};

using Sizes = void(int, int32_t*, int32_t*, int32_t*);

TEST(LargeTables, SizeQueryGivesTheDocumentedBytes) {
  for_each_build([](const Build& build) {
    auto* single = build_symbol<Sizes>("dft", build.tag, "kvqs_getSizesTwd_Large_32f");
    auto* twin = build_symbol<Sizes>("dft", build.tag, "kvqs_getSizeTwd_Large_64f");
    ASSERT_TRUE(single && twin);
    const bool narrow = narrow_build(build);
    for (const SizeRow& row : narrow ? std::span<const SizeRow>(narrow_sizes) : std::span<const SizeRow>(wide_sizes)) {
      int32_t table = -1, init = -1, work = -1;
      (row.single ? single : twin)(row.order, &table, &init, &work);
      EXPECT_EQ(table, row.table_bytes) << (row.single ? "single " : "double ") << row.order << " " << build.tag;
      EXPECT_EQ(init, 0);
      EXPECT_EQ(work, row.work_bytes) << (row.single ? "single " : "double ") << row.order << " " << build.tag;
    }
  });
}

uint32_t reverse_bits(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1u) << (bits - 1 - b);
  return result;
}

// Single order 19 on a 256-bit build: 128 tiles of 64 x 64, 16 rows of 2^15
// by the core, 512 column blocks of 16 x 64 with radix-4 stages.
TEST(LargeTables, SingleOrder19Layout) {
  for_each_build([](const Build& build) {
    if (narrow_build(build)) GTEST_SKIP() << "the SSE builds split order 19 otherwise";
    LargeSpec<float> built = make_spec<float>(build, 19, 0, 0, 1.0f, {});
    unsigned char* spec = built.spec();
    EXPECT_EQ(read_field<unsigned char*>(spec, 56), spec + 4800);
    EXPECT_EQ(read_field<unsigned char*>(spec, 120), spec + 266944);
    EXPECT_EQ(built.end, spec + 2364096);
    EXPECT_EQ(built.work_bytes, 262144);
    // Tile starts 64 rev7(j), then the order-12 swap-pair table.
    const int32_t* table = reinterpret_cast<const int32_t*>(spec + 144);
    for (uint32_t j = 0; j < 128; ++j) ASSERT_EQ(table[j], static_cast<int32_t>(64 * reverse_bits(j, 7))) << j;
    EXPECT_EQ(table[128], 4);       // a = 1 pairs with rev10(1) = 512
    EXPECT_EQ(table[129], 4 * 512);
    EXPECT_EQ(table[128 + 1024], 0);  // the final zero of the 1025 entries
    // The first block's first stage: K = k, Lambda = 2^17, slots i = 1..3.
    const float* twiddles = read_field<const float*>(spec, 120);
    const long double two_pi = 2 * std::numbers::pi_v<long double>;
    for (int i = 1; i <= 3; ++i)
      for (int k = 0; k < 8; ++k) {
        const long double angle = two_pi * i * k / (1 << 17);
        EXPECT_NEAR(twiddles[(i - 1) * 16 + k], std::cos(angle), 1e-7) << i << " " << k;
        EXPECT_NEAR(twiddles[(i - 1) * 16 + 8 + k], -std::sin(angle), 1e-7) << i << " " << k;
      }
    EXPECT_EQ(std::signbit(twiddles[8]), true) << "-sin 0 is stored as -0";
    // Block g = 64, last stage (after the first block's 3584 bytes and its
    // own 1536-byte first stage): the first half of its 256 butterflies,
    // K = 64 .. 127 and 2^15 + 64 .. 2^15 + 127, W^K and W^2K, Lambda = 2^19.
    const float* last = twiddles + (3584 + 1536) / 4;
    for (int run = 0; run < 16; ++run)
      for (int lane = 0; lane < 8; ++lane) {
        const int kappa = run * 8 + lane;
        const long double column = 64 + kappa % 64 + (kappa / 64) * 32768;
        for (int i = 1; i <= 2; ++i) {
          const long double angle = two_pi * i * column / (1 << 19);
          EXPECT_NEAR(last[run * 32 + (i - 1) * 16 + lane], std::cos(angle), 1e-7) << kappa;
          EXPECT_NEAR(last[run * 32 + (i - 1) * 16 + 8 + lane], -std::sin(angle), 1e-7) << kappa;
        }
      }
  });
}

// Two levels: the deeper level's column table comes first and has the
// reserved size of its own order; the leaf core table precedes both.
TEST(LargeTables, NestedLevelTablesDeepestFirst) {
  for_each_build([](const Build& build) {
    const int inner = 16, order = 20;
    const lgprobe_geometry g = make_geometry(build, false, 11, {{order, 4, 9}, {inner, 5, 10}});
    LargeSpec<double> built = make_spec<double>(build, order, 0, 0, 1.0, g);
    unsigned char* spec = built.spec();
    unsigned char* core = read_field<unsigned char*>(spec, 56);
    unsigned char* depth0 = read_field<unsigned char*>(spec, 120);
    unsigned char* depth1 = read_field<unsigned char*>(spec, 128);
    EXPECT_LT(core, depth1);
    EXPECT_EQ(depth0, depth1 + 16 * (int64_t{1} << (inner - 1)));
    EXPECT_EQ(built.end, depth0 + 16 * (int64_t{1} << (order - 1)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(core) % 64, 0u);
  });
}

}  // namespace
}  // namespace nxr::test
