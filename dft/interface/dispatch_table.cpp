// This build's table of the functions the untagged dispatch stubs reach.
#include "dft/interface/build_interface.h"
#include "dft/interface/dispatch_targets.h"

extern "C" {

// Gathers the addresses of one build's functions into a single constant table that the untagged
// stubs read. NXR_DFT puts this build's tag into each name, so compiling the same source once per
// build gives each build a table of its own. The prototypes come first because the initialiser
// needs its names declared; the creators, the verbose line and the version text have no prototype
// here and rely on the included headers. The table holds only function addresses, which are
// constants, so it is ready before any start-up code runs.
int NXR_DFT(commit_descriptor_core_s_r2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_s_r2c_1d)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_s_c2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_s_c2c_1d)(dfti_descriptor* root);
// These share one prototype with the s cores above, so only the position in the table keeps an s
// core out of a d slot.
int NXR_DFT(commit_descriptor_core_d_r2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_d_r2c_1d)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_d_c2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_d_c2c_1d)(dfti_descriptor* root);
// In-place form: one data pointer serves as input and output, matching dfti_driver_fn.
int NXR_DFT(xzforward)(dfti_descriptor* d, void* data, long count, void* scratch);
// Out-of-place form: the input is const and the result goes to out. The twelve _out drivers all
// have this shape, dfti_driver_out_fn.
int NXR_DFT(xzforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch);
int NXR_DFT(xzbackward)(dfti_descriptor* d, void* data, long count, void* scratch);
int NXR_DFT(xzbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch);
int NXR_DFT(xzdbackward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch);
int NXR_DFT(xzdbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                             void* scratch);
int NXR_DFT(xcforward)(dfti_descriptor* d, void* data, long count, void* scratch);
int NXR_DFT(xcforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch);
int NXR_DFT(xcbackward)(dfti_descriptor* d, void* data, long count, void* scratch);
int NXR_DFT(xcbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch);
int NXR_DFT(xcsbackward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch);
int NXR_DFT(xcsbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                             void* scratch);
int NXR_DFT(xsforward)(dfti_descriptor* d, void* data, long count, void* scratch);
int NXR_DFT(xsforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch);
int NXR_DFT(xsbackward)(dfti_descriptor* d, void* data, long count, void* scratch);
int NXR_DFT(xsbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch);
int NXR_DFT(xscforward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch);
int NXR_DFT(xscforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch);
int NXR_DFT(xdforward)(dfti_descriptor* d, void* data, long count, void* scratch);
int NXR_DFT(xdforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch);
int NXR_DFT(xdbackward)(dfti_descriptor* d, void* data, long count, void* scratch);
int NXR_DFT(xdbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch);
int NXR_DFT(xdzforward)(dfti_descriptor* d, void* in, void* out, long count, void* scratch);
int NXR_DFT(xdzforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch);

// The initialiser is positional, so its order must follow the members of dfti_dispatch_targets:
// creators, cores, in-place drivers, then the _out drivers. Many neighbours share a type; swapping
// xzforward and xzbackward, for example, would compile and send forward calls to the backward
// driver. A name left off the end would leave a null slot. The extern declaration in
// dispatch_targets.h is needed as well: without it a const at namespace scope is local to its own
// file, and the stubs could not link to the table.
const dfti_dispatch_targets NXR_DFT(dispatch_targets) = {
    NXR_DFT(dfti_verbose),
    NXR_DFT(dfti_get_version_string),
    NXR_DFT(dfti_create_srmd),
    NXR_DFT(dfti_create_scmd),
    NXR_DFT(dfti_create_drmd),
    NXR_DFT(dfti_create_dcmd),
    NXR_DFT(dfti_create_sr1d),
    NXR_DFT(dfti_create_sc1d),
    NXR_DFT(dfti_create_dr1d),
    NXR_DFT(dfti_create_dc1d),
    NXR_DFT(dfti_create_node),
    NXR_DFT(commit_descriptor_core_s_r2c_md),
    NXR_DFT(commit_descriptor_core_s_r2c_1d),
    NXR_DFT(commit_descriptor_core_s_c2c_md),
    NXR_DFT(commit_descriptor_core_s_c2c_1d),
    NXR_DFT(commit_descriptor_core_d_r2c_md),
    NXR_DFT(commit_descriptor_core_d_r2c_1d),
    NXR_DFT(commit_descriptor_core_d_c2c_md),
    NXR_DFT(commit_descriptor_core_d_c2c_1d),
    NXR_DFT(xzforward),
    NXR_DFT(xzbackward),
    NXR_DFT(xzdbackward),
    NXR_DFT(xcforward),
    NXR_DFT(xcbackward),
    NXR_DFT(xcsbackward),
    NXR_DFT(xsforward),
    NXR_DFT(xsbackward),
    NXR_DFT(xscforward),
    NXR_DFT(xdforward),
    NXR_DFT(xdbackward),
    NXR_DFT(xdzforward),
    NXR_DFT(xzforward_out),
    NXR_DFT(xzbackward_out),
    NXR_DFT(xzdbackward_out),
    NXR_DFT(xcforward_out),
    NXR_DFT(xcbackward_out),
    NXR_DFT(xcsbackward_out),
    NXR_DFT(xsforward_out),
    NXR_DFT(xsbackward_out),
    NXR_DFT(xscforward_out),
    NXR_DFT(xdforward_out),
    NXR_DFT(xdbackward_out),
    NXR_DFT(xdzforward_out),
};

}  // extern "C"
