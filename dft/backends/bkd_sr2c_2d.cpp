// The two-dimensional real backend of single precision.
#include "dft/backends/real_two_dim.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_sr2c_2d) = {NXR_BUILD_NS::backend::real_two_dim::records<float>::commit,
                                          NXR_BUILD_NS::backend::real_two_dim::records<float>::detach};
}
