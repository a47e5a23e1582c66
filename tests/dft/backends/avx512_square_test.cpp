// The square backends of the many-core build: two-dimensional
// (square_2d_z2z, square_2d_c2c) on n x n matrices in place, with row
// strides above n, offsets that break the line alignment and real teams;
// one-dimensional (square_1d_z2z, square_1d_c2c) on perfect squares with
// teams of every size around the tile-row count, aligned and not; the
// exported triple products with their masked tails; and the declines.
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

// Compares the tag as a std::string, so the characters decide and not the pointer. Every test
// below skips on it before asking for a record or an exported product.
bool many_core_build() { return std::string(build_under_test().tag) == "avx512_vor"; }

// on_team calls through the result without a null test, so a caller must already know, by the
// many_core_build() skip, that this build has the record.
const bkd_record* record(const char* name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

const char* record_2d(int precision) { return precision == d ? "square_2d_z2z" : "square_2d_c2c"; }
const char* record_1d(int precision) { return precision == d ? "square_1d_z2z" : "square_1d_c2c"; }

// Re-commits through the record on a real team of `threads` (the thread
// count a commit on such a team decides).
long on_team(RecordCommit& commit, const char* name, int threads) {
  if (!commit.reached_record()) return commit.status();
  // With one thread the commit that commit_through already made stands, and its status is the
  // answer; nothing is committed a second time.
  if (threads <= 1) return commit.status();
  dfti_descriptor* h = commit.descriptor();
  // Both the hooks and the count must be on the descriptor before the commit below, which plans
  // for them. That commit may lower thread_count, so callers that need the final number read it
  // back from the descriptor.
  use_team_hooks(h, threads);
  h->thread_count = threads;
  const bkd_record* own = record(name);
  return own->commit(own, h);
}

// `points` is passed apart from the configuration because the error bound goes by the whole
// transform: n * n for a matrix, n for a line. lengths[0] alone would be just one side of a
// matrix.
void check(const Configuration& c, const RecordCommit& commit, const std::string& name,
           std::size_t points) {
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  const std::vector<LongComplex> got = commit.run(input);
  const std::vector<LongComplex> want = oracle_transform(c, input);
  // The precision is a run-time value but the bound's type is a template argument, hence the two
  // calls.
  if (c.precision == d)
    expect_within_bound<double>(name, got, want, points);
  else
    expect_within_bound<float>(name, got, want, points);
}

// ---- Two-dimensional -------------------------------------------------------

struct Square2d {
  std::string name;
  int precision;
  std::size_t n;
  // Distance between row starts, counted in elements. At 0 the configuration's own strides are
  // left as they are.
  std::ptrdiff_t ld = 0;  // 0: n
  std::ptrdiff_t offset = 0;
  bool forward = true;
  int threads = 1;
};

Configuration matrix(const Square2d& t) {
  Configuration c;
  c.precision = t.precision;
  c.lengths = {t.n, t.n};
  c.in_place = true;
  c.forward = t.forward;
  if (t.ld != 0) c.input_strides = {t.ld, 1};
  c.input_offset = t.offset;
  return c;
}

class SquareTwoDim : public ::testing::TestWithParam<Square2d> {};

// The commit is made first on one thread and then, for a larger team, again through on_team. The
// run is compared with the oracle, and the team counter shows whether threads really took part.
TEST_P(SquareTwoDim, AgainstOracle) {
  const Square2d& t = GetParam();
  if (!many_core_build()) GTEST_SKIP() << "only the many-core build lists it";
  const Configuration c = matrix(t);
  const std::string name = std::string(record_2d(t.precision)) + " " + t.name + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_2d(t.precision));
  ASSERT_TRUE(commit.has_value());
  ASSERT_EQ(on_team(*commit, record_2d(t.precision), t.threads), 0) << name;
  // Read after the commits, so only calls made by the run itself can raise it.
  const std::uint64_t before = threaded_team_calls();
  check(c, *commit, name, t.n * t.n);
  // The division counts the tile strips, with tiles of 4 doubles or 8 singles a side. A single
  // strip leaves nothing to share, so a team is expected only from two up: n = 16 in single
  // precision gives 16 / 8 = 2.
  if (t.threads > 1 && t.n / (t.precision == d ? 4 : 8) > 1) {
    EXPECT_GT(threaded_team_calls(), before) << name << ": no team ran";
  }
}

