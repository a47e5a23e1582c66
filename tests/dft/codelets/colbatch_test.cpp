// The column-batch first-pass codelets of every build that carries them,
// both precisions, called by their exported names from one process: every
// radix, direction, count and access path against the long-double oracle
// lane by lane; the columns and bytes a call must leave alone (guard
// zones); counts outside 1..L returning count - 1 and touching nothing; the
// paths, counts and lane positions agreeing bit for bit; backward output k
// equal to forward output (N - k) mod N bit for bit; in place equal to out
// of place; a NaN kept to its own lane; the impulse that must give
// exactly 1 everywhere; and the single power-of-two members' listed bits
// for an impulse at element 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"

namespace {

using nxr::test::Build;
using nxr::test::GuardedBuffer;
using nxr::test::LongComplex;
template <class T>
using Codelet = std::int64_t (*)(const T*, T*, std::int64_t, std::int64_t, std::int64_t);

const int radices[] = {6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32, 64};

bool carries(const Build& build) { return build.vector_bits >= 256; }
template <class T>
int lanes_of(const Build& build) {
  return build.vector_bits / int(16 * sizeof(T));
}
// One 64-byte output row.
template <class T>
constexpr std::int64_t row = 64 / sizeof(T);

template <class T>
Codelet<T> member(const Build& build, int n, bool forward) {
  const std::string name = std::string("coDFTColBatch_Compact_") + (forward ? "Fwd" : "Bwd") + "_v_" +
                           std::to_string(n) + (sizeof(T) == 8 ? "_d" : "_s");
  return reinterpret_cast<Codelet<T>>(nxr::test::find_build_symbol("dft", build.tag, name));
}

template <class T>
std::string what(const Build& build, int n, bool forward, std::int64_t count, std::int64_t in_stride,
                 std::int64_t out_stride) {
  return std::string(build.tag) + (sizeof(T) == 8 ? " double" : " single") + " N=" + std::to_string(n) + (forward ? " fwd" : " bwd") +
         " count=" + std::to_string(count) + " in_stride=" + std::to_string(in_stride) +
         " out_stride=" + std::to_string(out_stride);
}

// N elements of L columns, element j of column t at j * stride + 2 t reals,
// inside guard zones; the reals between the columns and the rows keep the
// sentinel the buffer starts with.
template <class T>
struct Columns {
  GuardedBuffer<T> buffer;
  int n;
  std::int64_t stride;
  Columns(int n_, std::int64_t stride_, int width)
      : buffer(std::size_t((n_ - 1) * stride_ + 2 * width), {nxr::test::Interior::zero}), n(n_), stride(stride_) {
    std::fill(buffer.begin(), buffer.end(), sentinel);
  }
  static constexpr T sentinel = T(-7777.25);
  T* data() { return buffer.data(); }
  std::complex<T> get(int j, int t) const {
    return {buffer[std::size_t(j * stride + 2 * t)], buffer[std::size_t(j * stride + 2 * t + 1)]};
  }
  void set(int j, int t, std::complex<T> v) {
    buffer[std::size_t(j * stride + 2 * t)] = v.real();
    buffer[std::size_t(j * stride + 2 * t + 1)] = v.imag();
  }
};

template <class T>
bool same_bits(std::complex<T> a, std::complex<T> b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
long double bound(int n) {
  return 16.0L * std::numeric_limits<T>::epsilon() * std::log2((long double)n);
}

template <class T>
long double error_of(const std::vector<std::complex<T>>& x, const std::vector<std::complex<T>>& y, int sign) {
  const std::vector<LongComplex> want = nxr::test::naive_dft(x, sign);
  long double num = 0, den = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    num += std::norm(LongComplex(y[k].real(), y[k].imag()) - want[k]);
    den += std::norm(want[k]);
  }
  return std::sqrt(num / den);
}

// Output strides: one 64-byte row, and general ones; input strides: a
// general one, and those the radix builds into a copy of its own.
template <class T>
std::vector<std::int64_t> in_strides(int n, int lanes) {
  std::vector<std::int64_t> s = {2 * lanes + 6};
  if (sizeof(T) == 8) {
    if (n == 16) s.push_back(65792);
    if (n == 32) s.insert(s.end(), {32896, 33024});
  } else {
    if (n == 16) s.push_back(66048);
    if (n == 32) s.insert(s.end(), {33024, 33280, 262656});
  }
  return s;
}

template <class T>
std::vector<std::int64_t> out_strides(int lanes) {
  if (sizeof(T) == 8) return {row<T>, 2 * lanes + 2};
  return {row<T>, 24, 2 * lanes + 2};
}

template <class T>
void every_path(const Build& build, int n) {
  const int lanes = lanes_of<T>(build);
  std::mt19937 rng(1000 + n);
  std::uniform_real_distribution<T> u(-1, 1);
  const std::int64_t counts[] = {std::numeric_limits<std::int64_t>::min(), -1, 0, lanes + 1,
                                 std::numeric_limits<std::int64_t>::max()};
  for (bool forward : {true, false}) {
    const Codelet<T> f = member<T>(build, n, forward);
    ASSERT_NE(f, nullptr) << build.tag << " N=" << n;
    for (std::int64_t in_stride : in_strides<T>(n, lanes)) {
      Columns<T> in(n, in_stride, lanes + 1);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < lanes + 1; ++t) in.set(j, t, {u(rng), u(rng)});
      // The reference: the full count on the general output path.
      Columns<T> ref(n, 2 * lanes + 4, lanes + 1);
      ASSERT_EQ(f(in.data(), ref.data(), in_stride, ref.stride, lanes), 0);
      for (int t = 0; t < lanes; ++t) {
        std::vector<std::complex<T>> x, y;
        for (int j = 0; j < n; ++j) {
          x.push_back(in.get(j, t));
          y.push_back(ref.get(j, t));
        }
        EXPECT_LE(error_of(x, y, forward ? -1 : 1), bound<T>(n))
            << what<T>(build, n, forward, lanes, in_stride, ref.stride) << " lane " << t;
      }
      for (std::int64_t out_stride : out_strides<T>(lanes)) {
        std::vector<std::int64_t> tried(std::begin(counts), std::end(counts));
        for (int count = 1; count <= lanes; ++count) tried.push_back(count);
        for (std::int64_t count : tried) {
          const std::string w = what<T>(build, n, forward, count, in_stride, out_stride);
          Columns<T> out(n, out_stride, std::max<std::int64_t>(lanes, out_stride / 2));
          const bool valid = count >= 1 && count <= lanes;
          const std::int64_t result = f(in.data(), out.data(), in_stride, out_stride, count);
          if (!valid) {
            EXPECT_EQ(result, std::int64_t(std::uint64_t(count) - 1)) << w;
          }
          ASSERT_TRUE(out.buffer.guards_intact()) << w;
          for (int j = 0; j < n; ++j)
            for (std::int64_t r = 0; r < out_stride && j * out_stride + r < std::int64_t(out.buffer.size()); ++r) {
              const T v = out.buffer[std::size_t(j * out_stride + r)];
              if (valid && r < 2 * count) {
                const auto got = out.get(j, int(r / 2)), want = ref.get(j, int(r / 2));
                ASSERT_TRUE(same_bits(got, want)) << w << ": element " << j << " column " << r / 2;
              } else {
                ASSERT_EQ(v, Columns<T>::sentinel) << w << ": wrote real " << r << " of element " << j;
              }
            }
        }
      }
      // In place: out = in with equal strides gives the out-of-place bits.
      Columns<T> same(n, in_stride, lanes + 1);
      std::copy(in.buffer.begin(), in.buffer.end(), same.buffer.begin());
      ASSERT_EQ(f(same.data(), same.data(), in_stride, in_stride, lanes), 0);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < lanes; ++t)
          ASSERT_TRUE(same_bits(same.get(j, t), ref.get(j, t)))
              << what<T>(build, n, forward, lanes, in_stride, in_stride) << " in place, element " << j;
    }
  }
}

