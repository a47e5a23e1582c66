// Shared helpers of the primitive layer: copies across the vector and
// string-move kernels, zero-fill and fill across the 2 MiB streaming
// choice, the aligned allocator, status translation and the vector
// arithmetic that scales and convolves.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/random_data.h"
#include "primitive_calls.h"

namespace nxr::test::primitives {
namespace {

using copy_bytes_fn = int(const void*, void*, int32_t);
using zero_fn = int(void*, int32_t);

// Offsets are added to the start of the buffers the test allocates. A new case must keep the
// source offset within the 64 spare source bytes and the destination offset below the 96 spare
// bytes behind the copied range, or the accesses leave the vectors.
struct CopyCase {
  int32_t bytes;
  int source_offset, destination_offset;
};

class CopyBytes : public ::testing::TestWithParam<CopyCase> {};

// Every length class of the byte copy (binary decomposition, 32-byte blocks,
// aligned body, string move) at aligned and misaligned addresses: exactly
// the bytes asked for are copied, nothing beside them.
TEST_P(CopyBytes, CopiesExactlyTheBytes) {
  NXR_SKIP_UNLESS_RUNNABLE();
  const CopyCase c = GetParam();
  SCOPED_TRACE(testing::Message() << "Copy_8u bytes=" << c.bytes << " offsets " << c.source_offset << "/"
                                  << c.destination_offset << " build " << build_tag());
  // The destination holds 32 guard bytes, the offset, the copy and the rest as guard. With 4097
  // bytes at offset 11 the copy fills indices 43 to 4139 and 85 guard bytes follow, up to 4224.
  std::vector<uint8_t> source(c.bytes + 64), destination(c.bytes + 128, 0xA5);
  // Since 7 is odd, the pattern repeats only after 256 bytes, so a copy shifted by a few bytes
  // differs from the expected one at every position.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 3);
  auto copy = call<copy_bytes_fn>("kvqsCopy_8u");
  ASSERT_EQ(copy(source.data() + c.source_offset, destination.data() + 32 + c.destination_offset, c.bytes), 0);
  for (int32_t i = 0; i < c.bytes; ++i)
    ASSERT_EQ(destination[32 + c.destination_offset + i], source[c.source_offset + i]) << "byte " << i;
  for (int i = 0; i < 32 + c.destination_offset; ++i) ASSERT_EQ(destination[i], 0xA5) << "before, " << i;
  for (size_t i = 32 + c.destination_offset + c.bytes; i < destination.size(); ++i)
    ASSERT_EQ(destination[i], 0xA5) << "after, " << i;
}

// Neighbouring lengths such as 127 and 128, 890 and 891 or 32767 and 32768 are listed so that an
// off-by-one at a change of method shows.
INSTANTIATE_TEST_SUITE_P(Lengths, CopyBytes,
                         ::testing::Values(CopyCase{1, 0, 0}, CopyCase{7, 1, 3}, CopyCase{127, 0, 5},
                                           CopyCase{128, 3, 0}, CopyCase{890, 1, 1}, CopyCase{891, 2, 7},
                                           CopyCase{4097, 5, 11}, CopyCase{32767, 1, 2},
                                           CopyCase{32768, 0, 0}, CopyCase{32768, 3, 5},
                                           CopyCase{100003, 4, 0}, CopyCase{100003, 6, 2}));

TEST(Copy, StatusesPointerBeforeLength) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto copy = call<copy_bytes_fn>("kvqsCopy_8u");
  auto copy64 = call<copy_bytes_fn>("kvqsCopy_64fc");
  uint8_t a[16] = {}, b[16] = {};
  // Both arguments are bad here, so the answer -8 instead of -6 proves that the pointer check
  // comes before the length check.
  EXPECT_EQ(copy(nullptr, b, 0), -8);
  EXPECT_EQ(copy(a, nullptr, 5), -8);
  EXPECT_EQ(copy(a, b, 0), -6);
  EXPECT_EQ(copy64(a, b, -1), -6);
}

TEST(Copy, TypedCopyCountsElements) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto copy = call<copy_bytes_fn>("kvqsCopy_64fc");
  // The length argument counts complex elements: 1001 of them are 2002 doubles, or 16016 bytes.
  // Index 2002 is therefore the first double that must keep its -1.0.
  std::vector<double> source(2 * 1001), destination(2 * 1001 + 2, -1.0);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<double>(i) + 0.25;
  ASSERT_EQ(copy(source.data(), destination.data(), 1001), 0);
  for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(destination[i], source[i]);
  EXPECT_EQ(destination[2002], -1.0);
}

