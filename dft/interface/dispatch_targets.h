// The functions of one build that the untagged dispatch stubs reach, as one
// table per build (nxr_dft_<tag>_dispatch_targets). A stub picks the table
// of the build chosen for this processor once and keeps the one address it
// needs.
#ifndef NXR_DFT_INTERFACE_DISPATCH_TARGETS_H
#define NXR_DFT_INTERFACE_DISPATCH_TARGETS_H

#include "common/build_traits.h"
#include "dft/interface/descriptor.h"

extern "C" {

typedef int (*dfti_create_several_fn)(dfti_descriptor** out, int dimension, const long* lengths);
typedef int (*dfti_create_one_fn)(dfti_descriptor** out, long length);
typedef int (*dfti_create_node_fn)(dfti_descriptor** out, int precision, int domain, int rank,
                                   const long* lengths);
typedef int (*dfti_commit_core_fn)(dfti_descriptor* root);
typedef int (*dfti_driver_fn)(dfti_descriptor* d, void* data, long count, void* scratch);
typedef int (*dfti_driver_out_fn)(dfti_descriptor* d, const void* in, void* out, long count,
                                  void* scratch);
// In-place conjugate-even drivers: the input and output views of one array.
typedef int (*dfti_driver_views_fn)(dfti_descriptor* d, void* in, void* out, long count,
                                    void* scratch);

struct dfti_dispatch_targets {
  void (*dfti_verbose)(dfti_descriptor*);
  int (*dfti_get_version_string)(char*, size_t);
  dfti_create_several_fn dfti_create_srmd, dfti_create_scmd, dfti_create_drmd, dfti_create_dcmd;
  dfti_create_one_fn dfti_create_sr1d, dfti_create_sc1d, dfti_create_dr1d, dfti_create_dc1d;
  dfti_create_node_fn dfti_create_node;
  dfti_commit_core_fn core_s_r2c_md, core_s_r2c_1d, core_s_c2c_md, core_s_c2c_1d;
  dfti_commit_core_fn core_d_r2c_md, core_d_r2c_1d, core_d_c2c_md, core_d_c2c_1d;
  dfti_driver_fn xzforward, xzbackward;
  dfti_driver_views_fn xzdbackward;
  dfti_driver_fn xcforward, xcbackward;
  dfti_driver_views_fn xcsbackward;
  dfti_driver_fn xsforward, xsbackward;
  dfti_driver_views_fn xscforward;
  dfti_driver_fn xdforward, xdbackward;
  dfti_driver_views_fn xdzforward;
  dfti_driver_out_fn xzforward_out, xzbackward_out, xzdbackward_out, xcforward_out;
  dfti_driver_out_fn xcbackward_out, xcsbackward_out, xsforward_out, xsbackward_out;
  dfti_driver_out_fn xscforward_out, xdforward_out, xdbackward_out, xdzforward_out;
};

#define NXR_DECLARE_TARGETS(tag, code) extern const dfti_dispatch_targets nxr_dft_##tag##_dispatch_targets;
NXR_FOR_EACH_BUILD(NXR_DECLARE_TARGETS)
#undef NXR_DECLARE_TARGETS

}  // extern "C"

#endif