TEST(ColBatchCodelets, EveryRadixCountAndPath) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) {
      EXPECT_EQ(member<double>(build, 8, true), nullptr) << build.tag << " carries a column-batch codelet";
      EXPECT_EQ(member<float>(build, 8, true), nullptr) << build.tag << " carries a column-batch codelet";
      return;
    }
    for (int n : radices) every_path<double>(build, n);
    for (int n : radices) every_path<float>(build, n);
  });
}

// One transform in every lane: every lane's result is the same bits, and
// the backward result at k is the forward one at (N - k) mod N; but the
// single 11-point backward member of the builds that fuse sums output 0
// left to right, x0 + P1 + ... + P5 with P_j = x_j + x_(11-j).
template <class T>
bool x0_left_to_right(const Build& build, int n) {
  return sizeof(T) == 4 && n == 11 && build.fused_multiply_add;
}

template <class T>
void lanes_and_mirror(const Build& build) {
  const int lanes = lanes_of<T>(build);
  for (int n : radices) {
    const Codelet<T> fwd = member<T>(build, n, true), bwd = member<T>(build, n, false);
    ASSERT_TRUE(fwd && bwd) << build.tag << " N=" << n;
    std::mt19937 rng(77 + n);
    std::uniform_real_distribution<T> u(-1, 1);
    Columns<T> in(n, 2 * lanes, lanes);
    for (int j = 0; j < n; ++j) {
      const std::complex<T> v(u(rng), u(rng));
      for (int t = 0; t < lanes; ++t) in.set(j, t, v);
    }
    Columns<T> f(n, 2 * lanes, lanes), b(n, 2 * lanes, lanes);
    fwd(in.data(), f.data(), in.stride, f.stride, lanes);
    bwd(in.data(), b.data(), in.stride, b.stride, lanes);
    for (int k = 0; k < n; ++k)
      for (int t = 0; t < lanes; ++t) {
        ASSERT_TRUE(same_bits(f.get(k, t), f.get(k, 0))) << what<T>(build, n, true, lanes, 0, 0) << " lane " << t;
        if (k == 0 && x0_left_to_right<T>(build, n)) {
          std::complex<T> sum = in.get(0, 0);
          for (int j = 1; j <= 5; ++j) sum += in.get(j, 0) + in.get(11 - j, 0);
          ASSERT_TRUE(same_bits(b.get(0, t), sum)) << what<T>(build, n, false, lanes, 0, 0) << " output 0";
          continue;
        }
        ASSERT_TRUE(same_bits(b.get(k, t), f.get((n - k) % n, 0)))
            << what<T>(build, n, false, lanes, 0, 0) << " backward output " << k;
      }
  }
}

