// Fill, zero and copy kernels of every build: exact ranges at every
// residue across each path switch (bit decomposition, 256-byte loop,
// backward loop, streaming), the largest-cache query through a stand-in
// processor, and the copies' vector and string paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "dft/primitives/processor_query.h"
#include "kit/builds.h"

namespace nxr::test::vecprim {
namespace {

// ---- Stand-in processor ----------------------------------------------------

struct FakeProcessor {
  int max_leaf = 4;
  bool vendor = true;
  int leaf2[4] = {0x01, 0, 0, 0};
  std::vector<std::array<int, 4>> leaf4 = {};  // deterministic cache entries
  int leaf2_reads = 0, leaf4_reads = 0;
};
FakeProcessor fake;

void fake_registers(int regs[4], int leaf, int subleaf) {
  std::memset(regs, 0, 4 * sizeof(int));
  if (leaf == 0) regs[0] = fake.max_leaf;
  if (leaf == 2) {
    ++fake.leaf2_reads;
    std::memcpy(regs, fake.leaf2, sizeof fake.leaf2);
  }
  if (leaf == 4) {
    ++fake.leaf4_reads;
    if (subleaf < static_cast<int>(fake.leaf4.size())) std::memcpy(regs, fake.leaf4[subleaf].data(), 16);
  }
}
int fake_vendor() { return fake.vendor ? 1 : 0; }

// Leaf-4 entry of a data cache of `bytes` (64-byte lines, 8 ways, 1 partition).
std::array<int, 4> data_cache(int level, int64_t bytes) {
  const int64_t sets = bytes / (64 * 8);
  return {1 | (level << 5), (7 << 22) | 63, static_cast<int>(sets - 1), 0};
}

class Processor : public ::testing::Test {
 protected:
  void install(FakeProcessor state) {
    fake = std::move(state);
    nxr_dft_kvqSetProcessorQuery(fake_registers, fake_vendor);
  }
  void TearDown() override { nxr_dft_kvqSetProcessorQuery(nullptr, nullptr); }
};

TEST_F(Processor, CacheQueryStatusesAndMemory) {
  int size = -1;
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(nullptr), -8);

  install({.vendor = false});
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 36);
    EXPECT_EQ(size, 0);
  }

  install({.max_leaf = 1});
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 36);

  // Leaf 2: the first table entry among the descriptors wins (the largest),
  // registers with bit 31 set carry nothing, the count byte is not one.
  install({.max_leaf = 2, .leaf2 = {0x4301, 0x00000049, static_cast<int>(0x800000EC), 0x7D}});
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 0);
  EXPECT_EQ(size, 4 << 20);
  install({.max_leaf = 3, .leaf2 = {0x0001, 0x2C, 0, 0}});
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 37);
  EXPECT_EQ(size, 0);
  install({.max_leaf = 2, .leaf2 = {0x4402, 0, 0, 0}});
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 37);

  // Leaf 4: the largest data or unified cache, instruction caches skipped,
  // the walk ends at type 0; found once, remembered afterwards.
  FakeProcessor four;
  four.leaf4 = {data_cache(1, 48 << 10), {2 | (1 << 5), (7 << 22) | 63, 16383, 0}, data_cache(2, 2 << 20),
                data_cache(3, 30 << 20), {0, 0, 0, 0}, data_cache(4, 256 << 20)};
  install(four);
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 0);
  EXPECT_EQ(size, 30 << 20);
  const int reads = fake.leaf4_reads;
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 0);
  EXPECT_EQ(size, 30 << 20);
  EXPECT_EQ(fake.leaf4_reads, reads);

  install({.max_leaf = 4});
  EXPECT_EQ(nxr_dft_kvqGetMaxCacheSizeB(&size), 37);
}

// ---- Fill kernels ------------------------------------------------------------

// One fill kernel as the table sees it: element width, how to call it with
// a count of elements, and the value's bytes.
struct FillKernel {
  std::string name;
  int element;
  std::function<void(void*, uint8_t*, int32_t)> call;  // (symbol, dst, count)
};

