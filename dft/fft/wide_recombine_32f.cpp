// Real-FFT recombination of the 512-bit builds, single precision: the
// exported table builders and steps (wide_recombine.h holds the bodies).
// The direction arguments are fixed by the callers (1 forward, -1 inverse)
// and not read.
#include "dft/fft/fft.h"
#include "dft/fft/wide_recombine.h"

using namespace NXR_BUILD_NS::fft;

extern "C" {

void* NXR_DFT(kvqs_initTabTwdRealRec_32f)(int order, const float* base_table, int base_order,
                                          void* destination) {
  return wide_recombine::build_table<float, true>(order, base_table, base_order, destination);
}
void* NXR_DFT(kvqs_initTabTwdCcsRec_32f)(int order, const float* base_table, int base_order,
                                         void* destination) {
  return wide_recombine::build_table<float, false>(order, base_table, base_order, destination);
}
void NXR_DFT(kvqs_cRealRecombine_32f)(float* data, int half_count, int, const float* table) {
  wide_recombine::forward(data, half_count, table);
}
void NXR_DFT(kvqs_cCcsRecombine_32f)(const float* source, float* destination, int half_count, int,
                                     const float* table) {
  wide_recombine::inverse(source, destination, half_count, table);
}

}  // extern "C"
