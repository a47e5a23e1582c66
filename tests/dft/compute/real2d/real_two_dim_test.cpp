// Two-dimensional real transforms in conjugate-even storage on hand-built
// nodes with naive kernels, against the long-double oracle: shapes with one
// row, one or two reals per row, odd, prime, power-of-two and composite
// lengths; dense, padded, strided and transposed layouts, out of place and
// in place; guard zones around every array, out-of-place inputs left bit
// for bit, outputs written exactly at their elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/real2d/plane.h"
#include "dft/compute/real2d/real_fake.h"

namespace nxr::test::real2d {
namespace {

using std::int64_t;

using ForwardFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                      const int64_t*, dfti_descriptor*, void*);
using TemporaryFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                        const int64_t*, void*, dfti_descriptor*, void*);

// Size alone tells double from float here, and the precision of the chain and both routine names
// follow from it, so one template body serves both precisions.
template <class T>
constexpr bool is_double = sizeof(T) == sizeof(double);
template <class T>
constexpr FakePrecision precision_of =
    is_double<T> ? FakePrecision::double_precision : FakePrecision::single_precision;

template <class T>
const char* forward_name() { return is_double<T> ? "xdzzdft2d" : "xsccdft2d"; }
template <class T>
const char* backward_name() { return is_double<T> ? "xzzddft2d" : "xccsdft2d"; }

// n0 is the number of reals in a row and n1 the number of rows. A row's half spectrum has n0 / 2 +
// 1 complex elements: 5 for n0 = 8, 4 for n0 = 7, and 1 for n0 = 1.
struct Shape {
  int64_t n0, n1;
};
// Rows come second in each pair: {8, 1} is one row of eight reals, {1, 4} is four rows of one
// real. These two kinds matter to the oracles, because a pass that does not run does not apply its
// scale.
constexpr Shape shapes[] = {{1, 1}, {5, 1},  {8, 1},   {1, 4},  {2, 3},  {8, 6},  {7, 9},
                            {16, 17}, {12, 5}, {3, 20}, {13, 7}, {9, 2}, {32, 3}, {20, 16}};

// s0 steps along a row and s1 from row to row, counted in elements of the side they describe:
// reals for the real array, complex elements for the spectrum. In-place pairings therefore need a
// factor of two between the two sides.
struct Strides {
  int64_t s0, s1;
};

// Every factor differs from 1, so a pass that drops its scale or applies it twice misses the
// oracle. With both passes run, the forward product is 0.125 and the backward product is 6.
constexpr long double row_forward = 0.5L, column_forward = 0.25L;
constexpr long double row_backward = 2.0L, column_backward = 3.0L;

// Node 0 holds the row strides and node 1 the column strides. The tests pass the addresses of
// these same fields as the stride arguments, so the nodes and the call always agree; this must run
// before the transform is called.
void set_node_strides(FakeChain& chain, Strides in, Strides out) {
  chain.node(0)->input_stride = in.s0;
  chain.node(1)->input_stride = in.s1;
  chain.node(0)->output_stride = out.s0;
  chain.node(1)->output_stride = out.s1;
}

std::string describe(const char* routine, const Shape& shape, Strides in, Strides out,
                     bool in_place, const Build& build) {
  std::ostringstream text;
  // The row count is printed first, so Shape {8, 6} reads as 6x8.
  text << routine << " " << shape.n1 << "x" << shape.n0 << " is " << in.s0 << "," << in.s1
       << " os " << out.s0 << "," << out.s1 << (in_place ? " in place" : " out of place")
       << " build " << build.tag;
  return text.str();
}

template <class T>
std::vector<LongComplex> forward_oracle(const std::vector<T>& reals, const Shape& shape) {
  const std::vector<long double> wide(reals.begin(), reals.end());
  // With a single row the column scale is left out: {5, 1} expects 0.5 and {8, 6} expects 0.125.
  // The row scale stays even for one real per row, unlike in the backward oracle.
  const long double scale = row_forward * (shape.n1 > 1 ? column_forward : 1.0L);
  // The rows are passed as the outer dimension and n0 as the last one, which is the one halved, so
  // the result lines up with a row-by-row reading of the output plane.
  return naive_real_forward_md(std::span<const long double>(wide),
                               {std::size_t(shape.n1), std::size_t(shape.n0)}, scale);
}

