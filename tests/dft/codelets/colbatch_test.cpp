// The column-batch first-pass codelets of every build that carries them,
// called by their exported names from one process: every radix, direction,
// count and access path against the long-double oracle lane by lane; the
// columns and bytes a call must leave alone (guard zones); counts outside
// 1..L returning count - 1 and touching nothing; the paths, counts and lane
// positions agreeing bit for bit; backward output k equal to forward output
// (N - k) mod N bit for bit; in place equal to out of place; and the
// impulse that must give exactly 1 everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"

namespace {

using nxr::test::Build;
using nxr::test::GuardedBuffer;
using nxr::test::LongComplex;
using Codelet = std::int64_t (*)(const double*, double*, std::int64_t, std::int64_t, std::int64_t);

const int radices[] = {6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32, 64};

bool carries(const Build& build) { return build.vector_bits >= 256; }
int lanes_of(const Build& build) { return build.vector_bits / 128; }

Codelet member(const Build& build, int n, bool forward) {
  const std::string name = std::string("coDFTColBatch_Compact_") + (forward ? "Fwd" : "Bwd") + "_v_" +
                           std::to_string(n) + "_d";
  return reinterpret_cast<Codelet>(nxr::test::find_build_symbol("dft", build.tag, name));
}

std::string what(const Build& build, int n, bool forward, std::int64_t count, std::int64_t in_stride,
                 std::int64_t out_stride) {
  return std::string(build.tag) + " N=" + std::to_string(n) + (forward ? " fwd" : " bwd") +
         " count=" + std::to_string(count) + " in_stride=" + std::to_string(in_stride) +
         " out_stride=" + std::to_string(out_stride);
}

// N elements of L columns, element j of column t at j * stride + 2 t reals,
// inside guard zones; the reals between the columns and the rows keep the
// sentinel the buffer starts with.
struct Columns {
  GuardedBuffer<double> buffer;
  int n;
  std::int64_t stride;
  Columns(int n_, std::int64_t stride_, int width)
      : buffer(std::size_t((n_ - 1) * stride_ + 2 * width), {nxr::test::Interior::zero}), n(n_), stride(stride_) {
    std::fill(buffer.begin(), buffer.end(), sentinel);
  }
  static constexpr double sentinel = -7777.25;
  double* data() { return buffer.data(); }
  std::complex<double> get(int j, int t) const {
    return {buffer[std::size_t(j * stride + 2 * t)], buffer[std::size_t(j * stride + 2 * t + 1)]};
  }
  void set(int j, int t, std::complex<double> v) {
    buffer[std::size_t(j * stride + 2 * t)] = v.real();
    buffer[std::size_t(j * stride + 2 * t + 1)] = v.imag();
  }
};

bool same_bits(std::complex<double> a, std::complex<double> b) { return std::memcmp(&a, &b, sizeof a) == 0; }

long double bound(int n) { return 16.0L * std::numeric_limits<double>::epsilon() * std::log2((long double)n); }

long double error_of(const std::vector<std::complex<double>>& x, const std::vector<std::complex<double>>& y,
                     int sign) {
  const std::vector<LongComplex> want = nxr::test::naive_dft(x, sign);
  long double num = 0, den = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    num += std::norm(LongComplex(y[k].real(), y[k].imag()) - want[k]);
    den += std::norm(want[k]);
  }
  return std::sqrt(num / den);
}

// Output strides: one 64-byte row, and a general one; input strides: a
// general one, and those the radix builds into a copy of its own.
std::vector<std::int64_t> in_strides(int n, int lanes) {
  std::vector<std::int64_t> s = {2 * lanes + 6};
  if (n == 16) s.push_back(65792);
  if (n == 32) s.insert(s.end(), {32896, 33024});
  return s;
}

