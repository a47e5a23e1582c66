// The exported split-complex fixed-radix stage kernels of single precision:
// first stages of the leaf radices 2, 3, 4, 5, 6, 7, 8, 11, 13 and 16,
// outermost stages of the radices 3, 4, 5, 7, 11 and 13, forward and
// inverse. The work is in split_stage.h; each entry names one instance.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/split_stage.h"

extern "C" {

// First stages.

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime2_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  // The last template argument picks the direction: false in the Fwd entries, true in the Inv
  // ones, for both stage templates. Radix and direction are compile-time constants, so each
  // exported name is bound to one instance and nothing is chosen at run time.
  NXR_BUILD_NS::split_stage::first_stage<float, 2, false>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// The roots of unity for radix 2 are 1 and -1, which are their own conjugates, so scaling apart
// both directions form the same sum and difference: inputs 3 and 1 give 4 and 2 either way.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime2_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  // The radix in the template argument must agree with the number in the exported name. The
  // first-stage entries share one parameter list, so a wrong radix or direction here still
  // compiles and links, and shows only in the results.
  NXR_BUILD_NS::split_stage::first_stage<float, 2, true>(src_re, src_im, stride, dst, count, blocks,
                                                         index);
}

// C linkage keeps the parameter types out of the symbol. A changed parameter list still links
// against callers built for the old one, so every declaration of an entry has to change together
// with its definition.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime3_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  // A first stage reads real and imaginary parts from two arrays but writes through the single
  // pointer dst. The outermost entries are the mirror image, one source and two destinations, so
  // split data appears only at the two ends of a transform.
  NXR_BUILD_NS::split_stage::first_stage<float, 3, false>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// For radix 3 the cosine is -0.5 and the sine 0.8660 in size. Direction changes only the sign of
// the sine: with inputs 0, 1, 0, output 1 is -0.5 - 0.8660i forward and -0.5 + 0.8660i inverse.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime3_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  // Arguments are handed on exactly as received, with no check and no status returned. The
  // integers stride, count and blocks share a type, so exchanging two of them compiles silently;
  // keep their order in step with the signature.
  NXR_BUILD_NS::split_stage::first_stage<float, 3, true>(src_re, src_im, stride, dst, count, blocks,
                                                         index);
}

// Prime in these names marks the first-stage family, not a prime radix: 4, 6, 8 and 16 are
// composite. Fact marks the outermost family.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime4_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  // The roots for radix 4 are 1, -i, -1 and i, so a 4-point transform needs no real
  // multiplication, only additions and exchanges of parts. Inputs 1, 2, 3, 4 give 10, -2+2i, -2,
  // -2-2i forward.
  NXR_BUILD_NS::split_stage::first_stage<float, 4, false>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime4_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  // An inverse butterfly gives the forward outputs with q and p - q exchanged. For inputs 1, 2, 3,
  // 4 that swaps outputs 1 and 3 and yields 10, -2-2i, -2, -2+2i, while outputs 0 and 2 stay where
  // they are.
  NXR_BUILD_NS::split_stage::first_stage<float, 4, true>(src_re, src_im, stride, dst, count, blocks,
                                                         index);
}

// The entries of index are exactly 32 bits wide by type, while stride, count and blocks are plain
// int. A table of pointer-sized offsets must be narrowed by the caller before it can be passed.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime5_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 5, false>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Roots 1 and 4 of radix 5 are conjugates, as are 2 and 3, so two cosines, 0.3090 and -0.8090, and
// two sines cover the whole transform. The inverse keeps the cosines and negates the sines.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime5_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 5, true>(src_re, src_im, stride, dst, count, blocks,
                                                         index);
}

// Radix 6 is one leaf of its own with a single call, not a chain of the radix-2 and radix-3
// entries; those would each write a separate, complete result to dst.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime6_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 6, false>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Radices 2, 6, 8 and 16 have first-stage entries only. A factorisation that ends in split output
// therefore needs its last factor among 3, 4, 5, 7, 11 and 13 to use this family.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime6_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 6, true>(src_re, src_im, stride, dst, count, blocks,
                                                         index);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime7_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  // Input 1 alone set to 1 returns the roots themselves, a quick test of radix and direction:
  // forward output 1 is then 0.6235 - 0.7818i, the root at 360/7 degrees.
  NXR_BUILD_NS::split_stage::first_stage<float, 7, false>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime7_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 7, true>(src_re, src_im, stride, dst, count, blocks,
                                                         index);
}

