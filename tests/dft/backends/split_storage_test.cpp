// Split-storage transforms (separate real and imaginary arrays) of any
// rank and batch shape, in the build this run forces, through the public
// commit walk: the split backends take them (bkd_as2s_n_m over several
// dimensions, bkd_as2s_1_m over batch dimensions that do not merge,
// bkd_ss2s_1_1 / bkd_ds2s_1_1 for each one-dimensional batch), and every
// result agrees with the long-double oracle, in place and out of place,
// with guard zones, with the sequential hooks and with real thread teams.
// Recommits after a scale change and after a lost spec, and freeing, give
// every byte back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/guard_zone.h"
#include "kit/kit.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

struct SplitCase {
  std::string name;
  Configuration c;  // complex domain; the storage is made split here
  int threads = 1;  // above 1: the descriptor runs on a real team
};

long configure_split(const Configuration& c, dfti_descriptor** handle) {
  std::vector<long> lengths(c.lengths.begin(), c.lengths.end());
  long status = lengths.size() == 1
                    ? DftiCreateDescriptor(handle, c.precision, DFTI_VAL_COMPLEX, 1, lengths[0])
                    : DftiCreateDescriptor(handle, c.precision, DFTI_VAL_COMPLEX,
                                           long(lengths.size()), lengths.data());
  if (status != 0) return status;
  auto set = [&](long result) {
    if (status == 0) status = result;
  };
  set(DftiSetValue(*handle, DFTI_CFG_COMPLEX_STORAGE, int(DFTI_VAL_REAL_REAL)));
  set(DftiSetValue(*handle, DFTI_CFG_PLACEMENT,
                   c.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)));
  set(DftiSetValue(*handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(c.transforms)));
  auto strides = [](const Layout& layout) {
    std::vector<long> values{long(layout.offset)};
    for (const std::ptrdiff_t stride : layout.effective_strides()) values.push_back(long(stride));
    return values;
  };
  const Layout in = c.input_layout(), out = c.output_layout();
  const std::vector<long> in_strides = strides(in), out_strides = strides(out);
  set(DftiSetValue(*handle, DFTI_CFG_INPUT_STRIDES, in_strides.data()));
  if (!c.in_place) set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_STRIDES, out_strides.data()));
  if (c.transforms > 1) {
    set(DftiSetValue(*handle, DFTI_CFG_INPUT_DISTANCE, long(*in.distance)));
    if (!c.in_place) set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_DISTANCE, long(*out.distance)));
  }
  set(DftiSetValue(*handle, c.forward ? DFTI_CFG_FORWARD_SCALE : DFTI_CFG_BACKWARD_SCALE,
                   c.scale));
  if (c.other_scale != 1)
    set(DftiSetValue(*handle, c.forward ? DFTI_CFG_BACKWARD_SCALE : DFTI_CFG_FORWARD_SCALE,
                     c.other_scale));
  return status;
}

// Runs the committed split transform on the configuration's dense input
// and returns the dense output; every value outside the layout (and the
// guard zones) must stay as it was, an out-of-place input untouched.
template <class T>
std::vector<LongComplex> run_split(const Configuration& c, dfti_descriptor* descriptor,
                                   const std::vector<LongComplex>& input) {
  const Layout in_layout = c.input_layout(), out_layout = c.output_layout();
  std::vector<long double> re(input.size()), im(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) re[i] = input[i].real(), im[i] = input[i].imag();
  Guarded<T> in_re(in_layout.extent()), in_im(in_layout.extent());
  scatter<T>(re, in_re.data(), in_layout);
  scatter<T>(im, in_im.data(), in_layout);
  const std::vector<T> kept_re = in_re.store, kept_im = in_im.store;
  Guarded<T> out_re(c.in_place ? 0 : out_layout.extent()), out_im(c.in_place ? 0 : out_layout.extent());
  const std::vector<T> blank_re = out_re.store, blank_im = out_im.store;
  const std::string name = c.describe();
  long status;
  if (c.in_place) {
    status = c.forward ? DftiComputeForward(descriptor, in_re.data(), in_im.data())
                       : DftiComputeBackward(descriptor, in_re.data(), in_im.data());
    expect_untouched_outside(name + " re", in_re, kept_re, in_layout, 1);
    expect_untouched_outside(name + " im", in_im, kept_im, in_layout, 1);
    EXPECT_EQ(status, 0) << name;
    return gather_split(in_re.data(), in_im.data(), in_layout);
  }
  status = c.forward
               ? DftiComputeForward(descriptor, in_re.data(), in_im.data(), out_re.data(), out_im.data())
               : DftiComputeBackward(descriptor, in_re.data(), in_im.data(), out_re.data(), out_im.data());
  EXPECT_EQ(status, 0) << name;
  EXPECT_TRUE(in_re.store == kept_re && in_im.store == kept_im) << name << ": input changed";
  expect_untouched_outside(name + " re", out_re, blank_re, out_layout, 1);
  expect_untouched_outside(name + " im", out_im, blank_im, out_layout, 1);
  return gather_split(out_re.data(), out_im.data(), out_layout);
}

