// The tiny two- and three-dimensional backends (tiny_2d_*, tiny_3d_*) in each
// build that lists them: every admitted n, complex and real, both directions,
// against the long-double oracle with batches, padded strides, distances,
// offsets, in and out of place and guard zones; the declines; the thread
// rules on real teams; the real transforms in place, where the rows are
// written over their own input.
#include <gtest/gtest.h>

#include <cmath>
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
constexpr int complex_domain = DFTI_VAL_COMPLEX, real_domain = DFTI_VAL_REAL;

// Builds the record's name from precision, domain and rank: double, complex, rank 3 gives
// "tiny_3d_z2z", and single, real, rank 2 gives "tiny_2d_c2s". Direction plays no part, so a real
// record serves both ways. Each result is 11 characters long, and TinyDeclines relies on that when
// it cuts the record out of a case name.
std::string record_of(int precision, int domain, std::size_t rank) {
  const bool real = domain == real_domain;
  const char* kind = precision == d ? (real ? "z2d" : "z2z") : (real ? "c2s" : "c2c");
  return "tiny_" + std::to_string(rank) + "d_" + kind;
}

// Looks the record up by name in the build under test. The tests treat a null result as "this
// build does not list it" and skip, and they compare the pointer with active_backend to see who
// took a descriptor.
const bkd_record* record(const std::string& name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

// Number of points in one transform, with the batch left out. The tests hand it to the error check
// as the transform size, and for real data it still counts full rows rather than the stored half
// rows.
std::size_t points(const Configuration& c) {
  std::size_t count = 1;
  for (const std::size_t length : c.lengths) count *= length;
  return count;
}

// One configuration with the expected answer. The name becomes the gtest parameter name, so within
// a suite it must be unique and use only letters, digits and underscores. TinyDeclines reads the
// record from the name and does not look at `taken`.
struct Case {
  std::string name;
  Configuration c;
  bool taken;
};

// Sets the precision, domain, direction and `rank` equal lengths. The batch, strides, distances,
// offsets and scales keep the defaults of Configuration, so a caller changes just the property it
// wants to probe.
Configuration cube(int precision, int domain, std::size_t rank, std::size_t n, bool forward) {
  Configuration c;
  c.precision = precision;
  c.domain = domain;
  c.forward = forward;
  c.lengths.assign(rank, n);
  return c;
}

// Strides of a padded row-major array whose rows hold `row` elements of
// which `pad` are unused, planes likewise padded.
std::vector<std::ptrdiff_t> padded(std::size_t rank, std::size_t n, std::size_t row,
                                   std::size_t pad) {
  // Rank 3 adds three elements after each plane on top of the row padding, so the plane stride is
  // not a multiple of the row stride. With n = 6, row = 4, pad = 1 the row stride is 5 and the
  // result is {33, 5, 1}.
  const std::ptrdiff_t r = std::ptrdiff_t(row + pad);
  if (rank == 2) return {r, 1};
  return {r * std::ptrdiff_t(n) + 3, r, 1};
}

// Every admitted n in both precisions, domains, ranks and directions, in one
// of three layouts chosen by n: a padded batch of three with distances, a
// batch in place (complex; real: a dense batch of two), one transform with
// offsets.
std::vector<Case> transform_cases() {
  std::vector<Case> all;
  std::vector<std::size_t> sizes;
  // The sizes are 1 to 16 and then 32. The layout below follows n % 3, so 3, 6, ... 15 get the
  // padded batch, 1, 4, ... 16 the dense or in-place batch, and 2, 5, ... 14 and 32 the offsets.
  for (std::size_t n = 1; n <= 16; ++n) sizes.push_back(n);
  sizes.push_back(32);
  for (const int precision : {s, d})
    for (const int domain : {complex_domain, real_domain})
      for (const std::size_t rank : {2u, 3u})
        for (const std::size_t n : sizes)
          for (const bool forward : {true, false}) {
            Configuration c = cube(precision, domain, rank, n, forward);
            const bool real = domain == real_domain;
            // Complex values stored per row of a half spectrum: 3 for n = 5 and 4 for n = 6.
            const std::size_t half = n / 2 + 1;
            // A real transform has half rows on one side only, the output going forward and the
            // input going backward. The padded strides are built from these row lengths, so mixing
            // up the sides would make the rows of the longer side overlap.
            const std::size_t in_row = real && !forward ? half : n;
            const std::size_t out_row = real && forward ? half : n;
            std::string layout;
            switch (n % 3) {
              case 0:
                c.transforms = 3;
                c.input_strides = padded(rank, n, in_row, 2);
                c.output_strides = padded(rank, n, out_row, 1);
                // The distance covers n steps of the slowest stride plus a gap, so the transforms
                // of a batch cannot overlap. For a complex n = 6 square the input rows are 8 apart
                // and the distance is 8 * 6 + 7 = 55; the output has 7 and 7 * 6 + 5 = 47.
                // Different values on the two sides expose a swap of input and output.
                c.input_distance = c.input_strides[0] * std::ptrdiff_t(n) + 7;
                c.output_distance = c.output_strides[0] * std::ptrdiff_t(n) + 5;
                layout = "padded_batch";
                break;
              case 1:
                c.transforms = 2;
                // Real data stays out of place here because an in-place real transform needs row
                // padding to hold its half spectrum; real_in_place sets that layout up.
                c.in_place = !real;
                layout = real ? "dense_batch" : "in_place_batch";
                break;
              default:
                // Different offsets on the two sides show whether each one is applied to its own
                // buffer.
                c.input_offset = 3;
                c.output_offset = 5;
                layout = "offsets";
                break;
            }
            // A complex 1 x 1 array has no dimension left once unit lengths
            // are dropped: rank 0, which no tiny record takes.
            const bool taken = real || n > 1;
            const std::string name = record_of(precision, domain, rank) + "_n" +
                                     std::to_string(n) + (forward ? "_fwd_" : "_bwd_") + layout;
            all.push_back({name, c, taken});
          }
  return all;
}

class TinyTransforms : public ::testing::TestWithParam<Case> {};

// Offers the configuration to the named record, then either expects a decline or runs the accepted
// commit on random input and compares it with the oracle's result for the same input. The same
// case list serves every build, since a build without the record skips.
TEST_P(TinyTransforms, AgainstOracle) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  const std::string name = record_of(c.precision, c.domain, c.lengths.size());
  std::optional<RecordCommit> commit = commit_through(c, name);
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  const std::string what = name + ": " + c.describe();
  if (!test.taken) {
    EXPECT_TRUE(commit->declined()) << what << " status " << commit->status();
    return;
  }
  // Must be an assertion that stops the test, since the run below needs an accepted commit.
  ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  Random random;
  // Attaches the description of the random source to any failure below, so that a failing input
  // can be traced.
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  if (c.precision == d)
    expect_within_bound<double>(what, commit->run(input), oracle_transform(c, input), points(c));
  else
    expect_within_bound<float>(what, commit->run(input), oracle_transform(c, input), points(c));
}

