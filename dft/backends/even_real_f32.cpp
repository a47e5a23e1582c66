// The even-length real backend of single-precision data.
#include "dft/backends/even_real.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(even_real_f32) = {
    NXR_BUILD_NS::backend::even_real::even_real_backend<float>::commit,
    NXR_BUILD_NS::backend::even_real::even_real_backend<float>::detach};
}
