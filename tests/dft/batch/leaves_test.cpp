// The generated leaves of the batch engine called directly with fixture
// nodes: every size, form and direction the generator made, on random data
// and on an impulse at every point, against the naive long-double DFT of
// the direction's exponent (unscaled). Steps that differ on the two sides, negative
// steps and distances, data at 0 and 8 mod 16, in place; everything outside
// the written positions (guard zones, gaps, the source) keeps its bits.
// Every form of a size gives the same bits for the same transform:
// adjacent = contiguous codelet, base case = codelet, in place = out of
// place. Counts 0 and -1 touch nothing. The conjugate-pair and mirror-form
// sizes are held to the exact values their designs give.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "batch_test_kit.h"
#include "kit/error_measure.h"
#include "kit/guard_zone.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::batch {
namespace {

namespace leaves = engine::leaves;
using Complex = std::complex<double>;

enum class Form { adjacent, contiguous, in_place, out_of_place };
const char* name_of(Form form) {
  static const char* const names[] = {"adjacent", "contiguous", "in_place", "out_of_place"};
  return names[static_cast<int>(form)];
}

const Direction both_directions[] = {inverse, forward};

engine::AnyCompute leaf_of(Form form, int64_t n, Direction direction) {
  const leaves::LeafTable& table =
      direction == forward ? leaves::forward_leaves : leaves::inverse_leaves;
  const auto any = [](auto leaf) { return reinterpret_cast<engine::AnyCompute>(leaf); };
  switch (form) {
    case Form::adjacent: return any(table.adjacent[n]);
    case Form::contiguous: return any(table.contiguous[n]);
    case Form::in_place: return any(table.in_place[n]);
    case Form::out_of_place: return any(table.out_of_place[n]);
  }
  return nullptr;
}

// Point j of transform t of one side lies at base + t·dist + j·stride.
struct Side {
  int64_t stride, dist;
};

struct Case {
  Form form;
  Side in, out;  // in place: `in` only
  int64_t count;
};

std::string describe(const Case& c, int64_t n, bool misaligned, Direction direction) {
  return std::string(name_of(c.form)) + " " + direction_name(direction) +
         " n=" + std::to_string(n) + " count=" + std::to_string(c.count) + " in(stride " +
         std::to_string(c.in.stride) + ", dist " + std::to_string(c.in.dist) + ") out(stride " +
         std::to_string(c.out.stride) + ", dist " + std::to_string(c.out.dist) + ")" +
         (misaligned ? " source at 8 mod 16" : " source at 0 mod 16") +
         " (a separate destination at the other)";
}

// Lowest position relative to transform 0, point 0, and the extent.
int64_t base_of(const Side& side, int64_t n, int64_t count) {
  return -std::min<int64_t>(0, (count - 1) * side.dist) -
         std::min<int64_t>(0, (n - 1) * side.stride);
}
int64_t extent_of(const Side& side, int64_t n, int64_t count) {
  return base_of(side, n, count) + std::max<int64_t>(0, (count - 1) * side.dist) +
         std::max<int64_t>(0, (n - 1) * side.stride) + 1;
}

// Complex elements between guard zones, at 0 or 8 mod 16.
class Data {
 public:
  Data(int64_t elements, bool misaligned)
      : store_(static_cast<std::size_t>(2 * elements + 2)), shift_(misaligned ? 1 : 0) {
    if (reinterpret_cast<uintptr_t>(store_.data()) % 16 != 0) shift_ = 1 - shift_;
  }
  nxrgComplex64* at(int64_t position) {
    return reinterpret_cast<nxrgComplex64*>(store_.data() + shift_) + position;
  }
  std::vector<double> bits() const { return store_.store; }
  const Guarded<double>& guarded() const { return store_; }

