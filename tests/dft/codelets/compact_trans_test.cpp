// The compact transposing codelets of every build that carries them, called
// by their exported names from one process: every size, direction and
// precision against the long-double DFT of each column, over whole lane
// groups and every tail count; the reals a call must leave alone (the rest
// of a row beyond 2N, rows past count, everything at count <= 0, the guard
// zones); each transform's bits independent of the count and the lane it
// ran in; the single 12-point form on its own (columns 0 and 1 only); the
// forward single 32-point copy for the length-1024 call equal to the
// general loop; an impulse at point 0 giving exactly 1; and the 512-bit
// builds giving the avx2 bits.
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
template <class T>
using Codelet = void (*)(const T*, T*, std::int64_t, std::int64_t, std::int64_t);

const int sizes[] = {8, 12, 16, 32, 64};

// The builds of each member: 12 points in avx and avx2 (the single one
// also as the 128-bit form), the others in avx2 and avx512.
bool carries(const Build& build, int n) {
  const std::string tag(build.tag);
  if (n == 12) return tag == "avx" || tag == "avx2";
  return tag == "avx2" || tag == "avx512";
}
template <class T>
int lanes_of(const Build& build, bool half = false) {
  return half ? 2 : build.vector_bits / (16 * int(sizeof(T)));
}
template <class T>
const char* letter() { return sizeof(T) == 8 ? "d" : "s"; }

template <class T>
Codelet<T> member(const Build& build, int n, bool forward, bool half = false) {
  const std::string name = std::string("cDFTBatch_CompactTrans_") + (forward ? "Fwd" : "Bwd") + "_v_" +
                           std::to_string(n) + "_" + letter<T>() + (half ? "_half" : "");
  return reinterpret_cast<Codelet<T>>(nxr::test::find_build_symbol("dft", build.tag, name));
}

struct Call {
  int n;
  bool forward;
  bool half;
  std::int64_t in_stride;
  std::int64_t count;
  std::int64_t out_stride;
};

template <class T>
std::string what(const Build& build, const Call& c) {
  return std::string(build.tag) + " N=" + std::to_string(c.n) + "_" + letter<T>() + (c.half ? "_half" : "") +
         (c.forward ? " fwd" : " bwd") + " in_stride=" + std::to_string(c.in_stride) +
         " count=" + std::to_string(c.count) + " out_stride=" + std::to_string(c.out_stride);
}

constexpr double sentinel = -7777.25;

// The input of `columns` transforms, point k of transform j at
// k*in_stride + 2j, random; every other real (between the columns) holds
// the sentinel. The last point of the last column ends the buffer.
template <class T>
struct Input {
  GuardedBuffer<T> buffer;
  Input(int n, std::int64_t in_stride, std::int64_t columns, unsigned seed)
      : buffer(std::size_t((n - 1) * in_stride + 2 * std::max<std::int64_t>(columns, 1)),
               {nxr::test::Interior::zero}) {
    std::fill(buffer.begin(), buffer.end(), T(sentinel));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> u(-1, 1);
    for (int k = 0; k < n; ++k)
      for (std::int64_t j = 0; j < 2 * columns; ++j) buffer[std::size_t(k * in_stride + j)] = u(rng);
  }
  std::vector<std::complex<T>> column(int n, std::int64_t in_stride, std::int64_t j) const {
    std::vector<std::complex<T>> x;
    for (int k = 0; k < n; ++k)
      x.emplace_back(buffer[std::size_t(k * in_stride + 2 * j)], buffer[std::size_t(k * in_stride + 2 * j + 1)]);
    return x;
  }
};

// `rows` rows of out_stride reals, all the sentinel, inside guard zones.
template <class T>
struct Output {
  GuardedBuffer<T> buffer;
  Output(std::int64_t rows, std::int64_t out_stride)
      : buffer(std::size_t(std::max<std::int64_t>(rows, 1) * out_stride), {nxr::test::Interior::zero}) {
    std::fill(buffer.begin(), buffer.end(), T(sentinel));
  }
  std::complex<T> at(std::int64_t row, std::int64_t out_stride, int m) const {
    return {buffer[std::size_t(row * out_stride + 2 * m)], buffer[std::size_t(row * out_stride + 2 * m + 1)]};
  }
};

