// Strided real gathers and scatters of every build against their element
// definition, over one table of lengths and counts around every path switch
// (short rows, the 12/16/18/57 thresholds, tile multiples of 4 and 8, more
// sequences than elements), user layouts with adjacent and separate
// sequences, positive, odd and negative strides and distances, padded work
// rows, and shifted (down to not element-aligned) origins. Copies are bit
// for bit, so the data is random bytes, NaN patterns included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/random_data.h"
#include "dft/layout/real/arena.h"

namespace nxr::test {
namespace {

// Gather: (n, count, destination, destination distance, source, source
// stride, source distance); scatter: (n, count, source, source distance,
// destination, destination stride, destination distance).
using move_fn = void(int64_t, int64_t, void*, int64_t, void*, int64_t, int64_t);

enum class Direction { gather, scatter };

struct Family {
  const char* name;
  Direction direction;
  int element_size;
};

constexpr Family families[] = {{"gather_s_s", Direction::gather, 4},
                               {"gather_d_d", Direction::gather, 8},
                               {"scatter_s_s", Direction::scatter, 4},
                               {"scatter_d_d", Direction::scatter, 8}};

// Parameter names in test listings.
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

struct UserLayout {
  int64_t stride;
  int64_t distance;
};

struct Case {
  int64_t n, count;
  UserLayout user;
  int64_t work_distance;
  int user_shift, work_shift;  // bytes from a 64-byte boundary
};

std::string describe(const Family& family, std::string_view build, const Case& c) {
  std::ostringstream text;
  text << family.name << " build " << build << " n " << c.n << " count " << c.count << " stride "
       << c.user.stride << " distance " << c.user.distance << " work distance "
       << c.work_distance << " shifts " << c.user_shift << "/" << c.work_shift;
  return text.str();
}

// Runs one case and compares both sides with the definition.
void check_case(const Family& family, move_fn* routine, std::string_view build, const Case& c,
                Random& random) {
  SCOPED_TRACE(describe(family, build, c));
  const int e = family.element_size;
  const auto [user_low, user_high] = offset_range(c.n, c.count, c.user.stride, c.user.distance);
  const auto [work_low, work_high] = offset_range(c.n, c.count, 1, c.work_distance);
  Arena user(user_low, user_high, e, c.user_shift, random);
  Arena work(work_low, work_high, e, c.work_shift, random);
  for (int64_t i = 0; i < c.count; ++i)
    for (int64_t j = 0; j < c.n; ++j) {
      const int64_t user_offset = i * c.user.distance + j * c.user.stride;
      const int64_t work_offset = i * c.work_distance + j;
      if (family.direction == Direction::gather)
        std::memcpy(work.expected_at(work_offset), user.at(user_offset), e);
      else
        std::memcpy(user.expected_at(user_offset), work.at(work_offset), e);
    }
  if (family.direction == Direction::gather)
    routine(c.n, c.count, work.origin(), c.work_distance, user.origin(), c.user.stride,
            c.user.distance);
  else
    routine(c.n, c.count, work.origin(), c.work_distance, user.origin(), c.user.stride,
            c.user.distance);
  ASSERT_TRUE(user.matches()) << "user side";
  ASSERT_TRUE(work.matches()) << "work side";
}

// User layouts that give every (i, j) its own position: adjacent sequences
// (distance 1) with dense, gapped and negative strides, and separate
// sequences with unit, odd and negative strides and distances.
std::vector<UserLayout> user_layouts(int64_t n, int64_t count) {
  std::vector<UserLayout> layouts = {{count, 1},
                                     {count + 3, 1},
                                     {-(count + 1), 1},
                                     {1, n},
                                     {3, 3 * n + 1},
                                     {-2, 2 * n + 5},
                                     {1, -(n + 2)}};
  if (count == 1) layouts.push_back({5, 0});
  return layouts;
}

const std::vector<int64_t> lengths = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 15, 16,
                                      17, 18, 19, 24, 31, 32, 33, 56, 57, 58, 64, 65, 73};
const std::vector<int64_t> counts = {1, 2, 3, 4, 5, 7, 8, 9, 12, 16};

class RealGatherScatter : public ::testing::TestWithParam<Family> {};

TEST_P(RealGatherScatter, MatchesDefinitionOverPathTable) {
  const Family family = GetParam();
  Random random;
  SCOPED_TRACE(random.describe());
  for_each_build([&](const Build& build) {
    auto routine = build_symbol<move_fn>("dft", build.tag, family.name);
    ASSERT_NE(routine, nullptr) << build.tag;
    const int e = family.element_size;
    // Padded rows and origins off the element size, the 16- and the 32-byte
    // boundary, taken in turn so that each layout meets each of them.
    const int shifts[4][2] = {{0, 0}, {e, 3 * e}, {32 - e, e}, {e / 2, e / 2 + e}};
    int turn = 0;
    for (int64_t n : lengths)
      for (int64_t count : counts)
        for (const UserLayout& layout : user_layouts(n, count)) {
          const int* shift = shifts[turn % 4];
          const int64_t pad = (turn % 4 == 1) ? 3 : (turn % 4 == 3 ? 1 : 0);
          ++turn;
          const int64_t work_distance = count == 1 ? 0 : n + pad;
          check_case(family, routine, build.tag, {n, count, layout, work_distance, shift[0], shift[1]},
                     random);
          if (::testing::Test::HasFatalFailure()) return;
        }
  });
}

// Zero strides and distances that make positions coincide leave the value
// of the highest index; a count or length of 0 or below touches nothing.
TEST_P(RealGatherScatter, CoincidingPositionsAndEmptyCalls) {
  const Family family = GetParam();
  Random random;
  SCOPED_TRACE(random.describe());
  for_each_build([&](const Build& build) {
    auto routine = build_symbol<move_fn>("dft", build.tag, family.name);
    ASSERT_NE(routine, nullptr) << build.tag;
    std::vector<Case> cases;
    for (int64_t n : {3, 8, 16, 20, 64})
      for (int64_t count : {2, 4, 8, 9}) {
        if (family.direction == Direction::gather) {
          // Every sequence into the same work row.
          cases.push_back({n, count, {count, 1}, 0, 0, 0});
          cases.push_back({n, count, {2, 2 * n}, 0, 0, 0});
        } else {
          // Every element of a sequence onto one position, and every
          // sequence onto the same positions.
          cases.push_back({n, count, {0, 1}, n, 0, 0});
          cases.push_back({n, count, {0, 3}, n, 0, 0});
          cases.push_back({n, count, {1, 0}, n, 0, 0});
          cases.push_back({n, count, {-3, 0}, n + 1, 0, 0});
        }
      }
    for (const Case& c : cases) {
      check_case(family, routine, build.tag, c, random);
      if (::testing::Test::HasFatalFailure()) return;
    }
    for (auto [n, count] : {std::pair<int64_t, int64_t>{0, 4}, {4, 0}, {-1, 4}, {4, -8}}) {
      SCOPED_TRACE(std::string(family.name) + " build " + std::string(build.tag) + " n " +
                   std::to_string(n) + " count " + std::to_string(count));
      Arena user(0, 64, family.element_size, 0, random);
      Arena work(0, 64, family.element_size, 0, random);
      routine(n, count, work.origin(), 4, user.origin(), 1, 4);
      EXPECT_TRUE(user.matches());
      EXPECT_TRUE(work.matches());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Families, RealGatherScatter, ::testing::ValuesIn(families),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nxr::test
