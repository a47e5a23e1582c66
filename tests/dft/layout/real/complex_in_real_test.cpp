// Gathers and scatters of complex values kept in real arrays, in the builds
// that carry them (and absent from the others), against their element
// definitions: one table of lengths and sequence counts around the tile and
// block sizes, contiguous values and adjacent sequences as real backends
// pass them, odd strides and distances and odd real origins that start
// values at odd reals, negative strides and distances, padded work rows.
// Moves are bit for bit over random bytes.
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

enum class Direction { gather, scatter };

struct UserLayout {
  int64_t stride;
  int64_t distance;
};

const std::vector<int64_t> lengths = {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 32, 33, 40};
const std::vector<int64_t> sequence_counts = {1, 2, 3, 4, 5, 7, 8, 9, 16, 17};

// (n, m, work, ld, user, stride, dist); stride and dist count reals.
using packed_fn = void(int64_t, int64_t, void*, int64_t, void*, int64_t, int64_t);

struct PackedFamily {
  const char* name;
  Direction direction;
  int real_size;
};

void PrintTo(const PackedFamily& family, std::ostream* out) { *out << family.name; }

constexpr PackedFamily packed_families[] = {{"gather_s_c", Direction::gather, 4},
                                            {"scatter_s_c", Direction::scatter, 4},
                                            {"gather_d_z", Direction::gather, 8},
                                            {"scatter_d_z", Direction::scatter, 8}};

bool carries_packed_routines(std::string_view tag) {
  return tag == "avx2" || tag == "avx512_vor" || tag == "avx512";
}

// Layouts in reals that give every value its own two reals: contiguous
// values (stride 2) and adjacent sequences (distance 2) as real backends
// pass them, and odd strides and distances that start values at odd reals.
std::vector<UserLayout> packed_layouts(int64_t n, int64_t m) {
  std::vector<UserLayout> layouts = {{2 * m, 2},     {2 * m + 3, 2},     {-(2 * m + 2), 2},
                                     {2, 2 * n},     {2, 3 * n},         {3, 3 * n + 1},
                                     {-2, 2 * n + 4}, {2, -(2 * n + 2)}, {4, 4 * n + 3}};
  if (m == 1) layouts.push_back({5, 0});
  return layouts;
}

class PackedLayout : public ::testing::TestWithParam<PackedFamily> {};

TEST_P(PackedLayout, MatchesDefinitionOverPathTable) {
  const PackedFamily family = GetParam();
  const int e = family.real_size;
  Random random;
  SCOPED_TRACE(random.describe());
  for_each_build([&](const Build& build) {
    auto routine = build_symbol<packed_fn>("dft", build.tag, family.name);
    if (!carries_packed_routines(build.tag)) {
      EXPECT_EQ(routine, nullptr) << build.tag << " should not carry " << family.name;
      return;
    }
    ASSERT_NE(routine, nullptr) << build.tag;
    // User origins on a value boundary, one real past it (odd real starts),
    // and off the 16- and 32-byte boundaries; work origins likewise.
    const int shifts[4][2] = {{0, 0}, {e, 2 * e}, {32 - e, 8}, {3 * e, 4 * e}};
    int turn = 0;
    for (int64_t n : lengths)
      for (int64_t m : sequence_counts)
        for (const UserLayout& user : packed_layouts(n, m)) {
          const int* shift = shifts[turn % 4];
          const int64_t ld = n + (turn % 4 == 1 ? 3 : 0);
          ++turn;
          std::ostringstream name;
          name << family.name << " build " << build.tag << " n " << n << " m " << m << " stride "
               << user.stride << " dist " << user.distance << " ld " << ld << " shifts "
               << shift[0] << "/" << shift[1];
          SCOPED_TRACE(name.str());
          const auto [user_low, user_high] = offset_range(n, m, user.stride, user.distance);
          const auto [work_low, work_high] = offset_range(n, m, 1, ld);
          Arena values(user_low, user_high + 1, e, shift[0], random);
          Arena work(work_low, work_high, 2 * e, shift[1], random);
          for (int64_t j = 0; j < m; ++j)
            for (int64_t i = 0; i < n; ++i) {
              const int64_t p = i * user.stride + j * user.distance;
              if (family.direction == Direction::gather)
                std::memcpy(work.expected_at(j * ld + i), values.at(p), 2 * e);
              else
                std::memcpy(values.expected_at(p), work.at(j * ld + i), 2 * e);
            }
          routine(n, m, work.origin(), ld, values.origin(), user.stride, user.distance);
          ASSERT_TRUE(values.matches()) << "user array";
          ASSERT_TRUE(work.matches()) << "work block";
        }
    for (auto [n, m] : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-4, 2}, {2, -1}}) {
      SCOPED_TRACE(std::string(family.name) + " build " + std::string(build.tag) + " n " +
                   std::to_string(n) + " m " + std::to_string(m));
      Arena values(0, 32, e, 0, random);
      Arena work(0, 32, 2 * e, 0, random);
      routine(n, m, work.origin(), 4, values.origin(), 2, 8);
      EXPECT_TRUE(values.matches());
      EXPECT_TRUE(work.matches());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Families, PackedLayout, ::testing::ValuesIn(packed_families),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nxr::test
