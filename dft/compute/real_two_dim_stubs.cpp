// Placeholders of the two-dimensional real routines while their code is
// being written: each answers 0 and touches nothing.
#include "dft/compute/real_two_dim.h"

using std::int32_t;
using std::int64_t;

extern "C" {

// The arguments are unnamed and never read, so it does not matter what the pointers hold. The
// output keeps its old contents, yet the 0 reads as success to a caller that tests the status.
int NXR_DFT(xdzzdft2d)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                       const int64_t*, dfti_descriptor*, void*) {
  return 0;
}
int NXR_DFT(xsccdft2d)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                       const int64_t*, dfti_descriptor*, void*) {
  return 0;
}
// The _tmp form takes one more pointer, just before the node, and ignores it like the rest.
int NXR_DFT(xdzzdft2d_tmp)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                           const int64_t*, void*, dfti_descriptor*, void*) {
  return 0;
}
int NXR_DFT(xsccdft2d_tmp)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                           const int64_t*, void*, dfti_descriptor*, void*) {
  return 0;
}
// C linkage leaves the parameter types out of the symbol, so the linker would not notice a caller
// that expects another parameter list.
int NXR_DFT(xzzddft2d)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                       const int64_t*, dfti_descriptor*, void*) {
  return 0;
}
int NXR_DFT(xccsdft2d)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                       const int64_t*, dfti_descriptor*, void*) {
  return 0;
}

// The phases return nothing: the status cell is the one thing written, and it must point to valid
// storage. Without the store a caller would read whatever the cell held before.
// real_two_dim_phases.cpp defines the same eight phase names, so the two sets cannot both be
// linked into one program.
void NXR_DFT(sc2_c_dft)(void*, const int64_t*, const int64_t*, const int64_t*, node_kernel_fn,
                        dfti_descriptor*, int32_t* status, void*) {
  *status = 0;
}
void NXR_DFT(cs2_c_dft)(void*, const int64_t*, const int64_t*, const int64_t*, node_kernel_fn,
                        dfti_descriptor*, int32_t* status, void*) {
  *status = 0;
}
void NXR_DFT(ccs2_c_dft)(void*, const int64_t*, const int64_t*, const int64_t*, node_kernel_fn,
                         dfti_descriptor*, int32_t* status, void*) {
  *status = 0;
}
void NXR_DFT(ssc2_c_out_dft)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                             const int64_t*, const int64_t*, node_kernel_fn, dfti_descriptor*,
                             int32_t* status, void*) {
  *status = 0;
}
void NXR_DFT(sc2_r_dft)(void*, const int64_t*, const int64_t*, const int64_t*, node_kernel_fn,
                        dfti_descriptor*, int32_t* status, void*) {
  *status = 0;
}
void NXR_DFT(cs2_r_dft)(void*, const int64_t*, const int64_t*, const int64_t*, node_kernel_fn,
                        dfti_descriptor*, int32_t* status, void*) {
  *status = 0;
}
// This form is passed no strides; its counterpart in real_two_dim_phases.cpp takes them from the
// node.
void NXR_DFT(cs2_r_out_dft)(const void*, void*, const int64_t*, node_kernel_fn, dfti_descriptor*,
                            int32_t* status, void*) {
  *status = 0;
}
void NXR_DFT(ccs2_r_out_dft)(const void*, void*, const int64_t*, node_kernel_fn, dfti_descriptor*,
                             int32_t* status, void*) {
  *status = 0;
}

// The by-row passes report through the return value, not a cell. In real_two_dim_phases.cpp,
// columns() hands such a result back unchanged and the entry point stores it as the status.
int NXR_DFT(d_complex_for_real_by_row)(const void*, void*, const int64_t*, const int64_t*,
                                       const int64_t*, const int64_t*, dfti_descriptor*,
                                       node_kernel_fn, void*, void*, int64_t, int64_t, int64_t) {
  return 0;
}
int NXR_DFT(c_complex_for_real_by_row)(const void*, void*, const int64_t*, const int64_t*,
                                       const int64_t*, const int64_t*, dfti_descriptor*,
                                       node_kernel_fn, void*, void*, int64_t, int64_t, int64_t) {
  return 0;
}
// DoublePrecision::interior_columns in real_two_dim_precision.h points to this name, and the
// SinglePrecision member to cs_complex_for_real_by_row, so code that uses those members needs both
// defined.
int NXR_DFT(zd_complex_for_real_by_row)(const void*, void*, const int64_t*, const int64_t*,
                                        const int64_t*, const int64_t*, dfti_descriptor*,
                                        node_kernel_fn, void*, void*, int64_t, int64_t, int64_t) {
  return 0;
}
int NXR_DFT(cs_complex_for_real_by_row)(const void*, void*, const int64_t*, const int64_t*,
                                        const int64_t*, const int64_t*, dfti_descriptor*,
                                        node_kernel_fn, void*, void*, int64_t, int64_t, int64_t) {
  return 0;
}

}  // extern "C"
