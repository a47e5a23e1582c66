// Column kernels of the large FFT: the block copies against their layouts,
// and the radix-4 and radix-8 column stages against a long-double naive
// R-point DFT of the twiddled legs. The twiddle sections are built here from
// angles chosen per butterfly, so the last radix-4 stage's derived second
// half is checked against the true twiddles of K + Lambda/8.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"
#include "kit/random_data.h"

namespace nxr::test {
namespace {

using LongComplex = std::complex<long double>;

// Complex values per block-split group in a build: 256-bit builds 8 single
// or 4 double, the SSE builds half that.
int group_lanes(const Build& build, bool single) {
  const bool narrow = build.tag == "def" || build.tag == "sv" || build.tag == "sv3";
  return (single ? 8 : 4) / (narrow ? 2 : 1);
}

template <class T>
struct BlockSplit {
  int lanes;
  std::size_t re(std::size_t v) const { return 2 * lanes * (v / lanes) + v % lanes; }
  std::size_t im(std::size_t v) const { return re(v) + lanes; }
};

template <class T>
const char* suffix() {
  return sizeof(T) == 4 ? "32fc" : "64fc";
}
template <class T>
const char* split_suffix() {
  return sizeof(T) == 4 ? "32f" : "64f";
}

template <class T>
void check_copies(const Build& build) {
  using Merge = void(const T*, T*, int, int, int);
  using Split = void(T*, const T*, int, int, int, int);
  using MergeSplit = void(const T*, const T*, T*, int, int, int);
  using SplitSplit = void(T*, T*, const T*, int, int, int);
  const std::string s = suffix<T>(), ss = split_suffix<T>();
  auto* merge = build_symbol<Merge>("dft", build.tag, "kvqs_cFft_BlkMerge_" + s);
  auto* split = build_symbol<Split>("dft", build.tag, "kvqs_cFft_BlkSplit_" + s);
  auto* merge_split = build_symbol<MergeSplit>("dft", build.tag, "kvqs_crFft_BlkMerge_" + ss);
  auto* split_split = build_symbol<SplitSplit>("dft", build.tag, "kvqs_crFft_BlkSplit_" + ss);
  ASSERT_TRUE(merge && split && merge_split && split_split);
  const int lanes = group_lanes(build, sizeof(T) == 4);
  const BlockSplit<T> layout{lanes};
  // Column counts of whole steps, of single groups, and (plain copies) of
  // any count at all.
  for (int columns : {lanes, 2 * lanes, 16, 64, 24, 3}) {
    const int rows = 5, stride = 2 * columns + 7;
    SCOPED_TRACE(std::string(build.tag) + " " + s + " columns " + std::to_string(columns));
    GuardedBuffer<T> big(2 * static_cast<std::size_t>(rows) * stride, {.interior = Interior::zero});
    GuardedBuffer<T> block(2 * static_cast<std::size_t>(rows) * columns);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<T>(i);
    merge(big.data() + 6, block.data(), stride, rows, columns);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 2 * columns; ++c)
        ASSERT_EQ(block[2 * r * columns + c], static_cast<T>(6 + 2 * r * stride + c)) << r << " " << c;
    // Copy back unchanged into a cleared array: exactly the rectangle.
    GuardedBuffer<T> back(big.size(), {.interior = Interior::zero});
    split(back.data() + 6, block.data(), stride, rows, columns, 0);
    for (std::size_t i = 0; i < back.size(); ++i) {
      const std::size_t at = i - 6, r = at / (2 * stride), c = at % (2 * stride);
      const bool inside = i >= 6 && r < static_cast<std::size_t>(rows) && c < 2 * static_cast<std::size_t>(columns);
      ASSERT_EQ(back[i], inside ? big[i] : T(0)) << i;
    }
    EXPECT_TRUE(big.guards_intact());
    EXPECT_TRUE(block.guards_intact());
    EXPECT_TRUE(back.guards_intact());
    if (columns % lanes != 0) continue;
    // Interleaving write-back: each group's real and imaginary parts become
    // (re, im) pairs.
    GuardedBuffer<T> pairs(big.size(), {.interior = Interior::zero});
    split(pairs.data(), block.data(), stride, rows, columns, 1);
    for (int r = 0; r < rows; ++r)
      for (int v = 0; v < columns; ++v) {
        const T* row = block.data() + 2 * r * columns;
        ASSERT_EQ(pairs[2 * (r * stride + v)], row[layout.re(v)]);
        ASSERT_EQ(pairs[2 * (r * stride + v) + 1], row[layout.im(v)]);
      }
    EXPECT_TRUE(pairs.guards_intact());
    // Split arrays: real parts 0, 1, 2, ..., imaginary parts 100, 101, ...
    const int real_stride = columns + 5;
    GuardedBuffer<T> re(static_cast<std::size_t>(rows) * real_stride), im(re.size());
    for (std::size_t i = 0; i < re.size(); ++i) {
      re[i] = static_cast<T>(i);
      im[i] = static_cast<T>(100 + i);
    }
    GuardedBuffer<T> merged(block.size());
    merge_split(re.data(), im.data(), merged.data(), real_stride, rows, columns);
    for (int r = 0; r < rows; ++r)
      for (int v = 0; v < columns; ++v) {
        ASSERT_EQ(merged[2 * r * columns + layout.re(v)], static_cast<T>(r * real_stride + v));
        ASSERT_EQ(merged[2 * r * columns + layout.im(v)], static_cast<T>(100 + r * real_stride + v));
      }
    GuardedBuffer<T> re_back(re.size(), {.interior = Interior::zero}), im_back(re.size(), {.interior = Interior::zero});
    split_split(re_back.data(), im_back.data(), merged.data(), real_stride, rows, columns);
    for (int r = 0; r < rows; ++r)
      for (int v = 0; v < real_stride; ++v) {
        const std::size_t i = r * real_stride + v;
        ASSERT_EQ(re_back[i], v < columns ? re[i] : T(0));
        ASSERT_EQ(im_back[i], v < columns ? im[i] : T(0));
      }
    EXPECT_TRUE(merged.guards_intact());
    EXPECT_TRUE(re_back.guards_intact());
    EXPECT_TRUE(im_back.guards_intact());
  }
}

TEST(ColumnCopies, MoveRectanglesInTheirLayouts) {
  for_each_build([](const Build& build) {
    check_copies<float>(build);
    check_copies<double>(build);
  });
}

struct StageCase {
  int radix;
  int o;        // butterflies per group, in units of the build's lanes
  int t;        // groups (1 = the last radix-4 stage)
  bool inverse;
};

const StageCase stage_cases[] = {
    {4, 1, 1, false}, {4, 2, 1, false},  {4, 8, 1, true},  {4, 2, 4, false}, {4, 1, 3, true},
    {4, 4, 16, true}, {8, 1, 1, false},  {8, 1, 2, true},  {8, 4, 8, false}, {8, 2, 5, true},
};

uint32_t reverse_bits(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1u) << (bits - 1 - b);
  return result;
}

