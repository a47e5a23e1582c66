// Which nodes of a double-precision complex descriptor get a small-radix
// codelet, and the transforms they then compute: every length from 2 to 64
// as one transform, as a batch and as one dimension of a two-dimensional
// transform, against the long-double oracle; a codelet sits in a node
// exactly where the length is not a power of two, at most 64 and the
// ordering is ordered, and never in single precision, split storage or a
// build without codelets.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

using Complex = std::complex<double>;
constexpr int slots = 63;

bool power_of_two(long n) { return n > 0 && (n & (n - 1)) == 0; }

const node_kernel_fn* codelets(bool forward) {
  if (build_under_test().vector_bits == 512) return nullptr;
  return static_cast<const node_kernel_fn*>(find_build_symbol(
      "dft", build_under_test().tag, forward ? "zsmallradix_forward" : "zsmallradix_inverse"));
}

bool is_codelet(node_kernel_fn kernel, bool forward) {
  const node_kernel_fn* table = codelets(forward);
  if (!table) return false;
  for (int slot = 0; slot < slots; ++slot)
    if (table[slot] == kernel) return true;
  return false;
}

// What the binding rule gives a node of length n: its codelet pair, or
// none.
void expect_binding(const dfti_descriptor* node, long n, bool codelet_expected,
                    const std::string& what) {
  ASSERT_NE(node, nullptr) << what;
  ASSERT_EQ(node->length, n) << what;
  const node_kernel_fn* forward = codelets(true);
  const node_kernel_fn* inverse = codelets(false);
  if (codelet_expected && forward) {
    EXPECT_EQ(node->kernel_z_forward, forward[n - 2]) << what;
    EXPECT_EQ(node->kernel_z_backward, inverse[n - 2]) << what;
  } else {
    EXPECT_FALSE(is_codelet(node->kernel_z_forward, true)) << what;
    EXPECT_FALSE(is_codelet(node->kernel_z_backward, false)) << what;
  }
  // A node with a codelet still has its spec, for its work size.
  if (codelet_expected) {
    EXPECT_NE(node->spec_z, nullptr) << what;
  }
}

bool rule(long n) { return n >= 2 && n <= 64 && !power_of_two(n); }

std::string label(const char* what, long n) {
  return std::string(build_under_test().tag) + " " + what + " n=" + std::to_string(n);
}

TEST(CodeletBinding, OneTransformOfEveryLength) {
  for (long n = 2; n <= 64; ++n) {
    Settings settings;
    settings.precision = DFTI_VAL_DOUBLE;
    settings.lengths = {n};
    settings.forward_scale = 0.5;
    settings.backward_scale = 1.0 / double(n);
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0) << n;
    if (d->thread_count == 1) expect_binding(d.node(0), n, rule(n), label("1-D", n));
    Random random(n);
    const std::vector<Complex> input = random.complexes<double>(n);
    std::vector<Complex> data = input;
    ASSERT_EQ(DftiComputeForward(d.get(), data.data()), 0);
    expect_within_bound<double>(label("1-D forward", n), data, naive_dft(input, -1, 0.5), n);
    data = input;
    ASSERT_EQ(DftiComputeBackward(d.get(), data.data()), 0);
    expect_within_bound<double>(label("1-D backward", n), data,
                                naive_dft(input, 1, 1.0 / double(n)), n);
  }
}

// Powers of two up to 16 with unit scales run their spec's kernel straight
// from the compute entry (the entry recognises the route and skips it): both
// precisions, both directions, in and out of place, and a null output
// handed to the fallback's entry itself must still be refused, not written
// through.
template <class T>
void check_short_unit_scale(long n, bool in_place) {
  Settings settings;
  settings.precision = sizeof(T) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  settings.lengths = {n};
  settings.forward_scale = 1.0;
  settings.backward_scale = 1.0;
  if (!in_place) settings.placement = DFTI_VAL_NOT_INPLACE;
  FallbackDescriptor d(settings);
  const std::string what = label(sizeof(T) == 8 ? "double" : "single", n) +
                           (in_place ? " in place" : " out of place");
  ASSERT_EQ(d.commit(), 0) << what;
  Random random(n);
  SCOPED_TRACE(random.describe());
  const std::vector<std::complex<T>> input = random.complexes<T>(n);
  for (bool forward : {true, false}) {
    std::vector<std::complex<T>> data = input;
    std::vector<std::complex<T>> output(static_cast<size_t>(n));
    auto* const compute = forward ? DftiComputeForward : DftiComputeBackward;
    ASSERT_EQ(in_place ? compute(d.get(), data.data()) : compute(d.get(), data.data(), output.data()),
              0)
        << what;
    expect_within_bound<T>(what + (forward ? " forward" : " backward"), in_place ? data : output,
                           naive_dft(input, forward ? -1 : 1, 1.0L), n);
    // Only the fallback's entry, which a bound route shows, answers a null
    // output itself; the backends leave that to the public entry points.
    if (!in_place && (forward ? d->bound_forward : d->bound_backward) != nullptr) {
      const compute_fn entry = forward ? d->compute_forward : d->compute_backward;
      EXPECT_NE(entry(d.get(), data.data(), nullptr, nullptr, nullptr), 0) << what << " null output";
    }
  }
}

