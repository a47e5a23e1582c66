// Processor builds: the table, the build a PER_BUILD run forces, and calling
// every build's copy of a per-build function in one process. The per-build
// fixture library of the instruction-set check supplies the copies
// (nxr_isafix_<tag>_scale computes y = a*x + y).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>

#include "kit/builds.h"
#include "kit/subprocess.h"

namespace nxr::test {
namespace {

TEST(Builds, TableOfTagsAndCodes) {
  const std::pair<const char*, int> expected[] = {{"def", 0}, {"sv", 2},         {"sv3", 3},
                                                  {"avx", 4}, {"avx2", 5},       {"avx512_vor", 6},
                                                  {"avx512", 7}};
  ASSERT_EQ(all_builds.size(), std::size(expected));
  for (std::size_t i = 0; i < all_builds.size(); ++i) {
    EXPECT_EQ(all_builds[i].tag, expected[i].first);
    EXPECT_EQ(all_builds[i].code, expected[i].second);
    EXPECT_EQ(find_build(expected[i].second)->tag, expected[i].first);
  }
  EXPECT_FALSE(find_build(1).has_value());
  EXPECT_FALSE(find_build("avx3").has_value());
  EXPECT_EQ(build_symbol_name("dft", "avx2", "dfti_create_dc1d"), "nxr_dft_avx2_dfti_create_dc1d");
}

TEST(Builds, MachineSupportIsConsistent) {
  EXPECT_TRUE(can_run(*find_build("def")));
  for (const Build& build : all_builds)
    EXPECT_EQ(can_run(build), cannot_run_reason(build).empty()) << build.tag;
  // Each build's instruction set contains the previous one's.
  for (std::size_t i = 1; i < all_builds.size(); ++i)
    if (can_run(all_builds[i])) {
      EXPECT_TRUE(can_run(all_builds[i - 1])) << all_builds[i].tag;
    }
}

TEST(Builds, EveryRunnableBuildsCopyIsCalledDirectly) {
  // The linker drops the fixture library (nothing refers to it by name), so
  // load it into the global scope, where build_symbol looks after libnxrcore.
  ASSERT_NE(dlopen("libnxr_isa_fixture.so", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
  using Scale = void(float*, const float*, float, int);
  std::set<std::string_view> visited;
  for_each_build([&](const Build& build) {
    Scale* scale = build_symbol<Scale>("isafix", build.tag, "scale");
    ASSERT_NE(scale, nullptr) << build_symbol_name("isafix", build.tag, "scale");
    float y[5] = {1, 2, 3, 4, 5};
    const float x[5] = {1, 1, 2, 2, 3};
    scale(y, x, 2.0f, 5);
    EXPECT_EQ(y[4], 11.0f) << build.tag;
    visited.insert(build.tag);
  });
  if (!forced_build()) {
    std::size_t runnable = 0;
    for (const Build& build : all_builds) runnable += can_run(build) ? 1 : 0;
    EXPECT_EQ(visited.size(), runnable);
  }
  EXPECT_EQ(find_build_symbol("isafix", "avx2", "no_such_function"), nullptr);
}

TEST(KitChild, ChildSeesForcedBuild) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  ASSERT_TRUE(forced_build().has_value());
  std::printf("forced=%s\n", std::string(forced_build()->tag).c_str());
  std::size_t calls = 0;
  for_each_build([&](const Build& build) {
    ++calls;
    EXPECT_EQ(build.tag, forced_build()->tag);
  });
  EXPECT_EQ(calls, 1u);
}

TEST(Builds, PerBuildRunForcesOneBuild) {
  const ProcessResult result =
      run_child_test("KitChild.ChildSeesForcedBuild", {.set = {{"NXR_TEST_BUILD", "sv3"}}});
  ASSERT_TRUE(child_passed(result, "KitChild.ChildSeesForcedBuild"));
  EXPECT_NE(result.out.find("forced=sv3"), std::string::npos);
}

}  // namespace
}  // namespace nxr::test
