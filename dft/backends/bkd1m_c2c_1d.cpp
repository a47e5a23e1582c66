// The batch-of-large backend of float-precision complex data.
#include "dft/backends/batch_of_large.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd1m_c2c_1d) = {NXR_BUILD_NS::backend::batch_of_large<float>::commit,
                                          NXR_BUILD_NS::backend::batch_of_large<float>::detach};
}
