// Bit reversal in 4 x 4 tiles, driven by the index table. An index
// i = t*N/4 + 4m + l (top two bits t, low two bits l) reverses to
// r(l)*N/4 + 4*rev(m) + r(t) with r = (0, 2, 1, 3): tile m, four runs of four
// consecutive elements N/4 apart, lands transposed (rows and columns each
// taken in the order 0, 2, 1, 3) on tile rev(m). Each element is read and
// written once, four at a time, and the table is read once per tile.
#include <cstring>

#include "common/simd.h"
#include "dft/fft/large_fft.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

// One tile: load its four rows with rows 1 and 2 exchanged, transpose, and
// store with rows 1 and 2 exchanged again; that is the transpose in the
// order (0, 2, 1, 3) on both axes.
template <int Bytes>
struct tile;

template <>
struct tile<4> {
  __m128 row[4];
  static tile load(const unsigned char* at, int64_t row_bytes) {
    tile x;
    for (int t = 0; t < 4; ++t)
      x.row[t] = _mm_loadu_ps(reinterpret_cast<const float*>(at + (t == 1 ? 2 : t == 2 ? 1 : t) * row_bytes));
    _MM_TRANSPOSE4_PS(x.row[0], x.row[1], x.row[2], x.row[3]);
    return x;
  }
  void store(unsigned char* at, int64_t row_bytes) const {
    for (int u = 0; u < 4; ++u)
      _mm_storeu_ps(reinterpret_cast<float*>(at + u * row_bytes), row[u == 1 ? 2 : u == 2 ? 1 : u]);
  }
};

#if defined(__AVX__)
template <>
struct tile<8> {
  __m256d row[4];
  static tile load(const unsigned char* at, int64_t row_bytes) {
    tile x;
    for (int t = 0; t < 4; ++t)
      x.row[t] = _mm256_loadu_pd(reinterpret_cast<const double*>(at + (t == 1 ? 2 : t == 2 ? 1 : t) * row_bytes));
    simd::transpose(x.row);
    return x;
  }
  void store(unsigned char* at, int64_t row_bytes) const {
    for (int u = 0; u < 4; ++u)
      _mm256_storeu_pd(reinterpret_cast<double*>(at + u * row_bytes), row[u == 1 ? 2 : u == 2 ? 1 : u]);
  }
};

// Rows of four 16-byte elements as two 256-bit halves; the transpose works
// on 2 x 2 blocks of elements, each a 128-bit half exchange.
template <>
struct tile<16> {
  __m256d half[4][2];  // [row][elements 0-1 or 2-3]
  static tile load(const unsigned char* at, int64_t row_bytes) {
    __m256d in[4][2];
    for (int t = 0; t < 4; ++t) {
      const double* p = reinterpret_cast<const double*>(at + (t == 1 ? 2 : t == 2 ? 1 : t) * row_bytes);
      in[t][0] = _mm256_loadu_pd(p);
      in[t][1] = _mm256_loadu_pd(p + 4);
    }
    tile x;
    for (int bi = 0; bi < 2; ++bi)
      for (int bj = 0; bj < 2; ++bj) {
        // Block (bi, bj) of the input becomes block (bj, bi) of the output.
        const __m256d a = in[2 * bi][bj], b = in[2 * bi + 1][bj];
        x.half[2 * bj][bi] = _mm256_permute2f128_pd(a, b, 0x20);
        x.half[2 * bj + 1][bi] = _mm256_permute2f128_pd(a, b, 0x31);
      }
    return x;
  }
  void store(unsigned char* at, int64_t row_bytes) const {
    for (int u = 0; u < 4; ++u) {
      double* p = reinterpret_cast<double*>(at + u * row_bytes);
      const int from = u == 1 ? 2 : u == 2 ? 1 : u;
      _mm256_storeu_pd(p, half[from][0]);
      _mm256_storeu_pd(p + 4, half[from][1]);
    }
  }
};
#else
template <>
struct tile<8> {
  __m128d row[4][2];  // [row][elements 0-1 or 2-3]
  static tile load(const unsigned char* at, int64_t row_bytes) {
    __m128d in[4][2];
    for (int t = 0; t < 4; ++t) {
      const double* p = reinterpret_cast<const double*>(at + (t == 1 ? 2 : t == 2 ? 1 : t) * row_bytes);
      in[t][0] = _mm_loadu_pd(p);
      in[t][1] = _mm_loadu_pd(p + 2);
    }
    tile x;
    for (int bi = 0; bi < 2; ++bi)
      for (int bj = 0; bj < 2; ++bj) {
        const __m128d a = in[2 * bi][bj], b = in[2 * bi + 1][bj];
        x.row[2 * bj][bi] = _mm_unpacklo_pd(a, b);
        x.row[2 * bj + 1][bi] = _mm_unpackhi_pd(a, b);
      }
    return x;
  }
  void store(unsigned char* at, int64_t row_bytes) const {
    for (int u = 0; u < 4; ++u) {
      double* p = reinterpret_cast<double*>(at + u * row_bytes);
      const int from = u == 1 ? 2 : u == 2 ? 1 : u;
      _mm_storeu_pd(p, row[from][0]);
      _mm_storeu_pd(p + 2, row[from][1]);
    }
  }
};