INSTANTIATE_TEST_SUITE_P(Cases, TinyTransforms, ::testing::ValuesIn(transform_cases()),
                         [](const auto& info) { return info.param.name; });

// The 16- and 32-point complex cubes whose third dimension the 256-bit
// builds run through a slab copy (plane strides of 4 KiB and more), at
// padded strides with distances, out of place and in place: the copy must
// follow the caller's strides both ways and leave the padding alone. The
// rotation above gives these sizes dense layouts only.
std::vector<Case> slab_cases() {
  std::vector<Case> all;
  for (const int precision : {s, d})
    for (const std::size_t n : {16u, 32u})
      for (const bool in_place : {false, true})
        for (const bool forward : {true, false}) {
          Configuration c = cube(precision, complex_domain, 3, n, forward);
          c.transforms = 2;
          c.in_place = in_place;
          // Three unused elements per row. For n = 32 the rows are 35 apart, the planes 35 * 32 +
          // 3 = 1123, and the transforms 1123 * 32 + 5 = 35941.
          c.input_strides = padded(3, n, n, 3);
          // In place, input and output share one buffer, so strides and distance must be the same
          // on both sides. Out of place the output gets a different padding, which would reveal a
          // copy that uses the input strides in both directions.
          c.output_strides = in_place ? c.input_strides : padded(3, n, n, 1);
          c.input_distance = c.input_strides[0] * std::ptrdiff_t(n) + 5;
          c.output_distance = in_place ? c.input_distance : c.output_strides[0] * std::ptrdiff_t(n) + 2;
          const std::string name = record_of(precision, complex_domain, 3) + "_n" + std::to_string(n) +
                                   (forward ? "_fwd_" : "_bwd_") + (in_place ? "padded_in_place" : "padded_apart");
          all.push_back({name, c, true});
        }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Slabs, TinyTransforms, ::testing::ValuesIn(slab_cases()),
                         [](const auto& info) { return info.param.name; });

