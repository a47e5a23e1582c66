// Large power-of-two FFT of the avx512 builds (see wide_large.h): sizes,
// table builder and the transforms, interleaved and split, both precisions.
//
// Table area: the swap-pair bit-reversal table of the order, the leaf rows'
// core twiddles, then for each level from the deepest to depth 0 its
// column core's twiddles and its column twiddle table. The column table of
// a level holds, at (k/4 C + r) 4 + j, W_N^(rev_c(r) (k + j)): exactly the
// order in which the column pass multiplies, so the pass reads it as one
// linear stream.
#include "dft/fft/wide_large.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/simd.h"
#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"
#include "dft/fft/sine_folding.h"
#include "dft/primitives/primitives.h"
#include "service/memory.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide_large {
namespace {

// The 512-bit builds' FFT record header (no alloc_base).
template <class T>
using fft_spec = nxr::primitives::wide_fft_spec<T>;
using simd::f32x16;
using simd::f64x8;

constexpr std::int64_t round_up_64(std::int64_t bytes) { return (bytes + 63) & ~std::int64_t{63}; }

// Rows of 2^block_order[L] for a level of order L (double 17 to 26 and the
// order-17 rows of 26; single 18 to 27).
constexpr Geometry double_geometry{
    16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 9, 9, 9, 8, 8, 9, 9, 9, 9, 0, 0, 0, 0, 0}};
constexpr Geometry single_geometry{
    17, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0}};

// ---- Indices ----------------------------------------------------------------

std::int64_t reverse_bits(std::int64_t value, int bits) {
  std::int64_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1) << (bits - 1 - b);
  return result;
}

int order_of(std::int64_t count) {
  int order = 0;
  while ((std::int64_t{1} << order) < count) ++order;
  return order;
}

// ---- Per-precision entries the passes call --------------------------------

template <class T>
struct Engine;

template <>
struct Engine<float> {
  using V = f32x16;
  static void core(bool inverse, float* data, std::int64_t count, const float* table, float* work) {
    (inverse ? NXR_DFT(kvqs_cFftInvCore_32fc) : NXR_DFT(kvqs_cFftFwdCore_32fc))(
        data, static_cast<std::int32_t>(count), table, work);
  }
  static void split_core(bool inverse, float* re, float* im, std::int64_t count, const float* table,
                         float* work) {
    (inverse ? NXR_DFT(kvqs_crFftInvCore_32f) : NXR_DFT(kvqs_crFftFwdCore_32f))(
        re, im, static_cast<std::int32_t>(count), table, work);
  }
  static void* core_table(int order, const float* base, int base_order, void* at) {
    return NXR_DFT(kvqs_initTabTwd_L1_32f)(order, base, base_order, at);
  }
  // Complex values are 8 bytes, one real array's values 4 bytes.
  static void reverse_complex(const float* src, float* dst, std::int64_t count, const std::int32_t* table) {
    if (reverse_bits_blocked(src, dst, order_of(count), 8)) return;
    if (src == dst)
      NXR_DFT(kvqs_BitRev1_8)(dst, count, table);
    else
      NXR_DFT(kvqs_BitRev2_8)(src, dst, count, table);
  }
  static void reverse_real(const float* src, float* dst, std::int64_t count, const std::int32_t* table) {
    if (reverse_bits_blocked(src, dst, order_of(count), 4)) return;
    if (src == dst)
      NXR_DFT(kvqs_BitRev1_4)(dst, count, table);
    else
      NXR_DFT(kvqs_BitRev2_4)(src, dst, count, table);
  }
  static void scale(float* data, std::int64_t count, float factor) {
    NXR_DFT(kvqsMulC_32f_I)(factor, data, static_cast<std::int32_t>(count));
  }
};

