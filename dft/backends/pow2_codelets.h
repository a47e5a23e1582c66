// The power-of-two codelets of the 128-bit builds, bound into a node's
// kernel slots at commit: real codelets of 2 to 64 points in single (xs_)
// and double (xd_) precision, and single-complex codelets of 2 and 4 points
// (xc_). Each is a node kernel (input, output, node, unused): it reads its
// whole input before its first store, so input and output may overlap;
// reads of the node are the packed format, the PERM-input flag and the
// placement (real backward), and its direction's node scale; it returns 0.
#ifndef NXR_DFT_BACKENDS_POW2_CODELETS_H
#define NXR_DFT_BACKENDS_POW2_CODELETS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/interface/descriptor.h"
#include "dft/primitives/element_access.h"

#if NXR_BUILD_VECTOR_BITS == 128
#define NXR_POW2_CODELET_PAIR(prefix, n)                                              \
  NXR_EXPORT int NXR_DFT(prefix##_f##n##_1df)(void*, void*, dfti_descriptor*, void*); \
  NXR_EXPORT int NXR_DFT(prefix##_f##n##_1db)(void*, void*, dfti_descriptor*, void*);

extern "C" {
NXR_POW2_CODELET_PAIR(xs, 2)
NXR_POW2_CODELET_PAIR(xs, 4)
NXR_POW2_CODELET_PAIR(xs, 8)
NXR_POW2_CODELET_PAIR(xs, 16)
NXR_POW2_CODELET_PAIR(xs, 32)
NXR_POW2_CODELET_PAIR(xs, 64)
NXR_POW2_CODELET_PAIR(xd, 2)
NXR_POW2_CODELET_PAIR(xd, 4)
NXR_POW2_CODELET_PAIR(xd, 8)
NXR_POW2_CODELET_PAIR(xd, 16)
NXR_POW2_CODELET_PAIR(xd, 32)
NXR_POW2_CODELET_PAIR(xd, 64)
NXR_POW2_CODELET_PAIR(xc, 2)
NXR_POW2_CODELET_PAIR(xc, 4)

#undef NXR_POW2_CODELET_PAIR

// The installers: each stores the codelet of the node's length in its slot
// (real: 2 to 64 points; complex: 2 and 4), leaving the slot as it was for
// any other length, and marks the node as served by no general kernel; the
// backward real ones also set the node's PERM-input flag. They return 0.
NXR_EXPORT int NXR_DFT(set_codelet_sf)(dfti_descriptor* node);
NXR_EXPORT int NXR_DFT(set_codelet_sb)(dfti_descriptor* node);
NXR_EXPORT int NXR_DFT(set_codelet_df)(dfti_descriptor* node);
NXR_EXPORT int NXR_DFT(set_codelet_db)(dfti_descriptor* node);
NXR_EXPORT int NXR_DFT(set_codelet_cf)(dfti_descriptor* node);
NXR_EXPORT int NXR_DFT(set_codelet_cb)(dfti_descriptor* node);
}

namespace NXR_BUILD_NS::pow2_codelets {

// The codelet of length n among those of 2, 4, ..., 2^count points, or
// null.
template <int count>
node_kernel_fn of_length(int64_t n, const node_kernel_fn (&by_length)[count]) {
  for (int k = 0; k < count; ++k)
    if (n == int64_t(2) << k) return by_length[k];
  return nullptr;
}

// A slot keeps what it held when the length has no codelet.
inline void install(node_kernel_fn* slot, node_kernel_fn codelet) {
  if (codelet) *slot = codelet;
}

// Out of place, a real transform of several dimensions in CCS or CCE hands
// the first node's backward kernel (and the second's, for the real-valued
// columns) its rows in PERM order.
inline int32_t perm_input(const dfti_descriptor* node) {
  return node->placement != DFTI_VAL_INPLACE && node->committed_rank > 1 &&
                 (node->packed_format == DFTI_VAL_CCS_FORMAT ||
                  node->packed_format == DFTI_VAL_CCE_FORMAT)
             ? 1
             : 0;
}

}  // namespace NXR_BUILD_NS::pow2_codelets
#endif

#endif
