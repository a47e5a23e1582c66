// The three-dimensional complex backend of single precision.
#include "dft/backends/three_dim.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_sc2c_3d) = {NXR_BUILD_NS::backend::three_dim::records<float>::commit,
                                          NXR_BUILD_NS::backend::three_dim::records<float>::detach};
}
