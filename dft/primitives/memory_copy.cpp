// Typed copies of the primitive layer and the byte kernels under them.
// Short copies go through 128-bit vector moves of fixed sizes; long ones
// through the processor's string move, which streams well past a few tens
// of kilobytes and needs no alignment work.
#include "common/simd.h"  // the intrinsics, their headers' warnings quieted

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/fill_kernels.h"
#include "dft/primitives/primitives.h"
#include "dft/primitives/vector_primitives.h"

namespace NXR_BUILD_NS {
namespace fill {
namespace {

// Fixed-size moves: every vector of a piece is loaded before any is stored.
// Pieces of 16 bytes and more move through 128-bit registers (the 32-byte
// blocks as two of them, as in every build); the smaller ones are single
// scalar moves.
template <int Bytes>
inline void move(const uint8_t* src, uint8_t* dst) {
  if constexpr (Bytes >= 16) {
    __m128i block[Bytes / 16];
    for (int i = 0; i < Bytes / 16; ++i) block[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * i));
    for (int i = 0; i < Bytes / 16; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * i), block[i]);
  } else {
    uint8_t block[Bytes];
    std::memcpy(block, src, Bytes);
    std::memcpy(dst, block, Bytes);
  }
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

template <class Unit>
inline void string_move(const uint8_t*& src, uint8_t*& dst, uint64_t count) {
  if constexpr (sizeof(Unit) == 8)
    asm volatile("rep movsq" : "+S"(src), "+D"(dst), "+c"(count) : : "memory");
  else if constexpr (sizeof(Unit) == 4)
    asm volatile("rep movsl" : "+S"(src), "+D"(dst), "+c"(count) : : "memory");
  else if constexpr (sizeof(Unit) == 2)
    asm volatile("rep movsw" : "+S"(src), "+D"(dst), "+c"(count) : : "memory");
  else
    asm volatile("rep movsb" : "+S"(src), "+D"(dst), "+c"(count) : : "memory");
}

}  // namespace

void copy_vector(const uint8_t* src, uint8_t* dst, int64_t bytes) {
  if (bytes < 128) {
    copy_short(src, dst, bytes);
    return;
  }
  if (bytes > 890) {
    // Aligned stores pay off once the copy is long enough to amortise the
    // unaligned head.
    const int64_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
    copy_short(src, dst, head);
    src += head;
    dst += head;
    bytes -= head;
  }
  for (; bytes >= 32; bytes -= 32, src += 32, dst += 32) move<32>(src, dst);
  copy_short(src, dst, bytes);
}

void copy_string(const uint8_t* src, uint8_t* dst, int64_t bytes) {
  if (bytes <= 0) return;
  uint64_t count = static_cast<uint64_t>(bytes);
  const uintptr_t relative = reinterpret_cast<uintptr_t>(src) ^ reinterpret_cast<uintptr_t>(dst);
  // The widest unit that the relative alignment of the two arrays allows;
  // head bytes bring dst to that unit's boundary, tail bytes finish.
  const uint64_t unit = (relative & 7) == 0 ? 8 : (relative & 3) == 0 ? 4 : (relative & 1) == 0 ? 2 : 1;
  uint64_t head = (unit - (reinterpret_cast<uintptr_t>(dst) & (unit - 1))) & (unit - 1);
  if (head > count) head = count;
  count -= head;
  // The string moves run forwards only with the direction flag clear; the
  // caller's flag comes back afterwards. The flags are read below the red
  // zone, which the compiler may be using.
  uint64_t flags;
  asm volatile("lea -128(%%rsp), %%rsp\n\tpushfq\n\tpopq %0\n\tlea 128(%%rsp), %%rsp\n\tcld"
               : "=r"(flags) : : "memory", "cc");
  string_move<uint8_t>(src, dst, head);
  switch (unit) {
    case 8: string_move<uint64_t>(src, dst, count / 8); break;
    case 4: string_move<uint32_t>(src, dst, count / 4); break;
    case 2: string_move<uint16_t>(src, dst, count / 2); break;
    default: string_move<uint8_t>(src, dst, count); break;
  }
  string_move<uint8_t>(src, dst, count % unit);
  if (flags & 0x400) asm volatile("std" : : : "cc");
}

void copy(const uint8_t* src, uint8_t* dst, int64_t bytes) {
  if (bytes < 32768)
    copy_vector(src, dst, bytes);
  else
    copy_string(src, dst, bytes);
}

}  // namespace fill

namespace {

using namespace nxr::primitives;

template <int ElementBytes>
int copy_typed(const void* src, void* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  fill::copy(static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), int64_t{len} * ElementBytes);
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

uint8_t* NXR_DFT(ownsCopy_8u_AVX)(const uint8_t* src, uint8_t* dst, int32_t len) {
  if (len <= 0) return dst;
  fill::copy_vector(src, dst, len);
  return dst + len;
}

void NXR_DFT(ownsCopy_8u_repE9)(const uint8_t* src, uint8_t* dst, int32_t len) {
  fill::copy_string(src, dst, len);
}

uint8_t* NXR_DFT(ownsCopy_8u)(const uint8_t* src, uint8_t* dst, int32_t len) {
  if (len > 0) fill::copy(src, dst, len);
  return dst;
}

#if defined(NXR_BUILD_IS_avx)
uint8_t* NXR_DFT(ownsCopy_8u_E9)(const uint8_t* src, uint8_t* dst, int32_t len) {
  if (len > 0) fill::copy_vector(src, dst, len);
  return dst;
}
#endif

int NXR_DFT(kvqsCopy_8u)(const uint8_t* src, uint8_t* dst, int32_t len) { return copy_typed<1>(src, dst, len); }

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
