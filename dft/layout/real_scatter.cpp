// Contiguous rows back into strided real sequences:
// destination[i * destination_distance + j * destination_stride] = source[i * source_distance + j].
//
// The mirror of the gathers: the contiguous rows are read with vector loads
// and put down value by value at the stride, and adjacent destination
// sequences (distance 1) take the 4 x 4 and 8 x 8 register transposes.
// Within one sequence values go out in increasing element order and
// sequences in increasing order, so a zero stride or distance leaves the
// value of the highest index, as the definition read as a loop would.
#include <cstdint>

#include "common/simd.h"
#include "dft/layout/lane_moves.h"
#include "dft/layout/real_layout.h"
#include "dft/layout/real_tiles.h"

namespace NXR_BUILD_NS {
namespace real_layout {
namespace {

// Sixteen singles of a row put down one by one at the stride. A 512-bit
// load is not guaranteed its alignment from a 32-byte boundary, so every
// width loads unaligned; the loads stay within one or two cache lines.
inline void scatter_sixteen(const float* row, float* at, int64_t stride) {
  using V = simd::native_f32;
  constexpr int width = static_cast<int>(sizeof(V) / sizeof(float));
  alignas(64) float values[16];
  for (int k = 0; k < 16; k += width) simd::store_aligned(values + k, simd::load<V>(row + k));
  for (int k = 0; k < 16; ++k) copy_value(at + k * stride, values + k);
}

// Short rows go value by value; middle lengths sixteen per step from the
// start; long rows first reach a 32-byte boundary of the row (unless the row
// is not even aligned to its floats, which then goes value by value).
void scatter_single_row(int64_t n, const float* row, float* sequence, int64_t stride) {
  int64_t j = 0;
  if (n >= 16) {
    bool vector = true;
    if (n >= 57) {
      vector = aligned_to(row, 4);
      if (vector)
        for (; !aligned_to(row + j, 32); ++j) copy_value(sequence + j * stride, row + j);
    }
    if (vector)
      for (; j + 16 <= n; j += 16) scatter_sixteen(row + j, sequence + j * stride, stride);
  }
  for (; j < n; ++j) copy_value(sequence + j * stride, row + j);
}

template <bool Aligned>
int64_t scatter_pairs(int64_t j, int64_t n, const double* row, double* sequence, int64_t stride) {
  for (; j + 2 <= n; j += 2) {
    const pair8 values = Aligned ? pair8::load_aligned(row + j) : pair8::load(row + j);
    values.store_first(sequence + j * stride);
    values.store_second(sequence + (j + 1) * stride);
  }
  return j;
}

// Two values per 16-byte load of the row; a long row first takes one value
// to bring the loads to 16-byte alignment, and goes value by value when it
// is not even aligned to its doubles.
void scatter_double_row(int64_t n, const double* row, double* sequence, int64_t stride) {
  int64_t j = 0;
  if (n < 18) {
    j = scatter_pairs<false>(0, n, row, sequence, stride);
  } else if (aligned_to(row, 8)) {
    if (!aligned_to(row, 16)) {
      copy_value(sequence, row);
      j = 1;
    }
    j = scatter_pairs<true>(j, n, row, sequence, stride);
  }
  for (; j < n; ++j) copy_value(sequence + j * stride, row + j);
}

void scatter_double_sequences(int64_t n, int64_t first, int64_t count, const double* source,
                              int64_t source_distance, double* destination,
                              int64_t destination_stride, int64_t destination_distance) {
  for (int64_t i = first; i < count; ++i)
    scatter_double_row(n, source + i * source_distance, destination + i * destination_distance,
                       destination_stride);
}

void scatter_double_by_element(int64_t first, int64_t n, int64_t count, const double* source,
                               int64_t source_distance, double* destination,
                               int64_t destination_stride, int64_t destination_distance) {
  for (int64_t j = first; j < n; ++j) {
    double* at = destination + j * destination_stride;
    int64_t i = 0;
    for (; i + 2 <= count; i += 2) {
      copy_value(at + i * destination_distance, source + i * source_distance + j);
      copy_value(at + (i + 1) * destination_distance, source + (i + 1) * source_distance + j);
    }
    if (i < count) copy_value(at + i * destination_distance, source + i * source_distance + j);
  }
}

void scatter_tiles_4(int64_t first, int64_t element_first, int64_t element_end,
                     const double* source, int64_t source_distance, double* destination,
                     int64_t destination_stride) {
  for (int64_t j = element_first; j < element_end; j += 4)
    transpose_tile_4(source + first * source_distance + j, source_distance,
                     destination + first + j * destination_stride, destination_stride);
}

// Rows into adjacent sequences whose positions are all distinct, or fall
// on one per sequence (a zero stride), in 2 x 2 tiles, element pairs
// outermost: the mirror of the paired double gather. Within a tile the
// lower element goes out first, and the odd last element and sequence go
// after the tiles, so a zero stride still leaves every sequence's last
// value.
bool scatter_double_pairs(int64_t n, int64_t count, const double* source,
                          int64_t source_distance, double* destination,
                          int64_t destination_stride, int64_t destination_distance) {
  if (!kHasPairTiles || destination_distance != 1 || count < 2 || n < 2) return false;
  if (destination_stride != 0 && destination_stride < count && destination_stride > -count)
    return false;
  const int64_t paired = count / 2 * 2, whole = n / 2 * 2;
  walk_pairs(whole, paired, [&](int64_t j, int64_t i) {
    transpose_tile_2(source + i * source_distance + j, source_distance, destination + j * destination_stride + i,
                     destination_stride);
  });
  if (whole < n)
    for (int64_t i = 0; i < paired; ++i)
      copy_value(destination + i + whole * destination_stride, source + i * source_distance + whole);
  scatter_double_sequences(n, paired, count, source, source_distance, destination,
                           destination_stride, destination_distance);
  return true;
}

// The tile paths (destination distance 1); false when none applies.
bool scatter_double_tiled(int64_t n, int64_t count, const double* source,
                          int64_t source_distance, double* destination,
                          int64_t destination_stride, int64_t destination_distance) {
  if (!kHasRealTiles || destination_distance != 1) return false;
  if (n > count) {
    if (count == 8 && n % 8 == 0) {
      for (int64_t j = 0; j < n; j += 8)
        transpose_tile_8(source + j, source_distance, destination + j * destination_stride,
                         destination_stride);
      return true;
    }
    if (n % 4 != 0) return false;
    const int64_t grouped = count / 4 * 4;
    for (int64_t i = 0; i < grouped; i += 4)
      scatter_tiles_4(i, 0, n, source, source_distance, destination, destination_stride);
    scatter_double_sequences(n, grouped, count, source, source_distance, destination,
                             destination_stride, destination_distance);
    return true;
  }
  if (count % 4 != 0) return false;
  const int64_t grouped = n / 4 * 4;
  for (int64_t j = 0; j < grouped; j += 4)
    for (int64_t i = 0; i < count; i += 4)
      scatter_tiles_4(i, j, j + 4, source, source_distance, destination, destination_stride);
  scatter_double_by_element(grouped, n, count, source, source_distance, destination,
                            destination_stride, destination_distance);
  return true;
}

// Rows into adjacent single sequences (destination distance 1) in groups
// of the build's single tile: the mirror of the tiled single gather. Positions that coincide
// (a stride shorter than the count) keep to the row loop, whose order
// decides which value stays.
bool scatter_single_tiled(int64_t n, int64_t count, const float* source, int64_t source_distance,
                          float* destination, int64_t destination_stride,
                          int64_t destination_distance) {
  constexpr int64_t W = kSingleTile > 0 ? kSingleTile : 1;
  if (kSingleTile == 0 || destination_distance != 1 || count < W || n < W ||
      (destination_stride < count && destination_stride > -count))
    return false;
  const int64_t grouped = count / W * W, whole = n / W * W;
  for (int64_t i = 0; i < grouped; i += W) {
    const float* rows = source + i * source_distance;
    for (int64_t j = 0; j < whole; j += W)
      transpose_single_tile(rows + j, source_distance, destination + i + j * destination_stride,
                            destination_stride);
    for (int64_t k = 0; k < W; ++k)
      for (int64_t j = whole; j < n; ++j)
        copy_value(destination + i + k + j * destination_stride, rows + k * source_distance + j);
  }
  for (int64_t i = grouped; i < count; ++i)
    scatter_single_row(n, source + i * source_distance, destination + i, destination_stride);
  return true;
}

}  // namespace
}  // namespace real_layout
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::real_layout;

extern "C" {

void NXR_DFT(scatter_s_s)(int64_t n, int64_t count, const float* source,
                          int64_t source_distance, float* destination,
                          int64_t destination_stride, int64_t destination_distance) {
  if (n <= 0 || count <= 0) return;
  if (scatter_single_tiled(n, count, source, source_distance, destination, destination_stride,
                           destination_distance))
    return;
  for (int64_t i = 0; i < count; ++i)
    scatter_single_row(n, source + i * source_distance, destination + i * destination_distance,
                       destination_stride);
}

void NXR_DFT(scatter_d_d)(int64_t n, int64_t count, const double* source,
                          int64_t source_distance, double* destination,
                          int64_t destination_stride, int64_t destination_distance) {
  if (n <= 0 || count <= 0) return;
  if (scatter_double_pairs(n, count, source, source_distance, destination, destination_stride,
                           destination_distance))
    return;
  if (scatter_double_tiled(n, count, source, source_distance, destination, destination_stride,
                           destination_distance))
    return;
  if (n <= count)
    scatter_double_by_element(0, n, count, source, source_distance, destination,
                              destination_stride, destination_distance);
  else
    scatter_double_sequences(n, 0, count, source, source_distance, destination,
                             destination_stride, destination_distance);
}

}  // extern "C"
