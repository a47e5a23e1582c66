// Register transposes of tiles for the real gather and scatter: rows of 2,
// 4 or 8 consecutive doubles (8 singles), one row step apart, become
// columns written as rows of as many consecutive values at the other
// side's step.
// The 2 x 2 tile exists in every build; the larger ones in the builds with
// 256-bit integer-class shuffles (avx2 and the avx-512 builds), elsewhere
// the routines keep to their element loops for them and kHasRealTiles is
// false. Internal to the folder.
//
// Stores go out row after row, so where a zero step makes output rows
// coincide the last input column is the one left, as the element loops
// would leave it.
#ifndef NXR_DFT_LAYOUT_REAL_TILES_H
#define NXR_DFT_LAYOUT_REAL_TILES_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace real_layout {

// The 2 x 2 tile needs only 128-bit moves and unpacks, which every build
// has: the pair walks of the double gather and scatter use it everywhere
// (kHasPairTiles). In the 128-bit builds and avx the sequence-by-sequence
// loops it replaces read each source line once per sequence, and moved the
// 64-point columns of the blocked real batches at under half the speed of a
// plain copy.
inline constexpr bool kHasPairTiles = true;

// out[c * out_step + r] = in[r * in_step + c] for r, c < 2, row 0 stored
// first.
inline void transpose_tile_2(const double* in, int64_t in_step, double* out, int64_t out_step) {
  simd::f64x2 rows[2] = {simd::load<simd::f64x2>(in), simd::load<simd::f64x2>(in + in_step)};
  simd::transpose(rows);
  simd::store(out, rows[0]);
  simd::store(out + out_step, rows[1]);
}

// The pair walks over element pairs 0, 2, .. below `whole`, calling
// tile(j, i) for the sequence pairs i = 0, 2, .. below `paired` of each.
// The blocked real batches move 4 or 8 sequences at a time; for those the
// walk over a band is spelled out, since the general inner loop of two or
// four tiles and its address arithmetic ran about as many instructions as
// the tiles (avx2, 64-point columns: a gather took 3.1 instructions a
// value). The same tiles in the same order either way.
template <class Tile, std::size_t... pair>
inline void pair_band(int64_t j, Tile& tile, std::index_sequence<pair...>) {
  (tile(j, 2 * int64_t(pair)), ...);
}

template <class Tile>
inline void walk_pairs(int64_t whole, int64_t paired, Tile tile) {
  if (paired == 8) {
    for (int64_t j = 0; j < whole; j += 2) pair_band(j, tile, std::make_index_sequence<4>{});
  } else if (paired == 4) {
    for (int64_t j = 0; j < whole; j += 2) pair_band(j, tile, std::make_index_sequence<2>{});
  } else {
    for (int64_t j = 0; j < whole; j += 2)
      for (int64_t i = 0; i < paired; i += 2) tile(j, i);
  }
}

#if defined(__AVX2__)
inline constexpr bool kHasRealTiles = true;

// out[c * out_step + r] = in[r * in_step + c] for r, c < 4.
inline void transpose_tile_4(const double* in, int64_t in_step, double* out, int64_t out_step) {
  simd::f64x4 rows[4];
  for (int r = 0; r < 4; ++r) rows[r] = simd::load<simd::f64x4>(in + r * in_step);
  simd::transpose(rows);
  for (int c = 0; c < 4; ++c) simd::store(out + c * out_step, rows[c]);
}

// The same for r, c < 8.
inline void transpose_tile_8(const double* in, int64_t in_step, double* out, int64_t out_step) {
#if NXR_BUILD_VECTOR_BITS == 256
  // Four 4 x 4 quarters; each block of input rows is finished before the
  // next, so coinciding output rows still end with the last input column.
  for (int r = 0; r < 8; r += 4)
    for (int c = 0; c < 8; c += 4)
      transpose_tile_4(in + r * in_step + c, in_step, out + c * out_step + r, out_step);
#else
  simd::f64x8 rows[8];
  for (int r = 0; r < 8; ++r) rows[r] = simd::load<simd::f64x8>(in + r * in_step);
  simd::transpose(rows);
  for (int c = 0; c < 8; ++c) simd::store(out + c * out_step, rows[c]);
#endif
}

// out[c * out_step + r] = in[r * in_step + c] for r, c < 8, singles. The
// loads and stores are spelled out: as loops the tile went through a stack
// array and back around the shuffles.
inline void transpose_tile_8(const float* in, int64_t in_step, float* out, int64_t out_step) {
  using simd::f32x8;
  f32x8 rows[8] = {simd::load<f32x8>(in),
                   simd::load<f32x8>(in + in_step),
                   simd::load<f32x8>(in + 2 * in_step),
                   simd::load<f32x8>(in + 3 * in_step),
                   simd::load<f32x8>(in + 4 * in_step),
                   simd::load<f32x8>(in + 5 * in_step),
                   simd::load<f32x8>(in + 6 * in_step),
                   simd::load<f32x8>(in + 7 * in_step)};
  simd::transpose(rows);
  simd::store(out, rows[0]);
  simd::store(out + out_step, rows[1]);
  simd::store(out + 2 * out_step, rows[2]);
  simd::store(out + 3 * out_step, rows[3]);
  simd::store(out + 4 * out_step, rows[4]);
  simd::store(out + 5 * out_step, rows[5]);
  simd::store(out + 6 * out_step, rows[6]);
  simd::store(out + 7 * out_step, rows[7]);
}
#else
inline constexpr bool kHasRealTiles = false;
inline void transpose_tile_4(const double*, int64_t, double*, int64_t) {}
inline void transpose_tile_8(const double*, int64_t, double*, int64_t) {}
inline void transpose_tile_8(const float*, int64_t, float*, int64_t) {}
#endif

// The widest single-precision tile of the build, in values a side: 8 where
// the 256-bit shuffles exist, 4 in the 128-bit builds (one 4 x 4 transpose
// of 128-bit vectors; there the tiled walks replaced element loops that
// moved one float per load and store), none in avx.
#if defined(__AVX2__)
inline constexpr int64_t kSingleTile = 8;
#elif NXR_BUILD_VECTOR_BITS == 128
inline constexpr int64_t kSingleTile = 4;
#else
inline constexpr int64_t kSingleTile = 0;
#endif

// out[c * out_step + r] = in[r * in_step + c] for r, c < 4, singles.
inline void transpose_tile_4(const float* in, int64_t in_step, float* out, int64_t out_step) {
#if NXR_BUILD_VECTOR_BITS == 128
  using simd::f32x4;
  f32x4 rows[4] = {simd::load<f32x4>(in), simd::load<f32x4>(in + in_step),
                   simd::load<f32x4>(in + 2 * in_step), simd::load<f32x4>(in + 3 * in_step)};
  simd::transpose(rows);
  simd::store(out, rows[0]);
  simd::store(out + out_step, rows[1]);
  simd::store(out + 2 * out_step, rows[2]);
  simd::store(out + 3 * out_step, rows[3]);
#else
  (void)in, (void)in_step, (void)out, (void)out_step;
#endif
}

// The tile of kSingleTile values a side.
inline void transpose_single_tile(const float* in, int64_t in_step, float* out, int64_t out_step) {
  if constexpr (kSingleTile == 8)
    transpose_tile_8(in, in_step, out, out_step);
  else
    transpose_tile_4(in, in_step, out, out_step);
}

}  // namespace real_layout
}  // namespace NXR_BUILD_NS

#endif
