// The three-dimensional complex backends (bkd_sc2c_3d, bkd_dc2c_3d) in
// every build: against the oracle (naive long double, FFTW 3 above a few
// thousand points) with padded strides, offsets, in and out of place and
// guard zones; depth lengths with a column-batch factorisation (64) and
// without (17, 20), remainders of the column groups; the declines; and the
// team paths on real thread teams: planes shared out, plane sub-teams with
// their own barrier, rows of depth columns split among threads; and the
// sub-descriptors' bound whole-batch passes, which the phases call in
// place of the compute slots, bit for bit against the slots.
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

std::string record_of(int precision) { return precision == d ? "bkd_dc2c_3d" : "bkd_sc2c_3d"; }

const bkd_record* record(const std::string& name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

std::size_t points(const Configuration& c) {
  std::size_t count = 1;
  for (const std::size_t length : c.lengths) count *= length;
  return count;
}

// lengths row-major: {N2, N1, N0}, N0 the fastest.
Configuration cube(int precision, std::size_t n2, std::size_t n1, std::size_t n0, bool forward = true) {
  Configuration c;
  c.precision = precision;
  c.forward = forward;
  c.lengths = {n2, n1, n0};
  return c;
}

struct Case {
  std::string name;
  Configuration c;
  bool taken;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const int precision : {s, d})
    for (const bool forward : {true, false}) {
      const std::string stem = record_of(precision) + (forward ? "_fwd_" : "_bwd_");
      all.push_back({stem + "9x9x17", cube(precision, 9, 9, 17, forward), true});
      // Depth 64 batches the depth pass where the build has the search;
      // 17 and 20 never do; N0 = 20 leaves a remainder in both phases.
      Configuration depth64 = cube(precision, 64, 9, 20, forward);
      depth64.in_place = true;
      all.push_back({stem + "64x9x20_in_place", depth64, true});
      all.push_back({stem + "17x12x20", cube(precision, 17, 12, 20, forward), true});
      Configuration depth20 = cube(precision, 20, 10, 36, forward);
      depth20.in_place = true;
      depth20.input_offset = 3;
      all.push_back({stem + "20x10x36_in_place_offset", depth20, true});
      Configuration padded = cube(precision, 16, 11, 24, forward);
      padded.input_strides = {11 * 27 + 2, 27, 1};
      padded.output_strides = {11 * 25 + 5, 25, 1};
      padded.input_offset = 4;
      padded.output_offset = 2;
      all.push_back({stem + "16x11x24_padded", padded, true});
      all.push_back({stem + "9x9x9", cube(precision, 9, 9, 9, forward), false});
      all.push_back({stem + "16x16x16", cube(precision, 16, 16, 16, forward), false});
      all.push_back({stem + "8x32x32", cube(precision, 8, 32, 32, forward), false});
      Configuration batch = cube(precision, 9, 9, 17, forward);
      batch.transforms = 2;
      all.push_back({stem + "batch_2", batch, false});
      Configuration scaled = cube(precision, 9, 9, 17, forward);
      scaled.scale = 0.5;
      all.push_back({stem + "scaled", scaled, false});
      Configuration other_scaled = cube(precision, 9, 9, 17, forward);
      other_scaled.other_scale = 2;
      all.push_back({stem + "other_scale", other_scaled, false});
      Configuration strided = cube(precision, 9, 9, 17, forward);
      strided.input_strides = {9 * 34, 34, 2};
      all.push_back({stem + "first_stride_2", strided, false});
      // Output order differing from the input order.
      Configuration reordered = cube(precision, 10, 12, 17, forward);
      reordered.input_strides = {12 * 17, 17, 1};
      reordered.output_strides = {17, 10 * 17, 1};
      all.push_back({stem + "output_order_differs", reordered, false});
    }
  return all;
}

class ThreeDim : public ::testing::TestWithParam<Case> {};

