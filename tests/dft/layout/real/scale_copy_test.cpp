// Strided scaling and copies of every build against their definition. The
// scales must equal the scalar product of each real with the factor bit for
// bit (one rounding, never a fused or reassociated form), for every factor
// including 1, 0, NaN and infinity, over lengths around the alignment peel,
// the sixteen-wide main loop and the four-wide tail; the copies must move
// every element bit for bit in any increment pair, copy nothing for a zero
// increment, and leave every other byte as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/random_data.h"
#include "dft/layout/real/arena.h"

namespace nxr::test {
namespace {

// (&n, &factor, x, &increment) and (&n, x, &increment x, y, &increment y).
using scale_fn = void(const int64_t*, const void*, void*, const int64_t*);
using copy_fn = void(const int64_t*, const void*, const int64_t*, void*, const int64_t*);

struct ScaleFamily {
  const char* name;
  bool is_double;
  int reals_per_element;
};

constexpr ScaleFamily scale_families[] = {
    {"dft_sscal", false, 1}, {"dft_dscal", true, 1}, {"dft_csscal", false, 2}, {"dft_zdscal", true, 2}};

void PrintTo(const ScaleFamily& family, std::ostream* out) { *out << family.name; }

// Reals that stress the product: signed zeros, infinities, NaNs with
// payloads, subnormals and the largest finite values, among random ones.
template <class Real> Real test_value(Random& random, int64_t position) {
  using limits = std::numeric_limits<Real>;
  const Real specials[] = {Real(0),         -Real(0),          limits::infinity(),
                           -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN(),
                           limits::denorm_min(), -limits::max(),    limits::max(),
                           Real(1)};
  if (position % 7 == 3) return specials[random.below(std::size(specials))];
  return static_cast<Real>(random.uniform() * 8.0);
}

template <class Real>
void check_scale(const ScaleFamily& family, scale_fn* routine, std::string_view build, int64_t n,
                 int64_t increment, int shift, Real factor, Random& random) {
  std::ostringstream name;
  name << family.name << " build " << build << " n " << n << " increment " << increment
       << " shift " << shift << " factor " << factor;
  SCOPED_TRACE(name.str());
  const int parts = family.reals_per_element;
  const int64_t elements = std::max<int64_t>(n, 1);
  const auto [low, high] = offset_range(elements, 1, increment * parts, 0);
  Arena x(low - 1, high + parts, sizeof(Real), shift, random);
  for (int64_t offset = low - 1; offset <= high + parts; ++offset)
    x.set<Real>(offset, test_value<Real>(random, offset));
  x.expect_unchanged();
  std::vector<int64_t> both_nan;
  for (int64_t i = 0; i < n; ++i)
    for (int part = 0; part < parts; ++part) {
      const int64_t offset = i * increment * parts + part;
      const Real value = x.value<Real>(offset);
      const Real product = value * factor;
      std::memcpy(x.expected_at(offset), &product, sizeof product);
      // Which NaN's payload survives a product of two NaNs depends on the
      // operand order, which the definition leaves open.
      if (std::isnan(value) && std::isnan(factor)) both_nan.push_back(offset);
    }
  const int64_t length = n;
  routine(&length, &factor, x.origin(), &increment);
  for (int64_t offset : both_nan)
    if (std::isnan(x.value<Real>(offset))) std::memcpy(x.expected_at(offset), x.at(offset), sizeof(Real));
  ASSERT_TRUE(x.matches());
}

class StridedScale : public ::testing::TestWithParam<ScaleFamily> {};

template <class Real> void run_scale_table(const ScaleFamily& family) {
  Random random;
  SCOPED_TRACE(random.describe());
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real infinity = std::numeric_limits<Real>::infinity();
  const std::vector<Real> factors = {Real(1), Real(0), -Real(0), Real(0.5), Real(-2.5),
                                     Real(1.0 / 3.0), nan, infinity};
  const std::vector<int64_t> lengths = {0,  -1, 1,  2,  3,  4,  5,  7,  8,  15, 16, 17, 19, 20,
                                        22, 23, 24, 31, 32, 33, 39, 40, 47, 48, 63, 64, 100};
  const int e = sizeof(Real);
  // 4 bytes past a 32-byte boundary is the longest peel of the single
  // scale; a shift of half an element leaves the vector unaligned.
  const std::vector<int> shifts = {0, e, 2 * e, 32 - e, 4, 28, e / 2};
  for_each_build([&](const Build& build) {
    auto routine = build_symbol<scale_fn>("dft", build.tag, family.name);
    ASSERT_NE(routine, nullptr) << build.tag;
    for (int64_t n : lengths)
      for (int64_t increment : {1, 2, 3, -1, -2})
        for (int shift : shifts)
          for (Real factor : factors) {
            check_scale<Real>(family, routine, build.tag, n, increment, shift, factor, random);
            if (::testing::Test::HasFatalFailure()) return;
          }
  });
}

TEST_P(StridedScale, EqualsScalarProductBitForBit) {
  if (GetParam().is_double)
    run_scale_table<double>(GetParam());
  else
    run_scale_table<float>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Families, StridedScale, ::testing::ValuesIn(scale_families),
                         [](const auto& info) { return std::string(info.param.name); });

struct CopyFamily {
  const char* name;
  int element_size;
};

constexpr CopyFamily copy_families[] = {{"dft_dcopy", 8}, {"dft_ccopy", 8}, {"dft_zcopy", 16}};

void PrintTo(const CopyFamily& family, std::ostream* out) { *out << family.name; }

class StridedCopy : public ::testing::TestWithParam<CopyFamily> {};

TEST_P(StridedCopy, MovesEveryElementBitForBit) {
  const CopyFamily family = GetParam();
  const int e = family.element_size;
  Random random;
  SCOPED_TRACE(random.describe());
  // Around the thresholds of both contiguous sides (12, 18, 35).
  const std::vector<int64_t> lengths = {0,  -2, 1,  2,  3,  4,  11, 12, 13, 17,
                                        18, 19, 20, 34, 35, 36, 37, 50};
  const std::pair<int64_t, int64_t> increments[] = {{1, 1},  {1, 2},  {1, -1}, {2, 1},
                                                    {-1, 1}, {-3, 1}, {3, 2},  {-2, -3},
                                                    {2, -1}, {0, 1},  {1, 0},  {0, 0}};
  // Origins on and off the element size and the 16- and 32-byte boundaries.
  const std::pair<int, int> shifts[] = {{0, 0}, {e, e}, {8, 24}, {24, 8}, {4, 0}, {0, 4}};
  for_each_build([&](const Build& build) {
    auto routine = build_symbol<copy_fn>("dft", build.tag, family.name);
    ASSERT_NE(routine, nullptr) << build.tag;
    for (int64_t n : lengths)
      for (auto [inc_x, inc_y] : increments)
        for (auto [shift_x, shift_y] : shifts) {
          std::ostringstream name;
          name << family.name << " build " << build.tag << " n " << n << " increments " << inc_x
               << "/" << inc_y << " shifts " << shift_x << "/" << shift_y;
          SCOPED_TRACE(name.str());
          const int64_t elements = std::max<int64_t>(n, 1);
          const auto [x_low, x_high] = offset_range(elements, 1, inc_x, 0);
          const auto [y_low, y_high] = offset_range(elements, 1, inc_y, 0);
          Arena x(x_low, x_high, e, shift_x, random);
          Arena y(y_low, y_high, e, shift_y, random);
          if (inc_x != 0 && inc_y != 0)
            for (int64_t i = 0; i < n; ++i) std::memcpy(y.expected_at(i * inc_y), x.at(i * inc_x), e);
          const int64_t length = n;
          routine(&length, x.origin(), &inc_x, y.origin(), &inc_y);
          ASSERT_TRUE(x.matches()) << "source";
          ASSERT_TRUE(y.matches()) << "destination";
        }
  });
}

INSTANTIATE_TEST_SUITE_P(Families, StridedCopy, ::testing::ValuesIn(copy_families),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nxr::test
