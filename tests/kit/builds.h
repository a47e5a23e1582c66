// The seven processor builds of libnxrcore, as tests see them: which build a
// PER_BUILD run forces, whether this machine can run a build, and the
// address of one build's copy of a per-build function, so that a single
// process can call every build's copy directly.
#ifndef NXR_TESTS_KIT_BUILDS_H
#define NXR_TESTS_KIT_BUILDS_H

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/build_traits.h"

namespace nxr::test {

// A row of the table of builds: tag, processor-type code and the traits
// (vector_bits, fused_multiply_add, ...).
using Build = nxr::builds::row;

inline constexpr std::span<const Build> all_builds = nxr::builds::all;

std::optional<Build> find_build(std::string_view tag);
std::optional<Build> find_build(int code);

// The build a PER_BUILD run forces (NXR_TEST_BUILD), if any.
std::optional<Build> forced_build();

// Whether this processor (and operating system) runs the build's
// instructions; why not, when it does not.
bool can_run(const Build& build);
std::string cannot_run_reason(const Build& build);

// Calls fn for every build the machine can run (all of them when a run
// forces none, only the forced one otherwise); a build it cannot run is
// announced on stdout and left out.
void for_each_build(const std::function<void(const Build&)>& fn);

// Address of "nxr_<domain>_<tag>_<name>" in the loaded libnxrcore, or
// nullptr when it has no such name.
void* find_build_symbol(std::string_view domain, std::string_view tag, std::string_view name);

template <class Function>
Function* build_symbol(std::string_view domain, std::string_view tag, std::string_view name) {
  return reinterpret_cast<Function*>(find_build_symbol(domain, tag, name));
}

// "nxr_<domain>_<tag>_<name>"
std::string build_symbol_name(std::string_view domain, std::string_view tag, std::string_view name);

}  // namespace nxr::test

#endif
