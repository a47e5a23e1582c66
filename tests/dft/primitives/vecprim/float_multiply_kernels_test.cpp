// Floating-point multiply kernels of every build that carries them, bit
// for bit against a scalar loop over their defining formulas: the complex
// constant, double and int16-conversion kernels (def to avx2; fused in the
// builds that fuse), and the real and complex kernels of the 128-bit
// builds (never fused), at lengths across their short, peel, step and
// tail paths, at destination offsets that peel 0 to 3 elements or none,
// and past the lengths from which they store around the caches. The
// conversions' edge cases and rounding modes are spelled out.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "kit/builds.h"

namespace nxr::test::vecprim {
namespace {

template <class T>
struct Pair {
  T re, im;
};

bool carries_kernels(const Build& b) { return b.tag != "avx512" && b.tag != "avx512_vor"; }
bool is_128_bit(const Build& b) { return b.tag == "def" || b.tag == "sv" || b.tag == "sv3"; }

template <class T>
bool same(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

template <class T>
std::vector<T> sample(int64_t count, int seed) {
  std::vector<T> values(count);
  uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 5);
  for (auto& v : values) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    v = static_cast<T>(static_cast<int64_t>(state >> 11) % 2000001 - 1000000) / T(977);
  }
  return values;
}

template <class T>
T fused_or_not(bool fused, T a, T b, T c) {
  if (fused) return std::fma(a, b, c);
  const T product = a * b;
  return product + c;
}

// A typed view of a ByteBuffer, for handing to the kernels only: the
// buffers start at any byte, so the test reads their elements through
// element_at.
template <class T>
T* typed(ByteBuffer& buffer) { return reinterpret_cast<T*>(buffer.data()); }

template <class T>
T element_at(const void* base, int64_t i) {
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(base) + i * sizeof(T), sizeof(T));
  return value;
}

const std::vector<int64_t> lengths = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 15, 16, 17, 22, 23, 24, 31, 32, 33, 39, 40, 47, 64, 65, 100};
// (destination, source) byte offsets from a 64-byte boundary: aligned,
// peels of 1 to 3 floats or one double, an odd destination (no peel).
const std::vector<std::pair<int, int>> offsets = {{0, 0}, {4, 4}, {8, 8}, {12, 0}, {8, 4}, {1, 0}, {2, 6}, {16, 3}};

// ---- Complex constant and double kernels (def to avx2)

template <class T>
void check_complex_constant(const Build& b, const std::string& type) {
  auto out_of_place = build_symbol<void(const T*, Pair<T>, T*, int)>("dft", b.tag, "ownsMulC_" + type);
  auto in_place = build_symbol<void(Pair<T>, T*, int)>("dft", b.tag, "ownsMulC_" + type + "_I");
  ASSERT_TRUE(out_of_place && in_place) << type << " " << b.tag;
  const Pair<T> value{T(0.7071), T(-1.25)};
  for (int64_t n : lengths)
    for (auto [dst_offset, src_offset] : offsets) {
      const auto x = sample<T>(2 * n, static_cast<int>(n));
      ByteBuffer src(2 * n * sizeof(T), src_offset), dst(2 * n * sizeof(T), dst_offset), sd(2 * n * sizeof(T), dst_offset);
      std::memcpy(src.data(), x.data(), 2 * n * sizeof(T));
      std::memcpy(sd.data(), x.data(), 2 * n * sizeof(T));
      out_of_place(typed<T>(src), value, typed<T>(dst), static_cast<int>(n));
      in_place(value, typed<T>(sd), static_cast<int>(n));
      std::vector<T> got(2 * n), got_in_place(2 * n);
      std::memcpy(got.data(), dst.data(), 2 * n * sizeof(T));
      std::memcpy(got_in_place.data(), sd.data(), 2 * n * sizeof(T));
      for (int64_t e = 0; e < n; ++e) {
        const T sr = x[2 * e], si = x[2 * e + 1];
        const T re = fused_or_not(b.fused_multiply_add, sr, value.re, -(si * value.im));
        const T im = fused_or_not(b.fused_multiply_add, si, value.re, sr * value.im);
        ASSERT_TRUE(same(got[2 * e], re) && same(got[2 * e + 1], im)) << type << " " << b.tag << " n=" << n << " e=" << e;
        ASSERT_TRUE(same(got_in_place[2 * e], re) && same(got_in_place[2 * e + 1], im)) << type << "_I " << b.tag << " n=" << n;
      }
      ASSERT_TRUE(src.guards_intact() && dst.guards_intact() && sd.guards_intact()) << type << " " << b.tag << " n=" << n;
    }
  // Spelled out: (1, 2)(3, 4) = (-5, 10); i rotates; the fused real part
  // of (1 + e)^2 - (1 + e)^2 is the rounding error of the square.
  T x[4] = {T(1), T(2), T(5), T(-7)}, d[4];
  out_of_place(x, Pair<T>{T(3), T(4)}, d, 1);
  EXPECT_TRUE(d[0] == T(-5) && d[1] == T(10)) << b.tag;
  out_of_place(x, Pair<T>{T(0), T(1)}, d, 2);
  EXPECT_TRUE(d[0] == T(-2) && d[1] == T(1) && d[2] == T(7) && d[3] == T(5)) << b.tag;
  const int half_bits = sizeof(T) == 4 ? 12 : 27;
  const T near_one = T(1) + std::ldexp(T(1), -half_bits);
  T s[2] = {near_one, near_one};
  in_place(Pair<T>{near_one, near_one}, s, 1);
  EXPECT_EQ(s[0], b.fused_multiply_add ? std::ldexp(T(1), -2 * half_bits) : T(0)) << type << " " << b.tag;
}

