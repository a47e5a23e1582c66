// The large power-of-two FFT: a blocked decimation in time, written once for
// interleaved complex data and for split data (separate real and imaginary
// arrays), in both precisions. The whole array is first put into
// bit-reversed order in 2^t x 2^t tiles moved through the work buffer
// (partner tiles exchanged in one visit); then it is 2^c rows of 2^m values,
// each row transformed in place by the in-cache core (or, when too long, by
// the same scheme one level down), and the rows are combined by
// radix-8/radix-4 column stages on blocks of adjacent columns: the first
// stage reads its legs from the rows and writes the block in the work buffer
// in the block-split layout, the middle stages work on the block, and the
// last one writes its results back to the rows.
//
// The two layouts differ only in what the data layout below says:
//   - interleaved: the reversal moves complex values; rows leave the core in
//     the block-split layout, which is also the column stages' layout, so
//     only the last stage at the top level interleaves as it stores;
//   - split: each array is reversed by itself as an array of reals, with
//     tiles of reals moved by the complex block copies of the same width (a
//     row of 64 floats as 32 float pairs); the split core writes its rows
//     back split, and the column values are in the block-split layout only
//     while they sit in the work buffer.
#include <algorithm>
#include <cstring>
#include <immintrin.h>

#include "dft/fft/column_stages.h"
#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"
#include "dft/fft/large_lanes.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

// The kernels of one precision.
template <class T>
struct kernels;

template <>
struct kernels<float> {
  static constexpr auto merge_pairs = NXR_DFT(kvqs_cFft_BlkMerge_32fc);
  static constexpr auto complex_reverse_in_place = NXR_DFT(kvqs_BitRev1_C);
  static constexpr auto complex_reverse_out_of_place = NXR_DFT(kvqs_BitRev2_C);
  static constexpr auto real_reverse_in_place = NXR_DFT(kvqs_BitRev1_S);
  static constexpr auto real_reverse_out_of_place = NXR_DFT(kvqs_BitRev2_S);
  static constexpr auto complex_row_forward = NXR_DFT(kvqs_cRadix4Fwd_32fc);
  static constexpr auto complex_row_inverse = NXR_DFT(kvqs_cRadix4Inv_32fc);
  static constexpr auto split_row_forward = NXR_DFT(kvqs_crRadix4Fwd_32f);
  static constexpr auto split_row_inverse = NXR_DFT(kvqs_crRadix4Inv_32f);
  static constexpr auto radix4_forward = NXR_DFT(kvqs_cFftFwd_Fact4_32fc);
  static constexpr auto radix4_inverse = NXR_DFT(kvqs_cFftInv_Fact4_32fc);
  static constexpr auto radix8_forward = NXR_DFT(kvqs_cFftFwd_Fact8_32fc);
  static constexpr auto radix8_inverse = NXR_DFT(kvqs_cFftInv_Fact8_32fc);
};

template <>
struct kernels<double> {
  static constexpr auto merge_pairs = NXR_DFT(kvqs_cFft_BlkMerge_64fc);
  static constexpr auto complex_reverse_in_place = NXR_DFT(kvqs_BitRev1_Z);
  static constexpr auto complex_reverse_out_of_place = NXR_DFT(kvqs_BitRev2_Z);
  static constexpr auto real_reverse_in_place = NXR_DFT(kvqs_BitRev1_D);
  static constexpr auto real_reverse_out_of_place = NXR_DFT(kvqs_BitRev2_D);
  static constexpr auto complex_row_forward = NXR_DFT(kvqs_cRadix4Fwd_64fc);
  static constexpr auto complex_row_inverse = NXR_DFT(kvqs_cRadix4Inv_64fc);
  static constexpr auto split_row_forward = NXR_DFT(kvqs_crRadix4Fwd_64f);
  static constexpr auto split_row_inverse = NXR_DFT(kvqs_crRadix4Inv_64f);
  static constexpr auto radix4_forward = NXR_DFT(kvqs_cFftFwd_Fact4_64fc);
  static constexpr auto radix4_inverse = NXR_DFT(kvqs_cFftInv_Fact4_64fc);
  static constexpr auto radix8_forward = NXR_DFT(kvqs_cFftFwd_Fact8_64fc);
  static constexpr auto radix8_inverse = NXR_DFT(kvqs_cFftInv_Fact8_64fc);
};

inline bool line_aligned(const void* at) { return (reinterpret_cast<uintptr_t>(at) & 63) == 0; }

