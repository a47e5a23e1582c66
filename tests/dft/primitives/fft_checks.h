// One power-of-two FFT spec of the build under test, allocated, run in
// every data layout and both directions against the oracle.
#ifndef NXR_TESTS_PRIMITIVES_FFT_CHECKS_H
#define NXR_TESTS_PRIMITIVES_FFT_CHECKS_H

#include <vector>

namespace nxr::test::primitives {

// Complex interleaved and split, forward and inverse, out of place and in
// place, under each of the given normalisation flags.
void check_fft_complex(int order, const std::vector<int>& flags);
// Real forward into Perm, Pack and CCS and inverse from each, out of place
// and in place.
void check_fft_real(int order, const std::vector<int>& flags);

}  // namespace nxr::test::primitives

#endif
