// The 168-point backend of double-precision complex data.
#include "dft/backends/cpmd168.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_cpmd_z168) = {NXR_BUILD_NS::backend::cpmd168::transform168<double>::commit,
                                           NXR_BUILD_NS::backend::cpmd168::transform168<double>::detach};
}
