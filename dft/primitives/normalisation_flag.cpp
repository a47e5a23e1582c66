// Which kvq_norm_flag, if any, does a descriptor's pair of scales mean? The
// comparisons are exact: a flag is only chosen when the transform spec object's own factor
// (computed the same way, 1.0 / N or 1.0 / sqrt(N)) would give bit for bit
// the scale the user set, so handing the scaling to the transform object changes no
// result. The tests run in a fixed order and the first match wins, which
// matters only for N = 1, where every factor is 1.0.
#include "dft/primitives/normalisation_flag.h"

#include <cmath>
#include <cstdint>

#include "dft/interface/descriptor.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

bool found(int flag, int* flag_out) {
  if (flag_out != nullptr) *flag_out = flag;
  return true;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvq_can_scale)(const dfti_descriptor* descriptor, int* flag_out) {
  if (descriptor == nullptr) return 0;
  const double forward = descriptor->forward_scale;
  const double backward = descriptor->backward_scale;
  if (forward == 1.0 && backward == 1.0) return found(kvq_no_scaling, flag_out);
  // Without a length no factor can be compared.
  if (descriptor->lengths.count < 1 || descriptor->lengths.items == nullptr) return 0;
  const double n = static_cast<double>(static_cast<uint64_t>(descriptor->lengths.items[0].n));
  const double reciprocal = 1.0 / n;
  if (forward == reciprocal && backward == 1.0) return found(kvq_scale_forward, flag_out);
  if (forward == 1.0 && backward == reciprocal) return found(kvq_scale_inverse, flag_out);
  const double root = 1.0 / std::sqrt(n);
  if (forward == root && backward == forward) return found(kvq_scale_both, flag_out);
  return 0;
}

}  // extern "C"
