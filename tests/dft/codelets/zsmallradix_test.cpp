// The double-complex small-radix codelets of every build, called through
// each build's exported tables from one process: every slot against the
// long-double oracle (random data and every impulse), in place against out
// of place, the conjugate symmetry of real input bit for bit, the builds
// without fused multiply-add against each other bit for bit, which scale a
// codelet reads, and the bounds of the output vector.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace {

using nxr::test::Build;
using Complex = std::complex<double>;

constexpr int slots = 63;
using Table = const node_kernel_fn[slots];

// The nested convolution forms (47, 53, 59: a Rader step inside a Rader
// step) round a little more than a plain FFT; 4 still fails any wrong
// constant or index by orders of magnitude.
constexpr long double bound_factor = 4.0L;

bool carries_codelets(const Build& build) { return build.vector_bits != 512; }

const node_kernel_fn* table(const Build& build, bool forward) {
  return static_cast<const node_kernel_fn*>(nxr::test::find_build_symbol(
      "dft", build.tag, forward ? "zsmallradix_forward" : "zsmallradix_inverse"));
}

struct Node {
  dfti_descriptor node{};
  Node(double forward_scale, double backward_scale) {
    node.node_forward_scale = forward_scale;
    node.node_backward_scale = backward_scale;
  }
};

// Output area with guard elements on both sides.
constexpr int guard = 4;
constexpr double guard_value = -12345.678;

struct Output {
  std::vector<Complex> area;
  explicit Output(int n) : area(n + 2 * guard, Complex(guard_value, guard_value)) {}
  Complex* data() { return area.data() + guard; }
  std::vector<Complex> values(int n) const {
    return {area.begin() + guard, area.begin() + guard + n};
  }
  bool guards_intact(int n) const {
    for (int k = 0; k < guard; ++k)
      if (area[k] != Complex(guard_value, guard_value) ||
          area[guard + n + k] != Complex(guard_value, guard_value))
        return false;
    return true;
  }
};

std::vector<Complex> run(node_kernel_fn codelet, std::vector<Complex> input, Node& node) {
  Output out(int(input.size()));
  const std::vector<Complex> kept = input;
  EXPECT_EQ(codelet(input.data(), out.data(), &node.node, nullptr), 0);
  EXPECT_TRUE(out.guards_intact(int(input.size()))) << "store outside the output vector";
  EXPECT_EQ(std::memcmp(kept.data(), input.data(), input.size() * sizeof(Complex)), 0)
      << "out-of-place call wrote its input";
  return out.values(int(input.size()));
}

bool same_bits(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

std::string name(const Build& build, int n, bool forward) {
  return std::string(build.tag) + (forward ? " forward " : " inverse ") + std::to_string(n);
}

std::vector<nxr::test::LongComplex> oracle(const std::vector<Complex>& x, bool forward,
                                           double scale) {
  return nxr::test::naive_dft(x, forward ? -1 : 1, scale);
}

TEST(ZSmallRadix, TablesExistExactlyInTheBuildsWithoutWideVectors) {
  for (const Build& build : nxr::test::all_builds) {
    SCOPED_TRACE(build.tag);
    EXPECT_EQ(table(build, true) != nullptr, carries_codelets(build));
    EXPECT_EQ(table(build, false) != nullptr, carries_codelets(build));
  }
}

// Slot k transforms k + 2 points: random data of that length against the
// oracle, with each direction reading only its own scale (the other one is
// a NaN), in place bit for bit like out of place, inside the output vector.
TEST(ZSmallRadix, EverySlotAgreesWithTheOracle) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries_codelets(build)) return;
    for (bool forward : {true, false}) {
      const node_kernel_fn* codelets = table(build, forward);
      ASSERT_NE(codelets, nullptr);
      for (int slot = 0; slot < slots; ++slot) {
        const int n = slot + 2;
        nxr::test::Random random(slot);
        const std::vector<Complex> x = random.complexes<double>(n);
        const double scale = forward ? 0.75 : 1.0 / n;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        Node node(forward ? scale : nan, forward ? nan : scale);
        const std::vector<Complex> y = run(codelets[slot], x, node);
        nxr::test::expect_within_bound<double>(name(build, n, forward), y,
                                               oracle(x, forward, scale), n, bound_factor);

        std::vector<Complex> in_place = x;
        EXPECT_EQ(codelets[slot](in_place.data(), in_place.data(), &node.node, nullptr), 0);
        EXPECT_TRUE(same_bits(in_place, y)) << name(build, n, forward) << ": in place differs";
      }
    }
  });
}

