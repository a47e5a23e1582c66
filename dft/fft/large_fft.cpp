// The large power-of-two FFT on interleaved complex data: a blocked
// decimation in time. The whole array is first put into bit-reversed order
// in 2^t x 2^t tiles moved through the work buffer (partner tiles exchanged
// in one visit); then it is 2^c rows of 2^m values, each row transformed in
// place by the in-cache core (or, when too long, by the same scheme one level
// down), and the rows are combined by radix-8/radix-4 column stages run on
// blocks of adjacent columns copied into the work buffer. Rows leave the core
// in the block-split layout, which is also the column stages' layout, so
// only the last write-back at the top level interleaves.
#include <algorithm>
#include <cstring>

#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"
#include "dft/fft/large_lanes.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

template <class T>
struct complex_kernels;

template <>
struct complex_kernels<float> {
  static constexpr auto merge = NXR_DFT(kvqs_cFft_BlkMerge_32fc);
  static constexpr auto split = NXR_DFT(kvqs_cFft_BlkSplit_32fc);
  static constexpr auto reverse_tile = NXR_DFT(kvqs_cBitRev1_Blk);
  static constexpr auto reverse_in_place = NXR_DFT(kvqs_BitRev1_C);
  static constexpr auto reverse_out_of_place = NXR_DFT(kvqs_BitRev2_C);
  static constexpr auto row_forward = NXR_DFT(kvqs_cRadix4Fwd_32fc);
  static constexpr auto row_inverse = NXR_DFT(kvqs_cRadix4Inv_32fc);
  static constexpr auto radix4_forward = NXR_DFT(kvqs_cFftFwd_Fact4_32fc);
  static constexpr auto radix4_inverse = NXR_DFT(kvqs_cFftInv_Fact4_32fc);
  static constexpr auto radix8_forward = NXR_DFT(kvqs_cFftFwd_Fact8_32fc);
  static constexpr auto radix8_inverse = NXR_DFT(kvqs_cFftInv_Fact8_32fc);
};

template <>
struct complex_kernels<double> {
  static constexpr auto merge = NXR_DFT(kvqs_cFft_BlkMerge_64fc);
  static constexpr auto split = NXR_DFT(kvqs_cFft_BlkSplit_64fc);
  static constexpr auto reverse_tile = NXR_DFT(kvqs_zBitRev1_Blk);
  static constexpr auto reverse_in_place = NXR_DFT(kvqs_BitRev1_Z);
  static constexpr auto reverse_out_of_place = NXR_DFT(kvqs_BitRev2_Z);
  static constexpr auto row_forward = NXR_DFT(kvqs_cRadix4Fwd_64fc);
  static constexpr auto row_inverse = NXR_DFT(kvqs_cRadix4Inv_64fc);
  static constexpr auto radix4_forward = NXR_DFT(kvqs_cFftFwd_Fact4_64fc);
  static constexpr auto radix4_inverse = NXR_DFT(kvqs_cFftInv_Fact4_64fc);
  static constexpr auto radix8_forward = NXR_DFT(kvqs_cFftFwd_Fact8_64fc);
  static constexpr auto radix8_inverse = NXR_DFT(kvqs_cFftInv_Fact8_64fc);
};

template <class T>
struct complex_large {
  using K = complex_kernels<T>;
  const unsigned char* spec;
  unsigned char* work;
  bool inverse;
  const geometry& g;
  bool scaled;
  T factor;
  const T* core_table;

  complex_large(const unsigned char* s, unsigned char* w, bool inv, const geometry& geo)
      : spec(s), work(w), inverse(inv), g(geo) {
    scaled = read_field<int32_t>(spec, inverse ? spec_inverse_flag : spec_forward_flag) != 0;
    factor = read_field<T>(spec, spec_scale);
    core_table = read_field<const T*>(spec, spec_core_table);
  }

  // After it, element k of dst holds src element rev_n(k).
  void reverse(const T* src, T* dst, int order) {
    const int64_t count = int64_t{1} << order;
    const int32_t* table = read_field<const int32_t*>(spec, spec_bitrev_table);
    if (order < g.tiling_threshold) {
      if (src == dst)
        K::reverse_in_place(dst, count, table);
      else
        K::reverse_out_of_place(src, dst, count, table);
      return;
    }
    if (src != dst && order >= g.copy_threshold) {
      // Large out-of-place transforms work on a copy in the destination.
      const int64_t chunk = std::min<int64_t>(count, int64_t{1} << g.copy_chunk_order);
      for (int64_t at = 0; at < count; at += chunk)
        std::memcpy(dst + 2 * at, src + 2 * at, static_cast<size_t>(chunk) * 2 * sizeof(T));
      src = dst;
    }
    const int side = 1 << g.tile_order;
    const int stride = static_cast<int>(count >> g.tile_order);
    const int64_t tiles = count >> (2 * g.tile_order);
    const int64_t tile_count = int64_t{side} * side;
    const int32_t* swap_pairs = table + tiles;
    T* first = reinterpret_cast<T*>(work);
    T* second = first + 2 * tile_count;
    for (int64_t j = 0; j < tiles; ++j) {
      const int64_t own = j * side, partner = table[j];
      if (src != dst) {
        // Destination tile j receives source tile rev(j), reversed inside.
        K::merge(src + 2 * partner, first, stride, side, side);
        K::reverse_tile(first, tile_count, swap_pairs);
        K::split(dst + 2 * own, first, stride, side, side, 0);
      } else if (own < partner) {
        K::merge(dst + 2 * own, first, stride, side, side);
        K::reverse_tile(first, tile_count, swap_pairs);
        K::merge(dst + 2 * partner, second, stride, side, side);
        K::reverse_tile(second, tile_count, swap_pairs);
        K::split(dst + 2 * partner, first, stride, side, side, 0);
        K::split(dst + 2 * own, second, stride, side, side, 0);
      } else if (own == partner) {
        K::merge(dst + 2 * own, first, stride, side, side);
        K::reverse_tile(first, tile_count, swap_pairs);
        K::split(dst + 2 * own, first, stride, side, side, 0);
      }
    }
  }

