// In-place transposition of a square matrix of complex values by tiles of
// one 64-byte line per tile row (4 x 4 double, 8 x 8 single complex), for
// the square backends of the many-core build. A tile pair across the
// diagonal is loaded whole into registers, each tile transposed there, and
// stored into the other's place, so a pair is exchanged with one read and
// one write of each line; a diagonal tile is transposed in place.
#ifndef NXR_DFT_BACKENDS_SQUARE_TILES_WIDE_H
#define NXR_DFT_BACKENDS_SQUARE_TILES_WIDE_H

#include <cmath>
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/backends/square_tiles.h"

namespace NXR_BUILD_NS::backend::square_tiles {

template <class Real>
struct tile_traits;
template <>
struct tile_traits<double> {
  using vec = simd::f64x8;
  static constexpr int64_t side = 4;
};
template <>
struct tile_traits<float> {
  using vec = simd::f32x16;
  static constexpr int64_t side = 8;
};
static_assert(tile_traits<double>::side == tile<double> && tile_traits<float>::side == tile<float>);

// The nearest hint the many-core build has to a second-level prefetch with
// intent to write.
inline void prefetch_line(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T1); }

template <class Real>
inline void prefetch_tile(const Real* tile, int64_t ld) {
  for (int64_t r = 0; r < tile_traits<Real>::side; ++r) prefetch_line(tile + 2 * r * ld);
}

// Exchanges, for j < count, tile x_j (j tiles to the right of `right`)
// with tile y_j (j tiles below `down`), each transposed; x_j == y_j is
// transposed in place. ld is the row stride in complex values. Nothing
// beyond element alignment is assumed.
template <class Real, bool prefetch>
inline void exchange(Real* right, Real* down, int64_t ld, int64_t count) {
  using T = tile_traits<Real>;
  using V = typename T::vec;
  constexpr int64_t q = T::side;
  if constexpr (prefetch) {
    for (int64_t j = 0; j < count; ++j) prefetch_tile(right + 2 * q * j, ld);
    for (int64_t j = 0; j < count && j < 3; ++j) prefetch_tile(down + 2 * q * j * ld, ld);
  }
  for (int64_t j = 0; j < count; ++j) {
    Real* x = right + 2 * q * j;
    Real* y = down + 2 * q * j * ld;
    if constexpr (prefetch) {
      if (j + 3 < count) prefetch_tile(down + 2 * q * (j + 3) * ld, ld);
    }
    V a[q], b[q];
    for (int64_t r = 0; r < q; ++r) a[r] = simd::load<V>(x + 2 * r * ld);
    simd::transpose_complex(a);
    if (x == y) {
      for (int64_t r = 0; r < q; ++r) simd::store(x + 2 * r * ld, a[r]);
      continue;
    }
    for (int64_t r = 0; r < q; ++r) b[r] = simd::load<V>(y + 2 * r * ld);
    simd::transpose_complex(b);
    for (int64_t r = 0; r < q; ++r) simd::store(y + 2 * r * ld, a[r]);
    for (int64_t r = 0; r < q; ++r) simd::store(x + 2 * r * ld, b[r]);
  }
}

// Thread ithr's share of the transposition of a matrix of `tiles` x
// `tiles` tiles, for a team of nthr, in the rows of for_each_row_run.
template <class Real, bool prefetch>
inline void transpose_rows(Real* data, int64_t ld, int64_t tiles, int ithr, int nthr) {
  constexpr int64_t q = tile_traits<Real>::side;
  auto tile = [&](int64_t r, int64_t c) { return data + 2 * q * (r * ld + c); };
  for_each_row_run(tiles, ithr, nthr, [&](int64_t f, int64_t c, int64_t count) {
    exchange<Real, prefetch>(tile(f, c), tile(c, f), ld, count);
  });
}

// The same transposition shared by a chunked split of the tiles of the
// lower triangle numbered row by row (tile (u, w), w <= u, has number
// u (u + 1) / 2 + w): every thread an equal run of tiles, whatever their
// rows.
template <class Real, bool prefetch>
inline void transpose_triangle(Real* data, int64_t ld, int64_t tiles, int ithr, int nthr) {
  constexpr int64_t q = tile_traits<Real>::side;
  const int64_t total = tiles * (tiles + 1) / 2;
  int64_t s = 0, e = total;
  if (nthr > 1) {
    const int64_t share = (total + nthr - 1) / nthr;
    s = share * ithr < total ? share * ithr : total;
    e = s + share < total ? s + share : total;
  }
  if (s >= e) return;
  int64_t u = int64_t(std::sqrt(2.0 * double(s) + 0.25) - 0.5);
  while (u > 0 && u * (u + 1) / 2 > s) --u;
  while ((u + 1) * (u + 2) / 2 <= s) ++u;
  int64_t w = s - u * (u + 1) / 2;
  auto tile = [&](int64_t r, int64_t c) { return data + 2 * q * (r * ld + c); };
  while (s < e) {
    const int64_t k = u - w + 1 < e - s ? u - w + 1 : e - s;
    exchange<Real, prefetch>(tile(u, w), tile(w, u), ld, k);
    s += k;
    ++u;
    w = 0;
  }
}

}  // namespace NXR_BUILD_NS::backend::square_tiles

#endif
