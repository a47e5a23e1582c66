// Bulk byte copy behind a contiguous copy with alpha one. Each build moves
// the bytes in the widest chunks its vectors allow: big chunks first, then
// one each of the halving sizes, so that a tail never loops.
#include <cstring>

#include "trans/elements.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

using byte = unsigned char;

#if NXR_BUILD_VECTOR_BITS == 512

inline void move64(byte* dst, const byte* src) {
  _mm512_storeu_si512(dst, _mm512_loadu_si512(src));
}

void copy_bytes(byte* dst, const byte* src, uint64_t count) {
  // Whole 2048-byte chunks go through the C library's block copy, which
  // picks the best streaming strategy for large blocks on this processor.
  const uint64_t whole = count / 2048 * 2048;
  if (whole) std::memcpy(dst, src, whole);
  uint64_t done = whole;
  for (uint64_t chunk = 1024; chunk >= 64; chunk /= 2) {
    if (count - done >= chunk) {
      for (uint64_t k = 0; k < chunk; k += 64) move64(dst + done + k, src + done + k);
      done += chunk;
    }
  }
  // The last whole 4-byte words in one masked move; a count that is no
  // multiple of 4 has its last bytes copied one by one.
  const uint64_t words = (count - done) / 4;
  if (words) {
    const __mmask16 mask = __mmask16((1u << words) - 1);
    _mm512_mask_storeu_epi32(dst + done, mask, _mm512_maskz_loadu_epi32(mask, src + done));
    done += words * 4;
  }
  for (; done < count; ++done) dst[done] = src[done];
}

#elif NXR_BUILD_VECTOR_BITS == 256

inline void move32(byte* dst, const byte* src) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)));
}

void copy_bytes(byte* dst, const byte* src, uint64_t count) {
  uint64_t done = 0;
  for (; count - done >= 512; done += 512)
    for (int k = 0; k < 512; k += 32) move32(dst + done + k, src + done + k);
  for (uint64_t chunk = 256; chunk >= 32; chunk /= 2) {
    if (count - done >= chunk) {
      for (uint64_t k = 0; k < chunk; k += 32) move32(dst + done + k, src + done + k);
      done += chunk;
    }
  }
  for (; done < count; ++done) dst[done] = src[done];
}

#elif defined(NXR_BUILD_IS_sv3)

inline void move16(byte* dst, const byte* src) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
}

void copy_bytes(byte* dst, const byte* src, uint64_t count) {
  uint64_t done = 0;
  for (; count - done >= 256; done += 256)
    for (int k = 0; k < 256; k += 16) move16(dst + done + k, src + done + k);
  for (uint64_t chunk = 128; chunk >= 16; chunk /= 2) {
    if (count - done >= chunk) {
      for (uint64_t k = 0; k < chunk; k += 16) move16(dst + done + k, src + done + k);
      done += chunk;
    }
  }
  for (; done < count; ++done) dst[done] = src[done];
}

#else

void copy_bytes(byte* dst, const byte* src, uint64_t count) { std::memcpy(dst, src, count); }

#endif

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

extern "C" void NXR_TRANS(nxr_unrollcopy)(void* dst, uint64_t dst_size, const void* src,
                                          uint64_t count) {
  if (!dst || !src || dst_size == 0 || count == 0 || count > dst_size) return;
  NXR_BUILD_NS::trans::copy_bytes(static_cast<unsigned char*>(dst),
                                  static_cast<const unsigned char*>(src), count);
}
