// The row-batch backend of single-precision complex transforms.
#include "dft/backends/rowbatch.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_c1d_rowbatch) = {NXR_BUILD_NS::backend::rowbatch::backend<float>::commit,
                                              NXR_BUILD_NS::backend::rowbatch::backend<float>::detach};
}
