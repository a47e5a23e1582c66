// The engine beneath a power-of-two FFT spec, one face per precision: the
// kind tags, the base and core tables, the large FFT's tables and
// transforms, the in-cache cores, the straight-line kernel tables, the
// recombination of real transforms and the scaling pass. The spec's size
// query, initialisation and transforms are written once against this face
// (fft_spec_setup.h, fft_spec_transforms.h). Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_FFT_ENGINE_H
#define NXR_DFT_PRIMITIVES_FFT_ENGINE_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"
#include "dft/primitives/primitives.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/small_fft.h"

namespace NXR_BUILD_NS {

// Binds one set of static names to the kernels and tables of a precision, so that templates over
// Real can build and run a spec without naming either. The primary template stays undefined, so a
// precision without a specialisation fails to compile. Setup takes a base table and derives the
// core, large or recombination tables from it; the transforms later hand these back to the
// matching functions. Nothing is kept here between calls: tables, index lists and work memory come
// in as arguments. The table choice in core_table and the kernel choice in core and split_core
// rest on the same fft_routing limits and must change together.
template <class Real>
struct fft_engine;

// Single precision has one case that double lacks: in the 512-bit builds order 17 reverses the
// bits in a pass of its own and then runs a core that expects reversed input.
template <>
struct fft_engine<float> {
  // The kind tells interleaved, split and real specs apart. The entry points in fft_spec.cpp hand
  // the one for their data layout to release and buffer_size.
  static constexpr int32_t complex_kind = nxr::primitives::fft_kind_complex_32f;
  static constexpr int32_t split_kind = nxr::primitives::fft_kind_split_32f;
  static constexpr int32_t real_kind = nxr::primitives::fft_kind_real_32f;
  // References bind to the kernel tables themselves, with their full type and without a copy. The
  // prefix c stands for interleaved data, cr for split and r for real, and scaled kernels sit in
  // tables of their own.
  static constexpr auto& c_fwd = small_fft_32f::tbl_cFFTfwd_small;
  static constexpr auto& c_inv = small_fft_32f::tbl_cFFTinv_small;
  static constexpr auto& c_fwd_scaled = small_fft_32f::tbl_cFFTfwd_small_scale;
  static constexpr auto& c_inv_scaled = small_fft_32f::tbl_cFFTinv_small_scale;
  static constexpr auto& cr_fwd = small_fft_32f::tbl_crFFTfwd_small;
  static constexpr auto& cr_inv = small_fft_32f::tbl_crFFTinv_small;
  static constexpr auto& cr_fwd_scaled = small_fft_32f::tbl_crFFTfwd_small_scale;
  static constexpr auto& cr_inv_scaled = small_fft_32f::tbl_crFFTinv_small_scale;
  static constexpr auto& r_fwd = small_fft_32f::tbl_rFFTfwd_small;
  static constexpr auto& r_inv = small_fft_32f::tbl_rFFTinv_small;
  static constexpr auto& r_fwd_scaled = small_fft_32f::tbl_rFFTfwd_small_scale;
  static constexpr auto& r_inv_scaled = small_fft_32f::tbl_rFFTinv_small_scale;

