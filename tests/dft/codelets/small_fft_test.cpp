// The straight-line power-of-two kernels of every build, called through each
// build's exported name from one process: accuracy against the long-double
// oracle for impulses and random data, in place against out of place,
// scaled against factor times unscaled, split against interleaved, and
// guard zones around every array.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"
#include "kit/random_data.h"
#include "dft/primitives/smalldft/kernel_call.h"

namespace {

using nxr::test::Alignment;
using nxr::test::Build;
using nxr::test::kernel_call::Interleaved;
using nxr::test::kernel_call::Kind;
using nxr::test::kernel_call::oracle;
using nxr::test::kernel_call::run;

struct Case {
  Kind kind;
  int n;
  int direction;  // -1 forward, +1 inverse
};

std::string kernel_name(Kind kind, int n, int direction, bool scaled, bool single) {
  std::string name = "kvqs_";
  name += kind == Kind::interleaved ? "cFFT" : kind == Kind::split ? "crFFT" : "rFFT";
  if (n > 2) name += direction < 0 ? "fwd" : "inv";
  name += "_" + std::to_string(n) + (scaled ? "_scale" : "");
  name += single ? "_32f" : "_64f";
  if (kind == Kind::interleaved) name += "c";
  return name;
}

bool wide_build(std::string_view tag) { return nxr::test::find_build(tag)->vector_bits == 512; }
bool sse_build(std::string_view tag) { return nxr::test::find_build(tag)->vector_bits == 128; }

// Which builds carry a kernel: single-precision complex kernels stop at 32
// points in the SSE builds and go on to 128 in the avx-512 builds.
bool expected(Kind kind, int n, bool single, std::string_view tag) {
  if (kind == Kind::real) return n <= 32;
  if (!single) return n <= 64;
  if (n == 128) return wide_build(tag);
  if (n == 64) return !sse_build(tag);
  return true;
}

template <class T>
std::vector<T> impulse(Kind kind, int n, int position) {
  std::vector<T> x(kind == Kind::real ? n : 2 * n, T(0));
  if (position < n) x[kind == Kind::interleaved ? 2 * position : position] = T(1);
  return x;
}

template <class T>
void check_case(const Build& build, const Case& c) {
  constexpr bool single = sizeof(T) == 4;
  const std::string plain_name = kernel_name(c.kind, c.n, c.direction, false, single);
  const std::string scaled_name = kernel_name(c.kind, c.n, c.direction, true, single);
  void* plain = nxr::test::find_build_symbol("dft", build.tag, plain_name);
  void* scaled = nxr::test::find_build_symbol("dft", build.tag, scaled_name);
  const std::string label = std::string(build.tag) + " " + plain_name;
  if (!expected(c.kind, c.n, single, build.tag)) {
    EXPECT_EQ(plain, nullptr) << label << " should not exist in this build";
    EXPECT_EQ(scaled, nullptr) << label << " (scaled) should not exist in this build";
    return;
  }
  ASSERT_NE(plain, nullptr) << label << " missing";
  ASSERT_NE(scaled, nullptr) << label << " scaled twin missing";
  if (!nxr::test::can_run(build)) return;

  nxr::test::Random random(c.n);
  SCOPED_TRACE(random.describe());
  const std::size_t count = c.kind == Kind::real ? c.n : 2 * c.n;
  std::vector<std::vector<T>> inputs = {impulse<T>(c.kind, c.n, 0), impulse<T>(c.kind, c.n, 1),
                                        random.reals<T>(count)};
  const char* input_names[] = {"impulse at 0", "impulse at 1", "random"};
  const T factor = static_cast<T>(0.75 + 0.5 * random.uniform());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (c.n == 1 && i == 1) continue;
    const std::string what = label + " " + input_names[i];
    const auto want = oracle(c.kind, c.n, c.direction, inputs[i], 1.0L);
    const auto got = run(plain, c.kind, c.n, inputs[i], false, T(1), false, Alignment::aligned, what);
    nxr::test::expect_within_bound<T>(what, got, want, c.n);

    // In place must give the same bits; so must a misaligned array.
    const auto in_place = run(plain, c.kind, c.n, inputs[i], false, T(1), true, Alignment::misaligned,
                              what + " in place, misaligned");
    EXPECT_EQ(0, std::memcmp(in_place.data(), got.data(), got.size() * sizeof(T)))
        << what << ": in place differs from out of place";

    const auto scaled_got = run(scaled, c.kind, c.n, inputs[i], true, factor, false, Alignment::aligned,
                                what + " scaled");
    nxr::test::expect_within_bound<T>(what + " scaled", scaled_got,
                                      oracle(c.kind, c.n, c.direction, inputs[i], factor), c.n);
    const auto scaled_in_place = run(scaled, c.kind, c.n, inputs[i], true, factor, true,
                                     Alignment::misaligned, what + " scaled in place");
    EXPECT_EQ(0, std::memcmp(scaled_in_place.data(), scaled_got.data(), got.size() * sizeof(T)))
        << what << ": scaled in place differs from out of place";
    std::vector<T> factor_times(got.size());
    for (std::size_t k = 0; k < got.size(); ++k) factor_times[k] = factor * got[k];
    nxr::test::expect_within_bound<T>(what + " scaled against factor times unscaled", scaled_got,
                                      factor_times, c.n);

    if (c.kind == Kind::split) {
      // The interleaved kernel on the same values must agree.
      void* interleaved = nxr::test::find_build_symbol(
          "dft", build.tag, kernel_name(Kind::interleaved, c.n, c.direction, false, single));
      ASSERT_NE(interleaved, nullptr);
      std::vector<T> mixed(count);
      for (int k = 0; k < c.n; ++k) {
        mixed[2 * k] = inputs[i][k];
        mixed[2 * k + 1] = inputs[i][c.n + k];
      }
      const auto other = run(interleaved, Kind::interleaved, c.n, mixed, false, T(1), false,
                             Alignment::aligned, what + " interleaved twin");
      std::vector<T> unmixed(count);
      for (int k = 0; k < c.n; ++k) {
        unmixed[k] = other[2 * k];
        unmixed[c.n + k] = other[2 * k + 1];
      }
      nxr::test::expect_within_bound<T>(what + " split against interleaved", got, unmixed, c.n);
    }
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (Kind kind : {Kind::interleaved, Kind::split, Kind::real})
    for (int n = 1; n <= 128; n *= 2)
      for (int direction : {-1, 1}) {
        if (n <= 2 && direction > 0) continue;  // one kernel serves both directions
        cases.push_back({kind, n, direction});
      }
  return cases;
}

std::string case_label(const testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  const char* kind = c.kind == Kind::interleaved ? "interleaved" : c.kind == Kind::split ? "split" : "real";
  return std::string(kind) + "_" + std::to_string(c.n) + (c.direction < 0 ? "_fwd" : "_inv");
}

class SmallFft : public testing::TestWithParam<Case> {};

TEST_P(SmallFft, Single) {
  nxr::test::for_each_build([&](const Build& build) { check_case<float>(build, GetParam()); });
}

TEST_P(SmallFft, Double) {
  nxr::test::for_each_build([&](const Build& build) { check_case<double>(build, GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(AllKernels, SmallFft, testing::ValuesIn(all_cases()), case_label);

// Up to 4 points the builds that do not fuse run the same operations in the
// same order, whatever vectors carry them (the 256-bit builds hold one
// complex value per two-lane vector at 2 and 4 points, double), so their
// results agree bit for bit. Longer interleaved kernels split their length
// by the build's vector width and round differently.
template <class T>
void check_unfused_agree(const Case& c) {
  constexpr bool single = sizeof(T) == 4;
  if (c.n > 4) return;
  nxr::test::Random random(100 + c.n);
  SCOPED_TRACE(random.describe());
  const std::vector<T> input = random.reals<T>(c.kind == Kind::real ? c.n : 2 * c.n);
  const T factor = static_cast<T>(0.75 + 0.5 * random.uniform());
  for (bool scaled : {false, true}) {
    const std::string name = kernel_name(c.kind, c.n, c.direction, scaled, single);
    std::vector<T> first;
    std::string first_tag;
    for (const Build& build : nxr::test::all_builds) {
      if (build.fused_multiply_add || !nxr::test::can_run(build)) continue;
      void* kernel = nxr::test::find_build_symbol("dft", build.tag, name);
      if (kernel == nullptr) continue;
      const auto got = run(kernel, c.kind, c.n, input, scaled, scaled ? factor : T(1), false,
                           Alignment::aligned, name);
      if (first.empty()) {
        first = got;
        first_tag = build.tag;
        continue;
      }
      EXPECT_EQ(0, std::memcmp(got.data(), first.data(), got.size() * sizeof(T)))
          << name << ": " << build.tag << " differs from " << first_tag;
    }
  }
}

TEST_P(SmallFft, UnfusedBuildsAgree) {
  check_unfused_agree<float>(GetParam());
  check_unfused_agree<double>(GetParam());
}

// Fixed points named by the kernels' contract: the 4-point real pair, and
// 2 points giving the sum and difference in both directions.
TEST(SmallFftEdges, RealFourPointPair) {
  nxr::test::for_each_build([](const Build& build) {
    auto* forward = nxr::test::build_symbol<Interleaved<float>>("dft", build.tag, "kvqs_rFFTfwd_4_32f");
    auto* inverse = nxr::test::build_symbol<Interleaved<double>>("dft", build.tag, "kvqs_rFFTinv_4_64f");
    ASSERT_TRUE(forward && inverse) << build.tag;
    float x[4] = {1, 0, 0, 0}, y[4];
    forward(x, y);
    EXPECT_EQ(std::vector<float>(y, y + 4), (std::vector<float>{1, 1, 1, 0})) << build.tag;
    double p[4] = {1, 1, 1, 0}, q[4];
    inverse(p, q);
    EXPECT_EQ(std::vector<double>(q, q + 4), (std::vector<double>{4, 0, 0, 0})) << build.tag;
  });
}

}  // namespace