// Declines that do not depend on threads.
std::vector<Case> decline_cases() {
  // Each entry starts from a plain cube and changes one property, so that a decline can be put
  // down to that property. Names must begin with the record's name, because TinyDeclines takes the
  // record from there.
  std::vector<Case> all;
  for (const int precision : {s, d})
    for (const int domain : {complex_domain, real_domain})
      for (const std::size_t rank : {2u, 3u}) {
        const std::string record = record_of(precision, domain, rank);
        // 17 and 33 lie one above the sizes 16 and 32 that transform_cases expects to be taken.
        // One is tried forward and the other backward.
        all.push_back({record + "_n17", cube(precision, domain, rank, 17, true), false});
        all.push_back({record + "_n33", cube(precision, domain, rank, 33, false), false});
        Configuration unequal = cube(precision, domain, rank, 16, true);
        // Shortens only the slowest dimension, giving 8 x 16 or 8 x 16 x 16. Both lengths are
        // admitted on their own, so the inequality is what must cause the decline.
        unequal.lengths[0] = 8;
        all.push_back({record + "_16_by_8", unequal, false});
        Configuration forward_scale = cube(precision, domain, rank, 4, true);
        // The usual 1/N normalisation for n = 4: 4 * 4 = 16 points in two dimensions and 4 * 4 * 4
        // = 64 in three.
        forward_scale.scale = rank == 2 ? 1.0 / 16 : 1.0 / 64;
        all.push_back({record + "_forward_scale", forward_scale, false});
        Configuration backward_scale = cube(precision, domain, rank, 4, true);
        // The configuration runs forward, yet the scale of the opposite direction must also lead
        // to a decline, because one committed descriptor serves both directions.
        backward_scale.other_scale = 0.5;
        all.push_back({record + "_backward_scale", backward_scale, false});
        Configuration unit_stride = cube(precision, domain, rank, 4, true);
        // Neighbours within a row are two apart, so a row of 4 spans 8 and a plane of 4 rows spans
        // 32. The layout is valid and free of overlap; the step of 2 is the only thing to decline.
        unit_stride.input_strides = rank == 2 ? std::vector<std::ptrdiff_t>{8, 2}
                                              : std::vector<std::ptrdiff_t>{32, 8, 2};
        all.push_back({record + "_first_stride_2", unit_stride, false});
      }
  // The other rank is not this record's.
  all.push_back({"tiny_2d_z2z_rank_3", cube(d, complex_domain, 3, 4, true), false});
  return all;
}

class TinyDeclines : public ::testing::TestWithParam<Case> {};