// The eighth roots add one irrational constant to those of radix 4, 0.7071, the cosine and sine of
// 45 degrees.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime8_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 8, false>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Every forward entry has an inverse twin, and the double-precision source repeats the same list.
// A new radix needs four entries, two in each source, to keep the set complete.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime8_32f)(const float* src_re, const float* src_im,
                                                 int stride, float* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 8, true>(src_re, src_im, stride, dst, count, blocks,
                                                         index);
}

// The first stages of radices 11 and 13 stand outside the vector-width condition that encloses
// their outermost stages, so this source defines them in every build.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime11_32f)(const float* src_re, const float* src_im,
                                                  int stride, float* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 11, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime11_32f)(const float* src_re, const float* src_im,
                                                  int stride, float* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 11, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// An odd prime p has (p - 1) / 2 conjugate pairs of roots, six for radix 13 against five for radix
// 11. Work in a direct butterfly grows roughly with the square of that number.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime13_32f)(const float* src_re, const float* src_im,
                                                  int stride, float* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 13, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime13_32f)(const float* src_re, const float* src_im,
                                                  int stride, float* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 13, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Radix 16 is the largest leaf. Apart from 0, 1 and 0.7071, its roots bring in only 0.9239 and
// 0.3827, the cosine and sine of 22.5 degrees.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime16_32f)(const float* src_re, const float* src_im,
                                                  int stride, float* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 16, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime16_32f)(const float* src_re, const float* src_im,
                                                  int stride, float* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<float, 16, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Outermost stages.

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact3_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  // Outermost stages take a twiddle table where first stages take none: the legs now hold finished
  // sub-transforms, whose elements must be rotated before the butterfly can join them.
  NXR_BUILD_NS::split_stage::outermost_stage<float, 3, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact3_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  // The order of dst_re and dst_im matters though both have the same type. Exchanged, the call
  // compiles and delivers i times the conjugate of each result, so 3 + 4i arrives as 4 + 3i.
  NXR_BUILD_NS::split_stage::outermost_stage<float, 3, true>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact4_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  // In the usual decimation, element k of leg j is rotated by j k / N of a turn. With N = 12 split
  // as 4 by 3, leg 1, element 1 turns by 30 degrees, a forward factor of 0.8660 - 0.5i.
  NXR_BUILD_NS::split_stage::outermost_stage<float, 4, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact4_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  // The inverse rotates the other way, by the conjugate factor. Some factors are the same both
  // ways: with N = 12, leg 3, element 2 turns by 180 degrees and is multiplied by -1 in either
  // direction.
  NXR_BUILD_NS::split_stage::outermost_stage<float, 4, true>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact5_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<float, 5, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact5_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<float, 5, true>(src, dst_re, dst_im, m, twiddles);
}

// The Fact7 and Prime7 entries are not interchangeable although both are radix 7: their source and
// destination layouts are opposite, and only this one takes twiddles.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact7_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<float, 7, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact7_32f)(const float* src, float* dst_re, float* dst_im,
                                                int m, const float* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<float, 7, true>(src, dst_re, dst_im, m, twiddles);
}

// The SSE builds take radices 11 and 13 from sse_radix_32f.cpp.
#if NXR_BUILD_VECTOR_BITS >= 256
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact11_32f)(const float* src, float* dst_re, float* dst_im,
                                                 int m, const float* twiddles) {
  // An undefined macro counts as 0 in a preprocessor condition. If NXR_BUILD_VECTOR_BITS were not
  // defined before this point, these four entries would drop out without a diagnostic.
  NXR_BUILD_NS::split_stage::outermost_stage<float, 11, false>(src, dst_re, dst_im, m, twiddles);
}

// The names under this condition are supplied by another source in the narrower builds. The two
// sets must stay mutually exclusive, since both in one build would define the same C symbol twice.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact11_32f)(const float* src, float* dst_re, float* dst_im,
                                                 int m, const float* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<float, 11, true>(src, dst_re, dst_im, m, twiddles);
}

// The parameter list has to match the SSE definition of the same name exactly. With C linkage the
// linker cannot tell the two apart by type, and callers use one declaration for both.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact13_32f)(const float* src, float* dst_re, float* dst_im,
                                                 int m, const float* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<float, 13, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact13_32f)(const float* src, float* dst_re, float* dst_im,
                                                 int m, const float* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<float, 13, true>(src, dst_re, dst_im, m, twiddles);
}

#endif
}  // extern "C"
