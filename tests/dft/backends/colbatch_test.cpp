// The column-batch backends (bkd_z1d_colbatch, bkd_c1d_colbatch) in each
// build that lists them: interleaved batches (distance 1) of one-, two- and
// three-pass lengths against the oracle, both precisions and directions,
// in and out of place, padded strides, offsets and scales; the output whose
// rows are one group wide (it serves as the work area); the length whose
// rows no longer fit the stack area; rows a page or more apart; every length the radix search splits
// committed; the declines, which leave the previous owner's plan or this
// backend's own plan in place; the compute statuses; and the thread paths
// on real teams (one team sharing the batch, several teams each sharing a
// group's passes behind barriers).
#include <gtest/gtest.h>

#include <cmath>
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

std::string record_of(int precision) { return precision == d ? "bkd_z1d_colbatch" : "bkd_c1d_colbatch"; }

const bkd_record* record(int precision) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
}

// Transforms of one group: a 64-byte row of complex values.
std::ptrdiff_t group_of(int precision) { return precision == d ? 4 : 8; }

// An interleaved batch: transform t's element k at t + k x stride.
Configuration interleaved(int precision, std::size_t n, std::size_t howmany, bool forward) {
  Configuration c;
  c.precision = precision;
  c.forward = forward;
  c.lengths = {n};
  c.transforms = howmany;
  c.input_distance = 1;
  c.output_distance = 1;
  c.input_strides = {std::ptrdiff_t(howmany)};
  c.output_strides = {std::ptrdiff_t(howmany)};
  return c;
}

struct Case {
  std::string name;
  Configuration c;
};

template <class T>
void check(const Configuration& c, const RecordCommit& commit, const std::string& what) {
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  expect_within_bound<T>(what, commit.run(input), oracle_transform(c, input), c.lengths[0]);
}

// Commits the descriptor through `record` alone: the walk over a list that
// holds only it.
int commit_alone(dfti_descriptor* handle, const bkd_record* record) {
  const bkd_record* const alone[] = {record, nullptr};
  const bkd_record* const* list = handle->backend_list;
  handle->backend_list = alone;
  const int status = handle->methods->commit(handle);
  handle->backend_list = list;
  return status;
}

void run_case(const Configuration& c, const std::string& name) {
  const std::string what = name + " " + c.describe() + " build " + std::string(build_under_test().tag);
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no record";
  if (c.transforms == 1) {
    // One transform is taken only once its distances are set to 1.
    ASSERT_TRUE(commit->declined()) << what << " default distances, status " << commit->status();
    dfti_descriptor* handle = commit->descriptor();
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, 1L), 0);
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, 1L), 0);
    ASSERT_EQ(commit_alone(handle, record(c.precision)), 0) << what;
  } else {
    ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  }
  if (c.precision == d)
    check<double>(c, *commit, what);
  else
    check<float>(c, *commit, what);
}

// Lengths of one, two and three passes (and the search's 24 and 4096),
// each with batches below, at and beyond whole groups; the layout, the
// direction and the scale vary with the case.
std::vector<Case> transform_cases() {
  std::vector<Case> all;
  const std::size_t lengths[] = {24, 64, 100, 1000, 4096, 8192, 65536};
  const std::size_t batches[] = {1, 3, 5, 6, 8, 13, 40};
  int index = 0;
  for (const int precision : {s, d})
    for (const std::size_t n : lengths)
      for (const std::size_t howmany : batches) {
        // The largest lengths keep one batch of each kind: a partial group,
        // whole groups and a remainder.
        if (n == 65536 && howmany != 3 && howmany != 13) continue;
        // 40 transforms of 4096 and 8192 points would take the naive oracle
        // most of the program's time; 13 already covers groups and a rest.
        if ((n == 4096 || n == 8192) && howmany == 40) continue;
        const bool forward = index % 2 == 0;
        Configuration c = interleaved(precision, n, howmany, forward);
        std::string layout;
        switch (index % 4) {
          case 0:
            layout = "dense";
            break;
          case 1:
            c.in_place = true;
            layout = "in_place";
            break;
          case 2:
            c.input_strides = {std::ptrdiff_t(howmany + 3)};
            c.output_strides = {std::ptrdiff_t(howmany + 1)};
            c.input_offset = 5;
            c.output_offset = 2;
            layout = "padded_offsets";
            break;
          default:
            c.in_place = true;
            c.input_strides = c.output_strides = {std::ptrdiff_t(howmany + 2)};
            c.input_offset = 3;
            layout = "in_place_padded";
            break;
        }
        std::string scale = "";
        if (index % 3 == 1) {
          c.scale = 0.5;
          scale = "_scale_half";
        } else if (index % 3 == 2) {
          c.scale = 1.0 / double(n);
          c.other_scale = 2.0;
          scale = "_scale_1_over_n";
        }
        ++index;
        all.push_back({record_of(precision) + "_n" + std::to_string(n) + "_x" + std::to_string(howmany) +
                           (forward ? "_fwd_" : "_bwd_") + layout + scale,
                       c});
      }
  return all;
}

