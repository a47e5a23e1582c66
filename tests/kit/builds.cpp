/*
 * Looks up rows of the table of processor builds, applies the build forced through the
 * environment, and finds one build's functions by composed symbol name. A caller normally lets
 * for_each_build choose the runnable builds and then passes each tag to the symbol lookup.
 */
#include "kit/builds.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace nxr::test {

std::optional<Build> find_build(std::string_view tag) {
  for (const Build& build : all_builds)
    if (build.tag == tag) return build;
  return std::nullopt;
}

std::optional<Build> find_build(int code) {
  for (const Build& build : all_builds)
    if (build.code == code) return build;
  return std::nullopt;
}

std::optional<Build> forced_build() {
  const char* tag = std::getenv("NXR_TEST_BUILD");
  if (!tag || !*tag) return std::nullopt;
  // An unknown tag also gives nullopt, which callers cannot tell from no forced build.
  return find_build(std::string_view(tag));
}

namespace {

// libnxrcore as the test program loaded it, or loaded now through the
// program's run path when its linker dropped the unreferenced library.
void* core_library() {
  static void* handle = [] {
    // RTLD_NOLOAD only finds a copy already in the process; the second call really loads it.
    void* found = dlopen("libnxrcore.so", RTLD_NOW | RTLD_NOLOAD);
    if (!found) found = dlopen("libnxrcore.so", RTLD_NOW | RTLD_GLOBAL);
    return found;
  }();
  return handle;
}

}  // namespace

bool can_run(const Build& build) { return nxr::builds::processor_runs(build.code); }

std::string cannot_run_reason(const Build& build) {
  if (can_run(build)) return "";
  return "build " + std::string(build.tag) + " needs " + std::string(build.extensions) +
         ", which this processor does not offer";
}

void for_each_build(const std::function<void(const Build&)>& fn) {
  const std::optional<Build> forced = forced_build();
  for (const Build& build : all_builds) {
    // The forced build still has to pass can_run, so fn may not be called at all.
    if (forced && forced->tag != build.tag) continue;
    if (!can_run(build)) {
      std::printf("[  SKIP    ] %s\n", cannot_run_reason(build).c_str());
      continue;
    }
    fn(build);
  }
}

std::string build_symbol_name(std::string_view domain, std::string_view tag, std::string_view name) {
  return "nxr_" + std::string(domain) + "_" + std::string(tag) + "_" + std::string(name);
}

void* find_build_symbol(std::string_view domain, std::string_view tag, std::string_view name) {
  const std::string symbol = build_symbol_name(domain, tag, name);
  // The global scope is searched second, so fixture libraries loaded with RTLD_GLOBAL are found
  // too.
  if (void* library = core_library())
    if (void* address = dlsym(library, symbol.c_str())) return address;
  return dlsym(RTLD_DEFAULT, symbol.c_str());
}

}  // namespace nxr::test
