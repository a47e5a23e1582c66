// The exported split-complex fixed-radix stage kernels of double precision:
// first stages of the leaf radices 2, 3, 4, 5, 6, 7, 8, 11, 13 and 16,
// outermost stages of the radices 3, 4, 5, 7, 11 and 13, forward and
// inverse. The work is in split_stage.h; each entry names one instance.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/split_stage.h"

extern "C" {

// First stages.

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime2_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  // Radix and direction occur nowhere in the argument list, so the compiler could not deduce them;
  // they have to be spelled out at each call.
  NXR_BUILD_NS::split_stage::first_stage<double, 2, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

// The 64f suffix is what separates this symbol from its single-precision namesake. C linkage does
// not encode double against float, so two entries with equal names would collide at link time.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime2_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  // Forward followed by an unscaled inverse returns p times the input: 3 and 1 become 4 and 2,
  // then 6 and 2. No entry has a scale parameter, so a caller cannot ask for a factor here.
  NXR_BUILD_NS::split_stage::first_stage<double, 2, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Double precision needs constants of its own. The sine for radix 3, the root of 3 over 2, is
// irrational, and a value rounded to float would limit results to about seven digits.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime3_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 3, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

// Equal inputs make a simple check for any radix, as the roots sum to zero: 1, 1, 1 gives 3, 0, 0
// in both directions. Because it cannot tell them apart, a test of the direction needs unequal
// inputs.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime3_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 3, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime4_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  // The call names the build's namespace in full. Template instances with one name, compiled for
  // different instruction sets, would be merged by the linker into a single copy, so the qualifier
  // must stay.
  NXR_BUILD_NS::split_stage::first_stage<double, 4, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime4_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  // For purely real input, outputs q and p - q are conjugates. In radix 4 the inverse then differs
  // from the forward result only in the sign of the imaginary parts of outputs 1 and 3.
  NXR_BUILD_NS::split_stage::first_stage<double, 4, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// The index table keeps 32-bit entries in double precision too. Only the sample type changes
// between the two sources, so one table type serves both.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime5_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 5, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

// With input 1 alone set to 1, output 1 is 0.3090 + 0.9511i here and 0.3090 - 0.9511i in the
// forward entry, the root at 72 degrees and its conjugate.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime5_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 5, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// The factors 2 and 3 of radix 6 have no common divisor, so a 6-point transform can be split into
// them by reordering alone, without twiddles in between. Radices 4, 8 and 16 do not allow this.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime6_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 6, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime6_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 6, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Both source arrays are const and dst is the only writable pointer. None is marked restrict, so
// the signature itself promises the compiler nothing about overlap.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime7_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 7, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime7_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 7, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Radix 8 equals three radix-2 levels in one pass. Its roots at odd multiples of 45 degrees have
// parts of equal size, 0.7071, so such a product needs two multiplications rather than four.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime8_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 8, false>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime8_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 8, true>(src_re, src_im, stride, dst, count,
                                                          blocks, index);
}

// Radix 11 is prime and cannot be broken into smaller leaves of this set, so a length with the
// factor 11 needs this entry or its inverse for that factor in the first stage.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime11_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 11, false>(src_re, src_im, stride, dst, count,
                                                            blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime11_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index) {
  // Input 1 alone set to 1 gives 0.8413 + 0.5406i as output 1, the root at 360/11 degrees. The
  // forward entry gives the conjugate.
  NXR_BUILD_NS::split_stage::first_stage<double, 11, true>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime13_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index) {
  // Radix 13 has the same test value form: input 1 alone set to 1 gives forward output 1 as 0.8855
  // - 0.4647i, so mistaking 11 for 13 shows at once.
  NXR_BUILD_NS::split_stage::first_stage<double, 13, false>(src_re, src_im, stride, dst, count,
                                                            blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime13_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 13, true>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

// One radix-16 leaf covers what two radix-4 levels would do, including the rotations between them,
// by multiples of 22.5 degrees.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime16_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 16, false>(src_re, src_im, stride, dst, count,
                                                            blocks, index);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime16_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index) {
  NXR_BUILD_NS::split_stage::first_stage<double, 16, true>(src_re, src_im, stride, dst, count,
                                                           blocks, index);
}

// Outermost stages.

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact3_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  // The two destinations come right after the source, then the integer and the table. src and
  // twiddles are both const double pointers, so exchanging them would compile; only their position
  // tells them apart.
  NXR_BUILD_NS::split_stage::outermost_stage<double, 3, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact3_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  // An inverse transform can also be had from the forward one by exchanging real and imaginary
  // parts on both input and output. Exchanging them at one end only gives neither transform.
  NXR_BUILD_NS::split_stage::outermost_stage<double, 3, true>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact4_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  // Leg 0 has the factor 1 for each element, and so has element 0 of every leg. For N = 20 split
  // as 4 by 5, leg 3, element 4 has the largest rotation, 12/20 of a turn or 216 degrees.
  NXR_BUILD_NS::split_stage::outermost_stage<double, 4, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact4_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<double, 4, true>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact5_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  // The radix also fixes how many legs are joined, so a twiddle table built for one radix does not
  // suit another even at equal transform length: 15 as 5 by 3 and as 3 by 5 need different tables.
  NXR_BUILD_NS::split_stage::outermost_stage<double, 5, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact5_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<double, 5, true>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact7_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<double, 7, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact7_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles) {
  // Stage directions must agree throughout a transform. An inverse outermost stage over forward
  // first stages compiles and runs, yet the result is neither the forward nor the inverse
  // transform.
  NXR_BUILD_NS::split_stage::outermost_stage<double, 7, true>(src, dst_re, dst_im, m, twiddles);
}

// The SSE builds take radices 11 and 13 from sse_radix_64f.cpp.
#if NXR_BUILD_VECTOR_BITS >= 256
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact11_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles) {
  // At 256 bits a vector holds four doubles against eight floats, yet the condition is the same in
  // both precisions, so these entries and their single-precision twins come and go together.
  NXR_BUILD_NS::split_stage::outermost_stage<double, 11, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact11_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<double, 11, true>(src, dst_re, dst_im, m, twiddles);
}

// The condition covers radices 11 and 13 only; the outermost stages of 3, 4, 5 and 7 above are
// defined here at any vector width.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact13_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles) {
  NXR_BUILD_NS::split_stage::outermost_stage<double, 13, false>(src, dst_re, dst_im, m, twiddles);
}

NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact13_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles) {
  // Both directions of a radix belong on the same side of the condition. Moving one alone would
  // leave some builds without that symbol or with two definitions of it.
  NXR_BUILD_NS::split_stage::outermost_stage<double, 13, true>(src, dst_re, dst_im, m, twiddles);
}

#endif
}  // extern "C"
