// Complex transforms end to end through the public descriptor interface in
// the build this run forces: create, configure, commit, compute forward and
// backward, against the long-double naive DFT (FFTW 3 long double for large
// transforms). One table of cases covers ranks 1 to 4 and 7, lengths that
// are powers of two, composites and primes, batches with unit and other
// distances, strides with offsets (negative ones too), in place and out of
// place, interleaved and split storage, scales, and both precisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/smoke_run.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

struct E2ECase {
  std::string name = {};
  std::vector<long> lengths = {};  // row-major: the last varies fastest
  long count = 1;
  // Offset first, then one stride per dimension; empty: dense.
  std::vector<long> input_strides = {};
  std::vector<long> output_strides = {};
  long input_distance = 0;  // 0: one dense transform after the other
  long output_distance = 0;
  bool in_place = true;
  bool split = false;
  double forward_scale = 1.0;
  double backward_scale = 1.0;
};

// Above this many points per transform FFTW 3 long double is the oracle.
constexpr std::size_t naive_limit = 4096;
constexpr double sentinel = 31337.5;

std::vector<E2ECase> cases() {
  return {
      {.name = "1d pow2 in place", .lengths = {16}},
      {.name = "1d composite out", .lengths = {60}, .in_place = false},
      {.name = "1d prime in place", .lengths = {97}},
      // Prime-factor lengths through the radix-7, 11 and 13 stages.
      {.name = "1d radix 7 11 out", .lengths = {616}, .in_place = false},
      {.name = "1d radix 7 11 13 in place", .lengths = {1001}},
      {.name = "1d batch unit distance",
       .lengths = {32},
       .count = 5,
       .input_strides = {0, 5},
       .input_distance = 1},
      // Transforms interleaved point by point, out of place: the blocked
      // loop of the general creator's descriptor, with a count that leaves
      // remainder blocks of every size (double 8, 8, 8, 4, 1; single 16, 8,
      // 4, 1) and an output padded beyond the count, behind an offset.
      {.name = "1d columns out remainder blocks",
       .lengths = {64},
       .count = 29,
       .input_strides = {0, 29},
       .output_strides = {2, 31},
       .input_distance = 1,
       .output_distance = 1,
       .in_place = false},
      // Columns of 64 points that share no element run the kernel's column
      // form where they lie, a vector's lanes of transforms a call, and the
      // rest of a vector through the rows: in place, seven transforms (a
      // rest of 3 of 4 lanes, 1 of 2); backwards along the points with an
      // offset and a scale, out of place.
      {.name = "1d columns in place lane rest",
       .lengths = {64},
       .count = 7,
       .input_strides = {0, 9},
       .input_distance = 1},
      {.name = "1d columns negative stride scaled out",
       .lengths = {64},
       .count = 6,
       .input_strides = {441, -7},
       .output_strides = {3, 6},
       .input_distance = 1,
       .output_distance = 1,
       .in_place = false,
       .forward_scale = 0.5},
      // The 32-point kernels' column forms (every build), and the single
      // 128-point one (512-bit builds; double 128 keeps the rows).
      {.name = "1d columns 32 out",
       .lengths = {32},
       .count = 10,
       .input_strides = {0, 10},
       .output_strides = {1, 12},
       .input_distance = 1,
       .output_distance = 1,
       .in_place = false},
      {.name = "1d columns 128 in place", .lengths = {128}, .count = 5, .input_strides = {0, 5},
       .input_distance = 1},
      {.name = "1d batch out",
       .lengths = {12},
       .count = 4,
       .input_distance = 15,
       .output_distance = 13,
       .in_place = false},
      {.name = "1d strides offsets out",
       .lengths = {24},
       .count = 2,
       .input_strides = {3, 2},
       .output_strides = {5, 1},
       .input_distance = 50,
       .output_distance = 30,
       .in_place = false},
      {.name = "1d negative stride", .lengths = {20}, .input_strides = {38, -2}},
      // Batches of a length whose route only hands the row to a straight-line
      // kernel, which the drivers then call themselves: transforms one after
      // the other, and strided ones through one work row.
      {.name = "1d kernel length batch in place",
       .lengths = {64},
       .count = 3,
       .input_strides = {2, 1},
       .input_distance = 67},
      {.name = "1d kernel length batch out",
       .lengths = {32},
       .count = 3,
       .input_strides = {1, 1},
       .output_strides = {3, 1},
       .input_distance = 33,
       .output_distance = 35,
       .in_place = false},
      {.name = "1d kernel length strided batch in place",
       .lengths = {64},
       .count = 3,
       .input_strides = {126, -2},
       .input_distance = 130},
      {.name = "1d negative stride out",
       .lengths = {45},
       .count = 2,
       .input_strides = {44, -1},
       .output_strides = {1, 2},
       .input_distance = 45,
       .output_distance = 91,
       .in_place = false},
      {.name = "1d scales", .lengths = {36}, .forward_scale = 0.5, .backward_scale = 1.0 / 36},
      // One transform of unit strides runs its primitive transform directly, with offsets,
      // and a scale of 1 on one side only: each direction takes its own path.
      {.name = "1d direct offsets out",
       .lengths = {100},
       .input_strides = {7, 1},
       .output_strides = {3, 1},
       .in_place = false,
       .backward_scale = 1.0 / 100},
      {.name = "1d direct short offset in place",
       .lengths = {13},
       .input_strides = {5, 1},
       .forward_scale = 2.0},
      {.name = "1d direct pow2 offsets out",
       .lengths = {128},
       .input_strides = {1, 1},
       .output_strides = {2, 1},
       .in_place = false},
      {.name = "1d split in place", .lengths = {45}, .split = true},
      {.name = "1d split out offsets",
       .lengths = {64},
       .count = 2,
       .input_strides = {3, 1},
       .output_strides = {1, 2},
       .input_distance = 64,
       .output_distance = 130,
       .in_place = false,
       .split = true},
      {.name = "1d split batch strided",
       .lengths = {15},
       .count = 3,
       .input_strides = {0, 3},
       .input_distance = 1,
       .split = true,
       .forward_scale = 2.0},
      {.name = "1d large pow2", .lengths = {16384}, .in_place = false},
      {.name = "1d large composite", .lengths = {6720}},
      {.name = "1d large prime", .lengths = {4099}, .in_place = false},
      {.name = "2d pow2 in place", .lengths = {8, 16}},
      // Columns of 100 points: the sv3 build runs them through the batch engine.
      {.name = "2d columns 100 scaled", .lengths = {100, 16}, .forward_scale = 0.5},
      // Beyond four times the second-level cache in double: the SSE builds
      // ask for the next row's and column block's lines, and the columns
      // go a block a call, the last one short.
      {.name = "2d beyond the second-level cache out", .lengths = {300, 1001}, .in_place = false},
      {.name = "2d beyond the second-level cache in place", .lengths = {270, 1001}},
      {.name = "2d composite batch out",
       .lengths = {12, 10},
       .count = 3,
       .input_distance = 120,
       .output_distance = 125,
       .in_place = false},
      {.name = "2d prime padded", .lengths = {7, 11}, .input_strides = {2, 13, 1}},
      {.name = "2d unit distance",
       .lengths = {6, 4},
       .count = 3,
       .input_strides = {0, 12, 3},
       .input_distance = 1},
      {.name = "2d negative stride out",
       .lengths = {5, 6},
       .input_strides = {24, -6, 1},
       .output_strides = {0, 1, 5},
       .in_place = false,
       .backward_scale = 1.0 / 30},
      // Columns of at most 16 points go through a frame on the stack, also
      // with the output rows in reverse order.
      {.name = "2d short columns at a negative stride out",
       .lengths = {16, 12},
       .output_strides = {195, -13, 1},
       .in_place = false},
      {.name = "3d", .lengths = {4, 6, 8}},
      {.name = "3d padded out batch",
       .lengths = {5, 3, 7},
       .count = 2,
       .input_strides = {0, 24, 8, 1},
       .output_strides = {1, 21, 7, 1},
       .input_distance = 130,
       .output_distance = 110,
       .in_place = false},
      {.name = "4d", .lengths = {3, 4, 2, 5}, .forward_scale = 0.25},
      {.name = "4d negative stride out",
       .lengths = {2, 3, 4, 3},
       .input_strides = {36, -36, 12, 3, 1},
       .output_strides = {0, 1, 2, 6, 24},
       .in_place = false},
      {.name = "7d",
       .lengths = {2, 3, 2, 2, 3, 2, 2},
       .count = 2,
       .input_distance = 300,
       .output_distance = 288,
       .in_place = false},
  };
}

