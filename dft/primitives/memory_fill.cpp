// Zero-fill and fill-with-a-value of the primitive layer and their byte
// kernels. Blocks up to 2 MiB are written with ordinary vector stores; a
// larger block that does not fit the largest data cache is written with
// non-temporal stores so that it does not evict the data the caller is
// about to transform.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/primitives.h"
#include "service/machine.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

constexpr int64_t plain_limit = 2097152;  // 2 MiB

// Size of the largest data cache in bytes, or 0 when it is unknown; asked
// once, the answer does not change while the process runs.
int64_t largest_cache_bytes() {
  static const int64_t bytes = [] {
    const uint64_t size = nxr_serv_get_cache_size(0);
    return size == UINT64_MAX || size > INT64_MAX ? int64_t{0} : static_cast<int64_t>(size);
  }();
  return bytes;
}

bool worth_streaming(int64_t bytes) {
  if (bytes <= plain_limit) return false;
  const int64_t cache = largest_cache_bytes();
  return cache >= 1 && cache < bytes;
}

// Ordinary stores of a 16-byte pattern (the element pattern repeated) over
// [dst, dst + bytes); the pattern's phase is that of dst.
inline void store_pattern(uint8_t* dst, int64_t bytes, const uint8_t (&pattern)[32]) {
  int64_t done = 0;
  while (bytes - done >= 32) {
    std::memcpy(dst + done, pattern, 32);
    done += 32;
  }
  std::memcpy(dst + done, pattern, static_cast<size_t>(bytes - done));
}

// Non-temporal stores from the first 64-byte boundary, ordinary stores for
// the head and tail, then a store fence so that later loads see the data.
// The pattern must repeat with a period dividing 16 bytes and start at dst.
void stream_pattern(uint8_t* dst, int64_t bytes, const uint8_t (&pattern)[32], int period) {
  int64_t head = static_cast<int64_t>((64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63);
  // The head must be a whole number of elements so that the body keeps phase.
  head = (head / period) * period;
  if (head > bytes) head = bytes;
  store_pattern(dst, head, pattern);
  uint8_t* body = dst + head;
  const int64_t body_bytes = (bytes - head) & ~int64_t{63};
  if ((reinterpret_cast<uintptr_t>(body) & 15) == 0) {
    __m128i value;
    std::memcpy(&value, pattern, 16);
    for (int64_t i = 0; i < body_bytes; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(body + i), value);
    _mm_sfence();
  } else {
    store_pattern(body, body_bytes, pattern);
  }
  uint8_t tail_pattern[32];
  // The tail starts a whole number of 16-byte periods after the body.
  std::memcpy(tail_pattern, pattern, 32);
  store_pattern(body + body_bytes, bytes - head - body_bytes, tail_pattern);
}

template <class Element>
void make_pattern(const Element& value, uint8_t (&pattern)[32]) {
  static_assert(32 % sizeof(Element) == 0);
  for (size_t i = 0; i < 32; i += sizeof(Element)) std::memcpy(pattern + i, &value, sizeof(Element));
}

template <class Element>
void fill_plain(const Element& value, void* dst, int64_t count) {
  uint8_t pattern[32];
  make_pattern(value, pattern);
  store_pattern(static_cast<uint8_t*>(dst), count * static_cast<int64_t>(sizeof(Element)), pattern);
}

// Streams only when dst is aligned to the element, so that every 16-byte
// store holds whole elements in phase.
template <class Element>
void fill_large(const Element& value, void* dst, int64_t count) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(Element));
  if (!worth_streaming(bytes) || (reinterpret_cast<uintptr_t>(dst) % sizeof(Element)) != 0) {
    fill_plain(value, dst, count);
    return;
  }
  uint8_t pattern[32];
  make_pattern(value, pattern);
  stream_pattern(static_cast<uint8_t*>(dst), bytes, pattern, static_cast<int>(sizeof(Element)));
}

// Byte count of a typed request, or -1 when it does not fit the 31 bits the
// layer's byte counts have.
inline int64_t byte_count(int32_t len, int element_bytes) {
  const int64_t bytes = static_cast<int64_t>(len) * element_bytes;
  return bytes > INT32_MAX ? -1 : bytes;
}

struct pair16 { int16_t re, im; };

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownsZero_8u_E9)(uint8_t* dst, int32_t len) {
  if (len > 0) fill_plain(uint8_t{0}, dst, len);
}

void NXR_DFT(ownsZero_8u)(uint8_t* dst, int32_t len) {
  if (len > 0) fill_large(uint8_t{0}, dst, len);
}

// Zero of any element type is a fill of its bytes; a request whose byte
// size does not fit 31 bits is a size error, never a short fill.
#define NXR_TYPED_ZERO(suffix, type, bytes)                             \
  int NXR_DFT(kvqsZero_##suffix)(type * dst, int32_t len) {            \
    if (dst == nullptr) return kvq_null_pointer;                        \
    if (len <= 0) return kvq_size_error;                                \
    const int64_t total = byte_count(len, bytes);                       \
    if (total < 0) return kvq_size_error;                               \
    fill_large(uint8_t{0}, dst, total);                                 \
    return kvq_ok;                                                      \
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
#define NXR_TYPED_SET(suffix, value_type, pointer_type, element, make)        \
  int NXR_DFT(kvqsSet_##suffix)(value_type value, pointer_type * dst, int32_t len) { \
    if (dst == nullptr) return kvq_null_pointer;                               \
    if (len <= 0) return kvq_size_error;                                       \
    if (byte_count(len, sizeof(element)) < 0) return kvq_size_error;           \
    const element pattern = make;                                              \
    fill_large(pattern, dst, len);                                             \
    return kvq_ok;                                                             \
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