template <>
struct Engine<double> {
  using V = f64x8;
  static void core(bool inverse, double* data, std::int64_t count, const double* table, double* work) {
    (inverse ? NXR_DFT(kvqs_cFftInvCore_64fc) : NXR_DFT(kvqs_cFftFwdCore_64fc))(
        data, static_cast<std::int32_t>(count), table, work);
  }
  static void split_core(bool inverse, double* re, double* im, std::int64_t count, const double* table,
                         double* work) {
    (inverse ? NXR_DFT(kvqs_crFftInvCore_64f) : NXR_DFT(kvqs_crFftFwdCore_64f))(
        re, im, static_cast<std::int32_t>(count), table, work);
  }
  static void* core_table(int order, const double* base, int base_order, void* at) {
    return NXR_DFT(kvqs_initTabTwd_L1_64f)(order, base, base_order, at);
  }
  static void reverse_complex(const double* src, double* dst, std::int64_t count, const std::int32_t* table) {
    if (reverse_bits_blocked(src, dst, order_of(count), 16)) return;
    if (src == dst)
      NXR_DFT(kvqs_BitRev1_16)(dst, count, table);
    else
      NXR_DFT(kvqs_BitRev2_16)(src, dst, count, table);
  }
  static void reverse_real(const double* src, double* dst, std::int64_t count, const std::int32_t* table) {
    if (reverse_bits_blocked(src, dst, order_of(count), 8)) return;
    if (src == dst)
      NXR_DFT(kvqs_BitRev1_8)(dst, count, table);
    else
      NXR_DFT(kvqs_BitRev2_8)(src, dst, count, table);
  }
  static void scale(double* data, std::int64_t count, double factor) {
    NXR_DFT(kvqsMulC_64f_I)(factor, data, static_cast<std::int32_t>(count));
  }
};

// ---- Lane moves of the column pass ---------------------------------------

// x t (forward) or x conj(t) (inverse) on interleaved lanes, rounded after
// each product as the scalar formula is.
template <bool Inverse, class V>
[[gnu::always_inline]] inline V twiddled(V x, V t) {
  const V direct = simd::mul(x, simd::dup_real(t));
  const V crossed = simd::mul(simd::swap_pairs(x), simd::dup_imag(t));
  return simd::add(direct, simd::flip_signs(crossed, Inverse ? simd::imag_sign_mask(V{}) : simd::real_sign_mask(V{})));
}

// Double: a register holds one row's four columns; a 4 x 4 transposition
// of 128-bit blocks turns four rows into four column pieces.
struct DoubleLanes {
  using T = double;
  static constexpr int rows = 4;
  // Split rows: four reals and four imaginaries to interleaved lanes.
  static f64x8 join(const double* re, const double* im) {
    const f64x8 halves = _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_loadu_pd(re)), _mm256_loadu_pd(im), 1);
    return _mm512_permutexvar_pd(_mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7), halves);
  }
  static void part(f64x8 v, double* re, double* im) {
    const f64x8 halves = _mm512_permutexvar_pd(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), v);
    _mm256_storeu_pd(re, _mm512_castpd512_pd256(halves));
    _mm256_storeu_pd(im, _mm512_extractf64x4_pd(halves, 1));
  }
  static void rows_to_columns(f64x8 (&v)[4]) { simd::transpose_complex(v); }
  static void columns_to_rows(f64x8 (&v)[4]) { simd::transpose_complex(v); }
};

