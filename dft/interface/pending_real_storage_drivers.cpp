// Real-storage (packed format) drivers whose own code belongs to later
// work. Until then each answers "not implemented" and touches nothing; the
// code that brings a real driver removes its stand-in here.
#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

extern "C" {

int NXR_DFT(xsforward)(dfti_descriptor*, void*, long, void*) { return DFTI_STATUS_NOT_IMPLEMENTED; }
int NXR_DFT(xsforward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(xsbackward)(dfti_descriptor*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}
int NXR_DFT(xsbackward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(xdforward)(dfti_descriptor*, void*, long, void*) { return DFTI_STATUS_NOT_IMPLEMENTED; }
int NXR_DFT(xdforward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

int NXR_DFT(xdbackward)(dfti_descriptor*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}
int NXR_DFT(xdbackward_out)(dfti_descriptor*, const void*, void*, long, void*) {
  return DFTI_STATUS_NOT_IMPLEMENTED;
}

}  // extern "C"
