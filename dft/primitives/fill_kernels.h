// Byte-level fill and copy work shared by the fill, zero and copy entries
// of one build. Counts are 64-bit byte counts so that arrays of 2 GiB and
// more are filled whole, never wrapped; the exported kernels with their
// 32-bit lengths are thin doors onto these.
#ifndef NXR_DFT_PRIMITIVES_FILL_KERNELS_H
#define NXR_DFT_PRIMITIVES_FILL_KERNELS_H

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"

namespace NXR_BUILD_NS::fill {

struct element16 {
  uint8_t bytes[16];
};

// A 32-byte repetition of one element (1, 2, 4, 8 or 16 bytes wide).
struct pattern {
  alignas(32) uint8_t bytes[32];
  int element;
};

template <class Element>
pattern make_pattern(const Element& value) {
  static_assert(32 % sizeof(Element) == 0);
  pattern p;
  p.element = static_cast<int>(sizeof(Element));
  for (size_t i = 0; i < 32; i += sizeof(Element)) std::memcpy(p.bytes + i, &value, sizeof(Element));
  return p;
}

// Cached vector stores of the pattern over bytes at dst (the pattern's
// phase starts at dst).
void plain(uint8_t* dst, int64_t bytes, const pattern& p);

// Plain stores up to 2 MiB; above that, non-temporal stores when dst is
// aligned to the element and the block exceeds the largest cache.
void large(uint8_t* dst, int64_t bytes, const pattern& p);

// The 16-byte fill, streaming when the range exceeds 1 MiB and the cache
// the descriptors report.
void sixteen(const uint8_t* value, uint8_t* dst, int64_t count);

// Forward copy of non-overlapping ranges: vector moves below 32 KiB,
// string moves above.
void copy(const uint8_t* src, uint8_t* dst, int64_t bytes);
void copy_vector(const uint8_t* src, uint8_t* dst, int64_t bytes);
void copy_string(const uint8_t* src, uint8_t* dst, int64_t bytes);

}  // namespace NXR_BUILD_NS::fill

#endif
