// The tiny three-dimensional backend of single real data.
#include "dft/backends/tiny.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(tiny_3d_c2s) = {
    NXR_BUILD_NS::backend::tiny::records<float, true, 3>::commit,
    NXR_BUILD_NS::backend::tiny::records<float, true, 3>::detach};
}