TEST(ColBatchCodelets, LanesAgreeAndBackwardMirrorsForward) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    lanes_and_mirror<double>(build);
    lanes_and_mirror<float>(build);
  });
}

// A NaN in one transform stays there: the other lanes give the bits they
// give without it.
template <class T>
void nan_in_one_lane(const Build& build) {
  const int lanes = lanes_of<T>(build);
  for (int n : radices)
    for (bool forward : {true, false}) {
      const Codelet<T> f = member<T>(build, n, forward);
      ASSERT_NE(f, nullptr) << build.tag << " N=" << n;
      std::mt19937 rng(300 + n);
      std::uniform_real_distribution<T> u(-1, 1);
      Columns<T> in(n, 2 * lanes, lanes), clean(n, row<T>, lanes), dirty(n, row<T>, lanes);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < lanes; ++t) in.set(j, t, {u(rng), u(rng)});
      f(in.data(), clean.data(), in.stride, row<T>, lanes);
      const int poisoned = lanes / 2;
      in.set(n / 2, poisoned, {std::numeric_limits<T>::quiet_NaN(), T(0)});
      f(in.data(), dirty.data(), in.stride, row<T>, lanes);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < lanes; ++t) {
          if (t == poisoned) continue;
          ASSERT_TRUE(same_bits(dirty.get(j, t), clean.get(j, t)))
              << what<T>(build, n, forward, lanes, in.stride, row<T>) << " lane " << t << " element " << j;
        }
    }
}

