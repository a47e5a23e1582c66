// Prints the processor-type code that automatic detection decides for the
// processor this program runs on, and the build the dispatch stubs map it
// to, as "cpu type <code> build <tag>". The qemu runs compare the tag with
// the build each emulated processor model should get.
#include <cstdio>

#include "service/service.h"

namespace {

const char* build_of(int code) {
  switch (code) {
    case 0: return "def";
    case 2: return "sv";
    case 3: return "sv3";
    case 4: return "avx";
    case 5: return "avx2";
    case 6: return "avx512_vor";
    case 7: return "avx512";
    default: return "none";
  }
}

}  // namespace

int main() {
  const int code = nxr_serv_cpu_detect();
  std::printf("cpu type %d build %s\n", code, build_of(code));
  return 0;
}
