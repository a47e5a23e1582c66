// What other folders may use of the power-of-two FFT engine of one processor
// build: the in-cache radix-4 cores, the base sine and core twiddle tables,
// the real-FFT recombination and (avx512 only) the Perm/Pack format change.
//
// Data conventions:
//   - interleaved complex arrays are float/double arrays of (re, im) pairs;
//     counts are in complex values;
//   - block-split layout: groups of 8 single or 4 double complex values
//     (256-bit builds; 4 single or 2 double in the SSE builds), each group its
//     real parts followed by its imaginary parts;
//   - twiddle tables hold forward twiddles (cos, -sin); inverse code
//     conjugates while multiplying;
//   - the cores check nothing: N a power of two within the form's range, the
//     tables built for that N, a 32-byte aligned work buffer of N complex
//     values, source and destination either identical or disjoint.
#ifndef NXR_DFT_FFT_FFT_H
#define NXR_DFT_FFT_FFT_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/fft/untagged/fixed_sine_tables.h"

extern "C" {

// ---- In-cache cores, interleaved complex -------------------------------
// Norm forms: natural-order source to natural-order destination, orders
// 6..18 (single) and 4..17 (double). The bit-reversal index table has
// N/4 + 1 entries, entry k = 2 rev(k) (n - 2 bits), entry N/4 = 0.
NXR_EXPORT void NXR_DFT(kvqs_cRadix4FwdNorm_32fc)(const float* source, float* destination,
                                                  std::int64_t count, const float* twiddles,
                                                  const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_cRadix4InvNorm_32fc)(const float* source, float* destination,
                                                  std::int64_t count, const float* twiddles,
                                                  const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_cRadix4FwdNorm_64fc)(const double* source, double* destination,
                                                  std::int64_t count, const double* twiddles,
                                                  const std::int32_t* bitrev, double* work);
NXR_EXPORT void NXR_DFT(kvqs_cRadix4InvNorm_64fc)(const double* source, double* destination,
                                                  std::int64_t count, const double* twiddles,
                                                  const std::int32_t* bitrev, double* work);

// Plain forms (rows of the large FFT): in place, input in bit-reversed
// order, output in natural order; interleaved when `interleave` is 1, else
// left in the block-split layout. Orders 12..18 (single), 11..17 (double).
NXR_EXPORT void NXR_DFT(kvqs_cRadix4Fwd_32fc)(float* data, std::int64_t count,
                                              const float* twiddles, float* work,
                                              std::int32_t interleave);
NXR_EXPORT void NXR_DFT(kvqs_cRadix4Inv_32fc)(float* data, std::int64_t count,
                                              const float* twiddles, float* work,
                                              std::int32_t interleave);
NXR_EXPORT void NXR_DFT(kvqs_cRadix4Fwd_64fc)(double* data, std::int64_t count,
                                              const double* twiddles, double* work,
                                              std::int32_t interleave);
NXR_EXPORT void NXR_DFT(kvqs_cRadix4Inv_64fc)(double* data, std::int64_t count,
                                              const double* twiddles, double* work,
                                              std::int32_t interleave);

// ---- In-cache cores, split complex -------------------------------------
// Same tables as the interleaved cores of the same order; the work buffer is
// used on every call.
NXR_EXPORT void NXR_DFT(kvqs_crRadix4FwdNorm_32f)(const float* source_re, const float* source_im,
                                                  float* destination_re, float* destination_im,
                                                  std::int32_t count, const float* twiddles,
                                                  const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crRadix4InvNorm_32f)(const float* source_re, const float* source_im,
                                                  float* destination_re, float* destination_im,
                                                  std::int32_t count, const float* twiddles,
                                                  const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crRadix4FwdNorm_64f)(const double* source_re,
                                                  const double* source_im,
                                                  double* destination_re, double* destination_im,
                                                  std::int32_t count, const double* twiddles,
                                                  const std::int32_t* bitrev, double* work);
NXR_EXPORT void NXR_DFT(kvqs_crRadix4InvNorm_64f)(const double* source_re,
                                                  const double* source_im,
                                                  double* destination_re, double* destination_im,
                                                  std::int32_t count, const double* twiddles,
                                                  const std::int32_t* bitrev, double* work);
NXR_EXPORT void NXR_DFT(kvqs_crRadix4Fwd_32f)(float* re, float* im, std::int64_t count,
                                              const float* twiddles, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crRadix4Inv_32f)(float* re, float* im, std::int64_t count,
                                              const float* twiddles, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crRadix4Fwd_64f)(double* re, double* im, std::int64_t count,
                                              const double* twiddles, double* work);
NXR_EXPORT void NXR_DFT(kvqs_crRadix4Inv_64f)(double* re, double* im, std::int64_t count,
                                              const double* twiddles, double* work);

// ---- Base sine table and core twiddle tables ---------------------------
// Base sine table of order a >= 11 (2^(a-2) + 1 values) at a 64-byte aligned
// destination; returns the next multiple of 64 after it. Orders <= 10 use
// the fixed tables above (base order 10).
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwdBase_32f)(int order, void* destination);
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwdBase_64f)(int order, void* destination);
// Core twiddle table of order n from a base table of base order a >= n, in
// the layout of this build's in-cache core (the 512-bit core's in the
// avx512 builds); returns destination + 8N (single) / 16N (double)
// bytes, moved up to a multiple of 64. The SSE builds name theirs with
// their own tag and lay it out for their 128-bit core.
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwd_L1_32f)(int order, const float* base_table,
                                                 int base_order, void* destination);
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwd_L1_64f)(int order, const double* base_table,
                                                 int base_order, void* destination);

