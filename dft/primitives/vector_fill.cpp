// Fill and zero kernels: cached vector stores for blocks that fit the
// caches, non-temporal stores for blocks that would evict all of them.
// Every store writes whole copies of the element in phase with dst, so an
// overlapping store rewrites the same bytes and the result never depends on
// the path taken.
#include "common/simd.h"  // the intrinsics, their headers' warnings quieted

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/fill_kernels.h"
#include "dft/primitives/primitives.h"
#include "dft/primitives/processor_query.h"
#include "dft/primitives/vector_primitives.h"

namespace NXR_BUILD_NS::fill {
namespace {

constexpr int64_t plain_limit = 2097152;  // 2 MiB

// A 32-byte pattern as the build stores it: one 256-bit register where
// the build has them, two 128-bit halves otherwise.
#if defined(__AVX__)
using vector_32 = __m256i;
inline vector_32 load_pattern(const pattern& p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p.bytes)); }
inline void store_32(uint8_t* at, vector_32 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }
inline void store_32_aligned(uint8_t* at, vector_32 v) { _mm256_store_si256(reinterpret_cast<__m256i*>(at), v); }
inline void store_16(uint8_t* at, vector_32 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(v)); }
inline void stream_32(uint8_t* at, vector_32 v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(at), v); }
#else
struct vector_32 {
  __m128i low, high;
};
inline vector_32 load_pattern(const pattern& p) {
  return {_mm_load_si128(reinterpret_cast<const __m128i*>(p.bytes)), _mm_load_si128(reinterpret_cast<const __m128i*>(p.bytes + 16))};
}
inline void store_32(uint8_t* at, vector_32 v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v.low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), v.high);
}
inline void store_32_aligned(uint8_t* at, vector_32 v) {
  _mm_store_si128(reinterpret_cast<__m128i*>(at), v.low);
  _mm_store_si128(reinterpret_cast<__m128i*>(at + 16), v.high);
}
inline void store_16(uint8_t* at, vector_32 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v.low); }
inline void stream_32(uint8_t* at, vector_32 v) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(at), v.low);
  _mm_stream_si128(reinterpret_cast<__m128i*>(at + 16), v.high);
}
#endif

// dst is 64-byte aligned and bytes a multiple of 64.
void stream_body(uint8_t* dst, int64_t bytes, const pattern& p) {
  const vector_32 v = load_pattern(p);
  for (int64_t i = 0; i < bytes; i += 64) {
    stream_32(dst + i, v);
    stream_32(dst + i + 32, v);
  }
}

// The largest cache as the identification queries answer it; 0 when it is
// unknown, which keeps every fill on cached stores.
int64_t largest_cache() {
  int size = 0;
  return nxr_dft_kvqGetMaxCacheSizeB(&size) == 0 && size > 0 ? size : 0;
}

// The head up to the first 64-byte boundary and the tail are whole elements
// (elements of 1 to 16 bytes divide 64), so the pattern stays in phase.
void stream(uint8_t* dst, int64_t bytes, const pattern& p) {
  int64_t head = static_cast<int64_t>((64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63);
  if (head > bytes) head = bytes;
  plain(dst, head, p);
  const int64_t body = (bytes - head) & ~int64_t{63};
  stream_body(dst + head, body, p);
  plain(dst + head + body, bytes - head - body, p);
  // Non-temporal stores are weakly ordered: fence before the caller reads.
  _mm_sfence();
}

// Descriptor sizes of 512 KiB and more, as the 16-byte fill's own lookup
// reads them; asked afresh on every call that may stream.
int64_t described_cache() {
  if (nxr_dft_kvq_is_GenuineCorvane() == 0) return 0;
  static const int32_t table[][2] = {
      {0xEC, 24 << 20}, {0xEB, 18 << 20}, {0x4D, 16 << 20}, {0xEA, 12 << 20}, {0x4C, 12 << 20},
      {0xE4, 8 << 20},  {0xDE, 8 << 20},  {0x4B, 8 << 20},  {0x47, 8 << 20},  {0x4E, 6 << 20},
      {0x4A, 6 << 20},  {0xE3, 4 << 20},  {0xDD, 4 << 20},  {0xD8, 4 << 20},  {0x49, 4 << 20},
      {0x29, 4 << 20},  {0x46, 4 << 20},  {0x48, 3 << 20},  {0xE2, 2 << 20},  {0xDC, 2 << 20},
      {0xD7, 2 << 20},  {0xD2, 2 << 20},  {0x25, 2 << 20},  {0x7D, 2 << 20},  {0x85, 2 << 20},
      {0x45, 2 << 20},  {0xD6, 1 << 20},  {0xD1, 1 << 20},  {0x23, 1 << 20},  {0x87, 1 << 20},
      {0x7C, 1 << 20},  {0x78, 1 << 20},  {0x84, 1 << 20},  {0x44, 1 << 20},  {0xD0, 512 << 10},
      {0x22, 512 << 10}, {0x7B, 512 << 10}, {0x80, 512 << 10}, {0x86, 512 << 10}, {0x3E, 512 << 10},
      {0x7F, 512 << 10}, {0x83, 512 << 10}, {0x43, 512 << 10}, {0, 0}};
  const int size = nxr_dft_ownGetCacheSize(table);
  return size > 0 ? size : 0;
}

}  // namespace

