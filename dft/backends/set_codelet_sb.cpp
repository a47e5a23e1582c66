// Binds the single-precision backward real codelet of a node's length into the node's slot.
#include "dft/backends/pow2_codelets.h"

extern "C" NXR_EXPORT int NXR_DFT(set_codelet_sb)(dfti_descriptor* node) {
  using namespace NXR_BUILD_NS::pow2_codelets;
  node->spec_path = 0;
  node->perm_rows = perm_input(node);
  static const node_kernel_fn by_length[] = {NXR_DFT(xs_f2_1db),  NXR_DFT(xs_f4_1db),
                                             NXR_DFT(xs_f8_1db),  NXR_DFT(xs_f16_1db),
                                             NXR_DFT(xs_f32_1db), NXR_DFT(xs_f64_1db)};
  install(&node->kernel_s_backward, of_length(node->length, by_length));
  return 0;
}
