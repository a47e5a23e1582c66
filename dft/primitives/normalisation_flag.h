// The normalisation flag that expresses a descriptor's forward and backward
// scales, for backends that hand the scaling to a primitive spec.
// Exported per build as nxr_dft_<tag>_kvq_can_scale.
#ifndef NXR_DFT_PRIMITIVES_NORMALISATION_FLAG_H
#define NXR_DFT_PRIMITIVES_NORMALISATION_FLAG_H

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

struct dfti_descriptor;

// 1 and *flag_out (when not NULL) = 8, 1, 2 or 4 when the scales are
// (1, 1), (1/N, 1), (1, 1/N) or (1/sqrt N, 1/sqrt N), N the first length;
// 0 and nothing written for any other pair.
NXR_EXPORT int NXR_DFT(kvq_can_scale)(const dfti_descriptor* descriptor, int* flag_out);

}  // extern "C"

#endif
