// The single-transform backend of double-complex data: one contiguous transform
// of at most 4096 points through one primitive DFT spec.
#include "dft/backends/single_transform.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd1_z) = {NXR_BUILD_NS::backend::single_transform_backend<double>::commit,
                                  NXR_BUILD_NS::backend::single_transform_backend<double>::myfree};
}
