// The four-step record and the workspace-allowed variant, reached by
// calling this build's setup and kernels on a committed node directly:
// the workspace-allowed path only serves lengths beyond the limits of the transform spec objects,
// far too large for a quick test. Also the factor choice, the twiddle
// table, the shared work matrix and its fallbacks, and failing inner
// kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dft/compute/fourstep/fourstep_support.h"

namespace nxr::test::fourstep {
namespace {

struct SplitCase {
  long n;
  int64_t n1;
  int64_t n2;
};

// Commit with workspace avoided builds the record for any qualifying
// length without touching data, so even huge lengths are cheap to set up.
TEST(FourStepSetup, FactorsPitchesAndInnerDescriptors) {
  const SplitCase cases[] = {
      {65536, 256, 256},          {131072, 256, 512},         {196608, 384, 512},
      {131074, 2, 65537},         {100000000, 10000, 10000},  {43046721, 6561, 6561},
      {50331648, 6144, 8192},     {111546435, 9867, 11305},   {268435456, 16384, 16384},
  };
  for (const SplitCase& c : cases) {
    for (const bool single : {false, true}) {
      const std::string what = std::string(single ? "single" : "double") +
                               " n=" + std::to_string(c.n);
      SCOPED_TRACE(what);
      commit::Settings settings = single ? settings_for<float>(c.n, DFTI_VAL_INPLACE)
                                         : settings_for<double>(c.n, DFTI_VAL_INPLACE);
      commit::FallbackDescriptor d(settings);
      set_workspace(d, DFTI_VAL_AVOID);
      ASSERT_EQ(d.commit(), 0);
      const data_1d_via_2d* record = record_of(d.get());
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->n1, c.n1);
      EXPECT_EQ(record->n2, c.n2);
      // The smallest odd multiple of 64 bytes that holds a row.
      const int64_t quantum = single ? 8 : 4;
      for (const auto& [pitch, length] :
           {std::pair{record->ld1, c.n1}, std::pair{record->ld2, c.n2}}) {
        EXPECT_GE(pitch, length);
        EXPECT_EQ(pitch % quantum, 0);
        EXPECT_EQ((pitch / quantum) % 2, 1);
        EXPECT_LT(pitch - length, 2 * quantum);
      }
      EXPECT_EQ(record->mode, 1);
      EXPECT_EQ(record->buffer, nullptr) << "the avoid-workspace variants need no shared matrix";
      ASSERT_NE(record->inner1, nullptr);
      EXPECT_EQ(record->inner1->length, c.n1);
      EXPECT_EQ(record->inner2->length, c.n2);
      EXPECT_EQ(record->inner1 == record->inner2, c.n1 == c.n2);
      EXPECT_NE(record->inner1->path_flags & dfti_path_four_inner, 0u);
    }
  }
}

// Entry front + k holds exp(-i pi k^2 / (2N)); the front mirrors it.
template <class T>
void check_table(long n) {
  commit::FallbackDescriptor d(settings_for<T>(n, DFTI_VAL_INPLACE));
  set_workspace(d, DFTI_VAL_AVOID);
  ASSERT_EQ(d.commit(), 0);
  const data_1d_via_2d* record = record_of(d.get());
  ASSERT_NE(record, nullptr);
  const auto* table = static_cast<const std::complex<T>*>(record->twiddles);
  const int front = sizeof(T) == 8 ? 4 : 8;
  EXPECT_EQ(table[front].real(), T(1));
  EXPECT_EQ(table[front].imag(), T(0));
  EXPECT_TRUE(std::signbit(table[front].imag())) << "entry w(0) is (1, -0)";
  for (int k = 1; k <= front; ++k) EXPECT_EQ(table[front - k], table[front + k]) << "k=" << k;
  const long double pi = 3.141592653589793238462643383279502884L;
  long double worst = 0;
  for (int64_t k = 0; k < record->n1 + record->n2; ++k) {
    const long double angle = -pi * (long double)(k * k % (4 * n)) / (2.0L * n);
    const std::complex<long double> want(std::cos(angle), std::sin(angle));
    const std::complex<long double> got(table[front + k].real(), table[front + k].imag());
    worst = std::max(worst, std::abs(got - want));
  }
  EXPECT_LT(worst, 16 * std::numeric_limits<T>::epsilon());
}

TEST(FourStepSetup, TwiddleTableHoldsTheQuarterSquareRoots) {
  check_table<double>(196608);
  check_table<float>(196608);
}

// A committed node of the transform-spec path given a record of its own by a direct
// call of the setup: the workspace-allowed variant (mode 0).
template <class T>
struct AllowedNode {
  explicit AllowedNode(long n, int placement) : d(settings_for<T>(n, placement)) {
    set_workspace(d, DFTI_VAL_ALLOW);
    EXPECT_EQ(d.commit(), 0);
    setup_fn* setup = tagged_four_step<T, setup_fn>("_init_data_1d_via_2d");
    EXPECT_EQ(setup(d.get(), d.get()), 0);
  }
  data_1d_via_2d* record() const { return static_cast<data_1d_via_2d*>(d->four_step); }
  int run(bool forward, void* in, void* out) {
    return tagged_four_step<T>(forward ? "_1d_via_2d_f" : "_1d_via_2d_b")(in, out, d.get(),
                                                                          nullptr);
  }
  commit::FallbackDescriptor d;
};

template <class T>
void check_allowed_variant(long n, int placement) {
  const bool in_place = placement == DFTI_VAL_INPLACE;
  const std::string name = std::string(precision_of<T>::name) + " n=" + std::to_string(n) +
                           (in_place ? " in place" : " out of place") +
                           " workspace allowed, build " +
                           std::string(commit::build_under_test().tag);
  SCOPED_TRACE(name);
  AllowedNode<T> node(n, placement);
  ASSERT_NE(node.record(), nullptr);
  EXPECT_EQ(node.record()->mode, 0);
  ASSERT_NE(node.record()->buffer, nullptr);
  Random random;
  SCOPED_TRACE(random.describe());
  for (const bool forward : {true, false}) {
    // The node's own scale, not the descriptor's, is what a kernel applies.
    const double scale = forward ? 1.0 : 0.25;
    precision_of<T>::set_node_scale(node.d.get(), forward, scale);
    const auto x = random.complexes<T>(size_t(n));
    auto data = x;
    std::vector<std::complex<T>> out(static_cast<size_t>(n));
    ASSERT_EQ(node.run(forward, data.data(), in_place ? data.data() : out.data()), 0);
    expect_within_bound<T>(name + (forward ? " forward" : " backward"), in_place ? data : out,
                           oracle(x, forward ? -1 : 1, scale), size_t(n));
    if (!in_place) {
      EXPECT_EQ(std::memcmp(data.data(), x.data(), x.size() * sizeof(x[0])), 0);
    }
    EXPECT_EQ(node.record()->busy, 0);
  }
}

TEST(FourStepAllowedWorkspace, MatchesOracle) {
  // 78125 splits into factors that are no multiple of any group size.
  for (const long n : {65536L, 131072L, 78125L}) {
    for (const int placement : {DFTI_VAL_NOT_INPLACE, DFTI_VAL_INPLACE}) {
      check_allowed_variant<double>(n, placement);
      check_allowed_variant<float>(n, placement);
    }
  }
}

// The shared matrix missing (its allocation failed at setup) or held by
// another call: the transform takes a private matrix and leaves busy alone.
TEST(FourStepAllowedWorkspace, PrivateMatrixWhenTheSharedOneIsMissingOrBusy) {
  constexpr long n = 65536;
  Random random;
  const auto x = random.complexes<double>(n);
  const auto want = oracle(x, -1, 1);
  AllowedNode<double> node(n, DFTI_VAL_NOT_INPLACE);
  data_1d_via_2d* record = node.record();
  ASSERT_NE(record, nullptr);

  record->busy = 1;
  std::vector<std::complex<double>> out(n);
  ASSERT_EQ(node.run(true, const_cast<std::complex<double>*>(x.data()), out.data()), 0);
  expect_within_bound<double>("shared matrix busy", out, want, n);
  EXPECT_EQ(record->busy, 1);
  record->busy = 0;

  nxr_serv_free(record->buffer);
  record->buffer = nullptr;
  std::fill(out.begin(), out.end(), std::complex<double>());
  ASSERT_EQ(node.run(true, const_cast<std::complex<double>*>(x.data()), out.data()), 0);
  expect_within_bound<double>("shared matrix missing", out, want, n);
  EXPECT_EQ(record->busy, 0);
}

TEST(FourStepAllowedWorkspace, ConcurrentCallsOnOneNode) {
  constexpr long n = 65536;
  Random random;
  const auto x = random.complexes<float>(n);
  const auto want = oracle(x, -1, 1);
  AllowedNode<float> node(n, DFTI_VAL_NOT_INPLACE);
  ASSERT_NE(node.record(), nullptr);
  std::vector<std::vector<std::complex<float>>> outs(4, std::vector<std::complex<float>>(n));
  std::vector<int> statuses(outs.size(), -1);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < outs.size(); ++t)
    threads.emplace_back([&, t] {
      for (int repeat = 0; repeat < 3 && statuses[t] <= 0; ++repeat)
        statuses[t] = node.run(true, const_cast<std::complex<float>*>(x.data()), outs[t].data());
    });
  for (auto& thread : threads) thread.join();
  for (size_t t = 0; t < outs.size(); ++t) {
    EXPECT_EQ(statuses[t], 0);
    expect_within_bound<float>("thread " + std::to_string(t), outs[t], want, n);
  }
  EXPECT_EQ(node.record()->busy, 0);
}

