// Base and direct root tables of the any-length DFT in both precisions and
// every build: entries against the long-double roots, the symmetries that
// must hold bit for bit (copies and negations of stored entries), the exact
// values at the quarter and half turns, the strided direct table with its
// wrap index, sizes and returned end addresses, and the allocating builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/naive_dft.h"

namespace {

using nxr::test::Build;

// Left undefined for other types, so a check instantiated with anything but float or double fails
// to compile.
template <class T>
struct Names;
template <>
struct Names<float> {
  static constexpr const char* suffix = "_32f";
};
template <>
struct Names<double> {
  static constexpr const char* suffix = "_64f";
};

// A missing symbol is recorded as a non-fatal failure and returned as null, because gtest's ASSERT
// macros cannot be used in a function that returns a value. Callers have to test the pointer
// before calling through it.
template <class F>
F* symbol(const Build& build, const std::string& name) {
  F* f = nxr::test::build_symbol<F>("dft", build.tag, name);
  EXPECT_NE(f, nullptr) << name << " missing in build " << build.tag;
  return f;
}

// Rounds up to the next multiple of 64 and leaves an aligned address alone: 0x1004 becomes 0x1040,
// 0x1040 stays.
uint8_t* align64(void* p) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
}

// Compares representations, since == would accept +0.0 for -0.0 and the tables are checked for the
// sign of zero.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class T>
struct Tables {
  using SizeFn = int32_t(int32_t);
  using InitBaseFn = uint8_t*(int32_t, void*);
  using CreateBaseFn = T*(int32_t);
  using InitDirFn = uint8_t*(int32_t, const T*, int32_t, void*);
  using CreateDirFn = void*(int32_t, const T*, int32_t);
  SizeFn* base_size;
  InitBaseFn* init_base;
  CreateBaseFn* create_base;
  SizeFn* dir_size;
  InitDirFn* init_dir;
  CreateDirFn* create_dir;
  void (*release)(void*);
  // Looks up every entry point even after one is missing, so a single run reports all the absent
  // names.
  explicit Tables(const Build& b) {
    const std::string s = Names<T>::suffix;
    base_size = symbol<SizeFn>(b, "ownsGetSizeTabDftBase" + s);
    init_base = symbol<InitBaseFn>(b, "ownsInitTabDftBase" + s);
    create_base = symbol<CreateBaseFn>(b, "ownsCreateTabDftBase" + s);
    dir_size = symbol<SizeFn>(b, "ownsGetSizeTabDftDir" + s);
    init_dir = symbol<InitDirFn>(b, "ownsInitTabDftDir" + s);
    create_dir = symbol<CreateDirFn>(b, "ownsCreateTabDftDir" + s);
    release = symbol<void(void*)>(b, "kvqsFree");
  }
  // Has to hold before any pointer is called; the checks return early otherwise, the failure being
  // recorded already.
  bool complete() const {
    return base_size && init_base && create_base && dir_size && init_dir && create_dir && release;
  }
};

// Lengths of every residue modulo 8, primes, and a few long ones.
const int32_t kLengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 17, 18, 20, 25, 31, 36,
                            53, 64, 90, 97, 100, 127, 210, 1000, 1024, 4097, 65536, 100002};

template <class T>
void check_base(const Build& build) {
  Tables<T> t(build);
  if (!t.complete()) return;
  const std::string tag = std::string(build.tag) + Names<T>::suffix;
  const long double eps = std::numeric_limits<T>::epsilon();
  for (int32_t n : kLengths) {
    // One re, im pair per point. For float and N = 5 that is 40 bytes, which the size query must
    // report as 64.
    const int32_t bytes = static_cast<int32_t>(2 * sizeof(T)) * n;
    ASSERT_EQ(t.base_size(n), (bytes + 63) / 64 * 64) << tag << " N=" << n;
    // The start lies 4 bytes into the block, so rounding it up to a boundary moves the table at
    // most 64 bytes in; the spare 64 bytes cover that.
    std::vector<uint8_t> memory(t.base_size(n) + 64);
    uint8_t* start = memory.data() + 4;
    uint8_t* end = t.init_base(n, start);
    const T* table = reinterpret_cast<const T*>(align64(start));
    // The returned end follows the last entry, without the padding that the size query counts: 40
    // bytes past the table for float and N = 5, not 64.
    EXPECT_EQ(end, reinterpret_cast<const uint8_t*>(table) + bytes) << tag << " N=" << n;
    long double worst = 0;
    for (int32_t k = 0; k < n; ++k) {
      const auto w = nxr::test::unit_root(k, n, -1);
      // The subtraction is done in long double, so the error is not itself rounded to T.
      worst = std::max({worst, std::fabs(table[2 * k] - w.real()), std::fabs(table[2 * k + 1] - w.imag())});
    }
    EXPECT_LE(worst, 2 * eps) << tag << " N=" << n;
    // Every entry past the half is the conjugate of its mirror, bit for bit.
    for (int32_t k = n / 2 + 1; k < n; ++k) {
      // For N = 5 this pairs entry 3 with 2 and entry 4 with 1.
      ASSERT_TRUE(same_bits(table[2 * k], table[2 * (n - k)])) << tag << " N=" << n << " k=" << k;
      ASSERT_TRUE(same_bits(table[2 * k + 1], static_cast<T>(-table[2 * (n - k) + 1])))
          << tag << " N=" << n << " k=" << k;
    }
    // Even lengths: the second quarter mirrors the first.
    if (n % 2 == 0)
      for (int32_t k = n / 4 + 1; k <= n / 2; ++k) {
        // For N = 8, entry 3 is compared with entry 1 and entry 4 with entry 0: the real part
        // changes sign, the imaginary part is copied.
        ASSERT_TRUE(same_bits(table[2 * k], static_cast<T>(-table[2 * (n / 2 - k)]))) << tag << " N=" << n;
        ASSERT_TRUE(same_bits(table[2 * k + 1], table[2 * (n / 2 - k) + 1])) << tag << " N=" << n;
      }
    // Multiples of 4: the second eighth swaps and negates the first.
    if (n % 4 == 0)
      for (int32_t k = n / 8 + 1; k <= n / 4; ++k) {
        // For N = 8, entry 2 comes from entry 0: negating and swapping (1, -0) gives (+0, -1),
        // which is why the sign of that zero matters.
        ASSERT_TRUE(same_bits(table[2 * k], static_cast<T>(-table[2 * (n / 4 - k) + 1]))) << tag;
        ASSERT_TRUE(same_bits(table[2 * k + 1], static_cast<T>(-table[2 * (n / 4 - k)]))) << tag;
      }
    // Exact turns: entry 0 is (1, -0), N/2 is (-1, -0), N/4 is (+0, -1).
    EXPECT_TRUE(same_bits(table[0], T(1)) && same_bits(table[1], T(-0.0))) << tag << " N=" << n;
    if (n % 2 == 0) {
      // Entry k starts at element 2k, so entry N/2 starts at element N.
      EXPECT_TRUE(same_bits(table[n], T(-1)) && same_bits(table[n + 1], T(-0.0))) << tag << " N=" << n;
    }
    if (n % 4 == 0) {
      // Entry N/4 starts at element N/2 and entry 3N/4 at 3N/2; for N = 4 these are elements 2 and
      // 6.
      EXPECT_TRUE(same_bits(table[n / 2], T(0)) && same_bits(table[n / 2 + 1], T(-1))) << tag << " N=" << n;
      EXPECT_TRUE(same_bits(table[3 * n / 2], T(0)) && same_bits(table[3 * n / 2 + 1], T(1))) << tag;
    }
    T* allocated = t.create_base(n);
    ASSERT_NE(allocated, nullptr) << tag;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(allocated) % 64, 0u) << tag;
    // Only the entries are compared; the padding up to the rounded size is left out.
    EXPECT_EQ(0, std::memcmp(allocated, table, bytes)) << tag << " N=" << n;
    t.release(allocated);
  }
}