  // Serves orders up to fft_routing's fixed_base_order, 10; beyond that base_table fills a table
  // in the memory at the given address.
  static const float* fixed_base() { return nxr_dft_fft_fix_twiddle_table_32f; }
  static void* base_table(int order, float* at) { return NXR_DFT(kvqs_initTabTwdBase_32f)(order, at); }
  // The table layout must suit the kernel that core or split_core picks for the same order, since
  // the twiddles travel as void* and no type check would catch a mix-up.
  static void* core_table(int order, const float* base, int base_order, void* at) {
    // In the 512-bit builds orders up to 16, and 17 for the separate pass, skip this branch and
    // get the L1 table. In the other builds the limits are 0 and -1, so any order from 1 up takes
    // the radix-4 table.
    if (order > fft_routing<float>::wide_core_max && order != fft_routing<float>::separate_pass_order)
      return fft::radix4_core_table(order, base, base_order, at);
    return NXR_DFT(kvqs_initTabTwd_L1_32f)(order, base, base_order, at);
  }
  // Reports three sizes through the pointers: the table, the memory needed during initialisation
  // and the work memory.
  static void large_sizes(int order, int32_t* table, int32_t* init, int32_t* work) {
    NXR_DFT(kvqs_getSizesTwd_Large_32f)(order, table, init, work);
  }
  static uint8_t* large_tables(uint8_t* spec, int order, const float* base, int base_order,
                               uint8_t* at, uint8_t* scratch) {
    return NXR_DFT(kvqs_initTabTwd_Large_32f)(spec, order, base, base_order, at, scratch);
  }
  // The forward and inverse recombinations have separate builders, so a table from this one
  // belongs with recombine_forward and not with recombine_inverse.
  static void* forward_recombination_table(int order, const float* base, int base_order, void* at) {
    return NXR_DFT(kvqs_initTabTwdRealRec_32f)(order, base, base_order, at);
  }
  static void* inverse_recombination_table(int order, const float* base, int base_order, void* at) {
    return NXR_DFT(kvqs_initTabTwdCcsRec_32f)(order, base, base_order, at);
  }

