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

#if NXR_BUILD_VECTOR_BITS == 128
#define NXR_POW2_CODELET_PAIR(prefix, n)                                                  \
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
}

#undef NXR_POW2_CODELET_PAIR
#endif

#endif
