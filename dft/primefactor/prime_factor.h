// What other folders use of the prime-factor engines: the plan builders and
// the complex, split, out-of-order and real transforms of both precisions.
// The plan lives in the DFT record's prime-factor entries (dft_spec,
// pf_factor); the record's owner frees an allocated plan's tables, a direct
// table shared by several entries once.
#ifndef NXR_DFT_PRIMEFACTOR_PRIME_FACTOR_H
#define NXR_DFT_PRIMEFACTOR_PRIME_FACTOR_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

// The spec already holds the factor list, its last level index, the
// prime-factor mode and the out-of-order flag. The query rearranges the
// spec as the builders do, writes its work size, and answers the table bytes
// and the initialisation scratch bytes (each to be reserved with 64 bytes
// of slack). Always 0.
NXR_EXPORT int NXR_DFT(ownsGetSizeDftPrimeFact_64f_64f)(void* spec, int32_t n, int32_t unused,
                                                        int32_t* table_bytes, int32_t* init_bytes);
// Builds the plan into the memory at *spec_cursor (tables) and *init_cursor
// (out-of-order scratch), advancing both. base holds base_length roots
// e^(-2 pi i k/base_length), base_length a multiple of n.
NXR_EXPORT void NXR_DFT(ownsInitDftPrimeFact_64f_64f)(void* spec, int32_t n, const double* base,
                                                      int32_t base_length, uint8_t** spec_cursor,
                                                      uint8_t** init_cursor);
// Builds the plan with every table allocated apart: 0, or -9 at the first
// allocation that fails (what was made stays recorded for the
// spec's owner to free).
NXR_EXPORT int NXR_DFT(ownsInitAllocDftPrimeFact_64f)(void* spec, int32_t n, const double* base,
                                                      int32_t base_length);

// Unnormalised transforms of the planned length in natural order; dst may
// equal src; work holds the plan's work size and starts on 64 bytes.
NXR_EXPORT int NXR_DFT(ownscDftFwd_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                                   uint8_t* work);
NXR_EXPORT int NXR_DFT(ownscDftInv_PrimeFact_64fc)(const void* spec, const double* src, double* dst,
                                                   uint8_t* work);

// The same on split arrays (real parts, imaginary parts); the stages run
// in the work buffer, so dst may equal src.
NXR_EXPORT int NXR_DFT(ownscrDftFwd_PrimeFact_64f)(const void* spec, const double* src_re,
                                                   const double* src_im, double* dst_re,
                                                   double* dst_im, uint8_t* work);
NXR_EXPORT int NXR_DFT(ownscrDftInv_PrimeFact_64f)(const void* spec, const double* src_re,
                                                   const double* src_im, double* dst_re,
                                                   double* dst_im, uint8_t* work);

// Odd-length real transforms: N reals to the half spectrum in Perm order
// (X_0, then re X_k, im X_k) and back, unnormalised; dst may equal src;
// work holds the plan's work size.
NXR_EXPORT void NXR_DFT(ownsrDftFwd_PrimeFact_64f)(const void* spec, const double* src, double* dst,
                                                   uint8_t* work);
NXR_EXPORT void NXR_DFT(ownsrDftInv_PrimeFact_64f)(const void* spec, const double* src, double* dst,
                                                   uint8_t* work);

// Out-of-order transforms of a plan built in out-of-order mode: the
// forward result in the stages' digit-reversed order, which the inverse
// takes back to natural order. dst may equal src; work holds the plan's
// work size (none without a generic radix).
NXR_EXPORT void NXR_DFT(ownscDftFwd_OutOrd_64fc)(const void* spec, const double* src, double* dst,
                                                 uint8_t* work);
NXR_EXPORT void NXR_DFT(ownscDftInv_OutOrd_64fc)(const void* spec, const double* src, double* dst,
                                                 uint8_t* work);

// Leaf kernels: for b < blocks, t < count, the DFT of the P inputs
// src[idx[b] + t stride + k count stride] into the transform's P slots from
// dst[(b count + t) P], pair-split for an even P.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime2_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime2_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);

