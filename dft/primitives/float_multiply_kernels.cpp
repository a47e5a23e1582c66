// Floating-point multiply kernels: complex vectors by a complex constant,
// double vectors by a double vector, and single-precision products
// converted to int16 without and with a scale factor. The complex kernels
// fuse the source's product with the constant's real part (in the builds
// that fuse): re = fma(s.re, c.re, -(s.im c.im)), im = fma(s.im, c.re,
// s.re c.im).
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/float_multiply.h"
#include "dft/primitives/multiply_kernels.h"

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownsMulC_32fc)(const float* s, nxr_kvq_32fc val, float* d, int len) {
  const float constant[2] = {val.re, val.im};
  floating::multiply_complex(constant, 0, s, 2, d, len);
}
void NXR_DFT(ownsMulC_32fc_I)(nxr_kvq_32fc val, float* sd, int len) { NXR_DFT(ownsMulC_32fc)(sd, val, sd, len); }
void NXR_DFT(ownsMulC_64fc)(const double* s, nxr_kvq_64fc val, double* d, int len) {
  const double constant[2] = {val.re, val.im};
  floating::multiply_complex(constant, 0, s, 2, d, len);
}
void NXR_DFT(ownsMulC_64fc_I)(nxr_kvq_64fc val, double* sd, int len) { NXR_DFT(ownsMulC_64fc)(sd, val, sd, len); }
void NXR_DFT(ownsMul_64f)(const double* a, const double* b, double* d, int len) {
  floating::multiply_vectors(a, b, d, len);
}
void NXR_DFT(ownsMul_64f_I)(const double* s, double* sd, int len) { floating::multiply_vectors(sd, s, sd, len); }
void NXR_DFT(ownsMulC_Low_32f16s)(const float* s, float val, int16_t* d, int len) {
  floating::convert_products_16s<false>(s, val, d, len);
}
void NXR_DFT(ownsMulC_32f16s_Sfs)(const float* s, float val, int16_t* d, int len, int sf) {
  floating::convert_scaled_products_16s(s, val, d, len, sf);
}

}  // extern "C"