std::size_t points(const Configuration& c) {
  std::size_t n = 1;
  for (const std::size_t length : c.lengths) n *= length;
  return n;
}

void expect_correct(const std::string& name, const Configuration& c, dfti_descriptor* descriptor,
                    Random& random) {
  const std::vector<LongComplex> input = random_input(c, random);
  const std::vector<LongComplex> expected = oracle_transform(c, input);
  if (c.precision == d)
    expect_within_bound<double>(name, run_split<double>(c, descriptor, input), expected, points(c));
  else
    expect_within_bound<float>(name, run_split<float>(c, descriptor, input), expected, points(c));
}

const bkd_record* record(const char* name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

Configuration make(int precision, std::vector<std::size_t> lengths, bool forward, bool in_place,
                   std::size_t transforms = 1) {
  Configuration c;
  c.precision = precision;
  c.lengths = std::move(lengths);
  c.forward = forward;
  c.in_place = in_place;
  c.transforms = transforms;
  return c;
}

std::vector<SplitCase> cases() {
  std::vector<SplitCase> all;
  auto add = [&](std::string name, Configuration c, int threads = 1) {
    all.push_back({std::move(name), std::move(c), threads});
  };
  // One dimension: each layout route of the one-dimensional backend.
  add("d1_unit_single_out", make(d, {16}, true, false));
  add("s1_unit_single_in", make(s, {16}, false, true));
  // Work that fits the task's frame, and work that has to be allocated.
  add("s1_work_on_frame", make(s, {256}, true, false, 2));
  add("d1_work_allocated", make(d, {4096}, false, false));
  // One transform of the in-cache core's orders: the core called straight
  // from the transform object, unscaled, scaled by the object or after it.
  add("d1_core_single_out", make(d, {256}, true, false));
  add("s1_core_single_in_place", make(s, {128}, false, true));
  // The largest one-block orders, whose 16 KiB of work fill the frame.
  add("d1_core_1024_out", make(d, {1024}, true, false));
  add("s1_core_2048_in_place", make(s, {2048}, false, true));
  {
    Configuration c = make(d, {128}, true, true);
    c.scale = 1.0 / 128;  // applied by the transform object
    add("d1_core_spec_scales", c);
  }
  {
    Configuration c = make(s, {256}, false, false);
    c.scale = 0.5;
    add("s1_core_factor_half", c);
  }
  {
    Configuration c = make(d, {33}, true, false, 5);
    c.input_strides = {3};
    add("d1_gather_into_output", c);
  }
  {
    Configuration c = make(s, {64}, false, false, 7);
    c.output_strides = {2};
    c.output_offset = 5;
    add("s1_scatter_from_rows", c);
  }
  {
    Configuration c = make(d, {1000}, false, false, 3);
    c.input_strides = {2};
    c.output_strides = {3};
    c.input_offset = 1;
    c.scale = 1.0 / 1000;
    add("d1_both_strided_scaled", c);
  }
  for (const bool in_place : {true, false}) {
    // Distance 1 and stride the batch: groups of a whole line of transforms.
    Configuration c = make(s, {32}, true, in_place, 16);
    c.input_strides = {16};
    c.input_distance = 1;
    c.output_strides = {16};
    c.output_distance = 1;
    add(in_place ? "s1_interleaved_in_place" : "s1_interleaved_out", c);
  }
  {
    Configuration c = make(d, {12}, false, true, 9);
    c.input_strides = {9};
    c.input_distance = 1;
    c.scale = 0.5;
    add("d1_strided_in_place_factor", c);
  }
  {
    Configuration c = make(s, {8}, true, false);
    c.scale = 0.5;  // not a factor the spec knows: scaled after the transform
    add("s1_factor_half", c);
  }
  {
    Configuration c = make(d, {8}, true, false);
    c.scale = 1.0 / 8;  // applied by the transform object
    add("d1_spec_scales", c);
  }
  // Several dimensions.
  {
    Configuration c = make(d, {12, 10}, true, false);
    c.scale = 1.0 / 120;
    add("d2_out_scaled", c);
  }
  add("s2_in_place_backward", make(s, {16, 16}, false, true));
  add("s3_in_place_batch", make(s, {4, 6, 5}, true, true, 2));
  {
    Configuration c = make(d, {5, 4, 3}, false, false, 3);
    c.input_strides = {40, 9, 2};  // padded: no batch dimension merges
    c.input_distance = 230;
    c.output_strides = {1, 5, 21};
    c.output_distance = 90;
    c.output_offset = 2;
    add("d3_padded_batch_out", c);
  }
  {
    Configuration c = make(s, {6, 7}, true, false, 2);
    c.input_strides = {9, 1};
    c.input_distance = 60;  // rows padded, batch apart: two batch dimensions
    c.scale = 0.25;
    add("s2_padded_batch_factor", c);
  }
  add("d3_unit_dimension", make(d, {1, 12, 7}, false, false));
  // Real teams.
  {
    Configuration c = make(d, {24}, true, false, 40);
    c.input_strides = {2};
    c.output_strides = {3};
    add("d1_team_both_strided", c, 4);
  }
  add("s1_team_unit", make(s, {128}, false, true, 64), 4);
  add("d3_team_batch", make(d, {8, 6, 10}, false, true, 3), 3);
  return all;
}

class SplitStorage : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStorage, MatchesTheOracle) {
  const SplitCase& split = GetParam();
  const Configuration& c = split.c;
  Random random;
  SCOPED_TRACE(random.describe());
  const std::string name = split.name + ": " + c.describe() + " split" +
                           (split.threads > 1 ? " threads " + std::to_string(split.threads) : "");
  dfti_descriptor* descriptor = nullptr;
  ASSERT_EQ(configure_split(c, &descriptor), 0) << name;
  if (split.threads > 1) use_team_hooks(descriptor, split.threads);
  const std::uint64_t threaded_before = threaded_team_calls();
  ASSERT_EQ(DftiCommitDescriptor(descriptor), 0) << name;
  std::size_t dimensions = 0;
  for (const std::size_t length : c.lengths) dimensions += length > 1 ? 1 : 0;
  const char* one_d = c.precision == d ? "bkd_ds2s_1_1" : "bkd_ss2s_1_1";
  if (dimensions > 1) {
    EXPECT_EQ(descriptor->active_backend, record("bkd_as2s_n_m")) << name;
  } else {
    EXPECT_EQ(descriptor->active_backend, record(one_d)) << name;
  }
  expect_correct(name, c, descriptor, random);
  if (split.threads > 1) {
    EXPECT_GT(threaded_team_calls(), threaded_before) << name;
  }
  DftiFreeDescriptor(&descriptor);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SplitStorage, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Batch dimensions that never merge: a one-dimensional transform inside a
// three-dimensional padded array reaches bkd_as2s_1_m twice below the
// first dimension's child (three batch dimensions), and directly for two.
TEST(SplitStorage, BatchDimensionsThatDoNotMergeLoopThroughTheBatchRecord) {
  Random random;
  for (const std::size_t batch_dimensions : {2u, 3u}) {
    // The parent's first dimension becomes the child's transform; the other
    // dimensions and the batch its batch dimensions.
    Configuration c = make(d, batch_dimensions == 2 ? std::vector<std::size_t>{3, 5}
                                                    : std::vector<std::size_t>{3, 4, 5},
                           true, false, 2);
    if (batch_dimensions == 2) {
      c.input_strides = {7, 1};
      c.input_distance = 25;
    } else {
      c.input_strides = {31, 6, 1};
      c.input_distance = 101;
    }
    dfti_descriptor* descriptor = nullptr;
    ASSERT_EQ(configure_split(c, &descriptor), 0);
    ASSERT_EQ(DftiCommitDescriptor(descriptor), 0);
    EXPECT_EQ(descriptor->active_backend, record("bkd_as2s_n_m"));
    expect_correct("non-merging batch", c, descriptor, random);
    DftiFreeDescriptor(&descriptor);
  }
  // One dimension with a single public batch and a padded second batch made
  // by a two-dimensional child is what 1_m serves; committing it on its own:
  Configuration c = make(s, {10}, false, false, 4);
  dfti_descriptor* descriptor = nullptr;
  ASSERT_EQ(configure_split(c, &descriptor), 0);
  ASSERT_EQ(DftiCommitDescriptor(descriptor), 0);
  // A second batch dimension written straight into the committed batch, as
  // a parent backend does, then committed through the batch record.
  iotensor_item items[] = {{2, 10, 10}, {2, 100, 50}};
  descriptor->committed_batch.items[0] = items[0];
  Iotensor two{2, items};
  using Copy = int(Iotensor*, const Iotensor*, int);
  auto* copy = build_symbol<Copy>("dft", build_under_test().tag, "Iotensor_copy");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy(&descriptor->committed_batch, &two, 0), 0);
  const bkd_record* batch_record = record("bkd_as2s_1_m");
  ASSERT_EQ(batch_record->commit(batch_record, descriptor), 0);
  // Four transforms: the inner pair 10 apart, the outer pair 100 (input)
  // and 50 (output) apart.
  std::vector<float> in_re(210), in_im(210), out_re(80, 7.f), out_im(80, 7.f);
  for (std::size_t i = 0; i < in_re.size(); ++i)
    in_re[i] = float(random.uniform()), in_im[i] = float(random.uniform());
  ASSERT_EQ(DftiComputeBackward(descriptor, in_re.data(), in_im.data(), out_re.data(),
                                out_im.data()),
            0);
  for (const std::size_t outer : {0u, 1u})
    for (const std::size_t inner : {0u, 1u}) {
      std::vector<LongComplex> x(10);
      for (std::size_t k = 0; k < 10; ++k)
        x[k] = {in_re[outer * 100 + inner * 10 + k], in_im[outer * 100 + inner * 10 + k]};
      const std::vector<LongComplex> expected = naive_dft(x, backward_sign);
      std::vector<LongComplex> got(10);
      for (std::size_t k = 0; k < 10; ++k)
        got[k] = {out_re[outer * 50 + inner * 10 + k], out_im[outer * 50 + inner * 10 + k]};
      expect_within_bound<float>("1_m transform " + std::to_string(outer * 2 + inner), got,
                                 expected, 10);
    }
  EXPECT_EQ(out_re[20], 7.f) << "a gap between the batches was written";
  DftiFreeDescriptor(&descriptor);
}

