// The element kernels under the conjugation entry points: conjugation
// (copying, or in place), conjugation in reverse order, the one-pass copy
// and mirror of 16-bit half spectra, and interleaving of split complex
// double data. They check nothing; lengths count complex elements.
//
// Every kernel reads a block of its sources before it writes the block of
// the destination at the same indices, so the conjugations accept dst ==
// src. The flips read src from its end while writing dst from its start and
// need disjoint arrays. ConjExtend works from the top down, so its copy
// area may start at or after src (the in-place expansions pass src shifted
// by one component); its mirror area must not overlap src.
#ifndef NXR_DFT_PRIMITIVES_CONJUGATE_KERNELS_H
#define NXR_DFT_PRIMITIVES_CONJUGATE_KERNELS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

NXR_EXPORT void NXR_DFT(ownsConj_64fc_Y8)(const double* src, double* dst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConj_64fc_I_Y8)(double* srcDst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConj_64fc_M7)(const double* src, double* dst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConj_64fc_I_M7)(double* srcDst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConj_32fc_M7)(const float* src, float* dst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConj_32fc_I_M7)(float* srcDst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConj_16sc_M7)(const int16_t* src, int16_t* dst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConj_16sc_I_M7)(int16_t* srcDst, uint32_t len);

NXR_EXPORT void NXR_DFT(ownsConjFlip_64fc_M7)(const double* src, double* dst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConjFlip_32fc_M7)(const float* src, float* dst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsConjFlip_16sc_M7)(const int16_t* src, int16_t* dst, uint32_t len);
// copy[j] = src[j], mirror[len - 1 - j] = conj src[j]; len 0 does nothing.
NXR_EXPORT void NXR_DFT(ownsConjExtend_16sc_M7)(const int16_t* src, int16_t* copy, int16_t* mirror, uint32_t len);

NXR_EXPORT void NXR_DFT(ownsRealToCplx_64f_Y8)(const double* re, const double* im, double* dst, uint32_t len);
NXR_EXPORT void NXR_DFT(ownsCplxToReal_64fc_Y8)(const double* src, double* re, double* im, uint32_t len);

}  // extern "C"

#endif
