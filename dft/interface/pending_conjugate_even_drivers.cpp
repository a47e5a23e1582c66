// Conjugate-even real drivers whose own code belongs to later work. Until
// then each answers "not implemented" and touches nothing; the code that
// brings a real driver removes its stand-in here.
#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

extern "C" {

int NXR_DFT(xzdbackward)(dfti_descriptor*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}
int NXR_DFT(xzdbackward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(xcsbackward)(dfti_descriptor*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}
int NXR_DFT(xcsbackward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(xscforward)(dfti_descriptor*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}
int NXR_DFT(xscforward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(xdzforward)(dfti_descriptor*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}
int NXR_DFT(xdzforward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

}  // extern "C"
