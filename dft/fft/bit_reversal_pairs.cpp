// Bit reversal driven by the swap-pair table. An index i = h*N/2 + 2m + l
// (top bit h, low bit l) reverses to l*N/2 + 2*rev(m) + h, so the four
// elements {2a, 2a+1, N/2+2a, N/2+2a+1} of a middle index a land, as a 2 x 2
// transpose, on the four elements of its partner b = rev(a). The kernels
// therefore move two adjacent elements per load and transpose pairs of such
// loads in registers; a table pair (4a, 4b) costs four loads and four stores.
#include <cstring>

#include "common/simd.h"
#include "dft/fft/large_fft.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

// Moves of a 2 x 2 block of elements of Bytes each: the adjacent pair at
// `low` and the adjacent pair at `high` are read, and the transposed block
// ((low0, high0), (low1, high1)) is what goes to the partner's place.
template <int Bytes>
struct pair_block;

template <>
struct pair_block<4> {
  __m128 v;
  static pair_block load(const unsigned char* low, const unsigned char* high) {
    const __m128 a = _mm_castpd_ps(simd::load_low_half(low));
    const __m128 b = _mm_castpd_ps(simd::load_low_half(high));
    return {_mm_unpacklo_ps(a, b)};
  }
  void store(unsigned char* low, unsigned char* high) const {
    simd::store_low_half(low, _mm_castps_pd(v));
    simd::store_high_half(high, _mm_castps_pd(v));
  }
};

template <>
struct pair_block<8> {
  __m128d first, second;
  static pair_block load(const unsigned char* low, const unsigned char* high) {
    const __m128d a = _mm_loadu_pd(reinterpret_cast<const double*>(low));
    const __m128d b = _mm_loadu_pd(reinterpret_cast<const double*>(high));
    return {_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b)};
  }
  void store(unsigned char* low, unsigned char* high) const {
    _mm_storeu_pd(reinterpret_cast<double*>(low), first);
    _mm_storeu_pd(reinterpret_cast<double*>(high), second);
  }
};

#if defined(__AVX__)
// Two 16-byte elements fill a 256-bit register; the transpose exchanges
// 128-bit halves.
template <>
struct pair_block<16> {
  __m256d first, second;
  static pair_block load(const unsigned char* low, const unsigned char* high) {
    const __m256d a = _mm256_loadu_pd(reinterpret_cast<const double*>(low));
    const __m256d b = _mm256_loadu_pd(reinterpret_cast<const double*>(high));
    return {_mm256_permute2f128_pd(a, b, 0x20), _mm256_permute2f128_pd(a, b, 0x31)};
  }
  void store(unsigned char* low, unsigned char* high) const {
    _mm256_storeu_pd(reinterpret_cast<double*>(low), first);
    _mm256_storeu_pd(reinterpret_cast<double*>(high), second);
  }
};
#else
template <>
struct pair_block<16> {
  __m128d a0, a1, b0, b1;
  static pair_block load(const unsigned char* low, const unsigned char* high) {
    const double* l = reinterpret_cast<const double*>(low);
    const double* h = reinterpret_cast<const double*>(high);
    return {_mm_loadu_pd(l), _mm_loadu_pd(h), _mm_loadu_pd(l + 2), _mm_loadu_pd(h + 2)};
  }
  void store(unsigned char* low, unsigned char* high) const {
    double* l = reinterpret_cast<double*>(low);
    double* h = reinterpret_cast<double*>(high);
    _mm_storeu_pd(l, a0);
    _mm_storeu_pd(l + 2, a1);
    _mm_storeu_pd(h, b0);
    _mm_storeu_pd(h + 2, b1);
  }
};
#endif

// A table entry 4a names element 2a.
template <int Bytes>
inline int64_t entry_offset(int32_t entry) {
  return static_cast<int64_t>(entry / 2) * Bytes;
}

template <int Bytes>
void swap_pairs_in_place(unsigned char* data, int64_t count, const int32_t* table) {
  if (count < 4) return;  // orders 0 and 1 are their own reversal
  const int64_t half = count / 2 * Bytes;
  const int32_t* entry = table;
  for (; entry[0] != 0; entry += 2) {
    unsigned char* a = data + entry_offset<Bytes>(entry[0]);
    unsigned char* b = data + entry_offset<Bytes>(entry[1]);
    const pair_block<Bytes> from_a = pair_block<Bytes>::load(a, a + half);
    const pair_block<Bytes> from_b = pair_block<Bytes>::load(b, b + half);
    from_a.store(b, b + half);
    from_b.store(a, a + half);
  }
  // The zero that ends the pairs stands for the self-reversed index 0; the
  // self-reversed indices that follow it end at the final zero.
  int64_t offset = 0;
  for (;;) {
    unsigned char* a = data + offset;
    pair_block<Bytes>::load(a, a + half).store(a, a + half);
    ++entry;
    if (entry[0] == 0) break;
    offset = entry_offset<Bytes>(entry[0]);
  }
}

template <int Bytes>
void swap_pairs_out_of_place(const unsigned char* src, unsigned char* dst, int64_t count, const int32_t* table) {
  if (count < 8) {
    // Too short for the table's pair structure: place the elements directly.
    std::memcpy(dst, src, static_cast<size_t>(count) * Bytes);
    if (count == 4) {
      std::memcpy(dst + Bytes, src + 2 * Bytes, Bytes);
      std::memcpy(dst + 2 * Bytes, src + Bytes, Bytes);
    }
    return;
  }
  const int64_t half = count / 2 * Bytes;
  const int32_t* entry = table;
  for (; entry[0] != 0; entry += 2) {
    const int64_t a = entry_offset<Bytes>(entry[0]);
    const int64_t b = entry_offset<Bytes>(entry[1]);
    pair_block<Bytes>::load(src + a, src + a + half).store(dst + b, dst + b + half);
    pair_block<Bytes>::load(src + b, src + b + half).store(dst + a, dst + a + half);
  }
  int64_t offset = 0;
  for (;;) {
    pair_block<Bytes>::load(src + offset, src + offset + half).store(dst + offset, dst + offset + half);
    ++entry;
    if (entry[0] == 0) break;
    offset = entry_offset<Bytes>(entry[0]);
  }
}

}  // namespace
}  // namespace large
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::large;

extern "C" {

void NXR_DFT(kvqs_BitRev1_4)(void* data, int64_t count, const int32_t* table) {
  swap_pairs_in_place<4>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_BitRev1_8)(void* data, int64_t count, const int32_t* table) {
  swap_pairs_in_place<8>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_BitRev2_4)(const void* src, void* dst, int64_t count, const int32_t* table) {
  swap_pairs_out_of_place<4>(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count, table);
}
void NXR_DFT(kvqs_BitRev2_8)(const void* src, void* dst, int64_t count, const int32_t* table) {
  swap_pairs_out_of_place<8>(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count, table);
}
void NXR_DFT(kvqs_sBitRev1_Blk)(void* data, int64_t count, const int32_t* table) {
  swap_pairs_in_place<4>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_dBitRev1_Blk)(void* data, int64_t count, const int32_t* table) {
  swap_pairs_in_place<8>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_cBitRev1_Blk)(void* data, int64_t count, const int32_t* table) {
  swap_pairs_in_place<8>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_zBitRev1_Blk)(void* data, int64_t count, const int32_t* table) {
  swap_pairs_in_place<16>(static_cast<unsigned char*>(data), count, table);
}

}  // extern "C"
