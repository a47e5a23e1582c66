// The large-size backends (bkd_large_z1d, bkd_large_c1d) of the AVX-512
// builds: the split and the acceptance rule, the transforms against the
// long-double oracle in place and out of place with every kind of scale
// and offset, real thread teams whose size the plan did or did not expect,
// and a re-commit.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

const char* record_of(int precision) { return precision == d ? "bkd_large_z1d" : "bkd_large_c1d"; }

const bkd_record* record(int precision) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
}

Configuration single(int precision, std::size_t n, bool in_place, bool forward = true) {
  Configuration c;
  c.precision = precision;
  c.lengths = {n};
  c.in_place = in_place;
  c.forward = forward;
  return c;
}

// Commits through the record; with threads > 1 the descriptor is then
// moved onto a real team of that size and committed again, as a commit
// that decided on that many threads would offer it.
long commit_on_team(RecordCommit& commit, int precision, int threads) {
  if (!commit.reached_record() || threads <= 1) return commit.status();
  dfti_descriptor* h = commit.descriptor();
  use_team_hooks(h, threads);
  h->thread_count = threads;
  const bkd_record* own = record(precision);
  return own->commit(own, h);
}

void check(const Configuration& c, const RecordCommit& commit, const std::string& name) {
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  const std::vector<LongComplex> got = commit.run(input);
  const std::vector<LongComplex> want = oracle_transform(c, input);
  if (c.precision == d)
    expect_within_bound<double>(name, got, want, c.lengths[0]);
  else
    expect_within_bound<float>(name, got, want, c.lengths[0]);
}

struct Case {
  std::string name;
  Configuration c;
  int threads = 1;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  auto add = [&](std::string name, Configuration c, int threads = 1) {
    all.push_back({std::move(name), std::move(c), threads});
  };
  // 17 x 241: tails in both passes.
  add("double_4097_out", single(d, 4097, false));
  add("double_4097_in_backward", single(d, 4097, true, false));
  add("single_4097_in", single(s, 4097, true));
  // 4 x 1031 (double only: single needs factors of 8).
  add("double_4124_in", single(d, 4124, true));
  add("double_8248_out", single(d, 8248, false));
  add("single_8248_out_backward", single(s, 8248, false, false));
  add("single_8248_in", single(s, 8248, true));
  // 63 x 70: the in-place row width rounds up to 64, a power-of-two
  // stride, so the rows go through the column block.
  add("double_4410_in", single(d, 4410, true));
  add("single_4410_in_backward", single(s, 4410, true, false));
  // 1024 x 1024: gathered columns in both passes.
  add("double_2e20_out", single(d, 1 << 20, false));
  add("single_2e20_in", single(s, 1 << 20, true));
  // 2048 x 4096: rows transformed after the transposition.
  add("double_2e23_in", single(d, 1 << 23, true));
  add("single_2e23_out", single(s, 1 << 23, false));
  // 4096 x 4096: rows after the transposition, strided second pass.
  add("single_2e24_in", single(s, 1 << 24, true));
  // 4 x 1000003: the chirp angles reach 10^6 radians unreduced.
  add("double_4x1000003_out", single(d, 4 * 1000003, false));
  {
    Configuration c = single(d, 6000, false);
    c.scale = 0;
    add("double_6000_scale_zero", c);
  }
  {
    Configuration c = single(d, 6000, true);
    c.scale = -2.5;
    add("double_6000_in_scale_negative", c);
  }
  {
    Configuration c = single(s, 10000, false, false);
    c.scale = 1.0 / 10000;
    add("single_10000_backward_scale_1_over_n", c);
  }
  {
    Configuration c = single(d, 10000, false);
    c.input_offset = 3;
    c.output_offset = 5;
    c.scale = 1.0 / 10000;
    add("double_10000_offsets_scale_1_over_n", c);
  }
  {
    Configuration c = single(s, 12288, true);
    c.input_offset = 7;
    add("single_12288_in_offset", c);
  }
  // Powers of two at the team threshold, and team splits with tails.
  add("double_4096_in_team2", single(d, 4096, true), 2);
  add("double_8192_out_team3", single(d, 8192, false), 3);
  add("single_16384_in_team4", single(s, 16384, true), 4);
  add("single_16384_out_team2", single(s, 16384, false), 2);
  add("double_4097_in_team3", single(d, 4097, true), 3);
  add("double_4097_out_team4", single(d, 4097, false), 4);
  add("single_12291_in_team5", single(s, 12291, true), 5);
  add("single_8248_in_one_column_group", single(s, 8248, true), 5);
  add("double_2e20_in_team4", single(d, 1 << 20, true), 4);
  add("double_2e23_in_team3", single(d, 1 << 23, true), 3);
  add("single_2e23_out_team2", single(s, 1 << 23, false), 2);
  return all;
}

