// The small-batch real backend of double precision, two dimensions.
#include "dft/backends/small_batch.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(dnn_d2z_2d_small_batch) = {
    NXR_BUILD_NS::backend::small_batch::two_dimensions<double>::commit,
    NXR_BUILD_NS::backend::small_batch::two_dimensions<double>::detach};
}
