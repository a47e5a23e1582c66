// The argument tables run in one build at a time (the one a PER_BUILD run
// forces, or every build this machine runs when called by hand) and call
// that build's exported copy of each routine by name.
#ifndef NXR_TESTS_BADARGS_BUILD_UNDER_TEST_H
#define NXR_TESTS_BADARGS_BUILD_UNDER_TEST_H

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kit/builds.h"

namespace nxr::test::badargs {

// nxr_<domain>_<tag>_<name> of the build, or nullptr with a test failure.
template <class Function>
Function* routine(const Build& build, std::string_view domain, std::string_view name) {
  Function* found = build_symbol<Function>(domain, build.tag, name);
  EXPECT_NE(found, nullptr) << build_symbol_name(domain, build.tag, name) << " is not exported";
  return found;
}

// "<routine> [<build>]: <case>", the line that names a failing row.
inline std::string row_name(const Build& build, std::string_view name, std::string_view what) {
  return std::string(name) + " [" + std::string(build.tag) + "]: " + std::string(what);
}

}  // namespace nxr::test::badargs

#endif