// A 16-byte element is one register; the transpose is pure register
// renaming.
template <>
struct tile<16> {
  __m128d element[4][4];
  static tile load(const unsigned char* at, int64_t row_bytes) {
    tile x;
    for (int t = 0; t < 4; ++t) {
      const double* p = reinterpret_cast<const double*>(at + (t == 1 ? 2 : t == 2 ? 1 : t) * row_bytes);
      for (int l = 0; l < 4; ++l) x.element[l][t] = _mm_loadu_pd(p + 2 * l);
    }
    return x;
  }
  void store(unsigned char* at, int64_t row_bytes) const {
    for (int u = 0; u < 4; ++u) {
      double* p = reinterpret_cast<double*>(at + u * row_bytes);
      const int from = u == 1 ? 2 : u == 2 ? 1 : u;
      for (int v = 0; v < 4; ++v) _mm_storeu_pd(p + 2 * v, element[from][v]);
    }
  }
};
#endif

// Below 16 elements there is no whole tile: 8 elements are one fixed
// permutation, 4 exchange the middle two, 2 and 1 stay.
template <int Bytes>
void short_reversal(const unsigned char* src, unsigned char* dst, int64_t count) {
  static constexpr int order8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  static constexpr int order4[4] = {0, 2, 1, 3};
  unsigned char copy[8 * Bytes];
  std::memcpy(copy, src, static_cast<size_t>(count) * Bytes);
  for (int64_t i = 0; i < count; ++i) {
    const int from = count == 8 ? order8[i] : count == 4 ? order4[i] : static_cast<int>(i);
    std::memcpy(dst + i * Bytes, copy + from * Bytes, Bytes);
  }
}

template <int Bytes>
void tiles_in_place(unsigned char* data, int64_t count, const int32_t* table) {
  if (count < 16) {
    short_reversal<Bytes>(data, data, count);
    return;
  }
  const int64_t row_bytes = count / 4 * Bytes;
  for (int64_t m = count / 16 - 1; m >= 0; --m) {
    const int64_t partner = table[m] / 8;  // the entry is 8 rev(m)
    if (partner < m) continue;              // exchanged at the partner's turn
    unsigned char* own = data + 4 * m * Bytes;
    unsigned char* other = data + 4 * partner * Bytes;
    const tile<Bytes> a = tile<Bytes>::load(own, row_bytes);
    if (partner == m) {
      a.store(own, row_bytes);
    } else {
      const tile<Bytes> b = tile<Bytes>::load(other, row_bytes);
      a.store(other, row_bytes);
      b.store(own, row_bytes);
    }
  }
}

template <int Bytes>
void tiles_out_of_place(const unsigned char* src, unsigned char* dst, int64_t count, const int32_t* table) {
  if (count < 16) {
    short_reversal<Bytes>(src, dst, count);
    return;
  }
  const int64_t row_bytes = count / 4 * Bytes;
  for (int64_t m = count / 16 - 1; m >= 0; --m) {
    const int64_t partner = table[m] / 8;
    tile<Bytes>::load(src + 4 * m * Bytes, row_bytes).store(dst + 4 * partner * Bytes, row_bytes);
  }
}

}  // namespace
}  // namespace large
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::large;

extern "C" {

void NXR_DFT(kvqs_BitRev1_S)(void* data, int64_t count, const int32_t* table) {
  tiles_in_place<4>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_BitRev2_S)(const void* src, void* dst, int64_t count, const int32_t* table) {
  tiles_out_of_place<4>(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count, table);
}
void NXR_DFT(kvqs_BitRev1_C)(void* data, int64_t count, const int32_t* table) {
  tiles_in_place<8>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_BitRev2_C)(const void* src, void* dst, int64_t count, const int32_t* table) {
  tiles_out_of_place<8>(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count, table);
}
void NXR_DFT(kvqs_BitRev1_D)(void* data, int64_t count, const int32_t* table) {
  tiles_in_place<8>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_BitRev2_D)(const void* src, void* dst, int64_t count, const int32_t* table) {
  tiles_out_of_place<8>(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count, table);
}
void NXR_DFT(kvqs_BitRev1_Z)(void* data, int64_t count, const int32_t* table) {
  tiles_in_place<16>(static_cast<unsigned char*>(data), count, table);
}
void NXR_DFT(kvqs_BitRev2_Z)(const void* src, void* dst, int64_t count, const int32_t* table) {
  tiles_out_of_place<16>(static_cast<const unsigned char*>(src), static_cast<unsigned char*>(dst), count, table);
}

}  // extern "C"
