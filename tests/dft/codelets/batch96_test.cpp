// The 96-point batch codelets of every build that carries them, both
// precisions, called by their exported names from one process: every
// layout and count (whole lane groups and every tail) against the
// long-double oracle transform by transform, with every real that is not
// an output left alone and guard zones intact; a transform's bits not
// depending on its count or lane; in place equal to out of place; backward
// output k equal to forward output (96 - k) mod 96; counts of zero or less
// touching nothing; and distances whose lane offsets do not fit 32 bits.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"

namespace {

using nxr::test::Build;
using nxr::test::GuardedBuffer;
using nxr::test::LongComplex;
template <class T>
using Co = void (*)(const T*, T*, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
template <class T>
using Ci = void (*)(T*, std::int64_t, std::int64_t, std::int64_t);

constexpr int N = 96;

bool carries(const Build& build) {
  const std::string_view tag = build.tag;
  return tag == "avx" || tag == "avx2" || tag == "avx512";
}
template <class T>
int lanes_of(const Build& build) {
  return build.vector_bits / int(16 * sizeof(T));
}

template <class T>
std::string name(const char* form, bool forward) {
  return std::string(form) + "DFTBatch_Compact_" + (forward ? "Fwd" : "Bwd") + "_v_96" + (sizeof(T) == 8 ? "_d" : "_s");
}
template <class T>
Co<T> co(const Build& build, bool forward) {
  return reinterpret_cast<Co<T>>(nxr::test::find_build_symbol("dft", build.tag, name<T>("co", forward)));
}
template <class T>
Ci<T> ci(const Build& build, bool forward) {
  return reinterpret_cast<Ci<T>>(nxr::test::find_build_symbol("dft", build.tag, name<T>("ci", forward)));
}

template <class T>
long double bound() {
  return 16.0L * std::numeric_limits<T>::epsilon() * std::log2((long double)N);
}

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where the reals of `count` transforms lie: element n of transform j at
// j * distance + n * stride (+1 for the imaginary part) from the base,
// which sits where the most negative offset becomes zero.
struct Layout {
  std::int64_t stride;
  std::int64_t distance;
  std::int64_t base(std::int64_t count) const {
    return (distance < 0 ? -(count - 1) * distance : 0) + (stride < 0 ? -(N - 1) * stride : 0);
  }
  std::size_t span(std::int64_t count) const {
    return std::size_t(base(count) + (distance > 0 ? (count - 1) * distance : 0) +
                       (stride > 0 ? (N - 1) * stride : 0) + 2);
  }
  std::int64_t at(std::int64_t count, std::int64_t j, int n) const { return base(count) + j * distance + n * stride; }
};

struct Case {
  const char* what;
  // The layouts of a count: input, output.
  Layout (*in)(std::int64_t count);
  Layout (*out)(std::int64_t count);
};

const Case cases[] = {
    {"contiguous", [](std::int64_t) { return Layout{2, 2 * N}; }, [](std::int64_t) { return Layout{2, 2 * N}; }},
    {"interleaved", [](std::int64_t c) { return Layout{2 * c, 2}; }, [](std::int64_t c) { return Layout{2 * c, 2}; }},
    {"padded to interleaved", [](std::int64_t) { return Layout{6, 6 * N + 10}; },
     [](std::int64_t c) { return Layout{2 * c + 4, 2}; }},
    {"reversed", [](std::int64_t) { return Layout{-2, 2 * N}; }, [](std::int64_t) { return Layout{4, -4 * N - 2}; }},
};

template <class T>
std::string what(const Build& build, bool forward, const Case& c, std::int64_t count) {
  return std::string(build.tag) + (sizeof(T) == 8 ? " double " : " single ") + (forward ? "fwd " : "bwd ") + c.what +
         " count=" + std::to_string(count);
}

template <class T>
void every_layout_and_count(const Build& build) {
  const int lanes = lanes_of<T>(build);
  std::vector<std::int64_t> counts;
  for (int c = 1; c <= 2 * lanes + 1; ++c) counts.push_back(c);
  counts.push_back(7 * lanes + 1);
  std::mt19937 rng(96);
  std::uniform_real_distribution<T> u(-1, 1);
  constexpr T sentinel = T(-7777.25);
  for (const bool forward : {true, false}) {
    const Co<T> f = co<T>(build, forward);
    ASSERT_NE(f, nullptr) << build.tag;
    for (const Case& c : cases)
      for (const std::int64_t count : counts) {
        const std::string w = what<T>(build, forward, c, count);
        const Layout li = c.in(count), lo = c.out(count);
        GuardedBuffer<T> in(li.span(count), {nxr::test::Interior::zero});
        GuardedBuffer<T> out(lo.span(count), {nxr::test::Interior::zero});
        for (T& v : in) v = u(rng);
        std::fill(out.begin(), out.end(), sentinel);
        const std::vector<T> before(in.begin(), in.end());
        f(in.data() + li.base(count), out.data() + lo.base(count), li.stride, lo.stride, count, li.distance,
          lo.distance);
        ASSERT_TRUE(in.guards_intact() && out.guards_intact()) << w;
        ASSERT_TRUE(std::equal(before.begin(), before.end(), in.begin())) << w << ": input changed";
        std::vector<bool> output(out.size(), false);
        for (std::int64_t j = 0; j < count; ++j) {
          std::vector<std::complex<T>> x(N);
          for (int n = 0; n < N; ++n) {
            const std::int64_t p = li.at(count, j, n);
            x[n] = {in[std::size_t(p)], in[std::size_t(p + 1)]};
          }
          const std::vector<LongComplex> want = nxr::test::naive_dft(x, forward ? -1 : 1);
          long double num = 0, den = 0;
          for (int k = 0; k < N; ++k) {
            const std::size_t p = std::size_t(lo.at(count, j, k));
            output[p] = output[p + 1] = true;
            num += std::norm(LongComplex(out[p], out[p + 1]) - want[k]);
            den += std::norm(want[k]);
          }
          EXPECT_LE(std::sqrt(num / den), bound<T>()) << w << " transform " << j;
        }
        for (std::size_t i = 0; i < out.size(); ++i)
          if (!output[i]) {
            ASSERT_EQ(out[i], sentinel) << w << ": wrote real " << i << ", not an output";
          }
      }
  }
}

TEST(Batch96Codelets, EveryLayoutAndCountAgainstNaive) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) {
      EXPECT_EQ(co<double>(build, true), nullptr) << build.tag << " carries a 96-point codelet";
      EXPECT_EQ(ci<float>(build, false), nullptr) << build.tag << " carries a 96-point codelet";
      return;
    }
    every_layout_and_count<double>(build);
    every_layout_and_count<float>(build);
  });
}