TEST(CodeletBinding, ShortPowersOfTwoWithUnitScales) {
  for (long n : {1L, 2L, 4L, 8L, 16L})
    for (bool in_place : {true, false}) {
      check_short_unit_scale<double>(n, in_place);
      check_short_unit_scale<float>(n, in_place);
    }
}

TEST(CodeletBinding, BatchOfEveryLengthOutOfPlace) {
  const long count = 5;
  for (long n = 2; n <= 64; ++n) {
    Settings settings;
    settings.precision = DFTI_VAL_DOUBLE;
    settings.lengths = {n};
    settings.transforms = count;
    settings.input_distance = n + 1;
    settings.output_distance = n;
    settings.placement = DFTI_VAL_NOT_INPLACE;
    settings.forward_scale = 2.0;
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0) << n;
    expect_binding(d.node(0), n, rule(n), label("batch", n));
    Random random(100 + n);
    const std::vector<Complex> input = random.complexes<double>((n + 1) * count);
    std::vector<Complex> output(n * count);
    ASSERT_EQ(DftiComputeForward(d.get(), const_cast<Complex*>(input.data()), output.data()), 0);
    for (long t = 0; t < count; ++t) {
      const std::vector<Complex> one(input.begin() + t * (n + 1), input.begin() + t * (n + 1) + n);
      const std::vector<Complex> got(output.begin() + t * n, output.begin() + (t + 1) * n);
      expect_within_bound<double>(label("batch forward", n), got, naive_dft(one, -1, 2.0), n);
    }
  }
}

// Two dimensions, n points along one of them and 6 (a codelet too) along
// the other.
TEST(CodeletBinding, OneDimensionOfATwoDimensionalTransform) {
  const long other = 6;
  for (long n = 2; n <= 64; ++n) {
    for (bool fastest : {true, false}) {
      Settings settings;
      settings.precision = DFTI_VAL_DOUBLE;
      settings.lengths = fastest ? std::vector<long>{other, n} : std::vector<long>{n, other};
      settings.backward_scale = 0.25;
      FallbackDescriptor d(settings);
      ASSERT_EQ(d.commit(), 0) << n;
      for (int i = 0; i < 2; ++i) {
        const dfti_descriptor* node = d.node(i);
        ASSERT_NE(node, nullptr);
        expect_binding(node, node->length, rule(node->length), label("2-D node", node->length));
      }
      Random random(200 + n);
      const std::vector<Complex> input = random.complexes<double>(n * other);
      std::vector<Complex> data = input;
      ASSERT_EQ(DftiComputeBackward(d.get(), data.data()), 0);
      const std::vector<std::size_t> lengths = {std::size_t(settings.lengths[0]),
                                                std::size_t(settings.lengths[1])};
      expect_within_bound<double>(label(fastest ? "2-D backward, n fastest" : "2-D backward", n),
                                  data, naive_dft_md(input, lengths, 1, 0.25), n * other);
    }
  }
}

// Lengths the rule leaves to the adaptors although they are short: single
// precision, split storage.
TEST(CodeletBinding, NoCodeletOutsideTheRule) {
  for (long n : {3L, 15L, 63L}) {
    Settings single;
    single.lengths = {n};
    single.transforms = 2;
    single.input_distance = n;
    FallbackDescriptor s(single);
    ASSERT_EQ(s.commit(), 0);
    EXPECT_FALSE(is_codelet(s.node(0)->kernel_z_forward, true));
    EXPECT_FALSE(is_codelet(s.node(0)->kernel_c_forward, true));

    Settings split = single;
    split.precision = DFTI_VAL_DOUBLE;
    split.complex_storage = DFTI_VAL_REAL_REAL;
    split.placement = DFTI_VAL_NOT_INPLACE;
    split.output_distance = n;
    FallbackDescriptor p(split);
    ASSERT_EQ(p.commit(), 0);
    expect_binding(p.node(0), n, false, label("split", n));
  }
}

}  // namespace
}  // namespace nxr::test::commit
