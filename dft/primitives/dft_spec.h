// The any-length DFT spec of the primitive layer and the pieces it is built
// from: root tables, direct kernels, chirp convolution and the even-length
// real recombination. Exported per build as nxr_dft_<tag>_<name>.
#ifndef NXR_DFT_PRIMITIVES_DFT_SPEC_H
#define NXR_DFT_PRIMITIVES_DFT_SPEC_H

#include <cstdint>

#include "dft/primitives/primitives.h"

extern "C" {

// ---- Spec operations, single precision -----------------------------------

NXR_EXPORT int NXR_DFT(kvqsDFTGetSize_C_32fc)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                              int32_t* init_bytes, int32_t* work_bytes);
// The three counts come back through the pointers, which leaves the int result free for the
// status. They are computed from n, flag and hint, so a result for one set must not be reused for
// another.
NXR_EXPORT int NXR_DFT(kvqsDFTGetSize_R_32f)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                             int32_t* init_bytes, int32_t* work_bytes);
// spec_memory needs the spec_bytes and init_buffer the init_bytes reported for the same n, flag
// and hint. The third count, work_bytes, is not used here; it concerns the work argument of the
// transforms.
NXR_EXPORT int NXR_DFT(kvqsDFTInit_C_32fc)(int32_t n, int flag, int hint, void* spec_memory,
                                           void* init_buffer);
NXR_EXPORT int NXR_DFT(kvqsDFTInit_R_32f)(int32_t n, int flag, int hint, void* spec_memory,
                                          void* init_buffer);
// Hands the new spec back through *spec, so the caller passes the address of its own pointer and
// supplies neither spec memory nor an init buffer.
NXR_EXPORT int NXR_DFT(kvqsDFTInitAlloc_C_32fc)(void** spec, int32_t n, int flag, int hint);
// The split kind has no GetSize or Init entry, so this is the way to build the spec that
// kvqsDFTFwd_CToC_32f and its inverse take.
NXR_EXPORT int NXR_DFT(kvqsDFTInitAlloc_C_32f)(void** spec, int32_t n, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsDFTInitAlloc_R_32f)(void** spec, int32_t n, int flag, int hint);
// Builds a spec with its own kind tag. Pair it with the OutOrd transforms, OutOrdGetBufSize and
// OutOrdFree, not with the plain complex entries of the same signature.
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdInitAlloc_C_32fc)(void** spec, int32_t n, int flag, int hint);
// Takes the pointer by value, so the caller's variable still holds the old address after the call
// and must not be used again.
NXR_EXPORT int NXR_DFT(kvqsDFTFree_C_32fc)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsDFTFree_C_32f)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsDFTFree_R_32f)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdFree_C_32fc)(void* spec);
// Reads a finished spec, so it has to follow Init or InitAlloc; n, flag and hint are not needed a
// second time.
NXR_EXPORT int NXR_DFT(kvqsDFTGetBufSize_C_32fc)(const void* spec, int32_t* size);
NXR_EXPORT int NXR_DFT(kvqsDFTGetBufSize_C_32f)(const void* spec, int32_t* size);
NXR_EXPORT int NXR_DFT(kvqsDFTGetBufSize_R_32f)(const void* spec, int32_t* size);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdGetBufSize_C_32fc)(const void* spec, int32_t* size);

// One pointer per side carries both parts of each complex value, so a length of 6 takes 12 floats.
// No length is passed: it comes from the spec, and src and dst must have room for it.
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_CToC_32fc)(const float* src, float* dst, const void* spec,
                                             uint8_t* work);
// Uses the same spec as the forward entry. Direction is chosen by the function called, as no Init
// entry has a direction argument.
NXR_EXPORT int NXR_DFT(kvqsDFTInv_CToC_32fc)(const float* src, float* dst, const void* spec,
                                             uint8_t* work);
// Real and imaginary parts lie in separate arrays here, so a length of 6 takes 6 floats in each of
// the four arrays.
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_CToC_32f)(const float* src_re, const float* src_im,
                                            float* dst_re, float* dst_im, const void* spec,
                                            uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTInv_CToC_32f)(const float* src_re, const float* src_im,
                                            float* dst_re, float* dst_im, const void* spec,
                                            uint8_t* work);