// ---- Real FFT recombination --------------------------------------------
// Tables for a real transform of order n (n >= 5) from a base table of base
// order g (10 for n <= 10, n above); each returns the first 64-byte aligned
// address after the table it built.
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwdRealRec_32f)(int order, const float* base_table,
                                                     int base_order, void* destination);
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwdRealRec_64f)(int order, const double* base_table,
                                                     int base_order, void* destination);
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwdCcsRec_32f)(int order, const float* base_table,
                                                    int base_order, void* destination);
NXR_EXPORT void* NXR_DFT(kvqs_initTabTwdCcsRec_64f)(int order, const double* base_table,
                                                    int base_order, void* destination);
// Forward: the half-length spectrum Z (M complex values, in place) becomes
// the real spectrum X at complex positions 1 .. M-1 (position 0 is the
// caller's). Inverse: spectrum positions 1 .. M-1 of `source` become 2 Z at
// the same positions of `destination` (may equal source).
#if NXR_BUILD_VECTOR_BITS == 512
// The 512-bit builds' steps take a direction the callers set (1 forward,
// -1 inverse) and never read; their tables are one pair per k = 1 .. N/4 at
// every order (2N bytes single, 4N double), M at least 32 (single) or 16
// (double).
NXR_EXPORT void NXR_DFT(kvqs_cRealRecombine_32f)(float* data, int half_count, int direction,
                                                 const float* table);
NXR_EXPORT void NXR_DFT(kvqs_cRealRecombine_64f)(double* data, int half_count, int direction,
                                                 const double* table);
NXR_EXPORT void NXR_DFT(kvqs_cCcsRecombine_32f)(const float* source, float* destination,
                                                int half_count, int direction, const float* table);
NXR_EXPORT void NXR_DFT(kvqs_cCcsRecombine_64f)(const double* source, double* destination,
                                                int half_count, int direction,
                                                const double* table);
#else
NXR_EXPORT void NXR_DFT(kvqs_cRealRecombine_32f)(float* data, int half_count,
                                                 const float* table);
NXR_EXPORT void NXR_DFT(kvqs_cRealRecombine_64f)(double* data, int half_count,
                                                 const double* table);
NXR_EXPORT void NXR_DFT(kvqs_cCcsRecombine_32f)(const float* source, float* destination,
                                                int half_count, const float* table);
NXR_EXPORT void NXR_DFT(kvqs_cCcsRecombine_64f)(const double* source, double* destination,
                                                int half_count, const double* table);
#endif

