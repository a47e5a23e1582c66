// The large power-of-two FFT on split complex data (separate real and
// imaginary arrays), the same blocked decimation in time as the interleaved
// form. Each array is bit-reversed by itself as an array of reals, with tiles
// of reals moved by the complex block copies of the same width (a row of 64
// floats as 32 float pairs); the split core writes its rows back split, and
// the column blocks are interleaved into the block-split layout only while
// they sit in the work buffer.
#include <cstring>

#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

// Runs a large power-of-two FFT over separate real and imaginary arrays, for float and double, in
// both directions. Control goes from the exported entry points through split_transform into
// split_large, which first puts both arrays into bit-reversed order in the destination and then
// works there in place. Each level cuts the data into rows, finishes every row by recursion or the
// in-cache core, and then joins the rows with radix-4 and radix-8 column stages. Tile moves, the
// row core and the column blocks share one work buffer, which works because none of them needs its
// contents once the next begins.
template <class T>
struct split_kernels;

// Gives the float kernels the names split_large uses, so one template body serves both precisions.
// The _pairs entries treat two neighbouring reals as one complex element, while merge and split
// convert between two real arrays and the work block.
template <>
struct split_kernels<float> {
  static constexpr auto merge_pairs = NXR_DFT(kvqs_cFft_BlkMerge_32fc);
  static constexpr auto split_pairs = NXR_DFT(kvqs_cFft_BlkSplit_32fc);
  static constexpr auto merge = NXR_DFT(kvqs_crFft_BlkMerge_32f);
  static constexpr auto split = NXR_DFT(kvqs_crFft_BlkSplit_32f);
  static constexpr auto reverse_tile = NXR_DFT(kvqs_sBitRev1_Blk);
  static constexpr auto reverse_in_place = NXR_DFT(kvqs_BitRev1_S);
  static constexpr auto reverse_out_of_place = NXR_DFT(kvqs_BitRev2_S);
  static constexpr auto row_forward = NXR_DFT(kvqs_crRadix4Fwd_32f);
  static constexpr auto row_inverse = NXR_DFT(kvqs_crRadix4Inv_32f);
  static constexpr auto radix4_forward = NXR_DFT(kvqs_cFftFwd_Fact4_32fc);
  static constexpr auto radix4_inverse = NXR_DFT(kvqs_cFftInv_Fact4_32fc);
  static constexpr auto radix8_forward = NXR_DFT(kvqs_cFftFwd_Fact8_32fc);
  static constexpr auto radix8_inverse = NXR_DFT(kvqs_cFftInv_Fact8_32fc);
};

template <>
struct split_kernels<double> {
  static constexpr auto merge_pairs = NXR_DFT(kvqs_cFft_BlkMerge_64fc);
  static constexpr auto split_pairs = NXR_DFT(kvqs_cFft_BlkSplit_64fc);
  static constexpr auto merge = NXR_DFT(kvqs_crFft_BlkMerge_64f);
  static constexpr auto split = NXR_DFT(kvqs_crFft_BlkSplit_64f);
  static constexpr auto reverse_tile = NXR_DFT(kvqs_dBitRev1_Blk);
  static constexpr auto reverse_in_place = NXR_DFT(kvqs_BitRev1_D);
  static constexpr auto reverse_out_of_place = NXR_DFT(kvqs_BitRev2_D);
  static constexpr auto row_forward = NXR_DFT(kvqs_crRadix4Fwd_64f);
  static constexpr auto row_inverse = NXR_DFT(kvqs_crRadix4Inv_64f);
  static constexpr auto radix4_forward = NXR_DFT(kvqs_cFftFwd_Fact4_64fc);
  static constexpr auto radix4_inverse = NXR_DFT(kvqs_cFftInv_Fact4_64fc);
  static constexpr auto radix8_forward = NXR_DFT(kvqs_cFftFwd_Fact8_64fc);
  static constexpr auto radix8_inverse = NXR_DFT(kvqs_cFftInv_Fact8_64fc);
};

template <class T>
struct split_large {
  using K = split_kernels<T>;
  const unsigned char* spec;
  // Scratch memory owned by the caller. It must hold two tiles of reals for the in-place reversal,
  // one column block of 2^buffer_order complex values, and whatever the row core needs.
  unsigned char* work;
  bool inverse;
  // Held by reference, so the geometry must outlive this object.
  const geometry& g;
  bool scaled;
  T factor;
  const T* core_table;

