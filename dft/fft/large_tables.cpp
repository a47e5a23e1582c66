// Sizes and tables of a large-FFT spec: the bit-reversal table of the blocked
// reversal, the leaf rows' core twiddle table and one column twiddle table
// per level, deepest first. Column twiddles are stored per column block and
// per stage in exactly the order and lane layout the column stages read
// them, so a column pass streams its table forward and computes nothing;
// every value is a copy of a base-table entry, so all tables of a spec
// agree bit for bit on every angle.
#include <algorithm>
#include <cstring>

#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"
#include "dft/fft/large_lanes.h"
#include "dft/fft/sine_folding.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

inline int64_t round_down64(int64_t bytes) { return bytes & ~int64_t{63}; }
inline int64_t round_up64(int64_t bytes) { return (bytes + 63) & ~int64_t{63}; }

inline uint32_t reverse_bits(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1u) << (bits - 1 - b);
  return result;
}

// Swap-pair table of order n: pairs (4a, 4 rev(a)) with rev(a) > a, a zero,
// the self-reversed 4a largest first, a final zero (2^(n-2) + 1 entries).
int32_t* write_swap_pairs(int order, int32_t* table) {
  const int bits = order - 2;
  const uint32_t count = 1u << bits;
  int32_t* entry = table;
  for (uint32_t a = 1; a < count; ++a) {
    const uint32_t b = reverse_bits(a, bits);
    if (b > a) {
      *entry++ = static_cast<int32_t>(4 * a);
      *entry++ = static_cast<int32_t>(4 * b);
    }
  }
  *entry++ = 0;
  for (uint32_t a = count - 1; a >= 1; --a)
    if (reverse_bits(a, bits) == a) *entry++ = static_cast<int32_t>(4 * a);
  *entry++ = 0;
  return entry;
}

// Tile starts 2^t rev(j) for every tile j, then the swap-pair table that
// reverses one gathered 2^t x 2^t tile.
unsigned char* write_tiled_bitrev(int order, int tile_order, unsigned char* destination) {
  int32_t* table = reinterpret_cast<int32_t*>(destination);
  const int tile_bits = order - 2 * tile_order;
  for (uint32_t j = 0; j < (1u << tile_bits); ++j)
    *table++ = static_cast<int32_t>(reverse_bits(j, tile_bits) << tile_order);
  return fft::align64(write_swap_pairs(2 * tile_order, table));
}

// Index form for the whole-array tile kernels: entry k = 2 rev(k) over
// n - 2 bits, then a zero.
unsigned char* write_index_bitrev(int order, unsigned char* destination) {
  int32_t* table = reinterpret_cast<int32_t*>(destination);
  const int bits = order - 2;
  for (uint32_t k = 0; k < (1u << bits); ++k) *table++ = static_cast<int32_t>(2 * reverse_bits(k, bits));
  *table++ = 0;
  return fft::align64(table);
}

template <class T>
struct column_table_writer {
  fft::FoldedSine<T> sine;
  int base_order;

  // Twiddles of one level (2^c rows of 2^m values): block after block, stage
  // after stage, runs of lanes within a stage.
  void write(int block_order, int level_order, int block_width, T* out) const {
    constexpr int lanes = group_lanes<T>;
    int radices[8];
    const int stages = column_plan(block_order, radices);
    const int row_order = level_order - block_order;
    const int64_t row_length = int64_t{1} << row_order;
    const int64_t modulus = int64_t{1} << base_order;
    for (int64_t g = 0; g < row_length; g += block_width) {
      int64_t butterflies = block_width;
      int length_order = row_order;
      for (int s = 0; s < stages; ++s) {
        const int radix = radices[s];
        length_order += radix == 4 ? 2 : 3;
        // Angle index i K 2^a / Lambda, reduced modulo 2^a.
        const int shift = base_order - length_order;
        const bool last = s == stages - 1;
        const int64_t stored = last ? butterflies / 2 : butterflies;
        const int slots = last ? 2 : radix - 1;
        for (int64_t run = 0; run < stored; run += lanes)
          for (int i = 1; i <= slots; ++i) {
            for (int lane = 0; lane < lanes; ++lane)
              *out++ = sine.cosine(angle(g, run + lane, block_width, row_order, i, shift, modulus));
            for (int lane = 0; lane < lanes; ++lane)
              *out++ = sine.minus_sine(angle(g, run + lane, block_width, row_order, i, shift, modulus));
          }
        butterflies *= radix;
      }
    }
  }

  static int64_t angle(int64_t g, int64_t butterfly, int block_width, int row_order, int i, int shift,
                       int64_t modulus) {
    const int64_t column = g + butterfly % block_width + (butterfly / block_width << row_order);
    return ((i * column) << shift) & (modulus - 1);
  }
};

template <class T>
struct level_builder {
  unsigned char* spec;
  const T* base;
  int base_order;
  const geometry& g;
  int32_t work_bytes = 0;

  static constexpr int64_t complex_bytes = 2 * sizeof(T);

