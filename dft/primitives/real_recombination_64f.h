// Even-length real DFT through a complex DFT of half the length, double
// precision: the recombination tables and the forward and inverse passes
// that turn the half-length complex spectrum into the Perm spectrum of the
// reals and back. Exported per build as nxr_dft_<tag>_<name>.
#ifndef NXR_DFT_PRIMITIVES_REAL_RECOMBINATION_64F_H
#define NXR_DFT_PRIMITIVES_REAL_RECOMBINATION_64F_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

// n is the real length (even), half = n / 2. Sizes are bytes rounded up to
// 64; the Init builders write at the buffer's first 64-byte boundary and
// return the address just past the table.
NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftFwdRec_64f)(int32_t n);
NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftInvRec_64f)(int32_t n);
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftFwdRec_64f)(int32_t n, const double* base,
                                                      void* memory);
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftInvRec_64f)(int32_t n, const double* base,
                                                      void* memory);
NXR_EXPORT void* NXR_DFT(ownsCreateTabDftFwdRec_64f)(int32_t n, const double* base);
NXR_EXPORT void* NXR_DFT(ownsCreateTabDftInvRec_64f)(int32_t n, const double* base);

// Forward: half complex values in, n reals in Perm order out, in place.
NXR_EXPORT void NXR_DFT(ownsrDftFwdRecombine_64f)(double* data, int32_t half, const void* table);
// Inverse: Perm spectrum in, twice the half-length spectrum out; src may
// equal dst.
NXR_EXPORT void NXR_DFT(ownsrDftInvRecombine_64f)(const double* src, double* dst, int32_t half,
                                                  const void* table);

}  // extern "C"

#endif
