// The 96-point backends (bkd_gene_z96, bkd_gene_c96) in the builds that
// list them: in place and out of place, contiguous, padded, strided and
// interleaved layouts with offsets, 1, 7 and 125 lane groups (1,000
// transforms), both directions, against the long-double oracle; forward
// then backward giving 96 x; the declines (counts that are not whole lane
// groups, scales, other lengths, split storage, inner descriptors of a
// four-step split); and shares of lane groups on real teams.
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

std::string record_of(int precision) { return precision == d ? "bkd_gene_z96" : "bkd_gene_c96"; }

// Transforms per lane group of the build.
std::size_t lanes(int precision) {
  return std::size_t(build_under_test().vector_bits) / (precision == d ? 128 : 64);
}

Configuration batch(int precision, std::size_t howmany, bool forward, std::size_t n = 96) {
  Configuration c;
  c.precision = precision;
  c.forward = forward;
  c.lengths = {n};
  c.transforms = howmany;
  return c;
}

template <class Check>
void with_commit(const Configuration& c, Check check) {
  const std::string name = record_of(c.precision);
  std::optional<RecordCommit> commit = commit_through(c, name);
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  check(*commit, name + ": " + c.describe());
}

void against_oracle(const RecordCommit& commit, const Configuration& c, const std::string& what) {
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  if (c.precision == d)
    expect_within_bound<double>(what, commit.run(input), oracle_transform(c, input), 96);
  else
    expect_within_bound<float>(what, commit.run(input), oracle_transform(c, input), 96);
}

struct Case {
  std::string name;
  Configuration c;
  bool taken;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const int precision : {s, d}) {
    const std::string p = precision == d ? "d_" : "s_";
    const std::size_t l = lanes(precision);
    for (const bool forward : {true, false}) {
      const std::string dir = forward ? "_forward" : "_backward";
      for (const bool in_place : {false, true}) {
        const std::string place = in_place ? "_in_place" : "_out_of_place";
        for (const std::size_t groups : {1u, 7u}) {
          Configuration c = batch(precision, groups * l, forward);
          c.in_place = in_place;
          all.push_back({p + std::to_string(groups) + "L_contiguous" + dir + place, c, true});
          // Distances past the transform, offsets.
          c.input_distance = c.output_distance = 100;
          c.input_offset = c.output_offset = 5;
          all.push_back({p + std::to_string(groups) + "L_distance_100_offset_5" + dir + place, c, true});
          // Strided elements, distances of their own.
          c.input_strides = c.output_strides = {3};
          c.input_distance = c.output_distance = 3 * 96 + 1;
          c.input_offset = c.output_offset = 2;
          all.push_back({p + std::to_string(groups) + "L_stride_3" + dir + place, c, true});
          // Interleaved transforms: distance 1, stride the count.
          c = batch(precision, groups * l, forward);
          c.in_place = in_place;
          c.input_strides = c.output_strides = {std::ptrdiff_t(groups * l)};
          c.input_distance = c.output_distance = 1;
          all.push_back({p + std::to_string(groups) + "L_interleaved" + dir + place, c, true});
        }
      }
      // Out of place, every layout of its own on the two sides.
      Configuration c = batch(precision, 1000, forward);
      all.push_back({p + "1000_contiguous" + dir, c, true});
      c.input_strides = {2};
      c.input_distance = 2 * 96 + 3;
      c.input_offset = 1;
      c.output_strides = {1000};
      c.output_distance = 1;
      c.output_offset = 7;
      all.push_back({p + "1000_strided_to_interleaved" + dir, c, true});
      // Declines: counts that are not whole lane groups, scales, lengths.
      for (const std::size_t howmany : {std::size_t(1), l + 1, 3 * l - 1, 1001 * l + l / 2})
        all.push_back({p + "howmany_" + std::to_string(howmany) + dir, batch(precision, howmany, forward), false});
      c = batch(precision, l, forward);
      c.scale = 0.5;
      all.push_back({p + "scale_half" + dir, c, false});
      c = batch(precision, l, forward);
      c.other_scale = 0.5;
      all.push_back({p + "other_scale_half" + dir, c, false});
      for (const std::size_t n : {95u, 97u, 192u})
        all.push_back({p + "n" + std::to_string(n) + dir, batch(precision, l, forward, n), false});
    }
  }
  return all;
}

