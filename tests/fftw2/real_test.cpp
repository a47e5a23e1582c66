// Real plans end to end through the public library against the long-double
// naive oracle: two and three dimensions, even and odd last lengths, in and
// out of place, both directions, batches, thread variants and the unscaled
// round trip. The complex side holds n/2 + 1 values in the last dimension;
// in place a real row is padded to 2 * (n/2 + 1) reals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

#include "helpers.h"
#include "kit/kit.h"
#include "nxr_dfti.h"
#include "rfftw.h"

namespace {

using fftw2_test::as_complex;
using nxr::test::Layout;
using nxr::test::LongComplex;
using Lengths = std::vector<std::size_t>;

struct RealShape {
  Lengths lengths;
  bool in_place;
  std::size_t complex_row() const { return lengths.back() / 2 + 1; }
  std::size_t real_row() const { return in_place ? 2 * complex_row() : lengths.back(); }
  Lengths half() const { return nxr::test::half_lengths(lengths); }
  std::size_t count() const { return fftw2_test::product(lengths); }
  std::string name(fftw_direction dir) const {
    return "real double " + fftw2_test::describe_lengths(lengths) +
           (in_place ? " in place" : " out of place") +
           (dir == FFTW_REAL_TO_COMPLEX ? " real-to-complex" : " complex-to-real");
  }
};

// The real engine of the core library is still being completed. A call
// whose configuration it answers "not implemented" (6) for cannot be run
// through a plan, whose execution would end the process: the probe commits
// and computes the descriptor the plan's cache builds for the call (lengths,
// conjugate-even storage CCE, placement, both stride arrays, distances,
// batch) on scratch memory, and only that answer skips the case.
long probe_core(const Lengths& lengths, bool in_place, bool forward, const Layout& input,
                const Layout& output) {
  const std::vector<long> row_major(lengths.begin(), lengths.end());
  dfti_descriptor* descriptor = nullptr;
  long status = DftiCreateDescriptor_d_md(&descriptor, DFTI_VAL_REAL,
                                          static_cast<long>(row_major.size()), row_major.data());
  if (status != 0) return status;
  const auto stride_array = [](const Layout& layout) {
    std::vector<long> strides{0};
    strides.insert(strides.end(), layout.strides.begin(), layout.strides.end());
    return strides;
  };
  const std::vector<long> input_strides = stride_array(input), output_strides = stride_array(output);
  const long howmany = static_cast<long>(input.howmany);
  const long input_distance = howmany > 1 ? input.distance.value_or(0) : 0;
  const long output_distance = howmany > 1 ? output.distance.value_or(0) : 0;
  status = DftiSetValue(descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE,
                        static_cast<int>(DFTI_VAL_COMPLEX_COMPLEX));
  if (status == 0 && !in_place)
    status = DftiSetValue(descriptor, DFTI_CFG_PLACEMENT, static_cast<int>(DFTI_VAL_NOT_INPLACE));
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_INPUT_STRIDES, input_strides.data());
  if (status == 0)
    status = DftiSetValue(descriptor, DFTI_CFG_OUTPUT_STRIDES, output_strides.data());
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_INPUT_DISTANCE, input_distance);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_OUTPUT_DISTANCE, output_distance);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_NUMBER_OF_TRANSFORMS, howmany);
  if (status == 0) status = DftiCommitDescriptor(descriptor);
  if (status == 0) {
    // Extents in complex values cover both sides whatever their element type.
    const std::size_t size = 2 * (input.extent() + output.extent()) + 16;
    std::vector<double> first(size, 0.0), second(size, 0.0);
    status = forward ? DftiComputeForward(descriptor, first.data(), second.data())
                     : DftiComputeBackward(descriptor, first.data(), second.data());
  }
  DftiFreeDescriptor(&descriptor);
  return status;
}

rfftwnd_plan make_plan(const Lengths& lengths, fftw_direction dir, int flags) {
  const std::vector<int> n = fftw2_test::as_int(lengths);
  if (n.size() == 2) return rfftw2d_create_plan(n[0], n[1], dir, flags);
  if (n.size() == 3) return rfftw3d_create_plan(n[0], n[1], n[2], dir, flags);
  return rfftwnd_create_plan(static_cast<int>(n.size()), n.data(), dir, flags);
}

// Random reals and their exact half spectrum, which is what a
// complex-to-real transform is given (its self-conjugate values must be
// consistent for the result to be real).
struct RealData {
  std::vector<long double> reals;
  std::vector<LongComplex> half;
};

RealData random_real_data(const RealShape& shape, std::size_t howmany, std::uint64_t stream) {
  nxr::test::Random random(stream);
  RealData data;
  data.reals.resize(shape.count() * howmany);
  for (long double& value : data.reals) value = static_cast<double>(random.uniform());
  const std::vector<double> narrow(data.reals.begin(), data.reals.end());
  const Layout dense = nxr::test::dense_layout(shape.lengths, howmany);
  data.half = nxr::test::naive_real_forward_md(narrow.data(), dense);
  return data;
}