std::vector<long> dense_strides(const std::vector<long>& lengths) {
  std::vector<long> strides(lengths.size() + 1, 0);
  long stride = 1;
  for (std::size_t k = lengths.size(); k-- > 0;) {
    strides[k + 1] = stride;
    stride *= lengths[k];
  }
  return strides;
}

long points(const E2ECase& c) {
  long n = 1;
  for (const long length : c.lengths) n *= length;
  return n;
}

Layout layout_of(const E2ECase& c, bool output_side) {
  const bool own = output_side && !c.in_place;
  std::vector<long> strides = own ? c.output_strides : c.input_strides;
  if (strides.empty()) strides = dense_strides(c.lengths);
  long distance = own ? c.output_distance : c.input_distance;
  if (distance == 0) distance = points(c);
  Layout layout;
  for (const long length : c.lengths) layout.lengths.push_back(std::size_t(length));
  for (std::size_t k = 1; k < strides.size(); ++k) layout.strides.push_back(strides[k]);
  layout.offset = strides[0];
  layout.howmany = std::size_t(c.count);
  layout.distance = distance;
  return layout;
}

template <class T>
std::vector<LongComplex> oracle(const std::vector<std::complex<T>>& input, const Layout& layout,
                                int sign, long double scale) {
  // Under emulation the naive sums of the 616- and 1001-point cases were
  // most of the run (long-double arithmetic is emulated in software there);
  // FFTW 3 long double answers as exactly, in n log n.
  if (layout.count() <= naive_limit && !smoke_run())
    return naive_dft(input.data(), layout, sign, scale);
  return fftwl_dft(input.data(), layout, sign, scale);
}