// Moves of one element of the reversal (a complex value, or a real for
// split data): plain, or stored around the caches, for destinations written
// whole and read again only by a later pass, which saves reading each line
// before it is written. Streamed only to 64-byte aligned rows of whole
// lines, so each line is written by one run of stores.
template <int Bytes>
struct element_moves;
template <>
struct element_moves<16> {
  static void copy(unsigned char* to, const unsigned char* from) {
    _mm_storeu_pd(reinterpret_cast<double*>(to), _mm_loadu_pd(reinterpret_cast<const double*>(from)));
  }
  static void stream(unsigned char* to, const unsigned char* from) {
    _mm_stream_pd(reinterpret_cast<double*>(to), _mm_loadu_pd(reinterpret_cast<const double*>(from)));
  }
};
template <>
struct element_moves<8> {
  static void copy(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, 8); }
  static void stream(unsigned char* to, const unsigned char* from) {
    long long v;
    std::memcpy(&v, from, 8);
    _mm_stream_si64(reinterpret_cast<long long*>(to), v);
  }
};
template <>
struct element_moves<4> {
  static void copy(unsigned char* to, const unsigned char* from) { std::memcpy(to, from, 4); }
  static void stream(unsigned char* to, const unsigned char* from) {
    int v;
    std::memcpy(&v, from, 4);
    _mm_stream_si32(reinterpret_cast<int*>(to), v);
  }
};

// Writes the tile copied plainly into tile (side x side elements of Bytes,
// row r at r * side) to the side rows of dst, row_bytes apart, in
// bit-reversed order of its 2t index bits: element (r, l) of the copy lands
// at (rev(l), rev(r)). Each destination row is written in order from a
// bit-reversed column of the copy, which sits in the first cache level; the
// same placement as the tile's swap-pair reversal and a plain store, in one
// pass. column_offset[i]: rev(i) * side * Bytes.
template <int Bytes, bool Stream, int TileOrder>
void store_reversed_tile_fixed(unsigned char* dst, int64_t row_bytes, const unsigned char* tile,
                               const uint8_t* reversed) {
  using M = element_moves<Bytes>;
  constexpr int side = 1 << TileOrder;
  struct offsets {
    int32_t at[side];
  };
  constexpr offsets column_offset = [] {
    offsets o{};
    for (int i = 0; i < side; ++i) {
      int r = 0;
      for (int b = 0; b < TileOrder; ++b) r |= ((i >> b) & 1) << (TileOrder - 1 - b);
      o.at[i] = r * side * Bytes;
    }
    return o;
  }();
  for (int a = 0; a < side; ++a, dst += row_bytes) {
    const unsigned char* column = tile + reversed[a] * Bytes;
#pragma GCC unroll 64
    for (int b = 0; b < side; ++b) {
      if constexpr (Stream)
        M::stream(dst + b * Bytes, column + column_offset.at[b]);
      else
        M::copy(dst + b * Bytes, column + column_offset.at[b]);
    }
  }
}

template <int Bytes, bool Stream>
void store_reversed_tile(unsigned char* dst, int64_t row_bytes, const unsigned char* tile, int side,
                         const uint8_t* reversed, const int32_t* column_offset) {
  using M = element_moves<Bytes>;
  // The builds' own tile sizes, with the offsets as constants.
  if (side == 32) return store_reversed_tile_fixed<Bytes, Stream, 5>(dst, row_bytes, tile, reversed);
  if (side == 64) return store_reversed_tile_fixed<Bytes, Stream, 6>(dst, row_bytes, tile, reversed);
  for (int a = 0; a < side; ++a, dst += row_bytes) {
    const unsigned char* column = tile + reversed[a] * Bytes;
    for (int b = 0; b < side; ++b) {
      if constexpr (Stream)
        M::stream(dst + b * Bytes, column + column_offset[b]);
      else
        M::copy(dst + b * Bytes, column + column_offset[b]);
    }
  }
}

// Copies rows of a tile, row_reals reals each and row_stride reals apart
// in src, one after another into tile: the plain copy that the reversed
// store reads back. The builds' own tiles have rows of 256 or 512 bytes,
// copied with the row length as a constant.
template <class T, int RowBytes>
void gather_tile_fixed(const T* src, int64_t row_stride, T* tile, int rows) {
  using V = lane_vector<T>;
  constexpr int w = static_cast<int>(sizeof(V) / sizeof(T));
  constexpr int reals = RowBytes / static_cast<int>(sizeof(T));
  for (int r = 0; r < rows; ++r, src += row_stride, tile += reals) {
#pragma GCC unroll 32
    for (int i = 0; i < reals; i += w) simd::store(tile + i, simd::load<V>(src + i));
  }
}