TEST(FloatMultiplyKernels, ComplexConstantsAndDoubleVectors) {
  for_each_build([](const Build& b) {
    if (!carries_kernels(b)) {
      for (const char* name : {"ownsMulC_32fc", "ownsMul_64f", "ownsMulC_32f16s_Sfs", "ownsMul_32fc"})
        EXPECT_EQ(find_build_symbol("dft", b.tag, name), nullptr) << name << " " << b.tag;
      return;
    }
    check_complex_constant<float>(b, "32fc");
    check_complex_constant<double>(b, "64fc");
    auto mul = build_symbol<void(const double*, const double*, double*, int)>("dft", b.tag, "ownsMul_64f");
    auto mul_i = build_symbol<void(const double*, double*, int)>("dft", b.tag, "ownsMul_64f_I");
    ASSERT_TRUE(mul && mul_i) << b.tag;
    for (int64_t n : lengths)
      for (auto [dst_offset, src_offset] : offsets) {
        const auto x = sample<double>(n, 3), y = sample<double>(n, 4);
        ByteBuffer a(n * 8, src_offset), c(n * 8, (src_offset + 8) % 64), d(n * 8, dst_offset), sd(n * 8, dst_offset);
        std::memcpy(a.data(), x.data(), n * 8);
        std::memcpy(c.data(), y.data(), n * 8);
        std::memcpy(sd.data(), y.data(), n * 8);
        mul(typed<double>(a), typed<double>(c), typed<double>(d), static_cast<int>(n));
        mul_i(typed<double>(a), typed<double>(sd), static_cast<int>(n));
        for (int64_t i = 0; i < n; ++i) {
          ASSERT_TRUE(same(element_at<double>(d.data(), i), x[i] * y[i]) && same(element_at<double>(sd.data(), i), x[i] * y[i])) << b.tag << " n=" << n;
        }
        ASSERT_TRUE(a.guards_intact() && c.guards_intact() && d.guards_intact() && sd.guards_intact()) << b.tag;
      }
  });
}

// ---- Conversions to int16

struct ConversionCase {
  float value;
  int sf;  // scaled kernel only
  int16_t low, scaled;
};

