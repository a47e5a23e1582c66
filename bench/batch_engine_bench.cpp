// The batch engine's whole-batch entries (double inverse, sv3 code) against
// one many-transform FFTW 3 plan per shape: the base lengths 1,000 × 64,
// 10,000 × 20 and 1,000 × 128, the split lengths 10,000 × 100, 100 × 1024
// and 1,000 × 1000 (their twiddle passes), adjacent and contiguous
// transforms, in and out of place. The
// rival of the sv3 build is the SSE2-only FFTW 3 (NXR_BENCH_FFTW_PREFIX;
// tools/run-bench --build 3 picks it, with the same cases as its `engine`
// group).
#include <cstdio>
#include <string>

#include "bench/batch_engine_case.h"

namespace {

struct Shape {
  int n, howmany;
};
constexpr Shape shapes[] = {{64, 1000},   {20, 10000}, {128, 1000},
                            {100, 10000}, {1024, 100}, {1000, 1000}};

std::string name_of(const Shape& shape, bool adjacent, bool in_place) {
  return "inv_" + std::to_string(shape.howmany) + "x" + std::to_string(shape.n) +
         (adjacent ? "_adjacent" : "_contiguous") + (in_place ? "_in_place" : "_out_of_place");
}

}  // namespace

int main(int argc, char** argv) {
  for (const Shape& shape : shapes)
    for (bool adjacent : {true, false})
      for (bool in_place : {false, true})
        nxr::bench::register_pair<nxr::bench::BatchEngineCase>(name_of(shape, adjacent, in_place),
                                                               shape.n, shape.howmany, adjacent,
                                                               in_place);
  return nxr::bench::run(argc, argv);
}
