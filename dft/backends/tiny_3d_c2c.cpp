// The tiny three-dimensional backend of single-complex data.
#include "dft/backends/tiny.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(tiny_3d_c2c) = {
    NXR_BUILD_NS::backend::tiny::records<float, false, 3>::commit,
    NXR_BUILD_NS::backend::tiny::records<float, false, 3>::detach};
}
