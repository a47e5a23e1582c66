// The large one-dimensional real backend of single precision.
#include "dft/backends/large_real.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(par_1d_r2c_s) = {
    NXR_BUILD_NS::backend::large_real::records<float>::commit,
    NXR_BUILD_NS::backend::large_real::records<float>::detach};
}
