// The two-dimensional real-storage routines of every build on fake-node
// chains, against the long-double naive two-dimensional real DFT packed in
// CCS, PACK and PERM: even and odd row and column lengths (the Nyquist
// column and PERM's odd-length layout), one row, in place and out of place,
// element strides and padded rows, both directions and precisions; failing
// row and column kernels, and the input of an out-of-place call left as it
// was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/realstore/fake_real_kernels.h"
#include "dft/compute/realstore/storage_harness.h"

namespace nxr::test {
namespace {

using TwoDimRoutine = int(const void*, void*, const std::int64_t*, const std::int64_t*,
                          const std::int64_t*, const std::int64_t*, dfti_descriptor*, void*);

// One row of the case table. One case serves both directions: the input strides belong to the real
// side going forward and to the packed side going backward, and the output strides the other way
// round.
struct TwoDimCase {
  std::int64_t n0;  // reals per row
  std::int64_t n1;  // rows
  bool in_place;
  std::int64_t input_element_stride = 1;
  std::int64_t output_element_stride = 1;
  std::int64_t row_padding = 0;  // elements past each row's last
};

// One entry point per precision and direction. In-place and out-of-place calls share it and differ
// only in the pointers and strides they pass.
std::string routine_name(bool single, bool forward) {
  if (single) return forward ? "xscdft2d" : "xcsdft2d";
  return forward ? "xdzdft2d" : "xzddft2d";
}

std::string describe(const TwoDimCase& c, PackedFormat format, bool forward, bool single,
                     std::string_view tag) {
  return "real storage 2d " + format_name(format) + (single ? " single " : " double ") +
         (c.in_place ? "in place " : "out of place ") + (forward ? "forward " : "backward ") +
         std::to_string(c.n1) + "x" + std::to_string(c.n0) + " element strides " +
         std::to_string(c.input_element_stride) + "," + std::to_string(c.output_element_stride) +
         " padding " + std::to_string(c.row_padding) + " build " + std::string(tag);
}

// Both layouts list the row dimension first, so strides[0] steps from row to row and strides[1]
// from element to element within a row.
struct Geometry {
  Layout real;    // rows x n0 reals
  Layout packed;  // packed rows x packed row length
};

// In place both sides share the packed array's strides.
Geometry geometry_of(const TwoDimCase& c, PackedFormat format, bool forward) {
  const std::size_t n0 = static_cast<std::size_t>(c.n0), n1 = static_cast<std::size_t>(c.n1);
  const std::size_t rows = packed_rows(format, n1), width = packed_row_length(format, n0);
  // In place this one stride serves both sides, so it comes from the input going forward and from
  // the output going backward. The in-place case with n0 = 2, n1 = 6 and input stride 2 therefore
  // runs at stride 2 forward and at the default 1 backward.
  const std::int64_t real_stride = forward ? c.input_element_stride : c.output_element_stride;
  const std::int64_t packed_stride =
      c.in_place ? real_stride : (forward ? c.output_element_stride : c.input_element_stride);
  // Padding counts elements, so the element stride multiplies it as well: a packed width of 4 at
  // stride 2 with padding 1 gives rows 10 apart.
  const std::int64_t packed_row = packed_stride * (static_cast<std::int64_t>(width) + c.row_padding);
  // In place, real row r must start where packed row r does, so the real side takes the packed row
  // stride even when a packed row is longer than n0. Out of place, n0 = 9 with padding 3 at stride
  // 1 gives rows 12 apart.
  const std::int64_t real_row =
      c.in_place ? packed_row : real_stride * (c.n0 + c.row_padding);
  Geometry g;
  g.real.lengths = {n1, n0};
  g.real.strides = {real_row, real_stride};
  g.packed.lengths = {rows, width};
  g.packed.strides = {packed_row, packed_stride};
  return g;
}

// Strides in the order the routine takes them, element stride before row stride, which is the
// reverse of the order in Layout.
struct Strides {
  std::int64_t is0, is1, os0, os1;
};

// Runs one routine once on random data and checks three things: status 0, values within the error
// bound of the naive transform, and no write outside the positions the call may touch. Forward
// compares against a packed image of the naive spectrum; backward feeds that image in and compares
// against the naive inverse.
template <class T>
void check_case(const TwoDimCase& c, PackedFormat format, bool forward, std::string_view tag) {
  constexpr bool single = sizeof(T) == 4;
  const std::string name = describe(c, format, forward, single, tag);
  SCOPED_TRACE(name);
  const Geometry g = geometry_of(c, format, forward);
  const std::size_t n0 = static_cast<std::size_t>(c.n0), n1 = static_cast<std::size_t>(c.n1);
  // The chain lists the row length first, so node 0 transforms rows and node 1 columns. The naive
  // transforms below take the lengths the other way round, as {n1, n0}.
  FakeChain chain({c.n0, c.n1}, single ? FakePrecision::single_precision : FakePrecision::double_precision);
  make_real_storage_chain(chain, format, c.in_place);
  // The scales of the nodes multiply, and all four differ, so a scale taken from the wrong node or
  // direction shows in the result. Forward gives 0.5 * 0.25 = 0.125, backward 2.0 * 0.125 = 0.25.
  chain.set_scales(0, 0.5, 2.0);
  chain.set_scales(1, 0.25, 0.125);
  // A single row runs no column kernel, so only the row node's scale acts.
  const long double forward_scale = c.n1 > 1 ? 0.125L : 0.5L;
  const long double backward_scale = c.n1 > 1 ? 0.25L : 2.0L;

  Random random;
  SCOPED_TRACE(random.describe());
  std::vector<long double> values(n0 * n1);
  for (long double& value : values) value = random.uniform();
  // Rounding to T comes before the reference is computed, so the naive transform starts from
  // exactly the values the routine reads and the rounding of the input is not counted as its
  // error.
  const std::vector<T> rounded = narrow<T>(values);
  const std::vector<long double> widened(rounded.begin(), rounded.end());
  const std::vector<LongComplex> half = naive_real_forward_md(widened, {n1, n0});

  const Layout& in_layout = forward ? g.real : g.packed;
  const Layout& out_layout = forward ? g.packed : g.real;
  // In place the one buffer has to hold whichever side reaches further, since the packed side can
  // have more rows and longer rows than the real one.
  std::vector<T> input(std::max(in_layout.extent(), c.in_place ? out_layout.extent() : 0) +
                           storage_slack,
                       static_cast<T>(storage_sentinel));
  PackedImage image;
  if (forward) {
    scatter<T>(widened, input.data(), g.real);
    image = pack_spectrum_2d(half, n1, n0, format);
    // Only the forward image is scaled, because it is the expected result. The backward branch
    // leaves its image unscaled as input and gives the scale to the naive inverse.
    for (long double& value : image.values) value *= forward_scale;
  } else {
    image = pack_spectrum_2d(half, n1, n0, format);
    // What the layout does not define must not be read: fill it with noise.
    std::vector<long double> packed = image.values;
    for (std::size_t i = 0; i < packed.size(); ++i)
      if (!image.defined[i]) packed[i] = 555.0L;
    scatter<T>(packed, input.data(), g.packed);
  }
  // Kept for the out-of-place check at the end, where the input must compare equal element by
  // element, sentinels in the gaps included.
  const std::vector<T> original = input;
  std::vector<T> output(c.in_place ? 0 : out_layout.extent() + storage_slack,
                        static_cast<T>(storage_sentinel));
  T* result = c.in_place ? input.data() : output.data();

  // Swaps each layout's {row, element} strides into the element-first order of the call.
  const Strides s{in_layout.strides[1], in_layout.strides[0], out_layout.strides[1],
                  out_layout.strides[0]};
  auto* routine = build_symbol<TwoDimRoutine>("dft", tag, routine_name(single, forward));
  ASSERT_NE(routine, nullptr);
  ASSERT_EQ(routine(input.data(), result, &s.is0, &s.is1, &s.os0, &s.os1, chain.root(), nullptr), 0);

  if (forward) {
    // Compares only the positions the format defines. The others still hold the sentinel and have
    // no expected value.
    expect_within_bound<T>(name, defined_values(result, image, s.os1, s.os0),
                           defined_values(image), n0 * n1);
  } else {
    // The reference unpacks the image itself, not the copy with noise in its undefined positions.
    const std::vector<long double> want =
        naive_real_backward_md(unpack_spectrum_2d(image.values, n1, n0, format), {n1, n0},
                               backward_scale);
    expect_within_bound<T>(name, gather(result, g.real), want, n0 * n1);
  }
  if (c.in_place) {
    // Both layouts count as used here, because the array holds the input and then the result. What
    // remains to check is the gaps between strided elements, the row padding and the slack at the
    // end.
    EXPECT_EQ(stray_writes(input, {g.real, g.packed}), 0u) << "written outside the array";
  } else {
    EXPECT_EQ(input, original) << "out-of-place input changed";
    if (forward) {
      // Only the positions the packed layout defines are written.
      std::size_t stray = 0;
      // stray_writes treats the whole packed layout as used, so undefined positions inside it need
      // this separate count. The index runs over all packed rows as one sequence, in the same
      // order as image.values.
      for (std::size_t i = 0; i < image.values.size(); ++i)
        if (!image.defined[i] &&
            !same_bits(output[g.packed.index(0, i)], static_cast<T>(storage_sentinel)))
          ++stray;
      EXPECT_EQ(stray + stray_writes(output, {g.packed}), 0u) << "undefined positions written";
    } else {
      EXPECT_EQ(stray_writes(output, {g.real}), 0u) << "written outside the output";
    }
  }
}

const std::vector<TwoDimCase>& two_dim_cases() {
  static const std::vector<TwoDimCase> cases = {
      // No interior column: the DC and Nyquist columns alone.
      {.n0 = 2, .n1 = 4, .in_place = true},
      {.n0 = 2, .n1 = 5, .in_place = false},
      {.n0 = 2, .n1 = 3, .in_place = false, .input_element_stride = 2, .output_element_stride = 3},
      {.n0 = 2, .n1 = 6, .in_place = true, .input_element_stride = 2, .row_padding = 1},
      // Interior columns: even and odd lengths both ways.
      {.n0 = 6, .n1 = 4, .in_place = false},
      {.n0 = 8, .n1 = 5, .in_place = true},
      {.n0 = 7, .n1 = 6, .in_place = false},
      {.n0 = 5, .n1 = 3, .in_place = true},
      {.n0 = 9, .n1 = 4, .in_place = false, .row_padding = 3},
      {.n0 = 6, .n1 = 5, .in_place = false, .input_element_stride = 2, .output_element_stride = 1},
      {.n0 = 7, .n1 = 4, .in_place = false, .input_element_stride = 1, .output_element_stride = 2},
      {.n0 = 10, .n1 = 3, .in_place = true, .input_element_stride = 3},
      {.n0 = 19, .n1 = 18, .in_place = false, .row_padding = 2},
      // One row: the row pass alone.
      {.n0 = 8, .n1 = 1, .in_place = false, .input_element_stride = 2, .output_element_stride = 1},
      {.n0 = 7, .n1 = 1, .in_place = false, .input_element_stride = 1, .output_element_stride = 3},
      {.n0 = 6, .n1 = 1, .in_place = true},
  };
  return cases;
}

// Runs every case in the three formats and both directions. The column pass is probed once per
// build, before the cases.
template <class T>
void run_two_dim_table() {
  for_each_build([](const Build& build) {
    const bool columns_ready = column_pass_ready(build.tag, sizeof(T) == 4);
    for (const TwoDimCase& c : two_dim_cases()) {
      // Only cases with interior columns need the complex column pass. With n0 = 2 there are just
      // the DC and Nyquist columns, and with n1 = 1 no column is transformed, so both kinds run on
      // every build.
      if (c.n0 > 2 && c.n1 > 1 && !columns_ready) continue;
      for (const PackedFormat format : {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm})
        for (const bool forward : {true, false}) check_case<T>(c, format, forward, build.tag);
    }
    if (!columns_ready)
      std::printf("real-storage column pass not in the %s build yet: interior-column cases skipped\n",
                  std::string(build.tag).c_str());
  });
}

TEST(RealStorageTwoDim, DoubleAgainstNaive) { run_two_dim_table<double>(); }
TEST(RealStorageTwoDim, SingleAgainstNaive) { run_two_dim_table<float>(); }

// ---- Failures -----------------------------------------------------------------

struct FailureCase {
  // The call counts show where the routine stopped. Forward runs the 4 rows and then the columns,
  // so a Nyquist failure leaves 4 row and 2 column calls; backward runs the columns first, so a DC
  // failure leaves no row call at all.
  const char* what;
  bool forward;
  int dimension;          // node whose real kernel fails
  std::int64_t after;     // successful calls before it fails
  std::int64_t row_calls;     // row-kernel calls expected in all
  std::int64_t column_calls;  // real column-kernel calls expected in all
};

// Makes one real kernel fail after a set number of good calls, then checks that its status comes
// back unchanged, that no further kernel ran and that the input is intact.
TEST(RealStorageTwoDim, FailingKernelStopsTheCall) {
  // 4 rows of 2 reals: no interior column, so only real kernels run.
  const FailureCase cases[] = {
      {"row kernel fails on row 2", true, 0, 2, 3, 0},
      {"DC column kernel fails", true, 1, 0, 4, 1},
      {"Nyquist column kernel fails", true, 1, 1, 4, 2},
      {"backward DC column fails", false, 1, 0, 0, 1},
      {"backward row kernel fails on row 1", false, 0, 1, 2, 2},
  };
  for_each_build([&](const Build& build) {
    for (const FailureCase& f : cases)
      for (const PackedFormat format : {PackedFormat::ccs, PackedFormat::perm}) {
        SCOPED_TRACE(std::string(f.what) + " " + format_name(format) + " build " +
                     std::string(build.tag));
        FakeChain chain({2, 4}, FakePrecision::double_precision);
        make_real_storage_chain(chain, format, false);
        fail_real_after(chain.node(f.dimension), f.after, 41);
        // The packed row length is also the packed row stride, so packed rows lie back to back and
        // the row index can be read off an element's position.
        const std::int64_t width = static_cast<std::int64_t>(packed_row_length(format, 2));
        std::vector<double> input(64), output(64, storage_sentinel);
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = 0.5 + static_cast<double>(i % 5);
        const std::vector<double> original = input;
        const std::int64_t one = 1, real_row = 2;
        auto* routine = build_symbol<TwoDimRoutine>("dft", build.tag, routine_name(false, f.forward));
        // The two directions swap the row strides: the real side steps by 2 and the packed side by
        // width, whichever of them is the input.
        const int status =
            f.forward ? routine(input.data(), output.data(), &one, &real_row, &one, &width,
                                chain.root(), nullptr)
                      : routine(input.data(), output.data(), &one, &width, &one, &real_row,
                                chain.root(), nullptr);
        EXPECT_EQ(status, 41);
        EXPECT_EQ(real_calls(chain.node(0)), f.row_calls);
        EXPECT_EQ(real_calls(chain.node(1)), f.column_calls);
        EXPECT_EQ(input, original);
        // The third row call fails, so rows 0 to 2 may have been written and the check begins at
        // row 3: element 12 for a width of 4. It runs on to the end of the buffer.
        if (f.forward && f.dimension == 0) {
          // Rows after the failing one are not written.
          for (std::int64_t i = 3 * width; i < 64; ++i)
            EXPECT_TRUE(same_bits(output[i], storage_sentinel)) << "element " << i;
        }
      }
  });
}

}  // namespace
}  // namespace nxr::test
