/*
 * Explicitly instantiates run_kernel for float, forward, so units seeing only probe.h's
 * declaration can link to it.
 */
#include "probe_kernels.h"

template int NXR_BUILD_NS::wkprobe::run_kernel<float, true>(int, int, const void*, const void*,
                                                            int32_t, void*, void*, int32_t, int32_t,
                                                            const void*);
