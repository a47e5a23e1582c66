// The two- and three-dimensional real backends (bkd_sr2c_2d, bkd_dr2c_2d,
// bkd_sr2c_3d, bkd_dr2c_3d) in every build: forward and backward against the
// oracle (naive long double, FFTW 3 above a few thousand points) with packed
// and padded layouts, offsets, batches and guard zones through the kit; in
// place with the paired real and complex views; the declines, among them
// the odd real row strides the backward passes cannot address; and the
// team modes on real thread teams (one transform split, a batch smaller
// than the team, whole transforms shared out; plane and row sub-teams).
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

std::string record_of(int precision, std::size_t rank) {
  return std::string(precision == d ? "bkd_dr2c_" : "bkd_sr2c_") + (rank == 2 ? "2d" : "3d");
}

const bkd_record* record(const std::string& name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

std::size_t points(const std::vector<std::size_t>& lengths) {
  std::size_t count = 1;
  for (const std::size_t length : lengths) count *= length;
  return count;
}

// lengths row-major, the halved (fastest) dimension last.
Configuration real(int precision, std::vector<std::size_t> lengths, bool forward) {
  Configuration c;
  c.precision = precision;
  c.domain = DFTI_VAL_REAL;
  c.forward = forward;
  c.lengths = std::move(lengths);
  return c;
}

struct Case {
  std::string name;
  Configuration c;
  bool taken;
};
void PrintTo(const Case& test, std::ostream* os) { *os << test.name; }

std::vector<Case> two_dim_cases() {
  std::vector<Case> all;
  for (const int precision : {s, d})
    for (const bool forward : {true, false}) {
      const std::string stem = record_of(precision, 2) + (forward ? "_fwd_" : "_bwd_");
      auto add = [&](const std::string& name, const Configuration& c, bool taken) {
        all.push_back({stem + name, c, taken});
      };
      // nc = 9: one full group and a strip of one column forward; backward
      // the last group is the Nyquist column alone.
      add("17x16", real(precision, {17, 16}, forward), true);
      // nc = 16: no strip forward; backward the second group goes through
      // the strip in single precision.
      add("17x30", real(precision, {17, 30}, forward), true);
      add("20x18", real(precision, {20, 18}, forward), true);
      Configuration padded = real(precision, {20, 30}, forward);
      padded.input_strides = {forward ? 33 : 18, 1};
      padded.output_strides = {forward ? 17 : 34, 1};
      padded.input_offset = 3;
      padded.output_offset = forward ? 2 : 3;
      add("20x30_padded", padded, true);
      Configuration batch = real(precision, {40, 64}, forward);
      batch.transforms = 3;
      add("40x64_batch3", batch, true);
      Configuration spaced = real(precision, {17, 16}, forward);
      spaced.transforms = 2;
      spaced.input_strides = {forward ? 16 : 9, 1};
      spaced.output_strides = {forward ? 9 : 16, 1};
      spaced.input_distance = forward ? 16 * 17 + 5 : 9 * 17 + 5;
      spaced.output_distance = forward ? 9 * 17 + 3 : 16 * 17 + 4;
      add("17x16_batch2_spaced", spaced, true);
      Configuration scaled = real(precision, {17, 20}, forward);
      scaled.scale = 0.5;
      add("17x20_scaled", scaled, true);
      // Backward columns of 700 points (three passes) whose output rows
      // are a page apart: the column pass fetches each next group's output
      // lines for writing while it stores the present group's.
      if (!forward) add("700xpage", real(precision, {700, precision == d ? 512u : 1024u}, forward), true);
      add("17x14", real(precision, {17, 14}, forward), false);
      add("16x16", real(precision, {16, 16}, forward), false);
      add("17x17_odd", real(precision, {17, 17}, forward), false);
      // A real row stride that is odd and long enough to hold a real row.
      Configuration odd = real(precision, {17, 16}, forward);
      odd.input_strides = {forward ? 16 : 9, 1};
      odd.output_strides = {17, 1};
      add("17x16_odd_row_stride", odd, false);
      Configuration strided = real(precision, {17, 16}, forward);
      strided.input_strides = {forward ? 32 : 18, 2};
      add("17x16_first_stride_2", strided, false);
      Configuration close = real(precision, {17, 16}, forward);
      close.transforms = 2;
      close.input_strides = {forward ? 20 : 12, 1};
      close.input_distance = forward ? 19 : 11;
      add("17x16_distance_below_row_stride", close, false);
    }
  return all;
}

std::vector<Case> three_dim_cases() {
  std::vector<Case> all;
  for (const int precision : {s, d})
    for (const bool forward : {true, false}) {
      const std::string stem = record_of(precision, 3) + (forward ? "_fwd_" : "_bwd_");
      auto add = [&](const std::string& name, const Configuration& c, bool taken) {
        all.push_back({stem + name, c, taken});
      };
      // nc = 6: fewer columns than a group; h = 5 in the backward depth pass.
      add("17x20x10", real(precision, {17, 20, 10}, forward), true);
      // Depth 64 batches the depth pass where the build has the search;
      // h = 9: no full depth group in single precision.
      add("64x20x18", real(precision, {64, 20, 18}, forward), true);
      // h = 16: one full depth group and the Nyquist column.
      add("17x20x32", real(precision, {17, 20, 32}, forward), true);
      add("64x9x10", real(precision, {64, 9, 10}, forward), true);
      // Depth 32, h = 40 in double: four batched depth groups written plane
      // by plane, one group alone after them; N1 = 12 leaves Nyquist lines
      // staged.
      add("32x12x80", real(precision, {32, 12, 80}, forward), true);
      // h = 64: four groups in single precision too.
      add("16x9x128", real(precision, {16, 9, 128}, forward), true);
      // Rows with gaps: the forward depth pass goes row by row.
      Configuration padded = real(precision, {17, 11, 18}, forward);
      if (forward) {
        padded.input_strides = {11 * 21 + 4, 21, 1};
        padded.output_strides = {11 * 11 + 3, 11, 1};
      } else {
        padded.input_strides = {11 * 12 + 3, 12, 1};
        padded.output_strides = {11 * 22 + 4, 22, 1};
      }
      padded.input_offset = 5;
      padded.output_offset = 2;
      add("17x11x18_padded", padded, true);
      Configuration scaled = real(precision, {9, 12, 20}, forward);
      scaled.scale = 0.25;
      add("9x12x20_scaled", scaled, true);
      add("9x9x10_one_thread", real(precision, {9, 9, 10}, forward), false);
      add("17x12x17_odd", real(precision, {17, 12, 17}, forward), false);
      add("8x32x32", real(precision, {8, 32, 32}, forward), false);
      Configuration batch = real(precision, {17, 12, 20}, forward);
      batch.transforms = 2;
      add("17x12x20_batch2", batch, false);
      Configuration odd = real(precision, {17, 12, 20}, forward);
      odd.input_strides = {forward ? 12 * 20 : 12 * 11, forward ? 20 : 11, 1};
      odd.output_strides = {12 * 21, 21, 1};
      add("17x12x20_odd_row_stride", odd, false);
      Configuration odd_plane = real(precision, {17, 12, 20}, forward);
      odd_plane.input_strides = {forward ? 12 * 20 : 12 * 11, forward ? 20 : 11, 1};
      odd_plane.output_strides = {12 * 20 + 1, 20, 1};
      add("17x12x20_odd_plane_stride", odd_plane, false);
    }
  return all;
}

class RealMultiDim : public ::testing::TestWithParam<Case> {};

TEST_P(RealMultiDim, AgainstOracle) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  const std::string name = record_of(c.precision, c.lengths.size());
  std::optional<RecordCommit> commit = commit_through(c, name);
  ASSERT_TRUE(commit.has_value()) << "build " << build_under_test().tag << " lists no " << name;
  const std::string what = name + ": " + c.describe();
  if (!test.taken) {
    EXPECT_TRUE(commit->declined()) << what << " status " << commit->status();
    EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << what;
    return;
  }
  ASSERT_TRUE(commit->accepted()) << what << " status " << commit->status();
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  const std::size_t n = points(c.lengths);
  if (c.precision == d)
    expect_within_bound<double>(what, commit->run(input), oracle_transform(c, input), n);
  else
    expect_within_bound<float>(what, commit->run(input), oracle_transform(c, input), n);
}

