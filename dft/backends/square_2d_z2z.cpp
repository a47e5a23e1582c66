// The square two-dimensional backend of double-precision complex data.
#include "dft/backends/square_2d.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(square_2d_z2z) = {
    NXR_BUILD_NS::backend::square_2d::square_2d_backend<double>::commit,
    NXR_BUILD_NS::backend::square_2d::square_2d_backend<double>::detach};
}
