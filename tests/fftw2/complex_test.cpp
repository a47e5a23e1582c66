// Complex plans end to end through the public library against the
// long-double naive oracle: every rank, both placements and directions,
// batches with strides and distances (enough distinct layouts to fill a
// plan's descriptor cache and run past it), thread variants and the
// unscaled round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fftw.h"
#include "helpers.h"
#include "kit/kit.h"

namespace {

using fftw2_test::as_complex;
using nxr::test::Layout;
using nxr::test::LongComplex;
using Lengths = std::vector<std::size_t>;

// Picks the constructor by rank, so ranks 1 to 3 test their dedicated entries and higher ranks the
// general one. The two null pointers stand where the _specific constructors take sample arrays. A
// refused shape comes back as null, which callers must check. The caller owns the plan and may
// destroy it with fftwnd_destroy_plan even when it was built as a one-dimensional one.
fftwnd_plan make_plan(const Lengths& lengths, fftw_direction dir, int flags, int istride = 1,
                      int ostride = 1) {
  // The library takes int lengths while the tests keep std::size_t. This copy dies when the
  // function returns, yet the plan is run later, so nothing may rely on n.data() staying valid.
  const std::vector<int> n = fftw2_test::as_int(lengths);
  switch (n.size()) {
    case 1:  // the one-dimensional record is the same plan
      return reinterpret_cast<fftwnd_plan>(
          fftw_create_plan_specific(n[0], dir, flags, nullptr, istride, nullptr, ostride));
    case 2:
      return fftw2d_create_plan_specific(n[0], n[1], dir, flags, nullptr, istride, nullptr,
                                         ostride);
    case 3:
      return fftw3d_create_plan_specific(n[0], n[1], n[2], dir, flags, nullptr, istride,
                                         nullptr, ostride);
    default:
      return fftwnd_create_plan_specific(static_cast<int>(n.size()), n.data(), dir, flags,
                                         nullptr, istride, nullptr, ostride);
  }
}

// Fills the buffer in element order, real part before imaginary part, from one generator built
// from `stream`. Callers vary the number so that different runs work on different data.
std::vector<fftw_complex> random_buffer(std::size_t count, std::uint64_t stream) {
  nxr::test::Random random(stream);
  std::vector<fftw_complex> buffer(count);
  for (fftw_complex& value : buffer) {
    c_re(value) = random.uniform();
    c_im(value) = random.uniform();
  }
  return buffer;
}

struct WholeCase {
  Lengths lengths;
};

class ComplexPlans : public ::testing::TestWithParam<WholeCase> {};

// One transform of the plan's own layout through the _one entries.
TEST_P(ComplexPlans, OneTransformMatchesOracle) {
  const Lengths& lengths = GetParam().lengths;
  const std::size_t count = fftw2_test::product(lengths);
  // Runs four plans for each shape: both placements, each in both directions.
  for (int in_place : {0, 1})
    for (fftw_direction dir : {FFTW_FORWARD, FFTW_BACKWARD}) {
      const std::string name = "complex double " + fftw2_test::describe_lengths(lengths) +
                               (in_place ? " in place" : " out of place") +
                               (dir == FFTW_FORWARD ? " forward" : " backward");
      SCOPED_TRACE(name);
      fftwnd_plan plan = make_plan(lengths, dir, in_place ? FFTW_IN_PLACE : FFTW_ESTIMATE);
      // Leaves the test at once, because executing a null plan would end the whole process through
      // fftw_die.
      ASSERT_NE(plan, nullptr);
      // Forward is -1 and backward is +1, so `dir > 0` adds 0 or 1 and the four combinations use
      // streams 0 to 3.
      std::vector<fftw_complex> input = random_buffer(count, in_place * 2 + (dir > 0));
      // The in-place run overwrites `input`, so the oracle needs its own copy. The out-of-place
      // run is compared with the same copy.
      const std::vector<fftw_complex> original = input;
      const std::vector<LongComplex> want = nxr::test::naive_dft(
          as_complex(original.data()), nxr::test::dense_layout(lengths), dir);
      std::vector<fftw_complex> output(count);
      if (in_place) {
        fftwnd_one(plan, input.data(), nullptr);  // in place only `in` is read
        // Both branches leave the result in `output`, so the comparison below doesn't depend on
        // the placement.
        output = input;
      } else {
        fftwnd_one(plan, input.data(), output.data());
        // Compares bytes, not values, so even a changed sign of zero in the input would be
        // noticed.
        EXPECT_EQ(std::memcmp(input.data(), original.data(), count * sizeof(fftw_complex)), 0)
            << "out-of-place input changed";
      }
      const std::vector<std::complex<double>> got(as_complex(output.data()),
                                                  as_complex(output.data()) + count);
      nxr::test::expect_within_bound<double>(name, got, want, count);
      fftwnd_destroy_plan(plan);
    }
}

// The lengths mix the trivial 1, powers of two, the odd composite 15 and the prime 17. Ranks 4 and
// 7 go through the default branch of make_plan, and 7 is the highest rank the constructors accept.
INSTANTIATE_TEST_SUITE_P(
    Ranks, ComplexPlans,
    ::testing::Values(WholeCase{{1}}, WholeCase{{64}}, WholeCase{{15}}, WholeCase{{17}},
                      WholeCase{{1024}}, WholeCase{{8, 6}}, WholeCase{{5, 7}},
                      WholeCase{{4, 6, 5}}, WholeCase{{3, 4, 2, 5}},
                      WholeCase{{2, 2, 3, 2, 2, 2, 2}}),
    [](const auto& info) { return "n" + fftw2_test::describe_lengths(info.param.lengths); });

// Strides and distances count complex elements, not bytes. The strides used to create the plan are
// separate from those of the call, and several cases make them differ: {6, 5} is created with
// output stride 1 but called with 3.
struct BatchCase {
  Lengths lengths;
  bool in_place;
  int create_istride, create_ostride;  // strides given to the _specific constructor
  int howmany, istride, idist, ostride, odist;
};

std::string describe(const BatchCase& c) {
  return "complex double " + fftw2_test::describe_lengths(c.lengths) +
         (c.in_place ? " in place" : " out of place") + " howmany " +
         std::to_string(c.howmany) + " istride " + std::to_string(c.istride) + " idist " +
         std::to_string(c.idist) + " ostride " + std::to_string(c.ostride) + " odist " +
         std::to_string(c.odist);
}

// Runs one batched call on `plan` and checks every transform of it.
void check_batch(fftwnd_plan plan, const BatchCase& c, fftw_direction dir, std::uint64_t stream,
                 int nthreads = 0) {
  const std::string name = describe(c) + (dir == FFTW_FORWARD ? " forward" : " backward");
  const std::size_t count = fftw2_test::product(c.lengths);
  // Passing lengths.back() as the stored length means rows have no padding. For {6, 5} with stride
  // 3 the strides are {15, 3}: 3 between neighbours in a row and 3 * 5 between rows.
  const Layout input_layout =
      fftw2_test::plan_layout(c.lengths, c.lengths.back(), c.istride, c.howmany, c.idist);
  // An in-place result lies where the input was, so ostride and odist are ignored. The {16} case
  // passes 7 and 99 there, which would lead to the wrong elements if they were used.
  const Layout output_layout =
      c.in_place ? input_layout
                 : fftw2_test::plan_layout(c.lengths, c.lengths.back(), c.ostride, c.howmany,
                                           c.odist);
  // The buffer covers the gaps between elements and transforms too. Two sequences of 64 at
  // distance 70 end at index 133, and the six elements between them also get random values.
  std::vector<fftw_complex> input = random_buffer(input_layout.extent(), stream);
  const std::vector<fftw_complex> original = input;
  std::vector<fftw_complex> output(c.in_place ? 0 : output_layout.extent());
  fftw_complex* out = c.in_place ? nullptr : output.data();
  // The default of 0 selects the plain entry, and a positive count selects the threaded one with
  // the same layout arguments.
  if (nthreads > 0)
    fftwnd_threads(nthreads, plan, c.howmany, input.data(), c.istride, c.idist, out, c.ostride,
                   c.odist);
  else
    fftwnd(plan, c.howmany, input.data(), c.istride, c.idist, out, c.ostride, c.odist);
  // Computed from the saved copy, since an in-place call has already replaced `input`.
  const std::vector<LongComplex> want =
      nxr::test::naive_dft(as_complex(original.data()), input_layout, dir);
  // Collects the elements named by the layout into a dense sequence, so they line up with the
  // oracle's values and the gaps drop out.
  const std::vector<LongComplex> got = nxr::test::gather(
      as_complex(c.in_place ? input.data() : output.data()), output_layout);
  // `count` is the size of one transform, not multiplied by howmany.
  nxr::test::expect_within_bound<double>(name, got, want, count);
  if (!c.in_place) {
    // Covers the full buffer, so a write into a gap of the input is caught as well.
    EXPECT_EQ(std::memcmp(input.data(), original.data(), input.size() * sizeof(fftw_complex)), 0)
        << name << ": out-of-place input changed";
  }
}

class ComplexBatches : public ::testing::TestWithParam<BatchCase> {};

TEST_P(ComplexBatches, EveryTransformMatchesOracle) {
  const BatchCase& c = GetParam();
  for (fftw_direction dir : {FFTW_FORWARD, FFTW_BACKWARD}) {
    fftwnd_plan plan = make_plan(c.lengths, dir, c.in_place ? FFTW_IN_PLACE : 0,
                                 c.create_istride, c.create_ostride);
    ASSERT_NE(plan, nullptr) << describe(c);
    // The two calls use streams 0 or 1 and then 2 or 3, so a result left over from the first call
    // can't pass for the second.
    check_batch(plan, c, dir, dir > 0);
    check_batch(plan, c, dir, 2 + (dir > 0));  // the second call runs on the cached descriptor
    fftwnd_destroy_plan(plan);
  }
}

// In the {3, 4, 5} case the strides are {60, 15, 3} and the distance is 1, so three arrays of 60
// elements fill 180 elements without a gap.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ComplexBatches,
    ::testing::Values(
        BatchCase{{64}, false, 1, 1, 3, 1, 64, 1, 64},     // contiguous sequences
        BatchCase{{64}, false, 1, 1, 2, 1, 70, 2, 130},    // padded input, strided output
        BatchCase{{15}, false, 2, 1, 2, 2, 1, 1, 15},      // interleaved input
        BatchCase{{16}, true, 1, 1, 4, 1, 20, 7, 99},      // in place: output follows input
        BatchCase{{6, 5}, false, 1, 1, 3, 1, 40, 3, 1},    // interleaved output
        BatchCase{{3, 4, 5}, true, 3, 3, 3, 3, 1, 3, 1},   // interleaved in place
        BatchCase{{4, 3, 2, 3}, false, 2, 2, 1, 2, 0, 2, 0}),  // the plan's own strides
    [](const auto& info) { return "case" + std::to_string(info.index); });

