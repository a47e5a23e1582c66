// Cache-blocked bit reversal of the avx512 builds, for the large FFT and
// the separate pass of single order 17.
//
// With s = 2^t, index a 2^(order-t) + m s + b reverses to rev_t(b)
// 2^(order-t) + rev(m) s + rev_t(a): tile m (s runs of s consecutive
// elements, 2^(order-t) apart) lands on tile rev(m), transposed with both
// axes reversed. Runs are read and written as whole 64-byte lines, so
// neither side pays for the scattered single elements of the swap-pair
// pass, and the transposition happens in registers: W runs of one tile
// column (W = elements per register) are loaded, transposed as a W x W
// square and stored as W destination rows.
#include <cstdint>
#include <cstring>

#include "common/simd.h"
#include "dft/fft/fft.h"
#include "dft/fft/wide_lanes.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace {

using simd::f32x16;
using simd::f64x8;

int reverse_small(int value, int bits) {
  int result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1) << (bits - 1 - b);
  return result;
}

std::int64_t reverse_index(std::int64_t value, int bits) {
  std::int64_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1) << (bits - 1 - b);
  return result;
}

// One register of W elements of Bytes bytes, with the square transposition
// of W such registers.
template <int Bytes>
struct Block;

template <>
struct Block<16> {
  static constexpr int width = 4;
  using V = f64x8;
  static V load(const unsigned char* p) { return _mm512_loadu_pd(p); }
  static void store(unsigned char* p, V v) { _mm512_storeu_pd(p, v); }
  static void transpose(V (&v)[width]) { simd::transpose_complex(v); }
};

template <>
struct Block<8> {
  static constexpr int width = 8;
  using V = f64x8;
  static V load(const unsigned char* p) { return _mm512_loadu_pd(p); }
  static void store(unsigned char* p, V v) { _mm512_storeu_pd(p, v); }
  static void transpose(V (&v)[width]) { wide::transpose_square(v); }
};

template <>
struct Block<4> {
  static constexpr int width = 16;
  using V = f32x16;
  static V load(const unsigned char* p) { return _mm512_loadu_ps(p); }
  static void store(unsigned char* p, V v) { _mm512_storeu_ps(p, v); }
  static void transpose(V (&v)[width]) { wide::transpose_square(v); }
};

// Tile sides: 16 complex doubles or 32 smaller elements per run, so that a
// run is two to four whole lines and a tile (4 to 8 KiB) stays in the first
// cache level together with its partner.
template <int Bytes>
inline constexpr int kTileBits = Bytes == 16 ? 4 : 5;

template <int Bytes>
class TileReversal {
 public:
  static constexpr int bits = kTileBits<Bytes>;
  static constexpr int side = 1 << bits;
  static constexpr int width = Block<Bytes>::width;
  static_assert(side % width == 0, "a tile side holds whole registers");

  explicit TileReversal(int order) : stride_(std::int64_t{Bytes} << (order - bits)) {
    for (int a = 0; a < side; ++a) small_[a] = reverse_small(a, bits);
  }

  // Reads tile `from` (runs `from_stride` bytes apart) and writes it
  // reversed and transposed at `to` (rows `to_stride` bytes apart).
  void gather(const unsigned char* from, std::int64_t from_stride, unsigned char* to,
              std::int64_t to_stride) const {
    using B = Block<Bytes>;
    for (int c = 0; c < side; c += width)
      for (int d = 0; d < side; d += width) {
        typename B::V v[width];
        #pragma GCC unroll 16
        for (int i = 0; i < width; ++i) v[i] = B::load(from + small_[c + i] * from_stride + d * Bytes);
        B::transpose(v);
        #pragma GCC unroll 16
        for (int j = 0; j < width; ++j) B::store(to + small_[d + j] * to_stride + c * Bytes, v[j]);
      }
  }

  void put(const unsigned char* buffer, unsigned char* to) const {
    for (int b = 0; b < side; ++b) std::memcpy(to + b * stride_, buffer + b * side * Bytes, side * Bytes);
  }

  std::int64_t stride() const { return stride_; }

