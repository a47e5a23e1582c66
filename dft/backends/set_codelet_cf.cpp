// Binds the single-precision forward complex codelet of a node's length into the node's slot.
#include "dft/backends/pow2_codelets.h"

extern "C" NXR_EXPORT int NXR_DFT(set_codelet_cf)(dfti_descriptor* node) {
  using namespace NXR_BUILD_NS::pow2_codelets;
  node->spec_path = 0;
  static const node_kernel_fn by_length[] = {NXR_DFT(xc_f2_1df), NXR_DFT(xc_f4_1df)};
  install(&node->kernel_c_forward, of_length(node->length, by_length));
  return 0;
}