// More distinct layouts than the cache holds: the first sixteen fill the
// slots, the rest run on temporary descriptors, and every one of them, new
// or repeated, computes the right numbers.
TEST(ComplexCache, SeventeenthLayoutAndReuse) {
  fftw_plan plan1d = fftw_create_plan(12, FFTW_FORWARD, 0);
  ASSERT_NE(plan1d, nullptr);
  fftwnd_plan plan = reinterpret_cast<fftwnd_plan>(plan1d);
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < 18; ++k) {
      // Only the input distance changes, from 12 to 29, which is enough to make 18 distinct
      // layouts. It never drops below the length 12, so the two input sequences don't overlap.
      const BatchCase c{{12}, false, 1, 1, 2, 1, 12 + k, 1, 12};
      SCOPED_TRACE("round " + std::to_string(round) + " layout " + std::to_string(k));
      // Streams 0 to 17 and 100 to 117 never repeat, so the second round meets known layouts with
      // new data.
      check_batch(plan, c, FFTW_FORWARD, 100 * round + k);
    }
  // `plan` is only another view of the same record, so it is destroyed once.
  fftw_destroy_plan(plan1d);
}

TEST(ComplexThreads, SameNumbersAsThePlainEntries) {
  EXPECT_EQ(fftw_threads_init(), 0);
  // Repeated initialisation must succeed too.
  EXPECT_EQ(fftw_threads_init(), 0);
  const Lengths lengths = {6, 10};
  const std::size_t count = 60;
  fftwnd_plan plan = fftw2d_create_plan(6, 10, FFTW_BACKWARD, 0);
  ASSERT_NE(plan, nullptr);
  std::vector<fftw_complex> input = random_buffer(count, 1);
  std::vector<fftw_complex> plain(count), threaded(count);
  fftwnd_one(plan, input.data(), plain.data());
  fftwnd_threads_one(4, plan, input.data(), threaded.data());
  // Demands identical bits, not just closeness within the error bound: the thread count must not
  // alter the result.
  EXPECT_EQ(std::memcmp(plain.data(), threaded.data(), count * sizeof(fftw_complex)), 0);
  // A two-dimensional plan passed through the one-dimensional type still runs as 6x10, because the
  // record and not the pointer type decides the rank.
  fftw_plan as_1d = reinterpret_cast<fftw_plan>(plan);
  fftw_threads_one(8, as_1d, input.data(), threaded.data());
  EXPECT_EQ(std::memcmp(plain.data(), threaded.data(), count * sizeof(fftw_complex)), 0);
  // Inputs of 60 elements start 61 apart. With stride 2 each output spans 119 elements, so the
  // distance of 125 keeps them separate.
  const BatchCase c{lengths, false, 1, 1, 3, 1, 61, 2, 125};
  check_batch(plan, c, FFTW_BACKWARD, 7, 3);
  fftwnd_destroy_plan(plan);
}

