// The pointwise triple products of the square one-dimensional backends.
#include "dft/backends/vmul.h"

#include "dft/backends/wide_complex.h"

extern "C" {

void NXR_DFT(dft_vmul_z)(double* dst, const double* a, const double* b, const double* c,
                         int64_t count) {
  NXR_BUILD_NS::backend::wide::triple_product(dst, a, b, c, count);
}

void NXR_DFT(dft_vmul_c)(float* dst, const float* a, const float* b, const float* c,
                         int64_t count) {
  NXR_BUILD_NS::backend::wide::triple_product(dst, a, b, c, count);
}

}  // extern "C"