  void prefetch(const unsigned char* from, std::int64_t from_stride) const {
    for (int a = 0; a < side; ++a)
      for (int line = 0; line < side * Bytes; line += 64)
        _mm_prefetch(reinterpret_cast<const char*>(from + a * from_stride + line), _MM_HINT_T0);
  }

 private:
  std::int64_t stride_;
  int small_[side];
};

// Arrays of 32 MiB and more visit the tiles in blocks of 16 x 16: tile
// m's low four bits pick neighbouring runs of one source page, its high
// four bits (the low bits of its partner) neighbouring rows of one
// destination page, so each page a block touches is used whole before the
// block moves on. In plain order every tile's rows land on pages of their
// own, far beyond what the translation buffers hold; blocked, the reversal
// of double orders 21 and 22 takes about a fifth less time. Smaller arrays
// keep the plain order, whose source runs the hardware prefetcher follows
// (blocked, double orders 17 and 18 were up to a sixth slower).
inline bool visits_blocks(int order, int middle_bits, int element_bytes) {
  return middle_bits >= 8 && (std::int64_t{element_bytes} << order) >= (std::int64_t{1} << 25);
}

template <bool Blocked>
std::int64_t tile_at(std::int64_t index, int middle_bits) {
  if constexpr (!Blocked) return index;
  return ((index >> 8) << 4) | (index & 15) | (((index >> 4) & 15) << (middle_bits - 4));
}

template <int Bytes, bool Blocked>
void reverse_tiles(const unsigned char* src, unsigned char* dst, int order) {
  using R = TileReversal<Bytes>;
  const R tiles(order);
  const int middle_bits = order - 2 * R::bits;
  const std::int64_t count = std::int64_t{1} << middle_bits;
  const std::int64_t run = std::int64_t{R::side} * Bytes;
  const std::int64_t stride = tiles.stride();
  // Tiles go through a buffer even out of place: storing the registers
  // straight into the destination rows measured slower (order 17 double).
  alignas(64) unsigned char first[R::side * R::side * Bytes];
  alignas(64) unsigned char second[R::side * R::side * Bytes];
  for (std::int64_t index = 0; index < count; ++index) {
    const std::int64_t m = tile_at<Blocked>(index, middle_bits);
    const std::int64_t partner = reverse_index(m, middle_bits);
    // The next tile's runs lie on other pages than this one's, where the
    // hardware prefetcher does not follow.
    if (index + 1 < count) tiles.prefetch(src + tile_at<Blocked>(index + 1, middle_bits) * run, stride);
    if (src != dst) {
      tiles.gather(src + m * run, stride, first, run);
      tiles.put(first, dst + partner * run);
    } else if (m < partner) {
      tiles.gather(dst + m * run, stride, first, run);
      tiles.gather(dst + partner * run, stride, second, run);
      tiles.put(first, dst + partner * run);
      tiles.put(second, dst + m * run);
    } else if (m == partner) {
      tiles.gather(dst + m * run, stride, first, run);
      tiles.put(first, dst + m * run);
    }
  }
}

template <int Bytes>
void reverse_tiles(const unsigned char* src, unsigned char* dst, int order) {
  if (visits_blocks(order, order - 2 * kTileBits<Bytes>, Bytes))
    reverse_tiles<Bytes, true>(src, dst, order);
  else
    reverse_tiles<Bytes, false>(src, dst, order);
}

}  // namespace

bool reverse_bits_blocked(const void* src, void* dst, int order, int element_bytes) {
  const auto* from = static_cast<const unsigned char*>(src);
  auto* to = static_cast<unsigned char*>(dst);
  switch (element_bytes) {
    case 16:
      if (order < 2 * kTileBits<16>) return false;
      reverse_tiles<16>(from, to, order);
      return true;
    case 8:
      if (order < 2 * kTileBits<8>) return false;
      reverse_tiles<8>(from, to, order);
      return true;
    case 4:
      if (order < 2 * kTileBits<4>) return false;
      reverse_tiles<4>(from, to, order);
      return true;
    default:
      return false;
  }
}

}  // namespace fft
}  // namespace NXR_BUILD_NS
