// The double-complex small-radix codelets: straight-line transforms of one
// contiguous vector of 2 to 64 points, reached only through the two tables
// of a build, slot k holding the codelet of length k + 2. Each codelet is a
// node kernel that reads its direction's scale from the node and nothing
// else, reads its whole input before its first store and returns 0. The
// builds with 512-bit vectors carry no codelet and no table.
#ifndef NXR_DFT_CODELETS_ZSMALLRADIX_H
#define NXR_DFT_CODELETS_ZSMALLRADIX_H

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/interface/descriptor.h"

#if !defined(NXR_BUILD_IS_avx512) && !defined(NXR_BUILD_IS_avx512_vor)
#define NXR_HAS_ZSMALLRADIX 1

inline constexpr int zsmallradix_slots = 63;

extern "C" {
NXR_EXPORT extern const node_kernel_fn NXR_DFT(zsmallradix_forward)[zsmallradix_slots];
NXR_EXPORT extern const node_kernel_fn NXR_DFT(zsmallradix_inverse)[zsmallradix_slots];
}
#endif

#endif