// The initialisers are positional: name, precision, n, ld, offset, forward, threads. Zeros
// therefore stand in for ld and offset wherever only a later field matters. In the last group a
// single element takes 8 bytes and a double one 16, so strides of 512 and 256 both give 4096
// bytes. Names become test names and must stay unique, with only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SquareTwoDim,
    ::testing::Values(
        // One tile: transposed in place.
        Square2d{"double_4", d, 4}, Square2d{"single_8", s, 8},
        Square2d{"double_4_backward", d, 4, 0, 0, false},
        // Not a power of two: a general spec and the triangle split.
        Square2d{"double_12", d, 12}, Square2d{"double_12_team3", d, 12, 0, 0, true, 3},
        Square2d{"single_24_backward_team2", s, 24, 0, 0, false, 2},
        // Power of two with teams of the strips, twice and four times them.
        Square2d{"double_32_team3", d, 32, 0, 0, true, 3},
        Square2d{"double_16_team8", d, 16, 0, 0, true, 8},
        Square2d{"double_16_team16", d, 16, 0, 0, true, 16},
        Square2d{"single_16_team5", s, 16, 0, 0, false, 5},
        // Either side of the small task.
        Square2d{"double_180", d, 180}, Square2d{"double_184", d, 184},
        Square2d{"double_184_backward_team4", d, 184, 0, 0, false, 4},
        Square2d{"single_248", s, 248}, Square2d{"single_256_team3", s, 256, 0, 0, true, 3},
        // Row strides above n and offsets off the line.
        Square2d{"double_20_ld23", d, 20, 23}, Square2d{"single_64_ld70_offset3", s, 64, 70, 3},
        Square2d{"double_184_ld190_offset1_team2", d, 184, 190, 1, true, 2},
        Square2d{"double_64_offset2", d, 64, 0, 2},
        // Rows a multiple of 4 KiB apart: moves of their own.
        Square2d{"single_64_ld512", s, 64, 512}, Square2d{"single_32_ld1024_offset1_team2", s, 32, 1024, 1, true, 2},
        Square2d{"double_32_ld256", d, 32, 256}, Square2d{"double_16_ld512_offset3_team2", d, 16, 512, 3, false, 2}),
    [](const auto& info) { return info.param.name; });

TEST(SquareTwoDimDeclines, Table) {
  if (!many_core_build()) GTEST_SKIP() << "only the many-core build lists it";
  struct Decline {
    std::string name;
    Configuration c;
  };
  std::vector<Decline> declines;
  // Builds an in-place matrix that, at 16 x 16, the cases above show to be accepted in both
  // precisions. Each block below changes one property of it, so a refusal points at that property.
  auto square = [](int precision, std::size_t n0, std::size_t n1) {
    Configuration c;
    c.precision = precision;
    c.lengths = {n0, n1};
    c.in_place = true;
    return c;
  };
  // 6 is not a multiple of the double tile side 4; in the next entry 4 is smaller than the single
  // tile side 8.
  declines.push_back({"double_6", square(d, 6, 6)});
  declines.push_back({"single_4", square(s, 4, 4)});
  declines.push_back({"double_16x32", square(d, 16, 32)});
  {
    Configuration c = square(d, 16, 16);
    c.transforms = 2;
    declines.push_back({"double_two_transforms", c});
  }
  {
    Configuration c = square(d, 16, 16);
    c.in_place = false;
    declines.push_back({"double_out_of_place", c});
  }
  {
    Configuration c = square(s, 16, 16);
    c.scale = 0.5;
    declines.push_back({"single_scale_half", c});
  }
  {
    Configuration c = square(d, 16, 16);
    // A row of 16 elements two apart spans 31, so a row stride of 32 keeps the rows from
    // overlapping and the spacing inside a row is the only oddity.
    c.input_strides = {32, 2};
    declines.push_back({"double_stride_2", c});
  }
  for (const Decline& t : declines) {
    std::optional<RecordCommit> commit = commit_through(t.c, record_2d(t.c.precision));
    ASSERT_TRUE(commit.has_value());
    // Without this a status of 100 could not be put down to the record under test.
    ASSERT_TRUE(commit->reached_record()) << t.name;
    // 100 is the record's refusal and 0 its acceptance. A refusal must also leave no plan block on
    // the descriptor.
    EXPECT_EQ(commit->status(), 100) << t.name;
    EXPECT_EQ(commit->descriptor()->backend_block, nullptr) << t.name;
  }
}