// Interleaved complex data: one array of (re, im) pairs.
template <class T>
struct interleaved {
  using K = kernels<T>;
  struct view {
    T* data;
  };
  // The reversal moves complex values; a large out-of-place transform works
  // on a copy in the destination.
  static constexpr int reals_per_element = 2;
  static constexpr bool copies_first = true;
  static constexpr auto reverse_in_place = K::complex_reverse_in_place;
  static constexpr auto reverse_out_of_place = K::complex_reverse_out_of_place;

  static view at(view v, int64_t offset) { return {v.data + 2 * offset}; }
  static void transform_row(view row, int length, const T* table, T* work, bool inverse) {
    (inverse ? K::complex_row_inverse : K::complex_row_forward)(row.data, length, table, work, 0);
  }
  static void scale_row(view row, int length, T factor) {
    scale_values(row.data, 2 * static_cast<int64_t>(length), factor);
  }
  // The block's columns in the rows: read block-split, written back
  // block-split below the top level and interleaved at it.
  template <row_form Form>
  static row_values<T, Form> columns_at(view data, int column, int row_length, int width_shift) {
    return {data.data + 2 * static_cast<int64_t>(column), nullptr, row_length, width_shift};
  }
  static constexpr row_form read_form = row_form::block_split;
  static constexpr row_form top_write_form = row_form::interleaving;
  static constexpr row_form write_form = row_form::block_split;
};

// Split complex data: separate arrays of real and imaginary parts.
template <class T>
struct split {
  using K = kernels<T>;
  struct view {
    T* re;
    T* im;
  };
  // Each array is reversed by itself as an array of reals, out of place by
  // direct tile moves (no copy first, at every order).
  static constexpr int reals_per_element = 1;
  static constexpr bool copies_first = false;
  static constexpr auto reverse_in_place = K::real_reverse_in_place;
  static constexpr auto reverse_out_of_place = K::real_reverse_out_of_place;

  static view at(view v, int64_t offset) { return {v.re + offset, v.im + offset}; }
  static void transform_row(view row, int length, const T* table, T* work, bool inverse) {
    (inverse ? K::split_row_inverse : K::split_row_forward)(row.re, row.im, length, table, work);
  }
  static void scale_row(view row, int length, T factor) {
    scale_values(row.re, length, factor);
    scale_values(row.im, length, factor);
  }
  template <row_form Form>
  static row_values<T, Form> columns_at(view data, int column, int row_length, int width_shift) {
    return {data.re + column, data.im + column, row_length, width_shift};
  }
  static constexpr row_form read_form = row_form::split;
  static constexpr row_form top_write_form = row_form::split;
  static constexpr row_form write_form = row_form::split;
};

template <class T, class Layout>
struct large_transform {
  using K = kernels<T>;
  using view = typename Layout::view;
  const unsigned char* spec;
  unsigned char* work;
  bool inverse;
  const geometry& g;
  bool scaled;
  T factor;
  const T* core_table;

  large_transform(const unsigned char* s, unsigned char* w, bool inv, const geometry& geo)
      : spec(s), work(w), inverse(inv), g(geo) {
    scaled = read_field<int32_t>(spec, inverse ? spec_inverse_flag : spec_forward_flag) != 0;
    factor = read_field<T>(spec, spec_scale);
    core_table = read_field<const T*>(spec, spec_core_table);
  }

