// Split-complex drivers of the single-precision prime-factor engine.
//
// Kernel sets: the leaf takes the split first-stage kernel of its radix
// (2, 3, 4, 5, 6, 7, 8, 11, 13 or 16) and the outermost stage the split
// kernel of its (2, 3, 4, 5, 7, 11 or 13); the inner stages are the
// interleaved transform's.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_split.h"
#include "dft/primefactor/pf_stages.h"
#include "dft/primefactor/prime_factor.h"

// The split fixed-radix kernels, as their source exports them.
#define NXR_PF32_SPLIT_KERNELS(P)                                                                 \
  NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime##P##_32f)(const float*, const float*, int32_t,       \
                                                       float*, int32_t, int32_t, const int32_t*); \
  NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime##P##_32f)(const float*, const float*, int32_t,       \
                                                       float*, int32_t, int32_t, const int32_t*);
// An outermost kernel reads one array and writes the real and imaginary parts apart, the reverse
// of a leaf kernel, which reads two arrays and writes one. Its table parameter is const float*, so
// it cannot go into the set as it is and passes through outer32 below.
#define NXR_PF32_SPLIT_OUTER(M)                                                              \
  NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact##M##_32f)(const float*, float*, float*, int32_t, \
                                                      const float*);                         \
  NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact##M##_32f)(const float*, float*, float*, int32_t, \
                                                      const float*);

extern "C" {
// Each line declares a forward and an inverse kernel and brings its own semicolons. The leaf
// radices have to cover the leaf slots NXR_PF32_SET fills, or the set would name an undeclared
// function. The outermost list starts at 3: radix 2 enters its slot without outer32 and takes its
// declaration from elsewhere.
NXR_PF32_SPLIT_KERNELS(2)
NXR_PF32_SPLIT_KERNELS(3)
NXR_PF32_SPLIT_KERNELS(4)
NXR_PF32_SPLIT_KERNELS(5)
NXR_PF32_SPLIT_KERNELS(6)
NXR_PF32_SPLIT_KERNELS(7)
NXR_PF32_SPLIT_KERNELS(8)
NXR_PF32_SPLIT_KERNELS(11)
NXR_PF32_SPLIT_KERNELS(13)
NXR_PF32_SPLIT_KERNELS(16)
NXR_PF32_SPLIT_OUTER(3)
NXR_PF32_SPLIT_OUTER(4)
NXR_PF32_SPLIT_OUTER(5)
NXR_PF32_SPLIT_OUTER(7)
NXR_PF32_SPLIT_OUTER(11)
NXR_PF32_SPLIT_OUTER(13)
}

#undef NXR_PF32_SPLIT_KERNELS
#undef NXR_PF32_SPLIT_OUTER

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using split32 = split_kernels<float>;
using outer32_fn = void(const float*, float*, float*, int32_t, const float*);

// The outermost kernels take their twiddle table typed.
template <outer32_fn* Kernel>
void outer32(const float* src, float* dst_re, float* dst_im, int32_t r, const void* twiddles) {
  // The slots share one signature with a const void* table, and a function pointer of another type
  // cannot be cast to it in a constant expression. With Kernel as a template argument, each radix
  // gets its own wrapper that names its kernel directly. The table must really hold floats.
  Kernel(src, dst_re, dst_im, r, static_cast<const float*>(twiddles));
}

// Dir is pasted into every name: with Fwd, leaf slot 3 becomes ownscrDftFwd_Prime3_32f, with Inv
// ownscrDftInv_Prime3_32f, so both directions fill the same slots. The index is the radix itself.
// The expansion expects a local called set and ends in its own semicolon.
#define NXR_PF32_SET(Dir)                                        \
  set.leaf[2] = NXR_DFT(ownscrDft##Dir##_Prime2_32f);            \
  set.leaf[3] = NXR_DFT(ownscrDft##Dir##_Prime3_32f);            \
  set.leaf[4] = NXR_DFT(ownscrDft##Dir##_Prime4_32f);            \
  set.leaf[5] = NXR_DFT(ownscrDft##Dir##_Prime5_32f);            \
  set.leaf[6] = NXR_DFT(ownscrDft##Dir##_Prime6_32f);            \
  set.leaf[7] = NXR_DFT(ownscrDft##Dir##_Prime7_32f);            \
  set.leaf[8] = NXR_DFT(ownscrDft##Dir##_Prime8_32f);            \
  set.leaf[11] = NXR_DFT(ownscrDft##Dir##_Prime11_32f);          \
  set.leaf[13] = NXR_DFT(ownscrDft##Dir##_Prime13_32f);          \
  set.leaf[16] = NXR_DFT(ownscrDft##Dir##_Prime16_32f);          \
  set.generic_leaf = NXR_DFT(ownscrDft##Dir##_Prime_32f);        \
  set.outer[2] = NXR_DFT(ownscrDft##Dir##_Fact2_32f);            \
  set.outer[3] = outer32<NXR_DFT(ownscrDft##Dir##_Fact3_32f)>;   \
  set.outer[4] = outer32<NXR_DFT(ownscrDft##Dir##_Fact4_32f)>;   \
  set.outer[5] = outer32<NXR_DFT(ownscrDft##Dir##_Fact5_32f)>;   \
  set.outer[7] = outer32<NXR_DFT(ownscrDft##Dir##_Fact7_32f)>;   \
  set.outer[11] = outer32<NXR_DFT(ownscrDft##Dir##_Fact11_32f)>; \
  set.outer[13] = outer32<NXR_DFT(ownscrDft##Dir##_Fact13_32f)>; \
  set.generic_outer = NXR_DFT(ownscrDft##Dir##_Fact_32f);

constexpr split32 make_split_forward32() {
  // The braces initialise the whole set first, so slots the macro skips, such as leaf 9 or outer
  // 6, do not hold indeterminate values, which a constexpr object could not have.
  split32 set{};
  set.stages = forward_stages_32();
  NXR_PF32_SET(Fwd)
  return set;
}

constexpr split32 make_split_inverse32() {
  split32 set{};
  set.stages = inverse_stages_32();
  NXR_PF32_SET(Inv)
  return set;
}

#undef NXR_PF32_SET

// Both sets are compile-time constants, so a transform called during static initialisation finds
// them complete. Whatever the builders call must stay constexpr too.
constexpr split32 split_forward32 = make_split_forward32();
constexpr split32 split_inverse32 = make_split_inverse32();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscrDftFwd_PrimeFact_32f)(const void* spec, const float* src_re, const float* src_im,
                                         float* dst_re, float* dst_im, uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  // The cast checks nothing: spec must point to a dft_spec<float>, and one built for doubles would
  // be misread. The arrays and work go on to run_split untouched.
  pf::run_split(*static_cast<const pf::dft_spec<float>*>(spec), pf::split_forward32, src_re, src_im,
                dst_re, dst_im, work);
}

void NXR_DFT(ownscrDftInv_PrimeFact_32f)(const void* spec, const float* src_re, const float* src_im,
                                         float* dst_re, float* dst_im, uint8_t* work) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  // Only the kernel set differs from the forward entry; the spec type and argument order are the
  // same.
  pf::run_split(*static_cast<const pf::dft_spec<float>*>(spec), pf::split_inverse32, src_re, src_im,
                dst_re, dst_im, work);
}

}  // extern "C"
