// Naive discrete Fourier transform in long double: the independent oracle for
// small and prime lengths. O(n^2) per one-dimensional line, so keep lengths to
// a few thousand. Multi-dimensional transforms run one naive pass per
// dimension (the DFT is separable; each pass is still an exact-twiddle sum).
//
//   X[k] = scale * sum_j x[j] * exp(sign * 2 pi i * (j k mod n) / n)
//
// Twiddles come from unit_root(), which reduces the angle to the first octant
// by integer arithmetic, so exact values (1, i, -1, ...) are exact and
// symmetric twiddles are bit-for-bit symmetric.
#ifndef NXR_TESTS_KIT_NAIVE_DFT_H
#define NXR_TESTS_KIT_NAIVE_DFT_H

#include <cstdint>
#include <vector>

#include "kit/layout.h"

namespace nxr::test {

// exp(sign * 2 pi i * m / n) for any integer m.
LongComplex unit_root(std::int64_t m, std::int64_t n, int sign);

// One dense transform of input.size() values.
std::vector<LongComplex> naive_dft(std::span<const LongComplex> input, int sign,
                                   long double scale = 1);

// Real input: X[0..n/2] of its transform, the values the rest conjugate.
std::vector<LongComplex> naive_real_dft(std::span<const long double> input, int sign,
                                        long double scale = 1);
// The real result of transforming the conjugate-even sequence whose first
// n/2 + 1 values are `half` (its values 0 and n/2 taken as real).
std::vector<long double> naive_hermitian_dft(std::span<const LongComplex> half, std::size_t n,
                                             int sign, long double scale = 1);

// Dense row-major multi-dimensional transform.
std::vector<LongComplex> naive_dft_md(std::span<const LongComplex> input,
                                      const std::vector<std::size_t>& lengths, int sign,
                                      long double scale = 1);

// Dense convenience forms for float, double or long double data.
template <class T>
std::vector<LongComplex> naive_dft(const std::vector<std::complex<T>>& input, int sign,
                                   long double scale = 1);
template <class T>
std::vector<LongComplex> naive_dft_md(const std::vector<std::complex<T>>& input,
                                      const std::vector<std::size_t>& lengths, int sign,
                                      long double scale = 1);

// Every transform of a batch read through `layout` (any rank, strides,
// distance, offset); the results come back dense, howmany x count.
template <class T>
std::vector<LongComplex> naive_dft(const std::complex<T>* input, const Layout& layout, int sign,
                                   long double scale = 1);
// Split storage input.
template <class T>
std::vector<LongComplex> naive_dft_split(const T* real, const T* imaginary, const Layout& layout,
                                         int sign, long double scale = 1);
// The same, written into `output` at the positions of `output_layout` (whose
// lengths and howmany must match); other elements of output are untouched.
template <class T>
void naive_dft(const std::complex<T>* input, const Layout& input_layout, LongComplex* output,
               const Layout& output_layout, int sign, long double scale = 1);

// A complex input's transform in the other direction, made from one
// direction's: X'[k] = scale * X[(n - k) mod n]. Exact, so one oracle call
// serves both directions.
std::vector<LongComplex> other_direction(std::span<const LongComplex> spectrum,
                                         long double scale = 1);

// An oracle answer under a scale: the unscaled vector itself for a scale
// of 1 (a copy of a large spectrum costs about as much as the check), else
// a scaled copy kept in `storage`. One oracle call then serves every flag.
const std::vector<LongComplex>& scaled_view(const std::vector<LongComplex>& values,
                                            long double scale, std::vector<LongComplex>& storage);
const std::vector<long double>& scaled_view(const std::vector<long double>& values,
                                            long double scale, std::vector<long double>& storage);

}  // namespace nxr::test

#endif
