// The two-dimensional complex backends (bkd_z2d, bkd_c2d) and the
// rectangular single-precision backend (rect_2d_c2c_sp) in each build that
// lists them: against the oracle (naive long double, FFTW 3 above a few
// thousand points) with batches, padded strides, distances, offsets, in and
// out of place, guard zones and scales; the acceptance boundaries; batches
// and single transforms on real thread teams; re-commits.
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

// A null result means the build does not list the record, and the tests then skip. Otherwise the
// pointer is compared with active_backend to see which backend holds a descriptor.
const bkd_record* record(const std::string& name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

std::string two_dim_record(int precision) { return precision == d ? "bkd_z2d" : "bkd_c2d"; }

// Points of one transform, without the batch; used as the size in the error check.
std::size_t points(const Configuration& c) {
  std::size_t count = 1;
  for (const std::size_t length : c.lengths) count *= length;
  return count;
}

// Needed where the expected answer differs between builds: "avx" for batches and "avx512_vor" for
// the largest planes.
bool tag_is(std::string_view tag) { return build_under_test().tag == tag; }

// lengths row-major: {n1, n0}, n0 the fastest.
Configuration plane(int precision, std::size_t n1, std::size_t n0, bool forward = true) {
  // Sets precision, direction and lengths only. Batch, placement, strides, offsets and scales keep
  // their defaults until a case overrides them.
  Configuration c;
  c.precision = precision;
  c.forward = forward;
  c.lengths = {n1, n0};
  return c;
}

// The third value is resolved in check_case against the build's tag: a decline is expected in the
// avx build and acceptance in the others. It marks the cases with more than one transform.
enum class Answer { taken, declined, taken_but_avx_declines_batches };

// The record is stored apart from the configuration, so a case can offer a record data of the
// wrong precision or rank. The name serves as the gtest parameter name and must be unique within
// its suite, made of letters, digits and underscores.
struct Case {
  std::string name;
  std::string record;
  Configuration c;
  Answer answer;
};

// Body of both the TwoDim and the Rect suites: offers the configuration to the record, settles the
// expected answer for this build, then checks either the decline or the result against the oracle.
// Its skip and assertions return from this function only, so a caller should have nothing left to
// do after it.
void check_case(const Case& test) {
  const Configuration& c = test.c;
  std::optional<RecordCommit> commit = commit_through(c, test.record);
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << test.record;
  const std::string what =
      test.record + " build " + std::string(build_under_test().tag) + ": " + c.describe();
  const bool taken = test.answer == Answer::taken ||
                     (test.answer == Answer::taken_but_avx_declines_batches && !tag_is("avx"));
  if (!taken) {
    EXPECT_TRUE(commit->declined()) << what << " status " << commit->status();
    // A declined descriptor must also not be left marked as committed.
    EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << what;
    return;
  }
  // Stops here on failure, since running the transform needs an accepted commit.
  ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  const std::size_t n = points(c);
  if (c.precision == d)
    expect_within_bound<double>(what, commit->run(input), oracle_transform(c, input), n);
  else
    expect_within_bound<float>(what, commit->run(input), oracle_transform(c, input), n);
}

// ---- Two-dimensional complex ---------------------------------------------------

std::vector<Case> two_dim_cases() {
  std::vector<Case> all;
  for (const int precision : {s, d})
    for (const bool forward : {true, false}) {
      const std::string record = two_dim_record(precision);
      const std::string stem = record + (forward ? "_fwd_" : "_bwd_");
      // 16 x 16 is the smallest plane taken, as the 15-point cases below must be declined in
      // either dimension.
      all.push_back({stem + "16x16", record, plane(precision, 16, 16, forward), Answer::taken});
      Configuration in_place = plane(precision, 16, 100, forward);
      in_place.in_place = true;
      all.push_back({stem + "16x100_in_place", record, in_place, Answer::taken});
      // Any stride of the second dimension and any distance pass through.
      Configuration batch = plane(precision, 17, 24, forward);
      batch.transforms = 3;
      // Rows of 24 points stand 27 apart on input and 25 on output, leaving 3 and 1 unused
      // elements. Unequal padding reveals an input stride used for the output.
      batch.input_strides = {27, 1};
      batch.output_strides = {25, 1};
      // 17 rows of 27 plus a gap of 5 make 464, and the output gets 25 * 17 + 3 = 428. Neither is
      // a multiple of its row stride, so code that derives the distance from the rows would miss
      // the next transform.
      batch.input_distance = 27 * 17 + 5;
      batch.output_distance = 25 * 17 + 3;
      all.push_back({stem + "17x24_padded_batch_3", record, batch, Answer::taken_but_avx_declines_batches});
      Configuration in_place_batch = plane(precision, 20, 18, forward);
      in_place_batch.transforms = 2;
      in_place_batch.in_place = true;
      all.push_back(
          {stem + "20x18_in_place_batch_2", record, in_place_batch, Answer::taken_but_avx_declines_batches});
      // The scale is applied once, by the column pass.
      Configuration scaled = plane(precision, 32, 48, forward);
      // 1 / 1536, the usual normalisation for 32 x 48. The opposite direction gets 0.5, so picking
      // the wrong one of the two scales shows up in the result.
      scaled.scale = 1.0 / (32 * 48);
      scaled.other_scale = 0.5;
      scaled.input_offset = 3;
      scaled.output_offset = 7;
      all.push_back({stem + "32x48_scaled_offsets", record, scaled, Answer::taken});
      // Scale and batch together: each of the four transforms has to be scaled by 0.25 exactly
      // once.
      Configuration scaled_batch = plane(precision, 16, 40, forward);
      scaled_batch.transforms = 4;
      scaled_batch.scale = 0.25;
      all.push_back({stem + "16x40_scaled_batch_4", record, scaled_batch,
                     Answer::taken_but_avx_declines_batches});
      // Rows of 16 points: padded row distances, batch distances, in place.
      Configuration rows16 = plane(precision, 24, 16, forward);
      rows16.transforms = 3;
      // 16-point rows with 4 unused elements on input and 2 on output. The distances that follow
      // are 20 * 24 + 5 = 485 and 18 * 24 + 1 = 433.
      rows16.input_strides = {20, 1};
      rows16.output_strides = {18, 1};
      rows16.input_distance = 20 * 24 + 5;
      rows16.output_distance = 18 * 24 + 1;
      all.push_back({stem + "24x16_padded_batch_3", record, rows16, Answer::taken_but_avx_declines_batches});
      Configuration rows16_in_place = plane(precision, 24, 16, forward);
      rows16_in_place.in_place = true;
      // One buffer serves both sides, so the two row distances have to agree. Each row leaves 4
      // elements unused, which the transform must not write.
      rows16_in_place.input_strides = {20, 1};
      rows16_in_place.output_strides = {20, 1};
      rows16_in_place.input_offset = 3;
      all.push_back({stem + "24x16_in_place_row_distance_20", record, rows16_in_place, Answer::taken});
      // Columns of 16 points: a partial last lane group, a padded row
      // distance, in place.
      all.push_back({stem + "16x17", record, plane(precision, 16, 17, forward), Answer::taken});
      Configuration columns16 = plane(precision, 16, 24, forward);
      // 24-point rows with 2 unused elements on input and 6 on output, so the column pass has to
      // step by different row distances when reading and writing.
      columns16.input_strides = {26, 1};
      columns16.output_strides = {30, 1};
      all.push_back({stem + "16x24_row_distances_26_30", record, columns16, Answer::taken});
      // One length may be 4096 or more.
      all.push_back({stem + "16x4096", record, plane(precision, 16, 4096, forward), Answer::taken});
      // The long length now sits in the column direction, where the case before had it along the
      // rows.
      all.push_back({stem + "4100x16", record, plane(precision, 4100, 16, forward), Answer::taken});
      // Below 16 declines.
      all.push_back({stem + "15x64", record, plane(precision, 15, 64, forward), Answer::declined});
      // The same limit in the other dimension: 15 is refused for the rows as well as for the
      // columns.
      all.push_back({stem + "64x15", record, plane(precision, 64, 15, forward), Answer::declined});
      Configuration strided = plane(precision, 16, 16, forward);
      // A row of 16 points with step 2 spans 32, so the layout is valid and free of overlap. The
      // step within the row is the only reason to decline, and the next case repeats it on the
      // output side.
      strided.input_strides = {32, 2};
      all.push_back({stem + "first_input_stride_2", record, strided, Answer::declined});
      Configuration out_strided = plane(precision, 16, 16, forward);
      out_strided.output_strides = {32, 2};
      all.push_back({stem + "first_output_stride_2", record, out_strided, Answer::declined});
    }
  // The other precision's record, and a split-storage or rank-3 descriptor.
  all.push_back({"bkd_z2d_single_data", "bkd_z2d", plane(s, 16, 16), Answer::declined});
  // The first two lengths match the 16 x 16 plane that is taken, so the third dimension alone must
  // cause the decline.
  Configuration cube = plane(d, 16, 16);
  cube.lengths = {16, 16, 16};
  all.push_back({"bkd_z2d_rank_3", "bkd_z2d", cube, Answer::declined});
  return all;
}

class TwoDim : public ::testing::TestWithParam<Case> {};
TEST_P(TwoDim, AgainstOracle) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, TwoDim, ::testing::ValuesIn(two_dim_cases()),
                         [](const auto& info) { return info.param.name; });

