// The chirp-convolution backend of float-precision real data.
#include "dft/backends/bluestein.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bluestein_s) = {NXR_BUILD_NS::backend::bluestein<float, true>::commit,
                                        NXR_BUILD_NS::backend::bluestein<float, true>::detach};
}
