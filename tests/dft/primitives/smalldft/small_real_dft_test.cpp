// The straight-line real-data kernels of the lengths 3 to 15 that are not
// powers of two, in every build, called through each build's exported
// names: samples to the Perm arrangement and back, against the long-double
// oracle; in place and overlapping by one element against separate arrays
// (bit for bit); guard zones; the scaled twins; the exact values the
// kernels promise; and the builds' agreement: the builds that do not fuse
// give one result bit for bit, so do the builds that fuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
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
using nxr::test::kernel_call::Kind;
using nxr::test::kernel_call::oracle;
using nxr::test::kernel_call::Real;
using nxr::test::kernel_call::RealScaled;
using nxr::test::kernel_call::run;

struct Case {
  int n;
  int direction;  // -1 forward (samples to Perm), +1 inverse
};

bool fusing_build(std::string_view tag) { return nxr::test::find_build(tag)->fused_multiply_add; }

// Single precision: the avx-512 builds name the family kvqs_rDFT; the
// double kernels are ownsrDFT in every build.
std::string kernel_name(std::string_view tag, int n, int direction, bool scaled, bool single) {
  const bool wide = single && nxr::test::find_build(tag)->vector_bits == 512;
  std::string name = wide ? "kvqs_rDFT" : "ownsrDFT";
  name += direction < 0 ? "fwd" : "inv";
  name += "_" + std::to_string(n) + (scaled ? "_scale" : "");
  return name + (single ? "_32f" : "_64f");
}

// Runs a real kernel with its output one element after its input (shift
// +1) or before it (-1) in one guarded array.
template <class T>
std::vector<T> run_overlapping(void* kernel, int n, const std::vector<T>& input, int shift,
                               const std::string& what) {
  nxr::test::GuardedBuffer<T> buffer(n + 1, {});
  T* src = buffer.data() + (shift > 0 ? 0 : 1);
  T* dst = src + shift;
  std::memcpy(src, input.data(), n * sizeof(T));
  reinterpret_cast<Real<T>*>(kernel)(src, dst);
  EXPECT_TRUE(buffer.guards_intact()) << what;
  return std::vector<T>(dst, dst + n);
}

// Perm arrangement with only the value at `position` set.
template <class T>
std::vector<T> single_value(int n, int position, T value) {
  std::vector<T> x(n, T(0));
  x[position] = value;
  return x;
}

template <class T>
struct Inputs {
  std::vector<std::vector<T>> values;
  std::vector<std::string> names;
  void add(std::vector<T> v, std::string name) {
    values.push_back(std::move(v));
    names.push_back(std::move(name));
  }
};

template <class T>
Inputs<T> inputs_for(const Case& c, nxr::test::Random& random) {
  Inputs<T> inputs;
  const int n = c.n;
  inputs.add(single_value<T>(n, 0, T(0.625)), c.direction < 0 ? "impulse at 0" : "only R0");
  if (c.direction < 0) {
    inputs.add(single_value<T>(n, 1, T(1)), "impulse at 1");
    inputs.add(std::vector<T>(n, T(1)), "all ones");
    if (n % 2 == 0) {
      std::vector<T> alternating(n);
      for (int k = 0; k < n; ++k) alternating[k] = k % 2 == 0 ? T(1) : T(-1);
      inputs.add(alternating, "alternating");
    }
  } else {
    if (n % 2 == 0) inputs.add(single_value<T>(n, 1, T(1)), "only R(n/2)");
    inputs.add(single_value<T>(n, n % 2 == 0 ? 2 : 1, T(1)), "only R1");
    inputs.add(single_value<T>(n, n % 2 == 0 ? 3 : 2, T(1)), "only I1");
  }
  inputs.add(random.reals<T>(n), "random");
  return inputs;
}

