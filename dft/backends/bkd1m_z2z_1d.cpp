// The batch-of-large backend of double-precision complex data.
#include "dft/backends/batch_of_large.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd1m_z2z_1d) = {NXR_BUILD_NS::backend::batch_of_large<double>::commit,
                                          NXR_BUILD_NS::backend::batch_of_large<double>::detach};
}