  split_large(const unsigned char* s, unsigned char* w, bool inv, const geometry& geo)
      : spec(s), work(w), inverse(inv), g(geo) {
    // Each direction has its own scaling flag, but both share the single factor read below.
    scaled = read_field<int32_t>(spec, inverse ? spec_inverse_flag : spec_forward_flag) != 0;
    factor = read_field<T>(spec, spec_scale);
    core_table = read_field<const T*>(spec, spec_core_table);
  }

  // One array of reals: in place by exchanging partner tiles, out of place
  // by direct tile moves (no copy first, at every order).
  void reverse(const T* src, T* dst, int order) {
    const int64_t count = int64_t{1} << order;
    const int32_t* table = read_field<const int32_t*>(spec, spec_bitrev_table);
    // Below the threshold the table goes to the whole-array kernels as it is; above it, the same
    // field is read as tile offsets followed by swap pairs.
    if (order < g.tiling_threshold) {
      if (src == dst)
        K::reverse_in_place(dst, count, table);
      else
        K::reverse_out_of_place(src, dst, count, table);
      return;
    }
    const int side = 1 << g.tile_order;
    // Rows of `side` reals are moved as side/2 pairs; strides count pairs.
    const int pairs = side / 2;
    // Distance between two rows of a tile, in pairs. With order 20 and tile order 6, rows lie
    // 16384 reals apart, so the stride is 8192 pairs, and there are 256 tiles of 4096 reals.
    const int stride = static_cast<int>(count >> g.tile_order) / 2;
    const int64_t tiles = count >> (2 * g.tile_order);
    const int64_t tile_count = int64_t{side} * side;
    // The table starts with one partner offset per tile; the swap pairs that reverse the inside of
    // a tile follow directly.
    const int32_t* swap_pairs = table + tiles;
    T* first = reinterpret_cast<T*>(work);
    T* second = first + tile_count;
    for (int64_t j = 0; j < tiles; ++j) {
      // Partner offsets are stored in reals, already multiplied by the tile side, so they compare
      // directly with own.
      const int64_t own = j * side, partner = table[j];
      // Out of place, every destination tile is filled once from its partner in the source, so no
      // exchange is needed and the source stays unchanged.
      if (src != dst) {
        K::merge_pairs(src + partner, first, stride, side, pairs);
        K::reverse_tile(first, tile_count, swap_pairs);
        K::split_pairs(dst + own, first, stride, side, pairs, 0);
      } else if (own < partner) {
        // Both tiles must be in the work buffer before either is written back, since each lands
        // where the other came from. Pairs with own above partner are skipped because the lower
        // tile has already exchanged them.
        K::merge_pairs(dst + own, first, stride, side, pairs);
        K::reverse_tile(first, tile_count, swap_pairs);
        K::merge_pairs(dst + partner, second, stride, side, pairs);
        K::reverse_tile(second, tile_count, swap_pairs);
        K::split_pairs(dst + partner, first, stride, side, pairs, 0);
        K::split_pairs(dst + own, second, stride, side, pairs, 0);
      } else if (own == partner) {
        K::merge_pairs(dst + own, first, stride, side, pairs);
        K::reverse_tile(first, tile_count, swap_pairs);
        K::split_pairs(dst + own, first, stride, side, pairs, 0);
      }
    }
  }

  // Transforms 2^order bit-reversed values in place. Rows must be complete before columns runs,
  // because the column stages combine finished row transforms. For example, order 20 with block
  // order 8 gives 256 rows of 4096 values.
  void level(T* re, T* im, int order, int depth) {
    const int block_order = g.block_order[order];
    const int row_order = order - block_order;
    const int rows = 1 << block_order;
    const int row_length = 1 << row_order;
    for (int i = 0; i < rows; ++i) {
      T* row_re = re + static_cast<int64_t>(i) * row_length;
      T* row_im = im + static_cast<int64_t>(i) * row_length;
      // Sibling rows have the same order and recurse at the same depth, so they all use the same
      // column table.
      if (row_order > g.leaf_limit) {
        level(row_re, row_im, row_order, depth + 1);
        continue;
      }
      (inverse ? K::row_inverse : K::row_forward)(row_re, row_im, row_length, core_table, reinterpret_cast<T*>(work));
      // Scaling happens only at the leaf rows. Each value lies in exactly one leaf row, so it is
      // multiplied once however many levels are nested.
      if (scaled) {
        scale_values(row_re, row_length, factor);
        scale_values(row_im, row_length, factor);
      }
    }
    columns(re, im, order, depth);
  }

