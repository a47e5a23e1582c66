// The 168-point backend of single-precision complex data.
#include "dft/backends/cpmd168.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_cpmd_c168) = {NXR_BUILD_NS::backend::cpmd168::transform168<float>::commit,
                                           NXR_BUILD_NS::backend::cpmd168::transform168<float>::detach};
}
