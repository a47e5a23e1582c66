// The row-batch backends (bkd_z1d_rowbatch, bkd_c1d_rowbatch) in the builds
// that list them: every length 128 to 2048 in both precisions and
// directions against the oracle, in place and out of place, dense and with
// larger distances and offsets, 1, 7 and 1,000 transforms, with guard
// zones; distance 0 through the public interface; a team of threads
// sharing a batch; forward then backward giving n x; the declines; and the
// public walk reaching the backend first.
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

// Tests the row-batch records by two routes that share one oracle. The first builds a
// Configuration with batch(), commits it straight to the record named by record_of() and runs it
// through the kit; tables of named cases feed one suite that must be accepted and one that must be
// refused. The second drives the public Dfti calls on real buffers, so the choice of backend and
// the sharing among threads are tested too. The constants s and d choose the record name, the
// element type and the error bound together.
constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

const char* record_of(int precision) { return precision == d ? "bkd_z1d_rowbatch" : "bkd_c1d_rowbatch"; }

// The address is what matters: tests compare it with a descriptor's active_backend to tell whether
// this very record took the transform.
const bkd_record* record(int precision) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
}

// Strides, distances, offsets and scales stay at the Configuration defaults; a case that needs
// others sets those fields on the returned copy.
Configuration batch(int precision, std::size_t n, std::size_t transforms, bool in_place, bool forward = true) {
  Configuration c;
  c.precision = precision;
  c.lengths = {n};
  c.transforms = transforms;
  c.in_place = in_place;
  c.forward = forward;
  return c;
}

// The name becomes the gtest parameter name, so it must be unique within its suite and hold just
// letters, digits and underscores.
struct Case {
  std::string name;
  Configuration c;
};

// A double batch of 7 in place forward at length 128 gives z128_fwd_in_place_7. Distances,
// offsets, scales and strides do not show in the label, so cases that differ in those alone need a
// suffix of their own.
std::string label(const Configuration& c) {
  return std::string(c.precision == d ? "z" : "c") + std::to_string(c.lengths[0]) + (c.forward ? "_fwd" : "_bwd") +
         (c.in_place ? "_in_place" : "_out") + "_" + std::to_string(c.transforms);
}

std::vector<Case> taken_cases() {
  std::vector<Case> all;
  for (int precision : {d, s})
    for (std::size_t n : {128, 256, 512, 1024, 2048})
      for (bool forward : {true, false}) {
        all.push_back({label(batch(precision, n, 1, false, forward)), batch(precision, n, 1, false, forward)});
        all.push_back({label(batch(precision, n, 7, true, forward)), batch(precision, n, 7, true, forward)});
        // Larger distances, offsets.
        Configuration c = batch(precision, n, 7, false, forward);
        // For n = 128 the transforms start 133 elements apart on input and 131 on output, leaving
        // gaps of 5 and 3. The two sides differ in distance and in offset, so mixing them up would
        // give wrong results.
        c.input_distance = std::ptrdiff_t(n + 5);
        c.output_distance = std::ptrdiff_t(n + 3);
        c.input_offset = 3;
        c.output_offset = 1;
        all.push_back({label(c) + "_distances_offsets", c});
        Configuration p = batch(precision, n, 7, true, forward);
        // In place both sides are one array, so distance and offset must agree. At n = 128 the
        // distance is 257, a gap of 129 elements, longer than a transform.
        p.input_distance = p.output_distance = std::ptrdiff_t(2 * n + 1);
        p.input_offset = p.output_offset = 2;
        all.push_back({label(p) + "_distance_offset", p});
      }
  // Both large batches hold 2,048,000 bytes: 128 x 1000 values of 16 bytes here, 256 x 1000 of 8
  // bytes in the next.
  all.push_back({"z128_fwd_out_1000", batch(d, 128, 1000, false)});
  all.push_back({"c256_bwd_in_place_1000", batch(s, 256, 1000, true, false)});
  return all;
}

class RowBatch : public ::testing::TestWithParam<Case> {};

TEST_P(RowBatch, AgainstOracle) {
  const Configuration& c = GetParam().c;
  const std::string name = std::string(record_of(c.precision)) + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  ASSERT_TRUE(commit.has_value()) << name;
  ASSERT_EQ(commit->status(), 0) << name;
  // A thread without a transform would have nothing to do, so the commit must cap the count at the
  // batch size; a single transform leaves one thread at most.
  EXPECT_LE(commit->descriptor()->thread_count, std::int32_t(c.transforms)) << name;
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  if (c.precision == d)
    expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), c.lengths[0]);
  else
    expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), c.lengths[0]);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowBatch, ::testing::ValuesIn(taken_cases()),
                         [](const auto& info) { return info.param.name; });

