// Split-complex fixed-radix stage kernels of every build that has them,
// each build's exported copy called by name from this one process.
//
// First stages: every radix, precision and direction, counts 1 to 9,
// blocks 0 to 3, contiguous and strided DFTs, an index table that is
// neither increasing nor free of repeats; inputs hold NaN wherever no DFT
// reads, outputs start as never-written markers inside guard zones. Each
// DFT's run must match a long-double naive DFT within c eps log2 p.
// Outermost stages: every radix, m from 1 to 20 (every grouping and tail of
// both layouts), tables of the engines' groupings with NaN in the entries
// never read. Every inverse kernel must return, bit for bit, the conjugate
// of its forward twin's result on conjugated input.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dft/primefactor/split/stage_tables.h"
#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::split_stage {
namespace {

constexpr int kFirstRadices[] = {2, 3, 4, 5, 6, 7, 8, 11, 13, 16};
constexpr int kOutermostRadices[] = {3, 4, 5, 7, 11, 13};
const std::vector<std::string> kStageBuilds = {"def", "sv", "sv3", "avx", "avx2"};

template <class T>
using FirstStage = void(const T*, const T*, int, T*, int, int, const int32_t*);
template <class T>
using OutermostStage = void(const T*, T*, T*, int, const T*);

template <class T>
std::string precision_name() {
  return sizeof(T) == 4 ? "32f" : "64f";
}

bool has_stage_kernels(const Build& build) {
  for (const auto& tag : kStageBuilds)
    if (tag == build.tag) return true;
  return false;
}

template <class T>
std::string kernel_name(const char* kind, int p, bool inverse) {
  return std::string("ownscrDft") + (inverse ? "Inv" : "Fwd") + "_" + kind + std::to_string(p) +
         "_" + precision_name<T>();
}

// c eps log2 p: the straight-line butterflies add O(log p) roundings per
// output in the power-of-two radices and O(p) well-conditioned products in
// the direct primes; the listed constants may be a few units off.
template <class T>
long double bound(int p) {
  return 8.0L * std::numeric_limits<T>::epsilon() *
         std::max(1.0L, std::log2(static_cast<long double>(p)));
}

long double relative_error(const std::vector<LongComplex>& got,
                           const std::vector<LongComplex>& want) {
  long double num = 0, den = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    num += std::norm(got[i] - want[i]);
    den += std::norm(want[i]);
  }
  return den > 0 ? std::sqrt(num / den) : std::sqrt(num);
}

std::vector<LongComplex> naive(const std::vector<LongComplex>& x, int sign) {
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  std::vector<LongComplex> y(x.size());
  for (std::int64_t k = 0; k < n; ++k)
    for (std::int64_t j = 0; j < n; ++j) y[k] += x[j] * root(j * k, n, sign);
  return y;
}

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
T random_value(std::mt19937_64& rng) {
  return static_cast<T>(std::uniform_real_distribution<double>(-1.0, 1.0)(rng));
}

// ------------------------------------------------------------------ first stage

