// The fixed-radix leaf and twiddled-stage kernels of both engines called by
// exported name in every build that carries them, against a long-double
// evaluation of their contract: layouts by what the block width W divides
// (block-split runs of W real then W imaginary parts, W = 2 doubles or 4
// floats), the engines' twiddle tables, exact counts and block extents
// behind guard zones, the single-block mode, in place, a leaf index table
// that is not increasing, and butterfly 0's table entries never read for
// an odd rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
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

// The kit's root, folded to the first octant: long-double sine and cosine
// of an unreduced angle take the slow argument reduction, which was most
// of this program's time.
LongComplex root(std::int64_t numerator, std::int64_t denominator, int sign) {
  return unit_root(numerator, denominator, sign);
}

// The p-point DFT of values, sign -1 forward.
std::vector<LongComplex> small_dft(const std::vector<LongComplex>& x, int sign) {
  const int p = static_cast<int>(x.size());
  std::vector<LongComplex> roots(x.size());
  for (int m = 0; m < p; ++m) roots[m] = root(m, p, sign);
  std::vector<LongComplex> y(x.size());
  for (int k = 0; k < p; ++k)
    for (int n = 0; n < p; ++n) y[k] += x[n] * roots[n * k % p];
  return y;
}

std::string direction_name(int sign) { return sign < 0 ? "Fwd" : "Inv"; }

// What differs between the engines: the element type, the block width,
// the suffix of the kernel names, the rests worth covering, and where the
// table of an interleaved rest keeps w(j, k).
template <class Real>
struct Precision;

template <>
struct Precision<double> {
  static constexpr int width = 2;
  static constexpr const char* suffix = "_64fc";
  static std::vector<int> rests() { return {1, 2, 3, 4, 5, 6, 7, 10, 12}; }
  // Rows of p - 1 values per butterfly.
  static std::size_t interleaved_slot(int p, int, int j, int k) {
    return 2 * (static_cast<std::size_t>(j) * (p - 1) + k - 1);
  }
};

template <>
struct Precision<float> {
  static constexpr int width = 4;
  static constexpr const char* suffix = "_32fc";
  static std::vector<int> rests() { return {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14, 20, 24}; }
  // Pairs of butterflies from butterfly r % 2, behind butterfly 0's slots
  // for an odd rest.
  static std::size_t interleaved_slot(int p, int r, int j, int k) {
    const std::size_t per = static_cast<std::size_t>(p - 1);
    const int start = r % 2;
    if (j < start) return 2 * (k - 1);
    const std::size_t q = static_cast<std::size_t>(j - start) / 2;
    return 2 * (start * per + 2 * per * q + 2 * (k - 1) + (j - start) % 2);
  }
};

// Scalars of element e's real part in a run, block-split or interleaved;
// the imaginary part follows at imag_step.
template <class Real>
std::size_t real_at(std::size_t e, bool blocked) {
  constexpr std::size_t w = Precision<Real>::width;
  return blocked ? 2 * w * (e / w) + e % w : 2 * e;
}
template <class Real>
std::size_t imag_step(bool blocked) {
  return blocked ? Precision<Real>::width : 1;
}

template <class Real>
void put(Real* data, std::size_t e, bool blocked, std::complex<Real> value) {
  data[real_at<Real>(e, blocked)] = value.real();
  data[real_at<Real>(e, blocked) + imag_step<Real>(blocked)] = value.imag();
}
template <class Real>
std::complex<Real> get(const Real* data, std::size_t e, bool blocked) {
  return {data[real_at<Real>(e, blocked)],
          data[real_at<Real>(e, blocked) + imag_step<Real>(blocked)]};
}

template <class Real>
using LeafFn = void(const Real*, std::int32_t, Real*, std::int32_t, std::int32_t,
                    const std::int32_t*);
template <class Real>
using StageFn = void(const Real*, Real*, std::int32_t, std::int32_t, const void*);