// Every impulse x_m = 1 gives y_k = s * w^(m k); at x_0 every output is the
// scale exactly.
TEST(ZSmallRadix, Impulses) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries_codelets(build)) return;
    for (bool forward : {true, false}) {
      const node_kernel_fn* codelets = table(build, forward);
      for (int n = 2; n <= 64; ++n) {
        const double scale = 1.5;
        Node node(scale, scale);
        for (int m = 0; m < n; ++m) {
          std::vector<Complex> x(n);
          x[m] = 1.0;
          const std::vector<Complex> y = run(codelets[n - 2], x, node);
          if (m == 0) {
            for (int k = 0; k < n; ++k)
              EXPECT_TRUE(y[k] == Complex(scale, 0))
                  << name(build, n, forward) << ": impulse at 0, output " << k;
            continue;
          }
          if (!nxr::test::expect_within_bound<double>(
                  name(build, n, forward) + " impulse " + std::to_string(m), y,
                  oracle(x, forward, scale), n, bound_factor))
            return;
        }
      }
    }
  });
}

// Real input: y_(N-j) is the conjugate of y_j bit for bit, y_0 and y_(N/2)
// are real.
TEST(ZSmallRadix, RealInputGivesConjugatePairsBitForBit) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries_codelets(build)) return;
    for (bool forward : {true, false}) {
      const node_kernel_fn* codelets = table(build, forward);
      for (int n = 2; n <= 64; ++n) {
        nxr::test::Random random(100 + n);
        std::vector<Complex> x(n);
        for (Complex& v : x) v = random.uniform();
        Node node(0.5, 0.5);
        const std::vector<Complex> y = run(codelets[n - 2], x, node);
        EXPECT_EQ(y[0].imag(), 0.0) << name(build, n, forward);
        if (n % 2 == 0) {
          EXPECT_EQ(y[n / 2].imag(), 0.0) << name(build, n, forward);
        }
        for (int j = 1; 2 * j < n; ++j) {
          const Complex mirror = std::conj(y[n - j]);
          EXPECT_TRUE(same_bits({mirror}, {y[j]})) << name(build, n, forward) << ": pair " << j;
        }
      }
    }
  });
}

// The builds without fused multiply-add run one operation sequence: their
// results agree bit for bit. A scale of 0 gives zeros.
TEST(ZSmallRadix, UnfusedBuildsAgreeBitForBit) {
  std::map<std::pair<int, bool>, std::vector<Complex>> first;
  nxr::test::for_each_build([&](const Build& build) {
    if (!carries_codelets(build) || build.fused_multiply_add) return;
    for (bool forward : {true, false}) {
      const node_kernel_fn* codelets = table(build, forward);
      for (int n = 2; n <= 64; ++n) {
        nxr::test::Random random(200 + n);
        const std::vector<Complex> x = random.complexes<double>(n);
        Node node(0.625, 0.625);
        const std::vector<Complex> y = run(codelets[n - 2], x, node);
        const auto [place, fresh] = first.try_emplace({n, forward}, y);
        if (!fresh) {
          EXPECT_TRUE(same_bits(place->second, y)) << name(build, n, forward);
        }

        Node zero(0.0, 0.0);
        for (const Complex& v : run(codelets[n - 2], x, zero))
          EXPECT_TRUE(v == Complex(0, 0)) << name(build, n, forward) << ": scale 0";
      }
    }
  });
}

}  // namespace