class Gene96 : public ::testing::TestWithParam<Case> {};

TEST_P(Gene96, AgainstOracleOrDeclined) {
  const Case& test = GetParam();
  with_commit(test.c, [&](const RecordCommit& commit, const std::string& what) {
    if (!test.taken) {
      EXPECT_TRUE(commit.declined()) << what << " status " << commit.status();
      EXPECT_NE(commit.descriptor()->commit_status, DFTI_VAL_COMMITTED) << what;
      return;
    }
    ASSERT_TRUE(commit.accepted()) << what << " status " << commit.status();
    against_oracle(commit, test.c, what);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, Gene96, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Forward then backward on the same layout gives 96 x.
TEST(Gene96RoundTrip, ForwardThenBackwardGivesNTimesInput) {
  for (const int precision : {s, d})
    for (const bool in_place : {false, true}) {
      Configuration forward = batch(precision, 7 * lanes(precision), true);
      forward.in_place = in_place;
      forward.input_distance = forward.output_distance = 97;
      Configuration backward = forward;
      backward.forward = false;
      std::optional<RecordCommit> f = commit_through(forward, record_of(precision));
      std::optional<RecordCommit> b = commit_through(backward, record_of(precision));
      if (!f.has_value() || !b.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no 96";
      ASSERT_TRUE(f->accepted() && b->accepted()) << forward.describe();
      Random random;
      SCOPED_TRACE(random.describe());
      const std::vector<LongComplex> x = random_input(forward, random);
      std::vector<LongComplex> want(x);
      for (LongComplex& v : want) v *= 96;
      const std::string what = record_of(precision) + " round trip: " + forward.describe();
      if (precision == d)
        expect_within_bound<double>(what, b->run(f->run(x)), want, 96);
      else
        expect_within_bound<float>(what, b->run(f->run(x)), want, 96);
    }
}

// Settings the configuration kit does not reach: changed on the committed
// descriptor, then offered to the record again.
TEST(Gene96Declines, SplitStorageAndFourStepInner) {
  for (const int precision : {s, d}) {
    const std::string name = record_of(precision);
    const bkd_record* record = build_symbol<const bkd_record>("dft", build_under_test().tag, name);
    if (record == nullptr) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
    for (const int change : {0, 1}) {
      std::optional<RecordCommit> commit = commit_through(batch(precision, lanes(precision), true), name);
      ASSERT_TRUE(commit.has_value() && commit->accepted()) << name;
      dfti_descriptor* descriptor = commit->descriptor();
      if (change == 0)
        descriptor->complex_storage = DFTI_VAL_REAL_REAL;
      else
        descriptor->path_flags |= dfti_path_four_inner;
      EXPECT_EQ(record->commit(record, descriptor), 100) << name << (change == 0 ? " split storage" : " four-step inner");
    }
  }
}

// Whole lane groups shared out on real teams: 7 groups on 3 threads
// (3, 3, 1), 7 on 4 (2, 2, 2, 1), 5 on 4 (2, 2, 1 and an idle thread).
TEST(Gene96Threads, GroupsOnTeams) {
  for (const int precision : {s, d})
    for (const auto& [groups, threads] : {std::pair{7, 3}, std::pair{7, 4}, std::pair{5, 4}})
      for (const bool in_place : {false, true}) {
        Configuration c = batch(precision, std::size_t(groups) * lanes(precision), groups % 2 == 1);
        c.in_place = in_place;
        c.input_distance = c.output_distance = 101;
        with_commit(c, [&](const RecordCommit& commit, const std::string& what) {
          ASSERT_TRUE(commit.accepted()) << what;
          use_team_hooks(commit.descriptor(), threads);
          commit.descriptor()->thread_count = threads;
          const std::uint64_t before = threaded_team_calls();
          against_oracle(commit, c, what + " on " + std::to_string(threads) + " threads");
          EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
        });
      }
}

}  // namespace
}  // namespace nxr::test