  // One level on bit-reversed data; output block-split below the top level,
  // interleaved at it.
  void level(T* data, int order, int depth) {
    const int block_order = g.block_order[order];
    const int row_order = order - block_order;
    const int rows = 1 << block_order;
    const int row_length = 1 << row_order;
    for (int i = 0; i < rows; ++i) {
      T* row = data + 2 * static_cast<int64_t>(i) * row_length;
      if (row_order > g.leaf_limit) {
        level(row, row_order, depth + 1);
        continue;
      }
      (inverse ? K::row_inverse : K::row_forward)(row, row_length, core_table, reinterpret_cast<T*>(work), 0);
      // Scaled once per value, while the row is still in cache.
      if (scaled) scale_values(row, 2 * static_cast<int64_t>(row_length), factor);
    }
    columns(data, order, depth);
  }

  void columns(T* data, int order, int depth) {
    int radices[8];
    const int block_order = g.block_order[order];
    const int stages = column_plan(block_order, radices);
    const int rows = 1 << block_order;
    const int row_length = 1 << (order - block_order);
    const int width = 1 << (g.buffer_order[order] - block_order);
    const T* twiddles = read_field<const T*>(spec, spec_column_tables + 8 * depth);
    T* block = reinterpret_cast<T*>(work);
    for (int column = 0; column < row_length; column += width) {
      K::merge(data + 2 * static_cast<int64_t>(column), block, row_length, rows, width);
      int o = width, t = rows;
      for (int s = 0; s < stages; ++s) {
        const int radix = radices[s];
        t /= radix;
        if (radix == 4)
          (inverse ? K::radix4_inverse : K::radix4_forward)(block, block, o, t, twiddles);
        else
          (inverse ? K::radix8_inverse : K::radix8_forward)(block, block, o, t, twiddles);
        twiddles += 2 * static_cast<int64_t>(t == 1 ? o : o * (radix - 1));
        o *= radix;
      }
      K::split(data + 2 * static_cast<int64_t>(column), block, row_length, rows, width, depth == 0 ? 1 : 0);
    }
  }
};

}  // namespace

template <class T>
void scale_values(T* values, int64_t count, T factor) {
  using V = lane_vector<T>;
  constexpr int w = group_lanes<T>;
  if (factor == T(1)) return;
  if (factor == T(0)) {
    std::memset(values, 0, static_cast<size_t>(count) * sizeof(T));
    return;
  }
  const V f = simd::splat<V>(factor);
  int64_t i = 0;
  for (; i + 2 * w <= count; i += 2 * w) {
    simd::store(values + i, simd::mul(simd::load<V>(values + i), f));
    simd::store(values + i + w, simd::mul(simd::load<V>(values + i + w), f));
  }
  for (; i < count; ++i) values[i] *= factor;
}
template void scale_values<float>(float*, int64_t, float);
template void scale_values<double>(double*, int64_t, double);

template <class T>
void complex_transform(const unsigned char* spec, const T* src, T* dst, int order, unsigned char* work, bool inverse,
                       const geometry& g) {
  complex_large<T> transform(spec, work, inverse, g);
  transform.reverse(src, dst, order);
  transform.level(dst, order, 0);
}
template void complex_transform<float>(const unsigned char*, const float*, float*, int, unsigned char*, bool,
                                       const geometry&);
template void complex_transform<double>(const unsigned char*, const double*, double*, int, unsigned char*, bool,
                                        const geometry&);

}  // namespace large
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::large;

extern "C" {

void NXR_DFT(kvqs_cFftFwd_Large_32fc)(const unsigned char* spec, const float* src, float* dst, int order,
                                      unsigned char* work) {
  complex_transform(spec, src, dst, order, work, false, default_geometry(true));
}
void NXR_DFT(kvqs_cFftInv_Large_32fc)(const unsigned char* spec, const float* src, float* dst, int order,
                                      unsigned char* work) {
  complex_transform(spec, src, dst, order, work, true, default_geometry(true));
}
void NXR_DFT(kvqs_cFftFwd_Large_64fc)(const unsigned char* spec, const double* src, double* dst, int order,
                                      unsigned char* work) {
  complex_transform(spec, src, dst, order, work, false, default_geometry(false));
}
void NXR_DFT(kvqs_cFftInv_Large_64fc)(const unsigned char* spec, const double* src, double* dst, int order,
                                      unsigned char* work) {
  complex_transform(spec, src, dst, order, work, true, default_geometry(false));
}

}  // extern "C"
