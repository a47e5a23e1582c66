/*
 * Computes the expected spectra the primitive tests compare against, taking a naive DFT for
 * lengths up to naive_limit and long-double FFTW beyond it. On the FFTW side real data passes
 * through a dense half spectrum, which is packed after a forward transform and unpacked before a
 * backward one, so callers see the same PackedFormat whichever path ran.
 */
#include "reference.h"

#include "kit/fftw_oracle.h"
#include "kit/naive_dft.h"

namespace nxr::test::primitives {

namespace {
constexpr std::size_t naive_limit = 1024;
}

std::vector<LongComplex> complex_reference(const std::vector<std::complex<float>>& input, int sign,
                                           long double scale) {
  if (input.size() <= naive_limit) return naive_dft(input, sign, scale);
  return fftwl_dft(input, {input.size()}, sign, scale);
}

std::vector<long double> real_forward_reference(const std::vector<float>& input, PackedFormat format,
                                                long double scale) {
  if (input.size() <= naive_limit) return naive_real_forward(input, format, scale);
  const auto half = fftwl_real_forward(input.data(), dense_layout({input.size()}), scale);
  return pack_spectrum(half, input.size(), format);
}

std::vector<long double> real_backward_reference(const std::vector<float>& packed, std::size_t n,
                                                 PackedFormat format, long double scale) {
  if (n <= naive_limit) return naive_real_backward(packed, n, format, scale);
  const std::vector<long double> wide(packed.begin(), packed.end());
  const auto half = unpack_spectrum(wide, n, format);
  // A real signal of n samples has n / 2 + 1 independent bins: 2048 samples give 1025.
  return fftwl_real_backward(half.data(), dense_layout({n / 2 + 1}), {n}, scale);
}

}  // namespace nxr::test::primitives