// The boundary of the large lengths, at commit: both 4096 or more declines
// (the avx512_vor build declines only both above 8192).
TEST(TwoDimLarge, BoundaryAtCommit) {
  // One plane with two expected answers, `taken_vor` for the avx512_vor build and `taken` for the
  // others.
  struct Boundary {
    std::size_t n1, n0;
    bool taken, taken_vor;
  };
  // Pairs on both sides of each limit. 4095 x 4096 and its transpose show that one long side is
  // accepted, 4096 x 4096 that two are not outside avx512_vor. There the limit falls between 8192
  // and 8193, and 8193 x 16 shows that both lengths have to exceed it.
  const Boundary all[] = {{4095, 4096, true, true},
                          {4096, 4095, true, true},
                          {4096, 4096, false, true},
                          {8192, 8192, false, true},
                          {8193, 8193, false, false},
                          {8193, 16, true, true}};
  for (const int precision : {s, d}) {
    const std::string name = two_dim_record(precision);
    for (const Boundary& b : all) {
      // Checks the answer of the commit only. No transform is run, so the very large planes need
      // no input or reference result.
      std::optional<RecordCommit> commit = commit_through(plane(precision, b.n1, b.n0), name);
      if (!commit.has_value()) GTEST_SKIP() << "build lists no " << name;
      const bool taken = tag_is("avx512_vor") ? b.taken_vor : b.taken;
      const std::string what = name + " " + std::to_string(b.n1) + "x" + std::to_string(b.n0) +
                               " build " + std::string(build_under_test().tag);
      EXPECT_EQ(commit->accepted(), taken) << what << " status " << commit->status();
    }
  }
}