TEST_P(TinyDeclines, Declined) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  // Takes the record from the first 11 characters of the case name rather than from the
  // configuration. This is what lets "tiny_2d_z2z_rank_3" offer a three-dimensional transform to
  // the two-dimensional record; record_of on its configuration would pick tiny_3d_z2z instead.
  const std::string name = test.name.substr(0, 11);
  std::optional<RecordCommit> commit = commit_through(c, name);
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  EXPECT_TRUE(commit->declined()) << name << ": " << c.describe() << " status " << commit->status();
  // A record that declines must not leave the descriptor marked as committed.
  EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TinyDeclines, ::testing::ValuesIn(decline_cases()),
                         [](const auto& info) { return info.param.name; });

// ---- Public descriptors on real teams ------------------------------------------

// A dense batch of n^rank transforms through the public interface, the
// descriptor on a team of `threads` before its commit.
struct Public {
  // Owned by this object and freed in the destructor. A copy would free the same handle again, so
  // pass a Public by reference. The constructor checks with EXPECT because gtest's ASSERT macros
  // return from the function and cannot be used in a constructor.
  dfti_descriptor* handle = nullptr;
  Public(int precision, int domain, std::size_t rank, std::size_t n, std::size_t howmany,
         int threads) {
    std::vector<long> lengths(rank, long(n));
    EXPECT_EQ(DftiCreateDescriptor(&handle, precision, domain, long(rank), lengths.data()), 0);
    // DFTI descriptors start out in place, so separate input and output buffers have to be
    // requested.
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)), 0);
    const bool real = domain == real_domain;
    if (real) {
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)),
                0);
    }
    // Distances of a dense batch, each side in its own element type. Only the last dimension of a
    // real output is halved: for n = 7 and rank 3 the input distance is 343 reals and the output
    // distance 7 * 7 * 4 = 196 complex values.
    std::size_t in = 1, out = 1;
    for (std::size_t i = 0; i < rank; ++i) {
      in *= n;
      out *= real && i + 1 == rank ? n / 2 + 1 : n;
    }
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany)), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, long(in)), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, long(out)), 0);
    if (real) {
      // The real rows are dense, the half rows n / 2 + 1 apart.
      std::vector<long> in_strides{0}, out_strides{0};
      long real_stride = 1, half_stride = 1;
      std::vector<long> r(rank), hs(rank);
      // Walks from the fastest dimension to the slowest, and the `i-- > 0` form ends the unsigned
      // loop without wrapping. The factor n / 2 + 1 enters once, after the last dimension. With n
      // = 7 and rank 3 the strides come out as {49, 7, 1} and {28, 4, 1}.
      for (std::size_t i = rank; i-- > 0;) {
        r[i] = real_stride;
        hs[i] = half_stride;
        real_stride *= long(n);
        half_stride *= i + 1 == rank ? long(n / 2 + 1) : long(n);
      }
      // DFTI stride arrays hold the offset first and then one stride per dimension, so the values
      // go in after the leading 0.
      in_strides.insert(in_strides.end(), r.begin(), r.end());
      out_strides.insert(out_strides.end(), hs.begin(), hs.end());
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, in_strides.data()), 0);
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, out_strides.data()), 0);
    }
    // The hooks go in before the caller commits, because the record decides on the number of
    // threads during the commit.
    if (threads > 1) use_team_hooks(handle, threads);
  }
  ~Public() { DftiFreeDescriptor(&handle); }
  dfti_descriptor* descriptor() const { return handle; }
};

// A public descriptor's shape, batch and team size, with the answer expected from the tiny record
// at commit.
struct ThreadRule {
  std::string name;
  int precision;
  int domain;
  std::size_t rank;
  std::size_t n;
  std::size_t howmany;
  int threads;
  bool taken;
};