// Position k of dst need not hold bin k. The result suits work that treats bins alike, such as
// multiplying two spectra made with the same spec, before the OutOrd inverse reads it back.
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdFwd_CToC_32fc)(const float* src, float* dst, const void* spec,
                                                   uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdInv_CToC_32fc)(const float* src, float* dst, const void* spec,
                                                   uint8_t* work);

// The three forward real entries differ in how they lay out the spectrum. A real input of length 8
// has 5 distinct bins, 0 to 4, the others being conjugates; bins 0 and 4 are purely real, which
// leaves 8 independent values to store.
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_RToPerm_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_RToPack_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
// CCS customarily keeps bins 0 to n/2 as full pairs, zeros included: for length 8 that is 5 pairs
// or 10 floats, so dst must be longer than src.
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_RToCCS_32f)(const float* src, float* dst, const void* spec,
                                              uint8_t* work);
// The source must be in the layout that the name states. Perm, Pack and CCS spectra are plain
// float pointers alike, so the compiler cannot catch a mix-up.
NXR_EXPORT int NXR_DFT(kvqsDFTInv_PermToR_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTInv_PackToR_32f)(const float* src, float* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTInv_CCSToR_32f)(const float* src, float* dst, const void* spec,
                                              uint8_t* work);

// ---- Spec operations, double precision -----------------------------------

NXR_EXPORT int NXR_DFT(kvqsDFTGetSize_C_64fc)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                              int32_t* init_bytes, int32_t* work_bytes);
// Ask again for double precision: each element is twice as wide as a float, so counts from the 32f
// query do not carry over.
NXR_EXPORT int NXR_DFT(kvqsDFTGetSize_R_64f)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                             int32_t* init_bytes, int32_t* work_bytes);
NXR_EXPORT int NXR_DFT(kvqsDFTInit_C_64fc)(int32_t n, int flag, int hint, void* spec_memory,
                                           void* init_buffer);
// Takes over the caller's block as its 32f counterpart does; the void pointers would also accept
// memory sized for single precision, so the caller has to keep the two apart.
NXR_EXPORT int NXR_DFT(kvqsDFTInit_R_64f)(int32_t n, int flag, int hint, void* spec_memory,
                                          void* init_buffer);
NXR_EXPORT int NXR_DFT(kvqsDFTInitAlloc_C_64fc)(void** spec, int32_t n, int flag, int hint);
// Both the split and the complex double spec come back as a void pointer, so the type does not
// record which transforms may use it.
NXR_EXPORT int NXR_DFT(kvqsDFTInitAlloc_C_64f)(void** spec, int32_t n, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsDFTInitAlloc_R_64f)(void** spec, int32_t n, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdInitAlloc_C_64fc)(void** spec, int32_t n, int flag, int hint);
NXR_EXPORT int NXR_DFT(kvqsDFTFree_C_64fc)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsDFTFree_C_64f)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsDFTFree_R_64f)(void* spec);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdFree_C_64fc)(void* spec);
// The size belongs to this one spec; a work buffer shared between several specs must be as large
// as the largest size reported.
NXR_EXPORT int NXR_DFT(kvqsDFTGetBufSize_C_64fc)(const void* spec, int32_t* size);
NXR_EXPORT int NXR_DFT(kvqsDFTGetBufSize_C_64f)(const void* spec, int32_t* size);
NXR_EXPORT int NXR_DFT(kvqsDFTGetBufSize_R_64f)(const void* spec, int32_t* size);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdGetBufSize_C_64fc)(const void* spec, int32_t* size);

NXR_EXPORT int NXR_DFT(kvqsDFTFwd_CToC_64fc)(const double* src, double* dst, const void* spec,
                                             uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTInv_CToC_64fc)(const double* src, double* dst, const void* spec,
                                             uint8_t* work);
// All four arrays hold one double per element of the length, while the 64fc entries put both parts
// behind a single pointer.
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_CToC_64f)(const double* src_re, const double* src_im,
                                            double* dst_re, double* dst_im, const void* spec,
                                            uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTInv_CToC_64f)(const double* src_re, const double* src_im,
                                            double* dst_re, double* dst_im, const void* spec,
                                            uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdFwd_CToC_64fc)(const double* src, double* dst, const void* spec,
                                                   uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTOutOrdInv_CToC_64fc)(const double* src, double* dst, const void* spec,
                                                   uint8_t* work);

