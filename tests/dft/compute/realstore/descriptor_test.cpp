// Real transforms in CCS, PACK and PERM committed and computed through the
// descriptor interface in the build this run forces (conjugate-even storage
// set to complex-real), against the long-double naive real DFT: one and two
// dimensions, even and odd lengths, in and out of place, batches at unit
// and other distances, strides, scales, both precisions and directions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "nxr_dfti.h"
#include "dft/compute/realstore/fake_real_kernels.h"
#include "dft/compute/realstore/storage_harness.h"

namespace nxr::test {
namespace {

// Strides and padding count reals on both sides, since a packed spectrum is stored as plain real
// values.
struct DescriptorCase {
  std::vector<long> lengths;  // row-major: the last varies fastest
  bool in_place;
  long count = 1;
  long real_stride = 1;    // element stride of the real side
  long packed_stride = 1;  // of the packed side (in place: the real side's)
  long padding = 0;        // extra elements per row (2-D) and per transform
  bool unit_distance = false;  // 1-D batch interleaved: distance 1, stride count
};

// The two scales differ and both are set for each run, so applying the wrong one changes the
// result. As powers of two they add no rounding of their own.
constexpr double forward_scale = 0.5;
constexpr double backward_scale = 0.25;

std::string describe(const DescriptorCase& c, PackedFormat format, bool forward, bool single) {
  std::string lengths;
  for (const long length : c.lengths) lengths += (lengths.empty() ? "" : "x") + std::to_string(length);
  const std::optional<Build> build = forced_build();
  return "descriptor real storage " + format_name(format) + (single ? " single " : " double ") +
         lengths + (c.in_place ? " in place " : " out of place ") +
         (forward ? "forward" : "backward") + " count " + std::to_string(c.count) + " strides " +
         std::to_string(c.real_stride) + "," + std::to_string(c.packed_stride) + " padding " +
         std::to_string(c.padding) + (c.unit_distance ? " unit distance" : "") + " build " +
         std::string(build ? build->tag : "detected");
}

struct Sides {
  Layout real;
  Layout packed;
};

// Computes where both sides of a batch lie. In place the two sides get the same strides and
// distance, so each row and each transform starts at the same element before and after;
// make_descriptor relies on this when it passes one set of strides for both.
Sides sides_of(const DescriptorCase& c, PackedFormat format) {
  const std::size_t count = static_cast<std::size_t>(c.count);
  const long ps = c.in_place ? c.real_stride : c.packed_stride;
  Sides s;
  if (c.lengths.size() == 1) {
    const std::size_t n = static_cast<std::size_t>(c.lengths[0]);
    // Interleaved batch: element j of transform b lies at j * count + b, so with count 4 transform
    // 1 uses 1, 5, 9 and so on.
    if (c.unit_distance) {
      return {strided_layout(n, c.count, count, 1),
              strided_layout(packed_real_count(format, n), c.count, count, 1)};
    }
    // The 2 leaves room for the longest packed row, CCS with n + 2 reals at even n. For length 12
    // with stride 2 in place, both sides get the distance 2 * (12 + 2) = 28.
    const long packed_distance = ps * (c.lengths[0] + 2 + c.padding);
    const long real_distance = c.in_place ? packed_distance : c.real_stride * (c.lengths[0] + c.padding);
    return {strided_layout(n, c.real_stride, count, real_distance),
            strided_layout(packed_real_count(format, n), ps, count, packed_distance)};
  }
  const std::size_t n1 = static_cast<std::size_t>(c.lengths[0]);
  const std::size_t n0 = static_cast<std::size_t>(c.lengths[1]);
  const std::size_t rows = packed_rows(format, n1), width = packed_row_length(format, n0);
  const long packed_row = ps * (static_cast<long>(width) + c.padding);
  // Row padding is counted in strided elements, the padding between transforms in plain reals.
  // Lengths {5, 2} with padding 1 out of place give real rows of 1 * (2 + 1) = 3 and a distance of
  // 3 * 5 + 1 = 16.
  const long real_row = c.in_place ? packed_row : c.real_stride * (c.lengths[1] + c.padding);
  s.packed.lengths = {rows, width};
  s.packed.strides = {packed_row, ps};
  s.packed.howmany = count;
  s.packed.distance = packed_row * static_cast<long>(rows) + c.padding;
  s.real.lengths = {n1, n0};
  s.real.strides = {real_row, c.real_stride};
  s.real.howmany = count;
  s.real.distance = c.in_place ? *s.packed.distance : real_row * static_cast<long>(n1) + c.padding;
  return s;
}

// The status returned is that of the first failure. The commit only follows when each setting
// succeeded, so a nonzero return can leave an uncommitted descriptor, which the caller has to
// free.
long make_descriptor(const DescriptorCase& c, PackedFormat format, bool single, bool forward,
                     const Sides& sides, dfti_descriptor** handle) {
  const int precision = single ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  const long dimension = long(c.lengths.size());
  long status = dimension == 1
                    ? DftiCreateDescriptor(handle, precision, DFTI_VAL_REAL, dimension, c.lengths[0])
                    : DftiCreateDescriptor(handle, precision, DFTI_VAL_REAL, dimension, c.lengths.data());
  if (status != 0) return status;
  auto set = [&](long result) {
    if (status == 0) status = result;
  };
  set(DftiSetValue(*handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_REAL)));
  set(DftiSetValue(*handle, DFTI_CFG_PACKED_FORMAT, int(dfti_format(format))));
  set(DftiSetValue(*handle, DFTI_CFG_PLACEMENT,
                   c.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)));
  set(DftiSetValue(*handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, c.count));
  // Input and output name the forward direction's sides; a backward
  // transform reads the output side.
  const Layout& in = forward ? sides.real : sides.packed;
  // The input settings get the side that this run reads, which is the packed side for a backward
  // run, so a descriptor fits only the direction it was made for.
  const Layout& out = forward ? sides.packed : sides.real;
  // The leading 0 is the offset that the interface expects before the strides.
  std::vector<long> in_strides{0}, out_strides{0};
  for (const std::ptrdiff_t stride : in.effective_strides()) in_strides.push_back(long(stride));
  for (const std::ptrdiff_t stride : out.effective_strides()) out_strides.push_back(long(stride));
  set(DftiSetValue(*handle, DFTI_CFG_INPUT_STRIDES, in_strides.data()));
  set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_STRIDES, c.in_place ? in_strides.data() : out_strides.data()));
  // A single transform has no use for a distance, so the default is left alone.
  if (c.count > 1) {
    set(DftiSetValue(*handle, DFTI_CFG_INPUT_DISTANCE, long(in.effective_distance())));
    set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_DISTANCE,
                     long(c.in_place ? in.effective_distance() : out.effective_distance())));
  }
  set(DftiSetValue(*handle, DFTI_CFG_FORWARD_SCALE, forward_scale));
  set(DftiSetValue(*handle, DFTI_CFG_BACKWARD_SCALE, backward_scale));
  if (status == 0) status = DftiCommitDescriptor(*handle);
  return status;
}