template <class T>
void check_stage(const Build& build, const StageCase& stage) {
  using Stage = void(T*, T*, int, int, const T*);
  const int lanes = group_lanes(build, sizeof(T) == 4);
  const int radix = stage.radix, t = stage.t;
  // The last radix-4 stage needs whole runs of lanes in each half.
  const int o = stage.o * lanes * (radix == 4 && t == 1 ? 2 : 1);
  const std::string name = std::string("kvqs_cFft") + (stage.inverse ? "Inv" : "Fwd") + "_Fact" +
                           std::to_string(radix) + "_" + suffix<T>();
  auto* kernel = build_symbol<Stage>("dft", build.tag, name);
  ASSERT_NE(kernel, nullptr) << name;
  const std::string case_name = name + " o " + std::to_string(o) + " t " + std::to_string(t) + " build " +
                                std::string(build.tag);
  SCOPED_TRACE(case_name);
  Random random;
  SCOPED_TRACE(random.describe());
  const bool last = radix == 4 && t == 1;
  const int64_t length = int64_t{1} << 14;  // Lambda
  const int bits = radix == 4 ? 2 : 3;
  // One angle index K per stored butterfly.
  const int stored = last ? o / 2 : o;
  std::vector<int64_t> angle(o);
  for (int k = 0; k < stored; ++k) angle[k] = static_cast<int64_t>(random.below(length / radix));
  if (last)
    for (int k = stored; k < o; ++k) angle[k] = angle[k - stored] + length / 8;
  const int slots = last ? 2 : radix - 1;
  GuardedBuffer<T> section(static_cast<std::size_t>(stored) * slots * 2);
  const long double two_pi = 2 * std::numbers::pi_v<long double>;
  auto twiddle = [&](int64_t index) {
    return LongComplex(std::cos(two_pi * index / length), -std::sin(two_pi * index / length));
  };
  for (int run = 0; run < stored / lanes; ++run)
    for (int i = 1; i <= slots; ++i)
      for (int lane = 0; lane < lanes; ++lane) {
        const LongComplex w = twiddle(i * angle[run * lanes + lane]);
        T* slot = section.data() + (run * slots + i - 1) * 2 * lanes;
        slot[lane] = static_cast<T>(w.real());
        slot[lanes + lane] = static_cast<T>(-std::sin(two_pi * i * angle[run * lanes + lane] / length));
      }
  // The table stores the forward twiddle; the stage multiplies by it (its
  // conjugate when inverse). Reference twiddles: the stored values widened,
  // exact ones for the derived half.
  auto applied = [&](int k, int m) -> LongComplex {
    if (m == 0) return 1;
    LongComplex w;
    if (k < stored && m <= slots) {
      const T* slot = section.data() + ((k / lanes) * slots + m - 1) * 2 * lanes;
      w = LongComplex(slot[k % lanes], slot[lanes + k % lanes]);
    } else {
      w = twiddle(m * angle[k]);
    }
    return stage.inverse ? std::conj(w) : w;
  };
  const std::size_t values = static_cast<std::size_t>(t) * radix * o;
  GuardedBuffer<T> block(2 * values);
  const BlockSplit<T> layout{lanes};
  std::vector<LongComplex> input(values), want(values), got(values);
  for (std::size_t v = 0; v < values; ++v) {
    input[v] = LongComplex(static_cast<T>(random.uniform()), static_cast<T>(random.uniform()));
    block[layout.re(v)] = static_cast<T>(input[v].real());
    block[layout.im(v)] = static_cast<T>(input[v].imag());
  }
  const long double sign = stage.inverse ? 1 : -1;
  for (int group = 0; group < t; ++group)
    for (int k = 0; k < o; ++k)
      for (int q = 0; q < radix; ++q) {
        LongComplex sum = 0;
        // Leg b holds input rev(b), which is multiplied by W^(rev(b) K).
        for (int b = 0; b < radix; ++b) {
          const int m = static_cast<int>(reverse_bits(b, bits));
          const LongComplex z = input[(group * radix + b) * o + k] * applied(k, m);
          sum += z * std::polar(1.0L, sign * two_pi * q * m / radix);
        }
        want[(group * radix + q) * o + k] = sum;
      }
  kernel(block.data(), block.data(), o, t, section.data());
  for (std::size_t v = 0; v < values; ++v) got[v] = LongComplex(block[layout.re(v)], block[layout.im(v)]);
  EXPECT_TRUE(within_bound<T>(case_name, got, want, radix));
  EXPECT_TRUE(block.guards_intact());
  EXPECT_TRUE(section.guards_intact());
}

class ColumnStage : public ::testing::TestWithParam<StageCase> {};

TEST_P(ColumnStage, IsTheRadixDftOfTheTwiddledLegs) {
  for_each_build([&](const Build& build) {
    check_stage<float>(build, GetParam());
    check_stage<double>(build, GetParam());
  });
}

INSTANTIATE_TEST_SUITE_P(Stages, ColumnStage, ::testing::ValuesIn(stage_cases), [](const auto& info) {
  const StageCase& c = info.param;
  return "radix" + std::to_string(c.radix) + "_o" + std::to_string(c.o) + "_t" + std::to_string(c.t) +
         (c.inverse ? "_inverse" : "_forward");
});

}  // namespace
}  // namespace nxr::test