// The layout reasoning of the single-precision real entries holds here too, counted in doubles
// instead of floats.
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_RToPerm_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_RToPack_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTFwd_RToCCS_64f)(const double* src, double* dst, const void* spec,
                                              uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTInv_PermToR_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
NXR_EXPORT int NXR_DFT(kvqsDFTInv_PackToR_64f)(const double* src, double* dst, const void* spec,
                                               uint8_t* work);
// For length 8 a CCS source customarily spans 10 doubles while the real result has 8, so the
// source is the longer array.
NXR_EXPORT int NXR_DFT(kvqsDFTInv_CCSToR_64f)(const double* src, double* dst, const void* spec,
                                              uint8_t* work);

// ---- Root tables (both precisions) ---------------------------------------

NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftBase_32f)(int32_t n);
NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftBase_64f)(int32_t n);
// Builds the root table in memory the caller provides, sized by the matching GetSize entry; the
// Create entry needs no memory argument. The 32f and 64f versions take the same argument types, so
// a mismatch would compile.
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftBase_32f)(int32_t n, void* memory);
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftBase_64f)(int32_t n, void* memory);
// The typed result is what the direct, recombination and chirp setups take as base, so the root
// table has to be built before them.
NXR_EXPORT float* NXR_DFT(ownsCreateTabDftBase_32f)(int32_t n);
NXR_EXPORT double* NXR_DFT(ownsCreateTabDftBase_64f)(int32_t n);
NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftDir_32f)(int32_t m);
NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftDir_64f)(int32_t m);
// m and base_length are separate because a longer table can serve a shorter transform. A table
// contains the roots of order m only if m divides base_length: root k of order 5 equals root 4k of
// order 20.
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftDir_32f)(int32_t m, const float* base,
                                                   int32_t base_length, void* memory);
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftDir_64f)(int32_t m, const double* base,
                                                   int32_t base_length, void* memory);
// Returns an untyped table that is passed to the direct kernels as their table argument.
NXR_EXPORT void* NXR_DFT(ownsCreateTabDftDir_32f)(int32_t m, const float* base,
                                                  int32_t base_length);
NXR_EXPORT void* NXR_DFT(ownsCreateTabDftDir_64f)(int32_t m, const double* base,
                                                  int32_t base_length);

// ---- Direct kernels (both precisions) ------------------------------------
// dir 1 forward, any other value inverse; unnormalised; src may equal dst;
// work holds (N-1)/2 or N/2-1 fold records, 16-byte aligned.

NXR_EXPORT void NXR_DFT(ownscDft_Dir_32fc)(const float* src, float* dst, int32_t n, int dir,
                                           const void* table, void* work);
// Folding pairs index k with n-k. For n = 7 the pairs are (1,6), (2,5) and (3,4), giving (7-1)/2 =
// 3 records; for n = 8 they are (1,7), (2,6) and (3,5), giving 8/2-1 = 3, and index 4 has no
// partner.
NXR_EXPORT void NXR_DFT(ownscDft_Dir_64fc)(const double* src, double* dst, int32_t n, int dir,
                                           const void* table, void* work);
// The split form takes n and dir like the single-pointer one; only the data arguments double, from
// two arrays to four.
NXR_EXPORT void NXR_DFT(ownscDft_Dir_32f)(const float* src_re, const float* src_im, float* dst_re,
                                          float* dst_im, int32_t n, int dir, const void* table,
                                          void* work);
NXR_EXPORT void NXR_DFT(ownscDft_Dir_64f)(const double* src_re, const double* src_im,
                                          double* dst_re, double* dst_im, int32_t n, int dir,
                                          const void* table, void* work);
// There is no dir argument for real data, because the two sides hold different things: samples on
// one, a packed spectrum on the other. Each direction therefore has its own entry.
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Dir_32f)(const float* src, float* dst, int32_t n,
                                             const void* table, void* work);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_Dir_64f)(const double* src, double* dst, int32_t n,
                                             const void* table, void* work);