// One large single-precision plane in place through the public walk, which
// must land on `name`, against FFTW 3 in single precision (the long-double
// oracle would take minutes at this size).
void large_plane(const std::string& name, std::size_t n1, std::size_t n0) {
  using Complex = std::complex<float>;
  // Looked up first so that a build without the record skips before the large buffers are
  // allocated.
  const bkd_record* expected = record(name);
  if (expected == nullptr) GTEST_SKIP() << "build lists no " << name;
  const std::string what = name + " " + std::to_string(n1) + "x" + std::to_string(n0) +
                           " in place build " + std::string(build_under_test().tag);
  dfti_descriptor* handle = nullptr;
  long lengths[2] = {long(n1), long(n0)};
  // Placement is left at the DFTI default, in place, which is why the computation below passes a
  // single pointer.
  ASSERT_EQ(DftiCreateDescriptor(&handle, s, DFTI_VAL_COMPLEX, 2, lengths), 0);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
  // Goes through the public commit rather than straight to the record, so it also checks that no
  // backend earlier in the walk claims this plane.
  EXPECT_EQ(handle->active_backend, expected) << what;
  Random random;
  SCOPED_TRACE(random.describe());
  // At 4096 x 4096 this is 16,777,216 values of 8 bytes, 128 MiB, and y takes as much again.
  std::vector<Complex> x(n0 * n1);
  for (Complex& v : x) v = Complex(float(random.uniform()), float(random.uniform()));
  // The transform overwrites y, so x stays as the untouched input for the reference.
  std::vector<Complex> y = x;
  ASSERT_EQ(DftiComputeForward(handle, y.data()), 0) << what;
  expect_within_bound<float>(what, y, fftwf_dft(x, {n1, n0}, forward_sign), n0 * n1);
  DftiFreeDescriptor(&handle);
}

// The largest plane a build other than avx512_vor takes.
TEST(TwoDimLarge, Plane4096By4095) { large_plane("bkd_c2d", 4096, 4095); }

