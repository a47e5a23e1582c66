// Commit cores of the general fallback whose own code belongs to later
// work. Until then each answers "not implemented" and touches nothing; the
// code that brings a real core removes its stand-in here.
#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

extern "C" {

int NXR_DFT(commit_descriptor_core_d_r2c_md)(dfti_descriptor*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(commit_descriptor_core_d_r2c_1d)(dfti_descriptor*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(commit_descriptor_core_d_c2c_md)(dfti_descriptor*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(commit_descriptor_core_d_c2c_1d)(dfti_descriptor*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

}  // extern "C"