// Unnormalised like the others, so a forward pass followed by this one returns the input times n;
// a factor of 1/n has to be applied separately.
NXR_EXPORT void NXR_DFT(ownsrDftInv_Dir_32f)(const float* src, float* dst, int32_t n,
                                             const void* table, void* work);
NXR_EXPORT void NXR_DFT(ownsrDftInv_Dir_64f)(const double* src, double* dst, int32_t n,
                                             const void* table, void* work);

// ---- Even-length real recombination, single precision --------------------

NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftFwdRec_32f)(int32_t n);
// Forward and inverse have tables of their own. A spec that runs both directions needs the sum of
// the two sizes, which recombination_sizes in dft_spec_engine.h forms.
NXR_EXPORT int32_t NXR_DFT(ownsGetSizeTabDftInvRec_32f)(int32_t n);
// Unlike the direct tables, no base_length is passed, so the roots behind base have to suit n
// itself.
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftFwdRec_32f)(int32_t n, const float* base, void* memory);
NXR_EXPORT uint8_t* NXR_DFT(ownsInitTabDftInvRec_32f)(int32_t n, const float* base, void* memory);
NXR_EXPORT void* NXR_DFT(ownsCreateTabDftFwdRec_32f)(int32_t n, const float* base);
NXR_EXPORT void* NXR_DFT(ownsCreateTabDftInvRec_32f)(int32_t n, const float* base);
// Works in place on the spectrum of a half-length complex transform. The tables are set up with
// the full even length but this pass takes half of it: a real length of 16 uses n = 16 there and
// half = 8 here.
NXR_EXPORT void NXR_DFT(ownsrDftFwdRecombine_32f)(float* data, int32_t half, const void* table);
// Reads src and writes dst, so the caller's spectrum can stay untouched, whereas the forward pass
// overwrites its data.
NXR_EXPORT void NXR_DFT(ownsrDftInvRecombine_32f)(const float* src, float* dst, int32_t half,
                                                  const void* table);

// ---- Chirp convolution, both precisions ----------------------------------

#define NXR_CHIRP_ENTRIES(Real, P, PC)                                                             \
  NXR_EXPORT int NXR_DFT(ownsGetSizeDftConv_##P)(void* spec, int32_t n, int32_t base_length,      \
                                                 int32_t* spec_bytes, int32_t* init_bytes,        \
                                                 int32_t* work_bytes);                            \
  NXR_EXPORT int NXR_DFT(ownsInitDftConv_##P)(void* spec, int32_t n, const Real* base,            \
                                              int32_t base_length, uint8_t* spec_memory,          \
                                              uint8_t* init_buffer);                              \
  NXR_EXPORT int NXR_DFT(ownsInitAllocDftConv_##P)(void* spec, int32_t n, const Real* base,       \
                                                   int32_t base_length);                          \
  NXR_EXPORT int NXR_DFT(ownscDft_Conv_##PC)(const void* spec, const Real* src, Real* dst,        \
                                             int32_t n, int dir, uint8_t* work);                  \
  NXR_EXPORT int NXR_DFT(ownscDft_Conv_##P)(const void* spec, const Real* src_re,                 \
                                            const Real* src_im, Real* dst_re, Real* dst_im,       \
                                            int dir, uint8_t* work);                              \
  NXR_EXPORT int NXR_DFT(ownsrDftFwd_Conv_##P)(const void* spec, const Real* src, Real* dst,      \
                                               uint8_t* work);                                    \
  NXR_EXPORT int NXR_DFT(ownsrDftInv_Conv_##P)(const void* spec, const Real* src, Real* dst,      \
                                               uint8_t* work);
// Declares the seven chirp entries for float. P completes the split, real and setup names, and PC
// only ownscDft_Conv_32fc. That entry alone among the four transforms takes n; the others get the
// length from the spec. The macro body ends in a semicolon, so none follows here.
NXR_CHIRP_ENTRIES(float, 32f, 32fc)
NXR_CHIRP_ENTRIES(double, 64f, 64fc)
#undef NXR_CHIRP_ENTRIES

}  // extern "C"

#endif
