// In-place transposition of a square matrix of complex values by tiles of
// one 64-byte line per tile row (4 x 4 double, 8 x 8 single complex), for
// the square backends of the many-core build. A tile pair across the
// diagonal (a single tile pair: each of its four pairs of 4 x 4 blocks) is
// loaded whole into registers, each side transposed there, and stored into
// the other's place, so a pair is exchanged with one read and one write of
// each byte; a diagonal tile is transposed in place.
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
  static constexpr int64_t side = 4;
};
template <>
struct tile_traits<float> {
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

// Tiles are moved through 256-bit halves. Zen 4 runs a 512-bit block
// shuffle as two dependent 256-bit passes, so the eight of a double tile's
// 4 x 4 transpose in 512-bit registers cost about twice the tile's loads
// and stores; as 2 x 2 blocks of 256-bit rows a double tile takes one
// half-exchange per output row. A single tile is four 4 x 4 blocks of
// 64-bit pairs, each gathered by half-loads into the transposed rows'
// halves and finished by one unpack within halves per row: no lane-
// crossing shuffle at all, which halved the time of the 512-bit form.
template <class Real>
struct tile_moves;

// Every move is written out and always inlined: with the tile in an array
// of vectors the compiler kept it on the stack, and each store then
// waited for the reload of what had just been written.
template <>
struct tile_moves<double> {
  using V = simd::f64x4;
  // Rows 2k and 2k + 1, complex columns 2h and 2h + 1 of the tile at x:
  // the halves k of the transposed rows 2h and 2h + 1.
  [[gnu::always_inline]] static void quarter(const double* x, int64_t ld, int64_t k, int64_t h, V& even,
                                             V& odd) {
    V pair[2] = {simd::load<V>(x + 2 * (2 * k) * ld + 4 * h), simd::load<V>(x + 2 * (2 * k + 1) * ld + 4 * h)};
    simd::transpose_complex(pair);
    even = pair[0];
    odd = pair[1];
  }
  [[gnu::always_inline]] static void store_rows(double* x, int64_t ld, V r00, V r01, V r10, V r11, V r20, V r21,
                                                V r30, V r31) {
    simd::store(x, r00);
    simd::store(x + 4, r01);
    simd::store(x + 2 * ld, r10);
    simd::store(x + 2 * ld + 4, r11);
    simd::store(x + 4 * ld, r20);
    simd::store(x + 4 * ld + 4, r21);
    simd::store(x + 6 * ld, r30);
    simd::store(x + 6 * ld + 4, r31);
  }
  // The tile below the diagonal is read first, its loads then having the
  // longest time to arrive, except at rows a multiple of 4 KiB apart: there
  // its lines share their page offsets with those of the tile just stored
  // above it, and that form measured slower than the tile above read first
  // (the compiler schedules the loads of the two forms differently).
  template <bool page_strided>
  [[gnu::always_inline]] static void exchange_one(double* x, double* y, int64_t ld) {
    V a00, a10, a01, a11, a20, a30, a21, a31;
    if constexpr (page_strided) {
      quarter(x, ld, 0, 0, a00, a10);
      quarter(x, ld, 0, 1, a20, a30);
      quarter(x, ld, 1, 0, a01, a11);
      quarter(x, ld, 1, 1, a21, a31);
      if (x != y) {
        V b00, b10, b01, b11, b20, b30, b21, b31;
        quarter(y, ld, 0, 0, b00, b10);
        quarter(y, ld, 0, 1, b20, b30);
        quarter(y, ld, 1, 0, b01, b11);
        quarter(y, ld, 1, 1, b21, b31);
        store_rows(y, ld, a00, a01, a10, a11, a20, a21, a30, a31);
        store_rows(x, ld, b00, b01, b10, b11, b20, b21, b30, b31);
        return;
      }
    } else {
      V b00, b10, b01, b11, b20, b30, b21, b31;
      if (x != y) {
        quarter(y, ld, 0, 0, b00, b10);
        quarter(y, ld, 0, 1, b20, b30);
        quarter(y, ld, 1, 0, b01, b11);
        quarter(y, ld, 1, 1, b21, b31);
      }
      quarter(x, ld, 0, 0, a00, a10);
      quarter(x, ld, 0, 1, a20, a30);
      quarter(x, ld, 1, 0, a01, a11);
      quarter(x, ld, 1, 1, a21, a31);
      if (x != y) {
        store_rows(y, ld, a00, a01, a10, a11, a20, a21, a30, a31);
        store_rows(x, ld, b00, b01, b10, b11, b20, b21, b30, b31);
        return;
      }
    }
    store_rows(x, ld, a00, a01, a10, a11, a20, a21, a30, a31);
  }
};

template <>
struct tile_moves<float> {
  using V = simd::f64x4;
  // The 4 x 4 block of complex floats at p (moved as 64-bit pairs, ld in
  // values) as the rows of its transpose.
  [[gnu::always_inline]] static void load_transposed(const double* p, int64_t ld, V& r0, V& r1, V& r2, V& r3) {
    const V t0 = simd::load_halves(p, p + 2 * ld), t1 = simd::load_halves(p + ld, p + 3 * ld);
    const V t2 = simd::load_halves(p + 2, p + 2 * ld + 2), t3 = simd::load_halves(p + ld + 2, p + 3 * ld + 2);
    r0 = simd::first_of_pairs(t0, t1);
    r1 = simd::second_of_pairs(t0, t1);
    r2 = simd::first_of_pairs(t2, t3);
    r3 = simd::second_of_pairs(t2, t3);
  }
  [[gnu::always_inline]] static void store_rows(double* p, int64_t ld, V r0, V r1, V r2, V r3) {
    simd::store(p, r0);
    simd::store(p + ld, r1);
    simd::store(p + 2 * ld, r2);
    simd::store(p + 3 * ld, r3);
  }
  // Block p becomes the transpose of block q and q that of p; p == q is
  // transposed in place.
  [[gnu::always_inline]] static void swap_blocks(double* p, double* q, int64_t ld) {
    V a0, a1, a2, a3;
    load_transposed(p, ld, a0, a1, a2, a3);
    if (p != q) {
      V b0, b1, b2, b3;
      load_transposed(q, ld, b0, b1, b2, b3);
      store_rows(q, ld, a0, a1, a2, a3);
      store_rows(p, ld, b0, b1, b2, b3);
      return;
    }
    store_rows(p, ld, a0, a1, a2, a3);
  }
  // A tile of whole 64-byte lines in 512-bit registers. A tile's rows 4 KiB
  // apart (or a multiple) share one set of an eight-way first-level cache
  // and fill it; the half-line moves come back to each line four times and
  // were there slower than whole lines through the 512-bit shuffles.
  [[gnu::always_inline]] static void exchange_lines(float* x, float* y, int64_t ld) {
    using W = simd::f32x16;
    W a[8], b[8];
    for (int64_t r = 0; r < 8; ++r) a[r] = simd::load<W>(x + 2 * r * ld);
    simd::transpose_complex(a);
    if (x == y) {
      for (int64_t r = 0; r < 8; ++r) simd::store(x + 2 * r * ld, a[r]);
      return;
    }
    for (int64_t r = 0; r < 8; ++r) b[r] = simd::load<W>(y + 2 * r * ld);
    simd::transpose_complex(b);
    for (int64_t r = 0; r < 8; ++r) simd::store(y + 2 * r * ld, a[r]);
    for (int64_t r = 0; r < 8; ++r) simd::store(x + 2 * r * ld, b[r]);
  }
  // Tile x = [[A B] [C D]] takes the transpose of y = [[E F] [G H]],
  // [[E' G'] [F' H']], and y that of x: the blocks pair as (A, E), (B, G),
  // (C, F), (D, H); on the diagonal B and C pair with each other.
  template <bool page_strided>
  [[gnu::always_inline]] static void exchange_one(float* xf, float* yf, int64_t ld) {
    if constexpr (page_strided) {
      exchange_lines(xf, yf, ld);
      return;
    }
    double* x = reinterpret_cast<double*>(xf);
    double* y = reinterpret_cast<double*>(yf);
    const int64_t right = 4, down = 4 * ld;
    swap_blocks(x, y, ld);
    swap_blocks(x + right, y + down, ld);
    if (x != y) swap_blocks(x + down, y + right, ld);
    swap_blocks(x + down + right, y + down + right, ld);
  }
};

template <class Real, bool prefetch, bool page_strided>
inline void exchange_run(Real* right, Real* down, int64_t ld, int64_t count) {
  constexpr int64_t q = tile_traits<Real>::side;
  if constexpr (prefetch) {
    for (int64_t j = 0; j < count; ++j) prefetch_tile(right + 2 * q * j, ld);
    for (int64_t j = 0; j < count && j < 3; ++j) prefetch_tile(down + 2 * q * j * ld, ld);
  }
  for (int64_t j = 0; j < count; ++j) {
    if constexpr (prefetch) {
      if (j + 3 < count) prefetch_tile(down + 2 * q * (j + 3) * ld, ld);
    }
    tile_moves<Real>::template exchange_one<page_strided>(right + 2 * q * j, down + 2 * q * j * ld, ld);
  }
}

// Exchanges, for j < count, tile x_j (j tiles to the right of `right`)
// with tile y_j (j tiles below `down`), each transposed; x_j == y_j is
// transposed in place. ld is the row stride in complex values. Nothing
// beyond element alignment is assumed. Rows a multiple of 4 KiB apart take
// moves of their own (tile_moves).
template <class Real, bool prefetch>
inline void exchange(Real* right, Real* down, int64_t ld, int64_t count) {
  if ((ld * int64_t(2 * sizeof(Real))) % 4096 == 0)
    exchange_run<Real, prefetch, true>(right, down, ld, count);
  else
    exchange_run<Real, prefetch, false>(right, down, ld, count);
}

// Two runs of double tile pairs (as exchange), rows a multiple of 4 KiB
// apart, taken pair by pair in turn. The tiles below the diagonal of one
// run all share their page offsets, and a run alone loads each of them just
// after storing the one before; alternating with a run of another column
// put a tile of other offsets between them: 10-40 % off the transposition
// of 256 x 256 to 1024 x 1024 double. The runs share no tile.
template <bool prefetch>
inline void exchange_two_runs(double* right0, double* down0, int64_t count0, double* right1, double* down1,
                              int64_t count1, int64_t ld) {
  constexpr int64_t q = tile_traits<double>::side;
  if constexpr (prefetch) {
    for (int64_t j = 0; j < count0; ++j) prefetch_tile(right0 + 2 * q * j, ld);
    for (int64_t j = 0; j < count1; ++j) prefetch_tile(right1 + 2 * q * j, ld);
    for (int64_t j = 0; j < count0 && j < 3; ++j) prefetch_tile(down0 + 2 * q * j * ld, ld);
    for (int64_t j = 0; j < count1 && j < 3; ++j) prefetch_tile(down1 + 2 * q * j * ld, ld);
  }
  const int64_t count = count0 > count1 ? count0 : count1;
  for (int64_t j = 0; j < count; ++j) {
    if constexpr (prefetch) {
      if (j + 3 < count0) prefetch_tile(down0 + 2 * q * (j + 3) * ld, ld);
      if (j + 3 < count1) prefetch_tile(down1 + 2 * q * (j + 3) * ld, ld);
    }
    if (j < count0) tile_moves<double>::exchange_one<true>(right0 + 2 * q * j, down0 + 2 * q * j * ld, ld);
    if (j < count1) tile_moves<double>::exchange_one<true>(right1 + 2 * q * j, down1 + 2 * q * j * ld, ld);
  }
}

// Thread ithr's share of the transposition of a matrix of `tiles` x
// `tiles` tiles, for a team of nthr, in the rows of for_each_row_run.
// Double rows a multiple of 4 KiB apart take the thread's runs two at a
// time (exchange_two_runs); single tiles measured slower that way.
template <class Real, bool prefetch>
inline void transpose_rows(Real* data, int64_t ld, int64_t tiles, int ithr, int nthr) {
  constexpr int64_t q = tile_traits<Real>::side;
  auto tile = [&](int64_t r, int64_t c) { return data + 2 * q * (r * ld + c); };
  if constexpr (sizeof(Real) == 8) {
    if ((ld * int64_t(2 * sizeof(Real))) % 4096 == 0) {
      Real* held_right = nullptr;
      Real* held_down = nullptr;
      int64_t held = 0;
      for_each_row_run(tiles, ithr, nthr, [&](int64_t f, int64_t c, int64_t count) {
        if (count <= 0) return;
        if (held == 0) {
          held_right = tile(f, c);
          held_down = tile(c, f);
          held = count;
          return;
        }
        exchange_two_runs<prefetch>(held_right, held_down, held, tile(f, c), tile(c, f), count, ld);
        held = 0;
      });
      if (held > 0) exchange<Real, prefetch>(held_right, held_down, ld, held);
      return;
    }
  }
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