// Failing first-pass kernels: every column still runs, the statuses are
// ORed, and nothing reaches the output.
int calls = 0;
int failing_kernel(void*, void*, dfti_descriptor*, void*) {
  ++calls;
  return calls == 3 ? 1 : calls == 7 ? 2 : 0;
}

TEST(FourStepAllowedWorkspace, FirstPassFailuresAreCombinedAndLeaveTheOutput) {
  constexpr long n = 65536;
  AllowedNode<double> node(n, DFTI_VAL_NOT_INPLACE);
  data_1d_via_2d* record = node.record();
  ASSERT_NE(record, nullptr);
  const node_kernel_fn saved = record->inner1->kernel_z_forward;
  record->inner1->kernel_z_forward = failing_kernel;
  calls = 0;
  Random random;
  auto x = random.complexes<double>(n);
  std::vector<std::complex<double>> out(n, std::complex<double>(7, 7));
  EXPECT_EQ(node.run(true, x.data(), out.data()), 3);
  EXPECT_EQ(calls, record->n2) << "every column of the first pass runs";
  for (const auto& value : out) ASSERT_EQ(value, std::complex<double>(7, 7));
  EXPECT_EQ(record->busy, 0);
  record->inner1->kernel_z_forward = saved;
}

TEST(FourStepRelease, FreeingTheDescriptorReleasesTheRecord) {
  const int64_t before = commit::held_bytes();
  {
    AllowedNode<double> allowed(65536, DFTI_VAL_NOT_INPLACE);
    commit::FallbackDescriptor avoided(settings_for<float>(1 << 28, DFTI_VAL_INPLACE));
    set_workspace(avoided, DFTI_VAL_AVOID);
    ASSERT_EQ(avoided.commit(), 0);
    ASSERT_NE(avoided->four_step, nullptr);
  }
  EXPECT_EQ(commit::held_bytes(), before);
}

}  // namespace
}  // namespace nxr::test::fourstep
