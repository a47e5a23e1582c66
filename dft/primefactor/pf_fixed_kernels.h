// Fixed-radix kernels of the double-precision engine: the interleaved leaf
// kernels of radices 3 to 16, the interleaved twiddled stages of radices 3,
// 4, 5, 7, 11 and 13, and the split leaf and outermost kernels the split
// driver takes.
//
// Leaf: for b < blocks, t < count, the DFT of the p inputs
// src[idx[b] + t stride + k count stride] into the p slots from
// dst[(b count + t) p], pair-split for an even p, interleaved otherwise.
//
// Stage: blocks consecutive blocks of p rest elements; butterfly j of a
// block takes x_k = element j + k rest, k < p, multiplies x_k (k >= 1) by
// w(j, k) (its conjugate in the inverse) and writes its p-point DFT back
// to the same elements. An odd rest is interleaved data and a twiddle table
// of p - 1 interleaved values per butterfly (butterfly 0's never read); an
// even rest is pair-split data and a table of butterfly pairs, per k four
// doubles (re w(2q, k), re w(2q + 1, k), im w(2q, k), im w(2q + 1, k)).
// blocks 0 transforms one block of an even rest and writes it interleaved;
// a negative blocks does nothing. src may equal dst.
#ifndef NXR_DFT_PRIMEFACTOR_PF_FIXED_KERNELS_H
#define NXR_DFT_PRIMEFACTOR_PF_FIXED_KERNELS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

// Interleaved leaf kernels.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime3_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// The inverse takes the same arguments and places its results as the forward kernel does. In
// pf_complex_64fc.cpp the two fill the same entry, leaf[3], of two tables of one type, so their
// signatures have to stay identical.
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime3_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// The parity of the radix ties the leaf to the stage above it. This leaf writes pair-split
// results, and the stage that follows has rest 4, whose evenness makes it read pair-split data. An
// odd leaf and its odd rest agree on interleaved data in the same way, so no argument has to carry
// the layout.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime4_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime4_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// dst is filled without gaps, in order of block and then of transform. With count 3 and blocks 2
// the transforms start at slots 0, 5, 10, 15, 20 and 25, and 30 slots are written. idx changes
// only where a block reads, never where it writes.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime5_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime5_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// Radices 6, 8 and 16 are among the leaves but not among the twiddled stages below, so a plan can
// hold them only as the innermost factor. A length of 18 can be this leaf under a radix-3 stage
// with rest 6, but not a radix-3 leaf under a radix-6 stage.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime6_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime6_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// idx has to hold one entry for each block, the offset of that block's first input. With idx = {0,
// 4}, count 2 and stride 8, transform 1 of block 1 starts at 4 + 8 = 12 and steps by 16, so it
// takes inputs 12, 28, 44 and so on up to 108.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime7_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime7_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// For t < count and k < p the sum t + k count runs through 0 to p count - 1 once, so with a
// positive stride the farthest input of a block is idx[b] + (p count - 1) stride. With count 2 and
// stride 3 that is idx[b] + 45 for this radix, and src has to reach that far.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime8_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime8_64fc)(const double* src, int32_t stride, double* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// There is no fixed leaf of radix 9 or 10, so the kernels go from 8 straight to 11. The tables in
// pf_complex_64fc.cpp start out value-initialised and fill in only the radices that have a kernel.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime11_64fc)(const double* src, int32_t stride, double* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime11_64fc)(const double* src, int32_t stride, double* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
// The declaration serves every build although the definition moves: pf_fixed_64fc.cpp holds it for
// vectors of 256 bits or more, and sse_radix_64f.cpp for the 128-bit builds. A change of signature
// or of slot order has to be made in both.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
// A radix-3 stage over this leaf has rest 16, which makes eight butterfly pairs. With two twiddles
// a butterfly and four doubles a pair for each k, its table is 8 * 2 * 4 = 64 doubles.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime16_64fc)(const double* src, int32_t stride, double* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime16_64fc)(const double* src, int32_t stride, double* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);

// Interleaved twiddled stages.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact3_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// Nothing but the parity of rest selects the data layout and the table format, and twiddles is an
// untyped pointer, so the compiler can't catch a table built for the other parity. For radix 3,
// rest 5 needs 10 interleaved values, the first two of them unread, while rest 4 needs 16 doubles
// in the pair form.
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact3_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// Blocks lie p rest elements apart and share one table, as w(j, k) does not depend on the block.
// With rest 3 and blocks 2, butterfly 2 takes elements 2, 5, 8 and 11 in block 0 and 14, 17, 20
// and 23 in block 1, with the same three twiddles both times.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact4_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// Over an odd rest this stage works on interleaved data, yet a stage above it would have an even
// rest and read pair-split data: rest 5 here is followed by rest 20. The two layouts do not meet,
// so for stages to chain directly an even factor has to be present from the leaf up.
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact4_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// A blocks of 0 is not an empty call. With rest 8 it transforms the single block of 40 elements
// and leaves the result interleaved, where blocks 1 would leave it pair-split. A caller with
// nothing to do has to skip the call, since a block count that runs down to 0 would still write to
// dst.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact5_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact5_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// Working in place holds because every element of a block belongs to one butterfly, which reads
// its inputs and writes back to the same places. With rest 2, butterfly 0 owns elements 0, 2 up to
// 12 and butterfly 1 owns 1, 3 up to 13. A dst that overlaps src at a shift has no such
// protection, as a write could land on an input not read yet.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact7_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact7_64fc)(const double* src, double* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// x_0 is never multiplied, so the table stores k from 1 to 10 only. With rest 8 there are four
// pairs and 4 * 10 * 4 = 160 doubles; a table that also stored k = 0 would shift every later
// entry.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact11_64fc)(const double* src, double* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact11_64fc)(const double* src, double* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);
// With rest 1 a block is 13 neighbouring elements and has just butterfly 0, whose twiddles are not
// read, so the stage comes down to a plain 13-point DFT of each block.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact13_64fc)(const double* src, double* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);
// Takes the forward stage's table unchanged, because the conjugation is part of the
// multiplication. A table that was already conjugated would bring the inverse back to the forward
// twiddles.
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact13_64fc)(const double* src, double* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);

