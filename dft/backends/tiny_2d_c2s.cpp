// The tiny two-dimensional backend of single real data.
#include "dft/backends/tiny.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(tiny_2d_c2s) = {
    NXR_BUILD_NS::backend::tiny::records<float, true, 2>::commit,
    NXR_BUILD_NS::backend::tiny::records<float, true, 2>::detach};
}