// Single: a register holds the four columns of two rows (r, r + 1); four
// registers hold rows r .. r + 7. Seen as 64-bit lanes (one complex float
// each), a 4 x 4 transposition of 128-bit blocks and one unpack give the
// four columns of the eight rows.
struct SingleLanes {
  using T = float;
  static constexpr int rows = 8;
  static f32x16 join(const float* re_a, const float* im_a, const float* re_b, const float* im_b) {
    f32x16 blocks = _mm512_castps128_ps512(_mm_loadu_ps(re_a));
    blocks = _mm512_insertf32x4(blocks, _mm_loadu_ps(im_a), 1);
    blocks = _mm512_insertf32x4(blocks, _mm_loadu_ps(re_b), 2);
    blocks = _mm512_insertf32x4(blocks, _mm_loadu_ps(im_b), 3);
    return _mm512_permutexvar_ps(_mm512_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15), blocks);
  }
  static void part(f32x16 v, float* re_a, float* im_a, float* re_b, float* im_b) {
    const f32x16 blocks =
        _mm512_permutexvar_ps(_mm512_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15), v);
    _mm_storeu_ps(re_a, _mm512_castps512_ps128(blocks));
    _mm_storeu_ps(im_a, _mm512_extractf32x4_ps(blocks, 1));
    _mm_storeu_ps(re_b, _mm512_extractf32x4_ps(blocks, 2));
    _mm_storeu_ps(im_b, _mm512_extractf32x4_ps(blocks, 3));
  }
  static void rows_to_columns(f32x16 (&v)[4]) {
    f64x8 d[4] = {_mm512_castps_pd(v[0]), _mm512_castps_pd(v[1]), _mm512_castps_pd(v[2]), _mm512_castps_pd(v[3])};
    simd::transpose_complex(d);
    // d[L] holds block L of each register: rows 2b (L = 0, 1) or 2b + 1
    // (L = 2, 3), columns 2 (L mod 2) and 2 (L mod 2) + 1, for b = 0 .. 3.
    v[0] = _mm512_castpd_ps(_mm512_unpacklo_pd(d[0], d[2]));
    v[1] = _mm512_castpd_ps(_mm512_unpackhi_pd(d[0], d[2]));
    v[2] = _mm512_castpd_ps(_mm512_unpacklo_pd(d[1], d[3]));
    v[3] = _mm512_castpd_ps(_mm512_unpackhi_pd(d[1], d[3]));
  }
  static void columns_to_rows(f32x16 (&v)[4]) {
    const f64x8 c0 = _mm512_castps_pd(v[0]), c1 = _mm512_castps_pd(v[1]);
    const f64x8 c2 = _mm512_castps_pd(v[2]), c3 = _mm512_castps_pd(v[3]);
    f64x8 d[4] = {_mm512_unpacklo_pd(c0, c1), _mm512_unpacklo_pd(c2, c3), _mm512_unpackhi_pd(c0, c1),
                  _mm512_unpackhi_pd(c2, c3)};
    simd::transpose_complex(d);
    for (int i = 0; i < 4; ++i) v[i] = _mm512_castpd_ps(d[i]);
  }
};

template <class T>
using Lanes = std::conditional_t<sizeof(T) == 4, SingleLanes, DoubleLanes>;

