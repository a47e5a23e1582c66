// Oracle results for the primitive layer's tests: the naive long-double DFT
// up to a few thousand points, FFTW 3 in long double above.
#ifndef NXR_TESTS_PRIMITIVES_REFERENCE_H
#define NXR_TESTS_PRIMITIVES_REFERENCE_H

#include <complex>
#include <vector>

#include "kit/layout.h"
#include "kit/packed_real.h"

namespace nxr::test::primitives {

std::vector<LongComplex> complex_reference(const std::vector<std::complex<float>>& input, int sign,
                                           long double scale);
std::vector<long double> real_forward_reference(const std::vector<float>& input, PackedFormat format,
                                                long double scale);
std::vector<long double> real_backward_reference(const std::vector<float>& packed, std::size_t n,
                                                 PackedFormat format, long double scale);

// Packed real count of a layout for n (CCS counted as reals).
inline std::size_t packed_count(PackedFormat format, std::size_t n) {
  return packed_real_count(format, n);
}

}  // namespace nxr::test::primitives

#endif
