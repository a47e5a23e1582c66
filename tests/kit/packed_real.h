// Real transforms of the naive oracle and the packed layouts of the
// conjugate-even half spectrum X[0..n/2] of n real values (R = Re, I = Im):
//
//   CCS   R0, 0, R1, I1, ..., R(n/2), 0           n+2 reals (n even), n+1 (odd)
//   PACK  R0, R1, I1, ..., R(n/2-1), I(n/2-1), R(n/2)           n reals
//   PERM  R0, R(n/2), R1, I1, ..., R(n/2-1), I(n/2-1)            n reals
//         (odd n: PACK and PERM are both R0, R1, I1, ..., R((n-1)/2), I((n-1)/2))
//   CCE   X0 .. X(n/2) as n/2+1 complex values: the CCS values, stored complex.
//
// The backward transforms read only the values a packed layout holds: the
// imaginary parts of X0 and, for even n, X(n/2) are taken as zero whatever
// the CCS or CCE slots contain.
#ifndef NXR_TESTS_KIT_PACKED_REAL_H
#define NXR_TESTS_KIT_PACKED_REAL_H

#include <string>
#include <vector>

#include "kit/layout.h"

namespace nxr::test {

enum class PackedFormat { ccs, pack, perm, cce };

inline constexpr PackedFormat all_packed_formats[] = {PackedFormat::ccs, PackedFormat::pack,
                                                      PackedFormat::perm, PackedFormat::cce};

std::string format_name(PackedFormat format);  // "CCS", "PACK", "PERM", "CCE"

// Reals one packed spectrum of length n occupies (CCE counted as reals).
std::size_t packed_real_count(PackedFormat format, std::size_t n);

// Packs X[0..n/2] of a spectrum (full or half, at least n/2+1 values).
std::vector<long double> pack_spectrum(std::span<const LongComplex> spectrum, std::size_t n,
                                       PackedFormat format);
// The half spectrum X[0..n/2] a packed array holds.
std::vector<LongComplex> unpack_spectrum(std::span<const long double> packed, std::size_t n,
                                         PackedFormat format);
// Full spectrum of n values from its half, by conjugate symmetry.
std::vector<LongComplex> conjugate_even_extension(std::span<const LongComplex> half, std::size_t n);

// One-dimensional: n reals -> packed reals (forward, sign -1).
template <class T>
std::vector<long double> naive_real_forward(std::span<const T> input, PackedFormat format,
                                            long double scale = 1);
// One-dimensional: packed reals -> n reals (backward, sign +1).
template <class T>
std::vector<long double> naive_real_backward(std::span<const T> packed, std::size_t n,
                                             PackedFormat format, long double scale = 1);

template <class T>
std::vector<long double> naive_real_forward(const std::vector<T>& input, PackedFormat format,
                                            long double scale = 1) {
  return naive_real_forward(std::span<const T>(input), format, scale);
}
template <class T>
std::vector<long double> naive_real_backward(const std::vector<T>& packed, std::size_t n,
                                             PackedFormat format, long double scale = 1) {
  return naive_real_backward(std::span<const T>(packed), n, format, scale);
}

// Batches of one-dimensional real transforms. `real_layout` (rank 1) locates
// the reals, `packed_layout` (rank 1, length packed_real_count) the packed
// reals; results are dense, transform after transform.
template <class T>
std::vector<long double> naive_real_forward(const T* input, const Layout& real_layout,
                                            PackedFormat format, long double scale = 1);
template <class T>
std::vector<long double> naive_real_backward(const T* packed, const Layout& packed_layout,
                                             std::size_t n, PackedFormat format,
                                             long double scale = 1);

// Multi-dimensional real transforms with the conjugate-even half stored as
// complex values (the last, fastest dimension holds n/2+1 values).
// Dense forms first, then batches through layouts: `real_layout` over reals
// with the real lengths, `half_layout` over complex values with
// half_lengths(real_lengths).
std::vector<LongComplex> naive_real_forward_md(std::span<const long double> input,
                                               const std::vector<std::size_t>& lengths,
                                               long double scale = 1);
std::vector<long double> naive_real_backward_md(std::span<const LongComplex> half,
                                                const std::vector<std::size_t>& lengths,
                                                long double scale = 1);
template <class T>
std::vector<LongComplex> naive_real_forward_md(const T* input, const Layout& real_layout,
                                               long double scale = 1);
template <class T>
std::vector<long double> naive_real_backward_md(const std::complex<T>* half,
                                                const Layout& half_layout,
                                                const std::vector<std::size_t>& real_lengths,
                                                long double scale = 1);

}  // namespace nxr::test

#endif
