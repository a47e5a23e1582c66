// The two-dimensional conjugate-even real routines on node chains the
// library commits itself (rank-2 real descriptors in CCE storage, with a
// scale and padded layouts), called directly with the root and the
// addresses of the nodes' stride fields as the drivers call them; results
// against the long-double oracle.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/kit.h"
#include "nxr_dfti.h"
#include "dft/compute/real2d/plane.h"

namespace nxr::test::real2d {
namespace {

using std::int64_t;

using TwoDimFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                     const int64_t*, dfti_descriptor*, void*);

// n0 is the length of a row, the dimension a spectrum halves, and n1 is the number of rows.
struct Shape {
  int64_t n0, n1;
};
// Shapes the two-dimensional real backends decline (they take N0 >= 16
// with N1 >= 17), so that the walk ends in the fallback's node chain.
constexpr Shape shapes[] = {{8, 6}, {7, 9}, {14, 17}, {12, 5}, {3, 20}, {2, 5}, {30, 4}};

// The suffix 0 is the step within a row and 1 the step between rows. Steps count elements of their
// own side: reals for real data, complex values for the spectrum.
struct Layout2 {
  int64_t is0, is1, os0, os1;
};

// Owns the handle, so it is also freed when an assertion leaves the case early or when a step
// after creation failed.
struct Descriptor {
  dfti_descriptor* handle = nullptr;
  ~Descriptor() {
    if (handle) DftiFreeDescriptor(&handle);
  }
};

// 0 and a committed rank-2 chain, or the failing status.
long commit(Descriptor& d, bool single, const Shape& shape, bool in_place, bool forward,
            const Layout2& layout, double scale) {
  // DFTI takes the slowest dimension first, so the row count comes before the row length.
  const long lengths[2] = {long(shape.n1), long(shape.n0)};
  long status = DftiCreateDescriptor(&d.handle, single ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE,
                                     DFTI_VAL_REAL, 2, lengths);
  if (status != 0) return status;
  // Keeps the first failure. The later calls still run, since their results are evaluated before
  // they get here, but they cannot replace it.
  const auto set = [&](long result) {
    if (status == 0) status = result;
  };
  set(DftiSetValue(d.handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)));
  set(DftiSetValue(d.handle, DFTI_CFG_PACKED_FORMAT, int(DFTI_VAL_CCE_FORMAT)));
  set(DftiSetValue(d.handle, DFTI_CFG_PLACEMENT,
                   in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)));
  // The first entry is the offset to the first element. The steps follow in the order of the
  // lengths, so the step between rows comes before the step within a row.
  const long in[3] = {0, long(layout.is1), long(layout.is0)};
  const long out[3] = {0, long(layout.os1), long(layout.os0)};
  set(DftiSetValue(d.handle, DFTI_CFG_INPUT_STRIDES, in));
  set(DftiSetValue(d.handle, DFTI_CFG_OUTPUT_STRIDES, out));
  set(DftiSetValue(d.handle, forward ? DFTI_CFG_FORWARD_SCALE : DFTI_CFG_BACKWARD_SCALE, scale));
  set(DftiCommitDescriptor(d.handle));
  return status;
}

struct Scratch {
  // Rounds up to whole pages, as aligned_alloc wants a multiple of the alignment, then adds one
  // more so that a size of 0 still gets memory: 5000 bytes become 8192 + 4096 = 12288.
  explicit Scratch(int64_t bytes)
      : pointer(std::aligned_alloc(4096, std::size_t((bytes + 4095) / 4096 * 4096 + 4096))) {}
  // Memory from aligned_alloc goes back through free, not delete.
  ~Scratch() { std::free(pointer); }
  void* pointer;
};

template <class T>
void forward_case(const Build& build, Random& random) {
  const bool single = sizeof(T) == 4;
  auto* forward = build_symbol<TwoDimFn>("dft", build.tag, single ? "xsccdft2d" : "xdzzdft2d");
  ASSERT_NE(forward, nullptr);
  for (const Shape& shape : shapes) {
    const int64_t half = shape.n0 / 2 + 1;
    // Tight rows, padded rows, and every second element. For n0 = 8, half is 5, so the steps
    // between rows are 8 reals and 5 complex values, then 10 and 8, then 16 and 10.
    for (const Layout2 layout : {Layout2{1, shape.n0, 1, half}, Layout2{1, shape.n0 + 2, 1, half + 3},
                                 Layout2{2, 2 * shape.n0, 2, 2 * half}}) {
      std::ostringstream text;
      text << (single ? "xsccdft2d" : "xdzzdft2d") << " committed " << shape.n1 << "x"
           << shape.n0 << " is " << layout.is0 << "," << layout.is1 << " os " << layout.os0 << ","
           << layout.os1 << " build " << build.tag;
      SCOPED_TRACE(text.str());
      Descriptor d;
      // The scale given at commit must match the 0.25L passed to the oracle.
      ASSERT_EQ(commit(d, single, shape, false, true, layout, 0.25), 0);
      dfti_descriptor* root = d.handle;
      // The call below goes through root->next, which needs a second node in the chain.
      ASSERT_EQ(root->committed_rank, 2);
      Plane<T> input(shape.n1, shape.n0, layout.is0, layout.is1, 1, Interior::zero);
      for (int64_t i1 = 0; i1 < shape.n1; ++i1)
        for (int64_t i0 = 0; i0 < shape.n0; ++i0) input.real(i1, i0) = T(random.uniform());
      // Two reals per element make this a complex plane, and its never-written interior is what
      // the count at the end of the case depends on.
      Plane<T> output(shape.n1, half, layout.os0, layout.os1, 2, Interior::never_written);
      const std::vector<T> before = input.snapshot();
      Scratch scratch(root->scratch_size);
      // The root describes dimension 0 and the next node dimension 1, so the strides go in as
      // input 0, input 1, output 0, output 1.
      ASSERT_EQ(forward(input.base(), output.base(), &root->input_stride,
                        &root->next->input_stride, &root->output_stride,
                        &root->next->output_stride, root, scratch.pointer),
                0);
      const std::vector<T> reals = input.reals();
      // Widened so that the oracle works in long double from the very values the routine read.
      const std::vector<long double> wide(reals.begin(), reals.end());
      EXPECT_TRUE(within_bound<T>(text.str(), output.complexes(),
                                  naive_real_forward_md(std::span<const long double>(wide),
                                                        {std::size_t(shape.n1),
                                                         std::size_t(shape.n0)},
                                                        0.25L),
                                  std::size_t(shape.n0 * shape.n1)));
      // The transform is out of place, so the input has to survive unchanged, padding included.
      EXPECT_TRUE(same_bits(input.snapshot(), before));
      // Only n1 * half complex values may be stored. For 6 rows of 8 reals that is 2 * 6 * 5 = 60
      // reals, and anything more means a write into padding or gaps.
      EXPECT_EQ(output.buffer().count_unwritten(),
                output.buffer().size() - std::size_t(2 * shape.n1 * half));
      EXPECT_TRUE(output.buffer().guards_intact());
    }
  }
}