class LargeSize : public ::testing::TestWithParam<Case> {};

TEST_P(LargeSize, AgainstOracle) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  if (record(c.precision) == nullptr) GTEST_SKIP() << "build lists no record";
  const std::string name = std::string(record_of(c.precision)) + " " + test.name + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  ASSERT_TRUE(commit.has_value()) << name;
  const bool powers = c.lengths[0] == 4096 || c.lengths[0] == 8192 || c.lengths[0] == 16384;
  if (powers) {
    ASSERT_EQ(commit->status(), 100) << name << ": one thread";
  }
  ASSERT_EQ(commit_on_team(*commit, c.precision, test.threads), 0) << name;
  const std::uint64_t before = threaded_team_calls();
  check(c, *commit, name);
  // Never more threads than column groups of the smaller factor.
  if (commit->descriptor()->thread_count > 1) {
    EXPECT_GT(threaded_team_calls(), before) << name << ": no team ran";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeSize, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A plan made for one team size run by a team of another: the in-place
// pass then cannot write its rows directly and takes the column block.
TEST(LargeSizeTeams, TeamOfAnotherSize) {
  for (const int precision : {s, d}) {
    if (record(precision) == nullptr) GTEST_SKIP() << "build lists no record";
    for (const int run_threads : {1, 3}) {
      Configuration c = single(precision, 17 * 241 * 3, true);
      const std::string name = std::string(record_of(precision)) + " planned 2 run " +
                               std::to_string(run_threads) + ": " + c.describe();
      std::optional<RecordCommit> commit = commit_through(c, record_of(precision));
      ASSERT_TRUE(commit.has_value());
      ASSERT_EQ(commit_on_team(*commit, precision, 2), 0) << name;
      ASSERT_EQ(commit->descriptor()->thread_count, 2) << name;
      use_team_hooks(commit->descriptor(), run_threads);
      commit->descriptor()->thread_count = run_threads == 1 ? 2 : run_threads;
      check(c, *commit, name);
    }
  }
}

struct Decline {
  std::string name;
  Configuration c;
};

std::vector<Decline> declines() {
  std::vector<Decline> all;
  all.push_back({"double_4095", single(d, 4095, false)});
  all.push_back({"double_4096_one_thread", single(d, 4096, true)});
  all.push_back({"single_16384_one_thread", single(s, 16384, false)});
  all.push_back({"double_prime_4099", single(d, 4099, false)});
  all.push_back({"double_twice_prime_8198", single(d, 2 * 4099, true)});
  all.push_back({"single_4124_factor_below_8", single(s, 4124, false)});
  {
    Configuration c = single(d, 8000, false);
    c.transforms = 2;
    all.push_back({"double_two_transforms", c});
  }
  {
    Configuration c = single(d, 8000, false);
    c.input_strides = {2};
    all.push_back({"double_input_stride_2", c});
  }
  {
    Configuration c = single(s, 8000, false);
    c.output_strides = {3};
    all.push_back({"single_output_stride_3", c});
  }
  return all;
}

class LargeSizeDeclines : public ::testing::TestWithParam<Decline> {};

TEST_P(LargeSizeDeclines, LeaveTheDescriptor) {
  const Decline& test = GetParam();
  const Configuration& c = test.c;
  if (record(c.precision) == nullptr) GTEST_SKIP() << "build lists no record";
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  ASSERT_TRUE(commit.has_value());
  ASSERT_TRUE(commit->reached_record()) << test.name;
  EXPECT_EQ(commit->status(), 100) << test.name;
  EXPECT_EQ(commit->descriptor()->backend_block, nullptr) << test.name;
  EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << test.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeSizeDeclines, ::testing::ValuesIn(declines()),
                         [](const auto& info) { return info.param.name; });

// Split storage is declined.
TEST(LargeSizeDeclines, SplitStorage) {
  for (const int precision : {s, d}) {
    if (record(precision) == nullptr) GTEST_SKIP() << "build lists no record";
    std::optional<RecordCommit> commit = commit_through(single(precision, 9000, false), record_of(precision));
    ASSERT_TRUE(commit.has_value());
    dfti_descriptor* h = commit->descriptor();
    h->complex_storage = DFTI_VAL_REAL_REAL;
    const bkd_record* own = record(precision);
    EXPECT_EQ(own->commit(own, h), 100);
  }
}

// Committing again frees the first plan and builds another; the public
// walk of the one-dimensional kind reaches this backend, and freeing the
// descriptor releases the plan.
TEST(LargeSizeLifecycle, RecommitAndPublicWalk) {
  for (const int precision : {s, d}) {
    const bkd_record* own = record(precision);
    if (own == nullptr) GTEST_SKIP() << "build lists no record";
    const std::size_t n = 100 * 97;
    Configuration c = single(precision, n, false);
    std::optional<RecordCommit> commit = commit_through(c, record_of(precision));
    ASSERT_TRUE(commit.has_value());
    ASSERT_EQ(commit->status(), 0);
    ASSERT_EQ(own->commit(own, commit->descriptor()), 0);
    EXPECT_EQ(commit->descriptor()->active_backend, own);
    check(c, *commit, std::string(record_of(precision)) + " recommitted");

    dfti_descriptor* h = nullptr;
    ASSERT_EQ(precision == d ? DftiCreateDescriptor_d_1d(&h, DFTI_VAL_COMPLEX, long(n))
                             : DftiCreateDescriptor_s_1d(&h, DFTI_VAL_COMPLEX, long(n)),
              0);
    ASSERT_EQ(DftiCommitDescriptor(h), 0);
    EXPECT_EQ(h->active_backend, own) << record_of(precision) << ": public walk";
    ASSERT_EQ(DftiCommitDescriptor(h), 0);
    EXPECT_EQ(h->active_backend, own) << record_of(precision) << ": committed again";
    Random random;
    SCOPED_TRACE(random.describe());
    const Configuration in_place = single(precision, n, true);
    const std::vector<LongComplex> input = random_input(in_place, random);
    std::vector<LongComplex> got(n);
    if (precision == d) {
      std::vector<std::complex<double>> data(n);
      for (std::size_t i = 0; i < n; ++i) data[i] = std::complex<double>(input[i]);
      ASSERT_EQ(DftiComputeForward(h, data.data()), 0);
      for (std::size_t i = 0; i < n; ++i) got[i] = widen(data[i]);
      expect_within_bound<double>("bkd_large_z1d public", got, oracle_transform(in_place, input), n);
    } else {
      std::vector<std::complex<float>> data(n);
      for (std::size_t i = 0; i < n; ++i) data[i] = std::complex<float>(input[i]);
      ASSERT_EQ(DftiComputeForward(h, data.data()), 0);
      for (std::size_t i = 0; i < n; ++i) got[i] = widen(data[i]);
      expect_within_bound<float>("bkd_large_c1d public", got, oracle_transform(in_place, input), n);
    }
    DftiFreeDescriptor(&h);
  }
}

}  // namespace
}  // namespace nxr::test