template <class T>
bool same_bits(std::complex<T> a, std::complex<T> b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class T>
long double bound(int n) { return 8.0L * std::numeric_limits<T>::epsilon() * std::log2((long double)n); }

template <class T>
long double error_of(const std::vector<std::complex<T>>& x, const Output<T>& out, std::int64_t row,
                     std::int64_t out_stride, bool forward) {
  const std::vector<LongComplex> want = nxr::test::naive_dft(x, forward ? -1 : 1);
  long double num = 0, den = 0;
  for (std::size_t m = 0; m < want.size(); ++m) {
    const std::complex<T> y = out.at(row, out_stride, int(m));
    num += std::norm(LongComplex(y.real(), y.imag()) - want[m]);
    den += std::norm(want[m]);
  }
  return std::sqrt(num / den);
}

// One call against the oracle, transform by transform, and everything it
// must not write: the reals of a row past 2N, the rows past count.
template <class T>
void run(const Build& build, const Call& c) {
  const std::string w = what<T>(build, c);
  const Codelet<T> f = member<T>(build, c.n, c.forward, c.half);
  ASSERT_NE(f, nullptr) << w;
  const std::int64_t columns = std::max<std::int64_t>(c.count, 0);
  const Input<T> in(c.n, c.in_stride, columns, unsigned(c.n * 131 + columns));
  const std::int64_t rows = columns + 1;
  Output<T> out(rows, c.out_stride);
  f(in.buffer.data(), out.buffer.data(), c.in_stride, c.count, c.out_stride);
  ASSERT_TRUE(in.buffer.guards_intact()) << w;
  ASSERT_TRUE(out.buffer.guards_intact()) << w;
  for (std::int64_t j = 0; j < rows; ++j)
    for (std::int64_t r = 0; r < c.out_stride; ++r) {
      const T v = out.buffer[std::size_t(j * c.out_stride + r)];
      if (j < columns && r < 2 * c.n) continue;
      ASSERT_EQ(v, T(sentinel)) << w << ": wrote real " << r << " of row " << j;
    }
  for (std::int64_t j = 0; j < columns; ++j) {
    EXPECT_LE(error_of(in.column(c.n, c.in_stride, j), out, j, c.out_stride, c.forward), bound<T>(c.n))
        << w << " transform " << j;
  }
}

// Whole groups and every tail (counts 0 to 3L + L - 1, and negative ones),
// tight rows and rows with room past 2N, in strides with gaps between the
// columns; each transform's bits the same whatever the count (so the same
// in whichever lane and group it ran).
template <class T>
void every_count(const Build& build, int n, bool half) {
  const int lanes = lanes_of<T>(build, half);
  for (bool forward : {true, false}) {
    const std::int64_t most = half ? 3 : 4 * lanes - 1;
    const std::int64_t in_stride = 2 * most + 6;
    // The reference bits: the largest count, tight rows.
    const Input<T> in(n, in_stride, most, unsigned(n * 131 + most));
    Output<T> ref(most, 2 * n);
    member<T>(build, n, forward, half)(in.buffer.data(), ref.buffer.data(), in_stride, most, 2 * n);
    for (std::int64_t out_stride : {std::int64_t(2 * n), std::int64_t(2 * n + 6)})
      for (std::int64_t count = -3; count <= most; ++count)
        run<T>(build, Call{n, forward, half, in_stride, count, out_stride});
    // The bits of each transform independent of the count: the first
    // `count` columns of the reference input.
    for (std::int64_t count = 1; count < most; ++count) {
      Output<T> out(count, 2 * n + 2);
      member<T>(build, n, forward, half)(in.buffer.data(), out.buffer.data(), in_stride, count, 2 * n + 2);
      for (std::int64_t j = 0; j < count; ++j)
        for (int m = 0; m < n; ++m)
          ASSERT_TRUE(same_bits(out.at(j, 2 * n + 2, m), ref.at(j, 2 * n, m)))
              << what<T>(build, Call{n, forward, half, in_stride, count, 2 * n + 2}) << " transform " << j
              << " result " << m;
      ASSERT_TRUE(out.buffer.guards_intact());
    }
  }
}

TEST(CompactTransCodelets, EverySizeCountAndTail) {
  nxr::test::for_each_build([](const Build& build) {
    for (int n : sizes) {
      if (!carries(build, n)) {
        EXPECT_EQ(member<double>(build, n, true), nullptr) << build.tag << " carries the " << n << "-point member";
        EXPECT_EQ(member<float>(build, n, false), nullptr) << build.tag << " carries the " << n << "-point member";
        continue;
      }
      every_count<double>(build, n, false);
      every_count<float>(build, n, false);
    }
    if (carries(build, 12))
      every_count<float>(build, 12, true);
    else
      EXPECT_EQ(member<float>(build, 12, true, true), nullptr) << build.tag << " carries the half form";
  });
}

// The calls the two-pass backends make: the row-batch lengths 128 to 2048
// (x, buffer, 2K, K, 2J) and the 168-point ones, the single one covering
// its last two columns with the half form; each writes exactly its rows,
// without gaps.
TEST(CompactTransCodelets, BackendCalls) {
  struct Shape {
    int n;
    std::int64_t in_stride, count, out_stride;
  };
  const Shape shapes[] = {{8, 32, 16, 16}, {16, 32, 16, 32}, {16, 64, 32, 32}, {32, 64, 32, 64},
                          {64, 64, 32, 128}, {12, 28, 14, 24}, {12, 28, 12, 24}};
  nxr::test::for_each_build([&](const Build& build) {
    for (const Shape& s : shapes) {
      if (!carries(build, s.n)) continue;
      for (bool forward : {true, false}) {
        run<double>(build, Call{s.n, forward, false, s.in_stride, s.count, s.out_stride});
        run<float>(build, Call{s.n, forward, false, s.in_stride, s.count, s.out_stride});
      }
    }
    if (!carries(build, 12)) return;
    // The single 168-point call of the half form: columns 12 and 13 into
    // rows 12 and 13; only columns 0 and 1 of its pointer are read (the
    // input ends with the last point of column 1), only rows 0 and 1 written.
    for (bool forward : {true, false}) run<float>(build, Call{12, forward, true, 28, 2, 24});
  });
}

// The forward single 32-point member's copy of its loop for the length-1024
// call (64, 32, 64) gives the bits of the general loop (the same call with
// other output rows, and a count that misses the copy).
TEST(CompactTransCodelets, FixedCopyEqualsGeneralLoop) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build, 32)) return;
    const Codelet<float> f = member<float>(build, 32, true);
    ASSERT_NE(f, nullptr);
    const Input<float> in(32, 64, 32, 1024);
    Output<float> fixed(32, 64), general(32, 66), shorter(32, 64);
    f(in.buffer.data(), fixed.buffer.data(), 64, 32, 64);
    f(in.buffer.data(), general.buffer.data(), 64, 32, 66);
    f(in.buffer.data(), shorter.buffer.data(), 64, 31, 64);
    for (int j = 0; j < 32; ++j)
      for (int m = 0; m < 32; ++m) {
        ASSERT_TRUE(same_bits(fixed.at(j, 64, m), general.at(j, 66, m))) << build.tag << " row " << j;
        if (j < 31) {
          ASSERT_TRUE(same_bits(fixed.at(j, 64, m), shorter.at(j, 64, m))) << build.tag << " row " << j;
        }
      }
    for (int r = 0; r < 64; ++r) ASSERT_EQ(shorter.buffer[std::size_t(31 * 64 + r)], float(sentinel));
    EXPECT_LE(error_of(in.column(32, 64, 5), fixed, 5, 64, true), bound<float>(32)) << build.tag;
  });
}