std::vector<FillKernel> fill_kernels() {
  return {
      {"ownsSet_8u_E9", 1, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<uint8_t* (*)(uint8_t, uint8_t*, int32_t)>(f)(0xC3, d, n); }},
      {"ownsSet_8u", 1, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<uint8_t* (*)(uint8_t, uint8_t*, int32_t)>(f)(0xC3, d, n); }},
      {"ownsZero_8u_E9", 1, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<uint8_t* (*)(uint8_t*, int32_t)>(f)(d, n); }},
      {"ownsZero_8u", 1, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<uint8_t* (*)(uint8_t*, int32_t)>(f)(d, n); }},
      {"ownsSet_16u_E9", 2, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<void* (*)(uint16_t, void*, int32_t)>(f)(0xB2C3, d, n); }},
      {"ownsSet_16u", 2, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<void* (*)(uint16_t, void*, int32_t)>(f)(0xB2C3, d, n); }},
      {"ownsSet_32s_E9", 4, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<void* (*)(int32_t, void*, int32_t)>(f)(0x90A1B2C3, d, n); }},
      {"ownsSet_32s", 4, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<void* (*)(int32_t, void*, int32_t)>(f)(0x90A1B2C3, d, n); }},
      {"ownsSet_64s", 8, [](void* f, uint8_t* d, int32_t n) { reinterpret_cast<void* (*)(int64_t, void*, int32_t)>(f)(0x5061728390A1B2C3, d, n); }},
      {"ownsSet_64sc_M7", 16, [](void* f, uint8_t* d, int32_t n) {
         const uint64_t value[2] = {0x5061728390A1B2C3ull, 0x1122334455667788ull};
         reinterpret_cast<void* (*)(const void*, void*, uint32_t)>(f)(value, d, static_cast<uint32_t>(n));
       }},
  };
}

std::vector<uint8_t> value_bytes(const FillKernel& k) {
  if (k.name.find("Zero") != std::string::npos) return {0};
  const uint64_t value[2] = {0x5061728390A1B2C3ull, 0x1122334455667788ull};
  std::vector<uint8_t> bytes(k.element);
  std::memcpy(bytes.data(), value, k.element);
  return bytes;
}

// Runs one fill of `count` elements at `residue` and checks every byte and
// both guards.
::testing::AssertionResult fills_exactly(const FillKernel& k, void* symbol, int64_t count, int residue) {
  ByteBuffer buffer(count * k.element, residue);
  k.call(symbol, buffer.data(), static_cast<int32_t>(count));
  const std::vector<uint8_t> value = value_bytes(k);
  std::vector<uint8_t> want(static_cast<size_t>(count * k.element));
  // The pattern repeated by doubling: a division per byte would dominate.
  const size_t first = std::min(want.size(), value.size());
  std::memcpy(want.data(), value.data(), first);
  for (size_t done = first; done < want.size(); done *= 2)
    std::memcpy(want.data() + done, want.data(), std::min(done, want.size() - done));
  if (std::memcmp(buffer.data(), want.data(), want.size()) != 0) {
    int64_t i = 0;
    while (buffer.data()[i] == want[i]) ++i;
    return ::testing::AssertionFailure() << "byte " << i << " of " << want.size();
  }
  if (!buffer.guards_intact()) return ::testing::AssertionFailure() << "guard bytes overwritten";
  return ::testing::AssertionSuccess();
}

void for_each_fill(const std::function<void(const Build&, const FillKernel&, void*)>& fn) {
  for_each_build([&](const Build& b) {
    for (const FillKernel& k : fill_kernels()) {
      void* symbol = find_build_symbol("dft", b.tag, k.name);
      ASSERT_NE(symbol, nullptr) << k.name << " " << b.tag;
      fn(b, k, symbol);
    }
  });
}

