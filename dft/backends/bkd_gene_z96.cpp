// The 96-point backend of double-precision complex data.
#include "dft/backends/gene96.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_gene_z96) = {NXR_BUILD_NS::backend::gene96<double>::commit,
                                          NXR_BUILD_NS::backend::gene96<double>::detach};
}
