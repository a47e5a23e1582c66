// Unit-stride out-of-place transposition with alpha one, B[j * ldb + i] =
// A[i * lda + j], shared by the four element types: the blocked loop over
// column blocks (a few KiB of each A row) and row blocks (a few B row
// pieces), its register-transposed tiles, the strip transposition for an
// unaligned B or very few rows, and the single-precision buffered tile for
// A rows that alias in the first-level cache.
#ifndef NXR_TRANS_BLOCKED_H
#define NXR_TRANS_BLOCKED_H

#include <algorithm>

#include "trans/elements.h"

namespace NXR_BUILD_NS {
namespace trans {

enum class tile_mode { direct, streaming, buffered };

struct block_plan {
  uint64_t height;  // rows of A per block
  uint64_t width;   // columns of A per block
  tile_mode mode;
};

// Rows of A that one 4096-byte page spans, at least 1, for a row pitch of
// pitch bytes (a pitch that wrapped to 0 counts as a long one).
inline uint64_t rows_per_page(uint64_t pitch) {
  return (pitch == 0 || pitch >= 4096) ? 1 : (pitch + 4095) / pitch;
}

// The block rule's product of the two pitches, kept to 32 bits on purpose:
// the thresholds were tuned on that wrapped value.
template <class T>
inline uint32_t pitch_product(uint64_t lda, uint64_t ldb) {
  return uint32_t(ldb * lda * sizeof(T));
}

inline bool aligned_to(const void* p, uintptr_t bytes) {
  return reinterpret_cast<uintptr_t>(p) % bytes == 0;
}

// One tile of h rows by w columns: whole register blocks first (column
// groups outer, row groups inner), then the columns left over in those
// rows, then the rows left over across every column.
template <class T, bool streaming>
void transpose_tile(uint64_t h, uint64_t w, const T* a, uint64_t lda, T* b, uint64_t ldb) {
  constexpr uint64_t side = block_side<T>;
  const uint64_t whole_rows = h / side * side;
  const uint64_t whole_cols = w / side * side;
  for (uint64_t j = 0; j < whole_cols; j += side)
    for (uint64_t i = 0; i < whole_rows; i += side)
      transpose_block<T, streaming>(a + i * lda + j, lda, b + j * ldb + i, ldb);
  for (uint64_t j = whole_cols; j < w; ++j)
    for (uint64_t i = 0; i < whole_rows; ++i) b[j * ldb + i] = a[i * lda + j];
  for (uint64_t j = 0; j < w; ++j)
    for (uint64_t i = whole_rows; i < h; ++i) b[j * ldb + i] = a[i * lda + j];
}

// A tile through an aligned stack area: the rows of A are read into the
// area 16 columns at a time, and the area rows are then written out as B
// row pieces, so that A rows whose addresses alias in the cache are each
// read once per strip.
template <class T>
void transpose_tile_buffered(uint64_t h, uint64_t w, const T* a, uint64_t lda, T* b,
                             uint64_t ldb) {
  constexpr uint64_t strip = 16;
  constexpr uint64_t most_rows = 64;
  alignas(32) T area[strip * most_rows];
  if (h > most_rows) {
    transpose_tile<T, false>(h, w, a, lda, b, ldb);
    return;
  }
  for (uint64_t c0 = 0; c0 < w; c0 += strip) {
    const uint64_t columns = std::min(strip, w - c0);
    for (uint64_t r = 0; r < h; ++r)
      for (uint64_t c = 0; c < columns; ++c) area[c * h + r] = a[r * lda + c0 + c];
    for (uint64_t c = 0; c < columns; ++c)
      std::copy(area + c * h, area + c * h + h, b + (c0 + c) * ldb);
  }
}

// Streaming tiles need every B row of the tile aligned to the vector.
template <class T>
bool tile_can_stream(const T* destination, uint64_t ldb) {
  using V = typename block_traits<T>::vector;
  constexpr uint64_t side = block_side<T>;
  return aligned_to(destination, sizeof(V)) && ldb % side == 0;
}

template <class T>
void transpose_blocked(uint64_t rows, uint64_t cols, const T* a, uint64_t lda, T* b,
                       uint64_t ldb, const block_plan& plan) {
  bool streamed = false;
  for (uint64_t j0 = 0; j0 < cols; j0 += plan.width) {
    const uint64_t w = std::min(cols - j0, plan.width);
    for (uint64_t i0 = 0; i0 < rows; i0 += plan.height) {
      const uint64_t h = std::min(rows - i0, plan.height);
      const T* source = a + i0 * lda + j0;
      T* destination = b + j0 * ldb + i0;
      if (plan.mode == tile_mode::buffered) {
        transpose_tile_buffered(h, w, source, lda, destination, ldb);
        continue;
      }
      if constexpr (std::is_same_v<T, nxr_complex_double>) {
        if (plan.mode == tile_mode::streaming && tile_can_stream(destination, ldb)) {
          transpose_tile<T, true>(h, w, source, lda, destination, ldb);
          streamed = true;
          continue;
        }
      }
      transpose_tile<T, false>(h, w, source, lda, destination, ldb);
    }
  }
  // Non-temporal stores are weakly ordered: fence them before the caller
  // (or another thread it signals) reads B.
  if (streamed) _mm_sfence();
}

// Strip transposition: no blocking. For each column of A the rows in
// order, so each B row is written left to right.
template <class T>
void transpose_columns(uint64_t rows, uint64_t cols, const T* a, uint64_t lda, T* b,
                       uint64_t ldb) {
  for (uint64_t j = 0; j < cols; ++j) {
    T* line = b + j * ldb;
    for (uint64_t i = 0; i < rows; ++i) line[i] = a[i * lda + j];
  }
}

// Strip transposition in 2 x 2 squares, walking the longer side inside.
template <class T>
void transpose_squares(uint64_t rows, uint64_t cols, const T* a, uint64_t lda, T* b,
                       uint64_t ldb) {
  const uint64_t even_rows = rows & ~uint64_t(1);
  const uint64_t even_cols = cols & ~uint64_t(1);
  auto square = [&](uint64_t i, uint64_t j) {
    const T a00 = a[i * lda + j], a01 = a[i * lda + j + 1];
    const T a10 = a[(i + 1) * lda + j], a11 = a[(i + 1) * lda + j + 1];
    b[j * ldb + i] = a00;
    b[j * ldb + i + 1] = a10;
    b[(j + 1) * ldb + i] = a01;
    b[(j + 1) * ldb + i + 1] = a11;
  };
  if (rows < cols) {
    for (uint64_t j = 0; j < even_cols; j += 2)
      for (uint64_t i = 0; i < even_rows; i += 2) square(i, j);
  } else {
    for (uint64_t i = 0; i < even_rows; i += 2)
      for (uint64_t j = 0; j < even_cols; j += 2) square(i, j);
  }
  if (even_rows < rows)
    for (uint64_t j = 0; j < cols; ++j) b[j * ldb + even_rows] = a[even_rows * lda + j];
  if (even_cols < cols)
    for (uint64_t i = 0; i < even_rows; ++i) b[even_cols * ldb + i] = a[i * lda + even_cols];
}

// The single line cases of the unit-stride path.
template <class T>
bool transpose_single_line(uint64_t rows, uint64_t cols, const T* a, uint64_t lda, T* b,
                           uint64_t ldb) {
  if (rows == 1) {
    for (uint64_t j = 0; j < cols; ++j) b[j * ldb] = a[j];
    return true;
  }
  if (cols == 1) {
    for (uint64_t i = 0; i < rows; ++i) b[i] = a[i * lda];
    return true;
  }
  return false;
}

}  // namespace trans
}  // namespace NXR_BUILD_NS

#endif