// Configures and commits a descriptor for the case; 0 or the failing status.
long make_descriptor(const E2ECase& c, bool single, dfti_descriptor** handle) {
  const int precision = single ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  const long dimension = long(c.lengths.size());
  long status =
      dimension == 1
          ? DftiCreateDescriptor(handle, precision, DFTI_VAL_COMPLEX, dimension, c.lengths[0])
          : DftiCreateDescriptor(handle, precision, DFTI_VAL_COMPLEX, dimension, c.lengths.data());
  if (status != 0) return status;
  auto set = [&](long result) {
    if (status == 0) status = result;
  };
  set(DftiSetValue(*handle, DFTI_CFG_PLACEMENT,
                   c.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)));
  if (c.split) set(DftiSetValue(*handle, DFTI_CFG_COMPLEX_STORAGE, int(DFTI_VAL_REAL_REAL)));
  set(DftiSetValue(*handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, c.count));
  const Layout in = layout_of(c, false), out = layout_of(c, true);
  if (c.count > 1) {
    set(DftiSetValue(*handle, DFTI_CFG_INPUT_DISTANCE, long(*in.distance)));
    if (!c.in_place) set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_DISTANCE, long(*out.distance)));
  }
  if (!c.input_strides.empty())
    set(DftiSetValue(*handle, DFTI_CFG_INPUT_STRIDES, c.input_strides.data()));
  if (!c.in_place && !c.output_strides.empty())
    set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_STRIDES, c.output_strides.data()));
  set(DftiSetValue(*handle, DFTI_CFG_FORWARD_SCALE, c.forward_scale));
  set(DftiSetValue(*handle, DFTI_CFG_BACKWARD_SCALE, c.backward_scale));
  if (status == 0) status = DftiCommitDescriptor(*handle);
  return status;
}