// A conjugate-even input: the half spectrum of random reals, rounded to T.
template <class T>
std::vector<std::complex<T>> conjugate_even_input(const Shape& shape, Random& random) {
  // Random complex numbers would not do: in the column k0 = 0, and for even n0 also in k0 = n0 /
  // 2, the values of different rows are tied together by conjugate symmetry. Transforming real
  // data meets those ties up to rounding.
  const std::vector<T> reals = random.reals<T>(std::size_t(shape.n0 * shape.n1));
  const std::vector<long double> wide(reals.begin(), reals.end());
  const auto half = naive_real_forward_md(std::span<const long double>(wide),
                                          {std::size_t(shape.n1), std::size_t(shape.n0)});
  std::vector<std::complex<T>> rounded;
  // The oracle later receives these rounded values too, so the rounding of the input does not
  // count as an error of the routine.
  for (const LongComplex& v : half) rounded.emplace_back(T(v.real()), T(v.imag()));
  return rounded;
}

template <class T>
std::vector<long double> backward_oracle(const std::vector<std::complex<T>>& half,
                                         const Shape& shape) {
  const std::vector<LongComplex> wide(half.begin(), half.end());
  // Without a row pass (one real per row) the row node's scale is not met.
  const bool rows_run = shape.n1 == 1 || shape.n0 > 1;
  // {8, 6} expects 2 * 3 = 6, {5, 1} expects 2, {1, 4} expects 3 because its rows are not run, and
  // {1, 1} expects 2 because a single row always counts as run.
  const long double scale =
      (rows_run ? row_backward : 1.0L) * (shape.n1 > 1 ? column_backward : 1.0L);
  return naive_real_backward_md(std::span<const LongComplex>(wide),
                                {std::size_t(shape.n1), std::size_t(shape.n0)}, scale);
}

// Sets the forward and backward factors of both nodes to the constants the oracles multiply by; a
// test that skipped this call would compare results under different scales.
template <class T>
void scale_chain(FakeChain& chain) {
  chain.set_scales(0, double(row_forward), double(row_backward));
  chain.set_scales(1, double(column_forward), double(column_backward));
}

// Runs every shape with every pair of layouts, through the plain routine or through the one that
// takes a caller's row buffer. Both are held to the same oracle and the same write checks.
template <class T>
void forward_out_of_place(const Build& build, Random& random, bool through_temporary) {
  auto* forward = build_symbol<ForwardFn>("dft", build.tag, forward_name<T>());
  auto* temporary_form =
      build_symbol<TemporaryFn>("dft", build.tag, std::string(forward_name<T>()) + "_tmp");
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(temporary_form, nullptr);
  for (const Shape& shape : shapes) {
    const int64_t half = shape.n0 / 2 + 1;
    // The inputs are dense, padded by three reals per row, and spread at stride 3. The last output
    // layout is transposed: for {8, 6} the elements of a row lie 6 apart and the rows 1 apart,
    // filling 30 complex elements without gaps.
    for (const Strides in : {Strides{1, shape.n0}, Strides{1, shape.n0 + 3},
                             Strides{3, 3 * shape.n0}})
      for (const Strides out : {Strides{1, half}, Strides{1, half + 2}, Strides{2, 2 * half},
                                Strides{shape.n1, 1}}) {
        const std::string name = std::string(through_temporary ? "_tmp " : "") +
                                 describe(forward_name<T>(), shape, in, out, false, build);
        SCOPED_TRACE(name);
        FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
        make_real_chain(chain, false);
        scale_chain<T>(chain);
        set_node_strides(chain, in, out);
        Plane<T> input(shape.n1, shape.n0, in.s0, in.s1, 1, Interior::zero);
        for (int64_t i1 = 0; i1 < shape.n1; ++i1)
          for (int64_t i0 = 0; i0 < shape.n0; ++i0) input.real(i1, i0) = T(random.uniform());
        // The output starts marked as unwritten, which the count after the call depends on; zero
        // filling would hide elements that were skipped.
        Plane<T> output(shape.n1, half, out.s0, out.s1, 2, Interior::never_written);
        const std::vector<T> before = input.snapshot();
        dfti_descriptor* root = chain.root();
        int status;
        if (through_temporary) {
          // The caller's buffer holds one dense half spectrum per row, n1 * half complex elements,
          // whatever the strides of the output.
          std::vector<std::complex<T>> rows(std::size_t(shape.n1 * half));
          status = temporary_form(input.base(), output.base(), &root->input_stride,
                                  &root->next->input_stride, &root->output_stride,
                                  &root->next->output_stride, rows.data(), root, nullptr);
        } else {
          status = forward(input.base(), output.base(), &root->input_stride,
                           &root->next->input_stride, &root->output_stride,
                           &root->next->output_stride, root, nullptr);
        }
        // A failed call ends the test here, before the comparison reads output that may not have
        // been written.
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(within_bound<T>(name, output.complexes(), forward_oracle(input.reals(), shape),
                                    std::size_t(shape.n0 * shape.n1)));
        EXPECT_TRUE(same_bits(input.snapshot(), before));
        // Exactly two reals per complex element may have been written: for {8, 6} that is 2 * 6 *
        // 5 = 60. A write into the padding or between strided elements lowers the count, and a
        // skipped element raises it.
        EXPECT_EQ(output.buffer().count_unwritten(),
                  output.buffer().size() - std::size_t(2 * shape.n1 * half));
        EXPECT_TRUE(output.buffer().guards_intact());
      }
  }
}

