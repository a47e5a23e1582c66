// The single-transform backends (bkd1_z, bkd1_c) in the build this run
// forces, committed through the test hook: every length of 1 to 4096
// commits or declines only for a work buffer that would not fit the stack
// buffer; accepted transforms against the long-double oracle under the four
// scale pairs the primitive spec applies, in and out of place, with guard
// zones; the declines; which record the walk picks; recommits and frees
// that give every byte back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "nxr_dfti.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

const char* record_of(int precision) { return precision == d ? "bkd1_z" : "bkd1_c"; }

std::size_t stack_work_bytes() { return build_under_test().tag == "avx512_vor" ? 65536 : 2048; }

// The work bytes the build's primitive spec of length n asks for.
std::int32_t spec_work_bytes(int precision, std::size_t n) {
  using Init = int(void**, std::int32_t, int, int);
  using Size = int(const void*, std::int32_t*);
  using Free = int(void*);
  const std::string_view tag = build_under_test().tag;
  const bool dp = precision == d;
  auto* init = build_symbol<Init>("dft", tag, dp ? "kvqsDFTInitAlloc_C_64fc" : "kvqsDFTInitAlloc_C_32fc");
  auto* size = build_symbol<Size>("dft", tag, dp ? "kvqsDFTGetBufSize_C_64fc" : "kvqsDFTGetBufSize_C_32fc");
  auto* release = build_symbol<Free>("dft", tag, dp ? "kvqsDFTFree_C_64fc" : "kvqsDFTFree_C_32fc");
  void* spec = nullptr;
  std::int32_t bytes = -1;
  if (init && size && release && init(&spec, std::int32_t(n), 8, 0) == 0) {
    size(spec, &bytes);
    release(spec);
  }
  return bytes;
}

Configuration single(int precision, std::size_t n, bool forward, bool in_place) {
  Configuration c;
  c.precision = precision;
  c.lengths = {n};
  c.forward = forward;
  c.in_place = in_place;
  return c;
}

// Scale pairs the spec expresses: none, forward 1/n, backward 1/n, both 1/sqrt n.
void set_scale_pair(Configuration& c, int pair) {
  const double n = double(c.lengths[0]);
  const double forward = pair == 1 ? 1 / n : pair == 3 ? 1 / std::sqrt(n) : 1;
  const double backward = pair == 2 ? 1 / n : pair == 3 ? 1 / std::sqrt(n) : 1;
  c.scale = c.forward ? forward : backward;
  c.other_scale = c.forward ? backward : forward;
}

std::int64_t held_bytes() {
  std::int32_t blocks = 0;
  return nxr_serv_mem_stat(&blocks);
}

TEST(SingleTransform, EveryLengthUpTo4096CommitsUnlessItsWorkOverflowsTheStack) {
  for (const int precision : {d, s}) {
    std::size_t declined = 0;
    for (std::size_t n = 1; n <= 4096; ++n) {
      const Configuration c = single(precision, n, true, n % 2 == 0);
      std::optional<RecordCommit> commit = commit_through(c, record_of(precision));
      ASSERT_TRUE(commit.has_value());
      if (commit->accepted()) {
        // Every accepted length once against the oracle: the naive transform
        // up to 1024 points, FFTW 3 in long double above (the avx512_vor
        // build accepts nearly every length).
        Random random;
        const std::vector<LongComplex> input = random_input(c, random);
        const std::string name = std::string(record_of(precision)) + ": " + c.describe();
        const std::vector<LongComplex> want =
            n <= 1024 ? oracle_transform(c, input) : fftwl_dft(input, {n}, forward_sign);
        if (precision == d)
          expect_within_bound<double>(name, commit->run(input), want, n);
        else
          expect_within_bound<float>(name, commit->run(input), want, n);
        continue;
      }
      ASSERT_TRUE(commit->declined()) << c.describe() << ": status " << commit->status();
      EXPECT_EQ(commit->status(), 101) << c.describe();
      EXPECT_GT(std::size_t(spec_work_bytes(precision, n)), stack_work_bytes()) << c.describe();
      ++declined;
    }
    std::printf("%s: %zu of 4096 lengths decline for their work buffer\n", record_of(precision),
                declined);
  }
}

