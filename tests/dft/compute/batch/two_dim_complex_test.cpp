// Two-dimensional complex transforms on fake nodes against the long-double
// oracle: shapes with one row, one column and odd sizes; unit, padded,
// strided, transposed and backward layouts in place and out of place;
// rows run on the user's data exactly when the build's rule says so; the
// first failure of a row or column kernel ends the call with the untouched
// parts untouched and the input of an out-of-place call never written.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dft/compute/batch/batch_helpers.h"
#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"

namespace nxr::test {
namespace {

using batch_check::StridedBatch;
using std::int64_t;

using TwoDimFn = int(void*, const int64_t*, const int64_t*, node_kernel_fn, node_kernel_fn,
                     dfti_descriptor*, void*);
using TwoDimOutFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                        const int64_t*, node_kernel_fn, node_kernel_fn, dfti_descriptor*, void*);

// Size alone tells the precisions apart, so these templates fit float and double. Any type that
// isn't eight bytes wide would be treated as single precision.
template <class T>
constexpr bool is_double = sizeof(T) == sizeof(double);
template <class T>
constexpr FakePrecision precision_of =
    is_double<T> ? FakePrecision::double_precision : FakePrecision::single_precision;
// Puts the precision prefix before the common part of an entry name: name_of<double>("dft2d")
// gives "xzdft2d" and name_of<float>("dft2d") gives "xcdft2d".
template <class T>
std::string name_of(const char* rest) {
  return std::string(is_double<T> ? "xz" : "xc") + rest;
}

// n0 is the number of points in a row and n1 the number of rows, so {8, 3} is three rows of eight.
// The trace texts print it the other way round, as 3x8.
struct Shape {
  int64_t n0, n1;
};
// {5, 1} is a single row, which gets no column pass; {1, 4} is a single column, whose row
// transforms have one point each.
constexpr Shape shapes[] = {{1, 1}, {5, 1}, {1, 4}, {8, 3}, {7, 9}, {16, 17}, {12, 5}, {3, 20}};

// s0 steps from point to point within a row and s1 from row to row, both counted in complex
// elements and either may be negative.
struct Strides {
  int64_t s0, s1;
};
// Row-major, padded rows, every other element, transposed (columns
// contiguous), rows backwards, points backwards.
std::vector<Strides> layouts(const Shape& shape) {
  // For {8, 3} this gives (1, 8), (1, 11), (2, 16), (3, 1), (1, -8) and (-1, 8). Within each pair
  // no two points share an element, which an in-place transform relies on.
  return {{1, shape.n0},     {1, shape.n0 + 3}, {2, 2 * shape.n0},
          {shape.n1, 1},     {1, -shape.n0},    {-1, shape.n0}};
}

// The array as a dense row-major vector (row i1, point i0).
template <class T>
std::vector<std::complex<T>> dense(StridedBatch<T>& array) {
  // Points vary fastest here whatever the strides are, so input and result can be compared with
  // the oracle index by index.
  std::vector<std::complex<T>> values;
  for (int64_t i1 = 0; i1 < array.count; ++i1)
    for (int64_t i0 = 0; i0 < array.n; ++i0) values.push_back(array.at(i1, i0));
  return values;
}

template <class T>
std::vector<LongComplex> oracle(const std::vector<std::complex<T>>& input, const Shape& shape,
                                int sign, long double scale) {
  // The lengths go in slowest first, n1 before n0, to match the order in which dense() lists the
  // values. Swapping them would transform a differently shaped array.
  return naive_dft_md(input, {static_cast<std::size_t>(shape.n1), static_cast<std::size_t>(shape.n0)},
                      sign, scale);
}

// Runs the in-place entry over each shape, layout and direction, and checks the values, the
// elements between the points, the guards, and the number and arguments of the kernel calls.
template <class T>
void in_place(const Build& build, Random& random) {
  auto* transform = build_symbol<TwoDimFn>("dft", build.tag, name_of<T>("dft2d"));
  ASSERT_NE(transform, nullptr);
  for (const Shape& shape : shapes)
    for (const Strides& strides : layouts(shape))
      for (const bool forward : {true, false}) {
        std::ostringstream text;
        text << name_of<T>("dft2d") << (forward ? " forward " : " backward ") << shape.n1 << "x"
             << shape.n0 << " s0 " << strides.s0 << " s1 " << strides.s1 << " build " << build.tag;
        SCOPED_TRACE(text.str());
        // Dimension 0 of the chain is the row transform of n0 points and dimension 1 the column
        // transform of n1 points; call counts, logs and scales below use the same numbering.
        FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
        // The four scales differ, so a scale left out or taken from the wrong direction shows up
        // in the result: with more than one row, forward gives 0.5 * 0.25 = 0.125 and backward 2 *
        // 3 = 6.
        chain.set_scales(0, 0.5, 2.0);
        chain.set_scales(1, 0.25, 3.0);
        StridedBatch<T> data(shape.n0, strides.s0, shape.n1, strides.s1, Interior::zero);
        data.randomise(random);
        const auto input = dense(data);
        // The elements that belong to no point, such as the padding after a row, are kept to show
        // that the transform leaves them as they were.
        const auto unused_before = data.unused();
        const node_kernel_fn kernel = forward ? chain.forward_kernel() : chain.backward_kernel();
        // A single row has no column pass, so the second node's scale
        // is not applied.
        const long double row_scale = forward ? 0.5L : 2.0L;
        const long double column_scale = shape.n1 > 1 ? (forward ? 0.25L : 3.0L) : 1.0L;
        // Serves only as a recognisable address: the kernel calls logged below must receive this
        // same scratch pointer.
        int scratch_marker = 0;
        ASSERT_EQ(transform(data.base(), &strides.s0, &strides.s1, kernel, kernel, chain.root(),
                            &scratch_marker),
                  0);
        EXPECT_TRUE((within_bound<T>(text.str(), dense(data),
                                     oracle(input, shape, forward ? forward_sign : backward_sign,
                                            row_scale * column_scale),
                                     static_cast<std::size_t>(shape.n0 * shape.n1))));
        EXPECT_TRUE(batch_check::same_bits(data.unused(), unused_before));
        EXPECT_TRUE(data.buffer().guards_intact());
        // One kernel call per row, then one per column: {8, 3} takes 3 row calls and 8 column
        // calls, while {5, 1} takes 1 and 0.
        EXPECT_EQ(chain.calls(0), shape.n1);
        EXPECT_EQ(chain.calls(1), shape.n1 > 1 ? shape.n0 : 0);
        // Small unit-stride rows run on the user's data in every build; any
        // other row goes through the work buffer.
        const void* first_row = chain.call_log(0).front().input;
        // Only s0 decides, not s1 or the row length. Backward rows (1, -8) still run directly, and
        // so does the transposed layout of {5, 1}, where s0 is n1 = 1; a one-point row with s0 = 2
        // is still gathered.
        EXPECT_EQ(first_row == data.base(), strides.s0 == 1);
        for (int dimension = 0; dimension < 2; ++dimension)
          for (const FakeCall& call : chain.call_log(dimension)) {
            // Kernels work in place wherever the data lies, on the user's array or in the work
            // buffer.
            EXPECT_EQ(call.input, call.output);
            EXPECT_EQ(call.scratch, &scratch_marker);
          }
      }
}

// Crosses the six input layouts with three output layouts, forward only, so that gathering from
// the input and scattering to the output are tested independently.
template <class T>
void out_of_place(const Build& build, Random& random) {
  auto* transform = build_symbol<TwoDimOutFn>("dft", build.tag, name_of<T>("dft2d_out"));
  ASSERT_NE(transform, nullptr);
  for (const Shape& shape : shapes)
    for (const Strides& in : layouts(shape))
      for (const Strides out : {Strides{1, shape.n0}, Strides{3, 3 * shape.n0},
                                Strides{shape.n1, 1}}) {
        std::ostringstream text;
        text << name_of<T>("dft2d_out") << " forward " << shape.n1 << "x" << shape.n0 << " is0 "
             << in.s0 << " is1 " << in.s1 << " os0 " << out.s0 << " os1 " << out.s1 << " build "
             << build.tag;
        SCOPED_TRACE(text.str());
        FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
        // Only the column scale is set, so a result scaled by 0.5 proves the column pass ran, and
        // a single row must come out unscaled.
        chain.set_scales(1, 0.5, 1.0);
        StridedBatch<T> input(shape.n0, in.s0, shape.n1, in.s1, Interior::zero);
        input.randomise(random);
        StridedBatch<T> output(shape.n0, out.s0, shape.n1, out.s1, Interior::never_written);
        const auto values = dense(input);
        // The whole buffer is copied, gaps included, so a stray write anywhere in the input is
        // noticed, not just one on a point.
        const std::vector<std::complex<T>> input_before(input.buffer().begin(), input.buffer().end());
        ASSERT_EQ(transform(input.base(), output.base(), &in.s0, &in.s1, &out.s0, &out.s1,
                            chain.forward_kernel(), chain.forward_kernel(), chain.root(), nullptr),
                  0);
        EXPECT_TRUE((within_bound<T>(text.str(), dense(output),
                                     oracle(values, shape, forward_sign,
                                            shape.n1 > 1 ? 0.5L : 1.0L),
                                     static_cast<std::size_t>(shape.n0 * shape.n1))));
        const std::vector<std::complex<T>> input_after(input.buffer().begin(), input.buffer().end());
        EXPECT_TRUE(batch_check::same_bits(input_after, input_before));
        // Exactly n0 * n1 elements may have been written. With output strides (3, 24) for {8, 3}
        // that is 24, and the two elements between neighbouring points must keep their fill.
        EXPECT_EQ(output.buffer().count_unwritten(),
                  output.buffer().size() - static_cast<std::size_t>(shape.n0 * shape.n1));
        EXPECT_TRUE(output.buffer().guards_intact());
        const FakeCall& first = chain.call_log(0).front();
        const bool straight = in.s0 == 1 && out.s0 == 1;
        // A row goes straight from input to output only if both sides have unit stride; with
        // either one strided, at least one of the two pointers must differ from the user's.
        EXPECT_EQ(first.input == input.base() && first.output == output.base(), straight);
      }
}

TEST(TwoDimComplex, InPlaceMatchesOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    in_place<double>(build, random);
    in_place<float>(build, random);
  });
}