template <class Real>
void check_leaf_kernels() {
  using Complex = std::complex<Real>;
  constexpr int width = Precision<Real>::width;
  // Two blocks, block 0 reading behind block 1 (output order follows the
  // table; groups of lanes span the blocks), three blocks (an odd number of
  // transforms for the last group of lanes, whose spare lanes must write
  // nothing), and one block at an offset (groups within the block, strided
  // loads when the stride is not 1). Counts 11 and 13 in one block end a
  // float vector's groups with three and five transforms left, which the
  // kernels run in an overlapping narrower group and an overlapping whole
  // one.
  const std::vector<std::vector<std::int32_t>> tables = {{7, 0}, {9, 0, 4}, {5}};
  Random random;
  for (const Engine& engine : engines())
    for (const auto& idx : tables)
      for (int p : {2, 3, 4, 5, 6, 7, 8, 11, 13, 16})
        for (int sign : {-1, 1})
          for (int count : {1, 2, 3, 4, 5, 7, 9, 11, 13})
            for (int stride : {1, 3}) {
              std::ostringstream where;
              where << "leaf " << p << Precision<Real>::suffix << " " << direction_name(sign)
                    << " count " << count << " stride " << stride << " blocks " << idx.size()
                    << " [" << engine.tag << "]";
              auto leaf = build_symbol<LeafFn<Real>>("dft", engine.tag,
                                                     "ownscDft" + direction_name(sign) + "_Prime" +
                                                         std::to_string(p) +
                                                         Precision<Real>::suffix);
              ASSERT_NE(leaf, nullptr) << where.str();
              const std::size_t inputs = static_cast<std::size_t>(
                  *std::max_element(idx.begin(), idx.end()) + p * count * stride);
              const auto input = random.complexes<Real>(inputs);
              const std::size_t outputs = idx.size() * count * p;
              GuardedBuffer<Real> out(2 * outputs);
              const auto* src = reinterpret_cast<const Real*>(input.data());
              leaf(src, stride, out.data(), count, 0, idx.data());
              EXPECT_EQ(out.first_unwritten(), std::optional<std::size_t>(0)) << where.str();
              leaf(src, stride, out.data(), count, static_cast<std::int32_t>(idx.size()),
                   idx.data());
              std::vector<Complex> got;
              std::vector<LongComplex> want;
              const bool blocked = p % width == 0;
              for (std::size_t b = 0; b < idx.size(); ++b)
                for (int t = 0; t < count; ++t) {
                  std::vector<LongComplex> x(p);
                  for (int n = 0; n < p; ++n) {
                    const Complex v = input[idx[b] + (t + n * count) * stride];
                    x[n] = {v.real(), v.imag()};
                  }
                  const auto y = small_dft(x, sign);
                  const Real* run = out.data() + 2 * (b * count + t) * p;
                  for (int k = 0; k < p; ++k) {
                    got.push_back(get(run, k, blocked));
                    want.push_back(y[k]);
                  }
                }
              EXPECT_TRUE(within_bound<Real>(where.str(), got, want, p));
              EXPECT_TRUE(out.guards_intact()) << where.str();
            }
}

TEST(PrimeFactorFixedKernels, LeafKernelsComputeEveryTransformOfEveryBlockInOrder) {
  check_leaf_kernels<double>();
}

TEST(PrimeFactorFixedKernels, SingleLeafKernelsComputeEveryTransformOfEveryBlockInOrder) {
  check_leaf_kernels<float>();
}