// Batches of two or more are expected to be taken at each size listed. For one transform the
// answer depends on size and team together: the 16-point double cube is taken on three threads and
// declined on four, while the smaller 15-point cube is taken even on eight.
std::vector<ThreadRule> thread_rules() {
  return {
      {"complex_12x12_two_threads_one", d, complex_domain, 2, 12, 1, 2, false},
      {"complex_12x12_two_threads_two", d, complex_domain, 2, 12, 2, 2, true},
      {"complex_8x8_four_threads_one", s, complex_domain, 2, 8, 1, 4, true},
      {"complex_32x32_two_threads_one", s, complex_domain, 2, 32, 1, 2, false},
      {"real_9x9_two_threads_one", d, real_domain, 2, 9, 1, 2, false},
      {"real_9x9_two_threads_three", s, real_domain, 2, 9, 3, 2, true},
      {"complex_16_cube_four_threads_one", d, complex_domain, 3, 16, 1, 4, false},
      {"complex_16_cube_three_threads_one", d, complex_domain, 3, 16, 1, 3, true},
      {"complex_16_cube_four_threads_two", s, complex_domain, 3, 16, 2, 4, true},
      {"complex_32_cube_two_threads_one", s, complex_domain, 3, 32, 1, 2, false},
      {"complex_15_cube_eight_threads_one", d, complex_domain, 3, 15, 1, 8, true},
      {"real_16_cube_four_threads_one", s, real_domain, 3, 16, 1, 4, false},
      {"real_32_cube_two_threads_one", d, real_domain, 3, 32, 1, 2, false},
      // Transforms shared out by the balanced split, more than threads and
      // fewer.
      {"complex_6x6_batch_5_on_2", d, complex_domain, 2, 6, 5, 2, true},
      {"complex_5_cube_batch_7_on_3", s, complex_domain, 3, 5, 7, 3, true},
      {"complex_4x4_batch_2_on_4", d, complex_domain, 2, 4, 2, 4, true},
      {"real_6x6_batch_5_on_2", s, real_domain, 2, 6, 5, 2, true},
      {"real_7_cube_batch_4_on_3", d, real_domain, 3, 7, 4, 3, true},
  };
}

class TinyThreads : public ::testing::TestWithParam<ThreadRule> {};

// Runs one forward transform of a dense batch and checks each member against the naive transform.
// The descriptor must be committed out of place with the layout that Public sets, and T must match
// the rule's precision.
template <class T>
void check_threaded_forward(const ThreadRule& rule, const Public& p, const std::string& what) {
  using Complex = std::complex<T>;
  const bool real = rule.domain == real_domain;
  const std::vector<std::size_t> lengths(rule.rank, rule.n);
  std::size_t count = 1;
  for (const std::size_t length : lengths) count *= length;
  // Stored values of one half spectrum. The division is exact because count is a power of n: for 9
  // x 9 it is 81 / 9 * 5 = 45.
  const std::size_t half_count = count / rule.n * (rule.n / 2 + 1);
  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<Complex> x(count * rule.howmany);
  std::vector<T> xr(count * rule.howmany);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // For real rules the library reads xr and the oracle reads x, which holds the same values with
    // a zero imaginary part. Rounding to T comes first, so both work on identical numbers.
    xr[i] = T(random.uniform());
    x[i] = real ? Complex(xr[i], 0) : Complex(T(random.uniform()), T(random.uniform()));
  }
  std::vector<Complex> y((real ? half_count : count) * rule.howmany);
  const std::uint64_t before = threaded_team_calls();
  ASSERT_EQ(DftiComputeForward(p.handle, real ? static_cast<void*>(xr.data()) : x.data(), y.data()), 0)
      << what;
  // Only a batch is required to have used the team. For one transform the counter is left
  // unchecked.
  const bool shared = rule.threads > 1 && rule.howmany > 1;
  if (shared) {
    EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
  }
  std::vector<LongComplex> got, want;
  for (std::size_t t = 0; t < rule.howmany; ++t) {
    const std::vector<Complex> one(x.begin() + std::ptrdiff_t(t * count),
                                   x.begin() + std::ptrdiff_t((t + 1) * count));
    // The oracle gives full rows, so for real data the filter below keeps the first n / 2 + 1
    // values of each row of n. With n = 9 that is indices 0 to 4 of every nine, in the order in
    // which y stores them.
    const std::vector<LongComplex> full = naive_dft_md(one, lengths, forward_sign);
    const std::size_t row = real ? rule.n / 2 + 1 : rule.n;
    for (std::size_t i = 0; i < count; ++i)
      if (i % rule.n < row) want.push_back(full[i]);
    const std::size_t stored = real ? half_count : count;
    for (std::size_t i = 0; i < stored; ++i) got.push_back(widen(y[t * stored + i]));
  }
  // The whole batch is compared at once, but the size passed on is that of one transform, since
  // the rounding error grows with the transform and not with the batch.
  expect_within_bound<T>(what, got, want, count);
}