void every_path(const Build& build, int n) {
  const int lanes = lanes_of(build);
  std::mt19937 rng(1000 + n);
  std::uniform_real_distribution<double> u(-1, 1);
  for (bool forward : {true, false}) {
    const Codelet f = member(build, n, forward);
    ASSERT_NE(f, nullptr) << build.tag << " N=" << n;
    for (std::int64_t in_stride : in_strides(n, lanes)) {
      Columns in(n, in_stride, lanes + 1);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < lanes + 1; ++t) in.set(j, t, {u(rng), u(rng)});
      // The reference: the full count on the general output path.
      Columns ref(n, 2 * lanes + 4, lanes + 1);
      ASSERT_EQ(f(in.data(), ref.data(), in_stride, ref.stride, lanes), 0);
      for (int t = 0; t < lanes; ++t) {
        std::vector<std::complex<double>> x, y;
        for (int j = 0; j < n; ++j) {
          x.push_back(in.get(j, t));
          y.push_back(ref.get(j, t));
        }
        EXPECT_LE(error_of(x, y, forward ? -1 : 1), bound(n))
            << what(build, n, forward, lanes, in_stride, ref.stride) << " lane " << t;
      }
      for (std::int64_t out_stride : {std::int64_t(8), std::int64_t(2 * lanes + 2)}) {
        for (std::int64_t count = -1; count <= lanes + 1; ++count) {
          const std::string w = what(build, n, forward, count, in_stride, out_stride);
          Columns out(n, out_stride, std::max<std::int64_t>(lanes, out_stride / 2));
          const bool valid = count >= 1 && count <= lanes;
          const std::int64_t result = f(in.data(), out.data(), in_stride, out_stride, count);
          if (!valid) {
            EXPECT_EQ(result, count - 1) << w;
          }
          ASSERT_TRUE(out.buffer.guards_intact()) << w;
          for (int j = 0; j < n; ++j)
            for (std::int64_t r = 0; r < out_stride && j * out_stride + r < std::int64_t(out.buffer.size()); ++r) {
              const double v = out.buffer[std::size_t(j * out_stride + r)];
              if (valid && r < 2 * count) {
                const auto got = out.get(j, int(r / 2)), want = ref.get(j, int(r / 2));
                ASSERT_TRUE(same_bits(got, want)) << w << ": element " << j << " column " << r / 2;
              } else {
                ASSERT_EQ(v, Columns::sentinel) << w << ": wrote real " << r << " of element " << j;
              }
            }
        }
      }
      // In place: out = in with equal strides gives the out-of-place bits.
      Columns same(n, in_stride, lanes + 1);
      std::copy(in.buffer.begin(), in.buffer.end(), same.buffer.begin());
      ASSERT_EQ(f(same.data(), same.data(), in_stride, in_stride, lanes), 0);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < lanes; ++t)
          ASSERT_TRUE(same_bits(same.get(j, t), ref.get(j, t)))
              << what(build, n, forward, lanes, in_stride, in_stride) << " in place, element " << j;
    }
  }
}

TEST(ColBatchCodelets, EveryRadixCountAndPath) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) {
      EXPECT_EQ(member(build, 8, true), nullptr) << build.tag << " carries a column-batch codelet";
      return;
    }
    for (int n : radices) every_path(build, n);
  });
}