// One transform of a batch layout, as a layout of its own.
Layout single_of(const Layout& layout, std::size_t b) {
  Layout one = layout;
  // The start moves by b distances: with distance 18, transform 2 begins at 36. The distance is
  // then dropped, as one transform needs none.
  one.offset = layout.offset + static_cast<std::ptrdiff_t>(b) * layout.effective_distance();
  one.howmany = 1;
  one.distance.reset();
  return one;
}

// Random values are rounded to T, spread over the input layout and transformed, while the
// reference is worked out in long double from the rounded values, so input rounding is not taken
// for transform error. References are appended to want transform by transform and results to got
// in the same order; the two lists must line up for the comparison.
template <class T>
void run_case(const DescriptorCase& c, PackedFormat format, bool forward) {
  constexpr bool single = sizeof(T) == 4;
  const std::string name = describe(c, format, forward, single);
  SCOPED_TRACE(name);
  const Sides sides = sides_of(c, format);
  dfti_descriptor* handle = nullptr;
  const long committed = make_descriptor(c, format, single, forward, sides, &handle);
  if (committed != 0) DftiFreeDescriptor(&handle);
  ASSERT_EQ(committed, 0) << "commit";
  const bool two_dim = c.lengths.size() == 2;
  const std::size_t n0 = static_cast<std::size_t>(c.lengths.back());
  const std::size_t n1 = two_dim ? static_cast<std::size_t>(c.lengths[0]) : 1;
  const std::size_t count = static_cast<std::size_t>(c.count);

  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<long double> values(n0 * n1 * count);
  for (long double& value : values) value = random.uniform();
  const std::vector<T> rounded = narrow<T>(values);
  const Layout& in_layout = forward ? sides.real : sides.packed;
  const Layout& out_layout = forward ? sides.packed : sides.real;
  // In place the buffer must hold whichever side reaches further. The slack behind it is filled
  // with the sentinel too, so that writes just past the end can be seen.
  std::vector<T> input(std::max(in_layout.extent(), c.in_place ? out_layout.extent() : 0) +
                           storage_slack,
                       static_cast<T>(storage_sentinel));
  // The reference and, for backward transforms, the packed input.
  std::vector<long double> want, got;
  // Filled for two dimensions only. The images are kept until after the transform, because they
  // also tell which positions of a forward result to compare.
  std::vector<PackedImage> images(count);
  for (std::size_t b = 0; b < count; ++b) {
    const std::vector<long double> x(rounded.begin() + b * n0 * n1, rounded.begin() + (b + 1) * n0 * n1);
    const Layout real_one = single_of(sides.real, b), packed_one = single_of(sides.packed, b);
    if (!two_dim) {
      // This unscaled spectrum serves as the backward input; the forward reference is computed
      // separately with its scale.
      const std::vector<long double> packed = naive_real_forward(x, format);
      if (forward) {
        scatter<T>(x, input.data(), real_one);
        const std::vector<long double> part = naive_real_forward(x, format, forward_scale);
        want.insert(want.end(), part.begin(), part.end());
      } else {
        scatter<T>(packed, input.data(), packed_one);
        // Reads the packed input back from the buffer, after its rounding to T, rather than taking
        // the long-double values.
        const std::vector<long double> part =
            naive_real_backward(input.data(), packed_one, n0, format, backward_scale);
        want.insert(want.end(), part.begin(), part.end());
      }
      continue;
    }
    const std::vector<LongComplex> half = naive_real_forward_md(x, {n1, n0});
    // The naive transform gives n1 rows of n0 / 2 + 1 complex values, which are rearranged here
    // into the packed format.
    images[b] = pack_spectrum_2d(half, n1, n0, format);
    if (forward) {
      scatter<T>(x, input.data(), real_one);
      // Only the forward reference is scaled here. The backward input stays unscaled, as the
      // backward scale goes into its reference.
      for (long double& value : images[b].values) value *= forward_scale;
      const std::vector<long double> part = defined_values(images[b]);
      want.insert(want.end(), part.begin(), part.end());
    } else {
      scatter<T>(images[b].values, input.data(), packed_one);
      const std::vector<long double> part = naive_real_backward_md(
          unpack_spectrum_2d(gather(input.data(), packed_one), n1, n0, format), {n1, n0},
          backward_scale);
      want.insert(want.end(), part.begin(), part.end());
    }
  }

  const std::vector<T> original = input;
  std::vector<T> output(c.in_place ? 0 : out_layout.extent() + storage_slack,
                        static_cast<T>(storage_sentinel));
  long status;
  if (c.in_place)
    status = forward ? DftiComputeForward(handle, input.data()) : DftiComputeBackward(handle, input.data());
  else
    status = forward ? DftiComputeForward(handle, input.data(), output.data())
                     : DftiComputeBackward(handle, input.data(), output.data());
  // Freed before the assertion, which returns from the function when it fails.
  DftiFreeDescriptor(&handle);
  ASSERT_EQ(status, 0) << "compute";
  const T* result = c.in_place ? input.data() : output.data();
  for (std::size_t b = 0; b < count; ++b) {
    // Two-dimensional forward results are picked by the image, in the order used for want; other
    // results are read whole through the layout.
    const Layout one = single_of(out_layout, b);
    std::vector<long double> part;
    if (forward && two_dim)
      part = defined_values(result + one.offset, images[b], one.strides[0], one.strides[1]);
    else
      part = gather(result, one);
    got.insert(got.end(), part.begin(), part.end());
  }
  expect_within_bound<T>(name, got, want, n0 * n1);
  if (!c.in_place) {
    EXPECT_EQ(input, original) << "out-of-place input changed";
    EXPECT_EQ(stray_writes(output, {out_layout}), 0u) << "written outside the output";
  } else {
    // In place both layouts count as allowed, since positions of the input side that the output
    // does not cover may keep their old values.
    EXPECT_EQ(stray_writes(input, {sides.real, sides.packed}), 0u) << "written outside";
  }
}

