// Vector kernels of the integer additions, shared by the vector + vector
// and vector + constant families: the exact sum times 2^-sf, ties to even,
// saturated. One block function per element type and mode; the mode is
// chosen once per call so the loops carry no branch. Sums that need more
// bits than the element are formed in wider lanes (8u in 16 bits, 16-bit
// types in 32 bits); the 32-bit type works on split operands so that its
// 33-bit sum is never formed.
#ifndef NXR_DFT_PRIMITIVES_INTEGER_ADD_KERNELS_H
#define NXR_DFT_PRIMITIVES_INTEGER_ADD_KERNELS_H

#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/integer_lanes.h"
#include "dft/primitives/integer_scale.h"
#include "dft/primitives/integer_sweep.h"

namespace NXR_BUILD_NS::integer {

enum class add_mode { plain, halving, right, left };

// The per-call constants of a mode: the right-shift count, and for left
// shifts the cap applied before the shift (so the shifted value fits its
// lane and the final pack saturates it) and the shift itself.
struct add_plan {
  add_mode mode;
  int sf, cap, shift;
};

// ---- One block per type ------------------------------------------------------

template <add_mode M>
inline lanes::ivec add_block_8u(lanes::ivec x, lanes::ivec y, const add_plan& plan) {
  using namespace lanes;
  if constexpr (M == add_mode::plain) return adds_u8(x, y);
  if constexpr (M == add_mode::halving) {
    // The rounding-up average, less one where the sum is 1 modulo 4 (a tie
    // whose rounded-up quotient is odd).
    const ivec tie_odd = equal8(bit_and(add8(x, y), splat8(3)), splat8(1));
    return add8(average_u8(x, y), tie_odd);
  }
  ivec low = add16(widen_low_u8(x), widen_low_u8(y)), high = add16(widen_high_u8(x), widen_high_u8(y));
  if constexpr (M == add_mode::right) {
    low = round_shift_u16(low, plan.sf);
    high = round_shift_u16(high, plan.sf);
  } else {
    const ivec cap = splat16(static_cast<int16_t>(plan.cap));
    low = shift_left16(min_u16(low, cap), plan.shift);
    high = shift_left16(min_u16(high, cap), plan.shift);
  }
  return pack_u16(low, high);
}

template <add_mode M>
inline lanes::ivec add_block_16s(lanes::ivec x, lanes::ivec y, const add_plan& plan) {
  using namespace lanes;
  if constexpr (M == add_mode::plain) return adds_s16(x, y);
  ivec low = add32(widen_low_s16(x), widen_low_s16(y)), high = add32(widen_high_s16(x), widen_high_s16(y));
  if constexpr (M == add_mode::left) {
    const ivec cap = splat32(plan.cap), floor = splat32(-plan.cap);
    low = shift_left32(clamp32(low, floor, cap), plan.shift);
    high = shift_left32(clamp32(high, floor, cap), plan.shift);
  } else {
    low = round_shift32(low, plan.sf);
    high = round_shift32(high, plan.sf);
  }
  return pack_s32(low, high);
}

template <add_mode M>
inline lanes::ivec add_block_16u(lanes::ivec x, lanes::ivec y, const add_plan& plan) {
  using namespace lanes;
  if constexpr (M == add_mode::plain) return adds_u16(x, y);
  ivec low = add32(widen_low_u16(x), widen_low_u16(y)), high = add32(widen_high_u16(x), widen_high_u16(y));
  if constexpr (M == add_mode::left) {
    const ivec cap = splat32(plan.cap);
    low = shift_left32(min32(low, cap), plan.shift);
    high = shift_left32(min32(high, cap), plan.shift);
  } else {
    low = round_shift32(low, plan.sf);
    high = round_shift32(high, plan.sf);
  }
  return pack_u32(low, high);
}

// 32-bit sums. The wrapped sum s overflowed where x and y share a sign
// that s lacks; the true sum then lies beyond the extreme of x's sign.
struct sum32 {
  lanes::ivec wrapped, overflow, extreme;
  sum32(lanes::ivec x, lanes::ivec y) {
    using namespace lanes;
    wrapped = add32(x, y);
    overflow = arith_right32(and_not(bit_xor(x, y), bit_xor(x, wrapped)), 31);
    extreme = bit_xor(arith_right32(x, 31), splat32(INT32_MAX));
  }
  lanes::ivec saturated() const { return lanes::select(overflow, extreme, wrapped); }
};

template <add_mode M>
inline lanes::ivec add_block_32s(lanes::ivec x, lanes::ivec y, const add_plan& plan, const left_shift32& left) {
  using namespace lanes;
  if constexpr (M == add_mode::plain) return sum32(x, y).saturated();
  if constexpr (M == add_mode::left) {
    // A true sum beyond 32 bits saturates whatever the shift.
    const sum32 sum(x, y);
    return select(sum.overflow, sum.extreme, left(sum.wrapped));
  }
  if constexpr (M == add_mode::halving) {
    // S = 2h + c with c = (x & 1) + (y & 1); a tie (c = 1) goes to even h.
    const ivec one = splat32(1);
    const ivec h = add32(arith_right32(x, 1), arith_right32(y, 1));
    const ivec c = add32(bit_and(x, one), bit_and(y, one));
    return add32(h, arith_right32(add32(c, bit_and(h, one)), 1));
  }
  // S = 4h + t with t = (x & 3) + (y & 3) <= 6; bit sf of S is bit sf - 2
  // of h + (t >> 2), and (S + 2^(sf-1) - 1 + that bit) >> sf is taken as
  // (h + (T >> 2)) >> (sf - 2) with the small unsigned T.
  const int m = plan.sf - 2;
  const ivec three = splat32(3), one = splat32(1);
  const ivec h = add32(arith_right32(x, 2), arith_right32(y, 2));
  const ivec t = add32(bit_and(x, three), bit_and(y, three));
  const ivec parity = bit_and(arith_right32(add32(h, shift_right32(t, 2)), m), one);
  const ivec bias = splat32(static_cast<int32_t>((uint32_t{1} << (plan.sf - 1)) - 1));
  const ivec big_t = add32(add32(t, bias), parity);
  return arith_right32(add32(h, shift_right32(big_t, 2)), m);
}

// ---- Mode choice and loops -----------------------------------------------------

// One mode's loop; the single elements follow the exact rule for the
// caller's sf, which the plan's lanes reproduce.
template <class T, add_mode M, class Operand>
void add_loop(const T* x, const Operand& y, T* dst, int64_t count, const add_plan& plan, int sf) {
  const int64_t step = lanes::vector_bytes / static_cast<int64_t>(sizeof(T));
  const auto single = [&](int64_t i) {
    write_element(dst + i, rule<T>(wide{read_element(x + i)} + wide{y.scalar(i)}, sf));
  };
  if constexpr (sizeof(T) == 4) {
    const left_shift32 left(M == add_mode::left ? plan.shift : 0);
    sweep(dst, count, step, [&](int64_t i) {
      lanes::store(dst + i, add_block_32s<M>(lanes::load(x + i), y.vector(i), plan, left));
    }, single);
  } else {
    sweep(dst, count, step, [&](int64_t i) {
      const lanes::ivec a = lanes::load(x + i), b = y.vector(i);
      lanes::ivec r;
      if constexpr (sizeof(T) == 1) r = add_block_8u<M>(a, b, plan);
      else if constexpr (std::is_signed_v<T>) r = add_block_16s<M>(a, b, plan);
      else r = add_block_16u<M>(a, b, plan);
      lanes::store(dst + i, r);
    }, single);
  }
}

// The plan of sf for type T: left shifts past the width where every
// non-zero sum saturates keep a cap of 1 and the smallest saturating
// shift; right shifts past the width where every sum rounds to zero stop
// at that width.
template <class T>
add_plan plan_for(int sf) {
  if (sf == 0) return {add_mode::plain, 0, 0, 0};
  if (sf == 1 && (sizeof(T) == 1 || sizeof(T) == 4)) return {add_mode::halving, 1, 0, 0};
  if (sf > 0) {
    const int widest = sizeof(T) == 1 ? 16 : sizeof(T) == 2 ? 31 : 32;
    return {add_mode::right, sf > widest ? widest : sf, 0, 0};
  }
  const int k = -sf;
  if constexpr (sizeof(T) == 1) return k >= 8 ? add_plan{add_mode::left, 0, 1, 8} : add_plan{add_mode::left, 0, 255, k};
  if constexpr (sizeof(T) == 2 && std::is_signed_v<T>)
    return k >= 16 ? add_plan{add_mode::left, 0, 1, 15} : add_plan{add_mode::left, 0, 32768, k};
  if constexpr (sizeof(T) == 2) return k >= 16 ? add_plan{add_mode::left, 0, 1, 16} : add_plan{add_mode::left, 0, 65535, k};
  return {add_mode::left, 0, 0, k > 31 ? 31 : k};
}

// Element-wise x[i] + y(i) into dst with scale factor sf.
template <class T, class Operand>
void add_elements(const T* x, const Operand& y, T* dst, int64_t count, int sf) {
  if (count <= 0) return;
  // Past 32 every 33-bit sum rounds to zero (the 16-bit and byte lanes stop
  // at shifts that already give zero for every sum).
  if (sizeof(T) == 4 && sf > 32) {
    for (int64_t i = 0; i < count; ++i) write_element(dst + i, 0);
    return;
  }
  const add_plan plan = plan_for<T>(sf);
  switch (plan.mode) {
    case add_mode::plain: return add_loop<T, add_mode::plain>(x, y, dst, count, plan, sf);
    case add_mode::halving: return add_loop<T, add_mode::halving>(x, y, dst, count, plan, sf);
    case add_mode::right: return add_loop<T, add_mode::right>(x, y, dst, count, plan, sf);
    case add_mode::left: return add_loop<T, add_mode::left>(x, y, dst, count, plan, sf);
  }
}

}  // namespace NXR_BUILD_NS::integer

#endif
