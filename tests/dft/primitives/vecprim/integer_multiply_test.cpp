// Integer multiplies with a scale factor in every build, against the
// 128-bit reference rule (and, for the two 32-bit vector members, the
// double-precision rule they are specified by): every entry over scale
// factors from below the saturated-sign limit to past the zero limit,
// constants including 0, 1 and the type minimum, misaligned arrays, in
// place and out of place; the statuses; the spelled-out cases.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "integer_reference.h"
#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::vecprim {
namespace {

// Around every switch of the widest kernels (blocks of 32 bytes, a peel
// from two blocks on, a tail), in elements of 1 to 8 bytes.
const std::vector<int64_t> lengths = {1, 3, 8, 17, 33, 64, 65, 100, 131};

// Fills a vector with repeatable pseudo-random values, so a failure can be reproduced from the
// same count and seed. A 64-bit linear congruential step advances the state, and its wraparound is
// intended.
template <class T>
std::vector<T> sample(int64_t count, int seed) {
  std::vector<T> values(count);
  // The int sum is converted to 64 bits before multiplying, so a negative seed (a scale factor is
  // mixed in by the callers) wraps to a valid state. A seed of -11 gives state 0, which the
  // additive constant in the loop moves off zero at once.
  uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 11);
  const T extremes[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1), T(3)};
  for (int64_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top four bits, 0 to 15, pick the kind of value: 0 to 4 select an extreme, so roughly
    // five values in sixteen are edge cases. The others keep the low bits of state >> 13 that fit
    // T. For unsigned T the minimum is 0, so zero simply comes up twice as often.
    values[i] = (state >> 60) < 5 ? extremes[state >> 60] : static_cast<T>(state >> 13);
  }
  return values;
}

// The expected element i (value i of the destination) from the two inputs.
enum class Shape { real, complex, real_times_complex };

// Computes one destination value straight from the untouched inputs. The index i counts scalar
// values, so for complex shapes an even i is a real part and an odd i the imaginary part of
// element i / 2.
template <class A, class B, class D>
D expected(Shape shape, const std::vector<A>& a, const std::vector<B>& b, bool b_constant, int64_t i, int sf) {
  switch (shape) {
    case Shape::real:
      return reference_rule<D>(wide{a[i]} * wide{b[b_constant ? 0 : i]}, sf);
    // One real value serves two neighbouring outputs: outputs 6 and 7 both use a[3], times b[6]
    // and b[7].
    case Shape::real_times_complex:
      return reference_rule<D>(wide{a[i / 2]} * wide{b[i]}, sf);
    case Shape::complex: {
      const int64_t k = i / 2, q = b_constant ? 0 : k;
      // The parts are widened before multiplying because the sum of two 32-bit products can reach
      // 2^63, one more than int64_t holds. Scaling and clamping apply once to the whole sum, not
      // to each product.
      const wide ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * q], bi = b[2 * q + 1];
      return reference_rule<D>(i % 2 == 0 ? ar * br - ai * bi : ar * bi + ai * br, sf);
    }
  }
  return 0;
}

// The 32-bit vector members: product rounded to a double, scaled exactly,
// clamped, converted to nearest even.
int32_t double_rule(int32_t a, int32_t b, int sf) {
  // The largest product magnitude is 2^62, from two type minimums. At sf = 63 that is exactly one
  // half, which goes to the even value 0, and smaller products lie below one half.
  if (sf > 62) return 0;
  // Here a nonzero product is multiplied by at least 2^32 and so saturates, while zero stays zero.
  // Rounding to a double cannot change that outcome, so the integer rule gives the same answer.
  if (sf < -31) return reference_rule<int32_t>(wide{a} * wide{b}, sf);
  // Only the multiplication a * b can round, when the product needs more than 53 bits; the power
  // of two changes just the exponent. This is why the result may differ from the 128-bit rule near
  // a tie.
  double t = static_cast<double>(a) * static_cast<double>(b) * std::ldexp(1.0, -sf);
  // Clamping comes before the conversion, since casting an out-of-range double to int32_t is
  // undefined. Both limits are exact doubles.
  t = std::fmin(std::fmax(t, -2147483648.0), 2147483647.0);
  return static_cast<int32_t>(std::nearbyint(t));
}

