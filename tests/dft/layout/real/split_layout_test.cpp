// Split-complex gathers, scatters and scaling of every build against their
// element definitions: one table of lengths and sequence counts around the
// tile and block sizes, user layouts with adjacent and separate sequences,
// odd and negative strides and distances, padded work rows and shifted
// origins (the real and imaginary arrays apart). Moves are bit for bit over
// random bytes; the scaling must equal the scalar product of every real
// with the factor, bit for bit.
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

enum class Direction { gather, scatter };

struct UserLayout {
  int64_t stride;
  int64_t distance;
};

const std::vector<int64_t> lengths = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 32, 33, 40};
const std::vector<int64_t> sequence_counts = {1, 2, 3, 4, 5, 7, 8, 9, 16, 17};

// ---- Split complex -------------------------------------------------------

// (n, m, work re, work im, ld, user re, user im, stride, dist); the work
// arrays come first in both directions.
using split_fn = void(int64_t, int64_t, void*, void*, int64_t, void*, void*, int64_t, int64_t);

struct SplitFamily {
  const char* name;
  Direction direction;
  int real_size;
};

void PrintTo(const SplitFamily& family, std::ostream* out) { *out << family.name; }

constexpr SplitFamily split_families[] = {{"gather_ss_ss", Direction::gather, 4},
                                          {"scatter_ss_ss", Direction::scatter, 4},
                                          {"gather_dd_dd", Direction::gather, 8},
                                          {"scatter_dd_dd", Direction::scatter, 8}};

std::vector<UserLayout> split_layouts(int64_t n, int64_t m) {
  std::vector<UserLayout> layouts = {{m, 1},     {m + 3, 1},         {-(m + 1), 1}, {1, n},
                                     {3, 3 * n + 2}, {-2, 2 * n + 1}, {1, -(n + 4)}};
  if (m == 1) layouts.push_back({7, 0});
  return layouts;
}

class SplitLayout : public ::testing::TestWithParam<SplitFamily> {};

