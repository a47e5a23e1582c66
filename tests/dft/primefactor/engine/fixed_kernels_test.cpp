// The fixed-radix leaf and twiddled-stage kernels of the double engine
// called by exported name in every build that carries them, against a
// long-double evaluation of their contract: layouts by parity (pair-split
// for an even radix or rest), exact counts and block extents behind guard
// zones, the single-block mode, in place, a leaf index table that is not
// increasing, and butterfly 0's table entries never read for an odd rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dft/primefactor/engine/engine_calls.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::pf {
namespace {

using Complex = std::complex<double>;

// Doubles of element e's real part in a run of pair-split or interleaved
// values; the imaginary part follows at imag_step.
std::size_t real_at(std::size_t e, bool pair_split) {
  return pair_split ? 4 * (e / 2) + e % 2 : 2 * e;
}
std::size_t imag_step(bool pair_split) { return pair_split ? 2 : 1; }

void put(double* data, std::size_t e, bool pair_split, Complex value) {
  data[real_at(e, pair_split)] = value.real();
  data[real_at(e, pair_split) + imag_step(pair_split)] = value.imag();
}
Complex get(const double* data, std::size_t e, bool pair_split) {
  return {data[real_at(e, pair_split)], data[real_at(e, pair_split) + imag_step(pair_split)]};
}

LongComplex root(long double numerator, long double denominator, int sign) {
  const long double angle = 2 * std::numbers::pi_v<long double> * numerator / denominator;
  return {std::cos(angle), sign * std::sin(angle)};
}

// The p-point DFT of values, sign -1 forward.
std::vector<LongComplex> small_dft(const std::vector<LongComplex>& x, int sign) {
  const int p = static_cast<int>(x.size());
  std::vector<LongComplex> y(x.size());
  for (int k = 0; k < p; ++k)
    for (int n = 0; n < p; ++n) y[k] += x[n] * root(static_cast<long double>(n * k % p), p, sign);
  return y;
}

using LeafFn = void(const double*, std::int32_t, double*, std::int32_t, std::int32_t,
                    const std::int32_t*);
using StageFn = void(const double*, double*, std::int32_t, std::int32_t, const void*);

std::string direction_name(int sign) { return sign < 0 ? "Fwd" : "Inv"; }

TEST(PrimeFactorFixedKernels, LeafKernelsComputeEveryTransformOfEveryBlockInOrder) {
  // Block 0 reads behind block 1: output order follows the table.
  const std::vector<std::int32_t> idx = {7, 0};
  Random random;
  for (const Engine& engine : engines())
    for (int p : {3, 4, 5, 6, 7, 8, 11, 13, 16})
      for (int sign : {-1, 1})
        for (int count : {1, 2, 3, 4, 5, 7})
          for (int stride : {1, 3}) {
            std::ostringstream where;
            where << "leaf " << p << " " << direction_name(sign) << " count " << count << " stride "
                  << stride << " [" << engine.tag << "]";
            auto leaf = build_symbol<LeafFn>(
                "dft", engine.tag,
                "ownscDft" + direction_name(sign) + "_Prime" + std::to_string(p) + "_64fc");
            ASSERT_NE(leaf, nullptr) << where.str();
            const std::size_t inputs = 7 + static_cast<std::size_t>(p * count * stride);
            const auto input = random.complexes<double>(inputs);
            const std::size_t outputs = idx.size() * count * p;
            GuardedBuffer<double> out(2 * outputs);
            const auto* src = reinterpret_cast<const double*>(input.data());
            leaf(src, stride, out.data(), count, 0, idx.data());
            EXPECT_EQ(out.first_unwritten(), std::optional<std::size_t>(0)) << where.str();
            leaf(src, stride, out.data(), count, static_cast<std::int32_t>(idx.size()), idx.data());
            std::vector<Complex> got;
            std::vector<LongComplex> want;
            const bool pair_split = p % 2 == 0;
            for (std::size_t b = 0; b < idx.size(); ++b)
              for (int t = 0; t < count; ++t) {
                std::vector<LongComplex> x(p);
                for (int n = 0; n < p; ++n) {
                  const Complex v = input[idx[b] + (t + n * count) * stride];
                  x[n] = {v.real(), v.imag()};
                }
                const auto y = small_dft(x, sign);
                const double* run = out.data() + 2 * (b * count + t) * p;
                for (int k = 0; k < p; ++k) {
                  got.push_back(get(run, k, pair_split));
                  want.push_back(y[k]);
                }
              }
            EXPECT_TRUE(within_bound<double>(where.str(), got, want, p));
            EXPECT_TRUE(out.guards_intact()) << where.str();
          }
}

// blocks -1 writes nothing; 0 is one block of an even rest written
// interleaved; 1 and 3 keep the layout of the rest's parity.
TEST(PrimeFactorFixedKernels, StageKernelsTwiddleAndTransformEveryButterfly) {
  Random random;
  for (const Engine& engine : engines())
    for (int p : {3, 4, 5, 7, 11, 13})
      for (int sign : {-1, 1})
        for (int r : {1, 2, 3, 4, 5, 6, 7, 10, 12})
          for (int blocks : {-1, 0, 1, 3})
            for (bool in_place : {false, true}) {
              if (blocks == 0 && r % 2 == 1) continue;
              if (p == 4 && r % 2 == 1) continue;
              std::ostringstream where;
              where << "stage " << p << " " << direction_name(sign) << " rest " << r << " blocks "
                    << blocks << (in_place ? " in place" : "") << " [" << engine.tag << "]";
              auto stage = build_symbol<StageFn>(
                  "dft", engine.tag,
                  "ownscDft" + direction_name(sign) + "_Fact" + std::to_string(p) + "_64fc");
              ASSERT_NE(stage, nullptr) << where.str();
              const bool even = r % 2 == 0;
              // The standard table: butterfly 0's odd-rest entries hold
              // values that would spoil the result if they were read.
              const std::size_t per = static_cast<std::size_t>(p - 1);
              std::vector<double> table(2 * per * r);
              for (int j = 0; j < r; ++j)
                for (int k = 1; k < p; ++k) {
                  const LongComplex w = root(static_cast<long double>(j * k), p * r, -1);
                  const Complex value = j == 0 && !even ? Complex{3, 5} : Complex(w);
                  if (even) put(table.data() + 4 * (j / 2 * per + k - 1), j % 2, true, value);
                  else put(table.data() + 2 * (j * per + k - 1), 0, false, value);
                }
              const int used = blocks == 0 ? 1 : std::max(blocks, 0);
              const std::size_t elements = static_cast<std::size_t>(std::max(used, 1)) * p * r;
              const auto values = random.complexes<double>(elements);
              GuardedBuffer<double> src(2 * elements, {Interior::zero});
              GuardedBuffer<double> out(2 * elements);
              for (std::size_t e = 0; e < elements; ++e) put(src.data(), e, even, values[e]);
              double* dst = in_place ? src.data() : out.data();
              stage(src.data(), dst, r, blocks, table.data());
              EXPECT_TRUE(src.guards_intact()) << where.str();
              EXPECT_TRUE(out.guards_intact()) << where.str();
              if (blocks < 0) {
                if (!in_place) {
                  EXPECT_EQ(out.first_unwritten(), std::optional<std::size_t>(0)) << where.str();
                }
                for (std::size_t e = 0; e < elements && in_place; ++e)
                  ASSERT_EQ(get(src.data(), e, even), values[e]) << where.str();
                continue;
              }
              const bool out_pair_split = even && blocks != 0;
              std::vector<Complex> got;
              std::vector<LongComplex> want;
              for (int b = 0; b < used; ++b)
                for (int j = 0; j < r; ++j) {
                  std::vector<LongComplex> t(p);
                  for (int k = 0; k < p; ++k) {
                    const Complex v = values[static_cast<std::size_t>(b * p * r + j + k * r)];
                    const LongComplex w = root(static_cast<long double>(j * k), p * r, sign);
                    t[k] = LongComplex{v.real(), v.imag()} * w;
                  }
                  const auto y = small_dft(t, sign);
                  for (int k = 0; k < p; ++k) {
                    got.push_back(
                        get(dst, static_cast<std::size_t>(b * p * r + j + k * r), out_pair_split));
                    want.push_back(y[k]);
                  }
                }
              EXPECT_TRUE(within_bound<double>(where.str(), got, want, p));
            }
}

}  // namespace
}  // namespace nxr::test::pf