struct RealBatch {
  std::size_t howmany = 1;
  int istride = 1, idist = 0, ostride = 1, odist = 0;
  int nthreads = 0;  // 0: the entry without a thread count
};

// Runs one call of `plan` in direction `dir` on `batch` and checks every
// transform of it. Strides and distances count each side's own elements;
// in place the output follows the input.
// False, with nothing run, when the core library does not compute the call's
// configuration yet.
bool check(rfftwnd_plan plan, const RealShape& shape, fftw_direction dir, const RealBatch& batch,
           std::uint64_t stream) {
  const std::string name = shape.name(dir) + " howmany " + std::to_string(batch.howmany) +
                           " istride " + std::to_string(batch.istride) + " idist " +
                           std::to_string(batch.idist);
  SCOPED_TRACE(name);
  const bool forward = dir == FFTW_REAL_TO_COMPLEX;
  const RealData data = random_real_data(shape, batch.howmany, stream);
  const int output_stride = shape.in_place ? batch.istride : batch.ostride;
  int output_distance = batch.odist;
  if (shape.in_place) output_distance = forward ? batch.idist / 2 : batch.idist * 2;
  const Layout real_layout = fftw2_test::plan_layout(
      shape.lengths, shape.real_row(), forward ? batch.istride : output_stride, batch.howmany,
      forward ? batch.idist : output_distance);
  const Layout half_layout = fftw2_test::plan_layout(
      shape.half(), shape.complex_row(), forward ? output_stride : batch.istride, batch.howmany,
      forward ? output_distance : batch.idist);
  if (probe_core(shape.lengths, shape.in_place, forward, forward ? real_layout : half_layout,
                 forward ? half_layout : real_layout) == DFTI_STATUS_NOT_IMPLEMENTED) {
    std::cout << "not yet computed by the core library: " << name << "\n";
    return false;
  }
  const std::size_t real_extent = real_layout.extent();
  const std::size_t half_extent = half_layout.extent();

  // In place both sides live in one buffer of whichever extent is larger.
  std::vector<double> real_buffer(shape.in_place ? std::max(real_extent, 2 * half_extent)
                                                 : real_extent, -7.0);
  std::vector<fftw_complex> half_buffer(shape.in_place ? 0 : half_extent);
  fftw_complex* half_data =
      shape.in_place ? reinterpret_cast<fftw_complex*>(real_buffer.data()) : half_buffer.data();
  for (fftw_complex& value : half_buffer) c_re(value) = c_im(value) = -7.0;

  if (forward) {
    nxr::test::scatter(std::span<const long double>(data.reals), real_buffer.data(), real_layout);
    const std::vector<double> original = real_buffer;
    if (batch.nthreads > 0)
      rfftwnd_threads_real_to_complex(batch.nthreads, plan, static_cast<int>(batch.howmany),
                                      real_buffer.data(), batch.istride, batch.idist,
                                      shape.in_place ? nullptr : half_data, batch.ostride,
                                      batch.odist);
    else
      rfftwnd_real_to_complex(plan, static_cast<int>(batch.howmany), real_buffer.data(),
                              batch.istride, batch.idist, shape.in_place ? nullptr : half_data,
                              batch.ostride, batch.odist);
    const std::vector<LongComplex> got = nxr::test::gather(as_complex(half_data), half_layout);
    nxr::test::expect_within_bound<double>(name, got, data.half, shape.count());
    if (!shape.in_place) {
      EXPECT_EQ(real_buffer, original) << "out-of-place input changed";
    }
  } else {
    nxr::test::scatter(std::span<const LongComplex>(data.half), as_complex(half_data),
                       half_layout);
    const std::vector<fftw_complex> original = half_buffer;
    std::vector<double> want(data.reals.size());
    for (std::size_t i = 0; i < want.size(); ++i)
      want[i] = static_cast<double>(data.reals[i] * static_cast<long double>(shape.count()));
    if (batch.nthreads > 0)
      rfftwnd_threads_complex_to_real(batch.nthreads, plan, static_cast<int>(batch.howmany),
                                      half_data, batch.istride, batch.idist,
                                      shape.in_place ? nullptr : real_buffer.data(),
                                      batch.ostride, batch.odist);
    else
      rfftwnd_complex_to_real(plan, static_cast<int>(batch.howmany), half_data, batch.istride,
                              batch.idist, shape.in_place ? nullptr : real_buffer.data(),
                              batch.ostride, batch.odist);
    const std::vector<long double> got = nxr::test::gather(real_buffer.data(), real_layout);
    // The unscaled backward transform of the exact spectrum is count * x.
    nxr::test::expect_within_bound<double>(name, got, want, shape.count());
    if (!shape.in_place) {
      EXPECT_EQ(std::memcmp(half_buffer.data(), original.data(),
                            half_buffer.size() * sizeof(fftw_complex)),
                0)
          << "out-of-place input changed";
    }
  }
  return true;
}

class RealPlans : public ::testing::TestWithParam<Lengths> {};

