// Four-step transforms through the descriptor interface: complex 1-D
// descriptors with workspace avoided commit to the four-step kernels from
// 2^16 points on, and compute in place (the data transposed in place) and
// out of place (the output as the intermediate matrix), both precisions
// and directions, with scales, against long-double FFTW.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dft/compute/fourstep/fourstep_support.h"

namespace nxr::test::fourstep {
namespace {

struct LengthCase {
  const char* name;
  long n;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

// Square and oblong splits of powers of two, a power of three times one of
// two, and an odd prime power whose split is not a multiple of any group
// size.
const LengthCase length_cases[] = {
    {"n65536", 65536},   {"n131072", 131072}, {"n262144", 262144},
    {"n196608", 196608}, {"n78125", 78125},
};

// Composites of many small primes and a larger power of two.
const LengthCase slow_length_cases[] = {
    {"n180180", 180180}, {"n720720", 720720}, {"n1048576", 1048576}};

template <class T>
void check_committed_four_step(const commit::FallbackDescriptor& d, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(precision_of<T>::forward(d.get()), tagged_four_step<T>("_1d_via_2d_f"));
  EXPECT_EQ(precision_of<T>::backward(d.get()), tagged_four_step<T>("_1d_via_2d_b"));
  EXPECT_NE(d->path_flags & dfti_path_four_step, 0u);
  const data_1d_via_2d* record = record_of(d.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->mode, 1);
  EXPECT_EQ(record->n1 * record->n2, d->length);
  EXPECT_LE(record->n1, record->n2);
}

// One precision of one length: both placements and directions, each
// direction's oracle shared by the two placements.
template <class T>
void run_length(long n) {
  const std::string name = std::string(precision_of<T>::name) + " complex 1-D n=" +
                           std::to_string(n) + " workspace avoided, build " +
                           std::string(commit::build_under_test().tag);
  SCOPED_TRACE(name);
  std::vector<std::unique_ptr<commit::FallbackDescriptor>> descriptors;
  for (const int placement : {DFTI_VAL_NOT_INPLACE, DFTI_VAL_INPLACE}) {
    commit::Settings settings = settings_for<T>(n, placement);
    settings.forward_scale = 0.5;
    settings.backward_scale = 1.0 / double(n);
    descriptors.push_back(std::make_unique<commit::FallbackDescriptor>(settings));
    set_workspace(*descriptors.back(), DFTI_VAL_AVOID);
    ASSERT_EQ(descriptors.back()->commit(), 0);
    check_committed_four_step<T>(*descriptors.back(), name);
  }

  Random random;
  SCOPED_TRACE(random.describe());
  for (const bool forward : {true, false}) {
    const std::vector<std::complex<T>> x = random.complexes<T>(size_t(n));
    const auto want = oracle(x, forward ? -1 : 1, forward ? 0.5L : 1.0L / n);
    for (const auto& descriptor : descriptors) {
      dfti_descriptor* d = descriptor->get();
      const bool in_place = d->placement == DFTI_VAL_INPLACE;
      std::vector<std::complex<T>> data = x, result(in_place ? 0 : size_t(n));
      long status;
      if (in_place)
        status = forward ? DftiComputeForward(d, data.data()) : DftiComputeBackward(d, data.data());
      else
        status = forward ? DftiComputeForward(d, data.data(), result.data())
                         : DftiComputeBackward(d, data.data(), result.data());
      ASSERT_EQ(status, 0);
      const std::string what = name + (in_place ? " in place" : " out of place") +
                               (forward ? " forward" : " backward");
      expect_within_bound<T>(what, in_place ? data : result, want, size_t(n));
      if (!in_place) {
        EXPECT_EQ(std::memcmp(data.data(), x.data(), x.size() * sizeof(x[0])), 0)
            << what << ": input changed";
      }
    }
  }
}

// The slow program (built from this same source) takes the larger lengths
// and nothing else.
#if defined(NXR_FOURSTEP_LARGE)
const auto& lengths_of_this_program = slow_length_cases;
#else
const auto& lengths_of_this_program = length_cases;
#endif

class FourStepAvoidWorkspace : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FourStepAvoidWorkspace, MatchesOracleInBothPrecisionsPlacementsAndDirections) {
  run_length<double>(GetParam().n);
  run_length<float>(GetParam().n);
}

INSTANTIATE_TEST_SUITE_P(Lengths, FourStepAvoidWorkspace,
                         ::testing::ValuesIn(lengths_of_this_program),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(NXR_FOURSTEP_LARGE)

// With more than one transform the drivers call the four-step kernels once
// per transform, and the single-transform flag stays clear.
TEST(FourStepCommit, SeveralTransformsRunTheKernelPerTransform) {
  constexpr long n = 65536, transforms = 2;
  for (const int placement : {DFTI_VAL_NOT_INPLACE, DFTI_VAL_INPLACE}) {
    const bool in_place = placement == DFTI_VAL_INPLACE;
    SCOPED_TRACE(in_place ? "double n=65536 x2 in place" : "double n=65536 x2 out of place");
    commit::FallbackDescriptor d(settings_for<double>(n, placement, transforms));
    set_workspace(d, DFTI_VAL_AVOID);
    ASSERT_EQ(d.commit(), 0);
    EXPECT_EQ(d->kernel_z_forward, tagged_four_step<double>("_1d_via_2d_f"));
    EXPECT_EQ(d->path_flags & dfti_path_four_step, 0u);
    Random random;
    std::vector<std::complex<double>> x = random.complexes<double>(size_t(n * transforms));
    std::vector<std::complex<double>> out(in_place ? 0 : x.size());
    const std::vector<std::complex<double>> original = x;
    ASSERT_EQ(in_place ? DftiComputeForward(d.get(), x.data())
                       : DftiComputeForward(d.get(), x.data(), out.data()),
              0);
    const auto& got = in_place ? x : out;
    for (long t = 0; t < transforms; ++t) {
      std::vector<std::complex<double>> one(original.begin() + t * n,
                                            original.begin() + (t + 1) * n);
      std::vector<std::complex<double>> got_one(got.begin() + t * n, got.begin() + (t + 1) * n);
      expect_within_bound<double>("transform " + std::to_string(t), got_one, oracle(one, -1, 1),
                                  size_t(n));
    }
  }
}

// Workspace allowed keeps lengths within the limits of the transform spec objects on the transform-spec path;
// a prime length has no split, so its setup declines and the transform spec object serves.
TEST(FourStepCommit, AllowedWorkspaceAndPrimeLengthsTakeTheSpecPath) {
  struct Case {
    const char* what;
    long n;
    int workspace;
  };
  for (const Case& c : {Case{"2^16 workspace allowed", 65536, DFTI_VAL_ALLOW},
                        Case{"prime 65537 workspace avoided", 65537, DFTI_VAL_AVOID},
                        Case{"2^15 workspace avoided", 32768, DFTI_VAL_AVOID}}) {
    SCOPED_TRACE(c.what);
    commit::FallbackDescriptor d(settings_for<double>(c.n, DFTI_VAL_NOT_INPLACE));
    set_workspace(d, c.workspace);
    ASSERT_EQ(d.commit(), 0);
    EXPECT_EQ(d->four_step, nullptr);
    EXPECT_EQ(d->path_flags & dfti_path_four_step, 0u);
    EXPECT_EQ(d->kernel_z_forward, commit::tagged<kernel_fn>("xkvqs_fwd_64fc"));
    Random random;
    const auto x = random.complexes<double>(size_t(c.n));
    std::vector<std::complex<double>> y(x.size());
    ASSERT_EQ(DftiComputeForward(d.get(), const_cast<std::complex<double>*>(x.data()), y.data()),
              0);
    expect_within_bound<double>(c.what, y, oracle(x, -1, 1), size_t(c.n));
  }
}

// A recommit with workspace allowed drops the record and the flag.
TEST(FourStepCommit, RecommitWithWorkspaceAllowedDropsTheRecord) {
  const int64_t before = commit::held_bytes();
  {
    commit::FallbackDescriptor d(settings_for<float>(65536, DFTI_VAL_INPLACE));
    set_workspace(d, DFTI_VAL_AVOID);
    ASSERT_EQ(d.commit(), 0);
    ASSERT_NE(d->four_step, nullptr);
    set_workspace(d, DFTI_VAL_ALLOW);
    ASSERT_EQ(d.commit(), 0);
    EXPECT_EQ(d->four_step, nullptr);
    EXPECT_EQ(d->path_flags & dfti_path_four_step, 0u);
    EXPECT_EQ(d->kernel_c_forward, commit::tagged<kernel_fn>("xkvqs_fwd_32fc"));
  }
  EXPECT_EQ(commit::held_bytes(), before) << "freeing the descriptor left memory held";
}

#endif  // !NXR_FOURSTEP_LARGE

}  // namespace
}  // namespace nxr::test::fourstep
