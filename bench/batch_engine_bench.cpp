// The batch engine's whole-batch entries (double, sv3 code) against one
// many-transform FFTW 3 plan per shape. Inverse: the base lengths
// 1,000 × 64, 10,000 × 20 and 1,000 × 128, the split lengths 10,000 × 100,
// 100 × 1024 and 1,000 × 1000 (their twiddle passes). Forward: 1,000 × 64,
// 10,000 × 100 and 100 × 1024 (the arrays are 16-byte aligned, so the
// splits finish with the aligned tree's own passes). Adjacent and
// contiguous transforms, in and out of place. The rival of the sv3 build
// is the SSE2-only FFTW 3 (NXR_BENCH_FFTW_PREFIX;
// tools/run-bench --build 3 picks it, with the same cases as its `engine`
// group).
#include <cstdio>
#include <string>

#include "bench/batch_engine_case.h"

namespace {

struct Shape {
  int n, howmany;
  bool forward;
};
constexpr Shape shapes[] = {{64, 1000, false},   {20, 10000, false}, {128, 1000, false},
                            {100, 10000, false}, {1024, 100, false}, {1000, 1000, false},
                            {64, 1000, true},    {100, 10000, true}, {1024, 100, true}};

std::string name_of(const Shape& shape, bool adjacent, bool in_place) {
  return std::string(shape.forward ? "fwd_" : "inv_") + std::to_string(shape.howmany) + "x" +
         std::to_string(shape.n) + (adjacent ? "_adjacent" : "_contiguous") +
         (in_place ? "_in_place" : "_out_of_place");
}

}  // namespace

int main(int argc, char** argv) {
  for (const Shape& shape : shapes)
    for (bool adjacent : {true, false})
      for (bool in_place : {false, true})
        nxr::bench::register_pair<nxr::bench::BatchEngineCase>(name_of(shape, adjacent, in_place),
                                                               shape.n, shape.howmany, adjacent,
                                                               in_place, shape.forward);
  return nxr::bench::run(argc, argv);
}