TEST_P(RealPlans, OneTransformMatchesOracle) {
  int computed = 0;
  for (bool in_place : {false, true}) {
    const RealShape shape{GetParam(), in_place};
    for (fftw_direction dir : {FFTW_REAL_TO_COMPLEX, FFTW_COMPLEX_TO_REAL}) {
      rfftwnd_plan plan = make_plan(shape.lengths, dir, in_place ? FFTW_IN_PLACE : 0);
      ASSERT_NE(plan, nullptr) << shape.name(dir);
      computed += check(plan, shape, dir, {}, dir > 0);
      fftwnd_destroy_plan(reinterpret_cast<fftwnd_plan>(plan));
    }
  }
  if (computed == 0) GTEST_SKIP() << "not yet computed by the core library";
}

INSTANTIATE_TEST_SUITE_P(Shapes, RealPlans,
                         ::testing::Values(Lengths{4, 6}, Lengths{5, 5}, Lengths{8, 16},
                                           Lengths{3, 7}, Lengths{4, 3, 6}, Lengths{3, 5, 5},
                                           Lengths{2, 3, 2, 4}, Lengths{16}, Lengths{1}),
                         [](const auto& info) {
                           return "n" + fftw2_test::describe_lengths(info.param);
                         });

struct RealBatchCase {
  Lengths lengths;
  bool in_place;
  RealBatch forward;  // the complex-to-real call uses the matching complex-side layout
  RealBatch backward;
};

class RealBatches : public ::testing::TestWithParam<RealBatchCase> {};

TEST_P(RealBatches, EveryTransformMatchesOracle) {
  const RealBatchCase& c = GetParam();
  const RealShape shape{c.lengths, c.in_place};
  int computed = 0;
  for (fftw_direction dir : {FFTW_REAL_TO_COMPLEX, FFTW_COMPLEX_TO_REAL}) {
    rfftwnd_plan plan = make_plan(shape.lengths, dir, c.in_place ? FFTW_IN_PLACE : 0);
    ASSERT_NE(plan, nullptr);
    const RealBatch& batch = dir == FFTW_REAL_TO_COMPLEX ? c.forward : c.backward;
    if (check(plan, shape, dir, batch, 10 + (dir > 0))) {
      check(plan, shape, dir, batch, 20 + (dir > 0));  // again on the cached descriptor
      ++computed;
    }
    fftwnd_destroy_plan(reinterpret_cast<fftwnd_plan>(plan));
  }
  if (computed == 0) GTEST_SKIP() << "not yet computed by the core library";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RealBatches,
    ::testing::Values(
        // 4x6 in place: 4 rows of 8 reals = 4 rows of 4 complex values.
        RealBatchCase{{4, 6}, true, {3, 1, 32, 1, 0, 0}, {3, 1, 16, 1, 0, 0}},
        RealBatchCase{{4, 5}, true, {2, 1, 28, 1, 0, 0}, {2, 1, 14, 1, 0, 0}},
        RealBatchCase{{4, 6}, false, {3, 1, 25, 1, 17, 0}, {3, 1, 17, 1, 25, 0}},
        RealBatchCase{{3, 4, 5}, false, {2, 2, 1, 1, 36, 0}, {2, 1, 36, 2, 1, 0}},
        RealBatchCase{{6, 4}, false, {1, 1, 0, 1, 0, 3}, {1, 1, 0, 1, 0, 2}}),  // thread variants
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(RealRoundTrip, ProductOfTheLengths) {
  const RealShape shape{{6, 5, 4}, true};
  const Layout padded = fftw2_test::plan_layout(shape.lengths, shape.real_row(), 1);
  const Layout half = fftw2_test::plan_layout(shape.half(), shape.complex_row(), 1);
  if (probe_core(shape.lengths, true, true, padded, half) == DFTI_STATUS_NOT_IMPLEMENTED ||
      probe_core(shape.lengths, true, false, half, padded) == DFTI_STATUS_NOT_IMPLEMENTED)
    GTEST_SKIP() << "not yet computed by the core library";
  rfftwnd_plan forward = rfftw3d_create_plan(6, 5, 4, FFTW_REAL_TO_COMPLEX, FFTW_IN_PLACE);
  rfftwnd_plan backward = rfftw3d_create_plan(6, 5, 4, FFTW_COMPLEX_TO_REAL, FFTW_IN_PLACE);
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(backward, nullptr);
  // The padding after the last real row holds the last complex values.
  std::vector<double> data(std::max(padded.extent(), 2 * half.extent()), 0.0);
  nxr::test::Random random(5);
  std::vector<long double> values(shape.count());
  for (long double& value : values) value = static_cast<double>(random.uniform());
  nxr::test::scatter(std::span<const long double>(values), data.data(), padded);
  rfftwnd_one_real_to_complex(forward, data.data(), nullptr);
  rfftwnd_one_complex_to_real(backward, reinterpret_cast<fftw_complex*>(data.data()), nullptr);
  std::vector<long double> want = values;
  for (long double& value : want) value *= static_cast<long double>(shape.count());
  nxr::test::expect_within_bound<double>("real double 6x5x4 in place round trip",
                                         nxr::test::gather(data.data(), padded), want,
                                         shape.count());
  rfftwnd_destroy_plan(forward);
  rfftwnd_destroy_plan(backward);
}

}  // namespace
