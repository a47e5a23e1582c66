// Bit-reversal permutations of the wide-vector builds, in place and out of
// place, against the reversal of each index's bits, for every order up to
// 16, with the swap-pair table of the same build; elements carry arbitrary
// bytes (NaN payloads included) that must come through untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::vecprim {
namespace {

struct Element {
  uint64_t low, high;
  bool operator==(const Element&) const = default;
};

int64_t reverse(int64_t value, int bits) {
  int64_t result = 0;
  for (int bit = 0; bit < bits; ++bit)
    if (value & (int64_t{1} << bit)) result |= int64_t{1} << (bits - 1 - bit);
  return result;
}

Element element_of(int64_t k) { return {0x7FF8000000000000ull | uint64_t(k) * 2654435761u, ~uint64_t(k)}; }

TEST(BitReversalPermutation, EveryOrderInPlaceAndOutOfPlace) {
  int ran = 0;
  for_each_build([&](const Build& b) {
    auto in_place = build_symbol<void(void*, int32_t, const int32_t*)>("dft", b.tag, "kvqs_BitRev1_16");
    auto copying = build_symbol<void(const void*, void*, int32_t, const int32_t*)>("dft", b.tag, "kvqs_BitRev2_16");
    if (b.tag != "avx512" && b.tag != "avx512_vor") {
      EXPECT_EQ(in_place, nullptr) << b.tag;
      return;
    }
    auto table_builder = build_symbol<uint8_t*(int, int32_t*)>("dft", b.tag, "kvqs_initTabBitRev");
    ASSERT_TRUE(in_place && copying && table_builder) << b.tag;
    ++ran;
    for (int order = 0; order <= 16; ++order) {
      SCOPED_TRACE(std::string(b.tag) + " order " + std::to_string(order));
      const int64_t n = int64_t{1} << order;
      // Orders below 2 build no table; the kernels must not read one there
      // (in place below 4 elements, copying below 8): give them none.
      std::vector<int32_t> storage((n >= 4 ? n / 4 : 0) + 32, 0);
      const int32_t* table = nullptr;
      if (order >= 2) {
        table_builder(order, storage.data());
        table = storage.data();
      }
      std::vector<Element> source(n);
      for (int64_t k = 0; k < n; ++k) source[k] = element_of(k);
      GuardedBuffer<Element> data(n, {Interior::zero, Alignment::misaligned, 0});
      data.assign(source);
      in_place(data.data(), static_cast<int32_t>(n), order < 2 ? nullptr : table);
      for (int64_t k = 0; k < n; ++k) ASSERT_EQ(data[reverse(k, order)], source[k]) << "in place, k=" << k;
      ASSERT_TRUE(data.guards_intact());
      in_place(data.data(), static_cast<int32_t>(n), order < 2 ? nullptr : table);
      for (int64_t k = 0; k < n; ++k) ASSERT_EQ(data[k], source[k]) << "twice, k=" << k;
      GuardedBuffer<Element> destination(n, {Interior::never_written, Alignment::aligned, 0});
      copying(source.data(), destination.data(), static_cast<int32_t>(n), order < 3 ? nullptr : table);
      for (int64_t k = 0; k < n; ++k) ASSERT_EQ(destination[reverse(k, order)], source[k]) << "copy, k=" << k;
      ASSERT_TRUE(destination.guards_intact());
      for (int64_t k = 0; k < n; ++k) ASSERT_EQ(source[k], element_of(k));
    }
  });
  if (ran == 0) GTEST_SKIP() << "no wide-vector build runs on this machine";
}

}  // namespace
}  // namespace nxr::test::vecprim
