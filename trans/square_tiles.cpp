// In-place transposition of a square matrix with alpha one by whole tiles
// of 64 x 64 bytes (4 x 4 double complex, 8 x 8 single complex): each tile
// pair is read into registers, transposed there and written back into the
// other's place. Also the per-thread worker and strip kernel that a
// threaded layer would run, each thread on disjoint tile pairs.
#include "trans/elements.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

constexpr int32_t refused = 6;

template <class T>
inline constexpr uint64_t tile_side = 64 / sizeof(T);

// Exchanges tile x with tile y, each written transposed into the other's
// place, block by register block; x == y transposes one tile in place.
template <class T>
void swap_tiles(T* x, T* y, uint64_t lda) {
  constexpr uint64_t side = tile_side<T>;
  constexpr uint64_t block = block_side<T>;
  for (uint64_t bi = 0; bi < side; bi += block) {
    for (uint64_t bj = 0; bj < side; bj += block) {
      if (x == y && bj < bi) continue;  // the pair was exchanged from its mirror
      swap_blocks(x + bi * lda + bj, y + bj * lda + bi, lda);
    }
  }
}

template <class T>
inline T* tile_at(T* ab, uint64_t lda, uint64_t row, uint64_t column) {
  constexpr uint64_t side = tile_side<T>;
  return ab + row * side * lda + column * side;
}

template <class T>
void exchange(T& x, T& y) {
  const T kept = x;
  x = y;
  y = kept;
}

template <class T>
int32_t square_tiles(T* ab, uint64_t n, uint64_t lda) {
  constexpr uint64_t side = tile_side<T>;
  if (lda % side != 0 && n % side != 0) return refused;
  // Overlapping lines are no square matrix this routine could serve.
  if (lda < n) return refused;
  const uint64_t tiles = n / side;
  const uint64_t corner = tiles * side;
  if (n * n * sizeof(T) > 0x40000) {
    for (uint64_t k = 0; k < tiles; ++k) swap_tiles(tile_at(ab, lda, k, k), tile_at(ab, lda, k, k), lda);
    if (n >= 2 * side) {
      // Work the tile rows from both ends at once: a pair above the
      // anti-diagonal together with its mirror image below it.
      for (uint64_t c = 0; c < tiles / 2; ++c)
        swap_tiles(tile_at(ab, lda, tiles - 1 - c, c), tile_at(ab, lda, c, tiles - 1 - c), lda);
      for (uint64_t g = 0; g < tiles / 2; ++g) {
        for (uint64_t j = g + 1; j + g + 2 <= tiles; ++j) {
          swap_tiles(tile_at(ab, lda, g, j), tile_at(ab, lda, j, g), lda);
          swap_tiles(tile_at(ab, lda, tiles - 1 - j, tiles - 1 - g),
                     tile_at(ab, lda, tiles - 1 - g, tiles - 1 - j), lda);
        }
      }
    }
  } else if (tiles > 0) {
    for (uint64_t k = 0; k < tiles; ++k) swap_tiles(tile_at(ab, lda, k, k), tile_at(ab, lda, k, k), lda);
    for (uint64_t j = 0; j + 1 < tiles; ++j)
      for (uint64_t k = j + 1; k < tiles; ++k)
        swap_tiles(tile_at(ab, lda, j, k), tile_at(ab, lda, k, j), lda);
  }
  // The lines past the last whole tile, then their square corner.
  for (uint64_t j = 0; j < corner; ++j)
    for (uint64_t k = corner; k < n; ++k) exchange(ab[j * lda + k], ab[k * lda + j]);
  for (uint64_t i = corner; i + 1 < n; ++i)
    for (uint64_t j = i + 1; j < n; ++j) exchange(ab[i * lda + j], ab[j * lda + i]);
  return 0;
}

// The tiles i tiles below a and i tiles right of b, exchanged for i <
// count; when a is b it is a diagonal tile, transposed in place first.
template <class T>
void tile_strip(T* a, T* b, uint64_t lda, uint64_t count) {
  constexpr uint64_t side = tile_side<T>;
  // An empty strip is no diagonal tile either: the worker's second strip
  // of diagonal tile 0 starts at the same address with count 0, and must
  // not transpose that tile a second time.
  if (count == 0) return;
  uint64_t i = 0;
  if (a == b) {
    swap_tiles(a, a, lda);
    i = 1;
  }
  for (; i < count; ++i) swap_tiles(a + i * side * lda, b + i * side, lda);
}

// Thread k0 of K: diagonal tiles k0, k0 + K, ... each with about the same
// number of tile pairs (H + 1 on the first pass, T - H on the second).
template <class T>
void square_team(uint64_t n, T* ab, uint64_t lda, int32_t thread_index, int32_t thread_count) {
  constexpr uint64_t side = tile_side<T>;
  if (thread_index < 0 || thread_count <= 0 || lda < n) return;
  const uint64_t tiles = n / side;
  const uint64_t half = n / (2 * side);
  auto diagonal = [&](uint64_t k) { return ab + k * side * (lda + 1); };
  uint64_t k = uint64_t(thread_index);
  for (; k < half; k += uint64_t(thread_count)) tile_strip(diagonal(k), diagonal(k), lda, half + 1);
  for (; k < tiles; k += uint64_t(thread_count)) {
    tile_strip(diagonal(k), diagonal(k), lda, tiles - k);
    tile_strip(ab + k * side, ab + k * side * lda, lda, k - half);
  }
}

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::trans;

extern "C" {

int32_t NXR_TRANS(zsqtrans)(nxr_complex_double* ab, uint64_t n, uint64_t lda) {
  return square_tiles(ab, n, lda);
}
int32_t NXR_TRANS(csqtrans)(nxr_complex_float* ab, uint64_t n, uint64_t lda) {
  return square_tiles(ab, n, lda);
}

void NXR_TRANS(nxr_zimatcopy_square_t_64x64n)(nxr_complex_double* a, nxr_complex_double* b,
                                              uint64_t lda, uint64_t count) {
  tile_strip(a, b, lda, count);
}
void NXR_TRANS(nxr_cimatcopy_square_t_64x64n)(nxr_complex_float* a, nxr_complex_float* b,
                                              uint64_t lda, uint64_t count) {
  tile_strip(a, b, lda, count);
}

void NXR_TRANS(nxr_zimatcopy_square_t_team)(uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                            int32_t thread_index, int32_t thread_count) {
  square_team(n, ab, lda, thread_index, thread_count);
}
void NXR_TRANS(nxr_cimatcopy_square_t_team)(uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                            int32_t thread_index, int32_t thread_count) {
  square_team(n, ab, lda, thread_index, thread_count);
}

// A team entry that does no work: it only answers "not done".
void NXR_TRANS(zsqtrans_team)(nxr_complex_double*, uint64_t, uint64_t, int32_t, int32_t,
                              int32_t* status) {
  if (status) *status = refused;
}
void NXR_TRANS(csqtrans_team)(nxr_complex_float*, uint64_t, uint64_t, int32_t, int32_t,
                              int32_t* status) {
  if (status) *status = refused;
}

}  // extern "C"