template <class T>
void run_case(const E2ECase& c, bool forward) {
  constexpr bool single = sizeof(T) == 4;
  const std::string name = c.name + (single ? " single" : " double") +
                           (forward ? " forward" : " backward") + " build " +
                           std::string(forced_build() ? forced_build()->tag : "detected");
  SCOPED_TRACE(name);
  dfti_descriptor* handle = nullptr;
  const long committed = make_descriptor(c, single, &handle);
  if (committed != 0) DftiFreeDescriptor(&handle);
  ASSERT_EQ(committed, 0) << "commit";
  const Layout in_layout = layout_of(c, false), out_layout = layout_of(c, true);
  Random random;
  SCOPED_TRACE(random.describe());

  // The values of the case, as complex elements at the layout's positions;
  // everything else holds the sentinel.
  using Complex = std::complex<T>;
  std::vector<Complex> input(in_layout.extent(), Complex(T(sentinel), T(sentinel)));
  for (std::size_t b = 0; b < in_layout.howmany; ++b)
    for (std::size_t i = 0; i < in_layout.count(); ++i)
      input[in_layout.index(b, i)] = Complex(T(random.uniform()), T(random.uniform()));
  const long double scale = forward ? c.forward_scale : c.backward_scale;
  const std::vector<LongComplex> want =
      oracle(input, in_layout, forward ? forward_sign : backward_sign, scale);

  const std::size_t out_extent = c.in_place ? input.size() : out_layout.extent();
  std::vector<Complex> output(out_extent, Complex(T(sentinel), T(sentinel)));
  long status;
  auto compute = [&](auto... pointers) {
    return forward ? DftiComputeForward(handle, pointers...)
                   : DftiComputeBackward(handle, pointers...);
  };
  std::vector<T> in_real(input.size()), in_imaginary(input.size());
  std::vector<T> out_real(out_extent, T(sentinel)), out_imaginary(out_extent, T(sentinel));
  if (c.split) {
    for (std::size_t e = 0; e < input.size(); ++e) {
      in_real[e] = input[e].real();
      in_imaginary[e] = input[e].imag();
    }
    status = c.in_place ? compute(in_real.data(), in_imaginary.data())
                        : compute(in_real.data(), in_imaginary.data(), out_real.data(),
                                  out_imaginary.data());
    const std::vector<T>& real = c.in_place ? in_real : out_real;
    const std::vector<T>& imaginary = c.in_place ? in_imaginary : out_imaginary;
    for (std::size_t e = 0; e < out_extent; ++e) output[e] = Complex(real[e], imaginary[e]);
  } else {
    if (c.in_place) {
      output = input;
      status = compute(output.data());
    } else {
      std::vector<Complex> kept = input;
      status = compute(input.data(), output.data());
      EXPECT_TRUE(std::memcmp(kept.data(), input.data(), input.size() * sizeof(Complex)) == 0)
          << "out-of-place input changed";
    }
  }
  DftiFreeDescriptor(&handle);
  ASSERT_EQ(status, 0) << "compute";

  const Layout& result_layout = c.in_place ? in_layout : out_layout;
  expect_within_bound<T>(name, gather(output.data(), result_layout), want, std::size_t(points(c)));
  // Nothing outside the result layout is written.
  std::vector<bool> used(output.size(), false);
  for (std::size_t b = 0; b < result_layout.howmany; ++b)
    for (std::size_t i = 0; i < result_layout.count(); ++i) used[result_layout.index(b, i)] = true;
  std::size_t stray = 0;
  for (std::size_t e = 0; e < output.size(); ++e)
    if (!used[e] && output[e] != Complex(T(sentinel), T(sentinel))) ++stray;
  EXPECT_EQ(stray, 0u) << "elements written outside the output layout";
}

class ComplexEndToEnd : public ::testing::TestWithParam<E2ECase> {};

TEST_P(ComplexEndToEnd, MatchesOracle) {
  for (const bool forward : {true, false}) {
    run_case<double>(GetParam(), forward);
    run_case<float>(GetParam(), forward);
  }
}

