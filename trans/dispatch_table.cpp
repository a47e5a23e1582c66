// This build's table of the routines the untagged dispatch stubs reach.
#include "trans/dispatch_targets.h"

extern "C" {

const trans_dispatch_targets NXR_TRANS(dispatch_targets) = {
    NXR_TRANS(nxr_somatcopy2_seq),
    NXR_TRANS(nxr_domatcopy2_seq),
    NXR_TRANS(nxr_comatcopy2_seq),
    NXR_TRANS(nxr_zomatcopy2_seq),
};

}  // extern "C"
