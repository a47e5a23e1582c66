// Floating-point addition kernels of the avx and SSE builds against single
// IEEE additions, bit for bit, at every length to 40 and every element
// offset within 16 bytes; signed zeros, infinities; the 16-bit sum as
// floats. The avx2 and wide-vector builds carry none of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kit/builds.h"

namespace nxr::test::vecprim {
namespace {

// Compares bytes, not values, so -0.0 and 0.0 count as different and a sum with the wrong sign of
// zero fails.
template <class T>
bool same(T a, T b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

template <class T>
std::vector<T> sample(int64_t count, int seed) {
  std::vector<T> v(count);
  const T specials[] = {T(-0.0), T(0.0), std::numeric_limits<T>::infinity(), T(1e30), T(-1.5)};
  // Steps of 7 modulo 11 reach every residue, so any 11 consecutive elements hold all five
  // specials. With seed 1, i = 0 gives residue 1 (0.0) and i = 3 gives 22 % 11 = 0 (-0.0). The
  // only infinity is positive, so no sum in these tests is NaN.
  for (int64_t i = 0; i < count; ++i)
    v[i] = (i * 7 + seed) % 11 < 5 ? specials[(i * 7 + seed) % 11] : T(i * 0.37 - seed * 1.13);
  return v;
}

// Checks one precision in one build. Without the real vector pair its two names must be absent;
// the complex-constant kernels are required either way.
template <class T>
void check_family(const Build& b, const std::string& p, bool has_real_pair) {
  const std::vector<std::string> pair_names = {"ownsAdd_" + p, "ownsAdd_" + p + "_I"};
  if (!has_real_pair) {
    for (const auto& name : pair_names) EXPECT_EQ(find_build_symbol("dft", b.tag, name), nullptr) << name << " " << b.tag;
  }
  auto add = build_symbol<void(const T*, const T*, T*, int)>("dft", b.tag, "ownsAdd_" + p);
  auto add_i = build_symbol<void(const T*, T*, int)>("dft", b.tag, "ownsAdd_" + p + "_I");
  auto addc = build_symbol<void(const T*, T, T*, int)>("dft", b.tag, "ownsAddC_" + p);
  auto addc_i = build_symbol<void(T, T*, int)>("dft", b.tag, "ownsAddC_" + p + "_I");
  struct Pair { T re, im; };
  auto addcc = build_symbol<void(const T*, Pair, T*, int)>("dft", b.tag, "ownsAddC_" + p + "c");
  auto addcc_i = build_symbol<void(Pair, T*, int)>("dft", b.tag, "ownsAddC_" + p + "c_I");
  // The double constant kernels are required even where the real pair is absent; the float ones
  // are required only together with it.
  const bool constant_members = p == "64f" || has_real_pair;
  ASSERT_TRUE(addcc && addcc_i) << p << " " << b.tag;
  if (constant_members) {
    ASSERT_TRUE(addc && addc_i) << p << " " << b.tag;
  }
  if (has_real_pair) {
    ASSERT_TRUE(add && add_i) << p << " " << b.tag;
  }
  // Adding -0.0 leaves every sample bit for bit unchanged, while adding +0.0 would turn a -0.0
  // element into +0.0. The imaginary part of the pair below relies on the same property.
  const T value = T(-0.0);
  const Pair pair{T(2.25), T(-0.0)};
  for (int n = 1; n <= 40; ++n)
    for (int offset = 0; offset < static_cast<int>(16 / sizeof(T)); ++offset) {
      SCOPED_TRACE(p + " " + std::string(b.tag) + " n=" + std::to_string(n) + " offset=" + std::to_string(offset));
      // Holds n interleaved complex values; the real kernels use just the first n scalars.
      const auto x = sample<T>(2 * n, 1), y = sample<T>(2 * n, 4);
      // The 8 spare elements leave room for the largest offset, 3 floats, and for a tail of sevens
      // that shows writes past the end.
      std::vector<T> a(2 * n + 8), c(2 * n + 8), d(2 * n + 8, T(7));
      std::copy(x.begin(), x.end(), a.begin() + offset);
      std::copy(y.begin(), y.end(), c.begin() + offset);
      auto check = [&](const std::vector<T>& out, int count, auto want) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(same(out[offset + i], T(want(i)))) << i;
        // The tail must still hold 7, but only d is filled that way, so the address comparison
        // exempts any other vector.
        for (int i = offset + count; i < static_cast<int>(out.size()); ++i)
          ASSERT_TRUE(same(out[i], T(7)) || &out != &d) << "beyond the range at " << i;
      };
      if (has_real_pair) {
        std::fill(d.begin(), d.end(), T(7));
        add(a.data() + offset, c.data() + offset, d.data() + offset, n);
        check(d, n, [&](int i) { return x[i] + y[i]; });
        std::vector<T> in = c;
        add_i(a.data() + offset, in.data() + offset, n);
        for (int i = 0; i < n; ++i) ASSERT_TRUE(same(in[offset + i], T(y[i] + x[i])));
      }
      if (constant_members) {
        // Refilled before each out-of-place call, so results of the previous kernel cannot satisfy
        // the check.
        std::fill(d.begin(), d.end(), T(7));
        addc(a.data() + offset, value, d.data() + offset, n);
        check(d, n, [&](int i) { return x[i] + value; });
        // Works on a copy because the complex calls below still read a.
        std::vector<T> in = a;
        addc_i(value, in.data() + offset, n);
        for (int i = 0; i < n; ++i) ASSERT_TRUE(same(in[offset + i], T(x[i] + value)));
      }
      std::fill(d.begin(), d.end(), T(7));
      addcc(a.data() + offset, pair, d.data() + offset, n);
      check(d, 2 * n, [&](int i) { return x[i] + (i % 2 ? pair.im : pair.re); });
      std::vector<T> in = a;
      addcc_i(pair, in.data() + offset, n);
      for (int i = 0; i < 2 * n; ++i) ASSERT_TRUE(same(in[offset + i], T(x[i] + (i % 2 ? pair.im : pair.re))));
    }
}

TEST(FloatAdd, KernelsOfTheAvxAndSseBuilds) {
  for_each_build([](const Build& b) {
    const bool carries = b.tag == "avx" || b.tag == "sv3" || b.tag == "sv" || b.tag == "def";
    if (!carries) {
      EXPECT_EQ(find_build_symbol("dft", b.tag, "ownsAddC_64f"), nullptr) << b.tag;
      EXPECT_EQ(find_build_symbol("dft", b.tag, "ownsAdd_16s32f"), nullptr) << b.tag;
      return;
    }
    check_family<double>(b, "64f", b.tag != "avx");
    if (b.tag != "avx") check_family<float>(b, "32f", true);
    else check_family<float>(b, "32f", false);
    auto widen = build_symbol<void(const int16_t*, const int16_t*, float*, int)>("dft", b.tag, "ownsAdd_16s32f");
    ASSERT_NE(widen, nullptr) << b.tag;
    // Both extreme sums, -65536 and 65534, lie outside int16, so they come out right only if the
    // kernel widens before adding. Floats hold them exactly, which allows plain equality.
    const int16_t x[3] = {-32768, 32767, 5}, y[3] = {-32768, 32767, -9};
    float out[3];
    widen(x, y, out, 3);
    EXPECT_EQ(out[0], -65536.0f);
    EXPECT_EQ(out[1], 65534.0f);
    EXPECT_EQ(out[2], -4.0f);
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