TEST(SingleTransform, AcceptedTransformsMatchTheOracleUnderEveryScalePair) {
  Random random;
  SCOPED_TRACE(random.describe());
  const std::size_t lengths[] = {1,   2,   3,   4,   5,    7,    8,    12,   15,   16,   17,
                                 31,  64,  97,  100, 128,  243,  256,  500,  729,  1000, 1024,
                                 1536, 2047, 2048, 3000, 4095, 4096};
  int rotation = 0;
  for (const int precision : {d, s}) {
    for (const std::size_t n : lengths) {
      for (const bool forward : {true, false}) {
        for (const bool in_place : {false, true}) {
          Configuration c = single(precision, n, forward, in_place);
          set_scale_pair(c, rotation++ % 4);
          const std::string name = std::string(record_of(precision)) + ": " + c.describe();
          std::optional<RecordCommit> commit = commit_through(c, record_of(precision));
          ASSERT_TRUE(commit.has_value()) << name;
          if (commit->declined() &&
              std::size_t(spec_work_bytes(precision, n)) > stack_work_bytes())
            continue;
          ASSERT_TRUE(commit->accepted()) << name << ": status " << commit->status();
          const dfti_descriptor* descriptor = commit->descriptor();
          EXPECT_EQ(descriptor->commit_status, DFTI_VAL_COMMITTED) << name;
          EXPECT_EQ(descriptor->data_pointer_count, in_place ? 1 : 2) << name;
          const std::vector<LongComplex> input = random_input(c, random);
          if (precision == d)
            expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), n);
          else
            expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), n);
        }
      }
    }
  }
}

struct Decline {
  std::string name;
  Configuration configuration;
  int record_precision;
  void (*tamper)(dfti_descriptor*);
};

std::vector<Decline> declines() {
  std::vector<Decline> all;
  auto add = [&](std::string name, Configuration c, int record_precision = 0,
                 void (*tamper)(dfti_descriptor*) = nullptr) {
    all.push_back({std::move(name), c, record_precision ? record_precision : c.precision, tamper});
  };
  add("length_4097", single(d, 4097, true, false));
  {
    Configuration c = single(d, 64, true, false);
    c.transforms = 2;
    add("two_transforms", c);
  }
  {
    Configuration c = single(s, 64, true, true);
    c.input_offset = 1;
    add("input_offset_in_place", c);
  }
  {
    Configuration c = single(d, 64, false, false);
    c.output_offset = 1;
    add("output_offset_out_of_place", c);
  }
  {
    Configuration c = single(d, 8, true, false);
    c.scale = 0.5;
    add("forward_scale_half", c);
  }
  {
    Configuration c = single(s, 32, true, false);
    c.input_strides = {2};
    add("input_stride_2", c);
  }
  {
    Configuration c = single(d, 32, true, false);
    c.output_strides = {3};
    add("output_stride_3_out_of_place", c);
  }
  add("double_record_single_data", single(s, 64, true, false), d);
  add("single_record_double_data", single(d, 64, true, false), s);
  add("two_dimensions", [] {
    Configuration c = single(d, 8, true, false);
    c.lengths = {8, 8};
    return c;
  }());
  add("backward_scrambled", single(d, 64, true, true), 0, [](dfti_descriptor* x) {
    x->ordering = DFTI_VAL_BACKWARD_SCRAMBLED;
  });
  add("inner_of_four_step", single(d, 64, true, true), 0,
      [](dfti_descriptor* x) { x->path_flags |= dfti_path_four_inner; });
  add("split_storage", single(d, 64, true, true), 0,
      [](dfti_descriptor* x) { x->complex_storage = DFTI_VAL_REAL_REAL; });
  return all;
}