TEST(FloatMultiplyKernels, ConversionsToSixteenBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float two31 = 2147483648.0f;
  // Source values times 1.0 (low: caller's mode, here to nearest; scaled:
  // clamped first, then to nearest).
  const std::vector<ConversionCase> cases = {
      {2.5f, 0, 2, 2},         {3.5f, 0, 4, 4},          {40000.0f, 0, 32767, 32767}, {-40000.0f, 0, -32768, -32768},
      {two31, 0, -32768, 32767}, {nan, 0, -32768, 32767}, {-inf, 0, -32768, -32768},  {32767.5f, 0, 32767, 32767},
      {-2.5f, 0, -2, -2},      {2.5f, 1, 2, 1},          {3.0f, 1, 3, 2},             {std::ldexp(1.0f, 126), 200, 0, 1}};
  for_each_build([&](const Build& b) {
    if (!carries_kernels(b)) return;
    auto low = build_symbol<void(const float*, float, int16_t*, int)>("dft", b.tag, "ownsMulC_Low_32f16s");
    auto scaled = build_symbol<void(const float*, float, int16_t*, int, int)>("dft", b.tag, "ownsMulC_32f16s_Sfs");
    ASSERT_TRUE(low && scaled) << b.tag;
    for (const auto& c : cases) {
      int16_t d[1];
      low(&c.value, 1.0f, d, 1);
      if (c.sf == 0) {
        EXPECT_EQ(d[0], c.low) << b.tag << " low " << c.value;
      }
      scaled(&c.value, 1.0f, d, 1, c.sf);
      EXPECT_EQ(d[0], c.scaled) << b.tag << " scaled " << c.value << " sf=" << c.sf;
    }
    // sf -200 acts as -127: 2^-110 x 2^127 = 2^17 saturates.
    const float tiny = std::ldexp(1.0f, -110);
    int16_t d[1];
    scaled(&tiny, 1.0f, d, 1, -200);
    EXPECT_EQ(d[0], 32767) << b.tag;
    // Every length and destination offset through the vector blocks and
    // the element steps, against the scalar formulas.
    for (int64_t n : lengths)
      for (int dst_offset : {0, 2, 6, 1, 14}) {
        std::vector<float> x = sample<float>(n, static_cast<int>(n));
        for (int64_t i = 0; i < n; i += 7) x[i] = i % 2 ? 1.0e6f : nan;
        ByteBuffer src(n * 4, 4), dst(n * 2, dst_offset);
        std::memcpy(src.data(), x.data(), n * 4);
        for (int sf : {0, 3, -2}) {
          scaled(typed<float>(src), 37.25f, typed<int16_t>(dst), static_cast<int>(n), sf);
          const float constant = 37.25f * std::ldexp(1.0f, -sf);
          for (int64_t i = 0; i < n; ++i) {
            float t = x[i] * constant;
            t = !(t <= 32767.0f) ? 32767.0f : t < -32768.0f ? -32768.0f : t;
            ASSERT_EQ(element_at<int16_t>(dst.data(), i), static_cast<int16_t>(std::nearbyint(t))) << b.tag << " n=" << n << " i=" << i;
          }
        }
        low(typed<float>(src), -37.25f, typed<int16_t>(dst), static_cast<int>(n));
        for (int64_t i = 0; i < n; ++i) {
          const float t = x[i] * -37.25f;
          const int16_t want = std::isnan(t) ? -32768 : static_cast<int16_t>(std::fmax(std::fmin(std::nearbyint(t), 32767.0f), -32768.0f));
          ASSERT_EQ(element_at<int16_t>(dst.data(), i), want) << b.tag << " low n=" << n << " i=" << i;
        }
        ASSERT_TRUE(src.guards_intact() && dst.guards_intact()) << b.tag << " n=" << n;
      }
    // Under a caller's toward-zero mode the scaled kernel rounds to nearest
    // and gives the mode back; the plain one follows it.
    const std::vector<float> values(40, 2.7f);
    std::vector<int16_t> out(40);
    const unsigned saved = _mm_getcsr();
    _mm_setcsr((saved & ~0x6000u) | 0x6000u);
    scaled(values.data(), 1.0f, out.data(), 40, 0);
    const unsigned after = _mm_getcsr();
    std::vector<int16_t> out_low(40);
    low(values.data(), 1.0f, out_low.data(), 40);
    _mm_setcsr(saved);
    EXPECT_EQ(after & 0x6000u, 0x6000u) << b.tag;
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(out[i], 3) << b.tag << " i=" << i;
      EXPECT_EQ(out_low[i], 2) << b.tag << " i=" << i;
    }
  });
}

// ---- Kernels of the 128-bit builds

// One member: a call on (a, b, dst, len) where b is a second vector or a
// one-value constant, and where the result lands.
template <class T>
struct SseRow {
  std::string name;
  bool complex, constant, in_place;
};