// Zero-fill on both sides of the 2 MiB choice, at an odd address: all the
// elements and none beyond.
TEST(Zero, AcrossTheStreamingThreshold) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto zero = call<zero_fn>("kvqsZero_32f");
  // 524288 floats are exactly 2 MiB and 524289 are one element more, so these two counts sit on
  // either side of the choice.
  for (int32_t count : {1, 17, 524288, 524289, 3000001}) {
    // The fill starts at index 1, which leaves index 0 and index count + 1 as sentinels against
    // writes before and after the range.
    std::vector<float> data(count + 3, 1.5f);
    ASSERT_EQ(zero(data.data() + 1, count), 0);
    EXPECT_EQ(data[0], 1.5f);
    for (int32_t i = 1; i <= count; ++i) ASSERT_EQ(data[i], 0.0f) << "count " << count << " at " << i;
    EXPECT_EQ(data[count + 1], 1.5f) << "count " << count;
  }
  EXPECT_EQ(zero(nullptr, 4), -8);
  float one = 1;
  EXPECT_EQ(zero(&one, 0), -6);
}

TEST(Set, ComplexPatternsAndLargeFills) {
  NXR_SKIP_UNLESS_RUNNABLE();
  // These pairs are passed by value, so their member types and order decide how the calling
  // convention hands the pattern over. Changing them would feed the kernels a different value.
  struct pair32 { float re, im; };
  struct pair64 { double re, im; };
  struct pair16 { int16_t re, im; };
  auto set32fc = call<int(pair32, float*, int32_t)>("kvqsSet_32fc");
  auto set64fc = call<int(pair64, double*, int32_t)>("kvqsSet_64fc");
  auto set16sc = call<int(pair16, int16_t*, int32_t)>("kvqsSet_16sc");
  auto set8u = call<int(uint8_t, uint8_t*, int32_t)>("kvqsSet_8u");
  // The element size decides which counts pass 2 MiB. 300000 elements are 2.4 MB as 32fc and 4.8
  // MB as 64fc, but only 1.2 MB as 16sc, which passes the mark with 1000003.
  for (int32_t count : {1, 5, 300000, 1000003}) {
    std::vector<float> f(2 * count + 2, 9.0f);
    ASSERT_EQ(set32fc({1.0f, -2.0f}, f.data(), count), 0);
    for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(f[2 * i] == 1.0f && f[2 * i + 1] == -2.0f) << i;
    EXPECT_EQ(f[2 * count], 9.0f);
    std::vector<double> d(2 * count + 2, 9.0);
    ASSERT_EQ(set64fc({0.5, -0.0}, d.data(), count), 0);
    // Negative zero compares equal to zero, so only the sign bit can show that the pattern was
    // stored bit for bit.
    for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(d[2 * i] == 0.5 && std::signbit(d[2 * i + 1])) << i;
    EXPECT_EQ(d[2 * count], 9.0);
    std::vector<int16_t> s(2 * count + 1, 7);
    ASSERT_EQ(set16sc({-3, 4}, s.data(), count), 0);
    for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(s[2 * i] == -3 && s[2 * i + 1] == 4) << i;
    EXPECT_EQ(s[2 * count], 7);
  }
  std::vector<uint8_t> bytes(5000001, 0);
  // The fill begins one byte into the vector, so byte 0 stays as the sentinel in front and the
  // fill ends exactly at the last element.
  ASSERT_EQ(set8u(0x3C, bytes.data() + 1, 5000000), 0);
  EXPECT_EQ(bytes[0], 0);
  for (size_t i = 1; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0x3C) << i;
  EXPECT_EQ(set8u(1, nullptr, 3), -8);
  EXPECT_EQ(set8u(1, bytes.data(), -2), -6);
}