// Where a level's data live: one interleaved array, or two real arrays.
// Register i of a group holds rows first + i (double) or first + 2i and
// first + 2i + 1 (single), columns k .. k + 3.
template <class T>
struct Interleaved {
  T* data;
  // Whole-line stores bypass the caches: the last column pass writes the
  // result lines a row length apart, which crowd a few cache sets, so a
  // line read for the gather is gone again when its column comes back and
  // an ordinary store would fetch it once more. Only where every such store
  // is a whole aligned line.
  bool stream = false;
  using V = typename Engine<T>::V;
  Interleaved row(std::int64_t offset) const { return {data + 2 * offset, false}; }
  void put_line(T* at, V v) const {
    if (stream) {
      if constexpr (sizeof(T) == 8)
        _mm512_stream_pd(at, v);
      else
        _mm512_stream_ps(at, v);
    } else {
      simd::store(at, v);
    }
  }
  V load(std::int64_t element, std::int64_t row_stride) const {
    if constexpr (sizeof(T) == 8) {
      return simd::load<V>(data + 2 * element);
    } else {
      const __m256d low = _mm256_loadu_pd(reinterpret_cast<const double*>(data + 2 * element));
      const __m256d high = _mm256_loadu_pd(reinterpret_cast<const double*>(data + 2 * (element + row_stride)));
      return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1));
    }
  }
  // Single only: the two rows of `low` (columns k .. k + 3) and `high`
  // (columns k + 4 .. k + 7) written as two whole 64-byte rows.
  static constexpr bool whole_rows = sizeof(T) == 4;
  void load_rows(std::int64_t element, std::int64_t row_stride, V& low, V& high) const {
    if constexpr (sizeof(T) == 4) {
      const f64x8 a = _mm512_loadu_pd(reinterpret_cast<const double*>(data + 2 * element));
      const f64x8 b = _mm512_loadu_pd(reinterpret_cast<const double*>(data + 2 * (element + row_stride)));
      low = _mm512_castpd_ps(_mm512_shuffle_f64x2(a, b, 0x44));
      high = _mm512_castpd_ps(_mm512_shuffle_f64x2(a, b, 0xEE));
    }
  }
  void store_rows(std::int64_t element, std::int64_t row_stride, V low, V high) const {
    if constexpr (sizeof(T) == 4) {
      const f64x8 a = _mm512_castps_pd(low), b = _mm512_castps_pd(high);
      put_line(data + 2 * element, _mm512_castpd_ps(_mm512_shuffle_f64x2(a, b, 0x44)));
      put_line(data + 2 * (element + row_stride), _mm512_castpd_ps(_mm512_shuffle_f64x2(a, b, 0xEE)));
    }
  }
  // Into the second level only: a row group's lines share a few first-level
  // sets, where lines fetched this far ahead would evict each other.
  void prefetch(std::int64_t element, std::int64_t row_stride) const {
    _mm_prefetch(reinterpret_cast<const char*>(data + 2 * element), _MM_HINT_T1);
    if constexpr (sizeof(T) == 4)
      _mm_prefetch(reinterpret_cast<const char*>(data + 2 * (element + row_stride)), _MM_HINT_T1);
  }
  void store(std::int64_t element, std::int64_t row_stride, V v) const {
    if constexpr (sizeof(T) == 8) {
      put_line(data + 2 * element, v);
    } else {
      const f64x8 d = _mm512_castps_pd(v);
      _mm256_storeu_pd(reinterpret_cast<double*>(data + 2 * element), _mm512_castpd512_pd256(d));
      _mm256_storeu_pd(reinterpret_cast<double*>(data + 2 * (element + row_stride)), _mm512_extractf64x4_pd(d, 1));
    }
  }
};

template <class T>
struct Split {
  T* re;
  T* im;
  using V = typename Engine<T>::V;
  Split row(std::int64_t offset) const { return {re + offset, im + offset}; }
  V load(std::int64_t element, std::int64_t row_stride) const {
    if constexpr (sizeof(T) == 8)
      return DoubleLanes::join(re + element, im + element);
    else
      return SingleLanes::join(re + element, im + element, re + element + row_stride, im + element + row_stride);
  }
  static constexpr bool whole_rows = false;
  void load_rows(std::int64_t, std::int64_t, V&, V&) const {}
  void store_rows(std::int64_t, std::int64_t, V, V) const {}
  void prefetch(std::int64_t element, std::int64_t row_stride) const {
    _mm_prefetch(reinterpret_cast<const char*>(re + element), _MM_HINT_T1);
    _mm_prefetch(reinterpret_cast<const char*>(im + element), _MM_HINT_T1);
    if constexpr (sizeof(T) == 4) {
      _mm_prefetch(reinterpret_cast<const char*>(re + element + row_stride), _MM_HINT_T1);
      _mm_prefetch(reinterpret_cast<const char*>(im + element + row_stride), _MM_HINT_T1);
    }
  }
  void store(std::int64_t element, std::int64_t row_stride, V v) const {
    if constexpr (sizeof(T) == 8)
      DoubleLanes::part(v, re + element, im + element);
    else
      SingleLanes::part(v, re + element, im + element, re + element + row_stride, im + element + row_stride);
  }
};