class ColumnBatch : public ::testing::TestWithParam<Case> {};

TEST_P(ColumnBatch, AgainstOracle) { run_case(GetParam().c, GetParam().name); }

INSTANTIATE_TEST_SUITE_P(Cases, ColumnBatch, ::testing::ValuesIn(transform_cases()),
                         [](const auto& info) { return info.param.name; });

// Out of place with output rows one group wide: the passes run in the
// output itself. n = 256 (and 1000): the rows no longer fit the stack
// area and come from the thread's pool.
std::vector<Case> work_area_cases() {
  std::vector<Case> all;
  for (const int precision : {s, d}) {
    const std::ptrdiff_t g = group_of(precision);
    for (const std::size_t n : {64u, 100u, 1000u}) {
      for (const std::size_t howmany : {std::size_t(g), std::size_t(g - 1)}) {
        Configuration c = interleaved(precision, n, howmany, howmany % 2 == 0);
        c.input_strides = {std::ptrdiff_t(howmany) + 5};
        c.output_strides = {g};
        c.scale = 3.0;
        all.push_back({record_of(precision) + "_output_rows_n" + std::to_string(n) + "_x" +
                           std::to_string(howmany),
                       c});
      }
    }
    for (const bool in_place : {false, true}) {
      Configuration c = interleaved(precision, 256, 11, !in_place);
      c.in_place = in_place;
      all.push_back({record_of(precision) + "_pool_rows_n256_x11" + (in_place ? "_in_place" : ""), c});
    }
    // Rows 4 KiB or more apart, where the first pass fetches the next
    // group's lines ahead: three passes in double, two in single, the last
    // group partial.
    {
      const std::size_t n = precision == d ? 280 : 100, howmany = precision == d ? 259 : 517;
      Configuration c = interleaved(precision, n, howmany, precision == s);
      c.in_place = precision == d;
      all.push_back({record_of(precision) + "_page_rows_n" + std::to_string(n) + "_x" + std::to_string(howmany) +
                         (c.in_place ? "_in_place" : ""),
                     c});
    }
    // Power-of-two strides, whose rows share few cache sets: the passes
    // stage whole groups through rows on the stack and leave the last,
    // partial group to the codelets' own strides. One pass (64), two
    // (100) and three (1000), in place and out of place with an output
    // stride of its own, one scaled, one reading its rows backwards.
    struct Crowded {
      std::size_t n, howmany;
      std::ptrdiff_t in_stride, out_stride;
      bool in_place;
      double scale;
    };
    const Crowded crowded[] = {{64, 13, 64, 64, true, 1.0},     {64, 13, 128, 72, false, 0.5},
                               {64, 13, -128, 64, false, 1.0},  {100, 13, 256, 256, true, 1.0},
                               {100, 9, 72, 512, false, 0.25},  {1000, 9, 256, 256, true, 2.0},
                               {1000, 11, 256, 136, false, 1.0}};
    for (const Crowded& k : crowded) {
      Configuration c = interleaved(precision, k.n, k.howmany, k.howmany % 2 == 1);
      c.input_strides = {k.in_stride};
      c.output_strides = {k.in_place ? k.in_stride : k.out_stride};
      c.in_place = k.in_place;
      c.scale = k.scale;
      if (k.in_stride < 0) c.input_offset = -k.in_stride * std::ptrdiff_t(k.n - 1);
      all.push_back({record_of(precision) + "_crowded_n" + std::to_string(k.n) + "_x" + std::to_string(k.howmany) +
                         "_is" + (k.in_stride < 0 ? "_minus" + std::to_string(-k.in_stride) : std::to_string(k.in_stride)) +
                         (k.in_place ? "_in_place" : "_os" + std::to_string(k.out_stride)) +
                         (k.scale != 1.0 ? "_scaled" : ""),
                     c});
    }
    // Out of place with every input and output row on a page of its own
    // and enough rows that a group's pages outnumber the TLB's: the last
    // pass fetches the next group's output lines for writing.
    {
      const std::ptrdiff_t page = precision == d ? 256 : 512;
      Configuration c = interleaved(precision, 1000, 9, false);
      c.input_strides = {page + 4};
      c.output_strides = {page};
      c.in_place = false;
      all.push_back({record_of(precision) + "_page_apart_n1000_x9_is" + std::to_string(page + 4) + "_os" +
                         std::to_string(page),
                     c});
    }
  }
  return all;
}

