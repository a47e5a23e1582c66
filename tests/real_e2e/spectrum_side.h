// The conjugate-even side of a real case in each storage, against the
// long-double oracles: what a forward transform must write there, reading
// and writing it in a buffer of reals, and the reals a backward transform
// must make of it. Halves are dense conjugate-even halves, transform after
// transform (the last dimension holds n/2+1 complex values).
#ifndef NXR_TESTS_REAL_E2E_SPECTRUM_SIDE_H
#define NXR_TESTS_REAL_E2E_SPECTRUM_SIDE_H

#include <vector>

#include "real_e2e/real_case.h"

namespace nxr::test {

// Above this many reals per transform FFTW 3 long double is the oracle.
inline constexpr std::size_t naive_limit = 2048;

// Halves of the forward transforms of the reals at `layout`.
template <class T>
std::vector<LongComplex> oracle_forward(const T* reals, const Layout& layout, long double scale);

// Dense reals of the backward transforms of dense halves.
std::vector<long double> oracle_backward(const std::vector<LongComplex>& halves,
                                         const RealCase& c, long double scale);

// The values the conjugate-even side must hold, in the order read_spectrum
// gives them (packed two-dimensional images: their defined values only).
std::vector<LongComplex> expected_spectrum(const RealCase& c,
                                           const std::vector<LongComplex>& halves);

// The conjugate-even side of a buffer of reals, in that order.
template <class T> std::vector<LongComplex> read_spectrum(const RealCase& c, const T* buffer);

// Writes halves into the conjugate-even side, rounded to T. One-dimensional
// spectra get arbitrary values in the imaginary slots of X[0] and X[n/2]
// that CCE and CCS keep, which a backward transform must ignore; the places
// of a packed image that hold nothing get `filler`.
template <class T>
void write_spectrum(const RealCase& c, const std::vector<LongComplex>& halves, T* buffer,
                    Random& random, T filler);

// The halves a backward transform reads from the conjugate-even side.
template <class T> std::vector<LongComplex> read_halves(const RealCase& c, const T* buffer);

}  // namespace nxr::test

#endif