TEST_P(SplitLayout, MatchesDefinitionOverPathTable) {
  const SplitFamily family = GetParam();
  const int e = family.real_size;
  Random random;
  SCOPED_TRACE(random.describe());
  for_each_build([&](const Build& build) {
    auto routine = build_symbol<split_fn>("dft", build.tag, family.name);
    ASSERT_NE(routine, nullptr) << build.tag;
    // Origins of (user re, user im, work re, work im): the two parts of a
    // side rarely share an alignment.
    const int shifts[4][4] = {{0, 0, 0, 0}, {e, 3 * e, 32 - e, 0}, {32 - e, 0, e, 2 * e},
                              {e / 2, e, 3 * e / 2, e / 2}};
    int turn = 0;
    for (int64_t n : lengths)
      for (int64_t m : sequence_counts)
        for (const UserLayout& user : split_layouts(n, m)) {
          const int* shift = shifts[turn % 4];
          const int64_t ld = n + (turn % 4 == 1 ? 2 : turn % 4 == 2 ? 5 : 0);
          ++turn;
          std::ostringstream name;
          name << family.name << " build " << build.tag << " n " << n << " m " << m << " stride "
               << user.stride << " dist " << user.distance << " ld " << ld << " shifts "
               << shift[0] << "/" << shift[1] << "/" << shift[2] << "/" << shift[3];
          SCOPED_TRACE(name.str());
          const auto [user_low, user_high] = offset_range(n, m, user.stride, user.distance);
          const auto [work_low, work_high] = offset_range(n, m, 1, ld);
          Arena user_re(user_low, user_high, e, shift[0], random);
          Arena user_im(user_low, user_high, e, shift[1], random);
          Arena work_re(work_low, work_high, e, shift[2], random);
          Arena work_im(work_low, work_high, e, shift[3], random);
          for (int64_t j = 0; j < m; ++j)
            for (int64_t i = 0; i < n; ++i) {
              const int64_t u = i * user.stride + j * user.distance;
              const int64_t w = j * ld + i;
              if (family.direction == Direction::gather) {
                std::memcpy(work_re.expected_at(w), user_re.at(u), e);
                std::memcpy(work_im.expected_at(w), user_im.at(u), e);
              } else {
                std::memcpy(user_re.expected_at(u), work_re.at(w), e);
                std::memcpy(user_im.expected_at(u), work_im.at(w), e);
              }
            }
          routine(n, m, work_re.origin(), work_im.origin(), ld, user_re.origin(),
                  user_im.origin(), user.stride, user.distance);
          ASSERT_TRUE(user_re.matches()) << "user real parts";
          ASSERT_TRUE(user_im.matches()) << "user imaginary parts";
          ASSERT_TRUE(work_re.matches()) << "work real parts";
          ASSERT_TRUE(work_im.matches()) << "work imaginary parts";
        }
    for (auto [n, m] : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-4, 2}, {2, -1}}) {
      SCOPED_TRACE(std::string(family.name) + " build " + std::string(build.tag) + " n " +
                   std::to_string(n) + " m " + std::to_string(m));
      Arena areas[4] = {{0, 32, e, 0, random}, {0, 32, e, 0, random}, {0, 32, e, 0, random},
                        {0, 32, e, 0, random}};
      routine(n, m, areas[0].origin(), areas[1].origin(), 4, areas[2].origin(), areas[3].origin(),
              1, 4);
      for (const Arena& area : areas) EXPECT_TRUE(area.matches());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Families, SplitLayout, ::testing::ValuesIn(split_families),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Split scaling -------------------------------------------------------

template <class Real> using split_scale_fn = void(int64_t, Real*, Real*, Real);

template <class Real> Real scale_test_value(Random& random, int64_t position) {
  using limits = std::numeric_limits<Real>;
  const Real specials[] = {Real(0), -Real(0), limits::infinity(), -limits::infinity(),
                           limits::quiet_NaN(), limits::denorm_min(), limits::max(), Real(1)};
  if (position % 5 == 2) return specials[random.below(std::size(specials))];
  return static_cast<Real>(random.uniform() * 4.0);
}

template <class Real> void run_split_scale(const char* routine_name) {
  Random random;
  SCOPED_TRACE(random.describe());
  const int e = sizeof(Real);
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const std::vector<Real> factors = {Real(1),    Real(0), -Real(0), Real(0.75), Real(-3),
                                     Real(0.1), nan,     std::numeric_limits<Real>::infinity()};
  // Around the peel to the imaginary part's 32-byte boundary, the sixteen-
  // value main loop and the groups of four.
  const std::vector<int64_t> sizes = {0,  -3, 1,  3,  4,  5,  15, 16, 17, 19, 20,
                                      23, 24, 31, 32, 35, 36, 47, 48, 63, 64, 100};
  // (real part, imaginary part) origins: aligned, peels of every length,
  // and an imaginary part off its element size.
  const std::pair<int, int> shifts[] = {{0, 0}, {e, e}, {0, 32 - e}, {12, 4}, {4, 28},
                                        {e / 2, 0}, {0, e / 2}, {16, 8}};
  for_each_build([&](const Build& build) {
    auto routine = build_symbol<split_scale_fn<Real>>("dft", build.tag, routine_name);
    ASSERT_NE(routine, nullptr) << build.tag;
    for (int64_t n : sizes)
      for (auto [shift_re, shift_im] : shifts)
        for (Real factor : factors) {
          std::ostringstream name;
          name << routine_name << " build " << build.tag << " n " << n << " shifts " << shift_re
               << "/" << shift_im << " factor " << factor;
          SCOPED_TRACE(name.str());
          const int64_t last = std::max<int64_t>(n, 1);
          Arena re(-1, last, e, shift_re, random);
          Arena im(-1, last, e, shift_im, random);
          for (int64_t k = -1; k <= last; ++k) {
            re.set<Real>(k, scale_test_value<Real>(random, k));
            im.set<Real>(k, scale_test_value<Real>(random, k + 1));
          }
          re.expect_unchanged();
          im.expect_unchanged();
          std::vector<std::pair<Arena*, int64_t>> both_nan;
          for (int64_t k = 0; k < n; ++k)
            for (Arena* part : {&re, &im}) {
              const Real value = part->value<Real>(k);
              const Real product = value * factor;
              std::memcpy(part->expected_at(k), &product, sizeof product);
              // Two NaNs: which payload survives depends on operand order.
              if (std::isnan(value) && std::isnan(factor)) both_nan.push_back({part, k});
            }
          routine(n, static_cast<Real*>(re.origin()), static_cast<Real*>(im.origin()), factor);
          for (auto [part, k] : both_nan)
            if (std::isnan(part->template value<Real>(k)))
              std::memcpy(part->expected_at(k), part->at(k), sizeof(Real));
          ASSERT_TRUE(re.matches()) << "real parts";
          ASSERT_TRUE(im.matches()) << "imaginary parts";
        }
  });
}

TEST(SplitScale, SingleEqualsScalarProductBitForBit) { run_split_scale<float>("scal_ss"); }
TEST(SplitScale, DoubleEqualsScalarProductBitForBit) { run_split_scale<double>("scal_dd"); }

}  // namespace
}  // namespace nxr::test
