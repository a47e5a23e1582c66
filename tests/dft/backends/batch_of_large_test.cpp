// The batch-of-large backends (bkd1m_z2z_1d, bkd1m_c2c_1d) in the builds
// that list them, on a hook table whose last-level cache is set small, so
// that small transforms already count as large: the size rule in and out
// of place, the transforms against the long-double oracle with offsets
// applied to every transform and guard zones, and the declines.
#include <gtest/gtest.h>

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
// The cache the hook table reports: a thread's share is all of it.
constexpr std::uint64_t cache_bytes = 16384;

const char* record_of(int precision) { return precision == d ? "bkd1m_z2z_1d" : "bkd1m_c2c_1d"; }

// Commits the configuration through the record, the second time on the
// test-set cache (the first commit through the hook decides the threads).
long commit_small_cache(RecordCommit& commit, int precision) {
  if (!commit.reached_record()) return commit.status();
  use_team_hooks(commit.descriptor(), 1, cache_bytes);
  const auto* record = build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
  return record->commit(record, commit.descriptor());
}

struct Case {
  std::string name;
  Configuration c;
  bool taken;  // when the size rule lets it
};

// The size rule: the many-core build counts half the cache as a thread's
// share.
bool large_enough(const Configuration& c) {
  const std::size_t share = build_under_test().tag == "avx512_vor" ? cache_bytes / 2 : cache_bytes;
  const std::size_t element = c.precision == d ? 16 : 8;
  const std::size_t threshold = share / element / (c.in_place ? 1 : 2);
  return c.lengths[0] >= threshold;
}

Configuration batch(int precision, std::size_t n, std::size_t transforms, bool in_place) {
  Configuration c;
  c.precision = precision;
  c.lengths = {n};
  c.transforms = transforms;
  c.in_place = in_place;
  return c;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  // Elements: a share of 16384 bytes is 1024 double (2048 single) complex
  // values in place, half of that out of place.
  all.push_back({"double_in_place_at_threshold", batch(d, 1024, 3, true), true});
  all.push_back({"double_in_place_below", batch(d, 1023, 3, true), true});
  all.push_back({"double_out_at_threshold", batch(d, 512, 4, false), true});
  all.push_back({"double_out_below", batch(d, 511, 4, false), true});
  all.push_back({"single_in_place_at_threshold", batch(s, 2048, 3, true), true});
  all.push_back({"single_out_below", batch(s, 1000, 3, false), true});
  {
    Configuration c = batch(d, 1536, 3, false);
    c.input_offset = 3;
    c.output_offset = 7;
    c.input_distance = 1600;
    c.output_distance = 1540;
    c.forward = false;
    all.push_back({"double_offsets_distances_backward", c, true});
  }
  {
    Configuration c = batch(s, 3000, 5, true);
    c.input_offset = 2;
    c.input_distance = 3001;
    all.push_back({"single_in_place_offset", c, true});
  }
  all.push_back({"two_transforms", batch(d, 4096, 2, true), false});
  {
    Configuration c = batch(d, 4096, 3, true);
    c.scale = 0.5;
    all.push_back({"scale_half", c, false});
  }
  {
    Configuration c = batch(d, 2048, 3, false);
    c.input_strides = {2};
    all.push_back({"input_stride_2", c, false});
  }
  return all;
}

class BatchOfLarge : public ::testing::TestWithParam<Case> {};

TEST_P(BatchOfLarge, SizeRuleAndTransforms) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  const std::string name = std::string(record_of(c.precision)) + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  ASSERT_TRUE(commit.has_value()) << name;
  const long status = commit_small_cache(*commit, c.precision);
  if (!test.taken || !large_enough(c)) {
    EXPECT_EQ(status, 100) << name;
    EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << name;
    return;
  }
  ASSERT_EQ(status, 0) << name;
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  if (c.precision == d)
    expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), c.lengths[0]);
  else
    expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), c.lengths[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchOfLarge, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

TEST(BatchOfLargeOrder, ScrambledOrderDeclines) {
  std::optional<RecordCommit> commit = commit_through(batch(d, 4096, 3, true), "bkd1m_z2z_1d");
  ASSERT_TRUE(commit.has_value());
  commit->descriptor()->ordering = DFTI_VAL_BACKWARD_SCRAMBLED;
  EXPECT_EQ(commit_small_cache(*commit, d), 100);
}

}  // namespace
}  // namespace nxr::test