INSTANTIATE_TEST_SUITE_P(TwoDim, RealMultiDim, ::testing::ValuesIn(two_dim_cases()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(ThreeDim, RealMultiDim, ::testing::ValuesIn(three_dim_cases()),
                         [](const auto& info) { return info.param.name; });

// ---- In place and on real teams --------------------------------------------------
// One array with a real view (rows of 2 nc reals) and a complex view (rows of
// nc values), or out of place with dense sides; committed through the whole
// walk, which must reach the backend under test.

struct RunCase {
  std::string name;
  int precision;
  std::vector<std::size_t> lengths;  // row-major
  std::size_t transforms;
  bool in_place;
  int threads;  // 0: the library's own sequential hooks
  std::size_t pad = 0;  // complex values after each half-spectrum row
};
void PrintTo(const RunCase& test, std::ostream* os) { *os << test.name; }

template <class T>
void run_both_directions(const RunCase& test) {
  using Complex = std::complex<T>;
  const std::string name = record_of(test.precision, test.lengths.size());
  const bkd_record* expected = record(name);
  ASSERT_NE(expected, nullptr) << "build lists no " << name;
  const std::size_t rank = test.lengths.size(), n0 = test.lengths.back(), nc = n0 / 2 + 1;
  const std::size_t rows = points(test.lengths) / n0, count = points(test.lengths);
  // Strides per side, in each side's elements: complex rows of nc + pad
  // values; real rows of the same bytes in place, else n0 + 2 pad reals.
  const std::size_t complex_row = nc + test.pad;
  const std::size_t real_row = test.in_place ? 2 * complex_row : n0 + 2 * test.pad;
  std::vector<long> real_strides{0}, complex_strides{0};
  {
    std::vector<long> r(rank), c(rank);
    long rs = 1, cs = 1;
    for (std::size_t k = rank; k-- > 0;) {
      r[k] = rs;
      c[k] = cs;
      rs *= long(k + 1 == rank ? real_row : test.lengths[k]);
      cs *= long(k + 1 == rank ? complex_row : test.lengths[k]);
    }
    real_strides.insert(real_strides.end(), r.begin(), r.end());
    complex_strides.insert(complex_strides.end(), c.begin(), c.end());
  }
  const std::size_t real_span = rows * real_row, complex_span = rows * complex_row;
  std::vector<long> lengths(test.lengths.begin(), test.lengths.end());
  Random random;
  SCOPED_TRACE(random.describe());
  for (const bool forward : {true, false}) {
    const std::string what = name + " " + test.name + (forward ? " forward" : " backward") + " build " +
                             std::string(build_under_test().tag);
    dfti_descriptor* handle = nullptr;
    ASSERT_EQ(DftiCreateDescriptor(&handle, test.precision, DFTI_VAL_REAL, long(rank), lengths.data()), 0);
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)), 0);
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT,
                           int(test.in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE)),
              0);
    const std::vector<long>& in_strides = forward ? real_strides : complex_strides;
    const std::vector<long>& out_strides = forward ? complex_strides : real_strides;
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, in_strides.data()), 0);
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, out_strides.data()), 0);
    if (test.transforms > 1) {
      const long real_distance = long(real_span), complex_distance = long(complex_span);
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(test.transforms)), 0);
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, forward ? real_distance : complex_distance), 0);
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, forward ? complex_distance : real_distance), 0);
    }
    if (test.threads > 0) use_team_hooks(handle, test.threads);
    ASSERT_EQ(DftiCommitDescriptor(handle), 0) << what;
    ASSERT_EQ(handle->active_backend, expected) << what;

    // Dense input of the direction and the buffers in T.
    Configuration dense = real(test.precision, test.lengths, forward);
    dense.transforms = test.transforms;
    const std::vector<LongComplex> input = random_input(dense, random);
    const std::size_t real_bytes = test.transforms * real_span * sizeof(T);
    const std::size_t complex_bytes = test.transforms * complex_span * sizeof(Complex);
    std::vector<T> reals(real_bytes / sizeof(T) + 2 * nc, T(-7));
    std::vector<Complex> spectrum(complex_bytes / sizeof(Complex) + 1, Complex(T(-7), T(-7)));
    T* data = test.in_place ? reinterpret_cast<T*>(spectrum.data()) : reals.data();
    auto real_at = [&](std::size_t t, std::size_t row, std::size_t k) -> T& {
      return data[t * real_span + row * real_row + k];
    };
    auto complex_at = [&](std::size_t t, std::size_t row, std::size_t k) -> Complex& {
      return spectrum[t * complex_span + row * complex_row + k];
    };
    for (std::size_t t = 0; t < test.transforms; ++t)
      for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t k = 0; k < (forward ? n0 : nc); ++k) {
          const LongComplex v = input[t * (forward ? count : rows * nc) + row * (forward ? n0 : nc) + k];
          if (forward)
            real_at(t, row, k) = T(v.real());
          else
            complex_at(t, row, k) = Complex(T(v.real()), T(v.imag()));
        }
    const std::vector<T> real_kept = reals;
    const std::vector<Complex> complex_kept = spectrum;
    const std::uint64_t before = threaded_team_calls();
    long status;
    if (test.in_place)
      status = forward ? DftiComputeForward(handle, spectrum.data()) : DftiComputeBackward(handle, spectrum.data());
    else
      status = forward ? DftiComputeForward(handle, reals.data(), spectrum.data())
                       : DftiComputeBackward(handle, spectrum.data(), reals.data());
    ASSERT_EQ(status, 0) << what;
    if (test.threads > 1) {
      EXPECT_GT(threaded_team_calls(), before) << what << ": no team ran";
    }
    if (!test.in_place) {
      const bool untouched = forward ? reals == real_kept
                                     : std::memcmp(spectrum.data(), complex_kept.data(),
                                                   spectrum.size() * sizeof(Complex)) == 0;
      EXPECT_TRUE(untouched) << what << ": the out-of-place input changed";
    }
    std::vector<LongComplex> got;
    for (std::size_t t = 0; t < test.transforms; ++t)
      for (std::size_t row = 0; row < rows; ++row)
        for (std::size_t k = 0; k < (forward ? nc : n0); ++k)
          got.push_back(forward ? LongComplex(complex_at(t, row, k).real(), complex_at(t, row, k).imag())
                                : LongComplex(real_at(t, row, k), 0));
    const std::vector<LongComplex> want = oracle_transform(dense, input);
    expect_within_bound<T>(what, got, want, count);
    DftiFreeDescriptor(&handle);
  }
}

class RealMultiDimRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(RealMultiDimRuns, AgainstOracle) {
  const RunCase& test = GetParam();
  if (test.precision == d)
    run_both_directions<double>(test);
  else
    run_both_directions<float>(test);
}

std::vector<RunCase> runs() {
  return {
      {"2d_17x16_in_place_s", s, {17, 16}, 1, true, 0},
      {"2d_20x30_in_place_d", d, {20, 30}, 1, true, 0},
      {"2d_17x16_in_place_padded_d", d, {17, 16}, 1, true, 0, 3},
      {"3d_17x11x18_padded_s", s, {17, 11, 18}, 1, false, 0, 2},
      {"2d_17x18_batch3_in_place_s", s, {17, 18}, 3, true, 0},
      {"3d_17x20x18_in_place_s", s, {17, 20, 18}, 1, true, 0},
      {"3d_64x9x32_in_place_d", d, {64, 9, 32}, 1, true, 0},
      {"3d_64x12x64_in_place_d", d, {64, 12, 64}, 1, true, 0},
      // One transform on a team (mode A): rows and column groups split.
      {"2d_40x64_team4_s", s, {40, 64}, 1, false, 4},
      {"2d_40x66_team3_in_place_d", d, {40, 66}, 1, true, 3},
      // A batch smaller than the team (mode B): rows and column slots of
      // all transforms as one sequence, the Nyquist writes after a barrier.
      {"2d_40x64_batch2_team5_s", s, {40, 64}, 2, false, 5},
      {"2d_36x34_batch3_team7_in_place_d", d, {36, 34}, 3, true, 7},
      // A batch at least as large as the team (mode C).
      {"2d_20x32_batch5_team2_d", d, {20, 32}, 5, false, 2},
      // Planes shared out; the forward depth pass as one run of columns.
      {"3d_12x16x32_team5_s", s, {12, 16, 32}, 1, false, 5},
      // Plane sub-teams forward (G = 2) and rows split backward (H = 2).
      {"3d_9x9x40_team18_in_place_padded_d", d, {9, 9, 40}, 1, true, 18, 1},
      {"3d_20x9x64_team18_s", s, {20, 9, 64}, 1, false, 18},
      // Backward row members of 32 columns each, four depth groups apiece.
      {"3d_32x9x128_team18_d", d, {32, 9, 128}, 1, false, 18},
      // A cube of nines taken once there are two threads.
      {"3d_9x9x10_team2_d", d, {9, 9, 10}, 1, false, 2},
  };
}

INSTANTIATE_TEST_SUITE_P(Runs, RealMultiDimRuns, ::testing::ValuesIn(runs()),
                         [](const auto& info) { return info.param.name; });

// A conjugate-even storage other than CCE is the fallback's, in both ranks.
TEST(RealMultiDimDeclines, PackedStorage) {
  for (const int precision : {s, d})
    for (const std::vector<long>& lengths : {std::vector<long>{17, 16}, std::vector<long>{17, 20, 18}}) {
      const std::string name = record_of(precision, lengths.size());
      dfti_descriptor* handle = nullptr;
      ASSERT_EQ(DftiCreateDescriptor(&handle, precision, DFTI_VAL_REAL, long(lengths.size()), lengths.data()), 0);
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_REAL)), 0);
      DftiCommitDescriptor(handle);
      EXPECT_NE(handle->active_backend, record(name)) << name << " took conjugate-even storage 40";
      DftiFreeDescriptor(&handle);
    }
}

}  // namespace
}  // namespace nxr::test