// Checks one build's kernels for one case; returns their output for the
// random input (for the comparison across builds), or nothing.
template <class T>
std::vector<T> check_build(const Build& build, const Case& c) {
  constexpr bool single = sizeof(T) == 4;
  const std::string plain_name = kernel_name(build.tag, c.n, c.direction, false, single);
  const std::string scaled_name = kernel_name(build.tag, c.n, c.direction, true, single);
  void* plain = nxr::test::find_build_symbol("dft", build.tag, plain_name);
  void* scaled = nxr::test::find_build_symbol("dft", build.tag, scaled_name);
  const std::string label = std::string(build.tag) + " " + plain_name;
  EXPECT_NE(plain, nullptr) << label << " missing";
  EXPECT_NE(scaled, nullptr) << label << " scaled twin missing (" << scaled_name << ")";
  if (plain == nullptr || scaled == nullptr || !nxr::test::can_run(build)) return {};

  nxr::test::Random random(c.n);
  SCOPED_TRACE(random.describe());
  const Inputs<T> inputs = inputs_for<T>(c, random);
  const T factor = static_cast<T>(0.75 + 0.5 * random.uniform());
  std::vector<T> random_output;
  for (std::size_t i = 0; i < inputs.values.size(); ++i) {
    const auto& input = inputs.values[i];
    const std::string what = label + " " + inputs.names[i];
    const auto got = run(plain, Kind::real, c.n, input, false, T(1), false, Alignment::aligned, what);
    nxr::test::expect_within_bound<T>(what, got, oracle(Kind::real, c.n, c.direction, input, 1.0L), c.n);

    // Every input is read before the first store: in place, misaligned, and
    // overlapping by one element either way give the same bits.
    const auto in_place = run(plain, Kind::real, c.n, input, false, T(1), true, Alignment::misaligned,
                              what + " in place, misaligned");
    EXPECT_EQ(in_place, got) << what << ": in place differs from out of place";
    EXPECT_EQ(run_overlapping(plain, c.n, input, 1, what + " dst = src + 1"), got)
        << what << ": dst one element after src differs";
    EXPECT_EQ(run_overlapping(plain, c.n, input, -1, what + " src = dst + 1"), got)
        << what << ": src one element after dst differs";

    const auto scaled_got = run(scaled, Kind::real, c.n, input, true, factor, false, Alignment::aligned,
                                what + " scaled");
    nxr::test::expect_within_bound<T>(what + " scaled", scaled_got,
                                      oracle(Kind::real, c.n, c.direction, input, factor), c.n);
    const auto scaled_in_place = run(scaled, Kind::real, c.n, input, true, factor, true,
                                     Alignment::misaligned, what + " scaled in place");
    EXPECT_EQ(scaled_in_place, scaled_got) << what << ": scaled in place differs";
    const auto one = run(scaled, Kind::real, c.n, input, true, T(1), false, Alignment::aligned,
                         what + " factor 1");
    nxr::test::expect_within_bound<T>(what + " factor 1", one,
                                      oracle(Kind::real, c.n, c.direction, input, 1.0L), c.n);
    const auto zero = run(scaled, Kind::real, c.n, input, true, T(0), false, Alignment::aligned,
                          what + " factor 0");
    for (std::size_t k = 0; k < zero.size(); ++k) EXPECT_EQ(zero[k], T(0)) << what << " factor 0";
    if (inputs.names[i] == "random") random_output = got;
  }

  // Exact values: an impulse at 0 gives R_k = v and I_k = 0 forward; a
  // spectrum of R0 alone gives v at every sample inverse; all ones give
  // R0 = n.
  const auto flat = run(plain, Kind::real, c.n, inputs.values[0], false, T(1), false,
                        Alignment::aligned, label + " exact");
  const auto exact = oracle(Kind::real, c.n, c.direction, inputs.values[0], 1.0L);
  EXPECT_EQ(flat, std::vector<T>(exact.begin(), exact.end())) << label << ": not reproduced exactly";
  if (c.direction < 0) {
    const auto ones = run(plain, Kind::real, c.n, inputs.values[2], false, T(1), false,
                          Alignment::aligned, label + " all ones");
    EXPECT_EQ(ones[0], T(c.n)) << label << ": R0 of all ones";
  }
  return random_output;
}