TEST(FillKernels, ShortLengthsAtEveryResidue) {
  for_each_fill([](const Build& b, const FillKernel& k, void* symbol) {
    for (int64_t bytes = k.element; bytes <= 300; bytes += k.element)
      for (int residue = 0; residue < 32; ++residue)
        ASSERT_TRUE(fills_exactly(k, symbol, bytes / k.element, residue))
            << k.name << " " << b.tag << " bytes=" << bytes << " residue=" << residue;
  });
}

// Around the 32 KiB switch to the backward loop and its two tail stores.
TEST(FillKernels, AroundTheBlockLoopSwitches) {
  for_each_fill([](const Build& b, const FillKernel& k, void* symbol) {
    for (int64_t bytes : {32767, 32768, 32769, 32768 + 63, 65536 * 16 + 16})
      for (int residue : {0, 1, 2, 8, 24, 31}) {
        const int64_t count = bytes / k.element;
        ASSERT_TRUE(fills_exactly(k, symbol, count, residue))
            << k.name << " " << b.tag << " count=" << count << " residue=" << residue;
      }
  });
}

// Past 2 MiB the large routines may stream; a stand-in processor whose
// largest cache is 1 MiB makes them do so, one reporting 32 MiB keeps them
// on cached stores. Both must write exactly the range.
TEST_F(Processor, LargeFillsStreamOrNotWithTheSameResult) {
  for (int64_t cache : {int64_t{1} << 20, int64_t{32} << 20}) {
    FakeProcessor state;
    state.leaf4 = {data_cache(2, cache)};
    state.leaf2[0] = 0x01;
    state.leaf2[1] = cache == (int64_t{1} << 20) ? 0x44 : 0;  // 1 MiB descriptor for the 16-byte fill
    install(state);
    for_each_fill([&](const Build& b, const FillKernel& k, void* symbol) {
      if (k.name.find("E9") != std::string::npos) return;  // never stream
      // The 128-bit and the 256-bit streaming stores; the other builds
      // share these two code paths.
      if (b.tag != "def" && b.tag != "avx2") return;
      // Non-temporal stores are slow on some virtual machines: one length
      // just past the threshold, an aligned and a misaligned start.
      for (int64_t bytes : {int64_t{2097152} + 64 + 16})
        for (int residue : {40, 3}) {
          const int64_t count = bytes / k.element;
          ASSERT_TRUE(fills_exactly(k, symbol, count, residue))
              << k.name << " " << b.tag << " cache=" << cache << " count=" << count << " residue=" << residue;
        }
    });
  }
}

// The 16-byte fill looks its cache up afresh on every call past 65,536
// elements (and only then); the other fills ask the remembered query.
TEST_F(Processor, SixteenByteFillAsksTheDescriptorsEveryTime) {
  FakeProcessor state;
  state.leaf2[1] = 0x44;
  install(state);
  for_each_build([&](const Build& b) {
    auto fill = build_symbol<void*(const void*, void*, uint32_t)>("dft", b.tag, "ownsSet_64sc_M7");
    const uint64_t value[2] = {1, 2};
    std::vector<uint64_t> data(2 * 65537 + 2);
    const int before = fake.leaf2_reads;
    fill(value, data.data(), 65536);
    EXPECT_EQ(fake.leaf2_reads, before) << b.tag;
    fill(value, data.data(), 65537);
    fill(value, data.data(), 65537);
    EXPECT_EQ(fake.leaf2_reads, before + 2) << b.tag;
  });
}

// ---- Copies ------------------------------------------------------------------

using copy_fn = void(const uint8_t*, uint8_t*, int32_t);

