// The routes a fallback commit binds for its compute entries' direct path
// (a short transform's kernel, a codelet or node kernel, the bound
// primitive transform with or without scratch): each kind computes what the
// long-double oracle does, and a commit after a change of scale, offsets or
// placement binds afresh, so that no route of an earlier commit survives
// into a call it does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

struct RouteCase {
  const char* what;
  int domain;
  int precision;
  long length;
  int placement;
};

// One of each route kind: short kernels (2 to 16 points), codelets (6, 12),
// the bound transform without scratch (64) and with it (128, real 60 and
// 100).
const RouteCase route_cases[] = {
    {"complex_double_4_out", DFTI_VAL_COMPLEX, DFTI_VAL_DOUBLE, 4, DFTI_VAL_NOT_INPLACE},
    {"complex_single_8_in", DFTI_VAL_COMPLEX, DFTI_VAL_SINGLE, 8, DFTI_VAL_INPLACE},
    {"complex_double_6_in", DFTI_VAL_COMPLEX, DFTI_VAL_DOUBLE, 6, DFTI_VAL_INPLACE},
    {"complex_double_12_out", DFTI_VAL_COMPLEX, DFTI_VAL_DOUBLE, 12, DFTI_VAL_NOT_INPLACE},
    {"complex_double_64_out", DFTI_VAL_COMPLEX, DFTI_VAL_DOUBLE, 64, DFTI_VAL_NOT_INPLACE},
    {"complex_double_128_in", DFTI_VAL_COMPLEX, DFTI_VAL_DOUBLE, 128, DFTI_VAL_INPLACE},
    {"complex_single_60_out", DFTI_VAL_COMPLEX, DFTI_VAL_SINGLE, 60, DFTI_VAL_NOT_INPLACE},
    {"real_double_60_out", DFTI_VAL_REAL, DFTI_VAL_DOUBLE, 60, DFTI_VAL_NOT_INPLACE},
    {"real_single_100_out", DFTI_VAL_REAL, DFTI_VAL_SINGLE, 100, DFTI_VAL_NOT_INPLACE},
    {"real_double_16_out", DFTI_VAL_REAL, DFTI_VAL_DOUBLE, 16, DFTI_VAL_NOT_INPLACE},
};

// What a call may be changed to between commits; each one must reach the
// result, whatever route the commit before it bound.
struct Change {
  const char* what;
  double forward_scale, backward_scale;
  long input_offset, output_offset;
};

const Change changes[] = {
    {"unit", 1.0, 1.0, 0, 0},
    {"scaled", 0.5, 0.25, 0, 0},
    {"input_offset", 1.0, 1.0, 3, 0},
    {"output_offset", 1.0, 1.0, 0, 5},
    {"unit_again", 1.0, 1.0, 0, 0},
};

class DirectRoutes : public ::testing::TestWithParam<RouteCase> {};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.what; }

void apply(dfti_descriptor* d, const Change& change) {
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_FORWARD_SCALE, change.forward_scale), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_BACKWARD_SCALE, change.backward_scale), 0);
  long input_strides[2] = {change.input_offset, 1};
  long output_strides[2] = {change.output_offset, 1};
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, input_strides), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_STRIDES, output_strides), 0);
}

template <class T>
std::vector<std::complex<T>> rounded(const std::vector<LongComplex>& values) {
  std::vector<std::complex<T>> result;
  for (const LongComplex& v : values) result.emplace_back(T(v.real()), T(v.imag()));
  return result;
}

// A complex case: both directions of each change, against the oracle, the
// input of an out-of-place call left as it was.
template <class T>
void check_complex(const RouteCase& c, FallbackDescriptor& d, const Change& change,
                   const std::string& what) {
  const long n = c.length;
  const bool in_place = c.placement == DFTI_VAL_INPLACE;
  // In place a complex transform reads and writes at the input offset.
  const long out_offset = in_place ? change.input_offset : change.output_offset;
  Random random(n);
  SCOPED_TRACE(random.describe());
  const std::vector<std::complex<T>> input = random.complexes<T>(std::size_t(n));
  for (const bool forward : {true, false}) {
    const std::string name = what + (forward ? " forward" : " backward");
    std::vector<std::complex<T>> first(std::size_t(n + change.input_offset));
    std::copy(input.begin(), input.end(), first.begin() + change.input_offset);
    const std::vector<std::complex<T>> untouched = first;
    std::vector<std::complex<T>> second(std::size_t(n + out_offset));
    auto* const compute = forward ? DftiComputeForward : DftiComputeBackward;
    ASSERT_EQ(in_place ? compute(d.get(), first.data()) : compute(d.get(), first.data(), second.data()),
              0)
        << name;
    const std::vector<std::complex<T>>& result = in_place ? first : second;
    const std::vector<std::complex<T>> got(result.begin() + out_offset, result.end());
    const double scale = forward ? change.forward_scale : change.backward_scale;
    expect_within_bound<T>(name, got, naive_dft(input, forward ? -1 : 1, scale), std::size_t(n));
    if (!in_place) {
      EXPECT_EQ(first, untouched) << name << ": input written";
    }
  }
}