#if NXR_BUILD_VECTOR_BITS == 512
// ---- 512-bit in-cache cores (avx512 builds) ----------------------------
// Natural-order source to natural-order destination (may coincide), N =
// 2^n with n 8..16 (single) or 7..16 (double), unscaled. Tables: the
// bit-reversal index table and the core twiddle table of order n built by
// kvqs_initTabTwd_L1 of these builds (lane blocks of 16 floats or 8
// doubles). The working array is the destination when it is 64-byte
// aligned, else `work` (N complex values, 64-byte aligned); the split
// forms always work in `work`.
NXR_EXPORT void NXR_DFT(kvqs_cFftFwdCoreNorm_32fc)(const float* source, float* destination,
                                                   std::int32_t count, const float* twiddles,
                                                   const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftInvCoreNorm_32fc)(const float* source, float* destination,
                                                   std::int32_t count, const float* twiddles,
                                                   const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftFwdCoreNorm_64fc)(const double* source, double* destination,
                                                   std::int32_t count, const double* twiddles,
                                                   const std::int32_t* bitrev, double* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftInvCoreNorm_64fc)(const double* source, double* destination,
                                                   std::int32_t count, const double* twiddles,
                                                   const std::int32_t* bitrev, double* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftFwdCoreNorm_32f)(const float* source_re, const float* source_im,
                                                   float* destination_re, float* destination_im,
                                                   std::int32_t count, const float* twiddles,
                                                   const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftInvCoreNorm_32f)(const float* source_re, const float* source_im,
                                                   float* destination_re, float* destination_im,
                                                   std::int32_t count, const float* twiddles,
                                                   const std::int32_t* bitrev, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftFwdCoreNorm_64f)(const double* source_re,
                                                   const double* source_im,
                                                   double* destination_re, double* destination_im,
                                                   std::int32_t count, const double* twiddles,
                                                   const std::int32_t* bitrev, double* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftInvCoreNorm_64f)(const double* source_re,
                                                   const double* source_im,
                                                   double* destination_re, double* destination_im,
                                                   std::int32_t count, const double* twiddles,
                                                   const std::int32_t* bitrev, double* work);
// Bit-reversed input, natural-order result, in place (N = 2^n, n 8..17
// single, 7..17 double), the same tables as the natural-order cores. The
// working array is the data when they are 64-byte aligned or `work` is
// null, else `work` (N complex values, 64-byte aligned); the split forms
// always work in `work`.
NXR_EXPORT void NXR_DFT(kvqs_cFftFwdCore_32fc)(float* data, std::int32_t count,
                                               const float* twiddles, float* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftInvCore_32fc)(float* data, std::int32_t count,
                                               const float* twiddles, float* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftFwdCore_64fc)(double* data, std::int32_t count,
                                               const double* twiddles, double* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftInvCore_64fc)(double* data, std::int32_t count,
                                               const double* twiddles, double* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftFwdCore_32f)(float* re, float* im, std::int32_t count,
                                               const float* twiddles, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftInvCore_32f)(float* re, float* im, std::int32_t count,
                                               const float* twiddles, float* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftFwdCore_64f)(double* re, double* im, std::int32_t count,
                                               const double* twiddles, double* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftInvCore_64f)(double* re, double* im, std::int32_t count,
                                               const double* twiddles, double* work);
// The natural-order double core run by the caller's team of 1, 2 or 4
// threads: every member calls with the same arguments and its own index;
// the tables come from the FFT record held by the complex double DFT record `spec`
// (N 128 .. 65536); `barrier` holds one 64-bit counter per member, all at
// one common value on entry (not touched by a team of one). All members
// return at once with the result in dst.
NXR_EXPORT void NXR_DFT(thread_cFftFwdCoreNorm_64fc)(const double* source, double* destination,
                                                     std::uint32_t count, const void* spec,
                                                     double* work, std::uint32_t index,
                                                     std::uint32_t threads, std::int64_t* barrier);
NXR_EXPORT void NXR_DFT(thread_cFftInvCoreNorm_64fc)(const double* source, double* destination,
                                                     std::uint32_t count, const void* spec,
                                                     double* work, std::uint32_t index,
                                                     std::uint32_t threads, std::int64_t* barrier);
// Swap-pair bit-reversal table of order n and the bit reversal of N
// 16-byte elements (complex doubles) by it (dft/primitives).
NXR_EXPORT std::uint8_t* NXR_DFT(kvqs_initTabBitRev)(int order, std::int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_16)(void* array, std::int32_t n, const std::int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev2_16)(const void* source, void* destination, std::int32_t n,
                                         const std::int32_t* table);
#endif

#if defined(NXR_BUILD_IS_avx512)
// ---- Perm <-> Pack (avx512 build only) ---------------------------------
NXR_EXPORT void NXR_DFT(kvqs_sPermToPack_32f)(float* data, int count);
NXR_EXPORT void NXR_DFT(kvqs_sPermToPack_64f)(double* data, int count);
NXR_EXPORT void NXR_DFT(kvqs_sPackToPerm_32f)(const float* source, float* destination, int count);
NXR_EXPORT void NXR_DFT(kvqs_sPackToPerm_64f)(const double* source, double* destination,
                                              int count);
#endif

}  // extern "C"

