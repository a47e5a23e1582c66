// The self-check mode: it passes on exact transforms of every domain, rank
// and batch, and it catches faults planted in a committed transform at a
// size no naive oracle reaches (2^18 points: 7*10^10 long-double terms).
#include "kit/self_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

struct ExactCase {
  std::string name;
  Configuration configuration;
};

std::vector<ExactCase> exact_cases() {
  auto make = [](int domain, std::vector<std::size_t> lengths, bool forward,
                 std::size_t transforms) {
    Configuration c;
    c.domain = domain;
    c.lengths = std::move(lengths);
    c.forward = forward;
    c.transforms = transforms;
    c.scale = 0.5;
    return c;
  };
  return {
      {"complex_1d_prime", make(DFTI_VAL_COMPLEX, {13}, true, 2)},
      {"complex_3d_backward", make(DFTI_VAL_COMPLEX, {3, 4, 5}, false, 1)},
      {"real_forward_2d_odd", make(DFTI_VAL_REAL, {5, 7}, true, 2)},
      {"real_forward_1d_even", make(DFTI_VAL_REAL, {12}, true, 1)},
      {"real_backward_2d_even", make(DFTI_VAL_REAL, {6, 8}, false, 2)},
      {"real_backward_3d_odd", make(DFTI_VAL_REAL, {4, 3, 5}, false, 1)},
  };
}

class ExactTransforms : public ::testing::TestWithParam<ExactCase> {};

// The naive oracle in long double obeys every property, so the self-check
// must pass it in double precision's bound: the properties themselves and
// the conjugate-even halves of backward real inputs are right.
TEST_P(ExactTransforms, PassTheSelfCheck) {
  const Configuration& c = GetParam().configuration;
  Random random;
  const SelfCheckRun exact = [&c](const std::vector<LongComplex>& input) {
    return oracle_transform(c, input);
  };
  EXPECT_TRUE(passes_self_check(GetParam().name, c.self_check_problem(), exact, random));
}

INSTANTIATE_TEST_SUITE_P(Domains, ExactTransforms, ::testing::ValuesIn(exact_cases()),
                         [](const auto& info) { return info.param.name; });

// A fault planted after a sound transform: what it does to the dense
// output, and the property that must catch it.
struct Fault {
  std::string name;
  std::function<void(std::vector<LongComplex>&)> plant;
  std::string caught_by;
};

constexpr std::size_t large = std::size_t(1) << 18;
constexpr std::size_t bin = 3 * large / 7;

std::vector<Fault> faults() {
  return {
      // A twiddle a little off in the last pass of one bin: linear and
      // shift-covariant, so only the impulse sees it.
      {"one_bin_scaled", [](std::vector<LongComplex>& y) { y[bin] *= LongComplex(1, 1e-9L); },
       "impulse"},
      // An index fault: one bin takes its neighbour's value.
      {"one_bin_from_neighbour", [](std::vector<LongComplex>& y) { y[bin] = y[bin + 1]; },
       "time shift"},
      // A constant leaking into one bin: not linear.
      {"one_bin_offset", [](std::vector<LongComplex>& y) { y[bin] += 1e-6L; }, "linearity"},
  };
}

Configuration large_transform() {
  Configuration c;
  c.precision = DFTI_VAL_DOUBLE;
  c.lengths = {large};
  return c;
}

// The transform the faults are planted in is sound.
TEST(PlantedFaults, SoundTransformPasses) {
  const Configuration c = large_transform();
  std::optional<RecordCommit> commit = commit_through(c, "legacy_dc1d");
  ASSERT_TRUE(commit && commit->accepted());
  Random random;
  EXPECT_TRUE(passes_self_check("sound", c.self_check_problem(), commit->runner(), random));
}

class PlantedFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(PlantedFaults, AreCaughtBeyondTheNaiveOracle) {
  const Configuration c = large_transform();
  std::optional<RecordCommit> commit = commit_through(c, "legacy_dc1d");
  ASSERT_TRUE(commit && commit->accepted());
  Random random;
  const SelfCheckProblem problem = c.self_check_problem();
  const Fault& fault = GetParam();
  const SelfCheckRun faulty = [&](const std::vector<LongComplex>& input) {
    std::vector<LongComplex> output = commit->run(input);
    fault.plant(output);
    return output;
  };
  const SelfCheckReport report = self_check(problem, faulty, random);
  ASSERT_FALSE(report.passed()) << fault.name << " went unnoticed; " << random.describe();
  bool named = false;
  for (const SelfCheckFailure& failure : report.failures)
    named = named || failure.property.rfind(fault.caught_by, 0) == 0;
  EXPECT_TRUE(named) << fault.name << " not caught by " << fault.caught_by << ":\n"
                     << report.describe();
  std::printf("%s caught:\n%s", fault.name.c_str(), report.describe().c_str());
}

INSTANTIATE_TEST_SUITE_P(Faults, PlantedFaults, ::testing::ValuesIn(faults()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nxr::test
