// The chirp-convolution backends (bluestein_z, _c complex; _d, _s real) in
// the build this run forces, committed through the record itself (they
// stand after the fallback, so the walk reaches them only for what the
// fallback cannot commit): complex n = 3, 5, 6, 1000, 1025 against the
// long-double oracle in and out of place with offsets and guard zones; real
// data in every format (CCE and CCS: n/2+1 complex values, PACK and PERM: n
// reals and not one value more); threaded steps under real teams; the
// declines; recommit and free without leaks. (A prime above 2^24 through
// the public walk: bluestein_walk_test.cpp, labelled slow.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/guard_zone.h"
#include "kit/kit.h"
#include "kit/packed_real.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;
const std::size_t lengths[] = {3, 5, 6, 1000, 1025};

const bkd_record* record(const std::string& name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

std::string complex_record(int precision) { return precision == d ? "bluestein_z" : "bluestein_c"; }
std::string real_record(int precision) { return precision == d ? "bluestein_d" : "bluestein_s"; }

TEST(Bluestein, ComplexLengthsMatchTheOracle) {
  Random random;
  SCOPED_TRACE(random.describe());
  for (const int precision : {d, s})
    for (const std::size_t n : lengths)
      for (const bool forward : {true, false})
        for (const bool in_place : {false, true}) {
          Configuration c;
          c.precision = precision;
          c.lengths = {n};
          c.forward = forward;
          c.in_place = in_place;
          c.input_offset = 2;
          c.output_offset = in_place ? 2 : 3;
          const std::string name = complex_record(precision) + ": " + c.describe();
          std::optional<RecordCommit> commit = commit_through(c, complex_record(precision));
          ASSERT_TRUE(commit.has_value()) << name;
          ASSERT_TRUE(commit->accepted()) << name << ": status " << commit->status();
          EXPECT_EQ(commit->descriptor()->data_pointer_count, in_place ? 1 : 2) << name;
          const std::vector<LongComplex> input = random_input(c, random);
          if (precision == d)
            expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), n);
          else
            expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), n);
        }
}

// A real descriptor committed by the walk, then handed to the record.
struct RealCase {
  int precision;
  std::size_t n;
  PackedFormat format;
  bool forward;
  bool in_place;
  std::string describe() const {
    return real_record(precision) + " n " + std::to_string(n) + " " + format_name(format) +
           (forward ? " forward" : " backward") + (in_place ? " in place" : " out of place") +
           " build " + std::string(build_under_test().tag);
  }
};

dfti_descriptor* real_descriptor(const RealCase& r) {
  dfti_descriptor* handle = nullptr;
  long status = DftiCreateDescriptor(&handle, r.precision, DFTI_VAL_REAL, 1, long(r.n));
  if (status == 0)
    status = DftiSetValue(handle, DFTI_CFG_PLACEMENT,
                          r.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE));
  if (status == 0) {
    const bool cce = r.format == PackedFormat::cce;
    status = DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE,
                          cce ? int(DFTI_VAL_COMPLEX_COMPLEX) : int(DFTI_VAL_COMPLEX_REAL));
    if (status == 0 && !cce) {
      const int value = r.format == PackedFormat::ccs    ? DFTI_VAL_CCS_FORMAT
                        : r.format == PackedFormat::pack ? DFTI_VAL_PACK_FORMAT
                                                         : DFTI_VAL_PERM_FORMAT;
      status = DftiSetValue(handle, DFTI_CFG_PACKED_FORMAT, value);
    }
  }
  if (status == 0) status = DftiCommitDescriptor(handle);
  EXPECT_EQ(status, 0) << r.describe();
  return handle;
}

template <class T>
void check_real(const RealCase& r, Random& random) {
  const std::string name = r.describe();
  dfti_descriptor* descriptor = real_descriptor(r);
  ASSERT_NE(descriptor, nullptr) << name;
  const bkd_record* bluestein = record(real_record(r.precision));
  ASSERT_EQ(bluestein->commit(bluestein, descriptor), 0) << name;
  const std::size_t packed = packed_real_count(r.format, r.n);
  const std::size_t in_count = r.forward ? r.n : packed, out_count = r.forward ? packed : r.n;
  std::vector<T> input(in_count);
  std::vector<long double> want;
  if (r.forward) {
    for (T& x : input) x = T(random.uniform());
    want = naive_real_forward(input, r.format);
  } else {
    std::vector<LongComplex> half(r.n / 2 + 1);
    for (LongComplex& x : half) x = {random.uniform(), random.uniform()};
    half[0].imag(0);
    if (r.n % 2 == 0) half.back().imag(0);
    const std::vector<long double> values = pack_spectrum(half, r.n, r.format);
    for (std::size_t i = 0; i < in_count; ++i) input[i] = T(values[i]);
    want = naive_real_backward(input, r.n, r.format);
  }
  // One buffer for both sides in place, long enough for the longer side.
  const std::size_t room = r.in_place ? std::max(in_count, out_count) : in_count;
  Guarded<T> in(room), out(r.in_place ? 0 : out_count);
  std::copy(input.begin(), input.end(), in.data());
  const std::vector<T> in_before = in.store, out_before = out.store;
  const long status = r.forward ? (r.in_place ? DftiComputeForward(descriptor, in.data())
                                              : DftiComputeForward(descriptor, in.data(), out.data()))
                                : (r.in_place ? DftiComputeBackward(descriptor, in.data())
                                              : DftiComputeBackward(descriptor, in.data(), out.data()));
  EXPECT_EQ(status, 0) << name;
  Guarded<T>& result = r.in_place ? in : out;
  const std::vector<T>& before = r.in_place ? in_before : out_before;
  // Nothing beyond the output side's own values.
  expect_untouched_outside(name, result, before, strided_layout(out_count, 1), 1);
  if (!r.in_place) {
    EXPECT_TRUE(in.store == in_before) << name << ": input changed";
  }
  std::vector<long double> got(result.data(), result.data() + out_count);
  expect_within_bound<T>(name, got, want, r.n);
  DftiFreeDescriptor(&descriptor);
}