template <class T>
void run_sse_row(const Build& b, const SseRow<T>& row, int64_t n, int dst_offset, int src_offset) {
  void* symbol = find_build_symbol("dft", b.tag, row.name);
  ASSERT_NE(symbol, nullptr) << row.name << " " << b.tag;
  const int64_t values = row.complex ? 2 * n : n;
  const auto x = sample<T>(values, static_cast<int>(n) + 1), y = sample<T>(values, static_cast<int>(n) + 2);
  const T value = T(-1.375);
  ByteBuffer a(values * sizeof(T), src_offset), c(values * sizeof(T), dst_offset), d(values * sizeof(T), dst_offset);
  std::memcpy(a.data(), x.data(), values * sizeof(T));
  std::memcpy(c.data(), y.data(), values * sizeof(T));
  const int len = static_cast<int>(n);
  if (row.constant && row.in_place) reinterpret_cast<void (*)(T*, int, T)>(symbol)(typed<T>(c), len, value);
  else if (row.constant) reinterpret_cast<void (*)(const T*, T*, int, T)>(symbol)(typed<T>(a), typed<T>(d), len, value);
  else if (row.in_place) reinterpret_cast<void (*)(const T*, T*, int)>(symbol)(typed<T>(a), typed<T>(c), len);
  else reinterpret_cast<void (*)(const T*, const T*, T*, int)>(symbol)(typed<T>(a), typed<T>(c), typed<T>(d), len);
  const T* result = row.in_place ? typed<T>(c) : typed<T>(d);
  // The constant rows multiply the vector they were given: y in place, x
  // out of place.
  const std::vector<T>& source = row.constant && row.in_place ? y : x;
  for (int64_t i = 0; i < values; ++i) {
    T want;
    if (row.constant) want = source[i] * value;
    else if (!row.complex) want = x[i] * y[i];
    else {
      const int64_t e = i / 2;
      const T ar = x[2 * e], ai = x[2 * e + 1], br = y[2 * e], bi = y[2 * e + 1];
      const T rr = ar * br, ii = ai * bi, ri = ar * bi, ir = ai * br;
      want = i % 2 == 0 ? rr - ii : ri + ir;
    }
    ASSERT_TRUE(same(element_at<T>(result, i), want)) << row.name << " " << b.tag << " n=" << n << " offsets=" << dst_offset << "/"
                                       << src_offset << " i=" << i << " got " << element_at<T>(result, i) << " want " << want;
  }
  ASSERT_TRUE(a.guards_intact() && c.guards_intact() && d.guards_intact()) << row.name << " " << b.tag << " n=" << n;
}

TEST(FloatMultiplyKernels, MembersOfThe128BitBuilds) {
  const std::vector<SseRow<float>> singles = {{"ownsMul_32fc_I", true, false, true}, {"ownsMul_32fc", true, false, false},
                                              {"ownsMul_32f_I", false, false, true}, {"ownsMul_32f", false, false, false},
                                              {"ownsMulC_32f_I", false, true, true}, {"ownsMulC_32f", false, true, false}};
  const std::vector<SseRow<double>> doubles = {{"ownsMul_64fc_I", true, false, true}, {"ownsMul_64fc", true, false, false},
                                               {"ownsMulC_64f_I", false, true, true}, {"ownsMulC_64f", false, true, false}};
  for_each_build([&](const Build& b) {
    if (!is_128_bit(b)) {
      EXPECT_EQ(find_build_symbol("dft", b.tag, "ownsMul_32fc"), nullptr) << b.tag;
      EXPECT_EQ(find_build_symbol("dft", b.tag, "ownsMulC_64f_I"), nullptr) << b.tag;
      return;
    }
    for (int64_t n : lengths)
      for (auto [dst_offset, src_offset] : offsets) {
        for (const auto& row : singles) run_sse_row(b, row, n, dst_offset, src_offset);
        for (const auto& row : doubles) run_sse_row(b, row, n, dst_offset, src_offset);
      }
    // Around the switches to non-temporal stores: the same values either
    // side, with the alignments that allow them and one that does not.
    for (auto [dst_offset, src_offset] : std::vector<std::pair<int, int>>{{0, 0}, {0, 8}, {16, 32}, {8, 0}}) {
      for (int64_t n : {32769, 32770}) run_sse_row(b, doubles[0], n, dst_offset, src_offset);
      for (int64_t n : {21845, 21846, 21847}) run_sse_row(b, doubles[1], n, dst_offset, src_offset);
      for (int64_t n : {131072, 131081, 131083}) run_sse_row(b, singles[5], n, dst_offset, src_offset);
    }
    run_sse_row(b, singles[5], 131083, 4, 4);  // peel of three, then aligned
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
