// The two-stride routines of one build that the untagged dispatch stubs of
// the matrix copy reach, as one table per build
// (nxr_trans_<tag>_dispatch_targets).
#ifndef NXR_TRANS_DISPATCH_TARGETS_H
#define NXR_TRANS_DISPATCH_TARGETS_H

#include "common/build_traits.h"
#include "trans/trans.h"

extern "C" {

struct trans_dispatch_targets {
  nxr_somatcopy2_fn* somatcopy2;
  nxr_domatcopy2_fn* domatcopy2;
  nxr_comatcopy2_fn* comatcopy2;
  nxr_zomatcopy2_fn* zomatcopy2;
};

#define NXR_DECLARE_TARGETS(tag, code) extern const trans_dispatch_targets nxr_trans_##tag##_dispatch_targets;
NXR_FOR_EACH_BUILD(NXR_DECLARE_TARGETS)
#undef NXR_DECLARE_TARGETS

}  // extern "C"

#endif