// The single-precision engine: the same builders and transforms on float
// data, its spec a dft_spec<float>; the out-of-order pair is not yet reached
// from the transform entry points.
NXR_EXPORT int NXR_DFT(ownsGetSizeDftPrimeFact_32f_32f)(void* spec, int32_t n, int32_t unused,
                                                        int32_t* table_bytes, int32_t* init_bytes);
NXR_EXPORT void NXR_DFT(ownsInitDftPrimeFact_32f_32f)(void* spec, int32_t n, const float* base,
                                                      int32_t base_length, uint8_t** spec_cursor,
                                                      uint8_t** init_cursor);
NXR_EXPORT int NXR_DFT(ownsInitAllocDftPrimeFact_32f)(void* spec, int32_t n, const float* base,
                                                      int32_t base_length);
NXR_EXPORT void NXR_DFT(ownscDftFwd_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                                    uint8_t* work);
NXR_EXPORT void NXR_DFT(ownscDftInv_PrimeFact_32fc)(const void* spec, const float* src, float* dst,
                                                    uint8_t* work);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_PrimeFact_32f)(const void* spec, const float* src_re,
                                                    const float* src_im, float* dst_re,
                                                    float* dst_im, uint8_t* work);
NXR_EXPORT void NXR_DFT(ownscrDftInv_PrimeFact_32f)(const void* spec, const float* src_re,
                                                    const float* src_im, float* dst_re,
                                                    float* dst_im, uint8_t* work);
NXR_EXPORT void NXR_DFT(ownscDftFwd_OutOrd_32fc)(const void* spec, const float* src, float* dst,
                                                 uint8_t* work);
NXR_EXPORT void NXR_DFT(ownscDftInv_OutOrd_32fc)(const void* spec, const float* src, float* dst,
                                                 uint8_t* work);
NXR_EXPORT void NXR_DFT(ownsrDftFwd_PrimeFact_32f)(const void* spec, const float* src, float* dst,
                                                   uint8_t* work);
NXR_EXPORT void NXR_DFT(ownsrDftInv_PrimeFact_32f)(const void* spec, const float* src, float* dst,
                                                   uint8_t* work);

}  // extern "C"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

// The 512-bit builds' route of a complex transform (Real float or double,
// one direction, unscaled) whose whole plan runs as one pass in registers:
// (record, src, dst, work) -> 0, or -8 for a null array; work is not read.
// What the transform entry above computes for that record, without the
// entry's walk through the plan kinds on every call. Null for every other
// plan. Defined by the 512-bit builds' drivers only.
using whole_route = int (*)(const void* record, const void* src, void* dst, uint8_t* work);
template <class Real, bool Forward>
whole_route in_registers_route(const void* record);

// Whether the complex transform entry above runs the record's plan as its
// leaf and the level above it in one pass with lanes along the leaf's
// entries, an index table that is a permutation of the leaf's blocks
// mapping them to their output runs; and that transform, which builds the
// map without testing the table again on every call (at 768 points the
// tests were about a tenth of a single-precision call). work as the entry's.
template <class Real, bool Forward>
bool entry_lane_plan(const void* record);
template <class Real, bool Forward>
void entry_lane_transform(const void* record, const Real* src, Real* dst, uint8_t* work);

// The same for a breadth-first plan that the entry runs as its leaf over
// every block, then each stage above it.
template <class Real, bool Forward>
bool plain_breadth_first_plan(const void* record);
template <class Real, bool Forward>
void plain_breadth_first_transform(const void* record, const Real* src, Real* dst, uint8_t* work);

}  // namespace wide

namespace wide_real {

// The 512-bit builds' odd real transforms of a one-level plan whose leaf
// and stage have vector kernels, as the real transforms above compute them
// (Perm order, unnormalised; work holds the plan's work size from a 64-byte
// boundary, never null), without their drivers' walk through the plan
// kinds: at 25 points about a sixth of a call. one_level(record) says whether
// the plan is one. Defined by the 512-bit builds' real drivers only.
template <class Real>
bool one_level(const void* record);
template <class Real, bool Forward>
void run_one_level(const void* record, const Real* src, Real* dst, uint8_t* work);

}  // namespace wide_real
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
