// The whole-batch passes that a committed one-dimensional descriptor
// exposes to the backends holding it as a sub-descriptor (the general
// fallback's row loop of a bound transform, the column-batch backend's one
// pass): which configurations bind one, in each build that has them; and
// for each that does, the pass called in place of the compute slot against
// the oracle and bit for bit against the slot itself.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

// The compute slot replaced by the bound pass, as a parent calls it.
int through_pass_forward(dfti_descriptor* h, void* input, void* output, void*, void*) {
  return h->pass_forward(h, input, h->placement == DFTI_VAL_INPLACE ? input : output);
}
int through_pass_backward(dfti_descriptor* h, void* input, void* output, void*, void*) {
  return h->pass_backward(h, input, h->placement == DFTI_VAL_INPLACE ? input : output);
}

enum class Binder { fallback, colbatch };

struct Case {
  std::string name;
  Binder binder;
  Configuration c;
  bool bound;  // in the 128- and 256-bit builds; the 512-bit builds bind none
  // A group of a few columns on the fallback, bound in the 128-bit builds
  // alone (through a buffer in the pass's frame, work included).
  bool frame_group = false;
};
void PrintTo(const Case& test, std::ostream* os) { *os << test.name; }

std::string record_of(Binder binder, int precision) {
  if (binder == Binder::fallback) return precision == d ? "legacy_dc1d" : "legacy_sc1d";
  return precision == d ? "bkd_z1d_colbatch" : "bkd_c1d_colbatch";
}

// Rows: `howmany` transforms of n points, `distance` apart.
Configuration rows(int precision, bool forward, std::size_t n, std::size_t howmany,
                   std::ptrdiff_t distance) {
  Configuration c;
  c.precision = precision;
  c.forward = forward;
  c.lengths = {n};
  c.transforms = howmany;
  c.input_distance = distance;
  c.output_distance = distance;
  return c;
}

// Columns: transform t's element k at t + k x stride.
Configuration columns(int precision, bool forward, std::size_t n, std::size_t howmany) {
  Configuration c = rows(precision, forward, n, howmany, 1);
  c.input_strides = {std::ptrdiff_t(howmany)};
  c.output_strides = {std::ptrdiff_t(howmany)};
  return c;
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const int precision : {s, d})
    for (const bool forward : {true, false}) {
      const std::string stem = std::string(precision == d ? "z" : "c") + (forward ? "_fwd_" : "_bwd_");
      // The fallback: short kernels, bound transforms and codelet nodes,
      // in and out of place, padded distances, a lone transform.
      all.push_back({stem + "rows_16x16", Binder::fallback, rows(precision, forward, 16, 16, 16), true});
      all.push_back({stem + "rows_7x5_distance_9", Binder::fallback, rows(precision, forward, 7, 5, 9), true});
      Configuration padded = rows(precision, forward, 24, 17, 26);
      padded.output_distance = 30;
      all.push_back({stem + "rows_24x17_distances_26_30", Binder::fallback, padded, true});
      Configuration in_place = rows(precision, forward, 100, 3, 104);
      in_place.in_place = true;
      all.push_back({stem + "rows_100x3_in_place", Binder::fallback, in_place, true});
      all.push_back({stem + "rows_48x1", Binder::fallback, rows(precision, forward, 48, 1, 0), true});
      // A scale stays the node kernel's.
      Configuration scaled = rows(precision, forward, 24, 4, 24);
      scaled.scale = 0.5;
      all.push_back({stem + "rows_24x4_scaled", Binder::fallback, scaled, true});
      Configuration scaled_short = rows(precision, forward, 8, 3, 8);
      scaled_short.scale = 2;
      all.push_back({stem + "rows_8x3_scaled", Binder::fallback, scaled_short, true});
      all.push_back({stem + "rows_64x3", Binder::fallback, rows(precision, forward, 64, 3, 64), true});
      // What the row loop would not do alone: offsets, strides, rows one
      // element apart.
      Configuration offset = rows(precision, forward, 16, 4, 16);
      offset.input_offset = 3;
      all.push_back({stem + "rows_offset_3", Binder::fallback, offset, false});
      Configuration strided = rows(precision, forward, 16, 4, 40);
      strided.input_strides = {2};
      all.push_back({stem + "rows_input_stride_2", Binder::fallback, strided, false});
      // Columns on the fallback: the 128-bit builds bind a group of up to
      // 4 double or 8 single columns that fits the pass's frame, in and out
      // of place, scaled or not; more columns or longer ones keep the slot.
      all.push_back({stem + "columns_on_fallback", Binder::fallback, columns(precision, forward, 16, 8), false,
                     precision == s});
      all.push_back({stem + "columns_16x4_on_fallback", Binder::fallback, columns(precision, forward, 16, 4),
                     false, true});
      Configuration group_in_place = columns(precision, forward, 100, 3);
      group_in_place.in_place = true;
      group_in_place.scale = 0.5;
      all.push_back({stem + "columns_100x3_in_place_scaled_on_fallback", Binder::fallback, group_in_place, false,
                     true});
      all.push_back({stem + "columns_64x2_on_fallback", Binder::fallback, columns(precision, forward, 64, 2),
                     false, true});
      all.push_back({stem + "columns_600x4_on_fallback", Binder::fallback, columns(precision, forward, 600, 4),
                     false, false});
      // Groups whose kernel has a column form run it where the columns
      // lie: in place, with other strides on the two sides, and columns
      // crowded into a few cache sets, which keep the frame.
      Configuration forms_in_place = columns(precision, forward, 32, 4);
      forms_in_place.in_place = true;
      all.push_back({stem + "columns_32x4_in_place_on_fallback", Binder::fallback, forms_in_place, false, true});
      Configuration forms_strided = columns(precision, forward, 64, 4);
      forms_strided.input_strides = {5};
      forms_strided.output_strides = {41};
      all.push_back({stem + "columns_64x4_strides_5_41_on_fallback", Binder::fallback, forms_strided, false, true});
      Configuration forms_crowded = columns(precision, forward, 32, 4);
      forms_crowded.input_strides = {256};
      forms_crowded.output_strides = {256};
      all.push_back({stem + "columns_32x4_strides_256_on_fallback", Binder::fallback, forms_crowded, false, true});
      // The column-batch backend: one-pass lengths with whole and partial
      // groups, in place, a scale; two passes bind nothing.
      all.push_back({stem + "columns_16x13", Binder::colbatch, columns(precision, forward, 16, 13), true});
      Configuration in_place_columns = columns(precision, forward, 32, 8);
      in_place_columns.in_place = true;
      in_place_columns.scale = 0.125;
      all.push_back({stem + "columns_32x8_in_place_scaled", Binder::colbatch, in_place_columns, true});
      Configuration crowded = columns(precision, forward, 16, 4);
      crowded.input_strides = {512};
      crowded.output_strides = {520};
      all.push_back({stem + "columns_16x4_strides_512_520", Binder::colbatch, crowded, true});
      all.push_back({stem + "columns_100x8_two_passes", Binder::colbatch, columns(precision, forward, 100, 8), false});
      Configuration column_offset = columns(precision, forward, 16, 8);
      column_offset.output_offset = 5;
      all.push_back({stem + "columns_output_offset_5", Binder::colbatch, column_offset, false});
    }
  return all;
}