class ColumnBatchWorkArea : public ::testing::TestWithParam<Case> {};

TEST_P(ColumnBatchWorkArea, AgainstOracle) { run_case(GetParam().c, GetParam().name); }

INSTANTIATE_TEST_SUITE_P(Cases, ColumnBatchWorkArea, ::testing::ValuesIn(work_area_cases()),
                         [](const auto& info) { return info.param.name; });

// Every length the search splits finds its codelets and tables: 534
// lengths from 6 to 65536, each committed as one transform of distance 1.
TEST(ColumnBatchCommit, EveryLengthTheSearchSplits) {
  for (const int precision : {s, d}) {
    if (record(precision) == nullptr) GTEST_SKIP() << "build lists no record";
    int taken = 0;
    for (std::size_t n = 2; n <= 65536; ++n) {
      // The candidates: products of first-pass radices with up to two
      // twiddled radices are all smooth in 2, 3, 5, 7, 11, 13.
      std::size_t rest = n;
      for (const std::size_t p : {2u, 3u, 5u, 7u, 11u, 13u})
        while (rest % p == 0) rest /= p;
      if (rest != 1) continue;
      dfti_descriptor* handle = nullptr;
      ASSERT_EQ(precision == d ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_COMPLEX, long(n))
                               : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_COMPLEX, long(n)),
                0);
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, 1L), 0);
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, 1L), 0);
      const int status = commit_alone(handle, record(precision));
      DftiFreeDescriptor(&handle);
      if (status == 0)
        ++taken;
      else  // the walk answers a decline of its last record with 3
        ASSERT_EQ(status, 3) << record_of(precision) << " n " << n;
    }
    EXPECT_EQ(taken, 534) << record_of(precision);
  }
}

// ---- Declines ----------------------------------------------------------------

struct PublicDescriptor {
  dfti_descriptor* handle = nullptr;
  PublicDescriptor(int precision, std::size_t n, std::size_t howmany, bool distances, int threads = 1) {
    // The one-dimensional creators give the one-dimensional backend list.
    EXPECT_EQ(precision == d ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_COMPLEX, long(n))
                             : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_COMPLEX, long(n)),
              0);
    if (howmany != 1) {
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany)), 0);
    }
    if (distances) {
      const long strides[] = {0, long(howmany)};
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, strides), 0);
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, strides), 0);
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, 1L), 0);
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, 1L), 0);
    }
    if (threads > 1) use_team_hooks(handle, threads);
  }
  ~PublicDescriptor() { DftiFreeDescriptor(&handle); }
};

// What a decline must leave alone.
struct Owner {
  const bkd_record* active;
  void* block;
  compute_fn forward;
  compute_fn backward;
  int32_t status;
  explicit Owner(const dfti_descriptor* h)
      : active(h->active_backend),
        block(h->backend_block),
        forward(h->compute_forward),
        backward(h->compute_backward),
        status(h->commit_status) {}
  bool operator==(const Owner&) const = default;
};