// Cached fill: below 256 bytes one store per set bit of the count; from
// 256 bytes on, one unaligned 32-byte store, then (from the next 32-byte
// boundary) aligned 256-byte blocks, or for 32 KiB and more aligned 64-byte
// blocks from the end backwards after the last 64 bytes. The alignment
// step moves dst by whole elements only when dst is element-aligned; an
// unaligned dst keeps unaligned stores throughout, every store in phase.
void plain(uint8_t* dst, int64_t bytes, const pattern& p) {
  const vector_32 v = load_pattern(p);
  if (bytes >= 256) {
    const auto address = reinterpret_cast<uintptr_t>(dst);
    if (address % static_cast<uintptr_t>(p.element) == 0) {
      const auto advance = static_cast<int64_t>((0 - address) & 31);
      if (advance != 0) {
        store_32(dst, v);
        dst += advance;
        bytes -= advance;
      }
      if (bytes >= 32768) {
        if (bytes % 64 != 0) {
          store_32(dst + bytes - 64, v);
          store_32(dst + bytes - 32, v);
          bytes -= bytes % 64;
        }
        for (int64_t at = bytes - 64; at >= 0; at -= 64) {
          store_32_aligned(dst + at, v);
          store_32_aligned(dst + at + 32, v);
        }
        return;
      }
      for (; bytes >= 256; bytes -= 256, dst += 256)
        for (int i = 0; i < 256; i += 32) store_32_aligned(dst + i, v);
    } else {
      for (; bytes >= 256; bytes -= 256, dst += 256)
        for (int i = 0; i < 256; i += 32) store_32(dst + i, v);
    }
  }
  if (bytes & 128) {
    for (int i = 0; i < 128; i += 32) store_32(dst + i, v);
    dst += 128;
  }
  if (bytes & 64) {
    store_32(dst, v);
    store_32(dst + 32, v);
    dst += 64;
  }
  if (bytes & 32) { store_32(dst, v); dst += 32; }
  if (bytes & 16) { store_16(dst, v); dst += 16; }
  // The last pieces are narrower than any vector.
  if (bytes & 8) { std::memcpy(dst, p.bytes, 8); dst += 8; }
  if (bytes & 4) { std::memcpy(dst, p.bytes, 4); dst += 4; }
  if (bytes & 2) { std::memcpy(dst, p.bytes, 2); dst += 2; }
  if (bytes & 1) *dst = p.bytes[0];
}

void large(uint8_t* dst, int64_t bytes, const pattern& p) {
  if (bytes > plain_limit && reinterpret_cast<uintptr_t>(dst) % static_cast<uintptr_t>(p.element) == 0) {
    const int64_t cache = largest_cache();
    if (cache > 0 && bytes > cache) {
      stream(dst, bytes, p);
      return;
    }
  }
  plain(dst, bytes, p);
}