  // Forward is fixed at compile time, and each conditional only picks one of two kernels with the
  // same signature. Here n counts complex points and must be a power of two, because both the
  // order limit and the bit count below rely on it.
  template <bool Forward>
  static void core(const float* src, float* dst, int64_t n, const void* twiddles,
                   const int32_t* bitrev, uint8_t* work) {
#if NXR_BUILD_VECTOR_BITS == 512
    // The limit is 2^16 = 65536 points, so the narrowing of n to 32 bits loses nothing. This core
    // takes natural-order input and does its own reordering through bitrev.
    if (n <= (int64_t{1} << fft_routing<float>::wide_core_max)) {
      (Forward ? NXR_DFT(kvqs_cFftFwdCoreNorm_32fc) : NXR_DFT(kvqs_cFftInvCoreNorm_32fc))(
          src, dst, static_cast<int32_t>(n), static_cast<const float*>(twiddles), bitrev,
          reinterpret_cast<float*>(work));
      return;
    }
    // The separate pass: a bit reversal (a reversing copy out of place),
    // then the core for bit-reversed input in place. The reversal moves
    // whole lines in tiles; the swap-pair table the record holds drives
    // the element-by-element pass, which is twice as slow at this order.
    if (!fft::reverse_bits_blocked(src, dst, __builtin_ctzll(static_cast<uint64_t>(n)), 8)) {
      // Reached when the blocked reversal reports false. Only exact equality counts as in place;
      // buffers that overlap in part would go to the copying pass. The element size of 8 bytes is
      // one interleaved pair of floats.
      if (src == dst)
        NXR_DFT(kvqs_BitRev1_8)(dst, n, bitrev);
      else
        NXR_DFT(kvqs_BitRev2_8)(src, dst, n, bitrev);
    }
    (Forward ? NXR_DFT(kvqs_cFftFwdCore_32fc) : NXR_DFT(kvqs_cFftInvCore_32fc))(
        dst, static_cast<int32_t>(n), static_cast<const float*>(twiddles), reinterpret_cast<float*>(work));
    // Ends the 512-bit path for n above 65536, whose twiddles come from the L1 builder; the
    // radix-4 kernels below expect the other table.
    return;
#endif
    (Forward ? NXR_DFT(kvqs_cRadix4FwdNorm_32fc) : NXR_DFT(kvqs_cRadix4InvNorm_32fc))(
        src, dst, n, static_cast<const float*>(twiddles), bitrev, reinterpret_cast<float*>(work));
  }
  // Same routing as core, with real and imaginary parts in separate arrays and n already 32 bits
  // wide.
  template <bool Forward>
  static void split_core(const float* src_re, const float* src_im, float* dst_re, float* dst_im,
                         int32_t n, const void* twiddles, const int32_t* bitrev, uint8_t* work) {
#if NXR_BUILD_VECTOR_BITS == 512
    // Up to 65536 points one call reads both source arrays and writes both destinations, with no
    // separate reversal.
    if (n <= (int32_t{1} << fft_routing<float>::wide_core_max)) {
      (Forward ? NXR_DFT(kvqs_crFftFwdCoreNorm_32f) : NXR_DFT(kvqs_crFftInvCoreNorm_32f))(
          src_re, src_im, dst_re, dst_im, n, static_cast<const float*>(twiddles), bitrev,
          reinterpret_cast<float*>(work));
      return;
    }
    // Counting trailing zeros gives the order because n is a power of two: 131072 yields 17.
    const int order = __builtin_ctz(static_cast<uint32_t>(n));
    // The parts are reversed one after the other as 4-byte elements. The real output is written
    // before the imaginary input is read, so dst_re must not overlap src_im.
    if (!fft::reverse_bits_blocked(src_re, dst_re, order, 4)) {
      if (src_re == dst_re)
        NXR_DFT(kvqs_BitRev1_4)(dst_re, n, bitrev);
      else
        NXR_DFT(kvqs_BitRev2_4)(src_re, dst_re, n, bitrev);
    }
    if (!fft::reverse_bits_blocked(src_im, dst_im, order, 4)) {
      // Tested apart from the real part, so one part may be in place while the other is copied.
      if (src_im == dst_im)
        NXR_DFT(kvqs_BitRev1_4)(dst_im, n, bitrev);
      else
        NXR_DFT(kvqs_BitRev2_4)(src_im, dst_im, n, bitrev);
    }
    (Forward ? NXR_DFT(kvqs_crFftFwdCore_32f) : NXR_DFT(kvqs_crFftInvCore_32f))(
        dst_re, dst_im, n, static_cast<const float*>(twiddles), reinterpret_cast<float*>(work));
    return;
#endif
    (Forward ? NXR_DFT(kvqs_crRadix4FwdNorm_32f) : NXR_DFT(kvqs_crRadix4InvNorm_32f))(
        src_re, src_im, dst_re, dst_im, n, static_cast<const float*>(twiddles), bitrev,
        reinterpret_cast<float*>(work));
  }
  // Takes the order instead of a point count, and the spec record itself instead of separate
  // twiddle and index pointers.
  template <bool Forward>
  static void large(const void* spec, const float* src, float* dst, int order, uint8_t* work) {
    (Forward ? NXR_DFT(kvqs_cFftFwd_Large_32fc) : NXR_DFT(kvqs_cFftInv_Large_32fc))(
        static_cast<const unsigned char*>(spec), src, dst, order, work);
  }
  template <bool Forward>
  static void split_large(const void* spec, const float* src_re, const float* src_im,
                          float* dst_re, float* dst_im, int order, uint8_t* work) {
    (Forward ? NXR_DFT(kvqs_crFftFwd_Large_32f) : NXR_DFT(kvqs_crFftInv_Large_32f))(
        static_cast<const unsigned char*>(spec), src_re, src_im, dst_re, dst_im, order, work);
  }
  // Works in place, and count is in floats, not complex points: an interleaved array of 1024
  // points needs 2048. The kernel takes the factor first.
  static void scale(float* data, int32_t count, float factor) {
    NXR_DFT(kvqsMulC_32f_I)(factor, data, count);
  }
  // Turns the result of the half-length complex transform into the spectrum of the real data, so
  // it runs after that transform and overwrites data.
  static void recombine_forward(float* data, int half, const void* table) {
#if NXR_BUILD_VECTOR_BITS == 512
    // The 512-bit kernel has an extra argument ahead of the table, 1 here and -1 in the inverse,
    // so the two calls cannot share one form.
    NXR_DFT(kvqs_cRealRecombine_32f)(data, half, 1, static_cast<const float*>(table));
#else
    NXR_DFT(kvqs_cRealRecombine_32f)(data, half, static_cast<const float*>(table));
#endif
  }
  // The inverse counterpart runs before the half-length complex transform, and so can read the
  // caller's spectrum from src while it writes dst.
  static void recombine_inverse(const float* src, float* dst, int half, const void* table) {
#if NXR_BUILD_VECTOR_BITS == 512
    NXR_DFT(kvqs_cCcsRecombine_32f)(src, dst, half, -1, static_cast<const float*>(table));
#else
    NXR_DFT(kvqs_cCcsRecombine_32f)(src, dst, half, static_cast<const float*>(table));
#endif
  }
};

// Double precision has no separate reversal pass, so table and kernel depend on wide_core_max
// alone.
template <>
struct fft_engine<double> {
  static constexpr int32_t complex_kind = nxr::primitives::fft_kind_complex_64f;
  static constexpr int32_t split_kind = nxr::primitives::fft_kind_split_64f;
  static constexpr int32_t real_kind = nxr::primitives::fft_kind_real_64f;
  static constexpr auto& c_fwd = small_fft_64f::tbl_cFFTfwd_small;
  static constexpr auto& c_inv = small_fft_64f::tbl_cFFTinv_small;
  static constexpr auto& c_fwd_scaled = small_fft_64f::tbl_cFFTfwd_small_scale;
  static constexpr auto& c_inv_scaled = small_fft_64f::tbl_cFFTinv_small_scale;
  static constexpr auto& cr_fwd = small_fft_64f::tbl_crFFTfwd_small;
  static constexpr auto& cr_inv = small_fft_64f::tbl_crFFTinv_small;
  static constexpr auto& cr_fwd_scaled = small_fft_64f::tbl_crFFTfwd_small_scale;
  static constexpr auto& cr_inv_scaled = small_fft_64f::tbl_crFFTinv_small_scale;
  static constexpr auto& r_fwd = small_fft_64f::tbl_rFFTfwd_small;
  static constexpr auto& r_inv = small_fft_64f::tbl_rFFTinv_small;
  static constexpr auto& r_fwd_scaled = small_fft_64f::tbl_rFFTfwd_small_scale;
  static constexpr auto& r_inv_scaled = small_fft_64f::tbl_rFFTinv_small_scale;

