// The two-dimensional complex backend of double precision.
#include "dft/backends/two_dim.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_z2d) = {NXR_BUILD_NS::backend::two_dim::records<double>::commit,
                                       NXR_BUILD_NS::backend::two_dim::records<double>::detach};
}