const std::vector<DescriptorCase>& descriptor_cases() {
  static const std::vector<DescriptorCase> cases = {
      {.lengths = {16}, .in_place = true, .count = 3},
      {.lengths = {15}, .in_place = false, .count = 2},
      {.lengths = {12}, .in_place = true, .count = 2, .real_stride = 2},
      {.lengths = {9}, .in_place = false, .count = 3, .real_stride = 3, .packed_stride = 1},
      {.lengths = {10}, .in_place = false, .count = 2, .real_stride = 1, .packed_stride = 2},
      {.lengths = {20}, .in_place = false, .count = 1, .real_stride = 2, .packed_stride = 3},
      {.lengths = {8}, .in_place = false, .count = 4, .unit_distance = true},
      {.lengths = {11}, .in_place = true, .count = 3, .unit_distance = true},
      {.lengths = {4, 2}, .in_place = true},
      {.lengths = {5, 2}, .in_place = false, .count = 2, .padding = 1},
      {.lengths = {4, 6}, .in_place = false},
      {.lengths = {5, 8}, .in_place = true, .count = 2},
      {.lengths = {6, 7}, .in_place = false, .count = 2, .real_stride = 2, .packed_stride = 1},
      {.lengths = {3, 9}, .in_place = true, .real_stride = 2, .padding = 1},
      // Powers of two up to 64, which the 128-bit builds run through
      // codelets (a backward one in place scales the two values after
      // its row): strided in place, and columns of real values.
      {.lengths = {32}, .in_place = true, .count = 2, .real_stride = 2},
      {.lengths = {64}, .in_place = true, .count = 2, .real_stride = 3, .padding = 1},
      {.lengths = {4, 16}, .in_place = true, .real_stride = 2, .padding = 1},
      {.lengths = {8, 32}, .in_place = false, .count = 2},
  };
  return cases;
}