// Forward then backward gives n x n times the input; a second commit frees
// the first plan and keeps the record.
TEST(SquareTwoDimLifecycle, RecommitAndRoundTrip) {
  if (!many_core_build()) GTEST_SKIP() << "only the many-core build lists it";
  const bkd_record* own = record(record_2d(d));
  dfti_descriptor* h = nullptr;
  const long lengths[] = {40, 40};
  // Goes through the public interface, so the library's own walk has to choose the record; the
  // line after the commit checks that it did.
  ASSERT_EQ(DftiCreateDescriptor_d_md(&h, DFTI_VAL_COMPLEX, 2, lengths), 0);
  ASSERT_EQ(DftiCommitDescriptor(h), 0);
  ASSERT_EQ(h->active_backend, own);
  // Called straight on the record while the descriptor still holds the first plan.
  ASSERT_EQ(own->commit(own, h), 0);
  EXPECT_EQ(h->active_backend, own);
  Random random;
  std::vector<std::complex<double>> data = random.complexes<double>(1600);
  // Copied before the transforms, which overwrite data in place.
  const std::vector<std::complex<double>> input = data;
  ASSERT_EQ(DftiComputeForward(h, data.data()), 0);
  ASSERT_EQ(DftiComputeBackward(h, data.data()), 0);
  std::vector<LongComplex> got, want;
  for (std::size_t i = 0; i < data.size(); ++i) {
    got.push_back(widen(data[i]));
    // Neither direction is scaled, so the round trip multiplies each element by 40 * 40 = 1600.
    // The product is taken in long double to keep the reference more exact than the result.
    want.push_back(widen(input[i]) * 1600.0L);
  }
  expect_within_bound<double>("square_2d_z2z 40x40 round trip", got, want, 1600);
  DftiFreeDescriptor(&h);
}

// ---- One-dimensional -------------------------------------------------------

Configuration line(int precision, std::size_t n, bool forward = true) {
  Configuration c;
  c.precision = precision;
  c.lengths = {n};
  c.in_place = true;
  c.forward = forward;
  return c;
}

struct Square1d {
  std::string name;
  int precision;
  std::size_t n;
  int threads;
  bool forward = true;
  std::ptrdiff_t offset = 0;
  // Lets the plan be run by a team other than the one it was committed for.
  int run_threads = 0;  // 0: the committed count
};

class SquareOneDim : public ::testing::TestWithParam<Square1d> {};

TEST_P(SquareOneDim, AgainstOracle) {
  const Square1d& t = GetParam();
  if (!many_core_build()) GTEST_SKIP() << "only the many-core build lists it";
  Configuration c = line(t.precision, t.n, t.forward);
  c.input_offset = t.offset;
  const std::string name = std::string(record_1d(t.precision)) + " " + t.name + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_1d(t.precision));
  ASSERT_TRUE(commit.has_value());
  // One thread is refused here, so every case names at least two, and on_team then makes the
  // commit that counts.
  EXPECT_EQ(commit->status(), 100) << name << ": one thread";
  ASSERT_EQ(on_team(*commit, record_1d(t.precision), t.threads), 0) << name;
  // Only the hooks and the count change; there is no new commit, so the plan stays the one made
  // for `threads`. In double_17424_run33 a plan for 2 threads meets 33, one for each tile row (132
  // / 4), and double_16384_run40 brings 40 threads to 128 / 4 = 32 rows.
  if (t.run_threads != 0) {
    use_team_hooks(commit->descriptor(), t.run_threads);
    commit->descriptor()->thread_count = t.run_threads;
  }
  check(c, *commit, name, t.n);
}

// 128 and 132 (double), 256 and 264 (single): even and odd tile-row
// counts (32, 33).
INSTANTIATE_TEST_SUITE_P(
    Cases, SquareOneDim,
    ::testing::Values(Square1d{"double_16384_team2", d, 16384, 2},
                      Square1d{"double_17424_team3_backward", d, 132 * 132, 3, false},
                      Square1d{"double_17424_team4_offset1", d, 132 * 132, 4, true, 1},
                      Square1d{"single_65536_team2", s, 65536, 2},
                      Square1d{"single_69696_team5_backward", s, 264 * 264, 5, false},
                      Square1d{"single_69696_team2_offset3", s, 264 * 264, 2, true, 3},
                      // Teams of one, of the tile rows and beyond them.
                      Square1d{"double_17424_run1", d, 132 * 132, 2, true, 0, 1},
                      Square1d{"double_17424_run33", d, 132 * 132, 2, true, 0, 33},
                      Square1d{"double_16384_run40", d, 16384, 2, true, 0, 40}),
    [](const auto& info) { return info.param.name; });