// Forward then backward on the forward output: n times the input (both
// directions unscaled), within the bound of two transforms.
TEST(RowBatchRoundTrip, ForwardThenBackwardIsNTimes) {
  for (int precision : {d, s})
    for (std::size_t n : {128, 2048}) {
      // Both sides use the same length, count and dense layout, so the values returned by the
      // forward run can be fed to the backward run as they are.
      Configuration f = batch(precision, n, 3, false), b = batch(precision, n, 3, true, false);
      std::optional<RecordCommit> forward = commit_through(f, record_of(precision));
      std::optional<RecordCommit> backward = commit_through(b, record_of(precision));
      ASSERT_TRUE(forward && backward);
      ASSERT_EQ(forward->status(), 0);
      ASSERT_EQ(backward->status(), 0);
      Random random;
      SCOPED_TRACE(random.describe());
      const std::vector<LongComplex> x = random_input(f, random);
      const std::vector<LongComplex> y = backward->run(forward->run(x));
      std::vector<LongComplex> want;
      // An input value of 0.5 at n = 128 must come back as 64.
      for (const LongComplex& v : x) want.push_back(v * (long double)n);
      const std::string name = std::string(record_of(precision)) + " n=" + std::to_string(n) + " round trip";
      if (precision == d)
        expect_within_bound<double>(name, y, want, n, 2 * default_bound_factor);
      else
        expect_within_bound<float>(name, y, want, n, 2 * default_bound_factor);
    }
}

// Each configuration departs from an accepted shape in one respect, so a refusal can be traced to
// that property. The lengths lie just outside the range (64, 4096), beside its lower end (127,
// 129) or off the powers of two (96).
std::vector<Case> declined_cases() {
  std::vector<Case> all;
  for (int precision : {d, s}) {
    const std::string p = precision == d ? "z" : "c";
    for (std::size_t n : {64, 96, 127, 129, 4096}) all.push_back({p + std::to_string(n), batch(precision, n, 3, false)});
    Configuration half = batch(precision, 256, 3, false);
    half.scale = 0.5;
    all.push_back({p + "_scale_half", half});
    Configuration other = batch(precision, 256, 3, false);
    other.other_scale = 0.5;
    all.push_back({p + "_other_scale_half", other});
    Configuration stride = batch(precision, 512, 1, false);
    stride.input_strides = {2};
    all.push_back({p + "_input_stride_2", stride});
    Configuration out_stride = batch(precision, 512, 1, false);
    out_stride.output_strides = {2};
    all.push_back({p + "_output_stride_2", out_stride});
    // batch() takes a single length, so a lambda called on the spot replaces it. Both dimensions
    // are 128, a length taken on its own, which leaves the rank as the reason to decline.
    all.push_back({p + "_two_dimensions", [&] {
                     Configuration c = batch(precision, 128, 1, false);
                     c.lengths = {128, 128};
                     return c;
                   }()});
  }
  return all;
}

class RowBatchDeclines : public ::testing::TestWithParam<Case> {};

TEST_P(RowBatchDeclines, Declines) {
  const Configuration& c = GetParam().c;
  const std::string name = std::string(record_of(c.precision)) + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  ASSERT_TRUE(commit.has_value()) << name;
  if (!commit->reached_record()) return;  // refused before the walk
  EXPECT_TRUE(commit->declined()) << name << ": status " << commit->status();
  // Declining must also leave the descriptor unclaimed, whatever status came back.
  EXPECT_NE(commit->descriptor()->active_backend, record(c.precision)) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RowBatchDeclines, ::testing::ValuesIn(declined_cases()),
                         [](const auto& info) { return info.param.name; });

// Split storage declines: the record is asked again with the storage
// switched on its committed descriptor.
TEST(RowBatchSplit, SplitStorageDeclines) {
  for (int precision : {d, s}) {
    std::optional<RecordCommit> commit = commit_through(batch(precision, 256, 2, false), record_of(precision));
    ASSERT_TRUE(commit.has_value());
    // The first commit has to succeed, so that the refusal below can come from the changed storage
    // alone.
    ASSERT_EQ(commit->status(), 0);
    dfti_descriptor* h = commit->descriptor();
    // Written straight into the descriptor, which leaves the rest of its committed state as it was
    // for the direct call to the record.
    h->complex_storage = DFTI_VAL_REAL_REAL;
    const bkd_record* r = record(precision);
    EXPECT_EQ(r->commit(r, h), 100) << record_of(precision);
  }
}

// ---- Through the public interface ---------------------------------------------