TEST(Bluestein, RealDataInEveryFormat) {
  Random random;
  SCOPED_TRACE(random.describe());
  for (const int precision : {d, s})
    for (const std::size_t n : lengths)
      for (const PackedFormat format : all_packed_formats)
        for (const bool forward : {true, false})
          for (const bool in_place : {false, true}) {
            const RealCase r{precision, n, format, forward, in_place};
            if (precision == d)
              check_real<double>(r, random);
            else
              check_real<float>(r, random);
          }
}

// The steps split over a real team give the same transform.
TEST(Bluestein, ThreadedStepsUnderRealTeams) {
  Random random;
  for (const int precision : {d, s}) {
    Configuration c;
    c.precision = precision;
    c.lengths = {1025};
    c.forward = precision == d;
    c.in_place = false;
    std::optional<RecordCommit> commit = commit_through(c, complex_record(precision));
    ASSERT_TRUE(commit.has_value() && commit->accepted());
    dfti_descriptor* descriptor = commit->descriptor();
    use_team_hooks(descriptor, 4);
    descriptor->thread_count = 4;
    const std::uint64_t before = threaded_team_calls();
    const std::vector<LongComplex> input = random_input(c, random);
    const std::string name = complex_record(precision) + " on 4 threads: " + c.describe();
    if (precision == d)
      expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), 1025);
    else
      expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), 1025);
    EXPECT_GE(threaded_team_calls() - before, 4u) << name;
  }
}

TEST(Bluestein, Declines) {
  struct Decline {
    const char* name;
    void (*change)(Configuration&);
  };
  const Decline declines[] = {
      {"power_of_two", [](Configuration& c) { c.lengths = {4096}; }},
      {"two_transforms", [](Configuration& c) { c.transforms = 2; }},
      {"scale_half", [](Configuration& c) { c.scale = 0.5; }},
      {"input_stride_2", [](Configuration& c) { c.input_strides = {2}; }},
      {"output_stride_2", [](Configuration& c) { c.output_strides = {2}; }},
      {"length_1", [](Configuration& c) { c.lengths = {1}; }},
  };
  for (const int precision : {d, s})
    for (const Decline& decline : declines) {
      Configuration c;
      c.precision = precision;
      c.lengths = {1000};
      decline.change(c);
      std::optional<RecordCommit> commit = commit_through(c, complex_record(precision));
      ASSERT_TRUE(commit.has_value());
      EXPECT_TRUE(commit->declined()) << decline.name << ": status " << commit->status();
      EXPECT_EQ(commit->descriptor()->active_backend, nullptr) << decline.name;
    }
  // Scrambled order, split storage and the other precision, on an
  // otherwise accepted descriptor.
  Configuration c;
  c.lengths = {1000};
  std::optional<RecordCommit> commit = commit_through(c, "bluestein_z");
  ASSERT_TRUE(commit.has_value() && commit->accepted());
  dfti_descriptor* descriptor = commit->descriptor();
  descriptor->ordering = DFTI_VAL_BACKWARD_SCRAMBLED;
  EXPECT_EQ(record("bluestein_z")->commit(record("bluestein_z"), descriptor), 100);
  descriptor->ordering = DFTI_VAL_ORDERED;
  descriptor->complex_storage = DFTI_VAL_REAL_REAL;
  EXPECT_EQ(record("bluestein_z")->commit(record("bluestein_z"), descriptor), 100);
  descriptor->complex_storage = DFTI_VAL_COMPLEX_COMPLEX;
  EXPECT_EQ(record("bluestein_c")->commit(record("bluestein_c"), descriptor), 100);
  EXPECT_EQ(record("bluestein_d")->commit(record("bluestein_d"), descriptor), 100);
  // Detach of a descriptor the record does not own.
  EXPECT_EQ(record("bluestein_c")->detach(record("bluestein_c"), descriptor), 7);
}

std::int64_t held_bytes() {
  std::int32_t blocks = 0;
  return nxr_serv_mem_stat(&blocks);
}

TEST(Bluestein, RecommitAndFreeHoldNoMemory) {
  Configuration c;
  c.lengths = {1000};
  c.in_place = true;
  Random random;
  for (int round = 0; round < 2; ++round) {
    const std::int64_t before = held_bytes();
    {
      std::optional<RecordCommit> commit = commit_through(c, "bluestein_z");
      ASSERT_TRUE(commit.has_value() && commit->accepted());
      const std::int64_t committed = held_bytes();
      const bkd_record* r = record("bluestein_z");
      for (int again = 0; again < 3; ++again) {
        ASSERT_EQ(r->commit(r, commit->descriptor()), 0);
        EXPECT_EQ(held_bytes(), committed) << "recommit " << again;
      }
      const std::vector<LongComplex> input = random_input(c, random);
      expect_within_bound<double>("bluestein_z recommitted", commit->run(input),
                                  oracle_transform(c, input), 1000);
    }
    if (round == 1) {
      EXPECT_EQ(held_bytes(), before);
    }
  }
}

}  // namespace
}  // namespace nxr::test
