// Bit-reversal permutations of complex-double arrays for the wide-vector
// large FFT, driven by the swap-pair table of the same order. One table
// entry stands for a group of four elements: with H = N/2 and i even below
// H, elements i, i + 1, H + i, H + i + 1 belong to rev(i), rev(i) + H,
// rev(i) + 1, rev(i) + H + 1. Elements move as two 64-bit words, never
// through floating-point registers, so any bytes come through unchanged.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

namespace NXR_BUILD_NS {
namespace {

struct element {
  uint64_t low, high;
};

inline void swap(element* data, int64_t a, int64_t b) {
  const element t = data[a];
  data[a] = data[b];
  data[b] = t;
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
    dst[0] = src[0];
    dst[n - 1] = src[n - 1];
    if (n > 2) {
      dst[2] = src[1];
      dst[1] = src[2];
    }
    return;
  }
  const int64_t h = n / 2;
  int64_t i = table[0] >> 1, j = table[1] >> 1;
  while (i > 0) {
    dst[j] = src[i];
    dst[j + 1] = src[h + i];
    dst[i] = src[j];
    dst[i + 1] = src[h + j];
    dst[h + j] = src[i + 1];
    dst[h + j + 1] = src[h + i + 1];
    dst[h + i] = src[j + 1];
    dst[h + i + 1] = src[h + j + 1];
    table += 2;
    i = table[0] >> 1;
    j = table[1] >> 1;
  }
  do {
    dst[i] = src[i];
    dst[i + 1] = src[h + i];
    dst[h + i] = src[i + 1];
    dst[h + i + 1] = src[h + i + 1];
    ++table;
    i = table[0] >> 1;
  } while (i > 0);
}

}  // extern "C"