// ---- Public descriptors on real teams -----------------------------------------

struct Public {
  // Owned by this object and freed in the destructor, so it must not be copied. The setup checks
  // with EXPECT because gtest's ASSERT macros cannot be used in a constructor.
  dfti_descriptor* handle = nullptr;
  Public(int precision, std::size_t n1, std::size_t n0, std::size_t howmany, int threads,
         double scale) {
    long lengths[2] = {long(n1), long(n0)};
    EXPECT_EQ(DftiCreateDescriptor(&handle, precision, DFTI_VAL_COMPLEX, 2, lengths), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany)), 0);
    // Dense batch: the next transform starts right after the n0 * n1 points of the previous one.
    // Strides stay at their defaults.
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, long(n0 * n1)), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, long(n0 * n1)), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_FORWARD_SCALE, scale), 0);
    // Installed before the caller commits, so the commit already plans for this team. With one
    // thread the descriptor keeps its own settings.
    if (threads > 1) use_team_hooks(handle, threads);
  }
  ~Public() { DftiFreeDescriptor(&handle); }
};

// Commits a dense batch through the public interface on a team, checks which backend took it, then
// compares the forward result with the scaled naive transform. T must match `precision`.
template <class T>
void check_public(int precision, std::size_t n1, std::size_t n0, std::size_t howmany, int threads) {
  using Complex = std::complex<T>;
  const std::string name = two_dim_record(precision);
  if (record(name) == nullptr) GTEST_SKIP() << "build lists no " << name;
  const std::string what = name + " " + std::to_string(n1) + "x" + std::to_string(n0) + " howmany " +
                           std::to_string(howmany) + " threads " + std::to_string(threads) +
                           " build " + std::string(build_under_test().tag);
  // Any value other than 1 would do to exercise the scale on the threaded path, as the naive
  // transform below gets the same factor. For 24 x 32 it is 1/32.
  const double scale = 1.0 / double(n0);
  Public p(precision, n1, n0, howmany, threads, scale);
  ASSERT_EQ(DftiCommitDescriptor(p.handle), 0) << what;
  // The avx build's record declines batches, so the public commit succeeds through another backend
  // and nothing is left to check about this one.
  if (tag_is("avx") && howmany > 1) {
    EXPECT_NE(p.handle->active_backend, record(name)) << what;
    return;
  }
  ASSERT_EQ(p.handle->active_backend, record(name)) << what;
  // One transform: never more threads than rows, nor than a share of a row.
  if (howmany == 1) {
    EXPECT_LE(std::size_t(p.handle->thread_count), n1) << what;
  }
  Random random;
  SCOPED_TRACE(random.describe());
  const std::size_t count = n0 * n1;
  std::vector<Complex> x(count * howmany), y(count * howmany);
  for (Complex& v : x) v = Complex(T(random.uniform()), T(random.uniform()));
  // Read just before the computation, so that an increase can only come from this call and not
  // from the commit.
  const std::uint64_t before = threaded_team_calls();
  ASSERT_EQ(DftiComputeForward(p.handle, x.data(), y.data()), 0) << what;
  // The team must have run for a batch. For one transform this is not required.
  if (howmany > 1 && threads > 1) {
    EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
  }
  std::vector<LongComplex> got, want;
  for (std::size_t t = 0; t < howmany; ++t) {
    const std::vector<Complex> one(x.begin() + std::ptrdiff_t(t * count),
                                   x.begin() + std::ptrdiff_t((t + 1) * count));
    // Each member of the batch is transformed on its own from a slice of x, so a transform written
    // to the wrong place in y or left out by the split shows up as a mismatch.
    const std::vector<LongComplex> full = naive_dft_md(one, {n1, n0}, forward_sign, scale);
    want.insert(want.end(), full.begin(), full.end());
    for (std::size_t i = 0; i < count; ++i) got.push_back(widen(y[t * count + i]));
  }
  // Compares the batch in one go, with the size of a single transform as the measure for the
  // error.
  expect_within_bound<T>(what, got, want, count);
}

// Splits that do not come out even, 5 transforms on 3 threads and 7 on 4, and one with fewer
// transforms than threads, 2 on 4.
TEST(TwoDimThreads, BatchSharedOut) {
  check_public<double>(d, 24, 32, 5, 3);
  check_public<float>(s, 16, 20, 7, 4);
  check_public<double>(d, 16, 16, 2, 4);
}

