// Vector kernels of the 8- and 16-bit integer multiplies: exact products
// in 16-bit (bytes) or 32-bit lanes, then the scale-factor rule (ties to
// even) and a saturating pack. Left shifts cap the product first, so the
// shifted value still fits its lane and the pack saturates it: with the
// cap at the first saturating magnitude, any shift at or past the
// saturating width gives the saturated sign, the bound mode included.
#ifndef NXR_DFT_PRIMITIVES_INTEGER_MULTIPLY_KERNELS_H
#define NXR_DFT_PRIMITIVES_INTEGER_MULTIPLY_KERNELS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/integer_lanes.h"
#include "dft/primitives/integer_scale.h"
#include "dft/primitives/integer_sweep.h"

namespace NXR_BUILD_NS::integer {

// The rule on 32-bit products bound for a 16-bit signed destination:
// right shifts round, everything else caps at +-32768 and shifts by at most
// 15, which saturates every non-zero product that should saturate.
struct to_16s {
  int sf, shift;
  explicit to_16s(int scale) : sf(scale > 31 ? 31 : scale), shift(scale >= 0 ? 0 : scale < -15 ? 15 : -scale) {}
  lanes::ivec operator()(lanes::ivec p) const {
    using namespace lanes;
    if (sf > 0) return round_shift32(p, sf);
    return shift_left32(clamp32(p, splat32(-32768), splat32(32768)), shift);
  }
};

// Bytes: products (at most 65025) in unsigned 16-bit lanes.
template <class Operand>
void multiply_8u(const uint8_t* a, const Operand& b, uint8_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const int right = sf > 16 ? 16 : sf;
  const int k = sf < 0 ? -sf : 0;
  const ivec cap = splat16(static_cast<int16_t>(k >= 8 ? 1 : 255));
  const int shift = k >= 8 ? 8 : k;
  const auto scale = [&](ivec p) {
    return right > 0 ? round_shift_u16(p, right) : shift_left16(min_u16(p, cap), shift);
  };
  sweep(
      dst, count, vector_bytes,
      [&](int64_t i) {
        const ivec x = load(a + i), y = b.vector(i);
        const ivec low = multiply_low16(widen_low_u8(x), widen_low_u8(y));
        const ivec high = multiply_low16(widen_high_u8(x), widen_high_u8(y));
        store(dst + i, pack_u16(scale(low), scale(high)));
      },
      [&](int64_t i) {
        write_element(dst + i, rule<uint8_t>(wide{read_element(a + i)} * wide{b.scalar(i)}, sf));
      });
}

// The exact byte products as 16-bit values.
inline void multiply_8u16u(const uint8_t* a, const uint8_t* b, uint16_t* dst, int64_t count) {
  using namespace lanes;
  sweep(
      dst, count, vector_bytes,
      [&](int64_t i) {
        const ivec x = spread(load(a + i)), y = spread(load(b + i));
        store(dst + i, multiply_low16(widen_low_u8(x), widen_low_u8(y)));
        store(dst + i + vector_bytes / 2, multiply_low16(widen_high_u8(x), widen_high_u8(y)));
      },
      [&](int64_t i) {
        write_element(dst + i, static_cast<uint16_t>(read_element(a + i) * read_element(b + i)));
      });
}

// Signed 16-bit products (at most 2^30) in 32-bit lanes: one vector of
// results from one vector of each factor.
inline lanes::ivec product_16s(lanes::ivec x, lanes::ivec y, const to_16s& scale) {
  using namespace lanes;
  ivec low, high;
  products_s16(x, y, low, high);
  return pack_s32(scale(low), scale(high));
}

template <class Operand>
void multiply_16s(const int16_t* a, const Operand& b, int16_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const to_16s scale(sf);
  sweep(
      dst, count, vector_bytes / 2,
      [&](int64_t i) { store(dst + i, product_16s(load(a + i), b.vector(i), scale)); },
      [&](int64_t i) {
        write_element(dst + i, rule<int16_t>(wide{read_element(a + i)} * wide{b.scalar(i)}, sf));
      });
}

// The same products kept at 32 bits.
inline void multiply_16s32s(const int16_t* a, const int16_t* b, int32_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const int right = sf > 31 ? 31 : sf;
  const left_shift32 left(sf < 0 ? -sf : 0);
  const auto scale = [&](ivec p) { return right > 0 ? round_shift32(p, right) : left(p); };
  sweep(
      dst, count, vector_bytes / 2,
      [&](int64_t i) {
        ivec low, high;
        products_s16(spread(load(a + i)), spread(load(b + i)), low, high);
        store(dst + i, scale(low));
        store(dst + i + vector_bytes / 4, scale(high));
      },
      [&](int64_t i) {
        write_element(dst + i,
                      rule<int32_t>(wide{read_element(a + i)} * wide{read_element(b + i)}, sf));
      });
}

// Unsigned by signed: the signed high half of the product plus b where
// a's top bit is set (a = a_signed + 2^16 there); every product fits 32
// bits.
inline void multiply_16u16s(const uint16_t* a, const int16_t* b, int16_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const to_16s scale(sf);
  sweep(
      dst, count, vector_bytes / 2,
      [&](int64_t i) {
        const ivec x = load(a + i), y = load(b + i);
        const ivec top = arith_right16(x, 15);
        const ivec lo = multiply_low16(x, y), hi = add16(multiply_high16(x, y), bit_and(top, y));
        store(dst + i, pack_s32(scale(unpack_low16(lo, hi)), scale(unpack_high16(lo, hi))));
      },
      [&](int64_t i) {
        write_element(dst + i,
                      rule<int16_t>(wide{read_element(a + i)} * wide{read_element(b + i)}, sf));
      });
}

// Exact products converted to single precision under the caller's
// rounding mode, as a scalar conversion would.
inline void multiply_16s32f(const int16_t* a, const int16_t* b, float* dst, int64_t count) {
  using namespace lanes;
  sweep(
      dst, count, vector_bytes / 2,
      [&](int64_t i) {
        ivec low, high;
        products_s16(spread(load(a + i)), spread(load(b + i)), low, high);
#if defined(__AVX2__)
        _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(low));
        _mm256_storeu_ps(dst + i + 8, _mm256_cvtepi32_ps(high));
#else
        _mm_storeu_ps(dst + i, _mm_cvtepi32_ps(low));
        _mm_storeu_ps(dst + i + 4, _mm_cvtepi32_ps(high));
#endif
      },
      [&](int64_t i) {
        write_element(dst + i, static_cast<float>(int32_t{read_element(a + i)} *
                                                  int32_t{read_element(b + i)}));
      });
}