// A single transform of unit strides and unit scales computes exactly what
// the build's own primitive DFT of that length computes, bit for bit, on every
// route it takes: short, direct, prime-factor, power of two and
// convolution. Double lengths below 64 that are not powers of two are left
// out: the 128-bit builds run codelets for them. In place, or into a
// destination that is not 32-byte aligned, the power-of-two core works in
// the caller's buffer instead of the destination.
template <class T>
void expect_spec_bits(const Build& build, long n, bool in_place = false, bool misaligned = false) {
  using Init = int(void**, std::int32_t, int, int);
  using Size = int(const void*, std::int32_t*);
  using Transform = int(const T*, T*, const void*, std::uint8_t*);
  using Free = int(void*);
  const std::string suffix = sizeof(T) == 4 ? "_32fc" : "_64fc";
  auto* init = build_symbol<Init>("dft", build.tag, "kvqsDFTInitAlloc_C" + suffix);
  auto* size = build_symbol<Size>("dft", build.tag, "kvqsDFTGetBufSize_C" + suffix);
  auto* forward = build_symbol<Transform>("dft", build.tag, "kvqsDFTFwd_CToC" + suffix);
  auto* inverse = build_symbol<Transform>("dft", build.tag, "kvqsDFTInv_CToC" + suffix);
  auto* release = build_symbol<Free>("dft", build.tag, "kvqsDFTFree_C" + suffix);
  ASSERT_TRUE(init && size && forward && inverse && release);
  void* spec = nullptr;
  ASSERT_EQ(init(&spec, std::int32_t(n), 8, 0), 0);  // 8: no scaling
  std::int32_t work_bytes = 0;
  ASSERT_EQ(size(spec, &work_bytes), 0);
  std::vector<std::uint8_t> work(std::size_t(work_bytes) + 64);

  using Complex = std::complex<T>;
  const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  dfti_descriptor* handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor(&handle, precision, DFTI_VAL_COMPLEX, 1L, n), 0);
  if (!in_place) {
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, DFTI_VAL_NOT_INPLACE), 0);
  }
  ASSERT_EQ(DftiCommitDescriptor(handle), 0);
  const std::size_t points = std::size_t(n);
  std::vector<Complex> input(points), kept(points + 1), theirs(points);
  for (std::size_t i = 0; i < input.size(); ++i)
    input[i] = {T(0.5 - double(i % 11) / 8), T(double(i % 5) / 4)};
  const bool aligned = reinterpret_cast<std::uintptr_t>(kept.data()) % 32 == 0;
  Complex* const ours = kept.data() + (misaligned && aligned ? 1 : 0);
  for (const bool direction : {true, false}) {
    if (in_place) std::copy(input.begin(), input.end(), ours);
    Complex* const source = in_place ? ours : input.data();
    const long status = direction ? DftiComputeForward(handle, source, ours)
                                  : DftiComputeBackward(handle, source, ours);
    EXPECT_EQ(status, 0);
    EXPECT_EQ((direction ? forward : inverse)(reinterpret_cast<const T*>(input.data()),
                                              reinterpret_cast<T*>(theirs.data()), spec,
                                              work.data()),
              0);
    EXPECT_EQ(std::memcmp(ours, theirs.data(), points * sizeof(Complex)), 0)
        << "n " << n << (sizeof(T) == 4 ? " single" : " double")
        << (direction ? " forward" : " backward") << (in_place ? " in place" : "")
        << (misaligned ? " misaligned" : "") << " build " << build.tag;
  }
  DftiFreeDescriptor(&handle);
  release(spec);
}

TEST(ComplexEndToEndDirect, SingleTransformIsTheSpecsOwn) {
  const std::optional<Build> build = forced_build();
  if (!build) GTEST_SKIP() << "runs in a run that forces a build";
  for (const long n : {16L, 67L, 100L, 128L, 4099L}) {
    expect_spec_bits<double>(*build, n);
    expect_spec_bits<float>(*build, n);
  }
  expect_spec_bits<float>(*build, 13);
  for (const long n : {32L, 64L, 128L, 2048L, 8192L})
    for (const auto& [in_place, misaligned] : {std::pair{true, false}, std::pair{false, true}}) {
      expect_spec_bits<double>(*build, n, in_place, misaligned);
      expect_spec_bits<float>(*build, n, in_place, misaligned);
    }
}

