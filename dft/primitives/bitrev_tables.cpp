// Swap-pair and blocked bit-reversal tables of the power-of-two FFTs. The
// swap-pair form lets an in-place permutation touch each exchanged pair once
// and skip the elements that map to themselves; its values are byte offsets
// of 4-byte elements so that the reader adds them to a base pointer as is.
// The blocked form serves the large FFT, which permutes a grid of blocks
// (first part) and the elements inside one block (second part).
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

namespace NXR_BUILD_NS {
namespace {

// Next value of a reversed counter of `bits` bits: clear set bits from the
// top down, then set the first clear one (reverse-carry increment).
inline int64_t next_reversed(int64_t reversed, int bits) {
  int64_t bit = bits > 0 ? int64_t{1} << (bits - 1) : 0;
  while (bit > 0 && bit <= reversed) {
    reversed -= bit;
    bit >>= 1;
  }
  return reversed + bit;
}

inline uint8_t* next_64_byte_boundary(int32_t* after_last) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(after_last);
  return reinterpret_cast<uint8_t*>((address + 63) & ~uintptr_t{63});
}

// The swap-pair table of 2^bits elements. Exchanged pairs come first in
// increasing k; the self-reversed indices fill the tail from the top down,
// which is exactly the room the pairs leave, so both fit in 2^bits entries
// with one 0 between them and one after.
int32_t* write_swap_pairs(int bits, int32_t* table) {
  const int64_t count = int64_t{1} << bits;
  int64_t pair_position = 0;
  int64_t self_position = count - 1;
  int64_t reversed = 0;
  for (int64_t k = 1; k < count; ++k) {
    reversed = next_reversed(reversed, bits);
    if (k < reversed) {
      table[pair_position++] = static_cast<int32_t>(4 * k);
      table[pair_position++] = static_cast<int32_t>(4 * reversed);
    } else if (k == reversed) {
      table[self_position--] = static_cast<int32_t>(4 * k);
    }
  }
  table[pair_position] = 0;
  table[count] = 0;
  return table + count + 1;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

NXR_EXPORT uint8_t* NXR_DFT(kvqs_initTabBitRev)(int order, int32_t* table);
NXR_EXPORT uint8_t* NXR_DFT(kvqs_initTabBitRevLarge)(int order, int block_order, int32_t* table);

uint8_t* NXR_DFT(kvqs_initTabBitRev)(int order, int32_t* table) {
  if (order < 2) return reinterpret_cast<uint8_t*>(table);
  return next_64_byte_boundary(write_swap_pairs(order - 2, table));
}

uint8_t* NXR_DFT(kvqs_initTabBitRevLarge)(int order, int block_order, int32_t* table) {
  // A block order of 0 or a grid smaller than one block has no table the
  // caller could have sized; write nothing rather than run off its memory.
  if (block_order < 1 || order < 2 * block_order) return reinterpret_cast<uint8_t*>(table);
  const int bits = order - 2 * block_order;
  const int64_t count = int64_t{1} << bits;
  int64_t reversed = 0;
  table[0] = 0;
  for (int64_t i = 1; i < count; ++i) {
    reversed = next_reversed(reversed, bits);
    table[i] = static_cast<int32_t>(reversed << block_order);
  }
  return NXR_DFT(kvqs_initTabBitRev)(2 * block_order, table + count);
}

}  // extern "C"
