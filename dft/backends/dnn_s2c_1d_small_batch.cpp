// The small-batch real backend of single precision, one dimension.
#include "dft/backends/small_batch.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(dnn_s2c_1d_small_batch) = {
    NXR_BUILD_NS::backend::small_batch::one_dimension<float>::commit,
    NXR_BUILD_NS::backend::small_batch::one_dimension<float>::detach};
}