TEST(TwoDimComplex, OutOfPlaceMatchesOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    out_of_place<double>(build, random);
    out_of_place<float>(build, random);
  });
}

// A row kernel failing on row 2 of 5: its status, rows 0 and 1 done, rows 3
// and 4 untouched (row 2 too when rows are gathered), no column pass. A
// column kernel failing on its fourth call: its status, nothing after it.
template <class T>
void failures(const Build& build, Random& random) {
  auto* transform = build_symbol<TwoDimFn>("dft", build.tag, name_of<T>("dft2d"));
  auto* transform_out = build_symbol<TwoDimOutFn>("dft", build.tag, name_of<T>("dft2d_out"));
  ASSERT_NE(transform, nullptr);
  ASSERT_NE(transform_out, nullptr);
  const Shape shape{6, 5};
  // The dense layout runs its rows on the user's data and the strided one through the buffer,
  // which leaves the failing row in different states.
  for (const Strides strides : {Strides{1, 6}, Strides{2, 12}}) {
    std::ostringstream text;
    text << name_of<T>("dft2d") << " failing row 2 of 5, s0 " << strides.s0 << " build "
         << build.tag;
    SCOPED_TRACE(text.str());
    FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
    // Two row calls succeed and the third returns 9, so three calls are counted below although
    // only rows 0 and 1 are finished.
    chain.fail_after(0, 2, 9);
    StridedBatch<T> data(shape.n0, strides.s0, shape.n1, strides.s1, Interior::zero);
    data.randomise(random);
    std::vector<std::vector<std::complex<T>>> rows;
    for (int64_t i1 = 0; i1 < shape.n1; ++i1) rows.push_back(data.transform(i1));
    EXPECT_EQ(transform(data.base(), &strides.s0, &strides.s1, chain.forward_kernel(),
                        chain.forward_kernel(), chain.root(), nullptr),
              9);
    // The finished rows hold plain row transforms, since the column pass that would have mixed
    // them did not start.
    for (int64_t i1 = 0; i1 < 2; ++i1)
      EXPECT_TRUE((within_bound<T>(text.str(), data.transform(i1),
                                   naive_dft(rows[i1], forward_sign), shape.n0)));
    // On the user's data the failing row may already be changed, so the check starts at row 3; a
    // gathered row fails in the buffer before being copied back, so row 2 is checked too.
    for (int64_t i1 = strides.s0 == 1 ? 3 : 2; i1 < shape.n1; ++i1)
      EXPECT_TRUE(batch_check::same_bits(data.transform(i1), rows[i1])) << "row " << i1;
    EXPECT_EQ(chain.calls(0), 3);
    EXPECT_EQ(chain.calls(1), 0);

    // The row failure must be switched off again, or the column pass would not be reached. The
    // data is left as the failed call left it, because only status and counts are checked from
    // here on.
    chain.reset_calls();
    chain.fail_after(0, -1, 0);
    chain.fail_after(1, 3, 11);
    EXPECT_EQ(transform(data.base(), &strides.s0, &strides.s1, chain.forward_kernel(),
                        chain.forward_kernel(), chain.root(), nullptr),
              11);
    // All 5 rows are done before the columns begin, and of the 6 columns three succeed and the
    // fourth stops the call.
    EXPECT_EQ(chain.calls(0), shape.n1);
    EXPECT_EQ(chain.calls(1), 4);
  }
  {
    SCOPED_TRACE(name_of<T>("dft2d_out") + " failures, build " + std::string(build.tag));
    FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
    StridedBatch<T> input(shape.n0, 1, shape.n1, shape.n0, Interior::zero);
    input.randomise(random);
    const std::vector<std::complex<T>> before(input.buffer().begin(), input.buffer().end());
    // The entry takes strides by address, hence the named variables. Output stride 3 keeps the
    // rows from running straight into the user's output.
    const int64_t is0 = 1, is1 = shape.n0, os0 = 3, os1 = 3 * shape.n0;
    for (const int dimension : {0, 1}) {
      chain.reset_calls();
      // Status 5 stands for a row failure and 6 for a column failure, so a status from the wrong
      // pass is noticed. The next line clears the failure set for the other dimension in the
      // previous round.
      chain.fail_after(dimension, 2, 5 + dimension);
      chain.fail_after(1 - dimension, -1, 0);
      // A fresh output is needed in each round, as the count of unwritten elements would otherwise
      // include the previous round's writes.
      StridedBatch<T> output(shape.n0, os0, shape.n1, os1, Interior::never_written);
      EXPECT_EQ(transform_out(input.base(), output.base(), &is0, &is1, &os0, &os1,
                              chain.forward_kernel(), chain.forward_kernel(), chain.root(), nullptr),
                5 + dimension);
      const std::vector<std::complex<T>> after(input.buffer().begin(), input.buffer().end());
      EXPECT_TRUE(batch_check::same_bits(after, before));
      // Two rows of 6 points make 12 written elements. After a column failure the output is not
      // checked, only the status and the input.
      if (dimension == 0) {
        // Rows 0 and 1 written, the failing row and the rest not.
        EXPECT_EQ(output.buffer().count_unwritten(),
                  output.buffer().size() - static_cast<std::size_t>(2 * shape.n0));
        EXPECT_EQ(chain.calls(1), 0);
      }
    }
  }
}