// blocks -1 writes nothing; 0 is one block of a block-split rest written
// interleaved; 1, 2, 3 and 5 keep the layout of the rest (five blocks run a
// float rest's single-lane butterflies four blocks at a time, and one
// alone; in the 256-bit builds two blocks share the vectors of a float
// rest's four-lane groups and of a one-quad rest, and an odd count leaves
// one block alone).
template <class Real>
void check_stage_kernels() {
  using Complex = std::complex<Real>;
  constexpr int width = Precision<Real>::width;
  Random random;
  for (const Engine& engine : engines())
    for (int p : {3, 4, 5, 7, 11, 13})
      for (int sign : {-1, 1})
        for (int r : Precision<Real>::rests())
          for (int blocks : {-1, 0, 1, 2, 3, 5})
            for (bool in_place : {false, true}) {
              const bool blocked = r % width == 0;
              if (blocks == 0 && !blocked) continue;
              if (p == 4 && r % 2 == 1) continue;
              std::ostringstream where;
              where << "stage " << p << Precision<Real>::suffix << " " << direction_name(sign)
                    << " rest " << r << " blocks " << blocks << (in_place ? " in place" : "")
                    << " [" << engine.tag << "]";
              auto stage = build_symbol<StageFn<Real>>("dft", engine.tag,
                                                       "ownscDft" + direction_name(sign) +
                                                           "_Fact" + std::to_string(p) +
                                                           Precision<Real>::suffix);
              ASSERT_NE(stage, nullptr) << where.str();
              // The engine's table: butterfly 0's odd-rest entries hold
              // values that would spoil the result if they were read.
              const std::size_t per = static_cast<std::size_t>(p - 1);
              std::vector<Real> table(2 * per * (r + 1));
              for (int j = 0; j < r; ++j)
                for (int k = 1; k < p; ++k) {
                  const LongComplex w = root(j * k, p * r, -1);
                  const Complex value = j == 0 && r % 2 == 1 ? Complex{3, 5} : Complex(w);
                  if (blocked)
                    put(table.data() + 2 * width * (j / width * per + k - 1), j % width, true,
                        value);
                  else
                    put(table.data() + Precision<Real>::interleaved_slot(p, r, j, k), 0, false,
                        value);
                }
              table.resize(2 * per * r);
              const int used = blocks == 0 ? 1 : std::max(blocks, 0);
              const std::size_t elements = static_cast<std::size_t>(std::max(used, 1)) * p * r;
              const auto values = random.complexes<Real>(elements);
              GuardedBuffer<Real> src(2 * elements, {Interior::zero});
              GuardedBuffer<Real> out(2 * elements);
              GuardedBuffer<Real> twiddles(table.size(), {Interior::zero});
              twiddles.assign(table);
              for (std::size_t e = 0; e < elements; ++e) put(src.data(), e, blocked, values[e]);
              Real* dst = in_place ? src.data() : out.data();
              stage(src.data(), dst, r, blocks, twiddles.data());
              EXPECT_TRUE(src.guards_intact()) << where.str();
              EXPECT_TRUE(out.guards_intact()) << where.str();
              if (blocks < 0) {
                if (!in_place) {
                  EXPECT_EQ(out.first_unwritten(), std::optional<std::size_t>(0)) << where.str();
                }
                for (std::size_t e = 0; e < elements && in_place; ++e)
                  ASSERT_EQ(get(src.data(), e, blocked), values[e]) << where.str();
                continue;
              }
              const bool out_blocked = blocked && blocks != 0;
              std::vector<Complex> got;
              std::vector<LongComplex> want;
              for (int b = 0; b < used; ++b)
                for (int j = 0; j < r; ++j) {
                  std::vector<LongComplex> t(p);
                  for (int k = 0; k < p; ++k) {
                    const Complex v = values[static_cast<std::size_t>(b * p * r + j + k * r)];
                    const LongComplex w = root(j * k, p * r, sign);
                    t[k] = LongComplex{v.real(), v.imag()} * w;
                  }
                  const auto y = small_dft(t, sign);
                  for (int k = 0; k < p; ++k) {
                    got.push_back(
                        get(dst, static_cast<std::size_t>(b * p * r + j + k * r), out_blocked));
                    want.push_back(y[k]);
                  }
                }
              EXPECT_TRUE(within_bound<Real>(where.str(), got, want, p));
            }
}

TEST(PrimeFactorFixedKernels, StageKernelsTwiddleAndTransformEveryButterfly) {
  check_stage_kernels<double>();
}

TEST(PrimeFactorFixedKernels, SingleStageKernelsTwiddleAndTransformEveryButterfly) {
  check_stage_kernels<float>();
}

}  // namespace
}  // namespace nxr::test::pf
