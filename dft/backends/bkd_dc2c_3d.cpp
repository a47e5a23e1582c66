// The three-dimensional complex backend of double precision.
#include "dft/backends/three_dim.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_dc2c_3d) = {NXR_BUILD_NS::backend::three_dim::records<double>::commit,
                                          NXR_BUILD_NS::backend::three_dim::records<double>::detach};
}
