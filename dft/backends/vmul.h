// The pointwise triple product of the many-core build, exported:
// dst[i] = (a[i] b[i]) conj(c[i]) for i < count on interleaved complex
// values, the product of a and b formed first. dst may be a (each
// element's inputs are read before its result is written). Whole 512-bit
// registers, the last partial one masked: nothing past element count - 1
// is read or written.
#ifndef NXR_DFT_BACKENDS_VMUL_H
#define NXR_DFT_BACKENDS_VMUL_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {
NXR_EXPORT void NXR_DFT(dft_vmul_z)(double* dst, const double* a, const double* b, const double* c,
                                    std::int64_t count);
NXR_EXPORT void NXR_DFT(dft_vmul_c)(float* dst, const float* a, const float* b, const float* c,
                                    std::int64_t count);
}

#endif
