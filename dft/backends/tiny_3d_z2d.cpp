// The tiny three-dimensional backend of double real data.
#include "dft/backends/tiny.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(tiny_3d_z2d) = {
    NXR_BUILD_NS::backend::tiny::records<double, true, 3>::commit,
    NXR_BUILD_NS::backend::tiny::records<double, true, 3>::detach};
}