struct Entry {
  std::string name;
  Shape shape;
  // The tables below fill these by position, so the order matters: an entry without a scale factor
  // must spell out double_precision as false to reach has_sf.
  bool constant, in_place, double_precision = false, has_sf = true;
};

// A and B are the scalar types of the two operands and D that of the result; complex data uses its
// component type. In-place entries need A and D to be the same type, because the result is read
// back from the first buffer.
template <class A, class B, class D>
void check_entries(const Build& build, const std::vector<Entry>& entries) {
  const int parts_a = 1;
  (void)parts_a;
  for (const Entry& e : entries) {
    void* symbol = find_build_symbol("dft", build.tag, e.name);
    ASSERT_NE(symbol, nullptr) << e.name << " " << build.tag;
    const int values_per = e.shape == Shape::real ? 1 : 2;
    // The list brackets the points where results change. For 8 bits, 1 scaled by -7 gives 128 but
    // by -8 saturates; for 32-bit complex, a sum of 2^63 gives 1 at sf = 63 and a tie, hence 0, at
    // 64. Entries without a scale factor are held to the rule at 0.
    const std::vector<int> sfs = e.has_sf ? std::vector<int>{-70, -64, -63, -32, -31, -30, -16, -15, -14, -8, -7, -1, 0, 1,
                                                            2, 3, 15, 16, 17, 23, 30, 31, 32, 53, 62, 63, 64, 65, 200}
                                          : std::vector<int>{0};
    for (int64_t n : lengths)
      for (int sf : sfs)
        for (Alignment alignment : {Alignment::aligned, Alignment::misaligned})
          for (int special = 0; special < (e.constant ? 4 : 1); ++special) {
            const int64_t a_values = e.shape == Shape::complex ? 2 * n : n;
            const int64_t out_values = values_per * n;
            // x and y stay unchanged as the reference inputs; the kernels work on guarded copies,
            // which an in-place call overwrites.
            std::vector<A> x = sample<A>(a_values, static_cast<int>(n * 7 + sf));
            std::vector<B> y = sample<B>(e.constant ? (e.shape == Shape::complex ? 2 : 1) : out_values,
                                         static_cast<int>(n * 13 - sf));
            if (special == 1) y.assign(y.size(), B(0));
            // A complex constant becomes 1 + 0i, the true identity, rather than 1 + 1i.
            if (special == 2) y.assign(y.size(), B(1)), y.size() == 2 ? (void)(y[1] = 0) : (void)0;
            // For a complex constant only the imaginary part becomes the minimum, and the real
            // part stays as sampled.
            if (special == 3) y.back() = std::numeric_limits<B>::min();
            GuardedBuffer<A> a(a_values, {Interior::zero, alignment, 0});
            GuardedBuffer<B> second(y.size(), {Interior::zero, alignment, 0});
            GuardedBuffer<D> out(out_values, {Interior::zero, alignment, 0});
            a.assign(x);
            second.assign(y);
            B constant_word[2] = {y[0], y.size() > 1 ? y[1] : B(0)};
            int status;
            if (e.constant && e.shape == Shape::complex) {
              uint64_t word = 0;
              // A complex constant is passed as one integer holding both parts in memory order,
              // real part first. Two 16-bit parts fill four bytes, so they go through the uint32_t
              // signature; two 32-bit parts need uint64_t.
              std::memcpy(&word, constant_word, 2 * sizeof(B));
              if (sizeof(B) == 2) {
                const uint32_t w = static_cast<uint32_t>(word);
                // The symbol is untyped, so each cast must match the entry's exact signature;
                // in-place constant entries take the constant first and out-of-place ones take it
                // second.
                status = e.in_place ? reinterpret_cast<int (*)(uint32_t, A*, int, int)>(symbol)(w, a.data(), n, sf)
                                    : reinterpret_cast<int (*)(const A*, uint32_t, D*, int, int)>(symbol)(a.data(), w, out.data(), n, sf);
              } else {
                status = e.in_place ? reinterpret_cast<int (*)(uint64_t, A*, int, int)>(symbol)(word, a.data(), n, sf)
                                    : reinterpret_cast<int (*)(const A*, uint64_t, D*, int, int)>(symbol)(a.data(), word, out.data(), n, sf);
              }
            } else if (e.constant) {
              if (e.has_sf)
                status = e.in_place ? reinterpret_cast<int (*)(B, A*, int, int)>(symbol)(y[0], a.data(), n, sf)
                                    : reinterpret_cast<int (*)(const A*, B, D*, int, int)>(symbol)(a.data(), y[0], out.data(), n, sf);
              else
                status = reinterpret_cast<int (*)(B, A*, int)>(symbol)(y[0], a.data(), n);
            } else if (e.in_place) {
              // (src, srcDst): the first operand is the vector src, the result lands in srcDst.
              status = e.has_sf ? reinterpret_cast<int (*)(const B*, A*, int, int)>(symbol)(second.data(), a.data(), n, sf)
                                : reinterpret_cast<int (*)(const B*, A*, int)>(symbol)(second.data(), a.data(), n);
            } else {
              status = e.has_sf ? reinterpret_cast<int (*)(const A*, const B*, D*, int, int)>(symbol)(a.data(), second.data(), out.data(), n, sf)
                                : reinterpret_cast<int (*)(const A*, const B*, D*, int)>(symbol)(a.data(), second.data(), out.data(), n);
            }
            ASSERT_EQ(status, 0) << e.name << " " << build.tag << " n=" << n << " sf=" << sf;
            const D* result = e.in_place ? reinterpret_cast<const D*>(a.data()) : out.data();
            for (int64_t i = 0; i < out_values; ++i) {
              D want;
              // This branch indexes y by i, so the flag is only valid for entries with two real
              // vectors, not for a constant.
              if (e.double_precision) want = static_cast<D>(double_rule(static_cast<int32_t>(x[i]), static_cast<int32_t>(y[i]), sf));
              else if (e.shape == Shape::real_times_complex && e.in_place)
                want = expected<B, A, D>(e.shape, y, x, false, i, sf);
              else want = expected<A, B, D>(e.shape, x, y, e.constant, i, sf);
              ASSERT_EQ(wide{result[i]}, wide{want}) << e.name << " " << build.tag << " n=" << n << " sf=" << sf
                                                     << " special=" << special << " i=" << i;
            }
            // Checked after each call, sources included, so a write outside an array fails even
            // when the values are right.
            ASSERT_TRUE(a.guards_intact() && second.guards_intact() && out.guards_intact()) << e.name;
          }
  }
}

