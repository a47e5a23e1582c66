// The small-batch real backends (dnn_*_1d_small_batch, dnn_*_2d_small_batch)
// in the builds that list them: batches interleaved element by element
// (distances 1) against the long-double oracle, every even length up to 512
// (taken exactly when half the length splits into two factors of at most
// 16), scales, the declines, the two-dimensional rows on another backend,
// the backward work array from the pool, and blocks shared out on real
// teams.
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

std::string record_of(int precision, std::size_t rank) {
  return std::string(precision == d ? "dnn_d2z_" : "dnn_s2c_") + std::to_string(rank) +
         "d_small_batch";
}

// Transforms per lane block: the real lanes of the build's vector.
std::size_t lanes(int precision) {
  return std::size_t(build_under_test().vector_bits) / (precision == d ? 64 : 32);
}

// Half the length splits into two factors of at most 16.
bool splits(std::size_t n) {
  const std::size_t m = n / 2;
  for (std::size_t a = 1; a <= 16; ++a)
    if (m % a == 0 && m / a <= 16) return true;
  return false;
}

// H transforms interleaved: element k of transform t at k H + t on both
// sides (row-major strides of the dense array, times H).
Configuration interleaved(int precision, std::vector<std::size_t> lengths, std::size_t howmany,
                          bool forward) {
  Configuration c;
  c.precision = precision;
  c.domain = DFTI_VAL_REAL;
  c.forward = forward;
  c.lengths = lengths;
  c.transforms = howmany;
  std::vector<std::size_t> half = lengths;
  half.back() = half.back() / 2 + 1;
  auto strides = [howmany](const std::vector<std::size_t>& l) {
    std::vector<std::ptrdiff_t> out(l.size());
    std::ptrdiff_t stride = std::ptrdiff_t(howmany);
    for (std::size_t k = l.size(); k-- > 0;) {
      out[k] = stride;
      stride *= std::ptrdiff_t(l[k]);
    }
    return out;
  };
  c.input_strides = strides(forward ? lengths : half);
  c.output_strides = strides(forward ? half : lengths);
  c.input_distance = 1;
  c.output_distance = 1;
  return c;
}

std::size_t points(const Configuration& c) {
  std::size_t count = 1;
  for (const std::size_t length : c.lengths) count *= length;
  return count;
}

void check(const RecordCommit& commit, const Configuration& c, const std::string& what) {
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  if (c.precision == d)
    expect_within_bound<double>(what, commit.run(input), oracle_transform(c, input), points(c));
  else
    expect_within_bound<float>(what, commit.run(input), oracle_transform(c, input), points(c));
}

// Every even length up to 512, both precisions and directions: the 97 whose
// half splits are taken and checked, the others declined.
TEST(SmallBatch1d, EveryEvenLength) {
  std::size_t taken = 0;
  for (const int precision : {s, d})
    for (const bool forward : {true, false})
      for (std::size_t n = 2; n <= 512; n += 2) {
        const std::string name = record_of(precision, 1);
        // One block, two blocks and three, by turns.
        const std::size_t howmany = lanes(precision) * (1 + n / 2 % 3);
        const Configuration c = interleaved(precision, {n}, howmany, forward);
        std::optional<RecordCommit> commit = commit_through(c, name);
        if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
        const std::string what = name + ": " + c.describe();
        if (!splits(n)) {
          EXPECT_TRUE(commit->declined()) << what << " status " << commit->status();
          EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << what;
          continue;
        }
        ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
        taken += precision == d && forward ? 1 : 0;
        check(*commit, c, what);
      }
  EXPECT_EQ(taken, 97u);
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
    // Scales: folded into the twiddles (row 0 multiplied), and the two-point
    // path that scales by itself.
    for (const std::size_t n : {2u, 4u, 26u, 96u, 512u}) {
      Configuration forward = interleaved(precision, {n}, 2 * l, true);
      forward.scale = 1.0 / double(n);
      all.push_back({p + "1d_n" + std::to_string(n) + "_forward_scale", forward, true});
      Configuration backward = interleaved(precision, {n}, l, false);
      backward.scale = 0.5;
      backward.other_scale = 1.0 / double(n);
      all.push_back({p + "1d_n" + std::to_string(n) + "_backward_scale", backward, true});
    }
    // Padded strides and offsets.
    {
      Configuration c = interleaved(precision, {24}, 2 * l, true);
      c.input_strides = {std::ptrdiff_t(2 * l + 3)};
      c.output_strides = {std::ptrdiff_t(2 * l + 1)};
      c.input_offset = 5;
      c.output_offset = 3;
      all.push_back({p + "1d_padded_offsets_forward", c, true});
      c = interleaved(precision, {24}, 2 * l, false);
      c.input_strides = {std::ptrdiff_t(2 * l + 1)};
      c.output_strides = {std::ptrdiff_t(2 * l + 3)};
      c.input_offset = 3;
      c.output_offset = 5;
      all.push_back({p + "1d_padded_offsets_backward", c, true});
    }
    // Declines.
    for (const std::size_t n : {34u, 38u, 510u, 514u, 15u})
      all.push_back({p + "1d_n" + std::to_string(n), interleaved(precision, {n}, l, true), false});
    {
      Configuration c = interleaved(precision, {16}, l + l / 2, true);
      all.push_back({p + "1d_batch_not_whole_blocks", c, false});
      c = interleaved(precision, {16}, l, true);
      c.input_distance = 2;
      c.input_strides = {std::ptrdiff_t(2 * l)};
      all.push_back({p + "1d_input_distance_2", c, false});
      c = interleaved(precision, {16}, l, false);
      c.output_distance = 2;
      c.output_strides = {std::ptrdiff_t(2 * l)};
      all.push_back({p + "1d_output_distance_2", c, false});
    }
    // Two dimensions: rows of two reals, rows on another backend (34), a
    // square, and a long second dimension whose backward work array leaves
    // the local area.
    for (const bool forward : {true, false}) {
      const std::string dir = forward ? "_forward" : "_backward";
      all.push_back({p + "2d_2x1" + dir, interleaved(precision, {1, 2}, l, forward), true});
      all.push_back({p + "2d_2x5" + dir, interleaved(precision, {5, 2}, 3 * l, forward), true});
      all.push_back({p + "2d_34x3" + dir, interleaved(precision, {3, 34}, l, forward), true});
      // Several blocks whose rows go through another backend's compute slot
      // (the rows of a 256-bit build run row by row across the blocks).
      all.push_back({p + "2d_34x3_three_blocks" + dir, interleaved(precision, {3, 34}, 3 * l, forward), true});
      all.push_back({p + "2d_16x16" + dir, interleaved(precision, {16, 16}, 2 * l, forward), true});
      all.push_back({p + "2d_16x40" + dir, interleaved(precision, {40, 16}, l, forward), true});
      all.push_back({p + "2d_512x2" + dir, interleaved(precision, {2, 512}, l, forward), true});
    }
    {
      Configuration c = interleaved(precision, {6, 10}, l, true);
      c.scale = 1.0 / 60;
      all.push_back({p + "2d_forward_scale", c, true});
      c = interleaved(precision, {6, 10}, l, false);
      c.scale = 0.25;
      all.push_back({p + "2d_backward_scale", c, true});
    }
    all.push_back({p + "2d_n0_514", interleaved(precision, {2, 514}, l, true), false});
    all.push_back({p + "2d_n0_odd", interleaved(precision, {4, 9}, l, true), false});
    all.push_back({p + "2d_batch_not_whole_blocks", interleaved(precision, {4, 8}, l / 2, true), false});
  }
  return all;
}

