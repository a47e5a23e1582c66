// Odd-length real transforms of the 512-bit builds, single precision: the
// vector radix-3 and radix-5 leaf and twiddled stages (wide_real.h) under
// their exported names, and the drivers over them with the vector leaves of
// 7, 11 and 13 too; the other kernels (and the exported names of those
// leaves) are the ones every build shares (pf_real_exports.h).
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/pf_real_exports.h"
#include "dft/primefactor/wide_real.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide_real {
namespace {

// The adapters below put the 512-bit float leaf and stage templates behind signatures with signed
// block counts, which is the form the kernel table's slots are filled with. vector_set_32f takes a
// ready table for one direction and overwrites the slots that have a vector kernel, and the
// drivers at the end are built from the result. The exported radix-3 and radix-5 functions bypass
// the adapters and call the same templates directly, so a direct call and a driver run reach the
// same arithmetic.
template <int32_t R, bool Forward>
void leaf_32f(const float* src, int32_t stride, float* dst, int32_t count, int32_t blocks,
              const int32_t* idx) {
  leaf<float, R, Forward>(src, stride, dst, count, static_cast<uint32_t>(blocks), idx);
}

template <int32_t R, bool Forward>
void stage_32f(const float* src, float* dst, int32_t m, int32_t blocks, const void* twiddles) {
  // A count of zero or below becomes zero blocks. A bare cast would turn -1 into 4294967295 and
  // send the stage far past its data.
  stage<float, R, Forward>(src, dst, m, blocks > 0 ? static_cast<uint32_t>(blocks) : 0u, twiddles);
}

// Works on its own copy of the table, so the set passed in is unchanged. Forward must match the
// direction of the incoming set, because the slots not overwritten keep their old kernels.
template <bool Forward>
constexpr real_kernel_set<float> vector_set_32f(real_kernel_set<float> set) {
  // Slots are indexed by radix, so the subscript and the template argument must be the same
  // number.
  set.leaf[3] = leaf_32f<3, Forward>;
  set.leaf[5] = leaf_32f<5, Forward>;
  set.leaf[7] = leaf_32f<7, Forward>;
  set.leaf[11] = leaf_32f<11, Forward>;
  set.leaf[13] = leaf_32f<13, Forward>;
  // Only radices 3 and 5 get a vector stage. For 7, 11 and 13 the stage slot keeps the kernel that
  // came in, even though their leaf was replaced.
  set.stage[3] = stage_32f<3, Forward>;
  set.stage[5] = stage_32f<5, Forward>;
  return set;
}

}  // namespace

// Explicit instantiations emit the single-precision code in this translation unit, so other units
// can link to it.
template bool one_level<float>(const void*);
template void run_one_level<float, true>(const void*, const float*, float*, uint8_t*);
template void run_one_level<float, false>(const void*, const float*, float*, uint8_t*);

}  // namespace wide_real
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

// Each use defines four functions: leaf and twiddled stage, both forward and inverse. R is pasted
// into the names and also passed as the template argument, so it must be a plain number: 3 gives
// kvqs_rDftFwd_Prime3_32f. Block counts are unsigned here and go through without the clamp of
// stage_32f.
#define NXR_WIDE_REAL_32F(R)                                                                     \
  NXR_EXPORT void NXR_DFT(kvqs_rDftFwd_Prime##R##_32f)(const float* src, int32_t stride,         \
                                                       float* dst, int32_t count, uint32_t blocks, \
                                                       const int32_t* index) {                   \
    NXR_BUILD_NS::prime_factor::wide_real::leaf<float, R, true>(src, stride, dst, count, blocks, \
                                                                index);                          \
  }                                                                                              \
  NXR_EXPORT void NXR_DFT(kvqs_rDftInv_Prime##R##_32f)(const float* src, int32_t stride,         \
                                                       float* dst, int32_t count, uint32_t blocks, \
                                                       const int32_t* index) {                   \
    NXR_BUILD_NS::prime_factor::wide_real::leaf<float, R, false>(src, stride, dst, count,        \
                                                                 blocks, index);                 \
  }                                                                                              \
  NXR_EXPORT void NXR_DFT(kvqs_rDftFwd_Fact##R##_32f)(const float* src, float* dst, int32_t m,   \
                                                      uint32_t blocks, const void* twiddles) {   \
    NXR_BUILD_NS::prime_factor::wide_real::stage<float, R, true>(src, dst, m, blocks, twiddles); \
  }                                                                                              \
  NXR_EXPORT void NXR_DFT(kvqs_rDftInv_Fact##R##_32f)(const float* src, float* dst, int32_t m,   \
                                                      uint32_t blocks, const void* twiddles) {   \
    NXR_BUILD_NS::prime_factor::wide_real::stage<float, R, false>(src, dst, m, blocks,           \
                                                                  twiddles);                     \
  }

extern "C" {
NXR_WIDE_REAL_32F(3)
NXR_WIDE_REAL_32F(5)
}

#undef NXR_WIDE_REAL_32F

// The set named Fwd goes with true and the one named Inv with false. Crossing them would leave one
// table with kernels of both directions.
NXR_PF_REAL_KERNELS(float, 32f)
NXR_PF_REAL_DRIVERS(float, 32f,
                    (NXR_BUILD_NS::prime_factor::wide_real::vector_set_32f<true>(
                        NXR_PF_REAL_SET(32f, Fwd))),
                    (NXR_BUILD_NS::prime_factor::wide_real::vector_set_32f<false>(
                        NXR_PF_REAL_SET(32f, Inv))))
