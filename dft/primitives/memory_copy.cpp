// Typed copies of the primitive layer and the two byte kernels under them.
// Short copies go through vector moves whose sizes are fixed at compile
// time (the compiler turns each into one move of the build's width); long
// ones through the processor's string move, which streams well past a few
// tens of kilobytes and needs no alignment work.
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

// Fixed-size moves: memcpy with a constant size is a single load and store.
template <int Bytes>
inline void move(const uint8_t* src, uint8_t* dst) {
  uint8_t block[Bytes];
  std::memcpy(block, src, Bytes);
  std::memcpy(dst, block, Bytes);
}

// Below 128 bytes: one move per set bit of the length, largest first.
inline void copy_short(const uint8_t* src, uint8_t* dst, int64_t len) {
  if (len & 64) { move<64>(src, dst); src += 64; dst += 64; }
  if (len & 32) { move<32>(src, dst); src += 32; dst += 32; }
  if (len & 16) { move<16>(src, dst); src += 16; dst += 16; }
  if (len & 8) { move<8>(src, dst); src += 8; dst += 8; }
  if (len & 4) { move<4>(src, dst); src += 4; dst += 4; }
  if (len & 2) { move<2>(src, dst); src += 2; dst += 2; }
  if (len & 1) *dst = *src;
}

// The largest element count whose byte size fits 31 bits, and the chunk the
// typed copies move per call beyond it (2^31 - 32 bytes, a multiple of 32).
constexpr int64_t chunk_bytes = 0x7FFFFFE0;

template <int ElementBytes>
int copy_typed(const void* src, void* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  auto from = static_cast<const uint8_t*>(src);
  auto to = static_cast<uint8_t*>(dst);
  int64_t remaining = len;
  constexpr int64_t largest = 0x7FFFFFFF / ElementBytes;
  constexpr int64_t chunk_elements = chunk_bytes / ElementBytes;
  while (remaining > largest) {
    NXR_DFT(kvqsCopy_8u)(from, to, static_cast<int32_t>(chunk_bytes));
    from += chunk_bytes;
    to += chunk_bytes;
    remaining -= chunk_elements;
  }
  if (remaining > 0)
    NXR_DFT(kvqsCopy_8u)(from, to, static_cast<int32_t>(remaining * ElementBytes));
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

uint8_t* NXR_DFT(ownsCopy_8u_AVX)(const uint8_t* src, uint8_t* dst, int32_t len) {
  int64_t remaining = len;
  uint8_t* end = dst + (remaining > 0 ? remaining : 0);
  if (remaining <= 0) return end;
  if (remaining < 128) {
    copy_short(src, dst, remaining);
    return end;
  }
  if (remaining > 890) {
    // Aligned stores pay off once the copy is long enough to amortise the
    // unaligned head.
    const int64_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
    copy_short(src, dst, head);
    src += head;
    dst += head;
    remaining -= head;
  }
  while (remaining >= 32) {
    move<32>(src, dst);
    src += 32;
    dst += 32;
    remaining -= 32;
  }
  copy_short(src, dst, remaining);
  return end;
}

void NXR_DFT(ownsCopy_8u_repE9)(const uint8_t* src, uint8_t* dst, int32_t len) {
  if (len <= 0) return;
  uint64_t count = static_cast<uint64_t>(len);
  const uintptr_t relative = reinterpret_cast<uintptr_t>(src) ^ reinterpret_cast<uintptr_t>(dst);
  // The widest unit that the relative alignment of the two arrays allows;
  // head bytes bring dst to that unit's boundary, tail bytes finish.
  const uint64_t unit = (relative & 7) == 0 ? 8 : (relative & 3) == 0 ? 4 : (relative & 1) == 0 ? 2 : 1;
  uint64_t head = (unit - (reinterpret_cast<uintptr_t>(dst) & (unit - 1))) & (unit - 1);
  if (head > count) head = count;
  count -= head;
  uint64_t units = count / unit;
  uint64_t tail = count % unit;
  asm volatile("cld\n\trep movsb" : "+S"(src), "+D"(dst), "+c"(head) : : "memory");
  switch (unit) {
    case 8: asm volatile("rep movsq" : "+S"(src), "+D"(dst), "+c"(units) : : "memory"); break;
    case 4: asm volatile("rep movsl" : "+S"(src), "+D"(dst), "+c"(units) : : "memory"); break;
    case 2: asm volatile("rep movsw" : "+S"(src), "+D"(dst), "+c"(units) : : "memory"); break;
    default: asm volatile("rep movsb" : "+S"(src), "+D"(dst), "+c"(units) : : "memory"); break;
  }
  asm volatile("rep movsb" : "+S"(src), "+D"(dst), "+c"(tail) : : "memory");
}

int NXR_DFT(kvqsCopy_8u)(const uint8_t* src, uint8_t* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  if (len < 32768)
    NXR_DFT(ownsCopy_8u_AVX)(src, dst, len);
  else
    NXR_DFT(ownsCopy_8u_repE9)(src, dst, len);
  return kvq_ok;
}

#define NXR_TYPED_COPY(suffix, type, bytes)                                     \
  int NXR_DFT(kvqsCopy_##suffix)(const type* src, type* dst, int32_t len) {   \
    return copy_typed<bytes>(src, dst, len);                                    \
  }
NXR_TYPED_COPY(16s, int16_t, 2)
NXR_TYPED_COPY(16sc, int16_t, 4)
NXR_TYPED_COPY(32s, int32_t, 4)
NXR_TYPED_COPY(32sc, int32_t, 8)
NXR_TYPED_COPY(32f, float, 4)
NXR_TYPED_COPY(32fc, float, 8)
NXR_TYPED_COPY(64s, int64_t, 8)
NXR_TYPED_COPY(64sc, int64_t, 16)
NXR_TYPED_COPY(64f, double, 8)
NXR_TYPED_COPY(64fc, double, 16)
#undef NXR_TYPED_COPY

}  // extern "C"
