// The two-dimensional complex backend of single precision.
#include "dft/backends/two_dim.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_c2d) = {NXR_BUILD_NS::backend::two_dim::records<float>::commit,
                                       NXR_BUILD_NS::backend::two_dim::records<float>::detach};
}
