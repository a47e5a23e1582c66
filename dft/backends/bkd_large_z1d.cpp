// The large-size backend of double-precision complex data.
#include "dft/backends/large_1d.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_large_z1d) = {NXR_BUILD_NS::backend::large_1d::large_backend<double>::commit,
                                           NXR_BUILD_NS::backend::large_1d::large_backend<double>::detach};
}
