// Stage kernels of the 512-bit builds' prime-factor engines, each build's
// copy called through the probe library: leaf, twiddled stage, split leaf
// and split outermost stage, every radix 2 to 16 (the generated
// straight-line butterflies and the symmetric-pair loop), both precisions
// and directions, every tail length of a lane group. Inputs hold NaN
// wherever no butterfly reads (input rows and twiddle slots past the last
// butterfly of a group), outputs sit inside guard zones. Each call must
// match a long-double DFT of the same inputs and table values within
// c eps log2 p.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::wide_kernels {
namespace {

using Probe = int(int, int, int, int, const void*, const void*, int32_t, void*, void*, int32_t,
                  int32_t, const void*);
using LD = std::complex<long double>;

const char* const kWideBuilds[] = {"avx512_vor", "avx512"};

Probe* probe(const char* tag) {
  const auto build = find_build(tag);
  if (!build || !can_run(*build)) return nullptr;
  return build_symbol<Probe>("wkprobe", tag, "kernel");
}

// sum_j y_j exp(-+2 pi i j l / m), the angle reduced as j l mod m.
std::vector<LD> dft(const std::vector<LD>& y, bool forward) {
  const int m = static_cast<int>(y.size());
  std::vector<LD> out(m);
  for (int l = 0; l < m; ++l)
    for (int j = 0; j < m; ++j) {
      const long double angle = 2 * 3.14159265358979323846264338327950288L * ((j * l) % m) / m;
      out[l] += y[j] * LD(std::cos(angle), forward ? -std::sin(angle) : std::sin(angle));
    }
  return out;
}

template <class T>
struct Fixture {
  std::mt19937 rng{12345};
  T value() { return std::uniform_real_distribution<T>(-1, 1)(rng); }
  static constexpr T nan = std::numeric_limits<T>::quiet_NaN();
  static constexpr int lanes = sizeof(T) == 4 ? 8 : 4;
};

template <class T>
std::string name(const char* tag, const char* kind, int m, bool forward, int count, int blocks) {
  return std::string(tag) + " " + kind + (sizeof(T) == 4 ? " 32f" : " 64f") + " radix " +
         std::to_string(m) + (forward ? " fwd" : " inv") + " count " + std::to_string(count) +
         " blocks " + std::to_string(blocks);
}

// Leaf and split leaf: blocks whose offsets come from the index table,
// stride = blocks (the table a permutation) or stride > blocks (offsets
// arbitrary).
template <class T>
void leaves(const char* tag, Probe* run, int m, bool forward) {
  Fixture<T> f;
  const int shapes[][3] = {{1, 1, 1}, {1, 2, 1}, {3, 3, 2}, {2, 5, 2}, {9, 9, 2}, {1, 7, 3}};
  for (int count = 1; count <= 2 * Fixture<T>::lanes + 1; ++count)
    for (const auto& shape : shapes) {
      const int blocks = shape[0], stride = shape[1] > blocks ? shape[1] : blocks;
      std::vector<int32_t> idx(blocks);
      for (int b = 0; b < blocks; ++b)
        idx[b] = stride == blocks ? (b * shape[2]) % blocks : b * shape[2] % stride;
      const int64_t step = int64_t{stride} * count;
      const int64_t size = step * m + stride;
      std::vector<T> src(2 * size, Fixture<T>::nan), re(size, Fixture<T>::nan), im(size, Fixture<T>::nan);
      std::vector<LD> want(int64_t{m} * count * blocks);
      for (int b = 0; b < blocks; ++b)
        for (int t = 0; t < count; ++t) {
          std::vector<LD> y(m);
          for (int j = 0; j < m; ++j) {
            const int64_t at = idx[b] + int64_t{t} * stride + j * step;
            src[2 * at] = re[at] = f.value();
            src[2 * at + 1] = im[at] = f.value();
            y[j] = LD(src[2 * at], src[2 * at + 1]);
          }
          const auto x = dft(y, forward);
          for (int l = 0; l < m; ++l) want[(int64_t{b} * count + t) * m + l] = x[l];
        }
      for (int kind : {0, 2}) {
        GuardedBuffer<std::complex<T>> dst(want.size());
        ASSERT_EQ(run(sizeof(T) == 4, forward, kind, m, kind == 0 ? src.data() : re.data(),
                      im.data(), stride, dst.data(), nullptr, count, blocks, idx.data()), 1);
        const auto label = name<T>(tag, kind == 0 ? "leaf" : "split leaf", m, forward, count, blocks);
        EXPECT_TRUE(dst.guards_intact()) << label;
        EXPECT_TRUE(within_bound<T>(label, dst.span(), want, m)) << label;
      }
    }
}

// Twiddled stage (blocks sub-problems) and split outermost stage (one):
// the twiddle table groups lanes butterflies, slots past r hold NaN.
template <class T>
void stages(const char* tag, Probe* run, int m, bool forward) {
  Fixture<T> f;
  constexpr int L = Fixture<T>::lanes;
  for (int r = 1; r <= 2 * L + 1; ++r)
    for (int blocks : {1, 2}) {
      const int64_t groups = (r + L - 1) / L;
      std::vector<T> tw(2 * groups * (m - 1) * L, Fixture<T>::nan);
      for (int k = 0; k < r; ++k)
        for (int j = 1; j < m; ++j) {
          const int64_t slot = L * int64_t{m - 1} * (k / L) + L * int64_t{j - 1} + k % L;
          const T angle = 3 * f.value();
          tw[2 * slot] = std::cos(angle);
          tw[2 * slot + 1] = std::sin(angle);
        }
      const int64_t size = int64_t{m} * r;
      std::vector<T> src(2 * size * blocks);
      for (auto& v : src) v = f.value();
      std::vector<LD> want(size * blocks);
      for (int b = 0; b < blocks; ++b)
        for (int k = 0; k < r; ++k) {
          std::vector<LD> y(m);
          for (int j = 0; j < m; ++j) {
            const int64_t at = b * size + k + int64_t{j} * r;
            y[j] = LD(src[2 * at], src[2 * at + 1]);
            if (j == 0) continue;
            const int64_t slot = L * int64_t{m - 1} * (k / L) + L * int64_t{j - 1} + k % L;
            const LD t(tw[2 * slot], tw[2 * slot + 1]);
            y[j] *= forward ? t : std::conj(t);
          }
          const auto x = dft(y, forward);
          for (int l = 0; l < m; ++l) want[b * size + k + int64_t{l} * r] = x[l];
        }
      GuardedBuffer<std::complex<T>> dst(want.size());
      ASSERT_EQ(run(sizeof(T) == 4, forward, 1, m, src.data(), nullptr, r, dst.data(), nullptr, 0,
                    blocks, tw.data()), 1);
      auto label = name<T>(tag, "stage", m, forward, r, blocks);
      EXPECT_TRUE(dst.guards_intact()) << label;
      EXPECT_TRUE(within_bound<T>(label, dst.span(), want, m)) << label;
      if (blocks != 1) continue;
      GuardedBuffer<T> re(size), im(size);
      ASSERT_EQ(run(sizeof(T) == 4, forward, 3, m, src.data(), nullptr, r, re.data(), im.data(), 0,
                    1, tw.data()), 1);
      std::vector<std::complex<T>> got(size);
      for (int64_t i = 0; i < size; ++i) got[i] = {re[i], im[i]};
      label = name<T>(tag, "split outer", m, forward, r, 1);
      EXPECT_TRUE(re.guards_intact() && im.guards_intact()) << label;
      EXPECT_TRUE(within_bound<T>(label, got, want, m)) << label;
    }
}

class WideKernels : public ::testing::TestWithParam<int> {};

TEST_P(WideKernels, MatchTheLongDoubleDftInEveryPathAndTail) {
  const int m = GetParam();
  bool ran = false;
  for (const char* tag : kWideBuilds) {
    Probe* run = probe(tag);
    if (!run) continue;
    ran = true;
    for (bool forward : {true, false}) {
      leaves<float>(tag, run, m, forward);
      leaves<double>(tag, run, m, forward);
      stages<float>(tag, run, m, forward);
      stages<double>(tag, run, m, forward);
    }
  }
  if (!ran) GTEST_SKIP() << "no 512-bit build runs on this machine";
}

INSTANTIATE_TEST_SUITE_P(Radices, WideKernels, ::testing::Range(2, 17));

}  // namespace
}  // namespace nxr::test::wide_kernels