TEST(IntegerMultiply, EveryEntryOfEveryBuild) {
  for_each_build([](const Build& b) {
    check_entries<uint8_t, uint8_t, uint8_t>(b, {{"kvqsMulC_8u_ISfs", Shape::real, true, true},
                                                 {"kvqsMulC_8u_Sfs", Shape::real, true, false},
                                                 {"kvqsMul_8u_ISfs", Shape::real, false, true},
                                                 {"kvqsMul_8u_Sfs", Shape::real, false, false}});
    // The last two flags turn off double precision and the scale factor. The largest product, 255
    // * 255 = 65025, fits the 16-bit result without clamping.
    check_entries<uint8_t, uint8_t, uint16_t>(b, {{"kvqsMul_8u16u", Shape::real, false, false, false, false}});
    check_entries<int16_t, int16_t, int16_t>(b, {{"kvqsMulC_16s_I", Shape::real, true, true, false, false},
                                                 {"kvqsMulC_16s_ISfs", Shape::real, true, true},
                                                 {"kvqsMulC_16s_Sfs", Shape::real, true, false},
                                                 {"kvqsMul_16s_I", Shape::real, false, true, false, false},
                                                 {"kvqsMul_16s_ISfs", Shape::real, false, true},
                                                 {"kvqsMul_16s", Shape::real, false, false, false, false},
                                                 {"kvqsMul_16s_Sfs", Shape::real, false, false},
                                                 {"kvqsMulC_16sc_ISfs", Shape::complex, true, true},
                                                 {"kvqsMulC_16sc_Sfs", Shape::complex, true, false},
                                                 {"kvqsMul_16sc_ISfs", Shape::complex, false, true},
                                                 {"kvqsMul_16sc_Sfs", Shape::complex, false, false}});
    check_entries<int16_t, int16_t, int32_t>(b, {{"kvqsMul_16s32s_Sfs", Shape::real, false, false}});
    check_entries<uint16_t, int16_t, int16_t>(b, {{"kvqsMul_16u16s_Sfs", Shape::real, false, false}});
    // Only the two real vector entries set the double-precision flag; the constant and complex
    // ones are held to the exact 128-bit rule.
    check_entries<int32_t, int32_t, int32_t>(b, {{"kvqsMulC_32s_ISfs", Shape::real, true, true},
                                                 {"kvqsMulC_32s_Sfs", Shape::real, true, false},
                                                 {"kvqsMul_32s_ISfs", Shape::real, false, true, true},
                                                 {"kvqsMul_32s_Sfs", Shape::real, false, false, true},
                                                 {"kvqsMulC_32sc_ISfs", Shape::complex, true, true},
                                                 {"kvqsMulC_32sc_Sfs", Shape::complex, true, false},
                                                 {"kvqsMul_32sc_ISfs", Shape::complex, false, true},
                                                 {"kvqsMul_32sc_Sfs", Shape::complex, false, false},
                                                 {"kvqsMul_32s32sc_Sfs", Shape::real_times_complex, false, false}});
  });
}

