// Prints the processor-type code that automatic detection decides for the
// processor this program runs on, and the build the dispatch stubs map it
// to, as "cpu type <code> build <tag>". The qemu runs compare the tag with
// the build each emulated processor model should get.
#include <cstdio>

#include "common/build_traits.h"
#include "service/service.h"

namespace {

const char* build_of(int code) {
  const nxr::builds::row* build = nxr::builds::find(code);
  return build ? build->tag.data() : "none";
}

}  // namespace

int main() {
  const int code = nxr_serv_cpu_detect();
  std::printf("cpu type %d build %s\n", code, build_of(code));
  return 0;
}