template <class T>
void transform_row(bool inverse, Interleaved<T> row, std::int64_t count, const T* table, T* work) {
  Engine<T>::core(inverse, row.data, count, table, work);
}
template <class T>
void transform_row(bool inverse, Split<T> row, std::int64_t count, const T* table, T* work) {
  Engine<T>::split_core(inverse, row.re, row.im, count, table, work);
}
template <class T>
void scale_row(Interleaved<T> row, std::int64_t count, T factor) {
  Engine<T>::scale(row.data, 2 * count, factor);
}
template <class T>
void scale_row(Split<T> row, std::int64_t count, T factor) {
  Engine<T>::scale(row.re, count, factor);
  Engine<T>::scale(row.im, count, factor);
}

// ---- The block pass ----------------------------------------------------------

constexpr int kColumnAhead = 8;  // row groups
// Streaming the last column pass (whole aligned lines past the caches)
// measured slower at every order from 17 to 22 in both precisions (order
// 17 double 1.71 -> 2.24 times FFTW's time): the result is read again soon
// after, so it stays off until a layout makes it pay.
constexpr bool kStreamResult = false;

// Neighbouring column groups (k, k + 4, ...) go together, so that each
// row's lines are read and written in one visit: the rows are a
// power-of-two length apart and crowd a few cache sets, so a line left for
// the next group is usually gone by then and had to be fetched again.
// Both precisions take four groups: four lines per row in double (about 0.8
// times the time of one group per visit at orders 17 to 20), two whole
// lines per row in single (about 0.92 times the time of one line per visit
// at orders 18 and 19). The groups beyond the first take their column
// buffers from the thread's scratch pool (the work buffer holds one group);
// without it the pass runs one group per visit.
template <class T>
inline constexpr int kColumnGroups = 4;

class ExtraColumns {
 public:
  explicit ExtraColumns(std::uint64_t bytes) : block_(bytes ? nxr_serv_allocate(bytes, 64) : nullptr) {}
  ~ExtraColumns() {
    if (block_ != nullptr) nxr_serv_deallocate(block_);
  }
  ExtraColumns(const ExtraColumns&) = delete;
  ExtraColumns& operator=(const ExtraColumns&) = delete;
  void* get() const { return block_; }

 private:
  void* block_;
};