// With a single transform the rows themselves are divided: 32 rows go evenly on 4 threads, 17 rows
// on 8 do not.
TEST(TwoDimThreads, OneTransformOnATeam) {
  check_public<double>(d, 32, 64, 1, 4);
  check_public<float>(s, 17, 48, 1, 8);
}

// A second commit of a committed descriptor replaces the plan and keeps the
// record; destroying it afterwards frees everything (the leak checkers see
// the rest).
TEST(TwoDimRecommit, SecondCommitKeepsTheRecord) {
  for (const int precision : {s, d}) {
    const std::string name = two_dim_record(precision);
    if (record(name) == nullptr) GTEST_SKIP() << "build lists no " << name;
    // One transform, one thread and unit scale: a batch would be declined in the avx build, and
    // the test needs the record to take the descriptor in every build that lists it.
    Public p(precision, 16, 32, 1, 1, 1.0);
    ASSERT_EQ(DftiCommitDescriptor(p.handle), 0);
    ASSERT_EQ(p.handle->active_backend, record(name));
    // Not compared with the second block, because the allocator may hand the same address out
    // again once the first has been freed. The check below therefore asks only for a block that is
    // not null.
    void* first = p.handle->backend_block;
    ASSERT_EQ(DftiCommitDescriptor(p.handle), 0);
    EXPECT_EQ(p.handle->active_backend, record(name));
    EXPECT_NE(p.handle->backend_block, nullptr);
    EXPECT_EQ(p.handle->commit_status, DFTI_VAL_COMMITTED);
    (void)first;
  }
}

// ---- Rectangular single precision -----------------------------------------------

std::vector<Case> rect_cases() {
  // Every length taken here is a multiple of 8, as is every row distance given, while 12 and 20
  // appear among the declines. Batches, scales and double precision are declined too.
  const std::string record = "rect_2d_c2c_sp";
  std::vector<Case> all;
  for (const bool forward : {true, false}) {
    const std::string stem = std::string("rect") + (forward ? "_fwd_" : "_bwd_");
    // Straight-line kernels in both dimensions, groups of 4 columns.
    all.push_back({stem + "8x8", record, plane(s, 8, 8, forward), Answer::taken});
    all.push_back({stem + "8x16", record, plane(s, 8, 16, forward), Answer::taken});
    all.push_back({stem + "16x8", record, plane(s, 16, 8, forward), Answer::taken});
    all.push_back({stem + "64x32", record, plane(s, 64, 32, forward), Answer::taken});
    // Specs for 24 and 40; groups of 8 columns (24: three groups).
    all.push_back({stem + "24x40", record, plane(s, 24, 40, forward), Answer::taken});
    all.push_back({stem + "40x24", record, plane(s, 40, 24, forward), Answer::taken});
    // In place with the data starting 5 elements into the buffer, so both passes have to apply the
    // offset to what they read and what they write.
    Configuration in_place = plane(s, 24, 40, forward);
    in_place.in_place = true;
    in_place.input_offset = 5;
    all.push_back({stem + "24x40_in_place_offset", record, in_place, Answer::taken});
    // Rows of 24 points stand 32 apart on input and 40 on output, so reading and writing step
    // differently.
    Configuration padded = plane(s, 16, 24, forward);
    padded.input_strides = {32, 1};
    padded.output_strides = {40, 1};
    all.push_back({stem + "16x24_row_distances_32_40", record, padded, Answer::taken});
    // Row distances other than the row length, in place, an output offset,
    // and spec rows above short columns.
    Configuration short_in_place = plane(s, 8, 24, forward);
    // The shared buffer needs equal row distances on both sides. Each row of 24 is followed by 8
    // elements that must stay as they were.
    short_in_place.in_place = true;
    short_in_place.input_strides = {32, 1};
    short_in_place.output_strides = {32, 1};
    all.push_back({stem + "8x24_in_place_row_distance_32", record, short_in_place, Answer::taken});
    // Rows of 64 points with 16 unused elements on input and 8 on output; only the output starts
    // at an offset.
    Configuration short_padded = plane(s, 16, 64, forward);
    short_padded.input_strides = {80, 1};
    short_padded.output_strides = {72, 1};
    short_padded.output_offset = 3;
    all.push_back({stem + "16x64_row_distances_80_72", record, short_padded, Answer::taken});
    all.push_back({stem + "16x72", record, plane(s, 16, 72, forward), Answer::taken});
    // Declines.
    all.push_back({stem + "12x8", record, plane(s, 12, 8, forward), Answer::declined});
    // The same rule for the row length: 8 columns are accepted, 20 points per row are not.
    all.push_back({stem + "8x20", record, plane(s, 8, 20, forward), Answer::declined});
    // A distance of 12 holds the 8 points of a row without overlap, and the lengths are those of
    // the 8x8 case above. Only the distance can cause the decline.
    Configuration odd_distance = plane(s, 8, 8, forward);
    odd_distance.input_strides = {12, 1};
    all.push_back({stem + "row_distance_12", record, odd_distance, Answer::declined});
    // Batch and scale are each tried on the 8x8 plane that is otherwise taken, so each decline has
    // a single cause.
    Configuration batch = plane(s, 8, 8, forward);
    batch.transforms = 2;
    all.push_back({stem + "batch_2", record, batch, Answer::declined});
    Configuration scaled = plane(s, 8, 8, forward);
    scaled.scale = 0.5;
    all.push_back({stem + "scaled", record, scaled, Answer::declined});
  }
  all.push_back({"rect_double_data", record, plane(d, 8, 8), Answer::declined});
  return all;
}