// One transform in every lane: every lane's result is the same bits, and
// the backward result at k is the forward one at (N - k) mod N.
TEST(ColBatchCodelets, LanesAgreeAndBackwardMirrorsForward) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    const int lanes = lanes_of(build);
    for (int n : radices) {
      const Codelet fwd = member(build, n, true), bwd = member(build, n, false);
      ASSERT_TRUE(fwd && bwd) << build.tag << " N=" << n;
      std::mt19937 rng(77 + n);
      std::uniform_real_distribution<double> u(-1, 1);
      Columns in(n, 2 * lanes, lanes);
      for (int j = 0; j < n; ++j) {
        const std::complex<double> v(u(rng), u(rng));
        for (int t = 0; t < lanes; ++t) in.set(j, t, v);
      }
      Columns f(n, 2 * lanes, lanes), b(n, 2 * lanes, lanes);
      fwd(in.data(), f.data(), in.stride, f.stride, lanes);
      bwd(in.data(), b.data(), in.stride, b.stride, lanes);
      for (int k = 0; k < n; ++k)
        for (int t = 0; t < lanes; ++t) {
          ASSERT_TRUE(same_bits(f.get(k, t), f.get(k, 0))) << build.tag << " N=" << n << " lane " << t;
          ASSERT_TRUE(same_bits(b.get(k, t), f.get((n - k) % n, 0)))
              << build.tag << " N=" << n << " backward output " << k;
        }
    }
  });
}

// The 512-bit builds run the arithmetic of the avx2 build: the same bits
// per transform, full and partial counts alike.
TEST(ColBatchCodelets, WideBuildsMatchAvx2) {
  const auto avx2 = nxr::test::find_build("avx2");
  ASSERT_TRUE(avx2.has_value());
  if (!nxr::test::can_run(*avx2)) GTEST_SKIP() << nxr::test::cannot_run_reason(*avx2);
  nxr::test::for_each_build([&](const Build& build) {
    if (build.vector_bits != 512) return;
    for (int n : radices)
      for (bool forward : {true, false}) {
        const Codelet wide = member(build, n, forward), narrow = member(*avx2, n, forward);
        ASSERT_NE(wide, nullptr) << build.tag << " N=" << n;
        ASSERT_NE(narrow, nullptr) << "avx2 N=" << n;
        std::mt19937 rng(500 + n);
        std::uniform_real_distribution<double> u(-1, 1);
        Columns in(n, 8, 4);
        for (int j = 0; j < n; ++j)
          for (int t = 0; t < 4; ++t) in.set(j, t, {u(rng), u(rng)});
        for (int count = 1; count <= 4; ++count) {
          Columns a(n, 8, 4), b(n, 8, 4);
          wide(in.data(), a.data(), 8, 8, count);
          narrow(in.data(), b.data(), 8, 8, std::min(count, 2));
          if (count > 2) narrow(in.data() + 4, b.data() + 4, 8, 8, count - 2);
          for (int j = 0; j < n; ++j)
            for (int t = 0; t < count; ++t)
              ASSERT_TRUE(same_bits(a.get(j, t), b.get(j, t)))
                  << build.tag << " N=" << n << " count " << count << " element " << j << " column " << t;
        }
      }
  });
}

// A unit impulse at element 0 gives exactly 1 at every output; one at
// element 1 gives the roots of unity of the direction.
TEST(ColBatchCodelets, Impulses) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    const int lanes = lanes_of(build);
    for (int n : radices)
      for (bool forward : {true, false}) {
        const Codelet f = member(build, n, forward);
        ASSERT_NE(f, nullptr) << build.tag << " N=" << n;
        for (int at : {0, 1}) {
          Columns in(n, 2 * lanes, lanes), out(n, 8, 4);
          for (int j = 0; j < n; ++j)
            for (int t = 0; t < lanes; ++t) in.set(j, t, j == at ? 1.0 : 0.0);
          f(in.data(), out.data(), in.stride, 8, lanes);
          for (int k = 0; k < n; ++k) {
            const LongComplex w = nxr::test::unit_root(std::int64_t(at) * k, n, forward ? -1 : 1);
            const std::complex<double> got = out.get(k, lanes - 1);
            if (at == 0)
              EXPECT_TRUE(got == std::complex<double>(1, 0)) << build.tag << " N=" << n << " k=" << k << " " << got;
            else
              EXPECT_LE(std::abs(LongComplex(got.real(), got.imag()) - w), 4 * std::numeric_limits<double>::epsilon())
                  << build.tag << " N=" << n << " k=" << k;
          }
        }
      }
  });
}

}  // namespace
