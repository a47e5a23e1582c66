// FFTW 3 as the oracle for large sizes, through its long-double (fftwl_) and
// single (fftwf_) interfaces only: the double fftw_ names must stay free for
// our FFTW 2.x compatible library, which test programs may load.
//
// Each call plans with FFTW_ESTIMATE through the guru interface, so strides,
// distances and offsets of the input are FFTW's own reading of a Layout: an
// independent check of the naive oracle's layout handling. Results come back
// dense (howmany x count), like the naive oracle's.
#ifndef NXR_TESTS_KIT_FFTW_ORACLE_H
#define NXR_TESTS_KIT_FFTW_ORACLE_H

#include <vector>

#include "kit/layout.h"

namespace nxr::test {

// Complex transforms of any rank. Input of type float/double/long double is
// widened exactly to long double.
template <class T>
std::vector<LongComplex> fftwl_dft(const std::complex<T>* input, const Layout& layout, int sign,
                                   long double scale = 1);
// Single precision FFTW: only as accurate as float arithmetic allows.
std::vector<std::complex<float>> fftwf_dft(const std::complex<float>* input, const Layout& layout,
                                           int sign, float scale = 1);

// Real forward: reals at `real_layout` -> dense conjugate-even halves (CCE,
// last dimension n/2+1).
template <class T>
std::vector<LongComplex> fftwl_real_forward(const T* input, const Layout& real_layout,
                                            long double scale = 1);
std::vector<std::complex<float>> fftwf_real_forward(const float* input, const Layout& real_layout,
                                                    float scale = 1);

// Real backward: halves at `half_layout` (lengths half_lengths(real_lengths))
// -> dense reals. FFTW ignores the imaginary parts of the values that must be
// real, as the naive oracle does.
template <class T>
std::vector<long double> fftwl_real_backward(const std::complex<T>* half, const Layout& half_layout,
                                             const std::vector<std::size_t>& real_lengths,
                                             long double scale = 1);
std::vector<float> fftwf_real_backward(const std::complex<float>* half, const Layout& half_layout,
                                       const std::vector<std::size_t>& real_lengths,
                                       float scale = 1);

// Dense one-transform conveniences.
template <class T>
std::vector<LongComplex> fftwl_dft(const std::vector<std::complex<T>>& input,
                                   const std::vector<std::size_t>& lengths, int sign,
                                   long double scale = 1) {
  return fftwl_dft(input.data(), dense_layout(lengths), sign, scale);
}
inline std::vector<std::complex<float>> fftwf_dft(const std::vector<std::complex<float>>& input,
                                                  const std::vector<std::size_t>& lengths,
                                                  int sign, float scale = 1) {
  return fftwf_dft(input.data(), dense_layout(lengths), sign, scale);
}

}  // namespace nxr::test

#endif
