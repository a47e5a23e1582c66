// Floating-point multiplies of every build against a scalar loop over the
// defining formulas (fused exactly in the builds that fuse), bit for bit,
// at lengths across the vector body and remainders and at misaligned
// addresses; the special constants 1 and 0; the two 16-bit conversions and
// the caller's rounding mode.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::vecprim {
namespace {

bool fuses(const Build& b) { return b.fused_multiply_add; }

// Byte comparison tells -0.0 from 0.0 and lets a NaN match itself when the payload agrees; the
// special-constant checks need both.
template <class T>
bool same(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// Computes a * b + c with one rounding when fused and two otherwise. For floats a = b = 1 + 2^-12
// and c = -(1 + 2^-11), the fused result is 2^-24, while the separate product rounds to 1 + 2^-11
// and the sum is 0.
template <class T>
T fused_or_not(bool fused, T a, T b, T c) {
  if (fused) return std::fma(a, b, c);
  const T product = a * b;
  return product + c;
}

// p x q as the entries define it.
template <class T>
void complex_reference(bool fused, const T* p, const T* q, T* out) {
  // This product is rounded on its own in either mode; only the one with p[0] is fused. Swapping p
  // and q therefore leaves the real part alone but can change the last bit of the imaginary part,
  // so callers must pass the operands in the order the entry uses.
  const T cross = p[1] * q[1];
  const T re = fused_or_not(fused, p[0], q[0], -cross);
  const T im = fused_or_not(fused, p[0], q[1], p[1] * q[0]);
  out[0] = re, out[1] = im;
}

// Repeatable values: the same seed gives the same sequence. The remainder yields integers from
// -1000000 to 1000000, so after the division they lie within about 333.2 of zero, finite and
// mostly inexact.
template <class T>
std::vector<T> sample(int64_t count, int seed) {
  std::vector<T> values(count);
  uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
  for (auto& v : values) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<T>(static_cast<int64_t>(state >> 11) % 2000001 - 1000000) / T(3001);
  }
  return values;
}

// Clusters such as 7, 8, 9 and 31, 32, 33 put lengths just below, at and just above powers of two,
// where a vector loop hands over to its remainder.
const std::vector<int64_t> lengths = {1, 2, 3, 7, 8, 9, 14, 15, 16, 17, 28, 29, 31, 32, 33, 64, 65, 100};

// Passed by value as the complex constant, so the order re, im is part of the call's signature.
template <class T>
struct Pair { T re, im; };

// Real and complex, constant and vector, in place and out of place: the
// eight entries of one precision.
template <class T>
void check_precision(const Build& b, const std::string& p) {
  const bool fused = fuses(b);
  const std::string c = p + "c";
  auto mulc_i_raw = build_symbol<int(T*, int32_t, T)>("dft", b.tag, "kvqsMulC_" + p + "_I");
  // This entry takes its constant last, unlike the complex one; the wrapper puts it first so the
  // calls below read alike. The null check further down tests the raw pointer.
  auto mulc_i = [mulc_i_raw](T value, T* data, int32_t count) { return mulc_i_raw(data, count, value); };
  auto mulc = build_symbol<int(const T*, T, T*, int32_t)>("dft", b.tag, "kvqsMulC_" + p);
  auto mul_i = build_symbol<int(const T*, T*, int32_t)>("dft", b.tag, "kvqsMul_" + p + "_I");
  auto mul = build_symbol<int(const T*, const T*, T*, int32_t)>("dft", b.tag, "kvqsMul_" + p);
  auto cmulc_i = build_symbol<int(Pair<T>, T*, int32_t)>("dft", b.tag, "kvqsMulC_" + c + "_I");
  auto cmulc = build_symbol<int(const T*, Pair<T>, T*, int32_t)>("dft", b.tag, "kvqsMulC_" + c);
  auto cmul_i = build_symbol<int(const T*, T*, int32_t)>("dft", b.tag, "kvqsMul_" + c + "_I");
  auto cmul = build_symbol<int(const T*, const T*, T*, int32_t)>("dft", b.tag, "kvqsMul_" + c);
  ASSERT_TRUE(mulc_i_raw && mulc && mul_i && mul && cmulc_i && cmulc && cmul_i && cmul) << b.tag << " " << p;
  const Pair<T> constant{T(0.7071), T(-1.25)};
  for (int64_t n : lengths)
    for (Alignment alignment : {Alignment::aligned, Alignment::misaligned}) {
      SCOPED_TRACE(std::string(b.tag) + " " + p + " n=" + std::to_string(n) +
                   (alignment == Alignment::aligned ? " aligned" : " misaligned"));
      const auto x = sample<T>(2 * n, 1), y = sample<T>(2 * n, 2);
      GuardedBuffer<T> a(2 * n, {Interior::zero, alignment, 0}), d(2 * n, {Interior::zero, alignment, 0});
      // Every call starts from a = x and d = y. The in-place entries overwrite d, so skipping this
      // would feed one entry's result to the next.
      auto reset = [&] { a.assign(x); d.assign(y); };
      auto check = [&](GuardedBuffer<T>& out, int64_t count, auto expect, const char* what) {
        for (int64_t i = 0; i < count; ++i) ASSERT_TRUE(same(out[i], expect(i))) << what << " at " << i;
        ASSERT_TRUE(out.guards_intact()) << what;
      };
      // Neither 0 nor 1, so the ordinary multiplication is tested here; those two constants are
      // handled separately below.
      const T value = T(-2.3);
      reset();
      ASSERT_EQ(mulc(a.data(), value, d.data(), n), 0);
      check(d, n, [&](int64_t i) { return x[i] * value; }, "MulC");
      reset();
      ASSERT_EQ(mulc_i(value, d.data(), n), 0);
      check(d, n, [&](int64_t i) { return y[i] * value; }, "MulC_I");
      reset();
      // The destination is also the second source, so each element of d must be read before it is
      // overwritten.
      ASSERT_EQ(mul(a.data(), d.data(), d.data(), n), 0);
      check(d, n, [&](int64_t i) { return x[i] * y[i]; }, "Mul dst = src2");
      reset();
      ASSERT_EQ(mul_i(a.data(), d.data(), n), 0);
      check(d, n, [&](int64_t i) { return x[i] * y[i]; }, "Mul_I");

      // Builds a function from scalar index to expected value. Step 2 walks interleaved elements
      // and step 0 repeats a constant: i = 5 picks element 2, scalars 4 and 5, and returns the
      // imaginary part. The inner lambda copies its captures because these parameters are gone
      // when it runs.
      auto complex_expect = [&](const T* p_base, int p_step, const T* q_base, int q_step) {
        return [=](int64_t i) {
          T out[2];
          complex_reference(fused, p_base + (i / 2) * p_step, q_base + (i / 2) * q_step, out);
          return out[i % 2];
        };
      };
      const T k[2] = {constant.re, constant.im};
      reset();
      ASSERT_EQ(cmulc(a.data(), constant, d.data(), n), 0);
      // The single-precision entries take the constant as p, the double ones as q. In fusing
      // builds this decides which imaginary product is rounded first: k.im * x.re for floats, x.im
      // * k.re for doubles.
      if (p == "32f") check(d, 2 * n, complex_expect(k, 0, x.data(), 2), "MulC complex");
      else check(d, 2 * n, complex_expect(x.data(), 2, k, 0), "MulC complex");
      reset();
      ASSERT_EQ(cmulc_i(constant, d.data(), n), 0);
      if (p == "32f") check(d, 2 * n, complex_expect(k, 0, y.data(), 2), "MulC_I complex");
      else check(d, 2 * n, complex_expect(y.data(), 2, k, 0), "MulC_I complex");
      reset();
      ASSERT_EQ(cmul(a.data(), d.data(), d.data(), n), 0);
      // Operand roles differ from the in-place entry below, where p is the first source, so the
      // two may differ in the last bit of the imaginary part when fused.
      check(d, 2 * n, complex_expect(y.data(), 2, x.data(), 2), "Mul complex (p = src2)");
      reset();
      ASSERT_EQ(cmul_i(a.data(), d.data(), n), 0);
      check(d, 2 * n, complex_expect(x.data(), 2, y.data(), 2), "Mul_I complex (p = src)");
    }

  // Special constants: 1 copies bit for bit, either zero writes +0 over
  // everything, NaN multiplies; the complex (1, 0) still multiplies.
  T nan_payload;
  if constexpr (sizeof(T) == 4) nan_payload = std::bit_cast<T>(uint32_t{0x7FC0BEEF});
  else nan_payload = std::bit_cast<T>(uint64_t{0x7FF800000000BEEF});
  const T inf = std::numeric_limits<T>::infinity();
  std::vector<T> special = {nan_payload, T(-0.0), -inf, T(-3), T(5)};
  std::vector<T> data = special, out(5);
  ASSERT_EQ(mulc_i(T(1), data.data(), 5), 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(same(data[i], special[i])) << b.tag;
  ASSERT_EQ(mulc(special.data(), T(1), out.data(), 5), 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(same(out[i], special[i])) << b.tag;
  // A real multiplication would give NaN for the infinity and the NaN and -0.0 for some finite
  // elements, so +0 everywhere requires a fill, whichever sign the zero constant has.
  for (T zero : {T(0), T(-0.0)}) {
    data = special;
    ASSERT_EQ(mulc_i(zero, data.data(), 5), 0);
    for (T v : data) EXPECT_TRUE(same(v, T(0))) << b.tag;
    ASSERT_EQ(mulc(special.data(), zero, out.data(), 5), 0);
    for (T v : out) EXPECT_TRUE(same(v, T(0))) << b.tag;
  }
  data = special;
  // NaN equals neither 0 nor 1, so it must not be taken for either special constant.
  ASSERT_EQ(mulc_i(std::numeric_limits<T>::quiet_NaN(), data.data(), 5), 0);
  for (T v : data) EXPECT_TRUE(std::isnan(v)) << b.tag;
  T element[2] = {T(2), std::numeric_limits<T>::quiet_NaN()};
  // Copying would leave element[0] at 2. Multiplying gives 2 * 1 - NaN * 0, which is NaN.
  ASSERT_EQ(cmulc_i(Pair<T>{T(1), T(0)}, element, 1), 0);
  EXPECT_TRUE(std::isnan(element[0]) && std::isnan(element[1])) << b.tag;

  // Statuses: null before length, nothing written.
  data = special;
  // Null and zero length together return -8, which fixes the order of the checks. The zero
  // constant also shows that the fill does not run ahead of them.
  EXPECT_EQ(mulc_i(T(0), nullptr, 0), -8);
  EXPECT_EQ(mulc_i(T(0), data.data(), 0), -6);
  EXPECT_EQ(mulc(data.data(), T(0), nullptr, 5), -8);
  EXPECT_EQ(mul(data.data(), nullptr, data.data(), 5), -8);
  EXPECT_EQ(mul_i(data.data(), data.data(), -1), -6);
  EXPECT_EQ(cmulc(nullptr, constant, data.data(), 1), -8);
  EXPECT_EQ(cmulc_i(constant, data.data(), 0), -6);
  EXPECT_EQ(cmul(nullptr, data.data(), data.data(), 1), -8);
  EXPECT_EQ(cmul_i(data.data(), nullptr, 1), -8);
  // None of the refused calls above may have touched data, which several of them received as
  // destination.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(same(data[i], special[i])) << b.tag;
}

TEST(FloatMultiply, EveryEntryAgainstTheScalarFormula) {
  for_each_build([](const Build& b) {
    check_precision<float>(b, "32f");
    check_precision<double>(b, "64f");
  });
}

TEST(FloatMultiply, ConversionsToSixteenBits) {
  for_each_build([](const Build& b) {
    auto low = build_symbol<int(const float*, float, int16_t*, int32_t)>("dft", b.tag, "kvqsMulC_Low_32f16s");
    auto scaled = build_symbol<int(const float*, float, int16_t*, int32_t, int)>("dft", b.tag, "kvqsMulC_32f16s_Sfs");
    ASSERT_TRUE(low && scaled) << b.tag;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> src = {2.5f, 3.5f, 40000.0f, -40000.0f, 3.0e9f, nan, 1.0e10f, 5.0f, 7.0f, -2.5f};
    std::vector<int16_t> dst(src.size());
    ASSERT_EQ(low(src.data(), 1.0f, dst.data(), static_cast<int32_t>(src.size())), 0);
    // Expects conversion to int32 first, then saturation: 40000 becomes 32767, but 3.0e9, 1.0e10
    // and NaN have no int32 value, turn into the lowest one and end as -32768. Ties go to even, so
    // 2.5 gives 2 and 3.5 gives 4.
    const std::vector<int16_t> want_low = {2, 4, 32767, -32768, -32768, -32768, -32768, 5, 7, -2};
    EXPECT_EQ(dst, want_low) << b.tag;
    ASSERT_EQ(scaled(src.data(), 1.0f, dst.data(), static_cast<int32_t>(src.size()), 0), 0);
    // Here values are limited before conversion, so large positive inputs and NaN give 32767
    // instead.
    const std::vector<int16_t> want_zero = {2, 4, 32767, -32768, 32767, 32767, 32767, 5, 7, -2};
    EXPECT_EQ(dst, want_zero) << b.tag;
    ASSERT_EQ(scaled(src.data(), 1.0f, dst.data(), static_cast<int32_t>(src.size()), 1), 0);
    EXPECT_EQ(dst[7], 2) << b.tag;   // 2.5 to even
    EXPECT_EQ(dst[8], 4) << b.tag;   // 3.5 to even
    EXPECT_EQ(dst[9], -1) << b.tag;  // -1.25
    // A scale factor of 500 acts as 126: 2^126 x 2^-126.
    const float big = std::ldexp(1.0f, 126);
    // Without the limit, 2^-500 would underflow to zero in a float and the result would be 0, not
    // 1.
    ASSERT_EQ(scaled(&big, 1.0f, dst.data(), 1, 500), 0);
    EXPECT_EQ(dst[0], 1) << b.tag;
    // The caller's rounding mode survives, and rounding inside is to nearest.
    const unsigned saved = _mm_getcsr();
    // Bits 13 and 14 of MXCSR select the rounding mode; both set means truncation.
    _mm_setcsr((saved & ~0x6000u) | 0x6000u);  // toward zero
    ASSERT_EQ(scaled(src.data(), 1.0f, dst.data(), 2, 0), 0);
    const unsigned after = _mm_getcsr();
    // Restored before the expectations, so a failing one cannot leave the changed mode behind for
    // later code.
    _mm_setcsr(saved);
    EXPECT_EQ(after & 0x6000u, 0x6000u) << b.tag;
    // 3.5 tells the modes apart: nearest gives 4, truncation 3. dst[0] could not, since 2.5 gives
    // 2 in both.
    EXPECT_EQ(dst[1], 4) << b.tag;
    EXPECT_EQ(low(nullptr, 1.0f, dst.data(), 0), -8);
    EXPECT_EQ(scaled(src.data(), 1.0f, dst.data(), 0, 0), -6);
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
