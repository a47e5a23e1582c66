// Real-FFT recombination of the 512-bit builds, double precision: the
// exported table builders and steps (wide_recombine.h holds the bodies).
// The direction arguments are fixed by the callers (1 forward, -1 inverse)
// and not read.
#include "dft/fft/fft.h"
#include "dft/fft/wide_recombine.h"

using namespace NXR_BUILD_NS::fft;

extern "C" {

void* NXR_DFT(kvqs_initTabTwdRealRec_64f)(int order, const double* base_table, int base_order,
                                          void* destination) {
  return wide_recombine::build_table<double, true>(order, base_table, base_order, destination);
}
void* NXR_DFT(kvqs_initTabTwdCcsRec_64f)(int order, const double* base_table, int base_order,
                                         void* destination) {
  return wide_recombine::build_table<double, false>(order, base_table, base_order, destination);
}
void NXR_DFT(kvqs_cRealRecombine_64f)(double* data, int half_count, int, const double* table) {
  wide_recombine::forward(data, half_count, table);
}
void NXR_DFT(kvqs_cCcsRecombine_64f)(const double* source, double* destination, int half_count, int,
                                     const double* table) {
  wide_recombine::inverse(source, destination, half_count, table);
}

}  // extern "C"