TEST(TwoDimComplex, FirstFailureEndsTheCall) {
  Random random;
  for_each_build([&](const Build& build) {
    failures<double>(build, random);
    failures<float>(build, random);
  });
}

// No rows: nothing is called and the call succeeds.
TEST(TwoDimComplex, EmptyColumnDimension) {
  for_each_build([&](const Build& build) {
    FakeChain chain({4, 0}, FakePrecision::double_precision);
    auto* transform = build_symbol<TwoDimFn>("dft", build.tag, "xzdft2d");
    ASSERT_NE(transform, nullptr);
    const int64_t s0 = 1, s1 = 4;
    double data[8] = {};
    EXPECT_EQ(transform(data, &s0, &s1, chain.forward_kernel(), chain.forward_kernel(),
                        chain.root(), nullptr),
              0);
    // Counts cannot be negative, so a zero sum means neither dimension was called.
    EXPECT_EQ(chain.calls(0) + chain.calls(1), 0);
  });
}

bool sse_class(std::string_view tag) { return tag == "def" || tag == "sv" || tag == "sv3"; }

// The SSE-class builds gather even unit-stride rows of an ordered double
// transform whose node has a primitive-layer transform, and run the rows of
// a backward-scrambled one straight; the wider builds run both straight.
TEST(TwoDimComplex, OrderedDoubleRowsOfSseBuildsAreGathered) {
  Random random;
  for_each_build([&](const Build& build) {
    auto* transform = build_symbol<TwoDimFn>("dft", build.tag, "xzdft2d");
    ASSERT_NE(transform, nullptr);
    for (const int ordering : {DFTI_VAL_ORDERED, DFTI_VAL_BACKWARD_SCRAMBLED}) {
      FakeChain chain({8, 4}, FakePrecision::double_precision);
      // Being static, it outlives the chain that holds its address; an ordinary local declared
      // after the chain would be destroyed first.
      static int prepared_transform = 0;
      chain.root()->spec_z = &prepared_transform;
      chain.root()->ordering = ordering;
      StridedBatch<double> data(8, 1, 4, 8, Interior::zero);
      data.randomise(random);
      const auto input = dense(data);
      const int64_t s0 = 1, s1 = 8;
      ASSERT_EQ(transform(data.base(), &s0, &s1, chain.forward_kernel(), chain.forward_kernel(),
                          chain.root(), nullptr),
                0);
      // Both conditions are needed: the same build runs backward-scrambled rows straight, and a
      // wider build does so for ordered rows too.
      const bool gathered = sse_class(build.tag) && ordering == DFTI_VAL_ORDERED;
      EXPECT_EQ(chain.call_log(0).front().input != data.base(), gathered)
          << "ordering " << ordering << " build " << build.tag;
      // The ordering changes only the route of the rows, so both settings are held to the same
      // naturally ordered oracle, with a bound for 8 * 4 = 32 points.
      EXPECT_TRUE((within_bound<double>("xzdft2d 4x8", dense(data),
                                        oracle(input, Shape{8, 4}, forward_sign, 1.0L), 32)));
    }
  });
}

}  // namespace
}  // namespace nxr::test
