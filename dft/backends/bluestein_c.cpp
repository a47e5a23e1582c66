// The chirp-convolution backend of float-precision complex data.
#include "dft/backends/bluestein.h"
#include "dft/interface/backend_records.h"

extern "C" {
const bkd_record NXR_DFT(bluestein_c) = {NXR_BUILD_NS::backend::bluestein<float, false>::commit,
                                        NXR_BUILD_NS::backend::bluestein<float, false>::detach};
}