template <class T, bool Inverse, class Data>
void columns(Data data, int order, int row_order, const T* twiddles, const T* table, T* buffers) {
  using V = typename Engine<T>::V;
  using L = Lanes<T>;
  constexpr int per_register = L::rows / 4;  // rows per register
  constexpr int most_groups = kColumnGroups<T>;
  const std::int64_t rows = std::int64_t{1} << (order - row_order);
  const std::int64_t length = std::int64_t{1} << row_order;
  const std::int64_t group_scalars = 2 * 4 * rows;
  int groups = length % (4 * most_groups) == 0 ? most_groups : 1;
  const ExtraColumns extra(groups > 1 ? (groups - 1) * group_scalars * sizeof(T) : 0);
  if (extra.get() == nullptr) groups = 1;
  T* buffer[most_groups] = {buffers};
  for (int g = 1; g < groups; ++g) buffer[g] = static_cast<T*>(extra.get()) + (g - 1) * group_scalars;
  // Twiddles of group k + 4 follow those of group k in the stream.
  const std::int64_t group_twiddles = group_scalars;
  const T* cursor = twiddles;
  for (std::int64_t k = 0; k < length; k += 4 * groups) {
    for (std::int64_t r = 0; r < rows; r += L::rows) {
      // Rows are a whole row length apart, too far for the hardware
      // prefetcher to follow: fetch a later row group now.
      if (r + kColumnAhead * L::rows < rows) {
        for (int g = 0; g < groups; ++g) {
          #pragma GCC unroll 4
          for (int i = 0; i < 4; ++i)
            data.prefetch((r + kColumnAhead * L::rows + per_register * i) * length + k + 4 * g, length);
        }
      }
      V both[most_groups][4];
      if (Data::whole_rows && groups == most_groups) {
        for (int g = 0; g < most_groups; g += 2) {
          #pragma GCC unroll 4
          for (int i = 0; i < 4; ++i)
            data.load_rows((r + per_register * i) * length + k + 4 * g, length, both[g][i], both[g + 1][i]);
        }
      } else {
        for (int g = 0; g < groups; ++g) {
          #pragma GCC unroll 4
          for (int i = 0; i < 4; ++i) both[g][i] = data.load((r + per_register * i) * length + k + 4 * g, length);
        }
      }
      for (int g = 0; g < groups; ++g) {
        const T* at = cursor + g * group_twiddles;
        V (&v)[4] = both[g];
        #pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) v[i] = twiddled<Inverse>(v[i], simd::load<V>(at + 2 * 4 * per_register * i));
        L::rows_to_columns(v);
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) simd::store_aligned(buffer[g] + 2 * (j * rows + r), v[j]);
      }
      cursor += 2 * 4 * L::rows;
    }
    cursor += (groups - 1) * group_twiddles;
    for (int g = 0; g < groups; ++g)
      for (int j = 0; j < 4; ++j) Engine<T>::core(Inverse, buffer[g] + 2 * j * rows, rows, table, nullptr);
    for (std::int64_t q = 0; q < rows; q += L::rows) {
      if (q + kColumnAhead * L::rows < rows) {
        for (int g = 0; g < groups; ++g) {
          #pragma GCC unroll 4
          for (int i = 0; i < 4; ++i)
            data.prefetch((q + kColumnAhead * L::rows + per_register * i) * length + k + 4 * g, length);
        }
      }
      if (Data::whole_rows && groups == most_groups) {
        // One whole-line store per row instead of two half-line stores.
        for (int g = 0; g < most_groups; g += 2) {
          V v[2][4];
          for (int h = 0; h < 2; ++h) {
            #pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) v[h][j] = simd::load_aligned<V>(buffer[g + h] + 2 * (j * rows + q));
            L::columns_to_rows(v[h]);
          }
          #pragma GCC unroll 4
          for (int i = 0; i < 4; ++i)
            data.store_rows((q + per_register * i) * length + k + 4 * g, length, v[0][i], v[1][i]);
        }
        continue;
      }
      for (int g = 0; g < groups; ++g) {
        V v[4];
        #pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) v[j] = simd::load_aligned<V>(buffer[g] + 2 * (j * rows + q));
        L::columns_to_rows(v);
        #pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) data.store((q + per_register * i) * length + k + 4 * g, length, v[i]);
      }
    }
  }
}

template <class T, bool Inverse, class Data>
void block_pass(const fft_spec<T>* spec, Data data, int order, int depth, T* work, const Geometry& g) {
  const int row_order = order - g.block_order[order];
  const std::int64_t rows = std::int64_t{1} << g.block_order[order];
  const std::int64_t length = std::int64_t{1} << row_order;
  const bool scaled = Inverse ? spec->inv_scaled : spec->fwd_scaled;
  for (std::int64_t r = 0; r < rows; ++r) {
    Data row = data.row(r * length);
    if (row_order <= g.leaf_limit) {
      transform_row(Inverse, row, length, static_cast<const T*>(spec->twiddle_table), work);
      // Scaled while the row is still in cache.
      if (scaled) scale_row(row, length, spec->factor);
    } else {
      block_pass<T, Inverse>(spec, row, row_order, depth + 1, work, g);
    }
  }
  columns<T, Inverse>(data, order, row_order, static_cast<const T*>(spec->large_block_twiddles[depth]),
                      static_cast<const T*>(spec->large_reserved[depth]), work);
}

// ---- Tables ------------------------------------------------------------------

