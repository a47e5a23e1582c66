// Gathers and scatters of interleaved complex sequences against the
// element-by-element definition, over lengths and group sizes around every
// tile width of every build, adjacent, contiguous and general layouts with
// positive and negative strides and distances, padded work rows and every
// alignment class of the element. Copies must be bit for bit, padding and
// everything outside the mapped positions untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "dft/layout/layout_check.h"

namespace nxr::test {
namespace {

using layout_check::ComplexArea;
using layout_check::offset_range;
using std::int64_t;

using GatherFn = void(int64_t, int64_t, void*, int64_t, const void*, int64_t, int64_t);
using ScatterFn = void(int64_t, int64_t, const void*, int64_t, void*, int64_t, int64_t);

struct Shape {
  int64_t n, m, stride, dist, ld;
};

// Layouts of one (n, m): adjacent sequences (distance 1), contiguous
// sequences (stride 1) and general ones, each also backwards.
std::vector<Shape> shapes() {
  std::vector<Shape> result;
  // 129: sixteen float sequences of it are a grid past the 512-bit builds'
  // bound for 256-bit tiles.
  const int64_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 31, 33, 129};
  const int64_t groups[] = {1, 2, 3, 4, 5, 6, 8, 9, 12, 16, 17};
  for (const int64_t n : lengths)
    for (const int64_t m : groups) {
      const std::pair<int64_t, int64_t> layouts[] = {
          {m, 1},          {m + 5, 1},      {-(m + 2), 1}, {1, n},           {1, n + 3},
          {1, -(n + 1)},   {3, 3 * n + 2},  {-2, 2 * n + 1}, {2 * m, 2},     {2, -(2 * n + 1)}};
      for (const auto& [stride, dist] : layouts)
        for (const int64_t ld : {n, n + 3}) result.push_back({n, m, stride, dist, ld});
      if (m == 1) {
        result.push_back({n, 1, 1, 0, 0});
        result.push_back({n, 1, -3, 0, 0});
      }
    }
  return result;
}

bool distinct_positions(const Shape& s) {
  std::vector<int64_t> offsets;
  for (int64_t j = 0; j < s.m; ++j)
    for (int64_t i = 0; i < s.n; ++i) offsets.push_back(i * s.stride + j * s.dist);
  std::sort(offsets.begin(), offsets.end());
  return std::adjacent_find(offsets.begin(), offsets.end()) == offsets.end();
}

std::string describe(const char* routine, const Shape& s, int64_t shift, std::string_view tag) {
  std::ostringstream text;
  text << routine << " n " << s.n << " m " << s.m << " stride " << s.stride << " dist " << s.dist
       << " ld " << s.ld << " shift " << shift << " build " << tag;
  return text.str();
}

template <class S>
void check_gather(GatherFn* gather, const char* name, std::string_view tag, Random& random) {
  for (const Shape& s : shapes())
    for (const int64_t shift : {0, 1}) {
      SCOPED_TRACE(describe(name, s, shift, tag));
      const auto [lowest, highest] = offset_range(s.n, s.stride, s.m, s.dist);
      ComplexArea<S> user(lowest, highest, shift, Interior::zero);
      user.randomise(random);
      const int64_t rows = s.ld == 0 ? s.n : (s.m - 1) * s.ld + s.n;
      ComplexArea<S> work(0, rows - 1, 1 - shift, Interior::never_written);
      const std::vector<unsigned char> user_before = user.bytes();
      // Expected work: the marker everywhere but at the mapped elements.
      ComplexArea<S> expected(0, rows - 1, 1 - shift, Interior::never_written);
      for (int64_t j = 0; j < s.m; ++j)
        for (int64_t i = 0; i < s.n; ++i)
          layout_check::copy_element(expected.element(j * s.ld + i),
                                     user.element(i * s.stride + j * s.dist));
      gather(s.n, s.m, work.base(), s.ld, user.base(), s.stride, s.dist);
      ASSERT_EQ(work.bytes(), expected.bytes());
      ASSERT_TRUE(work.buffer().guards_intact());
      ASSERT_EQ(user.bytes(), user_before);
      ASSERT_TRUE(user.buffer().guards_intact());
    }
}

template <class S>
void check_scatter(ScatterFn* scatter, const char* name, std::string_view tag, Random& random) {
  for (const Shape& s : shapes())
    for (const int64_t shift : {0, 1}) {
      // A scatter needs its own position for every element.
      if (!distinct_positions(s)) continue;
      SCOPED_TRACE(describe(name, s, shift, tag));
      const auto [lowest, highest] = offset_range(s.n, s.stride, s.m, s.dist);
      const int64_t rows = s.ld == 0 ? s.n : (s.m - 1) * s.ld + s.n;
      ComplexArea<S> work(0, rows - 1, 1 - shift, Interior::zero);
      work.randomise(random);
      ComplexArea<S> user(lowest, highest, shift, Interior::zero);
      user.randomise(random);
      ComplexArea<S> expected(lowest, highest, shift, Interior::zero);
      expected.buffer().assign(user.buffer().span());
      for (int64_t j = 0; j < s.m; ++j)
        for (int64_t i = 0; i < s.n; ++i)
          layout_check::copy_element(expected.element(i * s.stride + j * s.dist),
                                     work.element(j * s.ld + i));
      const std::vector<unsigned char> work_before = work.bytes();
      scatter(s.n, s.m, work.base(), s.ld, user.base(), s.stride, s.dist);
      ASSERT_EQ(user.bytes(), expected.bytes());
      ASSERT_TRUE(user.buffer().guards_intact());
      ASSERT_EQ(work.bytes(), work_before);
    }
}

TEST(ComplexGather, MatchesDefinitionInEveryLayout) {
  Random random;
  for_each_build([&](const Build& build) {
    auto* gather_z = build_symbol<GatherFn>("dft", build.tag, "gather_z_z");
    auto* gather_c = build_symbol<GatherFn>("dft", build.tag, "gather_c_c");
    ASSERT_NE(gather_z, nullptr);
    ASSERT_NE(gather_c, nullptr);
    check_gather<double>(gather_z, "gather_z_z", build.tag, random);
    check_gather<float>(gather_c, "gather_c_c", build.tag, random);
  });
}

TEST(ComplexScatter, MatchesDefinitionInEveryLayout) {
  Random random;
  for_each_build([&](const Build& build) {
    auto* scatter_z = build_symbol<ScatterFn>("dft", build.tag, "scatter_z_z");
    auto* scatter_c = build_symbol<ScatterFn>("dft", build.tag, "scatter_c_c");
    ASSERT_NE(scatter_z, nullptr);
    ASSERT_NE(scatter_c, nullptr);
    check_scatter<double>(scatter_z, "scatter_z_z", build.tag, random);
    check_scatter<float>(scatter_c, "scatter_c_c", build.tag, random);
  });
}

// Empty and negative sizes read and write nothing, whatever the pointers.
TEST(ComplexGather, EmptySizesTouchNothing) {
  for_each_build([&](const Build& build) {
    for (const char* name : {"gather_z_z", "gather_c_c"}) {
      auto* gather = build_symbol<GatherFn>("dft", build.tag, name);
      ASSERT_NE(gather, nullptr);
      for (const auto& [n, m] : {std::pair<int64_t, int64_t>{0, 4}, {4, 0}, {-1, 4}, {4, -3}})
        gather(n, m, nullptr, 4, nullptr, 1, 1);
    }
    for (const char* name : {"scatter_z_z", "scatter_c_c"}) {
      auto* scatter = build_symbol<ScatterFn>("dft", build.tag, name);
      ASSERT_NE(scatter, nullptr);
      for (const auto& [n, m] : {std::pair<int64_t, int64_t>{0, 4}, {4, 0}, {-1, 4}, {4, -3}})
        scatter(n, m, nullptr, 4, nullptr, 1, 1);
    }
  });
}

}  // namespace
}  // namespace nxr::test
