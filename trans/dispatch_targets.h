// The two-stride routines of one build that the untagged dispatch stubs of
// the matrix copy reach, as one table per build
// (nxr_trans_<tag>_dispatch_targets).
#ifndef NXR_TRANS_DISPATCH_TARGETS_H
#define NXR_TRANS_DISPATCH_TARGETS_H

#include "trans/trans.h"

extern "C" {

struct trans_dispatch_targets {
  nxr_somatcopy2_fn* somatcopy2;
  nxr_domatcopy2_fn* domatcopy2;
  nxr_comatcopy2_fn* comatcopy2;
  nxr_zomatcopy2_fn* zomatcopy2;
};

extern const trans_dispatch_targets nxr_trans_def_dispatch_targets;
extern const trans_dispatch_targets nxr_trans_sv_dispatch_targets;
extern const trans_dispatch_targets nxr_trans_sv3_dispatch_targets;
extern const trans_dispatch_targets nxr_trans_avx_dispatch_targets;
extern const trans_dispatch_targets nxr_trans_avx2_dispatch_targets;
extern const trans_dispatch_targets nxr_trans_avx512_vor_dispatch_targets;
extern const trans_dispatch_targets nxr_trans_avx512_dispatch_targets;

}  // extern "C"

#endif
