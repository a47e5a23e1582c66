// A per-build fixture for the instruction-set check: vectorisable loops and a
// standard-library template that every build instantiates, compiled and
// localised by the same recipe as libnxrcore. The check must find each
// build's copy inside its own instruction set.
#include <cstddef>
#include <vector>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace {
double weighted_sum(const double* x, const double* w, std::size_t n) {
  std::vector<double> products(x, x + n);
  for (std::size_t i = 0; i < n; ++i) products[i] *= w[i];
  double sum = 0;
  for (double p : products) sum += p;
  return sum;
}
}  // namespace
}  // namespace NXR_BUILD_NS

extern "C" double NXR_TAGGED(isafix, weighted_sum)(const double* x, const double* w,
                                                   std::size_t n) {
  return NXR_BUILD_NS::weighted_sum(x, w, n);
}

extern "C" void NXR_TAGGED(isafix, scale)(float* y, const float* x, float a, int n) {
  // Fused explicitly: only builds with FMA may turn this into one instruction.
  for (int i = 0; i < n; ++i) y[i] = __builtin_fmaf(a, x[i], y[i]);
}