// In place transform of an interleaved batch through the public interface,
// checked against the oracle (naive up to its limit, FFTW 3 in long double
// above: 4097 points naive took most of the program's time).
template <class T>
void check_public(dfti_descriptor* h, std::size_t n, std::size_t howmany, const std::string& what) {
  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<std::complex<T>> data(n * howmany);
  for (auto& x : data) x = {T(random.uniform()), T(random.uniform())};
  const std::vector<std::complex<T>> input = data;
  ASSERT_EQ(DftiComputeForward(h, data.data()), 0) << what;
  std::vector<LongComplex> got, want;
  for (std::size_t t = 0; t < howmany; ++t) {
    std::vector<std::complex<T>> column(n);
    for (std::size_t k = 0; k < n; ++k) column[k] = input[t + k * howmany];
    const std::vector<LongComplex> spectrum = oracle_dft(column, forward_sign);
    for (std::size_t k = 0; k < n; ++k) {
      want.push_back(spectrum[k]);
      got.push_back(widen(data[t + k * howmany]));
    }
  }
  expect_within_bound<T>(what, got, want, n);
}

// Lengths the search does not split, and one transform left at the default
// distances: declined with the walk's earlier owner and its plan intact.
TEST(ColumnBatchDeclines, LeaveThePreviousOwner) {
  struct Decline {
    std::size_t n;
    std::size_t howmany;
    bool distances;
  };
  const Decline declines[] = {{4, 3, true}, {9, 3, true}, {17, 3, true}, {20, 3, true},
                              {4097, 3, true}, {64, 1, false}};
  for (const int precision : {s, d}) {
    const bkd_record* own = record(precision);
    if (own == nullptr) GTEST_SKIP() << "build lists no record";
    for (const Decline& c : declines) {
      const std::string what = record_of(precision) + " n " + std::to_string(c.n) + " x" +
                               std::to_string(c.howmany) + (c.distances ? "" : " default distances");
      PublicDescriptor p(precision, c.n, c.howmany, c.distances);
      ASSERT_EQ(DftiCommitDescriptor(p.handle), 0) << what;
      ASSERT_NE(p.handle->active_backend, own) << what;
      const Owner before(p.handle);
      EXPECT_EQ(own->commit(own, p.handle), 100) << what;
      EXPECT_TRUE(Owner(p.handle) == before) << what;
      if (precision == d)
        check_public<double>(p.handle, c.n, c.howmany, what);
      else
        check_public<float>(p.handle, c.n, c.howmany, what);
    }
  }
}

// Split storage, and this backend's own plan kept through a decline.
TEST(ColumnBatchDeclines, KeepsItsOwnPlan) {
  for (const int precision : {s, d}) {
    const bkd_record* own = record(precision);
    if (own == nullptr) GTEST_SKIP() << "build lists no record";
    const std::string what = record_of(precision);
    PublicDescriptor p(precision, 100, 6, true);
    ASSERT_EQ(DftiCommitDescriptor(p.handle), 0) << what;
    ASSERT_EQ(p.handle->active_backend, own) << what << ": the walk must reach the record";
    const Owner before(p.handle);
    // The committed batch as a later commit would see it with distance 0.
    iotensor_item& batch = p.handle->committed_batch.items[0];
    batch.is = 0;
    EXPECT_EQ(own->commit(own, p.handle), 100) << what << " distance 0";
    batch.is = 1;
    p.handle->complex_storage = DFTI_VAL_REAL_REAL;
    EXPECT_EQ(own->commit(own, p.handle), 100) << what << " split storage";
    p.handle->complex_storage = DFTI_VAL_COMPLEX_COMPLEX;
    EXPECT_TRUE(Owner(p.handle) == before) << what;
    if (precision == d)
      check_public<double>(p.handle, 100, 6, what + " after the declines");
    else
      check_public<float>(p.handle, 100, 6, what + " after the declines");
    // A second commit of the same configuration replaces the plan.
    EXPECT_EQ(own->commit(own, p.handle), 0) << what << " again";
    EXPECT_EQ(p.handle->active_backend, own) << what;
    EXPECT_NE(p.handle->backend_block, nullptr) << what;
  }
}

// ---- Compute statuses -----------------------------------------------------------