TEST(IntegerMultiply, SpelledOutCasesAndStatuses) {
  for_each_build([](const Build& b) {
    auto mul16 = build_symbol<int(const int16_t*, const int16_t*, int16_t*, int, int)>("dft", b.tag, "kvqsMul_16s_Sfs");
    auto mul32sc = build_symbol<int(const int32_t*, const int32_t*, int32_t*, int, int)>("dft", b.tag, "kvqsMul_32sc_Sfs");
    auto mulc8 = build_symbol<int(const uint8_t*, uint8_t, uint8_t*, int, int)>("dft", b.tag, "kvqsMulC_8u_Sfs");
    auto mul16s32f = build_symbol<int(const int16_t*, const int16_t*, float*, int)>("dft", b.tag, "kvqsMul_16s32f");
    ASSERT_TRUE(mul16 && mul32sc && mulc8 && mul16s32f) << b.tag;
    const int16_t m[1] = {-32768};
    int16_t r[1];
    // The product is 2^30. Shifted by 15 it is 32768, one above the maximum, so it clamps; by 16
    // it is 16384; by 31 it is exactly one half and rounds to the even 0.
    for (auto [sf, want] : std::vector<std::pair<int, int>>{{0, 32767}, {1, 32767}, {15, 32767}, {16, 16384}, {31, 0}}) {
      ASSERT_EQ(mul16(m, m, r, 1, sf), 0);
      EXPECT_EQ(r[0], want) << b.tag << " sf=" << sf;
    }
    // Squaring this element gives a real part of 2^62 - 2^62 = 0 and an imaginary part of 2^63,
    // which overflows a signed 64-bit sum. Scaled by 63 the imaginary part must be 1, not -1.
    const int32_t big[2] = {INT32_MIN, INT32_MIN};
    int32_t out[2];
    ASSERT_EQ(mul32sc(big, big, out, 1, 0), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], INT32_MAX);
    ASSERT_EQ(mul32sc(big, big, out, 1, 63), 0);
    EXPECT_EQ(out[1], 1);
    const uint8_t ones[2] = {1, 0};
    uint8_t bytes[2];
    ASSERT_EQ(mulc8(ones, 1, bytes, 2, -7), 0);
    EXPECT_EQ(bytes[0], 128);
    ASSERT_EQ(mulc8(ones, 1, bytes, 2, -8), 0);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    // The product -289564320 is a multiple of 32, the float spacing at that size, so the
    // comparison is exact.
    const int16_t p[1] = {12345}, q[1] = {-23456};
    float f[1];
    ASSERT_EQ(mul16s32f(p, q, f, 1), 0);
    EXPECT_EQ(f[0], static_cast<float>(12345 * -23456));
    // Statuses: every pointer first (even a zero constant), then the length.
    EXPECT_EQ(mulc8(nullptr, 0, bytes, 0, 0), -8);
    EXPECT_EQ(mulc8(ones, 0, nullptr, 2, 0), -8);
    EXPECT_EQ(mulc8(ones, 0, bytes, 0, 0), -6);
    EXPECT_EQ(mul16(m, nullptr, r, 1, 0), -8);
    // The length error is reported even with a scale factor that would make every result zero.
    EXPECT_EQ(mul32sc(big, big, out, -5, 99), -6);
  });
}

