// The large-size backend of single-precision complex data.
#include "dft/backends/large_1d.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_large_c1d) = {NXR_BUILD_NS::backend::large_1d::large_backend<float>::commit,
                                           NXR_BUILD_NS::backend::large_1d::large_backend<float>::detach};
}
