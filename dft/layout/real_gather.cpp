// Strided real sequences into contiguous rows:
// destination[i * destination_distance + j] = source[i * source_distance + j * source_stride].
//
// Adjacent sequences (source distance 1) are the common case of batched
// transforms: the values of 4 or 8 sequences at one element index then lie
// side by side, and register transposes of 4 x 4 or 8 x 8 tiles turn them
// into rows with whole-vector loads and stores. Everything the tiles do not
// cover goes through the element loops, sequence by sequence when the rows
// are long and element index by element index when there are more
// sequences than elements.
#include <cstdint>

#include "dft/layout/lane_moves.h"
#include "dft/layout/real_layout.h"
#include "dft/layout/real_tiles.h"

namespace NXR_BUILD_NS {
namespace real_layout {
namespace {

void gather_single_sequences(int64_t n, int64_t first, int64_t count, float* destination,
                             int64_t destination_distance, const float* source,
                             int64_t source_stride, int64_t source_distance) {
  for (int64_t i = first; i < count; ++i) {
    float* row = destination + i * destination_distance;
    const float* sequence = source + i * source_distance;
    int64_t j = 0;
    for (; j + 2 <= n; j += 2) {
      copy_value(row + j, sequence + j * source_stride);
      copy_value(row + j + 1, sequence + (j + 1) * source_stride);
    }
    if (j < n) copy_value(row + j, sequence + j * source_stride);
  }
}

// One double row from a strided sequence, two values per 16-byte store.
// A long row first takes one value to bring the stores to 16-byte
// alignment; a row not even aligned to its doubles goes value by value.
template <bool Aligned>
int64_t gather_pairs(int64_t j, int64_t n, double* row, const double* sequence, int64_t stride) {
  for (; j + 2 <= n; j += 2) {
    const pair8 values = pair8::gather(sequence + j * stride, sequence + (j + 1) * stride);
    if constexpr (Aligned)
      values.store_aligned(row + j);
    else
      values.store(row + j);
  }
  return j;
}

void gather_double_row(int64_t n, double* row, const double* sequence, int64_t stride) {
  int64_t j = 0;
  if (aligned_to(row, 8)) {
    if (n >= 12) {
      if (!aligned_to(row, 16)) {
        copy_value(row, sequence);
        j = 1;
      }
      j = gather_pairs<true>(j, n, row, sequence, stride);
    } else {
      j = gather_pairs<false>(j, n, row, sequence, stride);
    }
  }
  for (; j < n; ++j) copy_value(row + j, sequence + j * stride);
}

void gather_double_sequences(int64_t n, int64_t first, int64_t count, double* destination,
                             int64_t destination_distance, const double* source,
                             int64_t source_stride, int64_t source_distance) {
  for (int64_t i = first; i < count; ++i)
    gather_double_row(n, destination + i * destination_distance, source + i * source_distance,
                      source_stride);
}

// Element index by element index, two sequences per step: the order that
// keeps the short rows of many sequences moving together.
void gather_double_by_element(int64_t first, int64_t n, int64_t count, double* destination,
                              int64_t destination_distance, const double* source,
                              int64_t source_stride, int64_t source_distance) {
  for (int64_t j = first; j < n; ++j) {
    const double* at = source + j * source_stride;
    int64_t i = 0;
    for (; i + 2 <= count; i += 2) {
      copy_value(destination + i * destination_distance + j, at + i * source_distance);
      copy_value(destination + (i + 1) * destination_distance + j, at + (i + 1) * source_distance);
    }
    if (i < count) copy_value(destination + i * destination_distance + j, at + i * source_distance);
  }
}

// Sequences first..first+3 (adjacent in the source), elements
// element_first..element_end in steps of 4.
void gather_tiles_4(int64_t first, int64_t element_first, int64_t element_end,
                    double* destination, int64_t destination_distance, const double* source,
                    int64_t source_stride) {
  for (int64_t j = element_first; j < element_end; j += 4)
    transpose_tile_4(source + first + j * source_stride, source_stride,
                     destination + first * destination_distance + j, destination_distance);
}

// Adjacent sequences whose rows do not overlap (or all coincide) in 2 x 2
// tiles, element pairs outermost: two source rows are read whole while every
// destination row takes two values. Measured against the 4 x 4 and 8 x 8
// tiles on the blocked real batches' rows (2h apart, so most rows start off
// a 32-byte boundary) and on aligned ones, this order moved the same data in
// about three fifths of the time. An odd last element and an odd last
// sequence go through the element loops, after the tiles, so coinciding
// rows still end with the last sequence.
bool gather_double_pairs(int64_t n, int64_t count, double* destination,
                         int64_t destination_distance, const double* source,
                         int64_t source_stride, int64_t source_distance) {
  if (!kHasPairTiles || source_distance != 1 || count < 2 || n < 2) return false;
  if (destination_distance != 0 && destination_distance < n && destination_distance > -n)
    return false;
  const int64_t paired = count / 2 * 2, whole = n / 2 * 2;
  walk_pairs(whole, paired, [&](int64_t j, int64_t i) {
    transpose_tile_2(source + j * source_stride + i, source_stride, destination + i * destination_distance + j,
                     destination_distance);
  });
  if (whole < n)
    for (int64_t i = 0; i < paired; ++i)
      copy_value(destination + i * destination_distance + whole, source + i + whole * source_stride);
  gather_double_sequences(n, paired, count, destination, destination_distance, source,
                          source_stride, source_distance);
  return true;
}

// The tile paths; false when none applies.
bool gather_double_tiled(int64_t n, int64_t count, double* destination,
                         int64_t destination_distance, const double* source,
                         int64_t source_stride, int64_t source_distance) {
  if (!kHasRealTiles || source_distance != 1) return false;
  if (n > count) {
    if (count == 8 && n % 8 == 0) {
      for (int64_t j = 0; j < n; j += 8)
        transpose_tile_8(source + j * source_stride, source_stride, destination + j,
                         destination_distance);
      return true;
    }
    if (n % 4 != 0) return false;
    const int64_t grouped = count / 4 * 4;
    for (int64_t i = 0; i < grouped; i += 4)
      gather_tiles_4(i, 0, n, destination, destination_distance, source, source_stride);
    gather_double_sequences(n, grouped, count, destination, destination_distance, source,
                            source_stride, source_distance);
    return true;
  }
  if (count % 4 != 0) return false;
  const int64_t grouped = n / 4 * 4;
  for (int64_t j = 0; j < grouped; j += 4)
    for (int64_t i = 0; i < count; i += 4)
      gather_tiles_4(i, j, j + 4, destination, destination_distance, source, source_stride);
  gather_double_by_element(grouped, n, count, destination, destination_distance, source,
                           source_stride, source_distance);
  return true;
}

// Adjacent single sequences (source distance 1) in groups of the build's
// single tile (eight, or four in the 128-bit builds): tiles over the whole
// groups of elements, the element loop for the rest of each row, then the
// sequences beyond the last group. The element loop alone moved one float
// per load and store, walking the same source rows once per sequence:
// about a third of the time of the blocked real batches of adjacent
// transforms it feeds. Rows that overlap in the destination
// keep to the element loop, whose order decides which value stays.
bool gather_single_tiled(int64_t n, int64_t count, float* destination,
                         int64_t destination_distance, const float* source,
                         int64_t source_stride, int64_t source_distance) {
  constexpr int64_t W = kSingleTile > 0 ? kSingleTile : 1;
  if (kSingleTile == 0 || source_distance != 1 || count < W || n < W || destination_distance < n)
    return false;
  const int64_t grouped = count / W * W, whole = n / W * W;
  for (int64_t i = 0; i < grouped; i += W) {
    float* rows = destination + i * destination_distance;
    for (int64_t j = 0; j < whole; j += W)
      transpose_single_tile(source + i + j * source_stride, source_stride, rows + j,
                            destination_distance);
    for (int64_t k = 0; k < W; ++k)
      for (int64_t j = whole; j < n; ++j)
        copy_value(rows + k * destination_distance + j, source + i + k + j * source_stride);
  }
  gather_single_sequences(n, grouped, count, destination, destination_distance, source,
                          source_stride, source_distance);
  return true;
}

}  // namespace
}  // namespace real_layout
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::real_layout;

extern "C" {

void NXR_DFT(gather_s_s)(int64_t n, int64_t count, float* destination,
                         int64_t destination_distance, const float* source,
                         int64_t source_stride, int64_t source_distance) {
  if (n <= 0 || count <= 0) return;
  if (gather_single_tiled(n, count, destination, destination_distance, source, source_stride,
                          source_distance))
    return;
  gather_single_sequences(n, 0, count, destination, destination_distance, source, source_stride,
                          source_distance);
}

void NXR_DFT(gather_d_d)(int64_t n, int64_t count, double* destination,
                         int64_t destination_distance, const double* source,
                         int64_t source_stride, int64_t source_distance) {
  if (n <= 0 || count <= 0) return;
  if (gather_double_pairs(n, count, destination, destination_distance, source, source_stride,
                          source_distance))
    return;
  if (gather_double_tiled(n, count, destination, destination_distance, source, source_stride,
                          source_distance))
    return;
  if (kHasRealTiles && n <= count)
    gather_double_by_element(0, n, count, destination, destination_distance, source,
                             source_stride, source_distance);
  else
    gather_double_sequences(n, 0, count, destination, destination_distance, source,
                            source_stride, source_distance);
}

}  // extern "C"
