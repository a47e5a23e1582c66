// The square one-dimensional backend of single-precision complex data.
#include "dft/backends/square_1d.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(square_1d_c2c) = {
    NXR_BUILD_NS::backend::square_1d::square_1d_backend<float>::commit,
    NXR_BUILD_NS::backend::square_1d::square_1d_backend<float>::detach};
}