class Declines : public ::testing::TestWithParam<Decline> {};

TEST_P(Declines, LeaveTheDescriptorAsItWas) {
  const Decline& decline = GetParam();
  const Configuration& c = decline.configuration;
  // The record is asked on the descriptor as the walk leaves it before the
  // record's turn: uncommitted, after the normalisation.
  std::optional<RecordCommit> commit = commit_through(c, record_of(decline.record_precision));
  ASSERT_TRUE(commit.has_value());
  ASSERT_TRUE(commit->reached_record()) << c.describe();
  dfti_descriptor* descriptor = commit->descriptor();
  if (decline.tamper) {
    // Accepted as configured; asked again once uncommitted and changed.
    descriptor->uncommit(descriptor);
    decline.tamper(descriptor);
    const auto* record =
        build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(decline.record_precision));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->commit(record, descriptor), 101) << decline.name;
  } else {
    EXPECT_EQ(commit->status(), 101) << decline.name << ": " << c.describe();
  }
  EXPECT_EQ(descriptor->active_backend, nullptr) << decline.name;
  EXPECT_EQ(descriptor->backend_block, nullptr) << decline.name;
  EXPECT_EQ(descriptor->compute_forward, nullptr) << decline.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Declines, ::testing::ValuesIn(declines()),
                         [](const auto& info) { return info.param.name; });

// Through the public walk of the one-dimensional kinds: a short composite
// length of either precision lands on the single-transform record (no
// record before it serves 12 points).
TEST(SingleTransform, TheWalkPicksItForOneContiguousTransform) {
  for (const int precision : {d, s}) {
    dfti_descriptor* handle = nullptr;
    ASSERT_EQ(precision == d ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_COMPLEX, 12)
                               : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_COMPLEX, 12),
              0);
    ASSERT_EQ(DftiCommitDescriptor(handle), 0);
    const auto* record =
        build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
    EXPECT_EQ(handle->active_backend, record) << record_of(precision);
    DftiFreeDescriptor(&handle);
  }
}

// Recommits (of the same record, after the fallback, and the fallback after
// the record) release what the earlier commit built, and freeing gives
// every byte back.
TEST(SingleTransform, RecommitAndFreeHoldNoMemory) {
  const Configuration c = single(d, 60, true, false);
  const auto* record = build_symbol<const bkd_record>("dft", build_under_test().tag, "bkd1_z");
  const auto* fallback =
      build_symbol<const bkd_record>("dft", build_under_test().tag, "legacy_dc1d");
  ASSERT_NE(record, nullptr);
  ASSERT_NE(fallback, nullptr);
  Random random;
  for (int round = 0; round < 2; ++round) {
    const std::int64_t before = held_bytes();
    {
      std::optional<RecordCommit> commit = commit_through(c, "bkd1_z");
      ASSERT_TRUE(commit.has_value() && commit->accepted());
      dfti_descriptor* descriptor = commit->descriptor();
      const std::int64_t committed = held_bytes();
      for (int again = 0; again < 3; ++again) {
        ASSERT_EQ(record->commit(record, descriptor), 0);
        EXPECT_EQ(held_bytes(), committed) << "recommit " << again;
      }
      ASSERT_EQ(fallback->commit(fallback, descriptor), 0);
      EXPECT_EQ(descriptor->active_backend == record, false);
      ASSERT_EQ(record->commit(record, descriptor), 0);
      EXPECT_EQ(descriptor->active_backend, record);
      const std::vector<LongComplex> input = random_input(c, random);
      expect_within_bound<double>("bkd1_z after the fallback", commit->run(input),
                                  oracle_transform(c, input), 60);
    }
    // The first round may leave per-thread pool buffers behind; the second
    // must find the same footing.
    if (round == 1) {
      EXPECT_EQ(held_bytes(), before);
    }
  }
}

}  // namespace
}  // namespace nxr::test