 private:
  Guarded<double> store_;
  int shift_;
};

// Runs one leaf; `dst_data` is ignored in place.
engine::Status run(Form form, engine::AnyCompute compute, int64_t n, const Case& c,
                   nxrgComplex64* src, int64_t src_offset, nxrgComplex64* dst, int64_t dst_offset,
                   int64_t count) {
  switch (form) {
    case Form::adjacent:
    case Form::contiguous: {
      engine::BaseNode node{};
      node.n = n;
      node.in_step = form == Form::adjacent ? c.in.stride : c.in.dist;
      node.out_step = form == Form::adjacent ? c.out.stride : c.out.dist;
      return reinterpret_cast<engine::OutOfPlaceCompute>(compute)(&node, dst, src, nullptr,
                                                                  src_offset, count, dst_offset);
    }
    case Form::out_of_place: {
      engine::OutOfPlaceNode node{};
      node.n = n;
      node.in_stride = c.in.stride, node.in_dist = c.in.dist;
      node.out_stride = c.out.stride, node.out_dist = c.out.dist;
      return reinterpret_cast<engine::OutOfPlaceCompute>(compute)(&node, dst, src, nullptr,
                                                                  src_offset, count, dst_offset);
    }
    case Form::in_place: {
      engine::InPlaceNode node{};
      node.n = n;
      node.stride = c.in.stride, node.dist = c.in.dist;
      return reinterpret_cast<engine::InPlaceCompute>(compute)(&node, src, nullptr, src_offset,
                                                               count);
    }
  }
  return -1;
}

// The cases of a size: adjacent forms have distance 1, contiguous ones
// stride 1; an out-of-place case with out == in on one buffer runs in place.
std::vector<Case> cases_of(int64_t n) {
  const int64_t count = 3;
  return {
      {Form::adjacent, {5, 1}, {7, 1}, count},
      {Form::adjacent, {-4, 1}, {3, 1}, count},
      {Form::adjacent, {3, 1}, {3, 1}, count},
      {Form::contiguous, {1, n + 2}, {1, n + 3}, count},
      {Form::contiguous, {1, -n}, {1, n}, count},
      {Form::contiguous, {1, n}, {1, n}, count},
      {Form::out_of_place, {2, 2 * n + 1}, {-3, 1}, count},
      {Form::out_of_place, {count, 1}, {1, -n}, count},
      {Form::in_place, {3, 1}, {3, 1}, count},
      {Form::in_place, {-1, n}, {-1, n}, count},
  };
}
bool runs_in_place(const Case& c) {
  return c.form == Form::in_place ||
         (c.in.stride == c.out.stride && c.in.dist == c.out.dist && c.form != Form::out_of_place);
}

std::vector<int64_t> generated_sizes(Direction direction) {
  std::vector<int64_t> sizes;
  for (int64_t n = 1; n <= leaves::longest_leaf; ++n)
    if (leaf_of(Form::contiguous, n, direction) != nullptr) sizes.push_back(n);
  return sizes;
}

// One case on the inputs (transform t, point j at t·n + j); returns the
// outputs in the same order, after checking what the call left alone.
std::vector<Complex> run_case(const Case& c, int64_t n, bool misaligned,
                              const std::vector<Complex>& input, Direction direction) {
  const std::string name = describe(c, n, misaligned, direction);
  const bool in_place = runs_in_place(c);
  const int64_t in_base = base_of(c.in, n, c.count), out_base = base_of(c.out, n, c.count);
  Data source(extent_of(c.in, n, c.count), misaligned);
  Data destination(in_place ? 1 : extent_of(c.out, n, c.count), !misaligned);
  for (int64_t t = 0; t < c.count; ++t)
    for (int64_t j = 0; j < n; ++j) {
      const Complex x = input[t * n + j];
      *source.at(in_base + t * c.in.dist + j * c.in.stride) = {x.real(), x.imag()};
    }
  const std::vector<double> source_before = source.bits(), destination_before = destination.bits();
  Data& out = in_place ? source : destination;
  const std::vector<double>& out_before = in_place ? source_before : destination_before;
  const engine::Status status = run(c.form, leaf_of(c.form, n, direction), n, c, source.at(0),
                                    in_base, out.at(0), out_base, c.count);
  EXPECT_EQ(status, 0) << name;

  std::vector<Complex> got;
  for (int64_t t = 0; t < c.count; ++t)
    for (int64_t k = 0; k < n; ++k) {
      const nxrgComplex64 y = *out.at(out_base + t * c.out.dist + k * c.out.stride);
      got.emplace_back(y.re, y.im);
    }
  // Positions the layout does not write, guards included, keep their bits.
  std::vector<bool> written(out.bits().size(), false);
  const auto first = reinterpret_cast<const double*>(out.at(0)) - out.guarded().store.data();
  for (int64_t t = 0; t < c.count; ++t)
    for (int64_t k = 0; k < n; ++k) {
      const int64_t at = first + 2 * (out_base + t * c.out.dist + k * c.out.stride);
      written[at] = written[at + 1] = true;
    }
  const std::vector<double> after = out.bits();
  for (std::size_t i = 0; i < after.size(); ++i)
    if (!written[i] && std::memcmp(&after[i], &out_before[i], sizeof(double)) != 0) {
      ADD_FAILURE() << name << ": double " << i << " outside the output was written";
      break;
    }
  if (!in_place) {
    EXPECT_EQ(source.bits(), source_before) << name << ": the source changed";
  }
  return got;
}

std::vector<LongComplex> naive_of(const std::vector<Complex>& input, int64_t n,
                                  Direction direction) {
  std::vector<LongComplex> want;
  for (std::size_t t = 0; t * n < input.size(); ++t) {
    std::vector<LongComplex> x(input.begin() + t * n, input.begin() + (t + 1) * n);
    const std::vector<LongComplex> y =
        naive_dft(std::span<const LongComplex>(x), sign_of(direction));
    want.insert(want.end(), y.begin(), y.end());
  }
  return want;
}

bool same_bits(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

TEST(BatchLeaves, EveryFormAgreesWithTheNaiveTransformAndBitForBitWithTheOthers) {
  for (const Direction direction : both_directions) {
    const std::vector<int64_t> sizes = generated_sizes(direction);
    ASSERT_FALSE(sizes.empty());
    for (const int64_t n : sizes) {
      Random random(static_cast<uint64_t>(n));
      const std::vector<Complex> input = random.complexes<double>(static_cast<std::size_t>(3 * n));
      const std::vector<LongComplex> want = naive_of(input, n, direction);
      std::vector<Complex> first;
      for (const Case& c : cases_of(n)) {
        if (leaf_of(c.form, n, direction) == nullptr) continue;
        for (const bool misaligned : {false, true}) {
          const std::string name = describe(c, n, misaligned, direction);
          const std::vector<Complex> got = run_case(c, n, misaligned, input, direction);
          expect_within_bound<double>(name + " " + random.describe(), got, want,
                                      static_cast<std::size_t>(n));
          if (first.empty()) {
            first = got;
          } else {
            EXPECT_TRUE(same_bits(got, first)) << name << ": not the bits of the first form";
          }
        }
      }
    }
  }
}

// Both directions have a leaf of every base size in every form.
TEST(BatchLeaves, TheForwardDirectionHasTheInversesSizesAndForms) {
  for (int64_t n = 1; n <= leaves::longest_leaf; ++n)
    for (const Form form : {Form::adjacent, Form::contiguous, Form::in_place, Form::out_of_place})
      EXPECT_EQ(leaf_of(form, n, forward) != nullptr, leaf_of(form, n, inverse) != nullptr)
          << name_of(form) << " n=" << n;
}

TEST(BatchLeaves, AnImpulseAtEveryPointGivesItsRootsThroughEveryForm) {
  for (const Direction direction : both_directions)
    for (const int64_t n : generated_sizes(direction))
      for (int64_t j0 = 0; j0 < n; ++j0) {
        std::vector<Complex> input(static_cast<std::size_t>(n));
        input[j0] = {0.75, -0.5};
        const std::vector<LongComplex> want = naive_of(input, n, direction);
        for (const Form form :
             {Form::adjacent, Form::contiguous, Form::in_place, Form::out_of_place}) {
          if (leaf_of(form, n, direction) == nullptr) continue;
          const Case c{form, {1, 1}, {1, 1}, 1};
          const std::vector<Complex> got = run_case(c, n, false, input, direction);
          expect_within_bound<double>(
              describe(c, n, false, direction) + " impulse at " + std::to_string(j0), got, want,
              static_cast<std::size_t>(n));
        }
      }
}

// The designs of the conjugate-pair and mirror-form sizes cancel exactly
// where their arithmetic allows it: an impulse at 0 reaches every output
// unchanged, one at n/2 with alternating signs (50, 64, 128: the point
// enters a half-size stage as its first point), and a constant sequence
// gives exactly n at 0 and exactly 0 elsewhere. A wrong sign or index map
// in a pair rotation shows as a rounding residue here long before it
// breaks the error bound.
struct ExactCase {
  const char* name;
  std::vector<int64_t> sizes;
  Complex (*input)(int64_t n, int64_t j);
  Complex (*output)(int64_t n, int64_t k);
};

const Complex impulse_value{0.75, -0.5};
const ExactCase exact_cases[] = {
    {"impulse at 0",
     {36, 50, 64, 128},
     [](int64_t, int64_t j) { return j == 0 ? impulse_value : Complex{}; },
     [](int64_t, int64_t) { return impulse_value; }},
    {"impulse at n/2",
     {50, 64, 128},
     [](int64_t n, int64_t j) { return j == n / 2 ? impulse_value : Complex{}; },
     [](int64_t, int64_t k) { return k % 2 == 0 ? impulse_value : -impulse_value; }},
    {"constant ones",
     {36, 50, 64, 128},
     [](int64_t, int64_t) { return Complex{1.0, 0.0}; },
     [](int64_t n, int64_t k) { return k == 0 ? Complex(double(n), 0.0) : Complex{}; }},
};

TEST(BatchLeaves, TheDesignedSizesCancelExactly) {
  for (const Direction direction : both_directions)
    for (const ExactCase& exact : exact_cases)
      for (const int64_t n : exact.sizes) {
        std::vector<Complex> input(static_cast<std::size_t>(n));
        for (int64_t j = 0; j < n; ++j) input[j] = exact.input(n, j);
        const Case c{Form::contiguous, {1, n}, {1, n}, 1};
        const std::vector<Complex> got = run_case(c, n, false, input, direction);
        for (int64_t k = 0; k < n; ++k)
          EXPECT_EQ(got[k], exact.output(n, k))
              << exact.name << " " << describe(c, n, false, direction) << " output " << k;
      }
}

// The 128-point leaf runs the 64-point leaf on its even points: with the
// odd points zero, its outputs k and k + 64 are the 64-point outputs k,
// bit for bit, in both directions (the forward one by its own design).
TEST(BatchLeaves, The128PointLeafHoldsThe64PointLeafOnItsEvenPoints) {
  for (const Direction direction : both_directions) {
    Random random(128);
    const std::vector<Complex> even = random.complexes<double>(64);
    std::vector<Complex> input(128);
    for (int64_t j = 0; j < 64; ++j) input[2 * j] = even[j];
    const Case whole{Form::contiguous, {1, 128}, {1, 128}, 1};
    const Case half{Form::contiguous, {1, 64}, {1, 64}, 1};
    const std::vector<Complex> got = run_case(whole, 128, false, input, direction);
    const std::vector<Complex> want = run_case(half, 64, false, even, direction);
    const std::vector<Complex> low(got.begin(), got.begin() + 64), high(got.begin() + 64, got.end());
    EXPECT_TRUE(same_bits(low, want)) << direction_name(direction) << " " << random.describe();
    EXPECT_TRUE(same_bits(high, want)) << direction_name(direction) << " " << random.describe();
  }
}

// The inverse 36-point leaf splits 3 × 12 on the triples (x_g, x_(g+12),
// x_(g+24)) and its outputs at multiples of 3 take only the triples' sums:
// exchanging the two later points of every triple keeps their bits.
TEST(BatchLeaves, TheInverse36PointOutputsAtMultiplesOf3TakeOnlyTheTripleSums) {
  Random random(36);
  const std::vector<Complex> input = random.complexes<double>(36);
  std::vector<Complex> exchanged = input;
  for (int64_t g = 0; g < 12; ++g) std::swap(exchanged[g + 12], exchanged[g + 24]);
  const Case c{Form::contiguous, {1, 36}, {1, 36}, 1};
  const std::vector<Complex> got = run_case(c, 36, false, input, inverse);
  const std::vector<Complex> other = run_case(c, 36, false, exchanged, inverse);
  for (int64_t k = 0; k < 36; k += 3)
    EXPECT_TRUE(same_bits({got[k]}, {other[k]})) << "output " << k << " " << random.describe();
}

TEST(BatchLeaves, CountsZeroAndNegativeTouchNothing) {
  for (const Direction direction : both_directions)
    for (const int64_t n : generated_sizes(direction))
      for (const Form form :
           {Form::adjacent, Form::contiguous, Form::in_place, Form::out_of_place}) {
        if (leaf_of(form, n, direction) == nullptr) continue;
        for (const int64_t count : {int64_t{0}, int64_t{-1}}) {
          Data source(n, false), destination(n, true);
          const std::vector<double> source_before = source.bits(),
                                    destination_before = destination.bits();
          const Case c{form, {1, 1}, {1, 1}, count};
          EXPECT_EQ(run(form, leaf_of(form, n, direction), n, c, source.at(0), 0, destination.at(0),
                        0, count),
                    0);
          EXPECT_EQ(source.bits(), source_before) << describe(c, n, false, direction);
          EXPECT_EQ(destination.bits(), destination_before) << describe(c, n, false, direction);
        }
      }
}

// The plans of both directions bind the generated leaf of a rule's size
// wherever there is one: a rule bound to the wrong size would still pass the end-to-end grid
// through the plain loops.
template <Direction D>
void expect_generated_leaves_bound() {
  using Computes = engine::Computes<D>;
  for (int64_t rule = 1; rule <= 45; ++rule) {
    const int64_t n = engine::base_size_of_rule(rule);
    ASSERT_GT(n, 0) << "rule " << rule;
    if (leaf_of(Form::adjacent, n, D) != nullptr) {
      EXPECT_EQ(Computes::adjacent(rule), leaf_of(Form::adjacent, n, D)) << "rule " << rule;
    }
    if (leaf_of(Form::contiguous, n, D) != nullptr) {
      EXPECT_EQ(Computes::contiguous(rule), leaf_of(Form::contiguous, n, D)) << "rule " << rule;
    }
  }
  for (int64_t rule = 1; rule <= 19; ++rule) {
    const int64_t n = engine::radix_of_rule(rule);
    if (leaf_of(Form::in_place, n, D) != nullptr) {
      EXPECT_EQ(Computes::in_place(rule), leaf_of(Form::in_place, n, D)) << "rule " << rule;
    }
    if (leaf_of(Form::out_of_place, n, D) != nullptr) {
      EXPECT_EQ(Computes::out_of_place(rule), leaf_of(Form::out_of_place, n, D)) << "rule " << rule;
    }
  }
}

TEST(BatchLeaves, ThePlansBindTheGeneratedLeafOfEachRule) {
  expect_generated_leaves_bound<inverse>();
  expect_generated_leaves_bound<forward>();
}

}  // namespace
}  // namespace nxr::test::batch