// One array for both sides: real row i1 at reals i1 * is1, its spectrum at
// complex elements i1 * os1 of the same memory.
template <class T>
void forward_in_place(const Build& build, Random& random) {
  auto* forward = build_symbol<ForwardFn>("dft", build.tag, forward_name<T>());
  ASSERT_NE(forward, nullptr);
  for (const Shape& shape : shapes) {
    const int64_t half = shape.n0 / 2 + 1;
    struct Pairing {
      Strides in, out;
    };
    // In each pairing the real row distance is twice the complex one, so a row and its spectrum
    // start at the same place. For n0 = 8 the distances are 10 reals and 5 complex, 12 and 6, then
    // 16 and 8. The last pairing puts the reals at every second position.
    for (const Pairing pairing : {Pairing{{1, 2 * half}, {1, half}},
                                  Pairing{{1, 2 * half + 2}, {1, half + 1}},
                                  Pairing{{2, 2 * shape.n0}, {1, shape.n0}}}) {
      const std::string name =
          describe(forward_name<T>(), shape, pairing.in, pairing.out, true, build);
      SCOPED_TRACE(name);
      FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
      make_real_chain(chain, true);
      scale_chain<T>(chain);
      set_node_strides(chain, pairing.in, pairing.out);
      // The plane is laid out for the spectrum, but the reals may reach further: at stride 2 and
      // n0 = 8 the last real of a row is at offset 14, beyond the ten reals of its spectrum. The
      // extra 2 * n0 accounts for that.
      Plane<T> data(shape.n1, half, pairing.out.s0, pairing.out.s1, 2, Interior::zero,
                    2 * shape.n0);
      std::vector<T> reals;
      for (int64_t i1 = 0; i1 < shape.n1; ++i1)
        for (int64_t i0 = 0; i0 < shape.n0; ++i0) {
          // A dense copy is kept for the oracle, since the transform overwrites the array it
          // reads.
          reals.push_back(T(random.uniform()));
          // The real strides are applied by hand because the plane's own accessors follow the
          // complex layout.
          data.base()[i1 * pairing.in.s1 + i0 * pairing.in.s0] = reals.back();
        }
      dfti_descriptor* root = chain.root();
      ASSERT_EQ(forward(data.base(), data.base(), &root->input_stride, &root->next->input_stride,
                        &root->output_stride, &root->next->output_stride, root, nullptr),
                0);
      EXPECT_TRUE(within_bound<T>(name, data.complexes(), forward_oracle(reals, shape),
                                  std::size_t(shape.n0 * shape.n1)));
      EXPECT_TRUE(data.buffer().guards_intact());
    }
  }
}

template <class T>
void backward_out_of_place(const Build& build, Random& random) {
  auto* backward = build_symbol<ForwardFn>("dft", build.tag, backward_name<T>());
  ASSERT_NE(backward, nullptr);
  for (const Shape& shape : shapes) {
    const int64_t half = shape.n0 / 2 + 1;
    // Here the transposed layout is on the input side, so the column pass meets adjacent elements
    // while each row is spread n1 apart.
    for (const Strides in : {Strides{1, half}, Strides{1, half + 1}, Strides{2, 2 * half},
                             Strides{shape.n1, 1}})
      for (const Strides out : {Strides{1, shape.n0}, Strides{1, shape.n0 + 2},
                                Strides{2, 2 * shape.n0}}) {
        const std::string name = describe(backward_name<T>(), shape, in, out, false, build);
        SCOPED_TRACE(name);
        FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
        make_real_chain(chain, false);
        scale_chain<T>(chain);
        set_node_strides(chain, in, out);
        const auto values = conjugate_even_input<T>(shape, random);
        Plane<T> input(shape.n1, half, in.s0, in.s1, 2, Interior::zero);
        // The values are stored densely, half to a row, and are scattered to the strides under
        // test; the dense copy goes to the oracle unchanged.
        for (int64_t i1 = 0; i1 < shape.n1; ++i1)
          for (int64_t k0 = 0; k0 < half; ++k0) input.set(i1, k0, values[i1 * half + k0]);
        Plane<T> output(shape.n1, shape.n0, out.s0, out.s1, 1, Interior::never_written);
        const std::vector<T> before = input.snapshot();
        dfti_descriptor* root = chain.root();
        ASSERT_EQ(backward(input.base(), output.base(), &root->input_stride,
                           &root->next->input_stride, &root->output_stride,
                           &root->next->output_stride, root, nullptr),
                  0);
        EXPECT_TRUE(within_bound<T>(name, output.reals(), backward_oracle(values, shape),
                                    std::size_t(shape.n0 * shape.n1)));
        // The column pass needs somewhere to put its results, and this shows that the caller's
        // input was not used for it.
        EXPECT_TRUE(same_bits(input.snapshot(), before));
        // The output elements are single reals, so {8, 6} allows exactly 48 writes, with no factor
        // of two.
        EXPECT_EQ(output.buffer().count_unwritten(),
                  output.buffer().size() - std::size_t(shape.n1 * shape.n0));
        EXPECT_TRUE(output.buffer().guards_intact());
      }
  }
}

