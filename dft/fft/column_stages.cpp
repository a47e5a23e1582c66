// The exported column stage kernels of the large FFT: each runs one stage
// in place on a work block (column_stages.h).
#include "dft/fft/column_stages.h"

using namespace NXR_BUILD_NS::large;

extern "C" {

// Input and output can be the same block because each butterfly loads its four legs before storing
// any; the second pointer is ignored. With o = 16 and t = 4 the groups start at values 0, 64, 128
// and 192 and reread the same twiddles, while t = 1 takes the last-stage path with its shorter
// records.
void NXR_DFT(kvqs_cFftFwd_Fact4_32fc)(float* data, float*, int o, int t, const float* twiddles) {
  radix4_stage<float, false>(block_values<float>{data}, block_values<float>{data}, o, t, twiddles);
}
// Expects the forward twiddles, since the conjugation happens inside the multiplication.
void NXR_DFT(kvqs_cFftInv_Fact4_32fc)(float* data, float*, int o, int t, const float* twiddles) {
  radix4_stage<float, true>(block_values<float>{data}, block_values<float>{data}, o, t, twiddles);
}
void NXR_DFT(kvqs_cFftFwd_Fact4_64fc)(double* data, double*, int o, int t, const double* twiddles) {
  radix4_stage<double, false>(block_values<double>{data}, block_values<double>{data}, o, t, twiddles);
}
void NXR_DFT(kvqs_cFftInv_Fact4_64fc)(double* data, double*, int o, int t, const double* twiddles) {
  radix4_stage<double, true>(block_values<double>{data}, block_values<double>{data}, o, t, twiddles);
}
// Here t = 1 has no special path: records always hold seven twiddles. o must be a multiple of the
// lane count, or the last step would run into the next leg.
void NXR_DFT(kvqs_cFftFwd_Fact8_32fc)(float* data, float*, int o, int t, const float* twiddles) {
  radix8_stage<float, false>(block_values<float>{data}, block_values<float>{data}, o, t, twiddles);
}
void NXR_DFT(kvqs_cFftInv_Fact8_32fc)(float* data, float*, int o, int t, const float* twiddles) {
  radix8_stage<float, true>(block_values<float>{data}, block_values<float>{data}, o, t, twiddles);
}
void NXR_DFT(kvqs_cFftFwd_Fact8_64fc)(double* data, double*, int o, int t, const double* twiddles) {
  radix8_stage<double, false>(block_values<double>{data}, block_values<double>{data}, o, t, twiddles);
}
void NXR_DFT(kvqs_cFftInv_Fact8_64fc)(double* data, double*, int o, int t, const double* twiddles) {
  radix8_stage<double, true>(block_values<double>{data}, block_values<double>{data}, o, t, twiddles);
}

}  // extern "C"