// Split leaf kernels (first stages) and outermost stages.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime2_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
// The split leaves read the real and imaginary parts from two arrays with one shared stride and
// index, but write to a single dst. The split form of the data thus ends with the first stage, and
// what follows works in one buffer. Unlike the double interleaved leaves of this header, they
// start at radix 2.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime2_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime3_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime3_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
// Element i of the input is src_re[i] with src_im[i], so both arrays have to be readable at the
// same offsets. By the leaf rule, with index[b] = 0, count 2 and stride 1, transform 1 takes
// places 1, 3, 5 and 7 of each array.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime4_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime4_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime5_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime5_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime6_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime6_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
// The second source pointer makes this a different function type from the interleaved leaf of the
// same radix, so the two can't share a table of kernels even though the radix and the block
// arguments match.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime7_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime7_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime8_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime8_64f)(const double* src_re, const double* src_im,
                                                 int stride, double* dst, int count, int blocks,
                                                 const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime11_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime11_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime13_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime13_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Prime16_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index);
// The last of the split first stages. A split transform runs one of these leaves first, as only
// they take the index, then any stages between, and one of the outermost stages below at the end,
// which parts the data into two arrays again.
NXR_EXPORT void NXR_DFT(ownscrDftInv_Prime16_64f)(const double* src_re, const double* src_im,
                                                  int stride, double* dst, int count, int blocks,
                                                  const int32_t* index);
// The mirror image of the split leaf: one src goes in, and the real and imaginary parts come out
// in two arrays. There is no blocks argument, since the outermost stage of a transform has a
// single block.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact3_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact3_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact4_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact4_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact5_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact5_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact7_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact7_64f)(const double* src, double* dst_re, double* dst_im,
                                                int m, const double* twiddles);
// Radices 2, 6, 8 and 16 have a split leaf but no outermost stage here, so the outermost factor of
// a split plan run by these kernels is one of 3, 4, 5, 7, 11 and 13.
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact11_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact11_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftFwd_Fact13_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles);
NXR_EXPORT void NXR_DFT(ownscrDftInv_Fact13_64f)(const double* src, double* dst_re, double* dst_im,
                                                 int m, const double* twiddles);

// The single-precision engine's interleaved leaf kernels (radix 2 too) and
// twiddled stages.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime2_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// In pf_fixed_32fc.cpp radices 2, 4, 8 and 16 go straight to the shared leaf loops in every build,
// while the other radices pass through odd_leaf, which takes a path of its own in the 128-bit
// builds.
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime2_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// In the 128-bit builds this leaf returns before any access when count or blocks is 0 or less,
// then treats all blocks as one run of blocks times count transforms, two at a time. Count 3 and
// blocks 5 give 15 transforms, seven pairs and a lone one. The product is widened before it is
// taken, so it can't overflow 32 bits.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime3_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime3_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime4_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime4_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime5_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime5_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
// Although 6 is even, this kernel is built on odd_leaf with the odd radices and not on the path of
// 4, 8 and 16, so a change to odd_leaf reaches it too.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime6_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime6_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime7_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime7_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime8_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime8_32fc)(const float* src, int32_t stride, float* dst,
                                                 int32_t count, int32_t blocks, const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime11_32fc)(const float* src, int32_t stride, float* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime11_32fc)(const float* src, int32_t stride, float* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime13_32fc)(const float* src, int32_t stride, float* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime13_32fc)(const float* src, int32_t stride, float* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Prime16_32fc)(const float* src, int32_t stride, float* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
NXR_EXPORT void NXR_DFT(ownscDftInv_Prime16_32fc)(const float* src, int32_t stride, float* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx);
// The layouts of the double stages do not carry over to single precision, where divisibility by 4
// decides. Rest 12 is quad-split with three butterfly quads; rest 6, pair-split in double, is
// interleaved here with a table of three pairs; rest 5 has butterfly 0's slots first, then the
// pairs (1, 2) and (3, 4).
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact3_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact3_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// Radices 3, 4 and 5 are defined in pf_fixed_32fc.cpp for every build and pick their loops inside:
// sse_stage32 for 128-bit vectors, the shared stage loops otherwise.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact4_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact4_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact5_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact5_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
// From radix 7 up the choice is made at link time instead: pf_fixed_32fc.cpp defines these stages
// only for vectors of 256 bits or more, and the 128-bit builds get the same names from
// sse_radix_32f.cpp.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact7_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact7_32fc)(const float* src, float* dst, int32_t rest,
                                                int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact11_32fc)(const float* src, float* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact11_32fc)(const float* src, float* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);
// With rest 8 a block is 104 elements in two butterfly quads; with rest 10, which 4 does not
// divide, it is 130 interleaved elements and the table holds five pairs.
NXR_EXPORT void NXR_DFT(ownscDftFwd_Fact13_32fc)(const float* src, float* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);
NXR_EXPORT void NXR_DFT(ownscDftInv_Fact13_32fc)(const float* src, float* dst, int32_t rest,
                                                 int32_t blocks, const void* twiddles);

}  // extern "C"

#endif