// A suite of its own, so the rectangular cases can be run and filtered apart from TwoDim although
// both go through check_case.
class Rect : public ::testing::TestWithParam<Case> {};
TEST_P(Rect, AgainstOracle) { check_case(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, Rect, ::testing::ValuesIn(rect_cases()),
                         [](const auto& info) { return info.param.name; });

// A single 4096 x 4096 transform with unit scales, specs in both
// dimensions (bkd_c2d declines it, except in the avx512_vor build, which
// has no rectangular backend).
TEST(RectLarge, Square4096) { large_plane("rect_2d_c2c_sp", 4096, 4096); }

// The row pass and the column pass split over a real team, with the
// barrier between them.
TEST(RectThreads, TeamsOfTwoAndFive) {
  using Complex = std::complex<float>;
  // Fetched once for all four combinations below; without the record the whole test is skipped.
  const bkd_record* rect = record("rect_2d_c2c_sp");
  if (rect == nullptr) GTEST_SKIP() << "build lists no rect_2d_c2c_sp";
  // 8 rows: bkd_c2d declines them, so the walk reaches this record.
  for (const int threads : {2, 5}) {
    // 16 and 40 points per row cover both kinds of row that rect_cases tells apart, straight-line
    // kernels and specs.
    for (const std::size_t n0 : {16u, 40u}) {
      // With 8 rows the team of two gets equal shares, while five threads cannot divide them
      // evenly.
      const std::size_t n1 = 8;
      const std::string what = "rect 8x" + std::to_string(n0) + " on " + std::to_string(threads) +
                               " threads build " + std::string(build_under_test().tag);
      dfti_descriptor* handle = nullptr;
      long lengths[2] = {long(n1), long(n0)};
      ASSERT_EQ(DftiCreateDescriptor(&handle, s, DFTI_VAL_COMPLEX, 2, lengths), 0);
      // Has to come before the commit, which plans for the number of threads it finds.
      use_team_hooks(handle, threads);
      ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
      // Confirms that the walk ended at this record; otherwise the rest would test some other
      // backend's threading.
      ASSERT_EQ(handle->active_backend, rect) << what;
      Random random;
      SCOPED_TRACE(random.describe());
      std::vector<Complex> x(n0 * n1);
      for (Complex& v : x) v = Complex(float(random.uniform()), float(random.uniform()));
      // The transform runs in place on y, so x keeps the input for the naive reference.
      std::vector<Complex> y = x;
      const std::uint64_t before = threaded_team_calls();
      // The backward direction is used here, where the other public-descriptor tests of these two
      // backends run forward. The default scale is 1, so the reference needs only the opposite
      // sign and no factor.
      ASSERT_EQ(DftiComputeBackward(handle, y.data()), 0) << what;
      // Stricter than check_public: even a single small transform must run on the team, since
      // sharing out its two passes is what is being tested.
      EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
      expect_within_bound<float>(what, y, naive_dft_md(x, {n1, n0}, backward_sign), n0 * n1);
      DftiFreeDescriptor(&handle);
    }
  }
}

}  // namespace
}  // namespace nxr::test