// Complex 16-bit products. Each part is a sum of two 32-bit products: the
// real part always fits 32 bits; the imaginary part leaves them only as
// +2^31 (all four parts -32768), which wraps to -2^31, a value no product
// sum reaches, so those lanes take the precomputed result of 2^31.
// Operands are read as (re, im) pairs of one 32-bit lane each; a constant
// has period 1 in that view.
template <class Operand>
void multiply_16sc(const int16_t* a, const Operand& b, int16_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const to_16s scale(sf);
  const ivec wrapped = splat32(INT32_MIN);
  const ivec overflow_result = splat32(rule<int16_t>(wide{1} << 31, sf));
  const ivec low_halves = splat64(0xFFFFFFFF);
  const auto part = [&](ivec p, ivec q) {
    // p: (re*re, im*im) pairs; q: (re*im, im*re) pairs, as 32-bit lanes.
    const ivec real = sub32(p, shift_right64(p, 32));
    const ivec imaginary = add32(q, shift_right64(q, 32));
    const ivec both = bit_or(bit_and(real, low_halves), shift_left64(imaginary, 32));
    return select(equal32(both, wrapped), overflow_result, scale(both));
  };
  // Swept as 4-byte elements: the peel runs by whole complex values, and
  // not at all when they are not 4-byte aligned.
  auto* pairs = reinterpret_cast<uint32_t*>(dst);
  const auto block = [&](int64_t i) {
    const ivec x = load(a + 2 * i), y = b.vector(2 * i), swapped = swap_pairs16(y);
    ivec p_low, p_high, q_low, q_high;
    products_s16(x, y, p_low, p_high);
    products_s16(x, swapped, q_low, q_high);
    store(dst + 2 * i, pack_s32(part(p_low, q_low), part(p_high, q_high)));
  };
  const auto single = [&](int64_t i) {
    const wide ar = read_element(a + 2 * i), ai = read_element(a + 2 * i + 1);
    const wide br = b.scalar(2 * i), bi = b.scalar(2 * i + 1);
    const int16_t re = rule<int16_t>(ar * br - ai * bi, sf), im = rule<int16_t>(ar * bi + ai * br, sf);
    write_element(dst + 2 * i, re);
    write_element(dst + 2 * i + 1, im);
  };
  sweep(pairs, count, vector_bytes / 4, block, single);
}

}  // namespace NXR_BUILD_NS::integer

#endif
