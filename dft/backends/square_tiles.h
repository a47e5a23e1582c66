// The in-place transposition of a square complex matrix shared among the
// threads of a team without locks or barriers of its own: the matrix is cut
// into tiles whose rows are one 64-byte cache line (8 x 8 single-complex, 4 x
// 4 double-complex values) and every unordered pair of mirrored tiles belongs
// to exactly one tile row, the tile rows being dealt round-robin. The large
// real backends use it where their column and spectrum matrices are square;
// the AVX-512 square backends share the rows the same way with tiles moved
// in registers (square_tiles_wide.h).
#ifndef NXR_DFT_BACKENDS_SQUARE_TILES_H
#define NXR_DFT_BACKENDS_SQUARE_TILES_H

#include <complex>
#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS::backend::square_tiles {

// Tile order of an element type: one tile row is 64 bytes.
template <class Real>
inline constexpr int64_t tile = 64 / int64_t(2 * sizeof(Real));

// Tile (r, c) and its mirror (c, r) exchanged and both transposed; the
// diagonal tile (r, r) transposed within itself. Both tiles are read whole
// before either is written, so the pair moves as two blocks of full rows.
template <class Real>
inline void exchange_tiles(std::complex<Real>* a, int64_t n, int64_t r, int64_t c) {
  constexpr int64_t b = tile<Real>;
  std::complex<Real>* first = a + r * b * n + c * b;
  std::complex<Real>* second = a + c * b * n + r * b;
  alignas(64) std::complex<Real> upper[b][b];
  alignas(64) std::complex<Real> lower[b][b];
  for (int64_t u = 0; u < b; ++u)
    for (int64_t v = 0; v < b; ++v) {
      upper[u][v] = first[u * n + v];
      lower[u][v] = second[u * n + v];
    }
  for (int64_t u = 0; u < b; ++u)
    for (int64_t v = 0; v < b; ++v) {
      first[u * n + v] = lower[v][u];
      second[u * n + v] = upper[v][u];
    }
}

// Thread ithr's share of the pairs of mirrored tiles of a matrix of
// tiles x tiles tiles: tile rows ithr, ithr + nthr, ...; row f < h = tiles / 2
// takes the h + 1 pairs from its diagonal on, any other row the pairs from
// its diagonal to the edge and its f - h first ones, so every unordered pair
// belongs to exactly one row and every row carries h or h + 1 pairs.
// run(f, c, count) exchanges tiles (f, c + j) and (c + j, f) for j < count.
template <class Run>
inline void for_each_row_run(int64_t tiles, int ithr, int nthr, Run run) {
  const int64_t h = tiles / 2;
  for (int64_t f = ithr; f < tiles; f += nthr) {
    if (f < h) {
      run(f, f, h + 1);
    } else {
      if (f > h) run(f, int64_t(0), f - h);
      run(f, f, tiles - f);
    }
  }
}

// Thread ithr of nthr transposes its share of the n x n matrix a: 1 after
// the share is done, 0 with nothing touched when a is not 64-byte aligned,
// n is not a multiple of the tile order or the tile count is not a multiple
// of nthr. The matrix is transposed once every thread of the team returned.
template <class Real>
inline int transpose_share(int64_t n, std::complex<Real>* a, int nthr, int ithr) {
  constexpr int64_t b = tile<Real>;
  if ((reinterpret_cast<uintptr_t>(a) & 63) != 0 || n % b != 0 || nthr < 1) return 0;
  const int64_t tiles = n / b;
  if (tiles % nthr != 0) return 0;
  for_each_row_run(tiles, ithr, nthr, [&](int64_t r, int64_t c, int64_t count) {
    for (int64_t j = 0; j < count; ++j) exchange_tiles(a, n, r, c + j);
  });
  return 1;
}

}  // namespace NXR_BUILD_NS::backend::square_tiles

#endif
