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
  return find_build(std::string_view(tag));
}

namespace {

// Instruction-set extensions each build is compiled for (its compiler flags
// in cmake/NxrBuilds.cmake); __builtin_cpu_supports also checks that the
// operating system saves the wider registers.
bool supports_build(std::string_view tag) {
  __builtin_cpu_init();
  const bool sse2 = __builtin_cpu_supports("sse2");
  const bool ssse3 = sse2 && __builtin_cpu_supports("ssse3");
  const bool sse42 = ssse3 && __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
  const bool avx = sse42 && __builtin_cpu_supports("avx");
  const bool avx2 = avx && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                    __builtin_cpu_supports("lzcnt") && __builtin_cpu_supports("f16c");
  const bool avx512_vor = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd");
  const bool avx512 = avx512_vor && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  if (tag == "def") return sse2;
  if (tag == "sv") return ssse3;
  if (tag == "sv3") return sse42;
  if (tag == "avx") return avx;
  if (tag == "avx2") return avx2;
  if (tag == "avx512_vor") return avx512_vor;
  if (tag == "avx512") return avx512;
  return false;
}

const char* required_extensions(std::string_view tag) {
  if (tag == "def") return "SSE2";
  if (tag == "sv") return "SSSE3";
  if (tag == "sv3") return "SSE4.2 and POPCNT";
  if (tag == "avx") return "AVX";
  if (tag == "avx2") return "AVX2, FMA, BMI1/2, LZCNT and F16C";
  if (tag == "avx512_vor") return "AVX-512 F and CD";
  if (tag == "avx512") return "AVX-512 F, CD, BW, DQ and VL";
  return "an unknown build";
}

// libnxrcore as the test program loaded it, or loaded now through the
// program's run path when its linker dropped the unreferenced library.
void* core_library() {
  static void* handle = [] {
    void* found = dlopen("libnxrcore.so", RTLD_NOW | RTLD_NOLOAD);
    if (!found) found = dlopen("libnxrcore.so", RTLD_NOW | RTLD_GLOBAL);
    return found;
  }();
  return handle;
}

}  // namespace

bool can_run(const Build& build) { return supports_build(build.tag); }

std::string cannot_run_reason(const Build& build) {
  if (can_run(build)) return "";
  return "build " + std::string(build.tag) + " needs " + required_extensions(build.tag) +
         ", which this processor does not offer";
}

void for_each_build(const std::function<void(const Build&)>& fn) {
  const std::optional<Build> forced = forced_build();
  for (const Build& build : all_builds) {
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
  if (void* library = core_library())
    if (void* address = dlsym(library, symbol.c_str())) return address;
  return dlsym(RTLD_DEFAULT, symbol.c_str());
}

}  // namespace nxr::test