TEST_P(TinyThreads, RuleAndSplit) {
  const ThreadRule& rule = GetParam();
  const std::string name = record_of(rule.precision, rule.domain, rule.rank);
  if (record(name) == nullptr) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  Public p(rule.precision, rule.domain, rule.rank, rule.n, rule.howmany, rule.threads);
  // The public commit has to succeed even where the tiny record declines, because another backend
  // then takes the descriptor.
  ASSERT_EQ(DftiCommitDescriptor(p.handle), 0) << rule.name;
  const std::string what = name + " " + rule.name + " build " + std::string(build_under_test().tag);
  if (!rule.taken) {
    EXPECT_NE(p.descriptor()->active_backend, record(name)) << what;
    return;
  }
  // Records before this one in the list (the three-dimensional complex
  // backends on several threads, the rectangular one at 8 x 8) may take the
  // descriptor first: the committed descriptor is then offered to this
  // record itself.
  if (p.descriptor()->active_backend != record(name)) {
    ASSERT_EQ(record(name)->commit(record(name), p.descriptor()), 0) << what;
  }
  // Checked on both paths: whether the walk chose this record or the direct commit handed it over,
  // the computation below must run through it.
  ASSERT_EQ(p.descriptor()->active_backend, record(name)) << what;
  if (rule.precision == d)
    check_threaded_forward<double>(rule, p, what);
  else
    check_threaded_forward<float>(rule, p, what);
}

INSTANTIATE_TEST_SUITE_P(Rules, TinyThreads, ::testing::ValuesIn(thread_rules()),
                         [](const auto& info) { return info.param.name; });

// ---- Real transforms in place ----------------------------------------------------

