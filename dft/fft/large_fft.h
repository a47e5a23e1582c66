// The blocked large power-of-two FFT and its parts: bit-reversal kernels,
// column kernels, large-FFT tables and the transforms themselves. What the
// rest of the library may call is the extern "C" block; the namespace below
// is shared by the files of this family only (and by the test probe, which
// compiles them again to run the same code on a smaller geometry).
#ifndef NXR_DFT_FFT_LARGE_FFT_H
#define NXR_DFT_FFT_LARGE_FFT_H

#include <cstddef>
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/primitives.h"

extern "C" {

// Bit-reversal permutation: in place (data, N, table), out of place
// (src, dst, N, table); N elements of 4, 8 or 16 bytes. Swap-pair table
// kernels first, then the 4 x 4 tile kernels that read the index table.
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_4)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_8)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev2_4)(const void* src, void* dst, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev2_8)(const void* src, void* dst, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_sBitRev1_Blk)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_dBitRev1_Blk)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_cBitRev1_Blk)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_zBitRev1_Blk)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_S)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev2_S)(const void* src, void* dst, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_C)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev2_C)(const void* src, void* dst, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_D)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev2_D)(const void* src, void* dst, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_Z)(void* data, int64_t count, const int32_t* table);
NXR_EXPORT void NXR_DFT(kvqs_BitRev2_Z)(const void* src, void* dst, int64_t count, const int32_t* table);

// Column kernels: block copies between a strided array and the contiguous
// work block (strides, rows and columns in elements), and the radix-4 and
// radix-8 column stages on the work block. The second data pointer of the
// stages is not read.
NXR_EXPORT void NXR_DFT(kvqs_cFft_BlkMerge_32fc)(const float* src, float* dst, int stride, int rows, int columns);
NXR_EXPORT void NXR_DFT(kvqs_cFft_BlkMerge_64fc)(const double* src, double* dst, int stride, int rows, int columns);
NXR_EXPORT void NXR_DFT(kvqs_cFft_BlkSplit_32fc)(float* dst, const float* src, int stride, int rows, int columns,
                                                 int interleave);
NXR_EXPORT void NXR_DFT(kvqs_cFft_BlkSplit_64fc)(double* dst, const double* src, int stride, int rows, int columns,
                                                 int interleave);
NXR_EXPORT void NXR_DFT(kvqs_crFft_BlkMerge_32f)(const float* re, const float* im, float* dst, int stride, int rows,
                                                 int columns);
NXR_EXPORT void NXR_DFT(kvqs_crFft_BlkMerge_64f)(const double* re, const double* im, double* dst, int stride,
                                                 int rows, int columns);
NXR_EXPORT void NXR_DFT(kvqs_crFft_BlkSplit_32f)(float* re, float* im, const float* src, int stride, int rows,
                                                 int columns);
NXR_EXPORT void NXR_DFT(kvqs_crFft_BlkSplit_64f)(double* re, double* im, const double* src, int stride, int rows,
                                                 int columns);
NXR_EXPORT void NXR_DFT(kvqs_cFftFwd_Fact4_32fc)(float* data, float* unused, int o, int t, const float* twiddles);
NXR_EXPORT void NXR_DFT(kvqs_cFftInv_Fact4_32fc)(float* data, float* unused, int o, int t, const float* twiddles);
NXR_EXPORT void NXR_DFT(kvqs_cFftFwd_Fact4_64fc)(double* data, double* unused, int o, int t, const double* twiddles);
NXR_EXPORT void NXR_DFT(kvqs_cFftInv_Fact4_64fc)(double* data, double* unused, int o, int t, const double* twiddles);
NXR_EXPORT void NXR_DFT(kvqs_cFftFwd_Fact8_32fc)(float* data, float* unused, int o, int t, const float* twiddles);
NXR_EXPORT void NXR_DFT(kvqs_cFftInv_Fact8_32fc)(float* data, float* unused, int o, int t, const float* twiddles);
NXR_EXPORT void NXR_DFT(kvqs_cFftFwd_Fact8_64fc)(double* data, double* unused, int o, int t, const double* twiddles);
NXR_EXPORT void NXR_DFT(kvqs_cFftInv_Fact8_64fc)(double* data, double* unused, int o, int t, const double* twiddles);

// Large-FFT tables: sizes in bytes, and the builder that writes them behind
// the transform spec header (destination = spec + 144, the size of the
// header record) and returns the first free address after them.
NXR_EXPORT void NXR_DFT(kvqs_getSizesTwd_Large_32f)(int order, int32_t* table_bytes, int32_t* init_bytes,
                                                    int32_t* work_bytes);
NXR_EXPORT void NXR_DFT(kvqs_getSizeTwd_Large_64f)(int order, int32_t* table_bytes, int32_t* init_bytes,
                                                   int32_t* work_bytes);
NXR_EXPORT unsigned char* NXR_DFT(kvqs_initTabTwd_Large_32f)(unsigned char* spec, int order, const float* base,
                                                             int base_order, unsigned char* destination,
                                                             unsigned char* init_buffer);
NXR_EXPORT unsigned char* NXR_DFT(kvqs_initTabTwd_Large_64f)(unsigned char* spec, int order, const double* base,
                                                             int base_order, unsigned char* destination,
                                                             unsigned char* init_buffer);