TEST_P(ThreeDim, AgainstOracle) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  const std::string name = record_of(c.precision);
  std::optional<RecordCommit> commit = commit_through(c, name);
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  const std::string what = name + " build " + std::string(build_under_test().tag) + ": " + c.describe();
  if (!test.taken) {
    EXPECT_TRUE(commit->declined()) << what << " status " << commit->status();
    EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << what;
    return;
  }
  ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  if (c.precision == d)
    expect_within_bound<double>(what, commit->run(input), oracle_transform(c, input), points(c));
  else
    expect_within_bound<float>(what, commit->run(input), oracle_transform(c, input), points(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreeDim, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// ---- Sub-descriptor passes ---------------------------------------------------------

// The head of the backend's plan: its sub-descriptors in the order of the
// phases' calls.
enum Sub { rows_sub, column_sub, column_group_sub, depth_sub, depth_group_sub, subs };
const char* const sub_names[subs] = {"rows", "column", "column group", "depth", "depth group"};
struct plan_head {
  dfti_descriptor* sub[subs];
};

struct PassCase {
  std::string name;
  Configuration c;
  // Whether the columns' and the batched depth's sub-descriptors bind a
  // pass where the build has the column-batch backend and, for the depth,
  // the batched depth pass. The rows and the lone depth rows go to the
  // single-transform backend, which binds none. frame_group: whether the
  // 128-bit builds bind the column group's pass (a group that fits the
  // pass's frame buffer; a longer one keeps the driver).
  bool columns, depth_group, frame_group;
};
void PrintTo(const PassCase& test, std::ostream* os) { *os << test.name; }

std::vector<PassCase> pass_cases() {
  std::vector<PassCase> all;
  for (const int precision : {s, d})
    for (const bool forward : {true, false}) {
      const std::string stem = record_of(precision) + (forward ? "_fwd_" : "_bwd_");
      // Remainders of both column groups (N0 = 18), batched depth of 32.
      all.push_back({stem + "32x16x18", cube(precision, 32, 16, 18, forward), true, true, true});
      // Depth 17 is never batched: the lone depth calls alone.
      Configuration lone = cube(precision, 17, 32, 20, forward);
      lone.in_place = true;
      all.push_back({stem + "17x32x20_in_place", lone, true, false, true});
      // Columns of 100 take two column-batch passes and bind none.
      Configuration padded = cube(precision, 16, 100, 24, forward);
      padded.input_strides = {100 * 26, 26, 1};
      padded.output_strides = {100 * 25 + 3, 25, 1};
      all.push_back({stem + "16x100x24_padded", padded, false, true, true});
      // A group of 300-point columns outgrows the 128-bit pass's frame.
      all.push_back({stem + "9x300x10", cube(precision, 9, 300, 10, forward), false, false, false});
    }
  return all;
}

class ThreeDimPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(ThreeDimPasses, BoundPassesMatchTheSlots) {
  const PassCase& test = GetParam();
  const Configuration& c = test.c;
  const std::string name = record_of(c.precision);
  std::optional<RecordCommit> commit = commit_through(c, name);
  if (!commit.has_value())
    GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  const std::string what =
      name + " build " + std::string(build_under_test().tag) + ": " + c.describe();
  ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  const auto& head = *static_cast<const plan_head*>(commit->descriptor()->backend_block);
  const bool passes = build_under_test().vector_bits != 512;
  const bool column_batch =
      passes && record(c.precision == d ? "bkd_z1d_colbatch" : "bkd_c1d_colbatch");
  bool expected[subs] = {};
  expected[column_sub] = expected[column_group_sub] = column_batch && test.columns;
  const bool frame_groups = build_under_test().vector_bits == 128;
  if (frame_groups) expected[column_group_sub] = test.frame_group;
  expected[depth_group_sub] =
      column_batch && test.depth_group && head.sub[depth_group_sub] != nullptr;
  batch_pass_fn saved[subs][2] = {};
  for (int k = 0; k < subs; ++k) {
    dfti_descriptor* sub = head.sub[k];
    if (sub == nullptr) continue;
    if (!passes) {
      EXPECT_EQ(sub->pass_forward, nullptr) << what << ": " << sub_names[k];
    }
    if (expected[k]) {
      EXPECT_NE(c.forward ? sub->pass_forward : sub->pass_backward, nullptr)
          << what << ": " << sub_names[k];
    }
    if (frame_groups && k == column_group_sub && !test.frame_group) {
      EXPECT_EQ(c.forward ? sub->pass_forward : sub->pass_backward, nullptr)
          << what << ": " << sub_names[k];
    }
    saved[k][0] = sub->pass_forward;
    saved[k][1] = sub->pass_backward;
  }
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  const std::vector<LongComplex> through_passes = commit->run(input);
  for (int k = 0; k < subs; ++k)
    if (head.sub[k] != nullptr) head.sub[k]->pass_forward = head.sub[k]->pass_backward = nullptr;
  const std::vector<LongComplex> through_slots = commit->run(input);
  for (int k = 0; k < subs; ++k)
    if (head.sub[k] != nullptr) {
      head.sub[k]->pass_forward = saved[k][0];
      head.sub[k]->pass_backward = saved[k][1];
    }
  if (c.precision == d)
    expect_within_bound<double>(what, through_passes, oracle_transform(c, input), points(c));
  else expect_within_bound<float>(what, through_passes, oracle_transform(c, input), points(c));
  ASSERT_EQ(through_passes.size(), through_slots.size()) << what;
  for (std::size_t k = 0; k < through_passes.size(); ++k)
    ASSERT_EQ(through_passes[k], through_slots[k])
        << what << " element " << k << " differs from the slots'";
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreeDimPasses, ::testing::ValuesIn(pass_cases()),
                         [](const auto& info) { return info.param.name; });

// ---- Real thread teams -------------------------------------------------------------

struct TeamCase {
  std::string name;
  int precision;
  std::size_t n2, n1, n0;
  int threads;
  bool in_place;
};

// Team size T = min(threads, max(1, min(N0/8, N1)) N2, N1 max(1, N0/16))
// in single precision (N0/4 and N0/8 in double); G = T / N2 threads per
// plane, H = T / N1 per row of depth columns.
std::vector<TeamCase> team_cases() {
  return {
      // 9^3 is taken once there are two threads; planes shared out (G = 0).
      {"cube9_two_threads", d, 9, 9, 9, 2, false},
      // Planes shared out, rows of phase 2 shared out.
      {"planes_shared_s", s, 12, 16, 32, 5, true},
      // Plane sub-teams of two (G = 2) and rows shared out (H = 1).
      {"plane_teams_d", d, 9, 16, 32, 20, false},
      // Plane sub-teams of two and rows split among two threads (H = 2),
      // columns in groups of B2 by the balanced split.
      {"plane_and_row_teams_d", d, 9, 9, 40, 18, true},
      {"plane_and_row_teams_s", s, 9, 9, 64, 18, false},
  };
}

class ThreeDimTeams : public ::testing::TestWithParam<TeamCase> {};

template <class T>
void run_team_case(const TeamCase& test) {
  using Complex = std::complex<T>;
  const std::string name = record_of(test.precision);
  const bkd_record* expected = record(name);
  if (expected == nullptr) GTEST_SKIP() << "build lists no " << name;
  const std::string what = name + " " + test.name + " build " + std::string(build_under_test().tag);
  dfti_descriptor* handle = nullptr;
  long lengths[3] = {long(test.n2), long(test.n1), long(test.n0)};
  ASSERT_EQ(DftiCreateDescriptor(&handle, test.precision, DFTI_VAL_COMPLEX, 3, lengths), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT,
                         int(test.in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE)),
            0);
  use_team_hooks(handle, test.threads);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
  ASSERT_EQ(handle->active_backend, expected) << what;
  Random random;
  SCOPED_TRACE(random.describe());
  const std::size_t count = test.n0 * test.n1 * test.n2;
  std::vector<Complex> x(count), y(count);
  for (Complex& v : x) v = Complex(T(random.uniform()), T(random.uniform()));
  std::vector<Complex> data = x;
  const std::uint64_t before = threaded_team_calls();
  const long status = test.in_place ? DftiComputeForward(handle, data.data())
                                    : DftiComputeForward(handle, data.data(), y.data());
  ASSERT_EQ(status, 0) << what;
  EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
  const std::vector<Complex>& result = test.in_place ? data : y;
  expect_within_bound<T>(what, result, naive_dft_md(x, {test.n2, test.n1, test.n0}, forward_sign),
                         count);
  DftiFreeDescriptor(&handle);
}

TEST_P(ThreeDimTeams, AgainstOracle) {
  const TeamCase& test = GetParam();
  if (test.precision == d)
    run_team_case<double>(test);
  else
    run_team_case<float>(test);
}

INSTANTIATE_TEST_SUITE_P(Teams, ThreeDimTeams, ::testing::ValuesIn(team_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nxr::test