TEST(DftTables, BaseTable) {
  nxr::test::for_each_build([](const Build& build) {
    check_base<float>(build);
    check_base<double>(build);
  });
}

template <class T>
void check_direct(const Build& build) {
  Tables<T> t(build);
  if (!t.complete()) return;
  const std::string tag = std::string(build.tag) + Names<T>::suffix;
  struct Case {
    int32_t m, base_length;
  };
  // Base lengths are multiples of M, giving strides from 1 up to 77 for M = 5 in a base of 385.
  const Case cases[] = {{1, 1}, {3, 3}, {3, 6}, {17, 17}, {9, 18}, {45, 90}, {23, 23 * 4}, {89, 89},
                        {5, 5 * 7 * 11}};
  for (const Case& c : cases) {
    std::vector<T> base(2 * static_cast<size_t>(c.base_length));
    // Every element gets a different value, exact in float too, so a root copied from a wrong
    // index cannot pass.
    for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<T>(0.25 + i);  // any bits will do
    const int32_t root_bytes = static_cast<int32_t>(2 * sizeof(T)) * c.m;
    // The roots are followed by 2M 32-bit indices, 8M bytes. For double and M = 3 that is 48 + 24
    // = 72 bytes, reported as 128.
    const int32_t bytes = root_bytes + 8 * c.m;
    ASSERT_EQ(t.dir_size(c.m), (bytes + 63) / 64 * 64) << tag << " M=" << c.m;
    std::vector<uint8_t> memory(t.dir_size(c.m) + 64);
    uint8_t* start = memory.data() + 12;
    uint8_t* end = t.init_dir(c.m, base.data(), c.base_length, start);
    const uint8_t* table = align64(start);
    EXPECT_EQ(end, table + bytes) << tag << " M=" << c.m;
    const T* roots = reinterpret_cast<const T*>(table);
    const int32_t stride = c.base_length / c.m;
    for (int32_t k = 0; k < c.m; ++k) {
      // With M = 5 and stride 77, root 3 is base entry 231, elements 462 and 463.
      EXPECT_TRUE(same_bits(roots[2 * k], base[2 * k * stride])) << tag << " M=" << c.m << " k=" << k;
      EXPECT_TRUE(same_bits(roots[2 * k + 1], base[2 * k * stride + 1])) << tag;
    }
    std::vector<int32_t> wrap(2 * c.m);
    std::memcpy(wrap.data(), table + root_bytes, 8 * c.m);
    // The index holds element offsets, twice the entry number, and runs over two periods, so any
    // sum of two entry numbers below M has its wrapped offset.
    for (int32_t i = 0; i < 2 * c.m; ++i) EXPECT_EQ(wrap[i], 2 * (i % c.m)) << tag << " M=" << c.m;
    if (c.m == 3) {
      EXPECT_EQ(wrap, (std::vector<int32_t>{0, 2, 4, 0, 2, 4})) << tag;
    }
    void* allocated = t.create_dir(c.m, base.data(), c.base_length);
    ASSERT_NE(allocated, nullptr) << tag;
    EXPECT_EQ(0, std::memcmp(allocated, table, bytes)) << tag << " M=" << c.m;
    t.release(allocated);
  }
}

TEST(DftTables, DirectTable) {
  nxr::test::for_each_build([](const Build& build) {
    check_direct<float>(build);
    check_direct<double>(build);
  });
}

}  // namespace