TEST(ColumnBatchCompute, Statuses) {
  for (const int precision : {s, d}) {
    const bkd_record* own = record(precision);
    if (own == nullptr) GTEST_SKIP() << "build lists no record";
    const std::string what = record_of(precision);
    PublicDescriptor p(precision, 64, 5, true);
    ASSERT_EQ(DftiSetValue(p.handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)), 0);
    ASSERT_EQ(DftiCommitDescriptor(p.handle), 0) << what;
    ASSERT_EQ(p.handle->active_backend, own) << what;
    std::vector<double> buffer(2 * 64 * 5, 0.0);
    // A missing output out of place: 3, nothing written.
    EXPECT_EQ(p.handle->compute_forward(p.handle, buffer.data(), nullptr, nullptr, nullptr), 3) << what;
    EXPECT_EQ(p.handle->compute_backward(p.handle, nullptr, buffer.data(), nullptr, nullptr), 3) << what;
    // No plan: 7.
    void* block = p.handle->backend_block;
    p.handle->backend_block = nullptr;
    EXPECT_EQ(p.handle->compute_forward(p.handle, buffer.data(), buffer.data(), nullptr, nullptr), 7) << what;
    p.handle->backend_block = block;
    // Detach by another record: 7 and nothing freed.
    PublicDescriptor other(precision, 64, 1, false);
    EXPECT_EQ(own->detach(own, other.handle), 7) << what;
  }
}

// ---- Threads -------------------------------------------------------------------

struct ThreadCase {
  std::string name;
  int precision;
  std::size_t n;
  std::size_t howmany;
  int threads;
};

// Team shapes, as the test hooks form them from (thread count, groups):
// one team whose threads share the batch in whole groups; several teams
// of several threads, each sharing one group's passes (with fewer teams
// than groups, and the remainder after them); and the avx512_vor rule that
// keeps a thread count twice the groups (more teams than groups).
std::vector<ThreadCase> thread_cases() {
  return {
      {"single_n100_x40_one_team", s, 100, 40, 4},
      {"double_n100_x40_one_team", d, 100, 40, 4},
      {"single_n100_x16_two_teams", s, 100, 16, 4},
      {"single_n1000_x21_two_teams_remainder", s, 1000, 21, 4},
      {"double_n1000_x13_teams_fewer_than_groups", d, 1000, 13, 8},
      {"double_n64_x10_one_pass_teams", d, 64, 10, 4},
      {"single_n1000_x16_three_passes_teams", s, 1000, 16, 4},
      {"double_n24_x4_threads_over_groups", d, 24, 4, 4},
      {"single_n100_x8_threads_over_groups", s, 100, 8, 8},
  };
}

class ColumnBatchThreads : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ColumnBatchThreads, OnRealTeams) {
  const ThreadCase& c = GetParam();
  const bkd_record* own = record(c.precision);
  if (own == nullptr) GTEST_SKIP() << "build lists no record";
  const std::string what = record_of(c.precision) + " " + c.name + " build " + std::string(build_under_test().tag);
  PublicDescriptor p(c.precision, c.n, c.howmany, true, c.threads);
  ASSERT_EQ(DftiCommitDescriptor(p.handle), 0) << what;
  ASSERT_EQ(p.handle->active_backend, own) << what;
  const std::uint64_t before = threaded_team_calls();
  if (c.precision == d)
    check_public<double>(p.handle, c.n, c.howmany, what);
  else
    check_public<float>(p.handle, c.n, c.howmany, what);
  if (p.handle->thread_count > 1) {
    EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnBatchThreads, ::testing::ValuesIn(thread_cases()),
                         [](const auto& info) { return info.param.name; });

// The thread count the commit decides: never more threads than groups,
// except that avx512_vor keeps a count at least twice the groups.
TEST(ColumnBatchThreads, Decision) {
  for (const int precision : {s, d}) {
    const bkd_record* own = record(precision);
    if (own == nullptr) GTEST_SKIP() << "build lists no record";
    const std::size_t g = std::size_t(group_of(precision));
    // Limit 8: 6 transforms use at most ceil(6 / group) threads (avx512_vor:
    // 8 when they hold a whole group).
    PublicDescriptor p(precision, 100, 6, true, 8);
    ASSERT_EQ(DftiCommitDescriptor(p.handle), 0);
    ASSERT_EQ(p.handle->active_backend, own);
    const bool vor = std::string(build_under_test().tag) == "avx512_vor";
    const bool kept = vor && 6 / g != 0;
    EXPECT_EQ(p.handle->thread_count, kept ? 8 : int((6 + g - 1) / g)) << record_of(precision);
    // One whole group on 8 threads.
    PublicDescriptor q(precision, 100, g, true, 8);
    ASSERT_EQ(DftiCommitDescriptor(q.handle), 0);
    EXPECT_EQ(q.handle->thread_count, vor ? 8 : 1) << record_of(precision);
  }
}

}  // namespace
}  // namespace nxr::test