TEST(SquareOneDimDecisions, ThreadsAndDeclines) {
  if (!many_core_build()) GTEST_SKIP() << "only the many-core build lists it";
  // m / 4 <= T lowers the team to the tile rows.
  {
    std::optional<RecordCommit> commit = commit_through(line(d, 16384), record_1d(d));
    ASSERT_TRUE(commit.has_value());
    ASSERT_EQ(on_team(*commit, record_1d(d), 40), 0);
    // 16384 is 128 squared, and 128 / 4 gives 32 tile rows, so the 40 threads asked for come down
    // to 32.
    EXPECT_EQ(commit->descriptor()->thread_count, 32);
  }
  struct Decline {
    std::string name;
    int precision;
    std::size_t n;
    // A plain function pointer, which lambdas without captures convert to; null leaves the
    // configuration as line() built it.
    void (*change)(Configuration&);
  };
  // 20000 lies between 141 squared (19881) and 142 squared (20164). 10000 is 100 squared with a
  // side divisible by 4, so neither squareness nor the tile explains its refusal. 260 is 8 * 32 +
  // 4, which misses the single tile.
  const Decline declines[] = {
      {"double_20000_not_square", d, 20000, nullptr},
      {"double_10000_short", d, 10000, nullptr},
      {"single_67600_side_not_8", s, 260 * 260, nullptr},
      {"double_out_of_place", d, 16384, [](Configuration& c) { c.in_place = false; }},
      {"double_two_transforms", d, 16384, [](Configuration& c) { c.transforms = 2; }},
      {"single_scale", s, 65536, [](Configuration& c) { c.scale = 2; }},
  };
  for (const Decline& t : declines) {
    Configuration c = line(t.precision, t.n);
    if (t.change != nullptr) t.change(c);
    std::optional<RecordCommit> commit = commit_through(c, record_1d(t.precision));
    ASSERT_TRUE(commit.has_value());
    if (!commit->reached_record()) continue;
    // Asked with a team of 4, since one thread is refused whatever the configuration and would
    // hide the reason being tested.
    EXPECT_EQ(on_team(*commit, record_1d(t.precision), 4), 100) << t.name;
  }
  // A double side that is a multiple of 4 but not of 8 is taken.
  std::optional<RecordCommit> commit = commit_through(line(d, 132 * 132), record_1d(d));
  // 132 is 8 * 16 + 4.
  ASSERT_TRUE(commit.has_value());
  EXPECT_EQ(on_team(*commit, record_1d(d), 2), 0);
}

// ---- Triple products ---------------------------------------------------------

template <class T>
void check_vmul(const char* symbol) {
  using Fn = void(T*, const T*, const T*, const T*, std::int64_t);
  Fn* vmul = build_symbol<Fn>("dft", build_under_test().tag, symbol);
  ASSERT_NE(vmul, nullptr) << symbol;
  Random random;
  SCOPED_TRACE(random.describe());
  // The counts sit on and around 4 and 8, the complex elements in a 512-bit vector of doubles and
  // of floats. 21 leaves a tail of 1 after five double vectors, or of 5 after two single ones, and
  // 0 must write nothing.
  for (const std::int64_t count : {0, 1, 3, 4, 7, 8, 9, 21}) {
    // Nine spare elements are more than a full vector of either type, so a tail stored without its
    // mask lands where the last loop looks.
    const std::size_t room = std::size_t(count) + 9;
    std::vector<std::complex<T>> a = random.complexes<T>(room), b = random.complexes<T>(room),
                                 c = random.complexes<T>(room);
    const std::vector<std::complex<T>> original = a;
    // dst is a: every element's inputs are read before it is written.
    vmul(reinterpret_cast<T*>(a.data()), reinterpret_cast<const T*>(a.data()),
         reinterpret_cast<const T*>(b.data()), reinterpret_cast<const T*>(c.data()), count);
    std::vector<LongComplex> got, want;
    for (std::int64_t i = 0; i < count; ++i) {
      got.push_back(widen(a[std::size_t(i)]));
      want.push_back(widen(original[std::size_t(i)]) * widen(b[std::size_t(i)]) *
                     std::conj(widen(c[std::size_t(i)])));
    }
    // The size given to the bound stays at 4 because each element is one product of three factors,
    // whatever the count.
    expect_within_bound<T>(std::string(symbol) + " count " + std::to_string(count), got, want, 4);
    // Compared exactly, not within a bound: elements past the count must not be touched at all.
    for (std::size_t i = std::size_t(count); i < room; ++i)
      ASSERT_EQ(a[i], original[i]) << symbol << " count " << count << ": wrote element " << i;
  }
}

TEST(TripleProduct, MaskedTails) {
  if (!many_core_build()) GTEST_SKIP() << "only the many-core build exports it";
  check_vmul<double>("dft_vmul_z");
  check_vmul<float>("dft_vmul_c");
}

}  // namespace
}  // namespace nxr::test