  unsigned char* build(int order, int depth, unsigned char* next) {
    const int block_order = g.block_order[order];
    const int row_order = order - block_order;
    if (row_order <= g.leaf_limit) {
      std::memcpy(spec + spec_core_table, &next, sizeof next);
      next = static_cast<unsigned char*>(core_table(row_order, next));
      work_bytes = static_cast<int32_t>(complex_bytes << row_order);
    } else {
      next = build(row_order, depth + 1, next);
    }
    std::memcpy(spec + spec_column_tables + 8 * depth, &next, sizeof next);
    const int block_width = 1 << (g.buffer_order[order] - block_order);
    column_table_writer<T>{fft::folded(base, base_order), base_order}.write(
        block_order, order, block_width, reinterpret_cast<T*>(next));
    work_bytes = std::max<int32_t>(work_bytes, static_cast<int32_t>(complex_bytes << g.buffer_order[order]));
    return next + (complex_bytes << (order - 1));
  }

  void* core_table(int order, unsigned char* destination) const {
    return fft::radix4_core_table(order, base, base_order, destination);
  }
};

template <class T>
unsigned char* build_tables(unsigned char* spec, int order, const T* base, int base_order,
                            unsigned char* destination, const geometry& g) {
  const bool tiled = order >= g.tiling_threshold;
  unsigned char* next =
      tiled ? write_tiled_bitrev(order, g.tile_order, destination) : write_index_bitrev(order, destination);
  level_builder<T> levels{spec, base, base_order, g};
  unsigned char* end = levels.build(order, 0, next);
  int32_t work = levels.work_bytes;
  // The blocked reversal moves two tiles through the work buffer.
  if (tiled) work = std::max<int32_t>(work, static_cast<int32_t>(2 * (2 * sizeof(T)) << (2 * g.tile_order)));
  std::memcpy(spec + (sizeof(T) == 4 ? spec_work_bytes_32f : spec_work_bytes_64f), &work, sizeof work);
  return end;
}

// Bytes of the level of order L and its sublevels; the work bytes they need.
void level_sizes(bool single, int order, const geometry& g, int64_t& table, int64_t& work) {
  const int64_t complex_bytes = single ? 8 : 16;
  const int row_order = order - g.block_order[order];
  if (row_order <= g.leaf_limit) {
    // The leaf core table with room for its 64-byte alignment.
    table = round_down64((complex_bytes << row_order) + (single ? 71 : 79));
    work = round_down64((complex_bytes << row_order) + 63);
  } else {
    level_sizes(single, row_order, g, table, work);
  }
  table += complex_bytes << (order - 1);
  work = std::max(work, complex_bytes << g.buffer_order[order]);
}

}  // namespace

void large_sizes(bool single, int order, const geometry& g, int32_t* table_bytes, int32_t* work_bytes) {
  int64_t table = 0, work = 0;
  level_sizes(single, order, g, table, work);
  if (order >= g.tiling_threshold) {
    const int64_t complex_bytes = single ? 8 : 16;
    const int64_t swap_pair_bytes = 4 * ((int64_t{1} << (2 * g.tile_order - 2)) + 1);
    table += 4 * (int64_t{1} << (order - 2 * g.tile_order)) + round_up64(swap_pair_bytes);
    work = std::max(work, 2 * complex_bytes << (2 * g.tile_order));
  } else {
    table += round_down64((int64_t{1} << order) + 67);
  }
  *table_bytes = static_cast<int32_t>(table);
  *work_bytes = static_cast<int32_t>(work);
}

unsigned char* build_large_tables(bool single, unsigned char* spec, int order, const void* base, int base_order,
                                  unsigned char* destination, const geometry& g) {
  if (single) return build_tables(spec, order, static_cast<const float*>(base), base_order, destination, g);
  return build_tables(spec, order, static_cast<const double*>(base), base_order, destination, g);
}

}  // namespace large
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::large;

extern "C" {

void NXR_DFT(kvqs_getSizesTwd_Large_32f)(int order, int32_t* table_bytes, int32_t* init_bytes,
                                         int32_t* work_bytes) {
  large_sizes(true, order, default_geometry(true), table_bytes, work_bytes);
  *init_bytes = 0;
}
void NXR_DFT(kvqs_getSizeTwd_Large_64f)(int order, int32_t* table_bytes, int32_t* init_bytes,
                                        int32_t* work_bytes) {
  large_sizes(false, order, default_geometry(false), table_bytes, work_bytes);
  *init_bytes = 0;
}
unsigned char* NXR_DFT(kvqs_initTabTwd_Large_32f)(unsigned char* spec, int order, const float* base, int base_order,
                                                  unsigned char* destination, unsigned char*) {
  return build_large_tables(true, spec, order, base, base_order, destination, default_geometry(true));
}
unsigned char* NXR_DFT(kvqs_initTabTwd_Large_64f)(unsigned char* spec, int order, const double* base,
                                                  int base_order, unsigned char* destination, unsigned char*) {
  return build_large_tables(false, spec, order, base, base_order, destination, default_geometry(false));
}

}  // extern "C"
