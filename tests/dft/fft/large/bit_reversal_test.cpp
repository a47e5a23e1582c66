// Bit-reversal kernels of every element size, both table forms, in place and
// out of place, against the definition dst[rev_n(i)] = src[i]. The tables
// are built here from their definitions, independently of the library's
// builders; the elements carry distinct bit patterns so that a move of the
// wrong element, a torn element or a write outside the array shows up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test {
namespace {

uint32_t reverse_bits(uint32_t value, int bits) {
  uint32_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1u) << (bits - 1 - b);
  return result;
}

// Swap-pair form: pairs (4a, 4b), b = rev(a) > a; 0; self-reversed 4a
// largest first; 0.
std::vector<int32_t> swap_pair_table(int order) {
  if (order < 2) return {0, 0};
  const int bits = order - 2;
  std::vector<int32_t> table;
  std::vector<int32_t> selves;
  for (uint32_t a = 1; a < (1u << bits); ++a) {
    const uint32_t b = reverse_bits(a, bits);
    if (b > a) {
      table.push_back(static_cast<int32_t>(4 * a));
      table.push_back(static_cast<int32_t>(4 * b));
    } else if (b == a) {
      selves.insert(selves.begin(), static_cast<int32_t>(4 * a));
    }
  }
  table.push_back(0);
  table.insert(table.end(), selves.begin(), selves.end());
  table.push_back(0);
  EXPECT_EQ(table.size(), (std::size_t{1} << bits) + 1);
  return table;
}

// Index form: entry k = 2 rev(k) over n - 2 bits, then 0.
std::vector<int32_t> index_table(int order) {
  if (order < 2) return {0, 0};
  const int bits = order - 2;
  std::vector<int32_t> table;
  for (uint32_t k = 0; k < (1u << bits); ++k) table.push_back(static_cast<int32_t>(2 * reverse_bits(k, bits)));
  table.push_back(0);
  return table;
}

using InPlace = void(void*, int64_t, const int32_t*);
using OutOfPlace = void(const void*, void*, int64_t, const int32_t*);

struct KernelCase {
  const char* name;
  int bytes;
  bool index_form;  // tile family
  bool in_place;
  int min_order;    // the smallest order the kernel accepts
};

const KernelCase kernels[] = {
    {"BitRev1_4", 4, false, true, 0},        {"BitRev1_8", 8, false, true, 0},
    {"BitRev2_4", 4, false, false, 0},       {"BitRev2_8", 8, false, false, 0},
    {"sBitRev1_Blk", 4, false, true, 0},     {"dBitRev1_Blk", 8, false, true, 0},
    {"cBitRev1_Blk", 8, false, true, 0},     {"zBitRev1_Blk", 16, false, true, 0},
    {"BitRev1_S", 4, true, true, 3},         {"BitRev2_S", 4, true, false, 3},
    {"BitRev1_C", 8, true, true, 3},         {"BitRev2_C", 8, true, false, 3},
    {"BitRev1_D", 8, true, true, 3},         {"BitRev2_D", 8, true, false, 3},
    {"BitRev1_Z", 16, true, true, 3},        {"BitRev2_Z", 16, true, false, 3},
};

// Orders 0 to 2 (no pairs, or only the middle exchange), 3 and 4 (the fixed
// permutation and the single self-partnered tile), the tile sizes of the
// large FFT (10 and 12) and odd orders with self-reversed middles.
const int orders[] = {0, 1, 2, 3, 4, 5, 7, 10, 12, 13};

void fill_pattern(unsigned char* data, int64_t count, int bytes) {
  for (int64_t i = 0; i < count; ++i)
    for (int b = 0; b < bytes; ++b)
      data[i * bytes + b] = static_cast<unsigned char>((i * 131 + b * 17 + (i >> 8) * 7 + 1) & 0xFF);
}

class BitReversal : public ::testing::TestWithParam<KernelCase> {};

TEST_P(BitReversal, MovesEveryElementToItsReversedIndex) {
  const KernelCase& kernel = GetParam();
  for_each_build([&](const Build& build) {
    void* function = find_build_symbol("dft", build.tag, std::string("kvqs_") + kernel.name);
    ASSERT_NE(function, nullptr) << kernel.name;
    for (int order : orders) {
      if (order < kernel.min_order) continue;
      // Element-aligned and shifted by half an element (8 bytes for the
      // 16-byte kernels): results must not depend on the alignment.
      for (int shift : {0, kernel.bytes / 2}) {
        const int64_t count = int64_t{1} << order;
        const std::size_t bytes = static_cast<std::size_t>(count) * kernel.bytes;
        const std::string case_name = std::string(kernel.name) + " order " + std::to_string(order) + " shift " +
                                      std::to_string(shift) + " build " + std::string(build.tag);
        SCOPED_TRACE(case_name);
        const std::vector<int32_t> table = kernel.index_form ? index_table(order) : swap_pair_table(order);
        GuardedBuffer<unsigned char> source(bytes + shift), destination(bytes + shift);
        GuardedBuffer<int32_t> guarded_table(table.size());
        guarded_table.assign(table);
        unsigned char* src = source.data() + shift;
        unsigned char* dst = destination.data() + shift;
        fill_pattern(src, count, kernel.bytes);
        std::vector<unsigned char> original(src, src + bytes);
        if (kernel.in_place) {
          reinterpret_cast<InPlace*>(function)(src, count, guarded_table.data());
          std::memcpy(dst, src, bytes);
        } else {
          reinterpret_cast<OutOfPlace*>(function)(src, dst, count, guarded_table.data());
          EXPECT_EQ(std::memcmp(src, original.data(), bytes), 0) << "source written";
        }
        int wrong = 0;
        for (int64_t i = 0; i < count && wrong < 3; ++i) {
          const int64_t target = reverse_bits(static_cast<uint32_t>(i), order);
          if (std::memcmp(dst + target * kernel.bytes, original.data() + i * kernel.bytes, kernel.bytes) != 0) {
            ADD_FAILURE() << "element " << i << " not at " << target;
            ++wrong;
          }
        }
        EXPECT_TRUE(source.guards_intact());
        EXPECT_TRUE(destination.guards_intact());
        EXPECT_TRUE(guarded_table.guards_intact());
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Kernels, BitReversal, ::testing::ValuesIn(kernels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nxr::test
