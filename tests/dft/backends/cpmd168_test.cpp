// The 168-point backends (bkd_cpmd_z168, bkd_cpmd_c168) in the builds that
// list them: transforms against the long-double oracle in and out of place,
// with offsets and distances, for 1, 7 and 1,000 transforms, with guard
// zones and the out-of-place input left untouched; a thread team sharing a
// batch; forward then backward giving 168 x; the declines; and the public
// walk reaching the record.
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

const char* record_of(int precision) { return precision == d ? "bkd_cpmd_z168" : "bkd_cpmd_c168"; }

Configuration batch(int precision, std::size_t transforms, bool in_place, bool forward = true) {
  Configuration c;
  c.precision = precision;
  c.lengths = {168};
  c.transforms = transforms;
  c.in_place = in_place;
  c.forward = forward;
  return c;
}

struct Case {
  std::string name;
  Configuration c;
  bool taken;
  int threads = 1;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (int precision : {d, s}) {
    const std::string p = precision == d ? "double_" : "single_";
    for (bool forward : {true, false}) {
      const std::string w = p + (forward ? "forward_" : "backward_");
      all.push_back({w + "one_out", batch(precision, 1, false, forward), true});
      all.push_back({w + "one_in_place", batch(precision, 1, true, forward), true});
      all.push_back({w + "seven_out", batch(precision, 7, false, forward), true});
      all.push_back({w + "thousand_in_place", batch(precision, 1000, true, forward), true});
      {
        Configuration c = batch(precision, 7, false, forward);
        c.input_offset = 3;
        c.output_offset = 5;
        c.input_distance = 171;
        c.output_distance = 200;
        all.push_back({w + "seven_offsets_distances", c, true});
      }
      {
        Configuration c = batch(precision, 7, true, forward);
        c.input_offset = 1;
        c.input_distance = 170;
        c.output_distance = 170;
        all.push_back({w + "seven_in_place_offset", c, true});
      }
      {
        Configuration c = batch(precision, 1000, false, forward);
        c.input_distance = 168;
        c.output_distance = 169;
        all.push_back({w + "thousand_threads", c, true, 3});
      }
    }
    // One transform is taken whatever its distances.
    {
      Configuration c = batch(precision, 1, false);
      c.input_distance = 5;
      c.output_distance = 1;
      all.push_back({p + "one_short_distances", c, true});
    }
    {
      Configuration c = batch(precision, 2, false);
      c.input_distance = 167;
      c.output_distance = 168;
      all.push_back({p + "input_distance_167", c, false});
    }
    {
      Configuration c = batch(precision, 2, false);
      c.input_distance = 168;
      c.output_distance = 100;
      all.push_back({p + "output_distance_100", c, false});
    }
    {
      Configuration c = batch(precision, 3, true);
      c.scale = 0.5;
      all.push_back({p + "scale_half", c, false});
    }
    {
      Configuration c = batch(precision, 1, false);
      c.other_scale = 0.5;
      all.push_back({p + "other_scale_half", c, false});
    }
    {
      Configuration c = batch(precision, 1, false);
      c.input_strides = {2};
      all.push_back({p + "input_stride_2", c, false});
    }
    {
      Configuration c = batch(precision, 1, false);
      c.output_strides = {2};
      all.push_back({p + "output_stride_2", c, false});
    }
    for (std::size_t n : {167, 169}) {
      Configuration c = batch(precision, 1, false);
      c.lengths = {n};
      all.push_back({p + "length_" + std::to_string(n), c, false});
    }
  }
  return all;
}

class Cpmd168 : public ::testing::TestWithParam<Case> {};

TEST_P(Cpmd168, AgainstTheOracle) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  const std::string name = std::string(record_of(c.precision)) + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  ASSERT_TRUE(commit.has_value()) << name;
  if (!test.taken) {
    EXPECT_EQ(commit->status(), 100) << name;
    EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << name;
    return;
  }
  ASSERT_EQ(commit->status(), 0) << name;
  const std::uint64_t threaded_before = threaded_team_calls();
  if (test.threads > 1) {
    use_team_hooks(commit->descriptor(), test.threads);
    commit->descriptor()->thread_count = test.threads;
  }
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  if (c.precision == d)
    expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), 168);
  else
    expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), 168);
  if (test.threads > 1) {
    EXPECT_GT(threaded_team_calls(), threaded_before) << name << ": no team ran";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Cpmd168, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Forward then backward through the backend gives 168 x, checked as a
// transform of its own against the oracle's 168 x.
template <class T>
void round_trip(int precision) {
  Configuration forward = batch(precision, 7, false), backward = batch(precision, 7, false, false);
  std::optional<RecordCommit> f = commit_through(forward, record_of(precision));
  std::optional<RecordCommit> b = commit_through(backward, record_of(precision));
  ASSERT_TRUE(f && b && f->accepted() && b->accepted());
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> x = random_input(forward, random);
  const std::vector<LongComplex> once = f->run(x);
  std::vector<LongComplex> want = x;
  for (LongComplex& v : want) v *= 168;
  expect_within_bound<T>(std::string(record_of(precision)) + " forward then backward", b->run(once), want, 168);
}

TEST(Cpmd168RoundTrip, ForwardThenBackwardGives168X) {
  round_trip<double>(d);
  round_trip<float>(s);
}

// Split storage declines at the record itself: offered a committed
// descriptor switched to split storage, the record answers 100.
TEST(Cpmd168Declines, SplitStorage) {
  for (int precision : {d, s}) {
    std::optional<RecordCommit> commit = commit_through(batch(precision, 1, false), record_of(precision));
    ASSERT_TRUE(commit && commit->accepted());
    dfti_descriptor* h = commit->descriptor();
    h->complex_storage = DFTI_VAL_REAL_REAL;
    const auto* record = build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
    EXPECT_EQ(record->commit(record, h), 100) << record_of(precision);
  }
}

// The public commit of a 168-point transform ends at the record; split
// storage goes elsewhere.
TEST(Cpmd168Walk, PublicCommitReachesTheRecord) {
  for (int precision : {d, s}) {
    dfti_descriptor* h = nullptr;
    // The one-dimensional creators give the descriptor the 1-D lists.
    ASSERT_EQ(precision == d ? DftiCreateDescriptor_d_1d(&h, DFTI_VAL_COMPLEX, 168L)
                             : DftiCreateDescriptor_s_1d(&h, DFTI_VAL_COMPLEX, 168L),
              0);
    ASSERT_EQ(DftiCommitDescriptor(h), 0);
    const auto* record = build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
    EXPECT_EQ(h->active_backend, record) << record_of(precision);
    ASSERT_EQ(DftiSetValue(h, DFTI_CFG_COMPLEX_STORAGE, DFTI_VAL_REAL_REAL), 0);
    ASSERT_EQ(DftiCommitDescriptor(h), 0);
    EXPECT_NE(h->active_backend, record) << record_of(precision) << " took split storage";
    DftiFreeDescriptor(&h);
  }
}

}  // namespace
}  // namespace nxr::test