// Neither direction scales: forward then backward multiplies by the number
// of elements. A direction other than -1 runs the backward transform.
TEST(ComplexRoundTrip, ProductOfTheLengths) {
  const Lengths lengths = {4, 3, 5};
  const std::size_t count = 60;
  fftwnd_plan forward = fftw3d_create_plan(4, 3, 5, FFTW_FORWARD, FFTW_IN_PLACE);
  fftwnd_plan backward = fftw3d_create_plan(4, 3, 5, static_cast<fftw_direction>(7), FFTW_IN_PLACE);
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(backward, nullptr);
  std::vector<fftw_complex> data = random_buffer(count, 3);
  // Taken before the transforms run, because both plans work in place and overwrite `data`. Each
  // element is then multiplied by 4 * 3 * 5 = 60.
  std::vector<std::complex<double>> want(as_complex(data.data()), as_complex(data.data()) + count);
  for (auto& value : want) value *= static_cast<double>(count);
  fftwnd_one(forward, data.data(), nullptr);
  fftwnd_one(backward, data.data(), nullptr);
  const std::vector<std::complex<double>> got(as_complex(data.data()),
                                              as_complex(data.data()) + count);
  nxr::test::expect_within_bound<double>("complex double 4x3x5 round trip", got, want, count);
  fftwnd_destroy_plan(forward);
  fftwnd_destroy_plan(backward);
}

}  // namespace