// With rows of 2, both columns hold real values after the row transform; from length 3 on there is
// a complex column too. So {4, 2} and {5, 2} also run where the column pass is not ready.
bool column_pass_needed(const DescriptorCase& c) { return c.lengths.size() == 2 && c.lengths[1] > 2; }

template <class T>
void run_table() {
  const std::optional<Build> build = forced_build();
  // Without a forced build the two readiness questions are asked for avx2; the answers decide only
  // which cases are skipped.
  const std::string tag(build ? build->tag : "avx2");
  const bool batch_ready = real_batch_ready(tag, sizeof(T) == 4);
  const bool columns_ready = column_pass_ready(tag, sizeof(T) == 4);
  for (const DescriptorCase& c : descriptor_cases()) {
    if (c.unit_distance && !batch_ready) continue;
    if (column_pass_needed(c) && !columns_ready) continue;
    // Six runs per case, so the 18 cases make 108 runs per precision when none is skipped.
    for (const PackedFormat format : {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm})
      for (const bool forward : {true, false}) run_case<T>(c, format, forward);
  }
  // Skipped cases do not fail the test, so this printed line is the only sign of them.
  if (!batch_ready || !columns_ready)
    std::printf("blocked real batch or real column pass not in this build yet: their cases skipped\n");
}

TEST(RealStorageDescriptor, DoubleAgainstNaive) { run_table<double>(); }
TEST(RealStorageDescriptor, SingleAgainstNaive) { run_table<float>(); }

}  // namespace
}  // namespace nxr::test