// An impulse at point 0 gives exactly 1 at every result; at point 1 the
// powers of the root of unity of the direction.
template <class T>
void impulses(const Build& build, int n, bool half) {
  const int lanes = lanes_of<T>(build, half);
  for (bool forward : {true, false})
    for (int point : {0, 1}) {
      GuardedBuffer<T> in(std::size_t(n * 2 * lanes), {nxr::test::Interior::zero});
      for (int j = 0; j < lanes; ++j) in[std::size_t(point * 2 * lanes + 2 * j)] = 1;
      Output<T> out(lanes, 2 * n);
      member<T>(build, n, forward, half)(in.data(), out.buffer.data(), 2 * lanes, lanes, 2 * n);
      for (int j = 0; j < lanes; ++j)
        for (int m = 0; m < n; ++m) {
          const std::complex<T> y = out.at(j, 2 * n, m);
          if (point == 0) {
            ASSERT_TRUE(same_bits(y, std::complex<T>(1, 0))) << build.tag << " N=" << n << " result " << m;
          } else {
            const long double angle = (forward ? -2 : 2) * 3.14159265358979323846264338327950288L * m / n;
            EXPECT_LE(std::abs(LongComplex(y.real(), y.imag()) - std::polar(1.0L, angle)),
                      4 * std::numeric_limits<T>::epsilon())
                << build.tag << " N=" << n << " result " << m;
          }
        }
    }
}

TEST(CompactTransCodelets, Impulses) {
  nxr::test::for_each_build([](const Build& build) {
    for (int n : sizes) {
      if (!carries(build, n)) continue;
      impulses<double>(build, n, false);
      impulses<float>(build, n, false);
    }
    if (carries(build, 12)) impulses<float>(build, 12, true);
  });
}

// The 512-bit build runs the avx2 arithmetic: the same bits per transform,
// whole groups and tails alike.
template <class T>
void wide_matches_avx2(const Build& build, const Build& avx2, int n) {
  const int wide = lanes_of<T>(build);
  const std::int64_t count = 3 * wide - 1, in_stride = 2 * count;
  const Input<T> in(n, in_stride, count, 99);
  for (bool forward : {true, false}) {
    Output<T> a(count, 2 * n), b(count, 2 * n);
    member<T>(build, n, forward)(in.buffer.data(), a.buffer.data(), in_stride, count, 2 * n);
    member<T>(avx2, n, forward)(in.buffer.data(), b.buffer.data(), in_stride, count, 2 * n);
    for (std::int64_t j = 0; j < count; ++j)
      for (int m = 0; m < n; ++m)
        ASSERT_TRUE(same_bits(a.at(j, 2 * n, m), b.at(j, 2 * n, m)))
            << build.tag << " N=" << n << letter<T>() << " transform " << j << " result " << m;
  }
}

TEST(CompactTransCodelets, WideBuildMatchesAvx2) {
  const auto avx2 = nxr::test::find_build("avx2");
  ASSERT_TRUE(avx2.has_value());
  if (!nxr::test::can_run(*avx2)) GTEST_SKIP() << nxr::test::cannot_run_reason(*avx2);
  nxr::test::for_each_build([&](const Build& build) {
    if (build.vector_bits != 512 || !carries(build, 8)) return;
    for (int n : {8, 16, 32, 64}) {
      wide_matches_avx2<double>(build, *avx2, n);
      wide_matches_avx2<float>(build, *avx2, n);
    }
  });
}

}  // namespace