// count = 2L + L - 1 contiguous transforms: each one's bits are those it
// gets alone (count 1, the tail path) and in place; backward output k is
// forward output (96 - k) mod 96.
template <class T>
void consistent_bits(const Build& build) {
  const int lanes = lanes_of<T>(build);
  const std::int64_t count = 3 * lanes - 1, reals = 2 * N * count;
  std::mt19937 rng(7);
  std::uniform_real_distribution<T> u(-1, 1);
  std::vector<T> in(static_cast<std::size_t>(reals));
  for (T& v : in) v = u(rng);
  std::vector<T> results[2];
  for (const bool forward : {true, false}) {
    const std::string w = std::string(build.tag) + (sizeof(T) == 8 ? " double " : " single ") + (forward ? "fwd" : "bwd");
    std::vector<T>& all = results[forward];
    all.assign(in.size(), T(0));
    co<T>(build, forward)(in.data(), all.data(), 2, 2, count, 2 * N, 2 * N);
    std::vector<T> alone(2 * N);
    for (std::int64_t j = 0; j < count; ++j) {
      co<T>(build, forward)(in.data() + 2 * N * j, alone.data(), 2, 2, 1, 0, 0);
      for (int i = 0; i < 2 * N; ++i)
        ASSERT_TRUE(same_bits(alone[i], all[std::size_t(2 * N * j + i)])) << w << " transform " << j << " alone";
    }
    std::vector<T> same = in;
    ci<T>(build, forward)(same.data(), 2, count, 2 * N);
    for (std::size_t i = 0; i < same.size(); ++i) ASSERT_TRUE(same_bits(same[i], all[i])) << w << " in place, real " << i;
  }
  for (std::int64_t j = 0; j < count; ++j)
    for (int k = 0; k < N; ++k)
      for (int part = 0; part < 2; ++part)
        ASSERT_TRUE(same_bits(results[false][std::size_t(2 * (N * j + k) + part)],
                              results[true][std::size_t(2 * (N * j + (N - k) % N) + part)]))
            << build.tag << " backward output " << k << " of transform " << j;
}

