// Arrays past 4 GiB: byte counts are 64-bit, and the complex additions and
// the copies under the conjugate-symmetric expansions run in chunks of
// 31-bit counts, so nothing wraps. One large case each, checked at the
// chunk and 4 GiB boundaries and at both ends.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "kit/builds.h"

namespace nxr::test::vecprim {
namespace {

// Zero-initialised pages from the kernel: only the pages touched cost.
class Mapping {
 public:
  explicit Mapping(size_t bytes) : bytes_(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~Mapping() {
    if (data_) munmap(data_, bytes_);
  }
  uint8_t* data() const { return data_; }

 private:
  size_t bytes_;
  uint8_t* data_;
};

bool wrappers_runnable() {
  const auto b = find_build("avx2");
  return b && can_run(*b) && (!forced_build() || forced_build()->tag == "avx2");
}

TEST(LargeArrays, FillPastFourGibibytes) {
  if (!wrappers_runnable()) GTEST_SKIP() << "needs the avx2 build";
  auto set = build_symbol<int(uint64_t, uint64_t, int64_t*, int32_t)>("dft", "avx2", "kvqsSet_64sc");
  const int32_t len = (1 << 28) + 3;  // 16-byte elements: 4 GiB + 48 bytes
  const size_t bytes = size_t{16} * static_cast<size_t>(len);
  Mapping memory(bytes + 64);
  if (!memory.data()) GTEST_SKIP() << "no room for " << bytes << " bytes";
  auto* values = reinterpret_cast<int64_t*>(memory.data());
  ASSERT_EQ(set(0x1111, 0x2222, values, len), 0);
  for (int64_t k : {int64_t{0}, int64_t{1} << 27, (int64_t{1} << 28) - 1, int64_t{1} << 28, int64_t{len} - 1}) {
    ASSERT_EQ(values[2 * k], 0x1111) << k;
    ASSERT_EQ(values[2 * k + 1], 0x2222) << k;
  }
  EXPECT_EQ(values[2 * int64_t{len}], 0);  // nothing past the range
}

TEST(LargeArrays, ComplexAdditionInChunks) {
  if (!wrappers_runnable()) GTEST_SKIP() << "needs the avx2 build";
  auto add = build_symbol<int(const int16_t*, int16_t*, int32_t, int)>("dft", "avx2", "kvqsAdd_16sc_ISfs");
  const int32_t chunk = 1073741822, len = chunk + 2;
  const size_t bytes = size_t{4} * static_cast<size_t>(len);
  Mapping memory(bytes + 64);
  if (!memory.data()) GTEST_SKIP() << "no room for " << bytes << " bytes";
  auto* values = reinterpret_cast<int16_t*>(memory.data());
  const int64_t marks[] = {0, chunk - 1, chunk, chunk + 1};
  for (int64_t k : marks) values[2 * k] = 100, values[2 * k + 1] = -7;
  // In place with src = srcDst: every value doubled, chunk by chunk.
  ASSERT_EQ(add(values, values, len, 0), 0);
  for (int64_t k : marks) {
    EXPECT_EQ(values[2 * k], 200) << k;
    EXPECT_EQ(values[2 * k + 1], -14) << k;
  }
  EXPECT_EQ(values[2], 0);
  EXPECT_EQ(values[2 * int64_t{len}], 0);
}

// A CCS expansion of 2^28 + 3 complex doubles: the half copied is past
// 2 GiB (more than one 32-bit byte count) and the mirror reaches past
// 4 GiB of destination.
TEST(LargeArrays, ConjugateSymmetricExpansion) {
  if (!wrappers_runnable()) GTEST_SKIP() << "needs the avx2 build";
  auto ccs = build_symbol<int(const double*, double*, int32_t)>("dft", "avx2", "kvqsConjCcs_64fc");
  const int32_t len = (1 << 28) + 3;
  const int64_t h = len / 2;
  Mapping source(size_t{16} * static_cast<size_t>(h + 1) + 64), destination(size_t{16} * static_cast<size_t>(len) + 64);
  if (!source.data() || !destination.data()) GTEST_SKIP() << "no room";
  auto* in = reinterpret_cast<double*>(source.data());
  auto* out = reinterpret_cast<double*>(destination.data());
  const int64_t marks[] = {0, 1, 2, int64_t{1} << 26, h - 1, h};
  for (int64_t k : marks) in[2 * k] = static_cast<double>(k) + 0.5, in[2 * k + 1] = -static_cast<double>(k) - 0.25;
  ASSERT_EQ(ccs(in, out, len), 0);
  for (int64_t k : marks) {
    EXPECT_EQ(out[2 * k], static_cast<double>(k) + 0.5) << k;
    EXPECT_EQ(out[2 * k + 1], -static_cast<double>(k) - 0.25) << k;
    if (k == 0) continue;
    EXPECT_EQ(out[2 * (len - k)], static_cast<double>(k) + 0.5) << k;
    EXPECT_EQ(out[2 * (len - k) + 1], static_cast<double>(k) + 0.25) << k;
  }
  EXPECT_EQ(out[2 * int64_t{len}], 0.0);  // nothing past the range
}

}  // namespace
}  // namespace nxr::test::vecprim
