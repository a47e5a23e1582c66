// Guard zones must catch a one-element overrun on either side, whatever the
// element type and alignment, and the never-written marker must survive until
// an element is written.
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/guarded_buffer.h"

namespace nxr::test {
namespace {

// The empty fixture only carries the type list: each TYPED_TEST below runs once per element type,
// with elements of 4, 8 and 16 bytes.
template <class T> class GuardedBufferTest : public ::testing::Test {};
using ElementTypes = ::testing::Types<float, double, std::complex<float>, std::complex<double>, std::int32_t>;
TYPED_TEST_SUITE(GuardedBufferTest, ElementTypes);

// An ordinary value to write, exact in each type. The integer needs its own branch because T(0.5f)
// would truncate to 0; a complex T gets 0.5 with a zero imaginary part.
template <class T> T some_value() {
  if constexpr (std::is_same_v<T, std::int32_t>)
    return 7;
  else
    return T(0.5f);
}

TYPED_TEST(GuardedBufferTest, WholeInteriorWriteKeepsGuards) {
  for (Alignment alignment : {Alignment::aligned, Alignment::misaligned}) {
    GuardedBuffer<TypeParam> buffer(37, {.alignment = alignment});
    for (TypeParam& value : buffer) value = some_value<TypeParam>();
    EXPECT_TRUE(buffer.guards_intact());
    EXPECT_TRUE(buffer.all_written());
  }
}

TYPED_TEST(GuardedBufferTest, OneElementOverrunIsCaughtOnEitherSide) {
  for (Alignment alignment : {Alignment::aligned, Alignment::misaligned}) {
    // The interior holds indices 0 to 36, so -1 is the guard element right before it and 37 the
    // one right after.
    for (std::ptrdiff_t planted : {std::ptrdiff_t{-1}, std::ptrdiff_t{37}}) {
      // A fresh buffer for each position, so that the message describes one overrun and not also
      // the previous one.
      GuardedBuffer<TypeParam> buffer(37, {.alignment = alignment});
      buffer.data()[planted] = some_value<TypeParam>();
      const ::testing::AssertionResult result = buffer.guards_intact();
      ASSERT_FALSE(result) << "overrun at " << planted << " not caught";
      const std::string message = result.message();
      EXPECT_NE(message.find(planted < 0 ? "before" : "after"), std::string::npos) << message;
      // One element is damaged, so the first and last index of the reported range agree: -1 .. -1
      // or 37 .. 37.
      EXPECT_NE(message.find(std::to_string(planted) + " .. " + std::to_string(planted)),
                std::string::npos)
          << message;
    }
  }
}

TYPED_TEST(GuardedBufferTest, OverrunOfOneByteIsCaught) {
  // A partial write (one byte of an element) is still a change.
  GuardedBuffer<TypeParam> buffer(5);
  // data() + 5 is the first guard element after the interior. XOR changes the byte whatever it
  // held, where storing a fixed value might match it.
  reinterpret_cast<unsigned char*>(buffer.data() + 5)[sizeof(TypeParam) - 1] ^= 1;
  EXPECT_FALSE(buffer.guards_intact());
}

TYPED_TEST(GuardedBufferTest, NeverWrittenElementIsFound) {
  GuardedBuffer<TypeParam> buffer(20);
  EXPECT_EQ(buffer.count_unwritten(), 20u);
  for (std::size_t i = 0; i < 20; ++i)
    if (i != 13) buffer[i] = some_value<TypeParam>();
  ASSERT_TRUE(buffer.first_unwritten().has_value());
  EXPECT_EQ(*buffer.first_unwritten(), 13u);
  EXPECT_EQ(buffer.count_unwritten(), 1u);
  EXPECT_FALSE(buffer.all_written());
  EXPECT_TRUE(buffer.all_written(0, 13));
  EXPECT_TRUE(buffer.guards_intact());
  buffer.mark_unwritten();
  EXPECT_EQ(buffer.count_unwritten(), 20u);
}

TYPED_TEST(GuardedBufferTest, AlignmentOfTheInterior) {
  GuardedBuffer<TypeParam> aligned(9);
  GuardedBuffer<TypeParam> misaligned(9, {.alignment = Alignment::misaligned});
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.data()) % 64, 0u);
  // Misaligned means exactly one element past a 64-byte boundary, for example 4 bytes for float
  // and 16 for std::complex<double>, so elements stay aligned for their own type.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(misaligned.data()) % 64, sizeof(TypeParam));
}

TEST(GuardedBuffer, ZeroInteriorAndNanMarkerInResults) {
  GuardedBuffer<double> zeros(8, {.interior = Interior::zero});
  EXPECT_EQ(zeros.count_unwritten(), 0u);
  EXPECT_EQ(zeros[3], 0.0);
  // Reading a never-written element poisons any result computed from it.
  GuardedBuffer<std::complex<float>> input(4);
  // Element 2 keeps its marker; one NaN term is enough to turn the whole sum into NaN.
  input[0] = input[1] = input[3] = {1, 2};
  std::vector<std::complex<float>> sums(1, {0, 0});
  for (const auto& value : input) sums[0] += value;
  EXPECT_TRUE(any_nan<std::complex<float>>(sums));
  EXPECT_FALSE(any_nan<std::complex<float>>(std::vector<std::complex<float>>(3, {1, 1})));
}

TEST(GuardedBuffer, GuardsAreNanOfTheirOwn) {
  GuardedBuffer<float> floats(4);
  GuardedBuffer<double> doubles(4);
  const float before_float = floats.data()[-1];
  const double after_double = doubles.data()[4];
  EXPECT_TRUE(std::isnan(before_float));
  EXPECT_TRUE(std::isnan(after_double));
  std::uint32_t bits;
  // Bits are compared because a NaN is unequal even to itself, and isnan cannot tell guard from
  // marker.
  std::memcpy(&bits, &floats.data()[-1], 4);
  EXPECT_EQ(bits, guard_bits_float);
  std::memcpy(&bits, &floats.data()[0], 4);
  EXPECT_EQ(bits, marker_bits_float);
}

}  // namespace
}  // namespace nxr::test