namespace NXR_BUILD_NS {
namespace fft {
// Whether a last pass of radix `radix` stores its result leg `leg` through
// `Out`: an output whose caller reads only the first 1/kept_parts of the
// results (the chirp convolution's inverse) drops the other legs, and the
// butterfly work only they need falls away with them.
template <class Out>
constexpr bool keeps_leg(int leg, int radix) {
  if constexpr (requires { Out::kept_parts; })
    return leg * Out::kept_parts < radix;
  else
    return true;
}

// Twiddle table of the 256-bit/128-bit radix-4 core (the layout the
// exported kvqs_initTabTwd_L1 builders write in the builds below 512
// bits); the 512-bit builds keep it for the orders and the large-FFT rows
// that still run on that core.
void* radix4_core_table(int order, const float* base_table, int base_order, void* destination);
void* radix4_core_table(int order, const double* base_table, int base_order, void* destination);
#if NXR_BUILD_CORE_BITS == 128 || NXR_BUILD_VECTOR_BITS == 256
// The forward transform of 2^8 to 2^17 interleaved doubles whose upper
// half is +0, from source into a distinct destination aligned for the
// core (16 bytes in the 128-bit builds, 32 in the 256-bit ones), times
// `filter` (count values): each value the primitives' complex product of
// the filter's value and kvqs_cRadix4FwdNorm_64fc's, without reading the
// upper half. False, with nothing touched, for any other call (in the
// 256-bit builds 2^8 to 2^10, whose first pass reads every leg).
bool forward_upper_half_zero(const double* source, double* destination, std::int64_t count,
                             const double* twiddles, const std::int32_t* bitrev,
                             const double* filter);
// The same reading the whole source: kvqs_cRadix4FwdNorm_32fc's values
// times `filter` for floats of 2^8 to 2^17 points, and the doubles of 2^8
// to 2^13 points that forward_upper_half_zero does not take.
bool forward_filtered(const float* source, float* destination, std::int64_t count,
                      const float* twiddles, const std::int32_t* bitrev, const float* filter);
bool forward_filtered(const double* source, double* destination, std::int64_t count,
                      const double* twiddles, const std::int32_t* bitrev, const double* filter);

// Columns of the 128-bit core, single precision, 64 or 128 points: eight
// transforms a call whose points lie a stride apart (point k of transform
// t at source + k * stride + 2t floats; strides in floats), each with the
// bits of the interleaved core of its order, whose twiddle table it takes.
// The destination may be the source.
void core_columns_forward(const float* source, float* destination, std::int64_t source_stride,
                          std::int64_t destination_stride, std::int64_t count,
                          const float* twiddles);
void core_columns_inverse(const float* source, float* destination, std::int64_t source_stride,
                          std::int64_t destination_stride, std::int64_t count,
                          const float* twiddles);
#endif
#if NXR_BUILD_VECTOR_BITS == 512
// The wide core's forward transform of interleaved doubles (floats) whose
// upper half is +0, orders 13 to 16, from source into a distinct
// 64-byte aligned destination, times `filter` (count values): each value
// the primitives' complex product of the filter's value and
// kvqs_cFftFwdCoreNorm_64fc's (_32fc's), without reading the upper half.
// False, with nothing touched, for any other call.
bool forward_upper_half_zero(const double* source, double* destination, std::int64_t count,
                             const double* twiddles, const std::int32_t* bitrev,
                             const double* filter);
bool forward_upper_half_zero(const float* source, float* destination, std::int64_t count,
                             const float* twiddles, const std::int32_t* bitrev,
                             const float* filter);
#endif
// The inverse transform of interleaved doubles (floats) from source into
// a distinct destination aligned for the core, of which only the first
// count/parts values (parts 2 or 4) are written: the values the build's
// inverse core (kvqs_cRadix4InvNorm_64fc or _32fc, in the 512-bit builds
// kvqs_cFftInvCoreNorm_64fc or _32fc) gives there; the rest of the
// destination is left undefined. Orders 8 to 17 (the 512-bit builds 13
// to 16). False, with nothing touched, for any
// other call.
bool inverse_lower_part(const double* source, double* destination, std::int64_t count,
                        const double* twiddles, const std::int32_t* bitrev, int parts);
bool inverse_lower_part(const float* source, float* destination, std::int64_t count,
                        const float* twiddles, const std::int32_t* bitrev, int parts);
#if NXR_BUILD_VECTOR_BITS == 512
// Bit reversal of 2^order elements of 4, 8 or 16 bytes in cache-sized
// tiles (in place when src == dst); false, with nothing moved, for orders
// too small to tile.
bool reverse_bits_blocked(const void* src, void* dst, int order, int element_bytes);
#endif
}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