template <class T>
std::vector<std::complex<T>> random_values(std::size_t count, Random& random) {
  // Braced initialisers are evaluated left to right, so the real part is drawn before the
  // imaginary part and a given random sequence always yields the same values.
  std::vector<std::complex<T>> x(count);
  for (auto& v : x) v = {T(random.uniform()), T(random.uniform())};
  return x;
}

template <class T>
std::vector<LongComplex> oracle_of(const std::complex<T>* x, std::size_t n) {
  // The sign is fixed to forward, so this oracle suits forward transforms only.
  return naive_dft(std::vector<std::complex<T>>(x, x + n), forward_sign);
}

template <class T>
std::vector<LongComplex> widened(const std::complex<T>* y, std::size_t n) {
  std::vector<LongComplex> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(widen(y[i]));
  return out;
}

// The walk of a public descriptor reaches the backend first; distances of
// 0 (every transform reads and writes the same elements) are used as
// given; a team of threads shares the transforms.
template <class T>
void public_descriptor(std::size_t n, std::size_t howmany, long distance, int threads) {
  const int precision = sizeof(T) == 8 ? d : s;
  const std::string what = std::string(record_of(precision)) + " public n=" + std::to_string(n) + " howmany " +
                           std::to_string(howmany) + " distance " + std::to_string(distance) + " threads " +
                           std::to_string(threads) + " build " + std::string(build_under_test().tag);
  dfti_descriptor* h = nullptr;
  // The one-dimensional kind (the general creator makes a descriptor of
  // the multi-dimensional kind even for one dimension).
  const long created = precision == d ? DftiCreateDescriptor_d_1d(&h, DFTI_VAL_COMPLEX, long(n))
                                      : DftiCreateDescriptor_s_1d(&h, DFTI_VAL_COMPLEX, long(n));
  ASSERT_EQ(created, 0) << what;
  EXPECT_EQ(DftiSetValue(h, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)), 0) << what;
  EXPECT_EQ(DftiSetValue(h, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany)), 0) << what;
  EXPECT_EQ(DftiSetValue(h, DFTI_CFG_INPUT_DISTANCE, distance), 0) << what;
  EXPECT_EQ(DftiSetValue(h, DFTI_CFG_OUTPUT_DISTANCE, distance), 0) << what;
  // The hooks go in before the commit, since the thread count is already settled when it is
  // checked right after it.
  if (threads > 1) use_team_hooks(h, threads);
  ASSERT_EQ(DftiCommitDescriptor(h), 0) << what;
  EXPECT_EQ(h->active_backend, record(precision)) << what;
  EXPECT_LE(h->thread_count, std::int32_t(howmany)) << what;
  Random random;
  SCOPED_TRACE(random.describe());
  // The last transform needs no gap after it: 7 transforms of 512 at distance 520 span 520 x 6 +
  // 512 = 3632 elements.
  const std::size_t span = distance == 0 ? n : std::size_t(distance) * (howmany - 1) + n;
  const std::vector<std::complex<T>> x = random_values<T>(span, random);
  std::vector<std::complex<T>> y(span);
  const std::uint64_t before = threaded_team_calls();
  // The cast only satisfies the parameter type. The oracle reads x after this call, so the
  // transform must not change it.
  ASSERT_EQ(DftiComputeForward(h, const_cast<std::complex<T>*>(x.data()), y.data()), 0) << what;
  if (threads > 1 && howmany > 1) {
    EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
  }
  std::vector<LongComplex> got, want;
  // At distance 0 all transforms turn the same n inputs into the same n outputs, so one comparison
  // covers the batch.
  for (std::size_t t = 0; t < (distance == 0 ? 1 : howmany); ++t) {
    const std::vector<LongComplex> one = oracle_of(x.data() + t * std::size_t(distance), n);
    const std::vector<LongComplex> out = widened(y.data() + t * std::size_t(distance), n);
    want.insert(want.end(), one.begin(), one.end());
    got.insert(got.end(), out.begin(), out.end());
  }
  expect_within_bound<T>(what, got, want, n);
  DftiFreeDescriptor(&h);
}

TEST(RowBatchPublic, WalkDistanceZeroAndTeams) {
  public_descriptor<double>(1024, 1, 1024, 1);
  public_descriptor<float>(128, 1, 128, 1);
  public_descriptor<double>(256, 4, 0, 1);
  public_descriptor<float>(2048, 3, 0, 1);
  // Seven transforms on three threads, then five on four, do not divide evenly. The last call has
  // more threads than transforms, so its thread count must come down from 4 to at most 2.
  public_descriptor<double>(512, 7, 520, 3);
  public_descriptor<float>(1024, 5, 1030, 4);
  public_descriptor<double>(128, 2, 130, 4);
}

}  // namespace
}  // namespace nxr::test
