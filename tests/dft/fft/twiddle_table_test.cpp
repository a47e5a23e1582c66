// Base sine tables and core twiddle tables. The stage plans below are the
// published plan tables of the two layouts, kept here as data; every entry
// of a built core table is checked against cos and sin in long double at
// the angle its position stands for, so a section in the wrong order, a
// record of the wrong width or a misplaced sine shows up at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "tests/dft/fft/core_support.h"

namespace nxr::test::fft {
namespace {

struct Stage {
  int radix;
  long length;
};

// "r/L r/L ..." -> stages.
std::vector<Stage> parse(const std::string& text) {
  std::vector<Stage> stages;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    const auto slash = item.find('/');
    stages.push_back({std::stoi(item.substr(0, slash)), std::stol(item.substr(slash + 1))});
  }
  return stages;
}

// Radix-4 stages at lengths 16, 64, ... up to 2^order, after `prefix`.
std::string radix4_from(const std::string& prefix, long first, int order) {
  std::string text = prefix;
  for (long length = first; length <= (1L << order); length *= 4) text += " 4/" + std::to_string(length);
  return text;
}

std::string wide_single_plan(int order) {
  switch (order) {
    case 6: return "4/16 4/64";
    case 7: return "4/16 8/128";
    case 8: return "4/16 4/64 4/256";
    case 9: return "4/16 8/128 4/512";
    case 10: return "4/16 8/128 8/1024";
    case 11: return "4/16 8/128 4/512 4/2048";
  }
  return order % 2 == 0 ? radix4_from("", 16, order) : radix4_from("4/16 8/128", 512, order);
}

std::string wide_double_plan(int order) {
  switch (order) {
    case 4: return "4/16";
    case 5: return "4/32";
    case 6: return "8/64";
    case 7: return "4/32 4/128";
    case 8: return "8/64 4/256";
    case 9: return "8/64 8/512";
    case 10: return "8/64 4/256 4/1024";
    case 11: return "8/32 4/128 4/512 4/2048";
    case 13: return "8/32 8/256 8/2048 4/8192";
    case 15: return "8/32 8/256 4/1024 8/8192 4/32768";
    case 17: return "8/32 8/256 4/1024 8/8192 4/32768 4/131072";
  }
  return radix4_from("", 16, order);
}

std::string narrow_single_plan(int order) {
  const char* plans[] = {"8/64",
                         "4/16 8/128",
                         "8/32 8/256",
                         "8/64 8/512",
                         "4/16 8/128 8/1024",
                         "8/32 8/256 8/2048",
                         "4/16 4/64 8/512 8/4096",
                         "4/16 8/128 8/1024 8/8192",
                         "8/32 8/256 8/2048 8/16384",
                         "4/16 4/64 8/512 8/4096 8/32768",
                         "4/16 8/128 8/1024 8/8192 8/65536",
                         "8/32 8/256 8/2048 8/16384 8/131072"};
  return plans[order - 6];
}

std::string narrow_double_plan(int order) {
  const char* plans[] = {"8/64",
                         "4/16 8/128",
                         "8/32 8/256",
                         "8/64 8/512",
                         "8/32 4/128 8/1024",
                         "8/64 4/256 8/2048",
                         "8/64 8/512 8/4096",
                         "8/64 4/256 4/1024 8/8192",
                         "8/64 8/512 4/2048 8/16384",
                         "8/64 8/512 8/4096 8/32768",
                         "8/64 8/512 4/2048 4/8192 8/65536"};
  return plans[order - 6];
}

template <class T>
std::string expected_plan(std::string_view tag, int order) {
  if (sizeof(T) == 4) return wide_build(tag) ? wide_single_plan(order) : narrow_single_plan(order);
  return wide_build(tag) ? wide_double_plan(order) : narrow_double_plan(order);
}

template <class T>
void check_core_table(const Build& build, int order) {
  const std::string label = std::string(build.tag) + " core table " + precision_name<T>() +
                            " order " + std::to_string(order);
  SCOPED_TRACE(label);
  CoreTables<T> tables(build, order);
  const std::vector<Stage> stages = parse(expected_plan<T>(build.tag, order));
  const long lanes = (wide_build(build.tag) ? 32 : 16) / static_cast<long>(sizeof(T));
  const long double tolerance = 2 * std::numeric_limits<T>::epsilon();
  const T* at = tables.twiddles.data();
  long complex_values = 0;
  for (const Stage& stage : stages) {
    const long butterflies = stage.length / stage.radix;
    const long width = std::min(lanes, butterflies);
    for (long first = 0; first < butterflies; first += width)
      for (int leg = 1; leg < stage.radix; ++leg)
        for (int part = 0; part < 2; ++part)
          for (long t = 0; t < width; ++t, ++at) {
            const long double angle = 2.0L * std::acos(-1.0L) * leg * (first + t) / stage.length;
            const long double want = part == 0 ? std::cos(angle) : -std::sin(angle);
            ASSERT_LE(std::fabs(static_cast<long double>(*at) - want), tolerance)
                << "stage " << stage.radix << "/" << stage.length << " k=" << first + t << " leg "
                << leg << (part == 0 ? " cos" : " -sin");
          }
    complex_values += butterflies * (stage.radix - 1);
  }
  // First pass radix F = N / product of stage radices; N - F values in all.
  long product = 1;
  for (const Stage& stage : stages) product *= stage.radix;
  EXPECT_EQ(complex_values, (1L << order) - (1L << order) / product);
  // -sin 0 of the first record is stored as -0.
  EXPECT_TRUE(std::signbit(tables.twiddles[std::min(lanes, stages[0].length / stages[0].radix)]));
  // Nothing written behind the table inside the reserved 2N scalars.
  for (const T* rest = at; rest < tables.twiddles.end(); ++rest) ASSERT_EQ(*rest, T(0)) << "written past the table";
  EXPECT_TRUE(tables.twiddles.guards_intact());
}

template <class T>
void check_base_and_builders(const Build& build) {
  const std::string label = std::string(build.tag) + " base table " + precision_name<T>();
  SCOPED_TRACE(label);
  using BaseBuilder = void*(int, void*);
  using CoreBuilder = void*(int, const T*, int, void*);
  auto* base_builder = entry<BaseBuilder>(build, std::string("kvqs_initTabTwdBase_") + suffix<T>());
  auto* core_builder = entry<CoreBuilder>(build, std::string("kvqs_initTabTwd_L1_") + suffix<T>());
  if (!base_builder || !core_builder) return;
  GuardedBuffer<T> base(513 + 15, {Interior::zero});
  auto* end = static_cast<unsigned char*>(base_builder(11, base.data()));
  const auto bytes = static_cast<std::size_t>(end - reinterpret_cast<unsigned char*>(base.data()));
  EXPECT_EQ(bytes, (513 * sizeof(T) + 63) / 64 * 64);
  EXPECT_TRUE(base.guards_intact());
  EXPECT_EQ(base[0], T(0));
  EXPECT_EQ(base[512], T(1));
  for (int k = 0; k <= 512; ++k)
    ASSERT_LE(std::fabs(static_cast<long double>(base[k]) - std::sin(2.0L * std::acos(-1.0L) * k / 2048)),
              std::numeric_limits<T>::epsilon())
        << "entry " << k;
  // Sine up to the octant, cosine of the complement after it.
  EXPECT_EQ(base[256], static_cast<T>(std::sin(256 * (6.283185307179586 / 2048))));
  EXPECT_EQ(base[257], static_cast<T>(std::cos(255 * (6.283185307179586 / 2048))));
  // The fixed table agrees with sin(2 pi k / 1024) to the type's precision.
  const T* fixed = CoreTables<T>(build, 6).base_table;
  for (int k = 0; k <= 256; ++k)
    ASSERT_EQ(fixed[k], static_cast<T>(std::sin(2.0L * std::acos(-1.0L) * k / 1024))) << "fixed entry " << k;

  // A core table built from a larger base table reads every other angle:
  // the order-11 table from the order-12 base is the one from order 11.
  CoreTables<T> own(build, 11), larger(build, 11, 12);
  EXPECT_EQ(std::memcmp(own.twiddles.data(), larger.twiddles.data(), own.twiddles.size() * sizeof(T)), 0);
  // The builder returns the destination plus 8 N (single) or 16 N (double).
  GuardedBuffer<T> table(2 << 7, {Interior::zero});
  auto* table_end = static_cast<unsigned char*>(core_builder(7, fixed, 10, table.data()));
  EXPECT_EQ(table_end - reinterpret_cast<unsigned char*>(table.data()), static_cast<long>(2 * sizeof(T) << 7));
}

template <class T>
void all_tables(const Build& build) {
  if (has_512_core(build.tag)) return;  // wide_core_test.cpp checks their tables
  check_base_and_builders<T>(build);
  const int low = sizeof(T) == 4 ? 6 : (wide_build(build.tag) ? 4 : 6);
  const int high = norm_orders<T>(build.tag).second;
  for (int order = low; order <= high; ++order) check_core_table<T>(build, order);
}

TEST(TwiddleTables, Single) { for_each_build(all_tables<float>); }
TEST(TwiddleTables, Double) { for_each_build(all_tables<double>); }

}  // namespace
}  // namespace nxr::test::fft
