// The general fallback's backend records of one build. They keep no state
// of their own: the chain, specs and kernels hang off the descriptor and go
// with its uncommit, so there is nothing to detach.
#include "dft/interface/backend_records.h"
#include "dft/interface/fallback.h"

namespace {

template <int (*commit_kind)(dfti_descriptor*)>
int commit_through(const bkd_record*, dfti_descriptor* descriptor) {
  return commit_kind(descriptor);
}

}  // namespace

extern "C" {

const bkd_record NXR_DFT(legacy_sr1d) = {commit_through<nxr_dft_commit_node_s_r2c_1d_omp>, nullptr};
const bkd_record NXR_DFT(legacy_srmd) = {commit_through<nxr_dft_commit_node_s_r2c_md_omp>, nullptr};
const bkd_record NXR_DFT(legacy_sc1d) = {commit_through<nxr_dft_commit_node_s_c2c_1d_omp>, nullptr};
const bkd_record NXR_DFT(legacy_scmd) = {commit_through<nxr_dft_commit_node_s_c2c_md_omp>, nullptr};
const bkd_record NXR_DFT(legacy_dr1d) = {commit_through<nxr_dft_commit_node_d_r2c_1d_omp>, nullptr};
const bkd_record NXR_DFT(legacy_drmd) = {commit_through<nxr_dft_commit_node_d_r2c_md_omp>, nullptr};
const bkd_record NXR_DFT(legacy_dc1d) = {commit_through<nxr_dft_commit_node_d_c2c_1d_omp>, nullptr};
const bkd_record NXR_DFT(legacy_dcmd) = {commit_through<nxr_dft_commit_node_d_c2c_md_omp>, nullptr};

}  // extern "C"
