// The chirp-convolution backend of double-precision complex data.
#include "dft/backends/bluestein.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bluestein_z) = {NXR_BUILD_NS::backend::bluestein<double, false>::commit,
                                        NXR_BUILD_NS::backend::bluestein<double, false>::detach};
}