TEST(Malloc, AlignmentHeaderAndRefusals) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto malloc8u = call<void*(int32_t)>("kvqsMalloc_8u");
  auto malloc32f = call<void*(int32_t)>("kvqsMalloc_32f");
  auto malloc64fc = call<void*(int32_t)>("kvqsMalloc_64fc");
  auto release = call<void(void*)>("kvqsFree");
  // A length of zero or below yields null, not an empty block.
  EXPECT_EQ(malloc8u(0), nullptr);
  EXPECT_EQ(malloc32f(-5), nullptr);
  // 2^27 complex doubles are 2 GiB: beyond the 31-bit byte count, refused
  // rather than wrapped into a short block.
  EXPECT_EQ(malloc64fc(1 << 27), nullptr);
  for (int32_t bytes : {1, 63, 64, 1000, 1 << 20}) {
    auto block = static_cast<uint8_t*>(malloc8u(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    uint8_t* underlying;
    // The eight bytes in front of the block hold the address of the underlying allocation. They
    // must be read before the release, after which this memory may no longer be touched.
    std::memcpy(&underlying, block - 8, sizeof underlying);
    EXPECT_GE(block - underlying, 8);
    // The largest distance is the 8-byte header plus 63 bytes of alignment. An allocation at 56
    // modulo 64 gives a distance of 8, and one at 57 must skip to the next boundary, 71 bytes on.
    EXPECT_LE(block - underlying, 71);
    std::memset(block, 0x11, bytes);
    release(block);
  }
  // Releasing null must do nothing; a crash here is the failure.
  release(nullptr);
  // A block of one build is released by another build's free.
  void* block = malloc32f(100);
  // The symbol is looked up by an explicit tag because call() always resolves in the build under
  // test. When that build is def itself, both frees are the same function.
  auto other_free = reinterpret_cast<void (*)(void*)>(find_build_symbol("dft", "def", "kvqsFree"));
  ASSERT_NE(other_free, nullptr);
  other_free(block);
}

TEST(StatusTranslation, Table) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto translate = call<int(int)>("transfer_kvq_nxr_error");
  // Each row is a status and its expected translation. Zero maps to 0 and -9 to 1, while the other
  // listed values, the positive 5 included, map to 7.
  const int cases[][2] = {{0, 0}, {-9, 1}, {-6, 7}, {-8, 7}, {-15, 7}, {-16, 7}, {-17, 7}, {5, 7}};
  for (const auto& c : cases) EXPECT_EQ(translate(c[0]), c[1]) << "status " << c[0];
}

TEST(VectorArithmetic, ScaleSpecialValuesAndTails) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto scale = call<int(float, float*, int32_t)>("kvqsMulC_32f_I");
  for (int32_t count : {1, 3, 8, 17, 33}) {
    std::vector<float> data(count + 1);
    // The values are multiples of one half and the factor is a power of two, so the products are
    // exact and can be compared for equality. One element past the count is filled too and must
    // keep its value.
    for (int32_t i = 0; i <= count; ++i) data[i] = 0.5f + i;
    ASSERT_EQ(scale(0.25f, data.data(), count), 0);
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(data[i], (0.5f + i) * 0.25f);
    EXPECT_EQ(data[count], 0.5f + count);
  }
  // By IEEE rules NaN or infinity times zero is NaN. Expecting zeros fixes that a zero factor
  // clears the data whatever it held; the -0.0 that -3 could give also passes, as it equals zero.
  std::vector<float> special = {std::nanf(""), 1.0f / 0.0f, -3.0f};
  ASSERT_EQ(scale(0.0f, special.data(), 3), 0);
  for (float v : special) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(scale(2.0f, nullptr, 3), -8);
  EXPECT_EQ(scale(2.0f, special.data(), 0), -6);
}

TEST(VectorArithmetic, ComplexProductAndConjugate) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto multiply = call<int(const float*, const float*, float*, int32_t)>("kvqsMul_32fc");
  auto multiply_in_place = call<int(const float*, float*, int32_t)>("kvqsMul_32fc_I");
  auto conjugate = call<int(const float*, float*, int32_t)>("kvqsConj_32fc");
  Random random;
  for (int32_t count : {1, 2, 5, 16, 37}) {
    auto a = random.complexes<float>(count), b = random.complexes<float>(count);
    // The in-place product overwrites its second operand, so it works on a copy and b stays intact
    // for the reference.
    std::vector<std::complex<float>> product(count), in_place = b, conjugated(count);
    ASSERT_EQ(multiply(reinterpret_cast<float*>(a.data()), reinterpret_cast<float*>(b.data()),
                       reinterpret_cast<float*>(product.data()), count), 0);
    ASSERT_EQ(multiply_in_place(reinterpret_cast<float*>(a.data()), reinterpret_cast<float*>(in_place.data()), count), 0);
    ASSERT_EQ(conjugate(reinterpret_cast<float*>(a.data()), reinterpret_cast<float*>(conjugated.data()), count), 0);
    for (int32_t i = 0; i < count; ++i) {
      const std::complex<long double> want = std::complex<long double>(a[i]) * std::complex<long double>(b[i]);
      // The bound is absolute, not relative to the product, so random inputs of larger magnitude
      // would need a wider one.
      EXPECT_LE(std::abs(std::complex<long double>(product[i]) - want), 4e-7L) << random.describe();
      EXPECT_LE(std::abs(std::complex<long double>(in_place[i]) - want), 4e-7L) << random.describe();
      // Conjugation only flips a sign, so the result must match exactly.
      EXPECT_EQ(conjugated[i], std::conj(a[i]));
    }
  }
  EXPECT_EQ(multiply(nullptr, nullptr, nullptr, 1), -8);
}

}  // namespace
}  // namespace nxr::test::primitives