TEST(ColBatchCodelets, NanStaysInItsLane) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    nan_in_one_lane<double>(build);
    nan_in_one_lane<float>(build);
  });
}

// The 512-bit builds run the arithmetic of the avx2 build: the same bits
// per transform, full and partial counts alike.
template <class T>
void wide_matches_avx2(const Build& build, const Build& avx2) {
  const int wide_lanes = lanes_of<T>(build), narrow_lanes = lanes_of<T>(avx2);
  for (int n : radices)
    for (bool forward : {true, false}) {
      const Codelet<T> wide = member<T>(build, n, forward), narrow = member<T>(avx2, n, forward);
      ASSERT_NE(wide, nullptr) << build.tag << " N=" << n;
      ASSERT_NE(narrow, nullptr) << "avx2 N=" << n;
      std::mt19937 rng(500 + n);
      std::uniform_real_distribution<T> u(-1, 1);
      Columns<T> in(n, row<T>, wide_lanes);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < wide_lanes; ++t) in.set(j, t, {u(rng), u(rng)});
      for (int count = 1; count <= wide_lanes; ++count) {
        Columns<T> a(n, row<T>, wide_lanes), b(n, row<T>, wide_lanes);
        wide(in.data(), a.data(), row<T>, row<T>, count);
        narrow(in.data(), b.data(), row<T>, row<T>, std::min(count, narrow_lanes));
        if (count > narrow_lanes)
          narrow(in.data() + 2 * narrow_lanes, b.data() + 2 * narrow_lanes, row<T>, row<T>, count - narrow_lanes);
        for (int j = 0; j < n; ++j)
          for (int t = 0; t < count; ++t)
            ASSERT_TRUE(same_bits(a.get(j, t), b.get(j, t)))
                << what<T>(build, n, forward, count, row<T>, row<T>) << " element " << j << " column " << t;
      }
    }
}

TEST(ColBatchCodelets, WideBuildsMatchAvx2) {
  const auto avx2 = nxr::test::find_build("avx2");
  ASSERT_TRUE(avx2.has_value());
  if (!nxr::test::can_run(*avx2)) GTEST_SKIP() << nxr::test::cannot_run_reason(*avx2);
  nxr::test::for_each_build([&](const Build& build) {
    if (build.vector_bits != 512) return;
    wide_matches_avx2<double>(build, *avx2);
    wide_matches_avx2<float>(build, *avx2);
  });
}

// A unit impulse at element 0 gives exactly 1 at every output; one at
// element 1 gives the roots of unity of the direction.
template <class T>
void impulses(const Build& build) {
  const int lanes = lanes_of<T>(build);
  for (int n : radices)
    for (bool forward : {true, false}) {
      const Codelet<T> f = member<T>(build, n, forward);
      ASSERT_NE(f, nullptr) << build.tag << " N=" << n;
      for (int at : {0, 1}) {
        Columns<T> in(n, 2 * lanes, lanes), out(n, row<T>, lanes);
        for (int j = 0; j < n; ++j)
          for (int t = 0; t < lanes; ++t) in.set(j, t, j == at ? T(1) : T(0));
        f(in.data(), out.data(), in.stride, row<T>, lanes);
        for (int k = 0; k < n; ++k) {
          const LongComplex w = nxr::test::unit_root(std::int64_t(at) * k, n, forward ? -1 : 1);
          const std::complex<T> got = out.get(k, lanes - 1);
          if (at == 0)
            EXPECT_TRUE(got == std::complex<T>(1, 0)) << what<T>(build, n, forward, lanes, 0, 0) << " k=" << k;
          else
            EXPECT_LE(std::abs(LongComplex(got.real(), got.imag()) - w), 4 * std::numeric_limits<T>::epsilon())
                << what<T>(build, n, forward, lanes, 0, 0) << " k=" << k;
        }
      }
    }
}