template <class T>
void backward_in_place(const Build& build, Random& random) {
  auto* backward = build_symbol<ForwardFn>("dft", build.tag, backward_name<T>());
  ASSERT_NE(backward, nullptr);
  for (const Shape& shape : shapes) {
    const int64_t half = shape.n0 / 2 + 1;
    struct Pairing {
      Strides in, out;
    };
    // The last pairing writes reals at stride 2 over the complex input.
    for (const Pairing pairing : {Pairing{{1, half}, {1, 2 * half}},
                                  Pairing{{1, half + 1}, {1, 2 * half + 2}},
                                  Pairing{{1, shape.n0}, {2, 2 * shape.n0}}}) {
      const std::string name =
          describe(backward_name<T>(), shape, pairing.in, pairing.out, true, build);
      SCOPED_TRACE(name);
      FakeChain chain({shape.n0, shape.n1}, precision_of<T>);
      make_real_chain(chain, true);
      scale_chain<T>(chain);
      set_node_strides(chain, pairing.in, pairing.out);
      const auto values = conjugate_even_input<T>(shape, random);
      // This time the plane follows the real output, and the spectrum may be the longer side: for
      // n0 = 8 a dense row of 5 complex elements takes 10 reals against 8 outputs, hence the 2 *
      // half.
      Plane<T> data(shape.n1, shape.n0, pairing.out.s0, pairing.out.s1, 1, Interior::zero,
                    2 * half);
      for (int64_t i1 = 0; i1 < shape.n1; ++i1)
        for (int64_t k0 = 0; k0 < half; ++k0) {
          // Strides of the spectrum count complex elements while the base pointer counts reals, so
          // the offset is doubled; the imaginary part follows directly after the real part.
          const int64_t at = 2 * (i1 * pairing.in.s1 + k0 * pairing.in.s0);
          data.base()[at] = values[i1 * half + k0].real();
          data.base()[at + 1] = values[i1 * half + k0].imag();
        }
      dfti_descriptor* root = chain.root();
      ASSERT_EQ(backward(data.base(), data.base(), &root->input_stride,
                         &root->next->input_stride, &root->output_stride,
                         &root->next->output_stride, root, nullptr),
                0);
      // The results are read back through the output strides the plane was built with. Gaps are
      // not checked in place, because the input may legitimately have occupied them.
      EXPECT_TRUE(within_bound<T>(name, data.reals(), backward_oracle(values, shape),
                                  std::size_t(shape.n0 * shape.n1)));
      EXPECT_TRUE(data.buffer().guards_intact());
    }
  }
}

TEST(RealTwoDim, ForwardOutOfPlaceMatchesOracle) {
  Random random;
  // The generator is created outside the loop over builds, so each build and precision draws fresh
  // values. Adding or reordering calls changes the data of those that follow.
  for_each_build([&](const Build& build) {
    forward_out_of_place<double>(build, random, false);
    forward_out_of_place<float>(build, random, false);
  });
}

TEST(RealTwoDim, ForwardThroughTemporaryMatchesOracle) {
  // A seed different from the other tests' explicit ones gives this path its own data, so its
  // inputs do not simply repeat theirs.
  Random random(1);
  for_each_build([&](const Build& build) {
    forward_out_of_place<double>(build, random, true);
    forward_out_of_place<float>(build, random, true);
  });
}

TEST(RealTwoDim, ForwardInPlaceMatchesOracle) {
  Random random(2);
  for_each_build([&](const Build& build) {
    forward_in_place<double>(build, random);
    forward_in_place<float>(build, random);
  });
}

TEST(RealTwoDim, BackwardOutOfPlaceMatchesOracle) {
  Random random(3);
  for_each_build([&](const Build& build) {
    backward_out_of_place<double>(build, random);
    backward_out_of_place<float>(build, random);
  });
}

TEST(RealTwoDim, BackwardInPlaceMatchesOracle) {
  Random random(4);
  for_each_build([&](const Build& build) {
    backward_in_place<double>(build, random);
    backward_in_place<float>(build, random);
  });
}

}  // namespace
}  // namespace nxr::test::real2d
