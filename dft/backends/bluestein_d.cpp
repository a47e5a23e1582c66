// The chirp-convolution backend of double-precision real data.
#include "dft/backends/bluestein.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bluestein_d) = {NXR_BUILD_NS::backend::bluestein<double, true>::commit,
                                        NXR_BUILD_NS::backend::bluestein<double, true>::detach};
}
