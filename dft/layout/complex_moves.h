// Moves of interleaved complex elements shared by the gathers, scatters and
// panel copies of one build. Everything reduces to three shapes:
//   - a transposing copy between two row-major grids (adjacent sequences on
//     one side, contiguous rows on the other), done in square tiles of the
//     build's widest vectors, then narrower ones for what is left;
//   - a contiguous run, moved a whole vector at a time;
//   - a strided run, moved one element at a time.
// Each complex element is moved as one unit through vector registers, so
// every bit arrives unchanged (no arithmetic touches the values).
#ifndef NXR_DFT_LAYOUT_COMPLEX_MOVES_H
#define NXR_DFT_LAYOUT_COMPLEX_MOVES_H

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/simd.h"

namespace NXR_BUILD_NS {
namespace layout {

using std::int64_t;

// One complex element (two scalars) from `from` to `to`.
inline void move_element(double* to, const double* from) {
  simd::store(to, simd::load<simd::f64x2>(from));
}
inline void move_element(float* to, const float* from) {
  // The pair as one 64-bit integer: a single move, and no floating-point
  // path that could touch a NaN's bits.
  std::uint64_t bits;
  std::memcpy(&bits, from, sizeof bits);
  std::memcpy(to, &bits, sizeof bits);
}

// Complex lanes of a vector type.
template <class V>
inline constexpr int64_t complex_lanes = simd::lanes_of<V> / 2;

// b[c * b_pitch + r] = a[r * a_pitch + c] for r, c below the vector's
// complex lane count; pitches in complex elements. The loads and stores are
// spelled out (a fold over the lane indices) rather than looped: a loop the
// compiler does not unroll keeps the tile in a stack array and reloads it
// around the shuffles, which made these copies cost as much as the
// transforms they feed.
template <class V, class S, std::size_t... lane>
inline void transpose_tile_lanes(const S* a, int64_t a_pitch, S* b, int64_t b_pitch,
                                 std::index_sequence<lane...>) {
  V v[sizeof...(lane)] = {simd::load<V>(a + 2 * int64_t(lane) * a_pitch)...};
  simd::transpose_complex(v);
  (simd::store(b + 2 * int64_t(lane) * b_pitch, v[lane]), ...);
}

template <class V, class S>
inline void transpose_tile(const S* a, int64_t a_pitch, S* b, int64_t b_pitch) {
  transpose_tile_lanes<V>(a, a_pitch, b, b_pitch,
                          std::make_index_sequence<std::size_t(complex_lanes<V>)>{});
}

// Which side of a transposing copy lies at a large stride in the caller's
// array. The tiles are walked so that the strided side is visited one band
// of its rows at a time, each row read (or written) whole before the next
// band: with the power-of-two strides of column passes all those rows fall
// into a few cache sets, and a band-by-band walk uses every line it brings
// in before a conflict evicts it, where a column-group walk would bring each
// line in once per group.
enum class strided_side { source, destination };

// Transposes columns first_column .. of the grid in groups as wide as V's
// complex lanes while such groups remain; answers the first column left.
template <class V, strided_side side, class S>
inline int64_t transpose_columns(int64_t rows, int64_t columns, int64_t first_column,
                                 const S* a, int64_t a_pitch, S* b, int64_t b_pitch) {
  constexpr int64_t lanes = complex_lanes<V>;
  if (rows < lanes || columns - first_column < lanes) return first_column;
  const int64_t end_column = first_column + (columns - first_column) / lanes * lanes;
  const int64_t whole_rows = rows - rows % lanes;
  auto tile = [&](int64_t r, int64_t c0) {
    transpose_tile<V>(a + 2 * (r * a_pitch + c0), a_pitch, b + 2 * (c0 * b_pitch + r), b_pitch);
  };
  if constexpr (side == strided_side::source) {
    for (int64_t r = 0; r < whole_rows; r += lanes)
      for (int64_t c0 = first_column; c0 < end_column; c0 += lanes) tile(r, c0);
    for (int64_t r = whole_rows; r < rows; ++r)
      for (int64_t c = first_column; c < end_column; ++c)
        move_element(b + 2 * (c * b_pitch + r), a + 2 * (r * a_pitch + c));
  } else {
    for (int64_t c0 = first_column; c0 < end_column; c0 += lanes) {
      for (int64_t r = 0; r < whole_rows; r += lanes) tile(r, c0);
      for (int64_t r = whole_rows; r < rows; ++r)
        for (int64_t c = c0; c < c0 + lanes; ++c)
          move_element(b + 2 * (c * b_pitch + r), a + 2 * (r * a_pitch + c));
    }
  }
  return end_column;
}

// The same transposing copy when the short side of the grid (the block of
// sequences a gather or scatter moves: the columns of a gather, the rows of
// a scatter) holds exactly `count` elements, `count` a multiple of V's
// complex lanes. With the count known the tiles of one band of the long
// side are unrolled into straight moves; the general walk's inner loop
// over a block of 4 or 8 complex doubles (one element a tile in the 128-bit
// builds) cost about three times the moves themselves, even with the grid
// in the cache. Same tiles, so the same bits land in the same places.
template <class V, strided_side side, int64_t count, class S, std::size_t... step>
inline void transpose_band(const S* a, int64_t a_pitch, S* b, int64_t b_pitch,
                           std::index_sequence<step...>) {
  constexpr int64_t lanes = complex_lanes<V>;
  if constexpr (side == strided_side::source)
    (transpose_tile<V>(a + 2 * int64_t(step) * lanes, a_pitch, b + 2 * int64_t(step) * lanes * b_pitch,
                       b_pitch),
     ...);
  else
    (transpose_tile<V>(a + 2 * int64_t(step) * lanes * a_pitch, a_pitch, b + 2 * int64_t(step) * lanes,
                       b_pitch),
     ...);
}

template <class V, strided_side side, int64_t count, class S>
inline void transpose_fixed(int64_t length, const S* a, int64_t a_pitch, S* b, int64_t b_pitch) {
  constexpr int64_t lanes = complex_lanes<V>;
  static_assert(count % lanes == 0);
  constexpr auto steps = std::make_index_sequence<std::size_t(count / lanes)>{};
  const int64_t whole = length - length % lanes;
  if constexpr (side == strided_side::source) {
    // a: `length` rows of `count` adjacent elements; b: `count` rows.
    for (int64_t r = 0; r < whole; r += lanes)
      transpose_band<V, side, count>(a + 2 * r * a_pitch, a_pitch, b + 2 * r, b_pitch, steps);
    for (int64_t r = whole; r < length; ++r)
      for (int64_t c = 0; c < count; ++c) move_element(b + 2 * (c * b_pitch + r), a + 2 * (r * a_pitch + c));
  } else {
    // a: `count` rows of `length` elements; b: `length` rows of `count`.
    for (int64_t c0 = 0; c0 < whole; c0 += lanes)
      transpose_band<V, side, count>(a + 2 * c0, a_pitch, b + 2 * c0 * b_pitch, b_pitch, steps);
    for (int64_t c = whole; c < length; ++c)
      for (int64_t r = 0; r < count; ++r) move_element(b + 2 * (c * b_pitch + r), a + 2 * (r * a_pitch + c));
  }
}

// Single-precision grids of at most this many bytes take the 256-bit tiles
// in the 512-bit builds. The 8 x 8 tile of 512-bit vectors needs 24
// 512-bit shuffles, and a 512-bit shuffle runs as two 256-bit halves on the
// processors these builds meet; the four 4 x 4 tiles of 256-bit vectors
// do the same with 32 256-bit shuffles. A grid this small stays in the
// first-level cache while its rows are completed half a line at a time:
// the blocked batches of 64-point columns ran 5 to 9 % faster. Larger
// grids (a column pass over 1024 points) keep the 512-bit tiles, which
// write whole lines; with half lines their rows left the cache before they
// were complete. Double grids gained nothing measurable and keep the
// 512-bit tiles throughout.
inline constexpr int64_t half_tile_grid_bytes = 16384;

// Whether a single-precision grid of rows x columns complex values takes
// the 512-bit tiles (in the 512-bit builds).
template <class S>
inline bool whole_line_tiles(int64_t rows, int64_t columns) {
  return rows * columns > half_tile_grid_bytes / int64_t(2 * sizeof(S));
}

// Takes the fixed-count copy for the block sizes the blocked batches and
// column passes use (4 or 8 complex doubles, 8 or 16 complex floats);
// answers whether it did. The general walk's inner loop over so few tiles
// (one to four a band) and its address arithmetic ran about twice the
// instructions of the moves in every build, which showed in batches whose
// grids stay in the cache (64-point columns of 200 transforms 5-9 % faster
// in avx2). The tiles are the widest the general walk would take for the
// same grid, so every element goes the same way.
template <strided_side side, class S>
inline bool transpose_by_count(int64_t rows, int64_t columns, const S* a, int64_t a_pitch, S* b,
                               int64_t b_pitch) {
  const int64_t count = side == strided_side::source ? columns : rows;
  const int64_t length = side == strided_side::source ? rows : columns;
  if constexpr (sizeof(S) == sizeof(double)) {
    using V = simd::native_f64;
    switch (count) {
      case 4: transpose_fixed<V, side, 4>(length, a, a_pitch, b, b_pitch); return true;
      case 8: transpose_fixed<V, side, 8>(length, a, a_pitch, b, b_pitch); return true;
      default: return false;
    }
  } else {
#if NXR_BUILD_VECTOR_BITS == 512
    if (whole_line_tiles<S>(rows, columns)) {
      if (count != 16) return false;
      transpose_fixed<simd::f32x16, side, 16>(length, a, a_pitch, b, b_pitch);
      return true;
    }
#endif
#if NXR_BUILD_VECTOR_BITS >= 256
    using V = simd::f32x8;
#else
    using V = simd::f32x4;
#endif
    switch (count) {
      // Four: the rectangular backend's column groups of short columns.
      case 4: transpose_fixed<V, side, 4>(length, a, a_pitch, b, b_pitch); return true;
      case 8: transpose_fixed<V, side, 8>(length, a, a_pitch, b, b_pitch); return true;
      case 16: transpose_fixed<V, side, 16>(length, a, a_pitch, b, b_pitch); return true;
      default: return false;
    }
  }
}

// b[c * b_pitch + r] = a[r * a_pitch + c] for r < rows, c < columns.
template <strided_side side, class S>
inline void transpose_copy(int64_t rows, int64_t columns, const S* a, int64_t a_pitch, S* b,
                           int64_t b_pitch) {
  if (transpose_by_count<side>(rows, columns, a, a_pitch, b, b_pitch)) return;
  int64_t c0 = 0;
  if constexpr (sizeof(S) == sizeof(double)) {
#if NXR_BUILD_VECTOR_BITS == 512
    c0 = transpose_columns<simd::f64x8, side>(rows, columns, c0, a, a_pitch, b, b_pitch);
#endif
#if NXR_BUILD_VECTOR_BITS >= 256
    c0 = transpose_columns<simd::f64x4, side>(rows, columns, c0, a, a_pitch, b, b_pitch);
#endif
    // One complex double per 128-bit vector finishes every column.
    transpose_columns<simd::f64x2, side>(rows, columns, c0, a, a_pitch, b, b_pitch);
  } else {
#if NXR_BUILD_VECTOR_BITS == 512
    if (whole_line_tiles<S>(rows, columns))
      c0 = transpose_columns<simd::f32x16, side>(rows, columns, c0, a, a_pitch, b, b_pitch);
#endif
#if NXR_BUILD_VECTOR_BITS >= 256
    c0 = transpose_columns<simd::f32x8, side>(rows, columns, c0, a, a_pitch, b, b_pitch);
#endif
    c0 = transpose_columns<simd::f32x4, side>(rows, columns, c0, a, a_pitch, b, b_pitch);
    for (; c0 < columns; ++c0)
      for (int64_t r = 0; r < rows; ++r)
        move_element(b + 2 * (c0 * b_pitch + r), a + 2 * (r * a_pitch + c0));
  }
}

// to[i] = from[i] for n contiguous complex elements, V a vector of S.
template <class V, class S>
inline void copy_run_with(S* to, const S* from, int64_t n) {
  constexpr int64_t lanes = complex_lanes<V>;
  int64_t i = 0;
  for (; i + 2 * lanes <= n; i += 2 * lanes) {
    const V first = simd::load<V>(from + 2 * i);
    const V second = simd::load<V>(from + 2 * (i + lanes));
    simd::store(to + 2 * i, first);
    simd::store(to + 2 * (i + lanes), second);
  }
  for (; i < n; ++i) move_element(to + 2 * i, from + 2 * i);
}

// The same with the build's widest vectors.
template <class S>
inline void copy_run(S* to, const S* from, int64_t n) {
  if constexpr (sizeof(S) == sizeof(double))
    copy_run_with<simd::native_f64>(to, from, n);
  else
    copy_run_with<simd::native_f32>(to, from, n);
}

// to[i * to_stride] = from[i * from_stride] for n complex elements.
template <class S>
inline void copy_strided(S* to, int64_t to_stride, const S* from, int64_t from_stride, int64_t n) {
  if (to_stride == 1 && from_stride == 1) {
    copy_run(to, from, n);
    return;
  }
  int64_t i = 0;
  for (; i + 2 <= n; i += 2) {
    move_element(to + 2 * i * to_stride, from + 2 * i * from_stride);
    move_element(to + 2 * (i + 1) * to_stride, from + 2 * (i + 1) * from_stride);
  }
  if (i < n) move_element(to + 2 * i * to_stride, from + 2 * i * from_stride);
}

// to[j * to_pitch + i] = from[j * from_pitch + i] for m runs of one
// 128-byte block each, four whole vectors of V a run.
template <class V, class S>
inline void copy_blocks_128_with(S* to, int64_t to_pitch, const S* from, int64_t from_pitch, int64_t m) {
  constexpr int64_t step = simd::lanes_of<V>;  // scalars per vector
  for (int64_t j = 0; j < m; ++j, to += 2 * to_pitch, from += 2 * from_pitch) {
    const V a = simd::load<V>(from), b = simd::load<V>(from + step);
    const V c = simd::load<V>(from + 2 * step), d = simd::load<V>(from + 3 * step);
    simd::store(to, a);
    simd::store(to + step, b);
    simd::store(to + 2 * step, c);
    simd::store(to + 3 * step, d);
  }
}

// The same for m runs of n contiguous elements when a run is one 128-byte
// block, in the 256-bit builds: the depth passes' groups of adjacent
// columns (eight complex doubles or sixteen complex floats a run, one run
// per depth element), where the general run copy's loop and tail tests
// cost several times the moves. Answers whether it took the copy.
template <class S>
inline bool copy_blocks_128(S* to, int64_t to_pitch, const S* from, int64_t from_pitch, int64_t m, int64_t n) {
#if NXR_BUILD_VECTOR_BITS == 256
  if (n * 2 * int64_t(sizeof(S)) != 128) return false;
  if constexpr (sizeof(S) == sizeof(double))
    copy_blocks_128_with<simd::native_f64>(to, to_pitch, from, from_pitch, m);
  else
    copy_blocks_128_with<simd::native_f32>(to, to_pitch, from, from_pitch, m);
  return true;
#else
  (void)to, (void)to_pitch, (void)from, (void)from_pitch, (void)m, (void)n;
  return false;
#endif
}

// work[j * ld + i] = source[i * stride + j * dist]
template <class S>
inline void gather(int64_t n, int64_t m, S* work, int64_t ld, const S* source, int64_t stride,
                   int64_t dist) {
  if (n <= 0 || m <= 0) return;
  if (m == 1) {
    copy_strided(work, 1, source, stride, n);
  } else if (dist == 1) {
    // Adjacent sequences: user row i holds element i of all m sequences.
    transpose_copy<strided_side::source>(n, m, source, stride, work, ld);
  } else if (!(stride == 1 && copy_blocks_128(work, ld, source, dist, m, n))) {
    for (int64_t j = 0; j < m; ++j) copy_strided(work + 2 * j * ld, 1, source + 2 * j * dist, stride, n);
  }
}

// destination[i * stride + j * dist] = work[j * ld + i]
template <class S>
inline void scatter(int64_t n, int64_t m, const S* work, int64_t ld, S* destination,
                    int64_t stride, int64_t dist) {
  if (n <= 0 || m <= 0) return;
  if (m == 1) {
    copy_strided(destination, stride, work, 1, n);
  } else if (dist == 1) {
    transpose_copy<strided_side::destination>(m, n, work, ld, destination, stride);
  } else if (!(stride == 1 && copy_blocks_128(destination, dist, work, ld, m, n))) {
    for (int64_t j = 0; j < m; ++j)
      copy_strided(destination + 2 * j * dist, stride, work + 2 * j * ld, 1, n);
  }
}

// Panel of `width` adjacent sequences: panel[k * n + i] = strided[i * stride + k].
template <int64_t width, class S>
inline void panel_forward(const void* strided, const int64_t* stride, const int64_t* n, void* panel) {
  const int64_t count = *n;
  if (count <= 0) return;
  transpose_copy<strided_side::source>(count, width, static_cast<const S*>(strided), *stride,
                                        static_cast<S*>(panel), count);
}

// strided[i * stride + k] = panel[k * n + i]
template <int64_t width, class S>
inline void panel_back(void* strided, const int64_t* stride, const int64_t* n, const void* panel) {
  const int64_t count = *n;
  if (count <= 0) return;
  transpose_copy<strided_side::destination>(width, count, static_cast<const S*>(panel), count,
                                             static_cast<S*>(strided), *stride);
}

}  // namespace layout
}  // namespace NXR_BUILD_NS

#endif