Bytes level_sizes(std::int64_t complex_bytes, int order, const Geometry& g) {
  const int block_order = g.block_order[order];
  const int row_order = order - block_order;
  Bytes bytes;
  if (row_order <= g.leaf_limit) {
    bytes.table = round_up_64((complex_bytes << row_order) + complex_bytes);
    bytes.work = round_up_64(complex_bytes << row_order);
  } else {
    bytes = level_sizes(complex_bytes, row_order, g);
  }
  const std::int64_t rows = std::int64_t{1} << block_order;
  bytes.table += (complex_bytes << order) + round_up_64(complex_bytes * rows + complex_bytes);
  bytes.init += round_up_64(rows + 4) + 4 * complex_bytes * rows;
  if (4 * complex_bytes * rows > bytes.work) bytes.work = 4 * complex_bytes * rows;
  return bytes;
}

template <class T>
unsigned char* build_level(fft_spec<T>* spec, int order, const T* base, int base_order, int depth,
                           unsigned char* position, unsigned char* scratch, const Geometry& g) {
  constexpr std::int64_t complex_bytes = 2 * sizeof(T);
  const int block_order = g.block_order[order];
  const int row_order = order - block_order;
  const std::int64_t rows = std::int64_t{1} << block_order;
  const std::int64_t length = std::int64_t{1} << row_order;
  if (row_order <= g.leaf_limit) {
    spec->twiddle_table = position;
    position = static_cast<unsigned char*>(Engine<T>::core_table(row_order, base, base_order, position));
    spec->work_bytes = static_cast<std::int32_t>(round_up_64(complex_bytes << row_order));
  } else {
    position = build_level(spec, row_order, base, base_order, depth + 1, position, scratch, g);
  }
  spec->large_reserved[depth] = position;
  position = static_cast<unsigned char*>(Engine<T>::core_table(block_order, base, base_order, position));
  spec->large_block_twiddles[depth] = position;
  // rev_c(r) of every row, kept in the scratch's column space.
  auto* reversed = reinterpret_cast<std::int32_t*>(scratch);
  for (std::int64_t r = 0; r < rows; ++r) reversed[r] = static_cast<std::int32_t>(reverse_bits(r, block_order));
  const FoldedSine<T> sine = folded(base, base_order);
  const std::int64_t step = std::int64_t{1} << (base_order - order);
  T* out = reinterpret_cast<T*>(position);
  for (std::int64_t k = 0; k < length; k += 4)
    for (std::int64_t r = 0; r < rows; ++r)
      for (std::int64_t j = 0; j < 4; ++j) {
        const std::int64_t angle = reversed[r] * (k + j) * step;
        *out++ = sine.cosine(angle);
        *out++ = sine.minus_sine(angle);
      }
  position += complex_bytes << order;
  if (4 * complex_bytes * rows > spec->work_bytes)
    spec->work_bytes = static_cast<std::int32_t>(4 * complex_bytes * rows);
  return position;
}

}  // namespace

const Geometry& default_geometry(bool single) { return single ? single_geometry : double_geometry; }

template <class T>
Bytes sizes(int order, const Geometry& g) {
  // Orders the block table does not cut need no tables.
  if (order < 0 || order >= 32 || g.block_order[order] <= 0) return {};
  Bytes bytes = level_sizes(2 * sizeof(T), order, g);
  bytes.table += round_up_64((std::int64_t{1} << order) + 4);
  return bytes;
}

template <class T>
unsigned char* build(unsigned char* spec_bytes, int order, const T* base, int base_order, unsigned char* area,
                     unsigned char* scratch, const Geometry& g) {
  auto* spec = reinterpret_cast<fft_spec<T>*>(spec_bytes);
  spec->bitrev_table = reinterpret_cast<std::int32_t*>(area);
  auto* position = static_cast<unsigned char*>(NXR_DFT(kvqs_initTabBitRev)(order, spec->bitrev_table));
  return build_level(spec, order, base, base_order, 0, position, scratch, g);
}