std::int64_t held_bytes() {
  std::int32_t blocks = 0;
  return nxr_serv_mem_stat(&blocks);
}

// A recommit after the backward scale changed to 1/N rebuilds the spec with
// the backward flag; a spec lost to a failed rebuild is rebuilt at the next
// commit; freeing the descriptor gives back every byte.
TEST(SplitStorage, RecommitsRebuildTheSpecAndFreeingHoldsNoMemory) {
  Random random;
  for (int round = 0; round < 2; ++round) {
    const std::int64_t before = held_bytes();
    Configuration c = make(s, {40}, false, false, 3);
    dfti_descriptor* descriptor = nullptr;
    ASSERT_EQ(configure_split(c, &descriptor), 0);
    ASSERT_EQ(DftiCommitDescriptor(descriptor), 0);
    expect_correct("first commit", c, descriptor, random);
    c.scale = 1.0 / 40;
    ASSERT_EQ(DftiSetValue(descriptor, DFTI_CFG_BACKWARD_SCALE, c.scale), 0);
    ASSERT_EQ(DftiCommitDescriptor(descriptor), 0);
    expect_correct("backward 1/N", c, descriptor, random);
    // What a failed rebuild leaves: the plan without its spec (the first
    // field of the plan).
    using Free = int(void*);
    auto* release = build_symbol<Free>("dft", build_under_test().tag, "kvqsDFTFree_C_32f");
    ASSERT_NE(release, nullptr);
    void** spec = static_cast<void**>(descriptor->backend_block);
    ASSERT_NE(spec, nullptr);
    release(*spec);
    *spec = nullptr;
    ASSERT_EQ(DftiCommitDescriptor(descriptor), 0);
    expect_correct("rebuilt spec", c, descriptor, random);
    DftiFreeDescriptor(&descriptor);
    if (round == 1) {
      EXPECT_EQ(held_bytes(), before);
    }
  }
}

