// The general fallback of every descriptor kind: its backend records, the
// untagged commit functions that build the per-dimension node chain and
// hand it to the kind's commit core, and the per-build pieces the cores
// share (thread decision, primitive-layer adaptors and spec builders).
#ifndef NXR_DFT_INTERFACE_FALLBACK_H
#define NXR_DFT_INTERFACE_FALLBACK_H

#include "dft/interface/descriptor.h"

extern "C" {

// Build the node chain of a committed descriptor and run the kind's commit
// core on it through its dispatch stub. 0 committed; otherwise the status
// of the first step that failed (the fallback never declines).
int nxr_dft_commit_node_s_r2c_md_omp(dfti_descriptor* root);
int nxr_dft_commit_node_s_r2c_1d_omp(dfti_descriptor* root);
int nxr_dft_commit_node_s_c2c_md_omp(dfti_descriptor* root);
int nxr_dft_commit_node_s_c2c_1d_omp(dfti_descriptor* root);
int nxr_dft_commit_node_d_r2c_md_omp(dfti_descriptor* root);
int nxr_dft_commit_node_d_r2c_1d_omp(dfti_descriptor* root);
int nxr_dft_commit_node_d_c2c_md_omp(dfti_descriptor* root);
int nxr_dft_commit_node_d_c2c_1d_omp(dfti_descriptor* root);

}  // extern "C"

#endif
