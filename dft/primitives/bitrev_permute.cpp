// Bit-reversal permutations of complex-double arrays for the wide-vector
// large FFT, driven by the swap-pair table of the same order. One table
// entry stands for a group of four elements: with H = N/2 and i even below
// H, elements i, i + 1, H + i, H + i + 1 belong to rev(i), rev(i) + H,
// rev(i) + 1, rev(i) + H + 1. Elements move as two 64-bit words, never
// through floating-point registers, so any bytes come through unchanged.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/element_access.h"

namespace NXR_BUILD_NS {
namespace {

struct element {
  uint64_t low, high;
};

inline void swap(element* data, int64_t a, int64_t b) {
  const element t = read_element(data + a);
  write_element(data + a, read_element(data + b));
  write_element(data + b, t);
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

// Table entries are byte offsets of 4-byte elements; halved they index the
// element groups.
NXR_EXPORT void NXR_DFT(kvqs_BitRev1_16)(void* array, int32_t n, const int32_t* table) {
  if (n < 4) return;
  auto* data = static_cast<element*>(array);
  const int64_t h = n / 2;
  int64_t i = table[0] >> 1, j = table[1] >> 1;
  while (i > 0) {
    swap(data, i, j);
    swap(data, i + 1, h + j);
    swap(data, h + i, j + 1);
    swap(data, h + i + 1, h + j + 1);
    table += 2;
    i = table[0] >> 1;
    j = table[1] >> 1;
  }
  // The 0 that ended the pairs stands for group 0; it and every
  // self-reversed group exchange only their two middle elements.
  do {
    swap(data, i + 1, h + i);
    ++table;
    i = table[0] >> 1;
  } while (i > 0);
}

NXR_EXPORT void NXR_DFT(kvqs_BitRev2_16)(const void* source, void* destination, int32_t n, const int32_t* table) {
  const auto* src = static_cast<const element*>(source);
  auto* dst = static_cast<element*>(destination);
  if (n < 8) {
    write_element(dst, read_element(src));
    write_element(dst + n - 1, read_element(src + n - 1));
    if (n > 2) {
      write_element(dst + 2, read_element(src + 1));
      write_element(dst + 1, read_element(src + 2));
    }
    return;
  }
  const int64_t h = n / 2;
  int64_t i = table[0] >> 1, j = table[1] >> 1;
  while (i > 0) {
    write_element(dst + j, read_element(src + i));
    write_element(dst + j + 1, read_element(src + h + i));
    write_element(dst + i, read_element(src + j));
    write_element(dst + i + 1, read_element(src + h + j));
    write_element(dst + h + j, read_element(src + i + 1));
    write_element(dst + h + j + 1, read_element(src + h + i + 1));
    write_element(dst + h + i, read_element(src + j + 1));
    write_element(dst + h + i + 1, read_element(src + h + j + 1));
    table += 2;
    i = table[0] >> 1;
    j = table[1] >> 1;
  }
  do {
    write_element(dst + i, read_element(src + i));
    write_element(dst + i + 1, read_element(src + h + i));
    write_element(dst + h + i, read_element(src + i + 1));
    write_element(dst + h + i + 1, read_element(src + h + i + 1));
    ++table;
    i = table[0] >> 1;
  } while (i > 0);
}

}  // extern "C"