::testing::AssertionResult copies_exactly(void* symbol, int64_t bytes, int source_residue, int residue) {
  ByteBuffer source(bytes, source_residue);
  for (int64_t i = 0; i < bytes; ++i) source.data()[i] = static_cast<uint8_t>(i * 131 + 7);
  ByteBuffer destination(bytes, residue);
  reinterpret_cast<copy_fn*>(symbol)(source.data(), destination.data(), static_cast<int32_t>(bytes));
  if (std::memcmp(source.data(), destination.data(), static_cast<size_t>(bytes)) != 0)
    return ::testing::AssertionFailure() << "bytes differ";
  if (!destination.guards_intact()) return ::testing::AssertionFailure() << "guard bytes overwritten";
  return ::testing::AssertionSuccess();
}

uint64_t direction_flag_after(copy_fn* copy, const uint8_t* src, uint8_t* dst, int32_t bytes) {
  copy(src, dst, bytes);
  uint64_t flags;
  asm volatile("lea -128(%%rsp), %%rsp\n\tpushfq\n\tpopq %0\n\tlea 128(%%rsp), %%rsp" : "=r"(flags));
  return flags & 0x400;
}

TEST(Copies, EveryPathAtMixedResidues) {
  for_each_build([](const Build& b) {
    std::vector<std::string> names = {"ownsCopy_8u", "ownsCopy_8u_AVX", "ownsCopy_8u_repE9"};
    if (b.tag == "avx") names.push_back("ownsCopy_8u_E9");
    for (const std::string& name : names) {
      void* symbol = find_build_symbol("dft", b.tag, name);
      ASSERT_NE(symbol, nullptr) << name << " " << b.tag;
      for (int64_t bytes = 1; bytes <= 300; ++bytes)
        for (int residue : {0, 1, 2, 4, 8, 15, 16, 31})
          ASSERT_TRUE(copies_exactly(symbol, bytes, residue ^ 5, residue)) << name << " " << b.tag << " " << bytes;
      for (int64_t bytes : {889, 890, 891, 892, 16383, 16384, 32767, 32768, 32769, 100003})
        for (int source_residue : {0, 1, 2, 4, 8})
          for (int residue : {0, 1, 3, 8})
            ASSERT_TRUE(copies_exactly(symbol, bytes, source_residue, residue))
                << name << " " << b.tag << " " << bytes << " from " << source_residue << " to " << residue;
    }
    // The string move leaves the caller's direction flag as it found it.
    auto copy = build_symbol<copy_fn>("dft", b.tag, "ownsCopy_8u_repE9");
    std::vector<uint8_t> src(40000, 1), dst(40000);
    EXPECT_EQ(direction_flag_after(copy, src.data() + 1, dst.data(), 39000), 0u) << b.tag;
  });
}

// ---- Entries -----------------------------------------------------------------

TEST(FillEntries, StatusesAndValues) {
  for_each_build([](const Build& b) {
    auto zero = build_symbol<int(void*, int32_t)>("dft", b.tag, "kvqsZero_64f");
    auto set = build_symbol<int(int16_t, int16_t*, int32_t)>("dft", b.tag, "kvqsSet_16s");
    auto copy = build_symbol<int(const void*, void*, int32_t)>("dft", b.tag, "kvqsCopy_32f");
    std::vector<int16_t> data(100, 9);
    EXPECT_EQ(zero(nullptr, 0), -8);
    EXPECT_EQ(zero(data.data(), 0), -6);
    EXPECT_EQ(set(1, nullptr, -1), -8);
    EXPECT_EQ(set(1, data.data(), -1), -6);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(copy(nullptr, data.data(), 1), -8);
    EXPECT_EQ(copy(data.data(), data.data() + 50, 0), -6);
    EXPECT_EQ(set(-3, data.data() + 1, 97), 0);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(data[1], -3);
    EXPECT_EQ(data[97], -3);
    EXPECT_EQ(data[98], 9);
    EXPECT_EQ(zero(data.data(), 24), 0);  // 192 bytes: 96 of the 16-bit values
    for (int i = 0; i < 96; ++i) ASSERT_EQ(data[i], 0) << i;
    EXPECT_EQ(data[96], -3);
    EXPECT_EQ(data[98], 9);
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