template <class T>
void check(const Case& test, RecordCommit& commit, const std::string& what) {
  const Configuration& c = test.c;
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  const std::vector<LongComplex> by_slot = commit.run(input);
  dfti_descriptor* h = commit.descriptor();
  const compute_fn slot = c.forward ? h->compute_forward : h->compute_backward;
  (c.forward ? h->compute_forward : h->compute_backward) =
      c.forward ? through_pass_forward : through_pass_backward;
  const std::vector<LongComplex> by_pass = commit.run(input);
  (c.forward ? h->compute_forward : h->compute_backward) = slot;
  expect_within_bound<T>(what, by_pass, oracle_transform(c, input), c.lengths[0]);
  ASSERT_EQ(by_pass.size(), by_slot.size()) << what;
  for (std::size_t k = 0; k < by_pass.size(); ++k)
    ASSERT_EQ(by_pass[k], by_slot[k]) << what << " element " << k << " differs from the compute slot's";
}

class BatchPass : public ::testing::TestWithParam<Case> {};

TEST_P(BatchPass, BoundWhereTheSlotWouldRunItAlone) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  const std::string record = record_of(test.binder, c.precision);
  std::optional<RecordCommit> commit = commit_through(c, record);
  if (!commit.has_value()) GTEST_SKIP() << "build " << build_under_test().tag << " lists no " << record;
  const std::string what = record + " build " + std::string(build_under_test().tag) + ": " + c.describe();
  ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  const dfti_descriptor* h = commit->descriptor();
  // A transform that wants scratch keeps the slot, which provides it: in
  // some builds a length's spec needs work where another's codelet does not.
  const bool expected = (test.bound && build_under_test().vector_bits != 512 && h->scratch_size == 0) ||
                        (test.frame_group && build_under_test().vector_bits == 128);
  ASSERT_EQ((c.forward ? h->pass_forward : h->pass_backward) != nullptr, expected) << what;
  if (!expected) return;
  if (c.precision == d)
    check<double>(test, *commit, what);
  else
    check<float>(test, *commit, what);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchPass, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// An uncommit clears the passes with the plan they point into.
TEST(BatchPass, ClearedWhenTheDescriptorChanges) {
  if (build_under_test().vector_bits == 512) GTEST_SKIP() << "the 512-bit builds bind no pass";
  for (const Binder binder : {Binder::fallback, Binder::colbatch}) {
    const Configuration c =
        binder == Binder::fallback ? rows(d, true, 16, 16, 16) : columns(d, true, 16, 8);
    std::optional<RecordCommit> commit = commit_through(c, record_of(binder, d));
    if (!commit.has_value()) continue;
    dfti_descriptor* h = commit->descriptor();
    ASSERT_NE(h->pass_forward, nullptr) << record_of(binder, d);
    ASSERT_EQ(DftiSetValue(h, DFTI_CFG_FORWARD_SCALE, 0.5), 0);
    EXPECT_EQ(h->pass_forward, nullptr) << record_of(binder, d);
    EXPECT_EQ(h->pass_backward, nullptr) << record_of(binder, d);
  }
}

}  // namespace
}  // namespace nxr::test