template <class T>
void check_first_stage(const Build& build, int p, int count, int blocks, int stride) {
  const std::string where = std::string(build.tag) + " " + precision_name<T>() + " Prime" +
                            std::to_string(p) + " count=" + std::to_string(count) +
                            " blocks=" + std::to_string(blocks) +
                            " stride=" + std::to_string(stride);
  SCOPED_TRACE(where);
  auto forward = build_symbol<FirstStage<T>>("dft", build.tag, kernel_name<T>("Prime", p, false));
  auto inverse = build_symbol<FirstStage<T>>("dft", build.tag, kernel_name<T>("Prime", p, true));
  ASSERT_TRUE(forward && inverse);

  // Blocks lie anywhere: not increasing, one repeated, odd offsets.
  const std::int64_t span = std::int64_t{stride} * count * p;
  const std::vector<int32_t> index = {static_cast<int32_t>(2 * span + 1), 0,
                                      static_cast<int32_t>(2 * span + 1),
                                      static_cast<int32_t>(span + 3)};
  const std::size_t input_size = static_cast<std::size_t>(3 * span + 4);
  std::vector<T> re(input_size, std::numeric_limits<T>::quiet_NaN());
  std::vector<T> im(input_size, std::numeric_limits<T>::quiet_NaN());
  std::mt19937_64 rng(static_cast<std::uint64_t>(p * 1000 + count * 10 + blocks));
  auto at = [&](int b, int j, int n) {
    return static_cast<std::size_t>(index[b] + std::int64_t{j} * stride +
                                    std::int64_t{n} * stride * count);
  };
  for (int b = 0; b < blocks; ++b)
    for (int j = 0; j < count; ++j)
      for (int n = 0; n < p; ++n) {
        re[at(b, j, n)] = random_value<T>(rng);
        im[at(b, j, n)] = random_value<T>(rng);
      }
  GuardedBuffer<T> in_re(input_size), in_im(input_size), conj_im(input_size);
  in_re.assign(re);
  in_im.assign(im);
  for (std::size_t i = 0; i < input_size; ++i) conj_im[i] = -im[i];

  const std::size_t output_size = static_cast<std::size_t>(2 * p * count * blocks);
  GuardedBuffer<T> out(output_size), out_conj(output_size);
  forward(in_re.data(), in_im.data(), stride, out.data(), count, blocks, index.data());
  inverse(in_re.data(), conj_im.data(), stride, out_conj.data(), count, blocks, index.data());
  EXPECT_TRUE(out.guards_intact());
  EXPECT_TRUE(out_conj.guards_intact());
  EXPECT_TRUE(out.all_written());
  EXPECT_TRUE(out_conj.all_written());

  const RunLayout<T> run{static_cast<std::size_t>(p)};
  int conjugate_mismatches = 0;
  for (int b = 0; b < blocks; ++b)
    for (int j = 0; j < count; ++j) {
      std::vector<LongComplex> x(p);
      for (int n = 0; n < p; ++n) x[n] = {re[at(b, j, n)], im[at(b, j, n)]};
      const std::vector<LongComplex> want = naive(x, -1);
      const T* y = out.data() + static_cast<std::size_t>(2 * p * (b * count + j));
      const T* z = out_conj.data() + static_cast<std::size_t>(2 * p * (b * count + j));
      std::vector<LongComplex> got(p);
      for (int k = 0; k < p; ++k) {
        got[k] = {y[run.real(k)], y[run.imag(k)]};
        if (!same_bits(y[run.real(k)], z[run.real(k)]) ||
            !same_bits<T>(-y[run.imag(k)], z[run.imag(k)]))
          ++conjugate_mismatches;
      }
      EXPECT_LE(relative_error(got, want), bound<T>(p)) << "block " << b << " DFT " << j;
    }
  EXPECT_EQ(conjugate_mismatches, 0) << "inverse on conjugated input is not the conjugate";
}

template <class T>
void first_stage_cases(const Build& build) {
  for (int p : kFirstRadices)
    for (int stride : {1, 3})
      for (int count = 1; count <= 9; ++count)
        for (int blocks = 0; blocks <= 3; ++blocks)
          check_first_stage<T>(build, p, count, blocks, stride);
}

TEST(SplitStage, FirstStagesMatchTheNaiveDft) {
  for_each_build([](const Build& build) {
    if (!has_stage_kernels(build)) return;
    first_stage_cases<float>(build);
    first_stage_cases<double>(build);
  });
}

// An impulse at point 1 gives the roots of unity, forward and inverse,
// in the radix's layout; blocks = 0 writes nothing.
template <class T>
void impulse_cases(const Build& build) {
  for (int p : kFirstRadices)
    for (bool inv : {false, true}) {
      SCOPED_TRACE(std::string(build.tag) + " " + kernel_name<T>("Prime", p, inv));
      auto kernel = build_symbol<FirstStage<T>>("dft", build.tag, kernel_name<T>("Prime", p, inv));
      ASSERT_TRUE(kernel);
      std::vector<T> re(p, T(0)), im(p, T(0));
      re[1] = 1;
      const int32_t index[] = {0};
      GuardedBuffer<T> out(2 * p);
      kernel(re.data(), im.data(), 1, out.data(), 1, 0, index);
      EXPECT_EQ(out.count_unwritten(), out.size()) << "blocks = 0 wrote";
      kernel(re.data(), im.data(), 1, out.data(), 1, 1, index);
      EXPECT_TRUE(out.guards_intact());
      const RunLayout<T> run{static_cast<std::size_t>(p)};
      for (int k = 0; k < p; ++k) {
        const LongComplex w = root(k, p, inv ? 1 : -1);
        EXPECT_NEAR(out[run.real(k)], static_cast<double>(w.real()),
                    4 * std::numeric_limits<T>::epsilon())
            << k;
        EXPECT_NEAR(out[run.imag(k)], static_cast<double>(w.imag()),
                    4 * std::numeric_limits<T>::epsilon())
            << k;
      }
    }
}