// The large transforms: interleaved and split, forward and inverse.
NXR_EXPORT void NXR_DFT(kvqs_cFftFwd_Large_32fc)(const unsigned char* spec, const float* src, float* dst, int order,
                                                 unsigned char* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftInv_Large_32fc)(const unsigned char* spec, const float* src, float* dst, int order,
                                                 unsigned char* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftFwd_Large_64fc)(const unsigned char* spec, const double* src, double* dst,
                                                 int order, unsigned char* work);
NXR_EXPORT void NXR_DFT(kvqs_cFftInv_Large_64fc)(const unsigned char* spec, const double* src, double* dst,
                                                 int order, unsigned char* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftFwd_Large_32f)(const unsigned char* spec, const float* src_re, const float* src_im,
                                                 float* dst_re, float* dst_im, int order, unsigned char* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftInv_Large_32f)(const unsigned char* spec, const float* src_re, const float* src_im,
                                                 float* dst_re, float* dst_im, int order, unsigned char* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftFwd_Large_64f)(const unsigned char* spec, const double* src_re,
                                                 const double* src_im, double* dst_re, double* dst_im, int order,
                                                 unsigned char* work);
NXR_EXPORT void NXR_DFT(kvqs_crFftInv_Large_64f)(const unsigned char* spec, const double* src_re,
                                                 const double* src_im, double* dst_re, double* dst_im, int order,
                                                 unsigned char* work);
}

namespace NXR_BUILD_NS {
namespace large {

// Spec header fields the large FFT reads or writes (byte offsets). The
// header is handed in as bytes, so each offset is held to the field of the
// header record it stands for, in both precisions where one offset serves
// both.
inline constexpr int spec_forward_flag = 8;
inline constexpr int spec_inverse_flag = 12;
inline constexpr int spec_scale = 16;
inline constexpr int spec_work_bytes_32f = 24;
inline constexpr int spec_work_bytes_64f = 28;
inline constexpr int spec_bitrev_table = 48;
inline constexpr int spec_core_table = 56;
inline constexpr int spec_column_tables = 120;  // + 8 * depth
inline constexpr int max_depth = 2;

template <class Real>
inline constexpr bool spec_offsets_hold =
    offsetof(nxr::primitives::fft_spec<Real>, fwd_scaled) == spec_forward_flag &&
    offsetof(nxr::primitives::fft_spec<Real>, inv_scaled) == spec_inverse_flag &&
    offsetof(nxr::primitives::fft_spec<Real>, factor) == spec_scale &&
    offsetof(nxr::primitives::fft_spec<Real>, work_bytes) ==
        (sizeof(Real) == 4 ? spec_work_bytes_32f : spec_work_bytes_64f) &&
    offsetof(nxr::primitives::fft_spec<Real>, bitrev_table) == spec_bitrev_table &&
    offsetof(nxr::primitives::fft_spec<Real>, twiddle_table) == spec_core_table &&
    offsetof(nxr::primitives::fft_spec<Real>, large_block_twiddles) == spec_column_tables &&
    sizeof(nxr::primitives::fft_spec<Real>::large_block_twiddles) / sizeof(void*) > max_depth &&
    sizeof(nxr::primitives::fft_spec<Real>::fwd_scaled) == sizeof(int32_t) &&
    sizeof(nxr::primitives::fft_spec<Real>::work_bytes) == sizeof(int32_t);
static_assert(spec_offsets_hold<float> && spec_offsets_hold<double>,
              "the large FFT's header offsets no longer match the FFT spec record");

template <class P>
inline P read_field(const unsigned char* spec, int offset) {
  P value;
  __builtin_memcpy(&value, spec + offset, sizeof value);
  return value;
}

// How a precision's large FFT cuts its levels. The build's own geometry
// comes from default_geometry; tests hand in smaller ones so that nested
// levels, the copy path and the whole-array reversal run at cheap sizes.
struct geometry {
  int leaf_limit;          // rows of this order or less go to the in-cache core
  int tile_order;          // the blocked reversal moves 2^t x 2^t tiles
  int tiling_threshold;    // orders below it are reversed as a whole array
  int copy_threshold;      // out-of-place interleaved: copy first from this order
  int copy_chunk_order;    // and copy in chunks of 2^this values
  int stream_threshold;    // out of place, arrays of 2^this bytes or more
                           // are reversed with stores around the caches
  int8_t block_order[31];  // rows of a level of order L: 2^block_order[L]
  int8_t buffer_order[31]; // values in one column block of that level
};

const geometry& default_geometry(bool single);

// The column stage radices of a level with 2^c rows, last one 4; returns
// the stage count (0 when c has no plan).
int column_plan(int block_order, int (&radices)[8]);

// Sizes and builder on an explicit geometry.
void large_sizes(bool single, int order, const geometry& g, int32_t* table_bytes, int32_t* work_bytes);
unsigned char* build_large_tables(bool single, unsigned char* spec, int order, const void* base, int base_order,
                                  unsigned char* destination, const geometry& g);

// The transforms on an explicit geometry.
template <class T>
void complex_transform(const unsigned char* spec, const T* src, T* dst, int order, unsigned char* work,
                       bool inverse, const geometry& g);
template <class T>
void split_transform(const unsigned char* spec, const T* src_re, const T* src_im, T* dst_re, T* dst_im, int order,
                     unsigned char* work, bool inverse, const geometry& g);

// Multiplies count values by factor the way the library's scaling
// primitive does: 1 leaves them, 0 clears them.
template <class T>
void scale_values(T* values, int64_t count, T factor);

}  // namespace large
}  // namespace NXR_BUILD_NS

#endif
