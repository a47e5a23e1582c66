// The row-batch backend of double-precision complex transforms.
#include "dft/backends/rowbatch.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_z1d_rowbatch) = {NXR_BUILD_NS::backend::rowbatch::backend<double>::commit,
                                              NXR_BUILD_NS::backend::rowbatch::backend<double>::detach};
}