// The rows are written over their own input (odd n one real further on, the
// kernels' overlap), then the half spectrum is transformed back in place
// with half the real strides as its complex strides.
template <class T>
void real_in_place(std::size_t rank, std::size_t n) {
  using Complex = std::complex<T>;
  const int precision = sizeof(T) == 8 ? d : s;
  const std::string name = record_of(precision, real_domain, rank);
  // GTEST_SKIP returns from this helper only, so the loops in ForwardThenBackward go on to the
  // next call.
  if (record(name) == nullptr) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << name;
  const std::string what = name + " in place n " + std::to_string(n);
  const std::size_t half = n / 2 + 1, howmany = 2;
  const std::size_t plane = rank == 3 ? n * half : half;  // complex values
  // For n = 5 and rank 3, half is 3, a plane holds 15 complex values and one transform 75. For
  // rank 2 one transform holds 15.
  const std::size_t one = (rank == 3 ? n : 1) * n * half;  // complex values of one transform
  // Real strides twice the complex ones, row-major with the offset first.
  std::vector<long> complex_strides{0}, real_strides{0};
  if (rank == 3) complex_strides.push_back(long(plane));
  complex_strides.push_back(long(half));
  complex_strides.push_back(1);
  // Skips the leading offset, doubles each stride because a complex value spans two reals, and
  // keeps the fastest at 1 because the reals of a row are adjacent. For n = 5 and rank 3, {0, 15,
  // 3, 1} becomes {0, 30, 6, 1}, so a row of 5 reals sits in a slot of 6.
  for (std::size_t k = 1; k < complex_strides.size(); ++k)
    real_strides.push_back(k + 1 == complex_strides.size() ? 1 : 2 * complex_strides[k]);
  dfti_descriptor* handle = nullptr;
  std::vector<long> lengths(rank, long(n));
  ASSERT_EQ(DftiCreateDescriptor(&handle, precision, real_domain, long(rank), lengths.data()), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_INPLACE)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany)), 0);
  // Each distance counts elements of its own side, reals for the input and complex values for the
  // output, so 2 * one and one describe the same step in memory.
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, long(2 * one)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, long(one)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, real_strides.data()), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, complex_strides.data()), 0);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
  EXPECT_EQ(handle->active_backend, record(name)) << what;

  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<Complex> data(howmany * one);
  // The standard lets an array of std::complex<T> be read as pairs of T, so the same storage
  // serves as the real rows.
  T* reals = reinterpret_cast<T*>(data.data());
  const std::size_t rows = one / half;
  std::vector<std::vector<Complex>> inputs(howmany);
  for (std::size_t t = 0; t < howmany; ++t)
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t i = 0; i < n; ++i) {
        const T x = T(random.uniform());
        // Row r of transform t starts where its half spectrum will start. For n = 5, rank 2, t =
        // 1, r = 2 that is real index 2 * (15 + 2 * 3) = 42. A copy goes into `inputs` because the
        // transform overwrites this buffer.
        reals[2 * (t * one + r * half) + i] = x;
        inputs[t].push_back(Complex(x, 0));
      }
  ASSERT_EQ(DftiComputeForward(handle, data.data()), 0) << what;
  const std::vector<std::size_t> dims(rank, n);
  std::vector<LongComplex> got, want;
  for (std::size_t t = 0; t < howmany; ++t) {
    const std::vector<LongComplex> full = naive_dft_md(inputs[t], dims, forward_sign);
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t i = 0; i < half; ++i) {
        want.push_back(full[r * n + i]);
        got.push_back(widen(data[t * one + r * half + i]));
      }
  }
  expect_within_bound<T>(what + " forward", got, want, rows * n);

  // Backward: the halves are the input now.
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, complex_strides.data()), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, real_strides.data()), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, long(one)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, long(2 * one)), 0);
  // The changed strides and distances take effect through a new commit. It must land on the same
  // record again.
  ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
  EXPECT_EQ(handle->active_backend, record(name)) << what;
  // Works on the spectrum the forward transform left in `data`, so the comparison below covers the
  // errors of both passes.
  ASSERT_EQ(DftiComputeBackward(handle, data.data()), 0) << what;
  got.clear();
  want.clear();
  // With both scales at 1, forward followed by backward multiplies the data by the number of
  // points, 25 for 5 x 5. The expected values are the saved inputs times this factor.
  const long double volume = (long double)(rows * n);
  for (std::size_t t = 0; t < howmany; ++t)
    for (std::size_t r = 0; r < rows; ++r)
      for (std::size_t i = 0; i < n; ++i) {
        // Reads only the n reals of each row and skips the padding behind them, whose content
        // after the transform is not part of the result.
        got.push_back(LongComplex(reals[2 * (t * one + r * half) + i], 0));
        want.push_back(volume * widen(inputs[t][r * n + i]));
      }
  expect_within_bound<T>(what + " backward", got, want, rows * n);
  DftiFreeDescriptor(&handle);
}

// Covers the trivial row of one real, odd lengths, where a slot has one spare real, and even
// lengths, where it has two.
TEST(TinyRealInPlace, ForwardThenBackward) {
  for (const std::size_t rank : {2u, 3u})
    for (const std::size_t n : {1u, 5u, 6u, 15u, 16u, 32u}) {
      real_in_place<double>(rank, n);
      real_in_place<float>(rank, n);
    }
}

}  // namespace
}  // namespace nxr::test
