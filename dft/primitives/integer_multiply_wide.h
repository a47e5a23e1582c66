// Vector kernels of the 32-bit integer multiplies. The exact members form
// signed 64-bit products of the even 32-bit lanes and apply the rule in
// 64-bit lanes: right shifts work on the products offset by 2^63 (so the
// processor's logical shift serves as a floor division), left shifts and
// saturation test whether the 64-bit value fits 32 bits. The two vector
// members of the double-precision rule convert, multiply and round in
// double lanes instead.
#ifndef NXR_DFT_PRIMITIVES_INTEGER_MULTIPLY_WIDE_H
#define NXR_DFT_PRIMITIVES_INTEGER_MULTIPLY_WIDE_H

#include <bit>
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/integer_lanes.h"
#include "dft/primitives/integer_scale.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/multiply_rounding.h"

namespace NXR_BUILD_NS::integer {

// rule<int32>(p, sf) for signed 64-bit lanes p; the result sits in the low
// 32 bits of each 64-bit lane. 1 <= sf <= 63 rounds, sf <= 0 shifts left.
struct to_32s_from_64 {
  int sf;
  left_shift32 left;
  lanes::ivec offset_quotient, below_half_mask;
  explicit to_32s_from_64(int scale) : sf(scale > 63 ? 63 : scale), left(scale < 0 ? -scale : 0) {
    if (sf > 0) {
      offset_quotient = lanes::splat64(static_cast<int64_t>(uint64_t{1} << (63 - sf)));
      below_half_mask = lanes::splat64(static_cast<int64_t>((uint64_t{1} << (sf - 1)) - 1));
    }
  }
  // 64-bit lanes that fit 32 bits keep their low half; the others take
  // the extreme of their sign.
  static lanes::ivec saturate(lanes::ivec v, lanes::ivec low_result) {
    using namespace lanes;
    const ivec high = shift_right64(v, 32);
    const ivec fits = equal32(high, arith_right32(v, 31));
    return select(fits, low_result, bit_xor(arith_right32(high, 31), splat32(INT32_MAX)));
  }
  lanes::ivec operator()(lanes::ivec p) const {
    using namespace lanes;
    if (sf <= 0) return saturate(p, left(p));
    const ivec offset = bit_xor(p, splat64(INT64_MIN));
    const ivec quotient = sub64(shift_right64(offset, sf), offset_quotient);
    const ivec half_bit = bit_and(shift_right64(offset, sf - 1), splat64(1));
    const ivec zero32 = equal32(bit_and(offset, below_half_mask), zero());
    const ivec exact_half = bit_and(zero32, shift_right64(zero32, 32));
    // Only bit 0 of exact_half matters: half_bit & (quotient | beyond half).
    const ivec increment = and_not(and_not(quotient, exact_half), half_bit);
    const ivec rounded = add64(quotient, increment);
    return saturate(rounded, rounded);
  }
};

// The low 32 bits of the even 64-bit lanes r0 and of r1, interleaved.
inline lanes::ivec interleave_low(lanes::ivec r0, lanes::ivec r1) {
  using namespace lanes;
  return select(splat64(0xFFFFFFFF), r0, shift_left64(r1, 32));
}

// Real 32-bit members of the exact rule.
template <class Operand>
void multiply_32s(const int32_t* a, const Operand& b, int32_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const to_32s_from_64 scale(sf);
  sweep(
      dst, count, vector_bytes / 4,
      [&](int64_t i) {
        const ivec x = load(a + i), y = b.vector(i);
        const ivec even = multiply_even_s32(x, y);
        const ivec odd = multiply_even_s32(shift_right64(x, 32), shift_right64(y, 32));
        store(dst + i, interleave_low(scale(even), scale(odd)));
      },
      [&](int64_t i) {
        write_element(dst + i, rule<int32_t>(wide{read_element(a + i)} * wide{b.scalar(i)}, sf));
      });
}

// Complex 32-bit products: the real part fits 64 bits; the imaginary part
// leaves them only as +2^63 (all four parts -2^31), which wraps to -2^63, a
// value no product sum reaches, so those lanes take the result of 2^63.
template <class Operand>
void multiply_32sc(const int32_t* a, const Operand& b, int32_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const to_32s_from_64 scale(sf);
  const ivec wrapped = splat64(INT64_MIN);
  const ivec overflow_result = splat64(rule<int32_t>(wide{1} << 63, sf));
  auto* pairs = reinterpret_cast<uint64_t*>(dst);
  sweep(pairs, count, vector_bytes / 8, [&](int64_t i) {
    const ivec x = load(a + 2 * i), y = b.vector(2 * i);
    const ivec x_odd = shift_right64(x, 32), y_odd = shift_right64(y, 32);
    const ivec real = sub64(multiply_even_s32(x, y), multiply_even_s32(x_odd, y_odd));
    const ivec imaginary = add64(multiply_even_s32(x, y_odd), multiply_even_s32(x_odd, y));
    const ivec both_wrapped = equal32(imaginary, wrapped);
    const ivec is_wrapped = bit_and(both_wrapped, shift_left64(both_wrapped, 32));
    const ivec im = select(shift_right64(is_wrapped, 32), overflow_result, scale(imaginary));
    (void)is_wrapped;
    store(dst + 2 * i, interleave_low(scale(real), im));
  }, [&](int64_t i) {
    const wide ar = read_element(a + 2 * i), ai = read_element(a + 2 * i + 1);
    const wide br = b.scalar(2 * i), bi = b.scalar(2 * i + 1);
    const int32_t re = rule<int32_t>(ar * br - ai * bi, sf), im = rule<int32_t>(ar * bi + ai * br, sf);
    write_element(dst + 2 * i, re);
    write_element(dst + 2 * i + 1, im);
  });
}

// A real 32-bit vector times both parts of a complex one: each a value is
// duplicated into the two 32-bit lanes of its complex element.
inline void multiply_32s32sc(const int32_t* a, const int32_t* b, int32_t* dst, int64_t count, int sf) {
  using namespace lanes;
  const to_32s_from_64 scale(sf);
  const int64_t half = vector_bytes / 8;  // complex elements per vector
  const auto product = [&](ivec duplicated, ivec y) {
    const ivec re = multiply_even_s32(duplicated, y);
    const ivec im = multiply_even_s32(duplicated, shift_right64(y, 32));
    return interleave_low(scale(re), scale(im));
  };
  auto* pairs = reinterpret_cast<uint64_t*>(dst);
  sweep(
      pairs, count, 2 * half,
      [&](int64_t i) {
        const ivec x = spread(load(a + i));
        store(dst + 2 * i, product(unpack_low32(x, x), load(b + 2 * i)));
        store(dst + 2 * (i + half), product(unpack_high32(x, x), load(b + 2 * (i + half))));
      },
      [&](int64_t i) {
        const int32_t re =
            rule<int32_t>(wide{read_element(a + i)} * wide{read_element(b + 2 * i)}, sf);
        const int32_t im =
            rule<int32_t>(wide{read_element(a + i)} * wide{read_element(b + 2 * i + 1)}, sf);
        write_element(dst + 2 * i, re);
        write_element(dst + 2 * i + 1, im);
      });
}

// The double-precision rule: t = a x b rounded once to a double, times the
// exact power 2^-sf, clamped to the int32 range and converted under the
// current rounding mode (multiply_32s_rounded sets round-to-nearest when
// sf != 0).
inline void multiply_32s_double(const int32_t* a, const int32_t* b, int32_t* dst, int64_t count, int sf) {
  const double power = std::bit_cast<double>(static_cast<uint64_t>(1023 - sf) << 52);
  const auto single = [&](int64_t i) {
    double t =
        static_cast<double>(read_element(a + i)) * static_cast<double>(read_element(b + i)) * power;
    t = t > 2147483647.0 ? 2147483647.0 : t < -2147483648.0 ? -2147483648.0 : t;
    write_element(dst + i, _mm_cvtsd_si32(_mm_set_sd(t)));
  };
#if defined(__AVX__)
  const __m256d scale = _mm256_set1_pd(power), high = _mm256_set1_pd(2147483647.0), low = _mm256_set1_pd(-2147483648.0);
  const auto four = [&](const int32_t* x, const int32_t* y, int32_t* out) {
    const __m256d product = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x))),
                                          _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y))));
    const __m256d t = _mm256_max_pd(_mm256_min_pd(_mm256_mul_pd(product, scale), high), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_cvtpd_epi32(t));
  };
  sweep(dst, count, 8, [&](int64_t i) {
    four(a + i, b + i, dst + i);
    four(a + i + 4, b + i + 4, dst + i + 4);
  }, single);
#else
  const __m128d scale = _mm_set1_pd(power), high = _mm_set1_pd(2147483647.0), low = _mm_set1_pd(-2147483648.0);
  const auto two = [&](const int32_t* x, const int32_t* y) {
    const __m128d product = _mm_mul_pd(_mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x))),
                                       _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y))));
    return _mm_cvtpd_epi32(_mm_max_pd(_mm_min_pd(_mm_mul_pd(product, scale), high), low));
  };
  sweep(dst, count, 4, [&](int64_t i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi64(two(a + i, b + i), two(a + i + 2, b + i + 2)));
  }, single);
#endif
}

// The rule's entry: a scaled product rounds to nearest even whatever the
// caller's mode; an unscaled one is an exact integer or clamped, which
// every mode converts alike.
inline void multiply_32s_rounded(const int32_t* a, const int32_t* b, int32_t* dst, int64_t count, int sf) {
  if (sf == 0) return multiply_32s_double(a, b, dst, count, 0);
  const nearest_rounding nearest;
  multiply_32s_double(a, b, dst, count, sf);
}

}  // namespace NXR_BUILD_NS::integer

#endif
