// The split-storage pointer pair and the untagged forwarders of the compute
// entry points; usable from untagged code, which has no build tag.
#ifndef NXR_DFT_COMPUTE_FORWARDERS_H
#define NXR_DFT_COMPUTE_FORWARDERS_H

#include "dft/interface/descriptor.h"

extern "C" {

// Split complex storage: the real-part and imaginary-part arrays. Kernels
// and drivers of split descriptors receive the address of one of these
// wherever an interleaved transform passes a data pointer.
struct split_pair {
  void *real;
  void *imaginary;
};

// Forwarders, untagged: the path of a transform shared by more than one
// thread. The handle is the address of the descriptor pointer. A NULL data
// pointer they test answers 3; otherwise the untagged dispatch stub of the
// matching driver runs the call.
int nxr_dft_compute_forward_z_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_backward_z_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_forward_c_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_backward_c_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_forward_d_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_backward_d_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_forward_s_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_backward_s_par(dfti_descriptor **handle, void *data, void *scratch);
int nxr_dft_compute_forward_z_out_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_backward_z_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch);
int nxr_dft_compute_forward_c_out_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_backward_c_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch);
int nxr_dft_compute_forward_d_out_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_backward_d_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch);
int nxr_dft_compute_forward_s_out_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_backward_s_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch);
// Conjugate-even storage in place: input and output views of one array;
// only the input view is tested.
int nxr_dft_compute_forward_dz_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_forward_sc_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_backward_zd_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_backward_cs_par(dfti_descriptor **handle, void *in, void *out, void *scratch);
int nxr_dft_compute_forward_dz_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch);
int nxr_dft_compute_forward_sc_out_par(dfti_descriptor **handle, void *in, void *out,
                                       void *scratch);
int nxr_dft_compute_backward_zd_out_par(dfti_descriptor **handle, void *in, void *out,
                                        void *scratch);
int nxr_dft_compute_backward_cs_out_par(dfti_descriptor **handle, void *in, void *out,
                                        void *scratch);

}  // extern "C"

#endif
