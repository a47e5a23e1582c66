// Runs a test program forced to one processor build, or tells CTest to skip
// it when this processor cannot run that build: a forced build is obeyed by
// the library without question (it is a debugging setting), so on a machine
// without, say, AVX-512 the program would die of an illegal instruction
// instead of reporting that its build was not testable here.
//
//   nxr_build_gate <tag> <program> [arguments...]
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "common/build_traits.h"

namespace {

// CTest's SKIP_RETURN_CODE of the gated entries.
constexpr int skipped = 77;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: nxr_build_gate <tag> <program> [arguments...]\n");
    return 2;
  }
  const std::string_view tag = argv[1];
  const nxr::builds::row* build = nullptr;
  for (const nxr::builds::row& row : nxr::builds::all)
    if (row.tag == tag) build = &row;
  if (!build) {
    std::fprintf(stderr, "nxr_build_gate: no processor build named %s\n", argv[1]);
    return 2;
  }
  if (!nxr::builds::processor_runs(build->code)) {
    std::printf("skipped: build %s needs %.*s, which this processor does not offer\n", argv[1],
                static_cast<int>(build->extensions.size()), build->extensions.data());
    return skipped;
  }
  std::fflush(stdout);
  execv(argv[2], argv + 2);
  std::perror("nxr_build_gate: exec");
  return 2;
}