  // One array of 2^order elements of the layout's reversal; after it,
  // element k of dst holds src element rev_n(k).
  void reverse(const T* src, T* dst, int order) {
    constexpr int e = Layout::reals_per_element;
    const int64_t count = int64_t{1} << order;
    const int32_t* table = read_field<const int32_t*>(spec, spec_bitrev_table);
    if (order < g.tiling_threshold) {
      if (src == dst)
        Layout::reverse_in_place(dst, count, table);
      else
        Layout::reverse_out_of_place(src, dst, count, table);
      return;
    }
    if constexpr (Layout::copies_first) {
      if (src != dst && order >= g.copy_threshold) {
        const int64_t chunk = std::min<int64_t>(count, int64_t{1} << g.copy_chunk_order);
        for (int64_t at = 0; at < count; at += chunk)
          std::memcpy(dst + e * at, src + e * at, static_cast<size_t>(chunk) * e * sizeof(T));
        src = dst;
      }
    }
    const int side = 1 << g.tile_order;
    // Rows of `side` elements are moved as pairs of reals; strides count
    // pairs.
    const int pairs = side * e / 2;
    const int stride = static_cast<int>((count >> g.tile_order) * e / 2);
    const int tile_bits = order - 2 * g.tile_order;
    const int64_t tiles = int64_t{1} << tile_bits;
    const int64_t tile_count = int64_t{side} * side;
    T* first = reinterpret_cast<T*>(work);
    T* second = first + e * tile_count;
    // Tiles are visited in groups that share their pages: the low and high
    // group_bits of the tile index run inside a group and the middle bits
    // outside, so the tiles of a group and their partners cover a few
    // pages per row, whole or in large parts, while those pages stay in the
    // address translation caches. In index order the partners' pages (8 or
    // 16 tiles' rows to a page) came back only after tiles / 8 or tiles /
    // 16 other tiles, one translation miss per tile row. A permutation only:
    // any order of the tile moves gives the same array.
    const int group_bits = std::min(3, tile_bits / 2);
    // Out of place, the destination tiles of an array beyond the last-level
    // cache's share are stored around the caches: the rows read them back
    // from memory anyway, and the store skips reading each line first.
    // Smaller arrays keep normal stores, which leave them in that cache
    // for the rows.
    // Bit reversal inside a tile: the index permutation and each column's
    // byte offset in the tile copy.
    constexpr int element_bytes = e * sizeof(T);
    uint8_t reversed[64];
    int32_t column_offset[64];
    for (int i = 0; i < side; ++i) {
      int r = 0;
      for (int b = 0; b < g.tile_order; ++b) r |= ((i >> b) & 1) << (g.tile_order - 1 - b);
      reversed[i] = static_cast<uint8_t>(r);
      column_offset[i] = r * side * element_bytes;
    }
    const int64_t row_bytes = 2 * static_cast<int64_t>(stride) * sizeof(T);
    const auto store_tile = [&](T* to, const T* tile, bool streamed) {
      unsigned char* at = reinterpret_cast<unsigned char*>(to);
      const unsigned char* from = reinterpret_cast<const unsigned char*>(tile);
      if (streamed)
        store_reversed_tile<element_bytes, true>(at, row_bytes, from, side, reversed, column_offset);
      else
        store_reversed_tile<element_bytes, false>(at, row_bytes, from, side, reversed, column_offset);
    };
    const int row_reals = side * e;
    const auto gather_tile = [&](const T* from, T* tile) {
      const int64_t row_stride = 2 * static_cast<int64_t>(stride);
      if (row_reals * sizeof(T) == 512)
        gather_tile_fixed<T, 512>(from, row_stride, tile, side);
      else if (row_reals * sizeof(T) == 256)
        gather_tile_fixed<T, 256>(from, row_stride, tile, side);
      else
        K::merge_pairs(from, tile, stride, side, pairs);
    };
    const bool stream_tiles = src != dst && line_aligned(dst) && (side * e * sizeof(T)) % 64 == 0 &&
                              count * e * static_cast<int64_t>(sizeof(T)) >= int64_t{1} << g.stream_threshold;
    for (int64_t visit = 0; visit < tiles; ++visit) {
      const int64_t j = visited_tile(visit, tile_bits, group_bits);
      const int64_t own = j * side, partner = table[j];
      if (src != dst) {
        // Destination tile j receives source tile rev(j), reversed inside.
        gather_tile(src + e * partner, first);
        store_tile(dst + e * own, first, stream_tiles);
      } else if (own < partner) {
        gather_tile(dst + e * own, first);
        gather_tile(dst + e * partner, second);
        store_tile(dst + e * partner, first, false);
        store_tile(dst + e * own, second, false);
      } else if (own == partner) {
        gather_tile(dst + e * own, first);
        store_tile(dst + e * own, first, false);
      }
    }
    if (stream_tiles) _mm_sfence();
  }

  // The visit-th tile: visit's low and next group_bits become the tile
  // index's low and high bits, its remaining bits the middle ones.
  static int64_t visited_tile(int64_t visit, int bits, int group_bits) {
    const int middle = bits - 2 * group_bits;
    const int64_t mask = (int64_t{1} << group_bits) - 1;
    const int64_t low = visit & mask, high = (visit >> group_bits) & mask;
    return (high << (middle + group_bits)) | ((visit >> (2 * group_bits)) << group_bits) | low;
  }

