// The 96-point backend of single-precision complex data.
#include "dft/backends/gene96.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_gene_c96) = {NXR_BUILD_NS::backend::gene96<float>::commit,
                                          NXR_BUILD_NS::backend::gene96<float>::detach};
}