template <class T>
void backward_case(const Build& build, Random& random) {
  const bool single = sizeof(T) == 4;
  auto* backward = build_symbol<TwoDimFn>("dft", build.tag, single ? "xccsdft2d" : "xzzddft2d");
  ASSERT_NE(backward, nullptr);
  for (const Shape& shape : shapes) {
    const int64_t half = shape.n0 / 2 + 1;
    // For n0 = 8, half is 5 and input rows lie 6 complex values apart. In place that makes 12
    // reals between output rows, while out of place they are 9 apart, one spare real each.
    for (const bool in_place : {false, true}) {
      // In place the real rows overlay the complex ones: twice the stride.
      const Layout2 layout = in_place ? Layout2{1, half + 1, 1, 2 * half + 2}
                                      : Layout2{1, half + 1, 1, shape.n0 + 1};
      std::ostringstream text;
      text << (single ? "xccsdft2d" : "xzzddft2d") << " committed " << shape.n1 << "x"
           << shape.n0 << (in_place ? " in place" : " out of place") << " build " << build.tag;
      SCOPED_TRACE(text.str());
      Descriptor d;
      ASSERT_EQ(commit(d, single, shape, in_place, false, layout, 0.5), 0);
      dfti_descriptor* root = d.handle;
      ASSERT_EQ(root->committed_rank, 2);
      // Starts from real data so that the spectrum has the conjugate symmetry a real result
      // requires, which random complex values would lack.
      const std::vector<T> reals = random.reals<T>(std::size_t(shape.n0 * shape.n1));
      const std::vector<long double> wide(reals.begin(), reals.end());
      const auto spectrum = naive_real_forward_md(
          std::span<const long double>(wide), {std::size_t(shape.n1), std::size_t(shape.n0)});
      // Rounded to the tested precision first, so that routine and oracle start from identical
      // values and the bound measures the transform alone, not the rounding of its input.
      std::vector<LongComplex> rounded;
      for (const LongComplex& v : spectrum) rounded.emplace_back(T(v.real()), T(v.imag()));
      Plane<T> input(shape.n1, half, layout.is0, layout.is1, 2, Interior::zero);
      for (int64_t i1 = 0; i1 < shape.n1; ++i1)
        for (int64_t k0 = 0; k0 < half; ++k0) input.set(i1, k0, rounded[i1 * half + k0]);
      // Built in both rounds but handed to the routine only out of place.
      Plane<T> separate(shape.n1, shape.n0, layout.os0, layout.os1, 1, Interior::never_written);
      T* output = in_place ? input.base() : separate.base();
      Scratch scratch(root->scratch_size);
      ASSERT_EQ(backward(input.base(), output, &root->input_stride, &root->next->input_stride,
                         &root->output_stride, &root->next->output_stride, root,
                         scratch.pointer),
                0);
      std::vector<T> got;
      // Reads through os1 alone, which is enough because both layouts have a step of 1 within a
      // row. The same loop then serves the overlaid and the separate output.
      for (int64_t i1 = 0; i1 < shape.n1; ++i1)
        for (int64_t i0 = 0; i0 < shape.n0; ++i0) got.push_back(output[i1 * layout.os1 + i0]);
      EXPECT_TRUE(within_bound<T>(text.str(), got,
                                  naive_real_backward_md(std::span<const LongComplex>(rounded),
                                                         {std::size_t(shape.n1),
                                                          std::size_t(shape.n0)},
                                                         0.5L),
                                  std::size_t(shape.n0 * shape.n1)));
      // In place this buffer also receives the result, so its guards are checked as well as those
      // of the separate plane.
      EXPECT_TRUE(input.buffer().guards_intact());
      EXPECT_TRUE(separate.buffer().guards_intact());
    }
  }
}

TEST(RealTwoDimCommitted, Forward) {
  // The generator is passed by reference through both precisions and each build, so the values a
  // case gets depend on the cases run before it.
  Random random;
  for_each_build([&](const Build& build) {
    forward_case<double>(build, random);
    forward_case<float>(build, random);
  });
}

TEST(RealTwoDimCommitted, Backward) {
  Random random(1);
  for_each_build([&](const Build& build) {
    backward_case<double>(build, random);
    backward_case<float>(build, random);
  });
}

}  // namespace
}  // namespace nxr::test::real2d