class SmallBatch : public ::testing::TestWithParam<Case> {};

TEST_P(SmallBatch, AgainstOracleOrDeclined) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  const std::string name = record_of(c.precision, c.lengths.size());
  std::optional<RecordCommit> commit = commit_through(c, name);
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  const std::string what = name + ": " + c.describe();
  if (!test.taken) {
    EXPECT_TRUE(commit->declined()) << what << " status " << commit->status();
    return;
  }
  ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  check(*commit, c, what);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallBatch, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Placement and packed formats the configuration kit does not set: changed
// on the normalised descriptor, then offered to the record again.
TEST(SmallBatchDeclines, InPlaceAndPackedFormats) {
  for (const int precision : {s, d})
    for (const std::size_t rank : {1u, 2u}) {
      const std::string name = record_of(precision, rank);
      const std::vector<std::size_t> lengths = rank == 1 ? std::vector<std::size_t>{16}
                                                         : std::vector<std::size_t>{4, 16};
      const Configuration c = interleaved(precision, lengths, lanes(precision), true);
      const bkd_record* record = build_symbol<const bkd_record>("dft", build_under_test().tag, name);
      if (record == nullptr) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
      for (const int packed : {int(DFTI_VAL_CCS_FORMAT), int(DFTI_VAL_PACK_FORMAT), int(DFTI_VAL_PERM_FORMAT), 0}) {
        std::optional<RecordCommit> commit = commit_through(c, name);
        ASSERT_TRUE(commit.has_value() && commit->accepted()) << name;
        dfti_descriptor* descriptor = commit->descriptor();
        if (packed == 0) {
          descriptor->placement = DFTI_VAL_INPLACE;
        } else {
          descriptor->conjugate_even_storage = DFTI_VAL_COMPLEX_REAL;
          descriptor->packed_format = packed;
        }
        EXPECT_EQ(record->commit(record, descriptor), 100) << name << " packed format " << packed;
      }
    }
}

// Blocks shared out by the balanced split on a real team: three blocks on
// two and on four threads.
TEST(SmallBatchThreads, BlocksOnTeams) {
  for (const int precision : {s, d})
    for (const std::size_t rank : {1u, 2u})
      for (const int threads : {2, 4})
        for (const bool forward : {true, false}) {
          const std::string name = record_of(precision, rank);
          const std::vector<std::size_t> lengths = rank == 1 ? std::vector<std::size_t>{48}
                                                             : std::vector<std::size_t>{6, 12};
          const Configuration c = interleaved(precision, lengths, 3 * lanes(precision), forward);
          std::optional<RecordCommit> commit = commit_through(c, name);
          if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
          ASSERT_TRUE(commit->accepted()) << name;
          // What commit decides on such a team: the compute shares out by
          // the descriptor's thread count.
          use_team_hooks(commit->descriptor(), threads);
          commit->descriptor()->thread_count = threads;
          const std::uint64_t before = threaded_team_calls();
          check(*commit, c, name + " on " + std::to_string(threads) + " threads: " + c.describe());
          EXPECT_GT(threaded_team_calls(), before) << name << ": no team ran";
        }
}

}  // namespace
}  // namespace nxr::test