// Out-of-place complex 16-bit calls whose destination is one of the sources
// run in place and give the same values; the statuses come first.
TEST(IntegerMultiply, ComplexDestinationOnASource) {
  for_each_build([](const Build& b) {
    auto mul = build_symbol<int(const int16_t*, const int16_t*, int16_t*, int, int)>("dft", b.tag, "kvqsMul_16sc_Sfs");
    auto mulc = build_symbol<int(const int16_t*, uint32_t, int16_t*, int, int)>("dft", b.tag, "kvqsMulC_16sc_Sfs");
    ASSERT_TRUE(mul && mulc) << b.tag;
    for (int64_t n : lengths)
      for (int sf : {-20, -3, 0, 1, 5, 31, 32}) {
        const auto x = sample<int16_t>(2 * n, static_cast<int>(n + sf)), y = sample<int16_t>(2 * n, static_cast<int>(n - sf));
        std::vector<int16_t> want(2 * n);
        for (int64_t i = 0; i < 2 * n; ++i) want[i] = expected<int16_t, int16_t, int16_t>(Shape::complex, x, y, false, i, sf);
        // The first pass writes over the second source, the next over the first. Sources are
        // copied afresh each time because the call destroys one of them. Both output parts need
        // both input parts, so a real part stored too early would spoil the imaginary one.
        for (int which = 0; which < 2; ++which) {
          std::vector<int16_t> a = x, c = y;
          int16_t* d = which ? a.data() : c.data();
          ASSERT_EQ(mul(a.data(), c.data(), d, static_cast<int>(n), sf), 0);
          for (int64_t i = 0; i < 2 * n; ++i) ASSERT_EQ(d[i], want[i]) << b.tag << " n=" << n << " sf=" << sf << " which=" << which;
        }
        std::vector<int16_t> a = x;
        uint32_t word;
        // Takes the first complex element of y as the constant, the same one expected() reads when
        // b_constant is true.
        std::memcpy(&word, y.data(), 4);
        ASSERT_EQ(mulc(a.data(), word, a.data(), static_cast<int>(n), sf), 0);
        for (int64_t i = 0; i < 2 * n; ++i)
          ASSERT_EQ(a[i], (expected<int16_t, int16_t, int16_t>(Shape::complex, x, y, true, i, sf))) << b.tag << " n=" << n;
      }
    int16_t v[2] = {1, 2};
    // Null pointer and zero length together must report the pointer, even though source and
    // destination coincide.
    EXPECT_EQ(mul(v, nullptr, v, 0, 0), -8);
    EXPECT_EQ(mul(v, v, v, 0, 0), -6);
    EXPECT_EQ(mulc(v, 0, v, -1, 0), -6);
    EXPECT_EQ(mulc(nullptr, 0, v, 1, 0), -8);
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