  // Joins the rows of one level, taking width neighbouring columns at a time through the work
  // block so that the strided arrays are touched only by the merge and the split.
  void columns(T* re, T* im, int order, int depth) {
    int radices[8];
    const int block_order = g.block_order[order];
    const int stages = column_plan(block_order, radices);
    const int rows = 1 << block_order;
    const int row_length = 1 << (order - block_order);
    // A block holds 2^buffer_order complex values, so buffer_order must not be below block_order,
    // and width must not exceed row_length or the last block would run past the rows.
    const int width = 1 << (g.buffer_order[order] - block_order);
    // Set once per call and never rewound between column blocks: each block has its own twiddles,
    // stored in the order the loops consume them.
    const T* twiddles = read_field<const T*>(spec, spec_column_tables + 8 * depth);
    T* block = reinterpret_cast<T*>(work);
    for (int column = 0; column < row_length; column += width) {
      K::merge(re + column, im + column, block, row_length, rows, width);
      // Before each stage o is width times the radices already applied, and t, once divided, is
      // what remains for later stages, so o * radix * t stays equal to the block size.
      int o = width, t = rows;
      for (int s = 0; s < stages; ++s) {
        const int radix = radices[s];
        t /= radix;
        if (radix == 4)
          (inverse ? K::radix4_inverse : K::radix4_forward)(block, block, o, t, twiddles);
        else
          (inverse ? K::radix8_inverse : K::radix8_forward)(block, block, o, t, twiddles);
        // Steps in reals, two per complex twiddle. With 32 rows and radices 8 then 4, the first
        // stage uses 7 * width complex values and the last, where t is 1, uses 8 * width, so a
        // block advances by 30 * width reals.
        twiddles += 2 * static_cast<int64_t>(t == 1 ? o : o * (radix - 1));
        o *= radix;
      }
      K::split(re + column, im + column, block, row_length, rows, width);
    }
  }
};

}  // namespace

// The source arrays are read only by the two reversals, and each may equal its own destination.
// The real part is written before the imaginary source is read, so dst_re must not overlap src_im.
template <class T>
void split_transform(const unsigned char* spec, const T* src_re, const T* src_im, T* dst_re, T* dst_im, int order,
                     unsigned char* work, bool inverse, const geometry& g) {
  split_large<T> transform(spec, work, inverse, g);
  transform.reverse(src_re, dst_re, order);
  transform.reverse(src_im, dst_im, order);
  transform.level(dst_re, dst_im, order, 0);
}
// The template body is visible only in this source file, so callers that pass their own geometry
// link against these two instantiations.
template void split_transform<float>(const unsigned char*, const float*, const float*, float*, float*, int,
                                     unsigned char*, bool, const geometry&);
template void split_transform<double>(const unsigned char*, const double*, const double*, double*, double*, int,
                                      unsigned char*, bool, const geometry&);

}  // namespace large
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::large;

extern "C" {

// The element type follows from the pointers, and the argument of default_geometry has to agree
// with it: true for float, false for double.
void NXR_DFT(kvqs_crFftFwd_Large_32f)(const unsigned char* spec, const float* src_re, const float* src_im,
                                      float* dst_re, float* dst_im, int order, unsigned char* work) {
  split_transform(spec, src_re, src_im, dst_re, dst_im, order, work, false, default_geometry(true));
}
// The inverse differs from the forward call only in the flag, which selects the inverse kernels
// and the inverse scaling field of the spec.
void NXR_DFT(kvqs_crFftInv_Large_32f)(const unsigned char* spec, const float* src_re, const float* src_im,
                                      float* dst_re, float* dst_im, int order, unsigned char* work) {
  split_transform(spec, src_re, src_im, dst_re, dst_im, order, work, true, default_geometry(true));
}
void NXR_DFT(kvqs_crFftFwd_Large_64f)(const unsigned char* spec, const double* src_re, const double* src_im,
                                      double* dst_re, double* dst_im, int order, unsigned char* work) {
  split_transform(spec, src_re, src_im, dst_re, dst_im, order, work, false, default_geometry(false));
}
void NXR_DFT(kvqs_crFftInv_Large_64f)(const unsigned char* spec, const double* src_re, const double* src_im,
                                      double* dst_re, double* dst_im, int order, unsigned char* work) {
  split_transform(spec, src_re, src_im, dst_re, dst_im, order, work, true, default_geometry(false));
}

}  // extern "C"