TEST(SplitStage, ImpulseGivesTheRootsInTheRadixLayout) {
  for_each_build([](const Build& build) {
    if (!has_stage_kernels(build)) return;
    impulse_cases<float>(build);
    impulse_cases<double>(build);
  });
}

// -------------------------------------------------------------- outermost stage

template <class T>
void check_outermost_stage(const Build& build, int p, int m) {
  SCOPED_TRACE(std::string(build.tag) + " " + precision_name<T>() + " Fact" + std::to_string(p) +
               " m=" + std::to_string(m));
  auto forward =
      build_symbol<OutermostStage<T>>("dft", build.tag, kernel_name<T>("Fact", p, false));
  auto inverse = build_symbol<OutermostStage<T>>("dft", build.tag, kernel_name<T>("Fact", p, true));
  ASSERT_TRUE(forward && inverse);
  const std::size_t n = static_cast<std::size_t>(p * m);
  const RunLayout<T> layout{static_cast<std::size_t>(m)};
  std::mt19937_64 rng(static_cast<std::uint64_t>(p * 100 + m));
  std::vector<LongComplex> x(n);
  GuardedBuffer<T> work(2 * n), conj_work(2 * n);
  for (std::size_t c = 0; c < n; ++c) {
    const T a = random_value<T>(rng), b = random_value<T>(rng);
    x[c] = {a, b};
    work[layout.real(c)] = a;
    work[layout.imag(c)] = b;
    conj_work[layout.real(c)] = a;
    conj_work[layout.imag(c)] = -b;
  }
  const std::vector<T> table_values = twiddle_table<T>(p, m);
  GuardedBuffer<T> table(table_values.size());
  table.assign(table_values);
  GuardedBuffer<T> re(n), im(n), conj_re(n), conj_im(n);
  forward(work.data(), re.data(), im.data(), m, table.data());
  inverse(conj_work.data(), conj_re.data(), conj_im.data(), m, table.data());
  for (auto* buffer : {&re, &im, &conj_re, &conj_im}) {
    EXPECT_TRUE(buffer->guards_intact());
    EXPECT_TRUE(buffer->all_written());
  }
  int conjugate_mismatches = 0;
  for (int j = 0; j < m; ++j) {
    std::vector<LongComplex> v(p);
    for (int k = 0; k < p; ++k)
      v[k] = x[static_cast<std::size_t>(j + k * m)] *
             root(std::int64_t{j} * k, std::int64_t{p} * m, -1);
    const std::vector<LongComplex> want = naive(v, -1);
    std::vector<LongComplex> got(p);
    for (int k = 0; k < p; ++k) {
      const std::size_t at = static_cast<std::size_t>(j + k * m);
      got[k] = {re[at], im[at]};
      if (!same_bits(re[at], conj_re[at]) || !same_bits<T>(-im[at], conj_im[at]))
        ++conjugate_mismatches;
    }
    // The table's twiddles are rounded to T: one more unit per leg.
    EXPECT_LE(relative_error(got, want), bound<T>(p) + 2 * std::numeric_limits<T>::epsilon())
        << "butterfly " << j;
  }
  EXPECT_EQ(conjugate_mismatches, 0) << "inverse on conjugated input is not the conjugate";
}

TEST(SplitStage, OutermostStagesMatchTheNaiveDft) {
  for_each_build([](const Build& build) {
    if (!has_stage_kernels(build)) return;
    for (int p : kOutermostRadices)
      for (int m = 1; m <= 20; ++m) {
        check_outermost_stage<float>(build, p, m);
        check_outermost_stage<double>(build, p, m);
      }
  });
}

// The 512-bit builds carry no copy of the family.
TEST(SplitStage, OnlyTheBuildsUpToAvx2HaveTheKernels) {
  for (const Build& build : all_builds) {
    const bool present = find_build_symbol("dft", build.tag, "ownscrDftFwd_Prime5_64f") != nullptr;
    EXPECT_EQ(present, has_stage_kernels(build)) << build.tag;
  }
}

}  // namespace
}  // namespace nxr::test::split_stage