// A real case in conjugate-even storage: the forward transform of n reals
// and the backward transform of the forward's oracle spectrum.
template <class T>
void check_real(const RouteCase& c, FallbackDescriptor& d, const Change& change,
                const std::string& what) {
  const long n = c.length;
  const std::size_t half = std::size_t(n / 2 + 1);
  Random random(n);
  SCOPED_TRACE(random.describe());
  const std::vector<T> reals = random.reals<T>(std::size_t(n));
  const std::vector<long double> wide(reals.begin(), reals.end());
  {
    std::vector<T> in(std::size_t(n + change.input_offset));
    std::copy(reals.begin(), reals.end(), in.begin() + change.input_offset);
    std::vector<std::complex<T>> out(half + std::size_t(change.output_offset));
    ASSERT_EQ(DftiComputeForward(d.get(), in.data(), out.data()), 0) << what << " forward";
    const std::vector<std::complex<T>> got(out.begin() + change.output_offset, out.end());
    expect_within_bound<T>(what + " forward", got,
                           naive_real_dft(wide, -1, change.forward_scale), std::size_t(n));
  }
  const std::vector<LongComplex> spectrum = naive_real_dft(wide, -1);
  const std::vector<std::complex<T>> narrow = rounded<T>(spectrum);
  std::vector<LongComplex> rounded_wide(narrow.begin(), narrow.end());
  std::vector<std::complex<T>> in(half + std::size_t(change.input_offset));
  std::copy(narrow.begin(), narrow.end(), in.begin() + change.input_offset);
  std::vector<T> out(std::size_t(n + change.output_offset));
  ASSERT_EQ(DftiComputeBackward(d.get(), in.data(), out.data()), 0) << what << " backward";
  const std::vector<T> got(out.begin() + change.output_offset, out.end());
  const std::vector<long double> want =
      naive_hermitian_dft(rounded_wide, std::size_t(n), 1, change.backward_scale);
  std::vector<std::complex<T>> got_c(got.begin(), got.end());
  std::vector<LongComplex> want_c(want.begin(), want.end());
  expect_within_bound<T>(what + " backward", got_c, want_c, std::size_t(n));
}

template <class T>
void run_changes(const RouteCase& c) {
  Settings settings;
  settings.domain = c.domain;
  settings.precision = c.precision;
  settings.lengths = {c.length};
  settings.placement = c.placement;
  if (c.domain == DFTI_VAL_REAL) settings.conjugate_even_storage = DFTI_VAL_COMPLEX_COMPLEX;
  FallbackDescriptor d(settings);
  for (const Change& change : changes) {
    const std::string what =
        std::string(build_under_test().tag) + " " + c.what + " after " + change.what;
    apply(d.get(), change);
    ASSERT_EQ(d.commit(), 0) << what;
    // The unit-scale commits without offsets bind a route, so the oracle
    // checks below run the route.
    if (change.forward_scale == 1.0 && change.input_offset == 0 && change.output_offset == 0 &&
        d->thread_count == 1) {
      EXPECT_TRUE(d->short_forward != nullptr || d->direct_forward != nullptr) << what;
      EXPECT_TRUE(d->short_backward != nullptr || d->direct_backward != nullptr) << what;
    }
    // A complex transform in place reads no output offset.
    const bool output_offset_read = c.domain == DFTI_VAL_REAL || c.placement != DFTI_VAL_INPLACE;
    if (change.input_offset != 0 || (output_offset_read && change.output_offset != 0)) {
      EXPECT_EQ(d->direct_forward, nullptr) << what;
      EXPECT_EQ(d->short_forward, nullptr) << what;
    }
    if (c.domain == DFTI_VAL_COMPLEX)
      check_complex<T>(c, d, change, what);
    else
      check_real<T>(c, d, change, what);
  }
  // A placement changed after a commit: the entries and their routes of the
  // other placement.
  const int other = c.placement == DFTI_VAL_INPLACE ? DFTI_VAL_NOT_INPLACE : DFTI_VAL_INPLACE;
  if (c.domain == DFTI_VAL_COMPLEX) {
    ASSERT_EQ(DftiSetValue(d.get(), DFTI_CFG_PLACEMENT, other), 0);
    ASSERT_EQ(d.commit(), 0);
    RouteCase flipped = c;
    flipped.placement = other;
    check_complex<T>(flipped, d, changes[0],
                     std::string(build_under_test().tag) + " " + c.what + " placement changed");
  }
}

TEST_P(DirectRoutes, EveryChangeBetweenCommitsReachesTheResult) {
  const RouteCase& c = GetParam();
  if (c.precision == DFTI_VAL_DOUBLE)
    run_changes<double>(c);
  else
    run_changes<float>(c);
}