TEST(Batch96Codelets, BitsIndependentOfCountLaneAndPlacement) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    consistent_bits<double>(build);
    consistent_bits<float>(build);
  });
}

// The avx512 build runs the network of the avx2 build: the same bits per
// transform, whole groups and tail alike, out of place and in place.
template <class T>
void wide_matches_avx2(const Build& wide, const Build& avx2) {
  const std::int64_t count = 3 * lanes_of<T>(wide) - 1;
  std::mt19937 rng(512);
  std::uniform_real_distribution<T> u(-1, 1);
  std::vector<T> in(std::size_t(2 * N * count));
  for (T& v : in) v = u(rng);
  for (const bool forward : {true, false}) {
    std::vector<T> a(in.size()), b(in.size());
    co<T>(wide, forward)(in.data(), a.data(), 2, 2, count, 2 * N, 2 * N);
    co<T>(avx2, forward)(in.data(), b.data(), 2, 2, count, 2 * N, 2 * N);
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_TRUE(same_bits(a[i], b[i])) << wide.tag << (forward ? " fwd" : " bwd") << " real " << i;
  }
}

TEST(Batch96Codelets, WideBuildMatchesAvx2) {
  const auto avx2 = nxr::test::find_build("avx2");
  ASSERT_TRUE(avx2.has_value());
  if (!nxr::test::can_run(*avx2)) GTEST_SKIP() << nxr::test::cannot_run_reason(*avx2);
  nxr::test::for_each_build([&](const Build& build) {
    if (build.tag != "avx512") return;
    wide_matches_avx2<double>(build, *avx2);
    wide_matches_avx2<float>(build, *avx2);
  });
}

// Nothing is read or written: null pointers would fault.
TEST(Batch96Codelets, CountOfZeroOrLessTouchesNothing) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    for (const std::int64_t count : {std::int64_t(0), std::int64_t(-1), std::numeric_limits<std::int64_t>::min()})
      for (const bool forward : {true, false}) {
        co<double>(build, forward)(nullptr, nullptr, 2, 2, count, 192, 192);
        co<float>(build, forward)(nullptr, nullptr, 2, 2, count, 192, 192);
        ci<double>(build, forward)(nullptr, 2, count, 192);
        ci<float>(build, forward)(nullptr, 2, count, 192);
      }
  });
}

// One lane group L distances apart, where the offset of the last lane does
// not fit 32 bits (in 4-byte words: 7 D + 1 in single, 6 D + 3 in double),
// in a sparse mapping of which only the transforms' pages are touched: the
// results equal those of the same transforms side by side.
template <class T>
void far_apart(const Build& build) {
  const int lanes = lanes_of<T>(build);
  const std::int64_t distance = sizeof(T) == 8 ? 400000002 : 320000002;
  const std::size_t bytes = std::size_t((lanes - 1) * distance + 4 * N) * sizeof(T);
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (map == MAP_FAILED) GTEST_SKIP() << "no sparse mapping of " << bytes << " bytes";
  T* data = static_cast<T*>(map);
  std::mt19937 rng(31);
  std::uniform_real_distribution<T> u(-1, 1);
  std::vector<T> near(std::size_t(2 * N * lanes)), want(near.size());
  for (T& v : near) v = u(rng);
  for (const bool forward : {true, false}) {
    const std::string w = std::string(build.tag) + (sizeof(T) == 8 ? " double " : " single ") + (forward ? "fwd" : "bwd");
    co<T>(build, forward)(near.data(), want.data(), 2, 2, lanes, 2 * N, 2 * N);
    for (int j = 0; j < lanes; ++j)
      std::copy_n(near.data() + 2 * N * j, 2 * N, data + j * distance);
    // Out of place into the second half of each transform's pages, then in place.
    co<T>(build, forward)(data, data + 2 * N, 2, 2, lanes, distance, distance);
    ci<T>(build, forward)(data, 2, lanes, distance);
    for (int j = 0; j < lanes; ++j)
      for (int i = 0; i < 2 * N; ++i) {
        ASSERT_TRUE(same_bits(data[j * distance + 2 * N + i], want[std::size_t(2 * N * j + i)])) << w << " out of place, lane " << j;
        ASSERT_TRUE(same_bits(data[j * distance + i], want[std::size_t(2 * N * j + i)])) << w << " in place, lane " << j;
      }
  }
  munmap(map, bytes);
}

TEST(Batch96Codelets, DistancesPast32BitOffsets) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    far_apart<double>(build);
    far_apart<float>(build);
  });
}

}  // namespace