  static const double* fixed_base() { return nxr_dft_fft_fix_twiddle_table_64f; }
  static void* base_table(int order, double* at) { return NXR_DFT(kvqs_initTabTwdBase_64f)(order, at); }
  static void* core_table(int order, const double* base, int base_order, void* at) {
    // One test is enough here, as separate_pass_order is -1 in every build. With 512-bit vectors
    // order 16 still gets the L1 table and 17 would get the radix-4 one, just as core and
    // split_core would route them.
    if (order > fft_routing<double>::wide_core_max) return fft::radix4_core_table(order, base, base_order, at);
    return NXR_DFT(kvqs_initTabTwd_L1_64f)(order, base, base_order, at);
  }
  static void large_sizes(int order, int32_t* table, int32_t* init, int32_t* work) {
    // The kernel name has Size in the singular here and Sizes in single precision, which matters
    // when searching for it or merging the two faces.
    NXR_DFT(kvqs_getSizeTwd_Large_64f)(order, table, init, work);
  }
  static uint8_t* large_tables(uint8_t* spec, int order, const double* base, int base_order,
                               uint8_t* at, uint8_t* scratch) {
    return NXR_DFT(kvqs_initTabTwd_Large_64f)(spec, order, base, base_order, at, scratch);
  }
  static void* forward_recombination_table(int order, const double* base, int base_order, void* at) {
    return NXR_DFT(kvqs_initTabTwdRealRec_64f)(order, base, base_order, at);
  }
  static void* inverse_recombination_table(int order, const double* base, int base_order, void* at) {
    return NXR_DFT(kvqs_initTabTwdCcsRec_64f)(order, base, base_order, at);
  }

