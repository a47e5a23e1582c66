// Thread-count decision: the count the fallback's commit ends with, the two
// path flags compute relies on, and the suggestion chain for a caller that
// enters with more than one thread.
#include <gtest/gtest.h>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

using decision_fn = int(dfti_descriptor*, int);

struct FlagCase {
  const char* what;
  Settings settings;
  int direct;   // path_flags bit 0
  int two_dim;  // path_flags bit 1
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.what; }

Settings with(std::vector<long> lengths, long transforms = 1, std::vector<long> strides = {}) {
  Settings s;
  s.lengths = std::move(lengths);
  s.transforms = transforms;
  s.input_distance = transforms > 1 ? 1000 : 0;
  s.input_strides = std::move(strides);
  return s;
}

const FlagCase flag_cases[] = {
    {"one_dimension_unit_stride", with({64}), 1, 0},
    {"one_dimension_stride_2", with({64}, 1, {0, 2}), 0, 0},
    {"one_dimension_four_transforms", with({64}, 4), 0, 0},
    {"two_dimensions_one_transform", with({6, 8}), 0, 1},
    {"two_dimensions_three_transforms", with({6, 8}, 3), 0, 0},
    {"three_dimensions", with({3, 6, 8}), 0, 0},
};

class Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flags, CommitSetsThePathFlags) {
  const FlagCase& c = GetParam();
  FallbackDescriptor d(c.settings);
  ASSERT_EQ(d.commit(), 0);
  EXPECT_EQ(d->thread_count, 1);
  EXPECT_EQ(int(d->path_flags & dfti_path_direct), c.direct);
  EXPECT_EQ(int(d->path_flags & dfti_path_two_dim) >> 1, c.two_dim);
}

INSTANTIATE_TEST_SUITE_P(Decision, Flags, ::testing::ValuesIn(flag_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// A descriptor entering the decision with many threads, as a threaded
// caller would; the hooks answer four cores per socket.
class Suggestions : public ::testing::Test {
 protected:
  static int four_cores() { return 4; }

  void enter(dfti_descriptor* root, int threads) {
    hooks_ = *root->threading;
    hooks_.getNumCoresPerSocket = four_cores;
    root->threading = &hooks_;
    root->thread_count = threads;
  }

  nxrapi_entries hooks_{};
};

// Suggestion 2 for 2^20 double complex points in place: 2^24 bytes, far
// above 4 x 16 KiB, one transform, so trunc(sqrt(B ln B / 313600) + 0.5).
TEST_F(Suggestions, LargeSingleTransformGetsTheSqrtRule) {
  Settings settings;
  settings.precision = DFTI_VAL_DOUBLE;
  settings.lengths = {1L << 20};
  FallbackDescriptor d(settings);
  d.commit();  // the chain, whatever the core answers
  enter(d.get(), 64);
  // A bound parallel kernel keeps rule 1 from forcing one thread.
  d->kernel_z_par_forward = reinterpret_cast<dfti_routine>(&Suggestions::four_cores);
  d->user_threads = 1;
  ASSERT_EQ(tagged<decision_fn>("threaded_mode_definition_d_c2c_1d")(d.get(), 1), 0);
  EXPECT_EQ(d->thread_count, 30);
  d->kernel_z_par_forward = nullptr;
}

TEST_F(Suggestions, SmallDataTakesOneThreadPerCore) {
  Settings settings;
  settings.lengths = {64};
  settings.transforms = 2;
  settings.input_distance = 64;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  enter(d.get(), 64);
  ASSERT_EQ(tagged<decision_fn>("threaded_mode_definition_s_c2c_1d")(d.get(), 1), 0);
  EXPECT_EQ(d->thread_count, 4);
  // Without the chain the count stays as it came.
  d->thread_count = 64;
  ASSERT_EQ(tagged<decision_fn>("threaded_mode_definition_s_c2c_1d")(d.get(), 0), 0);
  EXPECT_EQ(d->thread_count, 64);
}

TEST_F(Suggestions, UserThreadsForceOne) {
  Settings settings;
  settings.lengths = {64};
  settings.transforms = 2;
  settings.input_distance = 64;
  FallbackDescriptor d(settings);
  ASSERT_EQ(d.commit(), 0);
  enter(d.get(), 64);
  d->user_threads = 4;
  ASSERT_EQ(tagged<decision_fn>("threaded_mode_definition_s_c2c_1d")(d.get(), 1), 0);
  EXPECT_EQ(d->thread_count, 1);
}

// Suggestion 1 of the md kinds: a single small 2-D transform takes one
// thread (sv3 double complex: every total below 625).
TEST_F(Suggestions, SmallTwoDimensionalTransformTakesOneThread) {
  const bool sv3 = build_under_test().tag == "sv3";
  const struct {
    std::vector<long> lengths;
    int precision;
    bool one_thread;
  } cases[] = {
      {{32, 32}, DFTI_VAL_SINGLE, true},   {{32, 64}, DFTI_VAL_SINGLE, false},
      {{2, 171}, DFTI_VAL_SINGLE, true},   {{7, 49}, DFTI_VAL_SINGLE, false},
      {{2, 171}, DFTI_VAL_DOUBLE, true},   {{6, 100}, DFTI_VAL_DOUBLE, sv3},
      {{8, 64}, DFTI_VAL_DOUBLE, true},    {{7, 89}, DFTI_VAL_DOUBLE, sv3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lengths[0]) + "x" + std::to_string(c.lengths[1]) +
                 (c.precision == DFTI_VAL_DOUBLE ? " double" : " single"));
    Settings settings;
    settings.precision = c.precision;
    settings.lengths = c.lengths;
    FallbackDescriptor d(settings);
    d.commit();  // the chain, whatever the core answers
    // 64 cores hold every case's data: suggestion 2 then answers 64.
    enter(d.get(), 64);
    hooks_.getNumCoresPerSocket = [] { return 64; };
    const char* name = c.precision == DFTI_VAL_DOUBLE ? "threaded_mode_definition_d_c2c_md"
                                                      : "threaded_mode_definition_s_c2c_md";
    ASSERT_EQ(tagged<decision_fn>(name)(d.get(), 1), 0);
    if (c.one_thread)
      EXPECT_EQ(d->thread_count, 1);
    else
      EXPECT_EQ(d->thread_count, 64);
  }
}

}  // namespace
}  // namespace nxr::test::commit
