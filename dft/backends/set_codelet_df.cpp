// Binds the double-precision forward real codelet of a node's length into the node's slot.
#include "dft/backends/pow2_codelets.h"

extern "C" NXR_EXPORT int NXR_DFT(set_codelet_df)(dfti_descriptor* node) {
  using namespace NXR_BUILD_NS::pow2_codelets;
  node->spec_path = 0;
  static const node_kernel_fn by_length[] = {NXR_DFT(xd_f2_1df),  NXR_DFT(xd_f4_1df),
                                             NXR_DFT(xd_f8_1df),  NXR_DFT(xd_f16_1df),
                                             NXR_DFT(xd_f32_1df), NXR_DFT(xd_f64_1df)};
  install(&node->kernel_d_forward, of_length(node->length, by_length));
  return 0;
}