  template <bool Forward>
  static void core(const double* src, double* dst, int64_t n, const void* twiddles,
                   const int32_t* bitrev, uint8_t* work) {
#if NXR_BUILD_VECTOR_BITS == 512
    // Larger n falls through to the radix-4 kernels after the #endif, unlike in single precision,
    // and this agrees with the table that core_table builds above the limit.
    if (n <= (int64_t{1} << fft_routing<double>::wide_core_max)) {
      (Forward ? NXR_DFT(kvqs_cFftFwdCoreNorm_64fc) : NXR_DFT(kvqs_cFftInvCoreNorm_64fc))(
          src, dst, static_cast<int32_t>(n), static_cast<const double*>(twiddles), bitrev,
          reinterpret_cast<double*>(work));
      return;
    }
#endif
    (Forward ? NXR_DFT(kvqs_cRadix4FwdNorm_64fc) : NXR_DFT(kvqs_cRadix4InvNorm_64fc))(
        src, dst, n, static_cast<const double*>(twiddles), bitrev, reinterpret_cast<double*>(work));
  }
  template <bool Forward>
  static void split_core(const double* src_re, const double* src_im, double* dst_re,
                         double* dst_im, int32_t n, const void* twiddles, const int32_t* bitrev,
                         uint8_t* work) {
#if NXR_BUILD_VECTOR_BITS == 512
    // The same limit as in core, so one table serves interleaved and split data of the same order.
    if (n <= (int32_t{1} << fft_routing<double>::wide_core_max)) {
      (Forward ? NXR_DFT(kvqs_crFftFwdCoreNorm_64f) : NXR_DFT(kvqs_crFftInvCoreNorm_64f))(
          src_re, src_im, dst_re, dst_im, n, static_cast<const double*>(twiddles), bitrev,
          reinterpret_cast<double*>(work));
      return;
    }
#endif
    (Forward ? NXR_DFT(kvqs_crRadix4FwdNorm_64f) : NXR_DFT(kvqs_crRadix4InvNorm_64f))(
        src_re, src_im, dst_re, dst_im, n, static_cast<const double*>(twiddles), bitrev,
        reinterpret_cast<double*>(work));
  }
  template <bool Forward>
  static void large(const void* spec, const double* src, double* dst, int order, uint8_t* work) {
    (Forward ? NXR_DFT(kvqs_cFftFwd_Large_64fc) : NXR_DFT(kvqs_cFftInv_Large_64fc))(
        static_cast<const unsigned char*>(spec), src, dst, order, work);
  }
  template <bool Forward>
  static void split_large(const void* spec, const double* src_re, const double* src_im,
                          double* dst_re, double* dst_im, int order, uint8_t* work) {
    (Forward ? NXR_DFT(kvqs_crFftFwd_Large_64f) : NXR_DFT(kvqs_crFftInv_Large_64f))(
        static_cast<const unsigned char*>(spec), src_re, src_im, dst_re, dst_im, order, work);
  }
  // As in single precision, count is in real values, twice the number of points for interleaved
  // data.
  static void scale(double* data, int32_t count, double factor) {
    NXR_DFT(kvqsMulC_64f_I)(factor, data, count);
  }
  static void recombine_forward(double* data, int half, const void* table) {
#if NXR_BUILD_VECTOR_BITS == 512
    NXR_DFT(kvqs_cRealRecombine_64f)(data, half, 1, static_cast<const double*>(table));
#else
    NXR_DFT(kvqs_cRealRecombine_64f)(data, half, static_cast<const double*>(table));
#endif
  }
  // Needs the table from inverse_recombination_table; the void* pointer would accept the forward
  // one without complaint.
  static void recombine_inverse(const double* src, double* dst, int half, const void* table) {
#if NXR_BUILD_VECTOR_BITS == 512
    NXR_DFT(kvqs_cCcsRecombine_64f)(src, dst, half, -1, static_cast<const double*>(table));
#else
    NXR_DFT(kvqs_cCcsRecombine_64f)(src, dst, half, static_cast<const double*>(table));
#endif
  }
};

}  // namespace NXR_BUILD_NS

#endif
