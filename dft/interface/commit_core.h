// The per-build pieces of the general fallback's commit: the commit cores
// of the eight kinds and the thread-count decision each core starts with.
// The cores are reached through their untagged dispatch stubs; tests call
// the tagged names directly.
#ifndef NXR_DFT_INTERFACE_COMMIT_CORE_H
#define NXR_DFT_INTERFACE_COMMIT_CORE_H

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

extern "C" {

// Settle the root's thread count for this commit and set path_flags bits
// 0 (one unit-stride 1-D transform: call the node kernel directly) and 1
// (one 2-D transform: call the root's 2-D routine directly). suggest is
// the root's dynamic setting: non-zero runs the suggestion chain. Always 0.
int NXR_DFT(threaded_mode_definition_s_r2c_md)(dfti_descriptor* root, int suggest);
int NXR_DFT(threaded_mode_definition_s_r2c_1d)(dfti_descriptor* root, int suggest);
int NXR_DFT(threaded_mode_definition_s_c2c_md)(dfti_descriptor* root, int suggest);
int NXR_DFT(threaded_mode_definition_s_c2c_1d)(dfti_descriptor* root, int suggest);
int NXR_DFT(threaded_mode_definition_d_r2c_md)(dfti_descriptor* root, int suggest);
int NXR_DFT(threaded_mode_definition_d_r2c_1d)(dfti_descriptor* root, int suggest);
int NXR_DFT(threaded_mode_definition_d_c2c_md)(dfti_descriptor* root, int suggest);
int NXR_DFT(threaded_mode_definition_d_c2c_1d)(dfti_descriptor* root, int suggest);

// Bind a kernel to every node of a freshly built chain, install the root's
// compute functions and scratch size, and mark everything committed.
int NXR_DFT(commit_descriptor_core_s_r2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_s_r2c_1d)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_s_c2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_s_c2c_1d)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_d_r2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_d_r2c_1d)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_d_c2c_md)(dfti_descriptor* root);
int NXR_DFT(commit_descriptor_core_d_c2c_1d)(dfti_descriptor* root);

}  // extern "C"

#endif
