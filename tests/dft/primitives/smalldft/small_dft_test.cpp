// The straight-line kernels of the lengths 3 to 15 that are not powers of
// two, in every build, called through each build's exported names: accuracy
// against the long-double oracle, in place against out of place (bit for
// bit), misaligned arrays, guard zones around every array, the scaled twins
// against the oracle times the factor, and the exact values the kernels
// promise (impulse at 0, factor 1 and factor 0).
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

bool wide_build(std::string_view tag) { return nxr::test::find_build(tag)->vector_bits == 512; }

// The avx-512 builds name the family kvqs_, the others owns; the scaled
// split inverse kernels carry the interleaved stem (no "r").
std::string kernel_name(std::string_view tag, Kind kind, int n, int direction, bool scaled,
                        bool single) {
  const bool split_stem = kind == Kind::split && !(direction > 0 && scaled);
  std::string name = wide_build(tag) ? "kvqs_" : "owns";
  name += split_stem ? "crDFT" : "cDFT";
  name += direction < 0 ? "fwd" : "inv";
  name += "_" + std::to_string(n) + (scaled ? "_scale" : "");
  name += single ? "_32f" : "_64f";
  if (kind == Kind::interleaved) name += "c";
  return name;
}

// x[position] = value, all else zero, in the kernel's arrangement.
template <class T>
std::vector<T> impulse(Kind kind, int n, int position, std::complex<T> value) {
  std::vector<T> x(2 * n, T(0));
  const int re = kind == Kind::split ? position : 2 * position;
  const int im = kind == Kind::split ? n + position : 2 * position + 1;
  x[re] = value.real();
  x[im] = value.imag();
  return x;
}

template <class T>
void check_case(const Build& build, const Case& c) {
  constexpr bool single = sizeof(T) == 4;
  const std::string plain_name = kernel_name(build.tag, c.kind, c.n, c.direction, false, single);
  const std::string scaled_name = kernel_name(build.tag, c.kind, c.n, c.direction, true, single);
  void* plain = nxr::test::find_build_symbol("dft", build.tag, plain_name);
  void* scaled = nxr::test::find_build_symbol("dft", build.tag, scaled_name);
  const std::string label = std::string(build.tag) + " " + plain_name;
  ASSERT_NE(plain, nullptr) << label << " missing";
  ASSERT_NE(scaled, nullptr) << label << " scaled twin missing (" << scaled_name << ")";
  if (!nxr::test::can_run(build)) return;

  nxr::test::Random random(c.n);
  SCOPED_TRACE(random.describe());
  const std::complex<T> value(T(0.625), T(-1.375));
  std::vector<std::vector<T>> inputs = {impulse<T>(c.kind, c.n, 0, value),
                                        impulse<T>(c.kind, c.n, 1, T(1)),
                                        impulse<T>(c.kind, c.n, c.n - 1, value),
                                        random.reals<T>(2 * c.n)};
  const char* input_names[] = {"impulse at 0", "impulse at 1", "impulse at n-1", "random"};
  const T factor = static_cast<T>(0.75 + 0.5 * random.uniform());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string what = label + " " + input_names[i];
    const auto got = run(plain, c.kind, c.n, inputs[i], false, T(1), false, Alignment::aligned, what);
    nxr::test::expect_within_bound<T>(what, got, oracle(c.kind, c.n, c.direction, inputs[i], 1.0L), c.n);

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

    // The interleaved twins scale the finished outputs: factor 1 repeats
    // the unscaled bits, any factor gives factor times them, rounded once.
    if (c.kind == Kind::interleaved) {
      const auto one = run(scaled, c.kind, c.n, inputs[i], true, T(1), false, Alignment::aligned,
                           what + " factor 1");
      EXPECT_EQ(0, std::memcmp(one.data(), got.data(), got.size() * sizeof(T)))
          << what << ": factor 1 differs from unscaled";
      for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(scaled_got[k], factor * got[k]) << what << " scaled, value " << k;
    }
    const auto zero = run(scaled, c.kind, c.n, inputs[i], true, T(0), false, Alignment::aligned,
                          what + " factor 0");
    for (std::size_t k = 0; k < zero.size(); ++k) EXPECT_EQ(zero[k], T(0)) << what << " factor 0";
  }

  // An impulse at 0 spreads unchanged: every output is exactly the value.
  const auto flat = run(plain, c.kind, c.n, inputs[0], false, T(1), false, Alignment::aligned,
                        label + " impulse exact");
  const auto exact = oracle(c.kind, c.n, c.direction, inputs[0], 1.0L);
  EXPECT_EQ(flat, std::vector<T>(exact.begin(), exact.end()))
      << label << ": impulse at 0 not reproduced exactly";
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (Kind kind : {Kind::interleaved, Kind::split})
    for (int n : {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15})
      for (int direction : {-1, 1}) cases.push_back({kind, n, direction});
  return cases;
}

std::string case_label(const testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  return std::string(c.kind == Kind::interleaved ? "interleaved" : "split") + "_" +
         std::to_string(c.n) + (c.direction < 0 ? "_fwd" : "_inv");
}

class SmallDft : public testing::TestWithParam<Case> {};

TEST_P(SmallDft, Single) {
  nxr::test::for_each_build([&](const Build& build) { check_case<float>(build, GetParam()); });
}

TEST_P(SmallDft, Double) {
  nxr::test::for_each_build([&](const Build& build) { check_case<double>(build, GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(AllKernels, SmallDft, testing::ValuesIn(all_cases()), case_label);

// The double kernels carry their cosines and sines as listed literals, a
// few of them off the correctly rounded value in the last place: the
// impulse at 1 of the 5-point forward kernel returns them bit for bit.
TEST(SmallDftConstants, DoubleLiteralsAsListed) {
  nxr::test::for_each_build([](const Build& build) {
    auto* forward = nxr::test::build_symbol<Interleaved<double>>(
        "dft", build.tag, kernel_name(build.tag, Kind::interleaved, 5, -1, false, false));
    ASSERT_NE(forward, nullptr) << build.tag;
    if (!nxr::test::can_run(build)) return;
    double x[10] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, y[10];
    forward(x, y);
    EXPECT_EQ(y[2], 0.30901699437494745) << build.tag;
    EXPECT_EQ(y[4], -0.8090169943749473) << build.tag;
    EXPECT_EQ(y[3], -0.9510565162951535) << build.tag;
  });
}

}  // namespace
