// Each record of the kind's list in the build this run forces, committed
// through the test hook on a descriptor of its own: every record that
// accepts is checked against the oracle (where affordable) and by the
// self-check, a record that declines must leave the descriptor uncommitted,
// and some record must accept. The walk alone would only ever show the
// first record that accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

// Above this many points per transform only the self-check runs.
constexpr std::size_t oracle_limit = 1u << 14;

struct RecordCase {
  std::string name;
  Configuration configuration;
};

Configuration complex_case(int precision, std::vector<std::size_t> lengths, bool forward) {
  Configuration c;
  c.precision = precision;
  c.domain = DFTI_VAL_COMPLEX;
  c.lengths = std::move(lengths);
  c.forward = forward;
  return c;
}

Configuration real_case(int precision, std::vector<std::size_t> lengths, bool forward) {
  Configuration c = complex_case(precision, std::move(lengths), forward);
  c.domain = DFTI_VAL_REAL;
  return c;
}

std::vector<RecordCase> cases() {
  constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;
  std::vector<RecordCase> all;
  auto add = [&](std::string name, Configuration c) { all.push_back({std::move(name), c}); };

  add("dc1d_pow2_forward", complex_case(d, {64}, true));
  {
    Configuration c = complex_case(s, {60}, false);
    c.in_place = true;
    c.transforms = 3;
    c.input_strides = {2};
    c.input_distance = 125;
    c.scale = 1.0 / 60;
    add("sc1d_strided_batch_in_place_backward", c);
  }
  add("dc1d_prime_backward", complex_case(d, {97}, false));
  add("sc1d_large_forward", complex_case(s, {3u << 14}, true));
  add("dc1d_large_backward", complex_case(d, {1u << 18}, false));
  {
    Configuration c = complex_case(d, {8, 12}, true);
    c.input_strides = {14, 1};
    c.output_strides = {1, 9};
    c.output_offset = 3;
    add("dcmd_padded_transposed_forward", c);
  }
  {
    Configuration c = complex_case(s, {4, 6, 5}, false);
    c.in_place = true;
    c.transforms = 2;
    add("scmd_3d_batch_in_place_backward", c);
  }
  add("scmd_large_forward", complex_case(s, {384, 256}, true));
  add("srmd_forward", real_case(s, {6, 8}, true));
  {
    Configuration c = real_case(d, {5, 6, 4}, false);
    c.transforms = 2;
    c.scale = 0.125;
    add("drmd_3d_batch_backward", c);
  }
  add("srmd_large_backward", real_case(s, {256, 200}, false));
  add("sr1d_backward", real_case(s, {30}, false));
  {
    Configuration c = real_case(d, {64}, true);
    c.transforms = 3;
    c.input_distance = 70;
    c.output_distance = 40;
    add("dr1d_batch_forward", c);
  }
  add("dr1d_large_forward", real_case(d, {3u << 16}, true));
  return all;
}

std::size_t points(const Configuration& c) {
  std::size_t n = 1;
  for (const std::size_t length : c.lengths) n *= length;
  return n;
}

template <class T>
void expect_matches_oracle(const std::string& name, const Configuration& c,
                           const RecordCommit& commit, Random& random) {
  const std::vector<LongComplex> input = random_input(c, random);
  expect_within_bound<T>(name, commit.run(input), oracle_transform(c, input), points(c));
}

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, EveryAcceptingRecordComputesTheTransform) {
  const Configuration& c = GetParam().configuration;
  SCOPED_TRACE(c.describe());
  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<RecordCommit> commits = commit_through_each(c);
  ASSERT_FALSE(commits.empty());
  int accepted = 0;
  for (const RecordCommit& commit : commits) {
    const std::string name = commit.record() + ": " + c.describe();
    ASSERT_TRUE(commit.reached_record()) << name << ": refused before the walk, status "
                                         << commit.status();
    if (commit.declined()) {
      EXPECT_NE(commit.descriptor()->commit_status, DFTI_VAL_COMMITTED) << name;
      EXPECT_EQ(commit.descriptor()->active_backend, nullptr) << name;
      continue;
    }
    ASSERT_TRUE(commit.accepted()) << name << ": failed with status " << commit.status();
    ++accepted;
    if (points(c) <= oracle_limit) {
      if (c.precision == DFTI_VAL_DOUBLE)
        expect_matches_oracle<double>(name, c, commit, random);
      else
        expect_matches_oracle<float>(name, c, commit, random);
    }
    EXPECT_TRUE(passes_self_check(name, c.self_check_problem(), commit.runner(), random));
  }
  EXPECT_GT(accepted, 0) << "no record of the list accepts";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Records, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// The hook reaches a record by name, and only records the build carries.
TEST(RecordsByName, FallbackAcceptsAndAbsentRecordIsNotFound) {
  Configuration c = complex_case(DFTI_VAL_DOUBLE, {48}, true);
  std::optional<RecordCommit> fallback = commit_through(c, "legacy_dc1d");
  ASSERT_TRUE(fallback.has_value());
  ASSERT_TRUE(fallback->accepted()) << "status " << fallback->status();
  Random random;
  expect_matches_oracle<double>("legacy_dc1d", c, *fallback, random);
  EXPECT_FALSE(commit_through(c, "no_such_record").has_value());
}

// A configuration commit refuses before any backend is asked never reaches
// the record.
TEST(RecordsByName, RefusalBeforeTheWalkIsReported) {
  Configuration c = real_case(DFTI_VAL_DOUBLE, {16}, true);
  c.in_place = true;  // real in place: offsets 1 and 1 pair neither way
  c.input_offset = 1;
  c.output_offset = 1;
  std::optional<RecordCommit> commit = commit_through(c, "legacy_dr1d");
  ASSERT_TRUE(commit.has_value());
  EXPECT_FALSE(commit->reached_record());
  EXPECT_EQ(commit->status(), DFTI_STATUS_INCONSISTENT_CONFIGURATION);
}

}  // namespace
}  // namespace nxr::test
