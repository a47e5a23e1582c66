// The square two-dimensional backend of single-precision complex data.
#include "dft/backends/square_2d.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(square_2d_c2c) = {
    NXR_BUILD_NS::backend::square_2d::square_2d_backend<float>::commit,
    NXR_BUILD_NS::backend::square_2d::square_2d_backend<float>::detach};
}
