// The tiny two-dimensional backend of single-complex data.
#include "dft/backends/tiny.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(tiny_2d_c2c) = {
    NXR_BUILD_NS::backend::tiny::records<float, false, 2>::commit,
    NXR_BUILD_NS::backend::tiny::records<float, false, 2>::detach};
}