TEST(ColBatchCodelets, Impulses) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    impulses<double>(build);
    impulses<float>(build);
  });
}

// The single 8- to 64-point members of the builds that fuse run power-of-two
// networks whose outputs for x[1] = 1 are known to the bit: each a stored
// constant or one product of two stored constants rounded once (the sine
// of a twiddle angle is never stored; it arises as its tangent times its
// cosine). Row m of X = C - i S, with C and S taken from the pair of
// angle 2 pi j/N folded into 0 <= j <= N/4.
struct ImpulseRows {
  int n;
  // (C, S) at j = 0 .. N/4, or only the listed rows (m, C, S) of X.
  std::vector<std::pair<float, float>> quarter;
  std::vector<std::tuple<int, float, float>> rows;
};

float product(float a, float b) { return a * b; }

std::vector<ImpulseRows> impulse_rows() {
  const float r = 0.7071067811865476f;
  const float c1 = 0.9807852804032304f, t1 = 0.198912367379658f;
  const float c2 = 0.9238795325112867f, t2 = 0.41421356237309503f;
  const float c3 = 0.8314696123025452f, t3 = 0.6681786379192989f;
  return {
      {8, {{1, 0}, {r, r}, {0, 1}}, {}},
      {16, {{1, 0}, {c2, 0.38268343f}, {r, r}, {0.38268343f, c2}, {0, 1}}, {}},
      {32,
       {{1, 0},
        {c1, product(c1, t1)},
        {c2, product(c2, t2)},
        {c3, product(c3, t3)},
        {r, r},
        {product(c3, t3), c3},
        {product(c2, t2), c2},
        {product(c1, t1), c1},
        {0, 1}},
       {}},
      {64, {}, {{0, 1, 0}, {8, r, -r}, {16, 0, -1}, {32, -1, 0}, {48, 0, 1}}},
  };
}

TEST(ColBatchCodelets, SingleImpulseAtOneGivesTheListedBits) {
  // The listed product of radix 16 is the float nearest sin(pi/8) as well.
  ASSERT_EQ(product(0.9238795325112867f, 0.41421356237309503f), 0.38268343f);
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build) || !build.fused_multiply_add) return;
    const int lanes = lanes_of<float>(build);
    for (const ImpulseRows& table : impulse_rows()) {
      const int n = table.n;
      std::vector<std::tuple<int, float, float>> rows = table.rows;
      if (!table.quarter.empty()) {
        const int q = n / 4;
        for (int m = 0; m < n; ++m) {
          // exp(-2 pi i m/N) from the folded pair.
          if (m <= q) rows.emplace_back(m, table.quarter[m].first, -table.quarter[m].second);
          else if (m <= 2 * q) rows.emplace_back(m, -table.quarter[2 * q - m].first, -table.quarter[2 * q - m].second);
          else if (m <= 3 * q) rows.emplace_back(m, -table.quarter[m - 2 * q].first, table.quarter[m - 2 * q].second);
          else rows.emplace_back(m, table.quarter[4 * q - m].first, table.quarter[4 * q - m].second);
        }
      }
      for (bool forward : {true, false}) {
        const Codelet<float> f = member<float>(build, n, forward);
        ASSERT_NE(f, nullptr);
        Columns<float> in(n, 2 * lanes, lanes), out(n, row<float>, lanes);
        for (int j = 0; j < n; ++j)
          for (int t = 0; t < lanes; ++t) in.set(j, t, j == 1 ? 1.0f : 0.0f);
        f(in.data(), out.data(), in.stride, row<float>, lanes);
        for (const auto& [m, re, im] : rows) {
          // Backward row m holds forward row N - m.
          const int k = forward ? m : (n - m) % n;
          for (int t = 0; t < lanes; ++t)
            EXPECT_EQ(out.get(k, t), std::complex<float>(re, im))
                << what<float>(build, n, forward, lanes, in.stride, row<float>) << " row " << k << " lane " << t;
        }
      }
    }
  });
}

}  // namespace