template <class T>
void check_case(const Case& c) {
  std::map<bool, std::pair<std::string, std::vector<T>>> first_of;  // by fusion
  nxr::test::for_each_build([&](const Build& build) {
    const auto output = check_build<T>(build, c);
    if (output.empty()) return;
    const bool fused = fusing_build(build.tag);
    auto found = first_of.find(fused);
    if (found == first_of.end()) {
      first_of[fused] = {std::string(build.tag), output};
      return;
    }
    // One generated graph per fusion policy: the builds of one policy
    // agree bit for bit.
    EXPECT_EQ(output, found->second.second)
        << build.tag << " differs from " << found->second.first << " (" << (fused ? "" : "un")
        << "fused builds)";
  });
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (int n : {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15})
    for (int direction : {-1, 1}) cases.push_back({n, direction});
  return cases;
}

std::string case_label(const testing::TestParamInfo<Case>& info) {
  return std::to_string(info.param.n) + (info.param.direction < 0 ? "_fwd" : "_inv");
}

class SmallRealDft : public testing::TestWithParam<Case> {};

TEST_P(SmallRealDft, Single) { check_case<float>(GetParam()); }
TEST_P(SmallRealDft, Double) { check_case<double>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(AllKernels, SmallRealDft, testing::ValuesIn(all_cases()), case_label);

// Forward then inverse returns n times the samples; the scaled inverse with
// 1/n returns them.
TEST(SmallRealDftRoundTrip, InverseUndoesForward) {
  nxr::test::for_each_build([](const Build& build) {
    if (!nxr::test::can_run(build)) return;
    for (int n : {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) {
      auto* forward = nxr::test::build_symbol<Real<double>>("dft", build.tag,
                                                            kernel_name(build.tag, n, -1, false, false));
      auto* inverse = nxr::test::build_symbol<RealScaled<double>>(
          "dft", build.tag, kernel_name(build.tag, n, 1, true, false));
      ASSERT_TRUE(forward && inverse) << build.tag << " n=" << n;
      nxr::test::Random random(100 + n);
      const auto x = random.reals<double>(n);
      std::vector<double> y(n), z(n);
      forward(x.data(), y.data());
      inverse(y.data(), z.data(), 1.0 / n);
      nxr::test::expect_within_bound<double>(std::string(build.tag) + " round trip n=" + std::to_string(n),
                                             z, std::vector<long double>(x.begin(), x.end()), n);
    }
  });
}

// The builds that fuse round their products by constants into the sums:
// on enough random data their results differ from the unfused builds' in
// the last place somewhere.
TEST(SmallRealDftFusion, FusedBuildsDifferFromUnfused) {
  const auto avx = nxr::test::find_build("avx"), avx2 = nxr::test::find_build("avx2");
  if (!avx || !avx2 || !nxr::test::can_run(*avx) || !nxr::test::can_run(*avx2) ||
      nxr::test::forced_build())
    GTEST_SKIP() << "needs the avx and avx2 builds in one run";
  for (int n : {7, 11, 13}) {
    auto* unfused = nxr::test::build_symbol<Real<double>>("dft", "avx", kernel_name("avx", n, -1, false, false));
    auto* fused = nxr::test::build_symbol<Real<double>>("dft", "avx2", kernel_name("avx2", n, -1, false, false));
    ASSERT_TRUE(unfused && fused);
    nxr::test::Random random(n);
    bool differs = false;
    for (int trial = 0; trial < 64 && !differs; ++trial) {
      const auto x = random.reals<double>(n);
      std::vector<double> a(n), b(n);
      unfused(x.data(), a.data());
      fused(x.data(), b.data());
      differs = a != b;
    }
    EXPECT_TRUE(differs) << "n=" << n << ": avx2 gives the unfused bits";
  }
}

}  // namespace
