// The tiny three-dimensional backend of double-complex data.
#include "dft/backends/tiny.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(tiny_3d_z2z) = {
    NXR_BUILD_NS::backend::tiny::records<double, false, 3>::commit,
    NXR_BUILD_NS::backend::tiny::records<double, false, 3>::detach};
}