INSTANTIATE_TEST_SUITE_P(Routes, DirectRoutes, ::testing::ValuesIn(route_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// The bound in-cache core of an unscaled power of two gets scratch only for
// calls whose destination its core cannot work in (in the 512-bit builds one
// not 64-byte aligned, in the others one not 32-byte aligned or in place).
// Each case runs with its arrays at byte shifts 0, 16 and 32 from a 64-byte
// boundary, made once by moving the pointers (the committed route, or the
// general entry where the scratch outgrows the entry's frame) and once by
// an offset (the general entry always).
struct CoreCase {
  const char* what;
  int precision;
  long length;
};

// Scratch in the entry's frame (double 128, single 1024) and from the pool
// (double 1024, single 2048); the 512-bit core reads no work at double 128.
const CoreCase core_cases[] = {
    {"double_128", DFTI_VAL_DOUBLE, 128},
    {"double_1024", DFTI_VAL_DOUBLE, 1024},
    {"single_1024", DFTI_VAL_SINGLE, 1024},
    {"single_2048", DFTI_VAL_SINGLE, 2048},
};

class BoundCore : public ::testing::TestWithParam<CoreCase> {};

void PrintTo(const CoreCase& c, std::ostream* os) { *os << c.what; }

template <class T>
void run_shifts(const CoreCase& c) {
  const long n = c.length;
  const long element = long(sizeof(std::complex<T>));
  Random random(n);
  SCOPED_TRACE(random.describe());
  const std::vector<std::complex<T>> input = random.complexes<T>(std::size_t(n));
  const std::vector<LongComplex> want[2] = {naive_dft(input, 1, 1.0L), naive_dft(input, -1, 1.0L)};
  for (const int placement : {DFTI_VAL_NOT_INPLACE, DFTI_VAL_INPLACE}) {
    const bool in_place = placement == DFTI_VAL_INPLACE;
    for (const long shift : {0L, 16L, 32L}) {
      for (const bool by_offset : {false, true}) {
        if (by_offset && shift == 0) continue;
        const std::string what = std::string(build_under_test().tag) + " complex_" + c.what +
                                 (in_place ? "_in" : "_out") + " shift " + std::to_string(shift) +
                                 (by_offset ? " by offset" : " by pointer");
        Settings settings;
        settings.precision = c.precision;
        settings.lengths = {n};
        settings.placement = placement;
        FallbackDescriptor d(settings);
        const long offset = by_offset ? shift / element : 0;
        long input_strides[2] = {in_place ? offset : 0, 1};
        long output_strides[2] = {offset, 1};
        ASSERT_EQ(DftiSetValue(d.get(), DFTI_CFG_INPUT_STRIDES, input_strides), 0) << what;
        ASSERT_EQ(DftiSetValue(d.get(), DFTI_CFG_OUTPUT_STRIDES, output_strides), 0) << what;
        ASSERT_EQ(d.commit(), 0) << what;
        // Both arrays from a 64-byte boundary, moved by the shift when the
        // pointers carry it.
        std::vector<std::complex<T>> first_store(std::size_t(n + 16)), second_store(std::size_t(n + 16));
        const auto at_boundary = [&](std::vector<std::complex<T>>& store) {
          const auto address = reinterpret_cast<uintptr_t>(store.data());
          return reinterpret_cast<std::complex<T>*>(((address + 63) & ~uintptr_t{63}) +
                                                    (by_offset ? 0 : uintptr_t(shift)));
        };
        std::complex<T>* const first = at_boundary(first_store);
        std::complex<T>* const second = at_boundary(second_store);
        for (const bool forward : {true, false}) {
          const std::string name = what + (forward ? " forward" : " backward");
          std::complex<T>* const source = first + (in_place ? offset : 0);
          std::copy(input.begin(), input.end(), source);
          auto* const compute = forward ? DftiComputeForward : DftiComputeBackward;
          ASSERT_EQ(in_place ? compute(d.get(), first) : compute(d.get(), first, second), 0) << name;
          const std::complex<T>* const result = in_place ? source : second + offset;
          expect_within_bound<T>(name, std::vector<std::complex<T>>(result, result + n),
                                 want[forward ? 1 : 0], std::size_t(n));
          if (!in_place) {
            EXPECT_TRUE(std::equal(input.begin(), input.end(), source)) << name << ": input written";
          }
        }
      }
    }
  }
}

TEST_P(BoundCore, ScratchOnlyWhereTheCoreNeedsIt) {
  const CoreCase& c = GetParam();
  if (c.precision == DFTI_VAL_DOUBLE)
    run_shifts<double>(c);
  else
    run_shifts<float>(c);
}

INSTANTIATE_TEST_SUITE_P(Shifts, BoundCore, ::testing::ValuesIn(core_cases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace nxr::test::commit
