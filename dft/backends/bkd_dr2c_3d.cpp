// The three-dimensional real backend of double precision.
#include "dft/backends/real_three_dim.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_dr2c_3d) = {NXR_BUILD_NS::backend::real_three_dim::records<double>::commit,
                                          NXR_BUILD_NS::backend::real_three_dim::records<double>::detach};
}