  // One level on bit-reversed data.
  void level(view data, int order, int depth) {
    const int block_order = g.block_order[order];
    const int row_order = order - block_order;
    const int rows = 1 << block_order;
    const int row_length = 1 << row_order;
    for (int i = 0; i < rows; ++i) {
      const view row = Layout::at(data, static_cast<int64_t>(i) * row_length);
      if (row_order > g.leaf_limit) {
        level(row, row_order, depth + 1);
        continue;
      }
      Layout::transform_row(row, row_length, core_table, reinterpret_cast<T*>(work), inverse);
      // Scaled once per value, while the row is still in cache.
      if (scaled) Layout::scale_row(row, row_length, factor);
    }
    columns(data, order, depth);
  }

  void columns(view data, int order, int depth) {
    int radices[8];
    const int block_order = g.block_order[order];
    const int stages = column_plan(block_order, radices);
    const int rows = 1 << block_order;
    const int row_length = 1 << (order - block_order);
    const int width = 1 << (g.buffer_order[order] - block_order);
    const T* twiddles = read_field<const T*>(spec, spec_column_tables + 8 * depth);
    const int width_shift = g.buffer_order[order] - block_order;
    T* block = reinterpret_cast<T*>(work);
    for (int column = 0; column < row_length; column += width) {
      // The first stage reads its legs from the rows and the last one writes
      // its results back to them, so the block is never copied in or out:
      // the same values through the same arithmetic as a gather, the stages
      // on the block and a scatter.
      const block_values<T> in_block{block};
      const auto in_rows = Layout::template columns_at<Layout::read_form>(data, column, row_length, width_shift);
      int o = width, t = rows;
      for (int s = 0; s < stages; ++s) {
        const int radix = radices[s];
        t /= radix;
        if (s == 0)
          first_stage(radix, in_rows, in_block, o, t, twiddles);
        else if (s == stages - 1) {
          if (depth == 0)
            last_stage(in_block, Layout::template columns_at<Layout::top_write_form>(data, column, row_length, width_shift), o, twiddles);
          else
            last_stage(in_block, Layout::template columns_at<Layout::write_form>(data, column, row_length, width_shift), o, twiddles);
        } else if (radix == 4)
          (inverse ? K::radix4_inverse : K::radix4_forward)(block, block, o, t, twiddles);
        else
          (inverse ? K::radix8_inverse : K::radix8_forward)(block, block, o, t, twiddles);
        twiddles += 2 * static_cast<int64_t>(t == 1 ? o : o * (radix - 1));
        o *= radix;
      }
    }
  }

  template <class In>
  void first_stage(int radix, In in, block_values<T> out, int o, int t, const T* twiddles) {
    if (radix == 4)
      (inverse ? radix4_stage<T, true, In, block_values<T>> : radix4_stage<T, false, In, block_values<T>>)(in, out, o, t, twiddles);
    else
      (inverse ? radix8_stage<T, true, In, block_values<T>> : radix8_stage<T, false, In, block_values<T>>)(in, out, o, t, twiddles);
  }
  // The plan's last stage is always radix 4 over the whole block (t = 1).
  template <class Out>
  void last_stage(block_values<T> in, Out out, int o, const T* twiddles) {
    (inverse ? radix4_stage<T, true, block_values<T>, Out> : radix4_stage<T, false, block_values<T>, Out>)(in, out, o, 1, twiddles);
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
  large_transform<T, interleaved<T>> transform(spec, work, inverse, g);
  transform.reverse(src, dst, order);
  transform.level({dst}, order, 0);
}
template void complex_transform<float>(const unsigned char*, const float*, float*, int, unsigned char*, bool,
                                       const geometry&);
template void complex_transform<double>(const unsigned char*, const double*, double*, int, unsigned char*, bool,
                                        const geometry&);

template <class T>
void split_transform(const unsigned char* spec, const T* src_re, const T* src_im, T* dst_re, T* dst_im, int order,
                     unsigned char* work, bool inverse, const geometry& g) {
  large_transform<T, split<T>> transform(spec, work, inverse, g);
  transform.reverse(src_re, dst_re, order);
  transform.reverse(src_im, dst_im, order);
  transform.level({dst_re, dst_im}, order, 0);
}
template void split_transform<float>(const unsigned char*, const float*, const float*, float*, float*, int,
                                     unsigned char*, bool, const geometry&);
template void split_transform<double>(const unsigned char*, const double*, const double*, double*, double*, int,
                                      unsigned char*, bool, const geometry&);

}  // namespace large
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::large;

extern "C" {

#include "dft/fft/large_entries.inc"

}  // extern "C"
