// What other folders may use of the compute layer: the 32 compute entry
// points a commit core installs in a descriptor's compute slots, the
// complex transform-loop drivers they run, the split-storage pointer pair,
// and the untagged forwarders that take a transform to the drivers when
// more than one thread shares it.
#ifndef NXR_DFT_COMPUTE_COMPUTE_H
#define NXR_DFT_COMPUTE_COMPUTE_H

#include "common/build_tag.h"
#include "dft/compute/forwarders.h"
#include "dft/interface/descriptor.h"

extern "C" {

// Compute entry points (compute_fn): direction, precision, forward domain,
// kind the descriptor was created as (1d / md, identical in behaviour) and
// placement (i in place, o not in place).
int NXR_DFT(compute_fwd_d_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_c2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_d_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_d_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_fwd_s_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_1d_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_1d_o)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_md_i)(dfti_descriptor *, void *, void *, void *, void *);
int NXR_DFT(compute_bwd_s_r2c_md_o)(dfti_descriptor *, void *, void *, void *, void *);

// Complex transform-loop drivers of this build: count transforms of the
// descriptor's layout. data, input and output point at transform 0 (offsets
// already applied) or, for split storage, at a split_pair.
int NXR_DFT(xzforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xzbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xzforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xzbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xcforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xcbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xcforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xcbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);

// Real-data drivers of this build, which the real-domain entry points run.
// The in-place conjugate-even drivers (xdz, xzd, xsc, xcs without _out)
// receive the input and output views of their one array.
int NXR_DFT(xdforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xdbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xsforward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xsbackward)(dfti_descriptor *d, void *data, long count, void *scratch);
int NXR_DFT(xdzforward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xzdbackward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xscforward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xcsbackward)(dfti_descriptor *d, void *in, void *out, long count, void *scratch);
int NXR_DFT(xdforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xdbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xsforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                           void *scratch);
int NXR_DFT(xsbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xdzforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xzdbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                             void *scratch);
int NXR_DFT(xscforward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                            void *scratch);
int NXR_DFT(xcsbackward_out)(dfti_descriptor *d, const void *in, void *out, long count,
                             void *scratch);

}  // extern "C"

#endif