// Interleaved storage and backward-scrambled order are not split
// backends' business; neither are inner descriptors of a four-step split.
TEST(SplitStorage, DeclinesWhatItDoesNotCompute) {
  Configuration c = make(d, {16, 8}, true, false);
  std::optional<RecordCommit> interleaved = commit_through(c, "bkd_as2s_n_m");
  ASSERT_TRUE(interleaved.has_value());
  EXPECT_TRUE(interleaved->declined());
  dfti_descriptor* descriptor = nullptr;
  ASSERT_EQ(configure_split(make(d, {16}, true, false), &descriptor), 0);
  ASSERT_EQ(DftiCommitDescriptor(descriptor), 0);
  for (const char* name : {"bkd_ds2s_1_1", "bkd_as2s_1_m", "bkd_as2s_n_m"}) {
    const bkd_record* r = record(name);
    descriptor->ordering = DFTI_VAL_BACKWARD_SCRAMBLED;
    EXPECT_EQ(r->commit(r, descriptor), 100) << name;
    descriptor->ordering = DFTI_VAL_ORDERED;
    descriptor->path_flags |= dfti_path_four_inner;
    EXPECT_EQ(r->commit(r, descriptor), 100) << name;
    descriptor->path_flags &= ~dfti_path_four_inner;
  }
  const bkd_record* single = record("bkd_ss2s_1_1");
  EXPECT_EQ(single->commit(single, descriptor), 100) << "single record, double data";
  DftiFreeDescriptor(&descriptor);
}

}  // namespace
}  // namespace nxr::test
