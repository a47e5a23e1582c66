// Zero-fill and fill-with-a-value entries of the primitive layer. Each
// checks its arguments and hands the whole block, as a 64-bit byte count,
// to the fill work of its element width: cached stores up to 2 MiB,
// non-temporal stores for a larger block that exceeds the largest cache.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/fill_kernels.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

struct pair16 { int16_t re, im; };

template <class Element>
int fill_entry(const Element& value, void* dst, int32_t len) {
  if (dst == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  const int64_t bytes = int64_t{len} * static_cast<int64_t>(sizeof(Element));
  if constexpr (sizeof(Element) == 16) {
    fill::sixteen(reinterpret_cast<const uint8_t*>(&value), static_cast<uint8_t*>(dst), len);
  } else {
    fill::large(static_cast<uint8_t*>(dst), bytes, fill::make_pattern(value));
  }
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

// Zero of any element type is a fill of its bytes with zero.
#define NXR_TYPED_ZERO(suffix, type, bytes)                                         \
  int NXR_DFT(kvqsZero_##suffix)(type * dst, int32_t len) {                        \
    if (dst == nullptr) return kvq_null_pointer;                                    \
    if (len <= 0) return kvq_size_error;                                            \
    fill::large(reinterpret_cast<uint8_t*>(dst), int64_t{len} * (bytes), fill::make_pattern(uint8_t{0})); \
    return kvq_ok;                                                                  \
  }
NXR_TYPED_ZERO(8u, uint8_t, 1)
NXR_TYPED_ZERO(16s, int16_t, 2)
NXR_TYPED_ZERO(16sc, int16_t, 4)
NXR_TYPED_ZERO(32s, int32_t, 4)
NXR_TYPED_ZERO(32sc, int32_t, 8)
NXR_TYPED_ZERO(32f, float, 4)
NXR_TYPED_ZERO(32fc, float, 8)
NXR_TYPED_ZERO(64s, int64_t, 8)
NXR_TYPED_ZERO(64sc, int64_t, 16)
NXR_TYPED_ZERO(64f, double, 8)
NXR_TYPED_ZERO(64fc, double, 16)
#undef NXR_TYPED_ZERO

// Fills: the value's bit pattern, element by element; floats and doubles
// are filled by their bits, so every value (negative zero, NaN payloads)
// arrives unchanged.
#define NXR_TYPED_SET(suffix, value_type, pointer_type, element, make)                  \
  int NXR_DFT(kvqsSet_##suffix)(value_type value, pointer_type * dst, int32_t len) {   \
    const element pattern = make;                                                      \
    return fill_entry(pattern, dst, len);                                              \
  }
NXR_TYPED_SET(8u, uint8_t, uint8_t, uint8_t, value)
NXR_TYPED_SET(16s, int16_t, int16_t, int16_t, value)
NXR_TYPED_SET(16sc, nxr_kvq_16sc, int16_t, pair16, (pair16{value.re, value.im}))
NXR_TYPED_SET(32s, int32_t, int32_t, int32_t, value)
NXR_TYPED_SET(32f, float, float, float, value)
NXR_TYPED_SET(32sc, nxr_kvq_32sc, int32_t, nxr_kvq_32sc, value)
NXR_TYPED_SET(32fc, nxr_kvq_32fc, float, nxr_kvq_32fc, value)
NXR_TYPED_SET(64s, int64_t, int64_t, int64_t, value)
NXR_TYPED_SET(64f, double, double, double, value)
NXR_TYPED_SET(64sc, nxr_kvq_64sc, int64_t, nxr_kvq_64sc, value)
NXR_TYPED_SET(64fc, nxr_kvq_64fc, double, nxr_kvq_64fc, value)
#undef NXR_TYPED_SET

}  // extern "C"