template <class T>
void complex_transform(const unsigned char* spec_bytes, const T* src, T* dst, int order, unsigned char* work,
                       bool inverse, const Geometry& g) {
  const auto* spec = reinterpret_cast<const fft_spec<T>*>(spec_bytes);
  T* area = reinterpret_cast<T*>(work);
  Engine<T>::reverse_complex(src, dst, std::int64_t{1} << order, spec->bitrev_table);
  const bool stream = kStreamResult && reinterpret_cast<std::uintptr_t>(dst) % 64 == 0;
  if (inverse)
    block_pass<T, true>(spec, Interleaved<T>{dst, stream}, order, 0, area, g);
  else
    block_pass<T, false>(spec, Interleaved<T>{dst, stream}, order, 0, area, g);
  if (stream) _mm_sfence();
}

template <class T>
void split_transform(const unsigned char* spec_bytes, const T* src_re, const T* src_im, T* dst_re, T* dst_im,
                     int order, unsigned char* work, bool inverse, const Geometry& g) {
  const auto* spec = reinterpret_cast<const fft_spec<T>*>(spec_bytes);
  const std::int64_t count = std::int64_t{1} << order;
  Engine<T>::reverse_real(src_re, dst_re, count, spec->bitrev_table);
  Engine<T>::reverse_real(src_im, dst_im, count, spec->bitrev_table);
  T* area = reinterpret_cast<T*>(work);
  if (inverse)
    block_pass<T, true>(spec, Split<T>{dst_re, dst_im}, order, 0, area, g);
  else
    block_pass<T, false>(spec, Split<T>{dst_re, dst_im}, order, 0, area, g);
}

template Bytes sizes<float>(int, const Geometry&);
template Bytes sizes<double>(int, const Geometry&);
template unsigned char* build<float>(unsigned char*, int, const float*, int, unsigned char*, unsigned char*,
                                     const Geometry&);
template unsigned char* build<double>(unsigned char*, int, const double*, int, unsigned char*, unsigned char*,
                                      const Geometry&);
template void complex_transform<float>(const unsigned char*, const float*, float*, int, unsigned char*, bool,
                                       const Geometry&);
template void complex_transform<double>(const unsigned char*, const double*, double*, int, unsigned char*, bool,
                                        const Geometry&);
template void split_transform<float>(const unsigned char*, const float*, const float*, float*, float*, int,
                                     unsigned char*, bool, const Geometry&);
template void split_transform<double>(const unsigned char*, const double*, const double*, double*, double*, int,
                                      unsigned char*, bool, const Geometry&);

}  // namespace wide_large
}  // namespace fft
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::fft::wide_large;

namespace {

void publish(const Bytes& bytes, std::int32_t* table, std::int32_t* init, std::int32_t* work) {
  *table = static_cast<std::int32_t>(bytes.table);
  *init = static_cast<std::int32_t>(bytes.init);
  *work = static_cast<std::int32_t>(bytes.work);
}

}  // namespace

extern "C" {

void NXR_DFT(kvqs_getSizesTwd_Large_32f)(int order, int32_t* table_bytes, int32_t* init_bytes,
                                         int32_t* work_bytes) {
  publish(sizes<float>(order, default_geometry(true)), table_bytes, init_bytes, work_bytes);
}
void NXR_DFT(kvqs_getSizeTwd_Large_64f)(int order, int32_t* table_bytes, int32_t* init_bytes,
                                        int32_t* work_bytes) {
  publish(sizes<double>(order, default_geometry(false)), table_bytes, init_bytes, work_bytes);
}
unsigned char* NXR_DFT(kvqs_initTabTwd_Large_32f)(unsigned char* spec, int order, const float* base, int base_order,
                                                  unsigned char* destination, unsigned char* init_buffer) {
  return build<float>(spec, order, base, base_order, destination, init_buffer, default_geometry(true));
}
unsigned char* NXR_DFT(kvqs_initTabTwd_Large_64f)(unsigned char* spec, int order, const double* base,
                                                  int base_order, unsigned char* destination,
                                                  unsigned char* init_buffer) {
  return build<double>(spec, order, base, base_order, destination, init_buffer, default_geometry(false));
}

#include "dft/fft/large_entries.inc"

}  // extern "C"