// Transforms lying element by element compute what the same transforms
// laid out one after the other compute, bit for bit: the columns run where
// they lie (a column form of the rows' kernel, some lanes of transforms a
// call, the rest through the rows), the rows through the kernel itself.
// Lengths of the column forms in some build; counts that leave a rest of
// every lane count; strides of a count and more, and backwards along the
// points; in place and out of place; both directions.
template <class T>
void expect_columns_bits(long n, long count, long stride, bool in_place) {
  using Complex = std::complex<T>;
  const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  const long reach = (n - 1) * (stride < 0 ? -stride : stride);
  const long first = stride < 0 ? reach : 0;
  auto commit = [&](bool columns) {
    dfti_descriptor* handle = nullptr;
    EXPECT_EQ(DftiCreateDescriptor(&handle, precision, DFTI_VAL_COMPLEX, 1L, n), 0);
    const long strides[2] = {columns ? first : 0, columns ? stride : 1};
    const long distance = columns ? 1 : n;
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, count), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, strides), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, strides), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, distance), 0);
    EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, distance), 0);
    if (!in_place) {
      EXPECT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, DFTI_VAL_NOT_INPLACE), 0);
    }
    EXPECT_EQ(DftiCommitDescriptor(handle), 0);
    return handle;
  };
  dfti_descriptor* columns = commit(true);
  dfti_descriptor* rows = commit(false);
  const std::size_t extent = std::size_t(reach + count);
  auto column_at = [&](long t, long k) { return std::size_t(first + k * stride + t); };
  Random random;
  std::vector<Complex> column_data(extent), row_data(std::size_t(n * count));
  for (long t = 0; t < count; ++t)
    for (long k = 0; k < n; ++k) {
      const Complex value(T(random.uniform()), T(random.uniform()));
      column_data[column_at(t, k)] = value;
      row_data[std::size_t(t * n + k)] = value;
    }
  for (const bool forward : {true, false}) {
    std::vector<Complex> column_out(column_data), row_out(row_data);
    auto compute = [&](dfti_descriptor* handle, std::vector<Complex>& data,
                       std::vector<Complex>& out) {
      if (in_place) return forward ? DftiComputeForward(handle, data.data())
                                   : DftiComputeBackward(handle, data.data());
      return forward ? DftiComputeForward(handle, data.data(), out.data())
                     : DftiComputeBackward(handle, data.data(), out.data());
    };
    std::vector<Complex> column_in(column_data), row_in(row_data);
    EXPECT_EQ(compute(columns, in_place ? column_out : column_in, column_out), 0);
    EXPECT_EQ(compute(rows, in_place ? row_out : row_in, row_out), 0);
    long differing = 0;
    for (long t = 0; t < count; ++t)
      for (long k = 0; k < n; ++k)
        differing += std::memcmp(&column_out[column_at(t, k)], &row_out[std::size_t(t * n + k)],
                                 sizeof(Complex)) != 0;
    EXPECT_EQ(differing, 0) << "n " << n << " count " << count << " stride " << stride
                            << (sizeof(T) == 4 ? " single" : " double")
                            << (forward ? " forward" : " backward")
                            << (in_place ? " in place" : " out of place") << " "
                            << random.describe();
  }
  DftiFreeDescriptor(&columns);
  DftiFreeDescriptor(&rows);
}

TEST(ComplexEndToEndColumns, ColumnsAreTheRowsBits) {
  for (const long n : {32L, 64L, 128L})
    for (const auto& [count, stride] : {std::pair{11L, 12L}, std::pair{8L, -9L}, std::pair{3L, 5L}})
      for (const bool in_place : {false, true}) {
        expect_columns_bits<double>(n, count, stride, in_place);
        expect_columns_bits<float>(n, count, stride, in_place);
      }
}

INSTANTIATE_TEST_SUITE_P(Cases, ComplexEndToEnd, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<E2ECase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace nxr::test
