// A smoke run: tests/qemu/run_models.sh sets NXR_TEST_SMOKE when it runs a
// program under user-mode emulation, where every instruction costs tens of
// times its native time and the run is there to show that automatic
// detection picks the right build and that each path runs on the emulated
// processor. Tests whose own work (an O(n^2) oracle, repeated draws) is most
// of such a run may then take a cheaper way to the same library calls and
// the same checks; the native runs keep their full form.
#ifndef NXR_TESTS_KIT_SMOKE_RUN_H
#define NXR_TESTS_KIT_SMOKE_RUN_H

#include <cstdlib>

namespace nxr::test {

inline bool smoke_run() {
  const char* value = std::getenv("NXR_TEST_SMOKE");
  return value != nullptr && value[0] != '\0' && value[0] != '0';
}

}  // namespace nxr::test

#endif
