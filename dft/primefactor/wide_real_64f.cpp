// Odd-length real transforms of the 512-bit builds, double precision: the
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

// These are the double-precision adapters, table builder, instantiations and exports, arranged so
// that one set of vector templates serves two kinds of caller. The drivers reach the templates
// through a kernel table that vector_set_64f patches, while outside callers use the exported
// radix-3 and radix-5 functions. Both routes end in the same leaf and stage templates, and they
// differ only in how the integer arguments are converted on the way.
template <int32_t R, bool Forward>
void leaf_64f(const double* src, int32_t stride, double* dst, int32_t count, int32_t blocks,
              const int32_t* idx) {
  // The cast keeps the value of any count from zero up, so blocks must not be negative on this
  // route. Unlike the stage adapter, this one has no clamp.
  leaf<double, R, Forward>(src, stride, dst, count, static_cast<uint32_t>(blocks), idx);
}

template <int32_t R, bool Forward>
void stage_64f(const double* src, double* dst, int32_t m, int32_t blocks, const void* twiddles) {
  // The sign is tested before the conversion, since an unsigned value can no longer show that it
  // was negative. With blocks = -2 the stage gets 0, not 4294967294.
  stage<double, R, Forward>(src, dst, m, blocks > 0 ? static_cast<uint32_t>(blocks) : 0u, twiddles);
}

// Returns the incoming table with five leaf slots and two stage slots replaced. It is constexpr,
// and function addresses are constants, so the patched table can be formed at compile time when
// the incoming one is a constant too.
template <bool Forward>
constexpr real_kernel_set<double> vector_set_64f(real_kernel_set<double> set) {
  set.leaf[3] = leaf_64f<3, Forward>;
  set.leaf[5] = leaf_64f<5, Forward>;
  // Radices 7, 11 and 13 are replaced as leaves only, so a driver that needs one of them as a
  // twiddled stage still gets the kernel from the incoming set.
  set.leaf[7] = leaf_64f<7, Forward>;
  set.leaf[11] = leaf_64f<11, Forward>;
  set.leaf[13] = leaf_64f<13, Forward>;
  set.stage[3] = stage_64f<3, Forward>;
  set.stage[5] = stage_64f<5, Forward>;
  return set;
}

}  // namespace

template bool one_level<double>(const void*);
// The direction is a template parameter, so forward and inverse are separate functions and each
// needs its own instantiation.
template void run_one_level<double, true>(const void*, const double*, double*, uint8_t*);
template void run_one_level<double, false>(const void*, const double*, double*, uint8_t*);

}  // namespace wide_real
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

// Double leaves take unsigned stride, count and index entries; a twiddled
// stage's blocks is a signed count, none below zero.
#define NXR_WIDE_REAL_64F(R)                                                                      \
  NXR_EXPORT void NXR_DFT(kvqs_rDftFwd_Prime##R##_64f)(const double* src, uint32_t stride,        \
                                                       double* dst, uint32_t count,               \
                                                       uint32_t blocks, const uint32_t* index) {  \
    NXR_BUILD_NS::prime_factor::wide_real::leaf<double, R, true>(                                 \
        src, stride, dst, count, blocks, reinterpret_cast<const int32_t*>(index));                \
  }                                                                                               \
  NXR_EXPORT void NXR_DFT(kvqs_rDftInv_Prime##R##_64f)(const double* src, uint32_t stride,        \
                                                       double* dst, uint32_t count,               \
                                                       uint32_t blocks, const uint32_t* index) {  \
    NXR_BUILD_NS::prime_factor::wide_real::leaf<double, R, false>(                                \
        src, stride, dst, count, blocks, reinterpret_cast<const int32_t*>(index));                \
  }                                                                                               \
  NXR_EXPORT void NXR_DFT(kvqs_rDftFwd_Fact##R##_64f)(const double* src, double* dst, int32_t m,  \
                                                      int32_t blocks, const void* twiddles) {     \
    NXR_BUILD_NS::prime_factor::wide_real::stage<double, R, true>(                                \
        src, dst, m, blocks > 0 ? static_cast<uint32_t>(blocks) : 0u, twiddles);                  \
  }                                                                                               \
  NXR_EXPORT void NXR_DFT(kvqs_rDftInv_Fact##R##_64f)(const double* src, double* dst, int32_t m,  \
                                                      int32_t blocks, const void* twiddles) {     \
    NXR_BUILD_NS::prime_factor::wide_real::stage<double, R, false>(                               \
        src, dst, m, blocks > 0 ? static_cast<uint32_t>(blocks) : 0u, twiddles);                  \
  }

extern "C" {
// The exported leaves read the unsigned index table through a signed pointer. The language allows
// this for the signed and unsigned forms of one type, and entries below 2^31 keep their value. The
// exported stages take a signed block count, so they repeat the clamp of stage_64f, which the
// single-precision exports with their unsigned count do not need.
NXR_WIDE_REAL_64F(3)
NXR_WIDE_REAL_64F(5)
}

#undef NXR_WIDE_REAL_64F

// Each driver direction starts from its own shared set and overlays the vector kernels of the same
// direction. A radix added to vector_set_64f reaches the drivers through this call, but gets no
// exported name from it.
NXR_PF_REAL_KERNELS(double, 64f)
NXR_PF_REAL_DRIVERS(double, 64f,
                    (NXR_BUILD_NS::prime_factor::wide_real::vector_set_64f<true>(
                        NXR_PF_REAL_SET(64f, Fwd))),
                    (NXR_BUILD_NS::prime_factor::wide_real::vector_set_64f<false>(
                        NXR_PF_REAL_SET(64f, Inv))))