void sixteen(const uint8_t* value, uint8_t* dst, int64_t count) {
  uint8_t element[16];
  std::memcpy(element, value, 16);
  const uintptr_t offset = reinterpret_cast<uintptr_t>(dst) & 15;
  if (offset == 8) {
    // Low half first, high half last, and the aligned middle holds the value
    // with its halves swapped: the same bytes as a fill from dst.
    std::memcpy(dst, element, 8);
    std::memcpy(dst + 16 * count - 8, element + 8, 8);
    uint8_t swapped[16];
    std::memcpy(swapped, element + 8, 8);
    std::memcpy(swapped + 8, element, 8);
    if (count > 1) sixteen(swapped, dst + 8, count - 1);
    return;
  }
  element16 whole;
  std::memcpy(whole.bytes, element, 16);
  const pattern p = make_pattern(whole);
  if (offset == 0 && count > 65536) {
    const int64_t cache = described_cache();
    if (cache > 0 && count > cache / 16) {
      stream(dst, 16 * count, p);
      return;
    }
  }
  plain(dst, 16 * count, p);
}

}  // namespace NXR_BUILD_NS::fill

using namespace NXR_BUILD_NS;

extern "C" {

uint8_t* NXR_DFT(ownsSet_8u_E9)(uint8_t value, uint8_t* dst, int32_t len) {
  if (len > 0) fill::plain(dst, len, fill::make_pattern(value));
  return dst;
}
uint16_t* NXR_DFT(ownsSet_16u_E9)(uint16_t value, uint16_t* dst, int32_t len) {
  if (len > 0) fill::plain(reinterpret_cast<uint8_t*>(dst), 2 * int64_t{len}, fill::make_pattern(value));
  return dst;
}
int32_t* NXR_DFT(ownsSet_32s_E9)(int32_t value, int32_t* dst, int32_t len) {
  if (len > 0) fill::plain(reinterpret_cast<uint8_t*>(dst), 4 * int64_t{len}, fill::make_pattern(value));
  return dst;
}
uint8_t* NXR_DFT(ownsZero_8u_E9)(uint8_t* dst, int32_t len) {
  if (len > 0) fill::plain(dst, len, fill::make_pattern(uint8_t{0}));
  return dst;
}
void* NXR_DFT(ownsSet_64sc_M7)(const void* value, void* dst, uint32_t len) {
  if (len > 0) fill::sixteen(static_cast<const uint8_t*>(value), static_cast<uint8_t*>(dst), len);
  return dst;
}

uint8_t* NXR_DFT(ownsSet_8u)(uint8_t value, uint8_t* dst, int32_t len) {
  if (len > 0) fill::large(dst, len, fill::make_pattern(value));
  return dst;
}
uint16_t* NXR_DFT(ownsSet_16u)(uint16_t value, uint16_t* dst, int32_t len) {
  if (len > 0) fill::large(reinterpret_cast<uint8_t*>(dst), 2 * int64_t{len}, fill::make_pattern(value));
  return dst;
}
int32_t* NXR_DFT(ownsSet_32s)(int32_t value, int32_t* dst, int32_t len) {
  if (len > 0) fill::large(reinterpret_cast<uint8_t*>(dst), 4 * int64_t{len}, fill::make_pattern(value));
  return dst;
}
int64_t* NXR_DFT(ownsSet_64s)(int64_t value, int64_t* dst, int32_t len) {
  if (len > 0) fill::large(reinterpret_cast<uint8_t*>(dst), 8 * int64_t{len}, fill::make_pattern(value));
  return dst + (len > 0 ? len : 0);
}
uint8_t* NXR_DFT(ownsZero_8u)(uint8_t* dst, int32_t len) {
  if (len > 0) fill::large(dst, len, fill::make_pattern(uint8_t{0}));
  return dst;
}

#if defined(NXR_BUILD_IS_avx)
int64_t* NXR_DFT(ownsSet_64s_M7)(const int64_t* value, int64_t* dst, int32_t len) {
  if (len > 0) fill::large(reinterpret_cast<uint8_t*>(dst), 8 * int64_t{len}, fill::make_pattern(*value));
  return dst;
}
#endif

}  // extern "C"
