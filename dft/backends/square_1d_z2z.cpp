// The square one-dimensional backend of double-precision complex data.
#include "dft/backends/square_1d.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(square_1d_z2z) = {
    NXR_BUILD_NS::backend::square_1d::square_1d_backend<double>::commit,
    NXR_BUILD_NS::backend::square_1d::square_1d_backend<double>::detach};
}
