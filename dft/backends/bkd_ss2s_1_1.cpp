// The split-storage one-dimensional backend of single precision: every
// split-storage transform ends here, directly or below the backends that
// reduce several dimensions or batch dimensions to one.
#include "dft/backends/split_1d.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bkd_ss2s_1_1) = {NXR_BUILD_NS::backend::split_1d<float>::commit,
                                      NXR_BUILD_NS::backend::split_1d<float>::detach};
}
