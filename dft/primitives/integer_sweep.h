// The loop shape shared by the integer primitives, and the scale-factor
// rule on vector lanes. A sweep runs single elements up to the
// destination's vector boundary (when the destination is aligned to its
// element and the array holds at least two blocks), whole blocks, then
// single elements again; the single-element function applies the same rule
// as a lane, so a result never depends on where the blocks fall.
#ifndef NXR_DFT_PRIMITIVES_INTEGER_SWEEP_H
#define NXR_DFT_PRIMITIVES_INTEGER_SWEEP_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/integer_lanes.h"

namespace NXR_BUILD_NS::integer {

// step: destination elements one call of `block` writes, a multiple of the
// vector width.
template <class D, class Block, class Single>
inline void sweep(D* dst, int64_t count, int64_t step, const Block& block, const Single& single) {
  int64_t i = 0;
  if (count >= 2 * step) {
    const auto address = reinterpret_cast<uintptr_t>(dst);
    if (address % sizeof(D) == 0) {
      const auto head = static_cast<int64_t>(((0 - address) & (lanes::vector_bytes - 1)) / sizeof(D));
      for (; i < head; ++i) single(i);
    }
  }
  for (; i + step <= count; i += step) block(i);
  for (; i < count; ++i) single(i);
}

// Ties-to-even division by 2^sf of signed 32-bit lanes, 1 <= sf <= 31,
// without forming p + 2^(sf-1) (which may not fit): the floor quotient
// plus one where the remainder passes one half, or equals it with an odd
// quotient.
inline lanes::ivec round_shift32(lanes::ivec p, int sf) {
  using namespace lanes;
  const ivec quotient = arith_right32(p, sf);
  const ivec half_bit = bit_and(shift_right32(p, sf - 1), splat32(1));
  const ivec below_half = bit_and(p, splat32(static_cast<int32_t>((uint32_t{1} << (sf - 1)) - 1)));
  const ivec exact_half = equal32(below_half, zero());
  // half_bit & (quotient | remainder beyond the half)
  const ivec increment = and_not(and_not(quotient, exact_half), half_bit);
  return add32(quotient, increment);
}

// The same for unsigned 16-bit lanes, 1 <= sf <= 16.
inline lanes::ivec round_shift_u16(lanes::ivec p, int sf) {
  using namespace lanes;
  const ivec quotient = shift_right16(p, sf);
  const ivec half_bit = bit_and(shift_right16(p, sf - 1), splat16(1));
  const ivec below_half = bit_and(p, splat16(static_cast<int16_t>((uint32_t{1} << (sf - 1)) - 1)));
  const ivec exact_half = equal16(below_half, zero());
  const ivec increment = and_not(and_not(quotient, exact_half), half_bit);
  return add16(quotient, increment);
}

// p x 2^k saturated to the int32 range, for any k >= 0 (k of 31 and more
// act as 31, where every non-zero p saturates to its sign).
struct left_shift32 {
  int shift;
  lanes::ivec over, under;  // p above `over` or below `under` saturates
  explicit left_shift32(int k) {
    shift = k > 31 ? 31 : k;
    over = lanes::splat32(static_cast<int32_t>(INT32_MAX >> shift));
    under = lanes::splat32(static_cast<int32_t>(-(int64_t{1} << (31 - shift))));
  }
  lanes::ivec operator()(lanes::ivec p) const {
    using namespace lanes;
    const ivec shifted = shift_left32(p, shift);
    const ivec high = select(greater32(p, over), splat32(INT32_MAX), shifted);
    return select(greater32(under, p), splat32(INT32_MIN), high);
  }
};

// Operands of the element-wise primitives: a second vector, or a constant
// that repeats with period 1 (real) or 2 (complex pair). A sweep's blocks
// all start at indices of one parity, so the pair's phase is fixed by i.
template <class T>
struct vector_operand {
  const T* data;
  lanes::ivec vector(int64_t i) const { return lanes::load(data + i); }
  T scalar(int64_t i) const { return read_element(data + i); }
};

template <class T>
struct constant_operand {
  T values[2];
  lanes::ivec even, odd;
  constant_operand(T first, T second) : values{first, second} {
    constexpr int count = lanes::vector_bytes / static_cast<int>(sizeof(T));
    alignas(32) T pattern[2 * count];
    for (int j = 0; j < 2 * count; ++j) pattern[j] = values[j & 1];
    even = lanes::load(pattern);
    odd = lanes::load(pattern + 1);
  }
  lanes::ivec vector(int64_t i) const { return (i & 1) ? odd : even; }
  T scalar(int64_t i) const { return values[i & 1]; }
};

}  // namespace NXR_BUILD_NS::integer

#endif
