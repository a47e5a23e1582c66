// Moves of one array of reals between a caller's strided layout and
// contiguous work rows, the shapes the split-complex gathers and scatters
// reduce to:
//   - a transposing copy between two row-major grids (adjacent sequences on
//     the user side, rows on the work side), in square register tiles of the
//     build's widest real transposes, then narrower ones, then element by
//     element for what no tile covers;
//   - one strided run into or out of a contiguous row, vectorised on the
//     contiguous side.
// Values only move, never pass through arithmetic. Internal to the folder.
#ifndef NXR_DFT_LAYOUT_REAL_GRID_H
#define NXR_DFT_LAYOUT_REAL_GRID_H

#include <cstdint>

#include "common/simd.h"
#include "dft/layout/lane_moves.h"

namespace NXR_BUILD_NS {
namespace real_layout {

// The widest vector of reals of type S in this build.
template <class S>
struct widest_vector;
template <>
struct widest_vector<float> {
  using type = simd::native_f32;
};
template <>
struct widest_vector<double> {
  using type = simd::native_f64;
};

// b[c * b_pitch + r] = a[r * a_pitch + c] for r, c below V's lane count.
template <class V, class S>
inline void transpose_real_tile(const S* a, int64_t a_pitch, S* b, int64_t b_pitch) {
  constexpr int64_t lanes = static_cast<int64_t>(sizeof(V) / sizeof(S));
  V v[lanes];
  for (int64_t r = 0; r < lanes; ++r) v[r] = simd::load<V>(a + r * a_pitch);
  simd::transpose(v);
  for (int64_t c = 0; c < lanes; ++c) simd::store(b + c * b_pitch, v[c]);
}

// Columns from first_column on, in groups of V's lane count while whole
// groups remain (rows that do not fill a tile go element by element);
// answers the first column left.
template <class V, class S>
inline int64_t transpose_real_columns(int64_t rows, int64_t columns, int64_t first_column,
                                      const S* a, int64_t a_pitch, S* b, int64_t b_pitch) {
  constexpr int64_t lanes = static_cast<int64_t>(sizeof(V) / sizeof(S));
  if (rows < lanes) return first_column;
  const int64_t whole_rows = rows - rows % lanes;
  int64_t c0 = first_column;
  for (; c0 + lanes <= columns; c0 += lanes) {
    int64_t r = 0;
    for (; r < whole_rows; r += lanes)
      transpose_real_tile<V>(a + r * a_pitch + c0, a_pitch, b + c0 * b_pitch + r, b_pitch);
    for (; r < rows; ++r)
      for (int64_t c = c0; c < c0 + lanes; ++c)
        copy_value(b + c * b_pitch + r, a + r * a_pitch + c);
  }
  return c0;
}

// b[c * b_pitch + r] = a[r * a_pitch + c] for r < rows, c < columns.
template <class S>
inline void transpose_real_copy(int64_t rows, int64_t columns, const S* a, int64_t a_pitch, S* b,
                                int64_t b_pitch) {
  int64_t c0 = 0;
  if constexpr (sizeof(S) == sizeof(double)) {
#if NXR_BUILD_VECTOR_BITS == 512
    c0 = transpose_real_columns<simd::f64x8>(rows, columns, c0, a, a_pitch, b, b_pitch);
#endif
#if NXR_BUILD_VECTOR_BITS >= 256
    c0 = transpose_real_columns<simd::f64x4>(rows, columns, c0, a, a_pitch, b, b_pitch);
#endif
    c0 = transpose_real_columns<simd::f64x2>(rows, columns, c0, a, a_pitch, b, b_pitch);
  } else {
#if NXR_BUILD_VECTOR_BITS >= 256
    c0 = transpose_real_columns<simd::f32x8>(rows, columns, c0, a, a_pitch, b, b_pitch);
#endif
    c0 = transpose_real_columns<simd::f32x4>(rows, columns, c0, a, a_pitch, b, b_pitch);
  }
  for (; c0 < columns; ++c0)
    for (int64_t r = 0; r < rows; ++r) copy_value(b + c0 * b_pitch + r, a + r * a_pitch + c0);
}

// row[i] = sequence[i * stride] for i < n: groups of strided values
// assembled in one register and stored whole on the row.
inline void gather_run(int64_t n, float* row, const float* sequence, int64_t stride) {
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const float* at = sequence + i * stride;
    simd::store(row + i, simd::load_strided<simd::f32x4>(at, stride));
  }
  for (; i < n; ++i) copy_value(row + i, sequence + i * stride);
}
inline void gather_run(int64_t n, double* row, const double* sequence, int64_t stride) {
  int64_t i = 0;
  for (; i + 2 <= n; i += 2)
    pair8::gather(sequence + i * stride, sequence + (i + 1) * stride).store(row + i);
  for (; i < n; ++i) copy_value(row + i, sequence + i * stride);
}

// sequence[i * stride] = row[i] for i < n: sixteen values of the row per
// step through vector loads, put down one by one at the stride.
template <class S>
inline void scatter_run(int64_t n, const S* row, S* sequence, int64_t stride) {
  using V = typename widest_vector<S>::type;
  constexpr int64_t width = static_cast<int64_t>(sizeof(V) / sizeof(S));
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    alignas(64) S values[16];
    for (int64_t k = 0; k < 16; k += width) simd::store_aligned(values + k, simd::load<V>(row + i + k));
    S* at = sequence + i * stride;
    for (int64_t k = 0; k < 16; ++k) copy_value(at + k * stride, values + k);
  }
  for (; i < n; ++i) copy_value(sequence + i * stride, row + i);
}

}  // namespace real_layout
}  // namespace NXR_BUILD_NS

#endif
