// The element kernels under the conjugation entries, every build's copy
// called by name: conjugation copying, in place and with src == dst, the
// flips, the one-pass 16-bit copy and mirror, and the split/interleaved
// conversions of complex doubles. Results are compared bit for bit with the
// definition for every length up to 70 and around the vector widths, for
// destinations at every component offset from a 64-byte boundary, with
// guard bytes around every array; the inputs hold the values conjugation
// must get right (-32768 and 32767, signed zeros, infinities, NaN payloads).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "byte_buffer.h"
#include "kit/builds.h"

namespace nxr::test::vecprim {
namespace {

// Looks kernels up by name in each build, runs them on generated arrays and compares the output
// with a plain scalar result. sample mixes special values into pseudo-random ones, expected
// applies the definition through conj_part, and same_bits reports the first component that
// differs. check_conjugation joins these for a list of kernels, each paired with a Mode that
// selects the function signature and how source and destination relate. The other tests call their
// kernels directly: fixed imaginary values, conjugating twice, the copy with its mirror, and the
// split and interleaved layouts.
template <class S>
S conj_part(S x) {
  // The negation happens in int, so -(-32768) is 32768, which int16_t cannot hold; without this
  // case the cast would give -32768 back instead of the saturated 32767.
  if constexpr (std::is_same_v<S, int16_t>) return x == INT16_MIN ? INT16_MAX : static_cast<S>(-x);
  else return -x;
}

// Builds a value from its bit pattern by memcpy, because a numeric conversion could not produce a
// chosen NaN payload. Integer types of other sizes take the low bits through a plain cast.
template <class S>
S from_bits(uint64_t bits) {
  S value;
  if constexpr (sizeof(S) == 8) std::memcpy(&value, &bits, 8);
  else if constexpr (sizeof(S) == 4) {
    // Narrowing first keeps the low 32 bits by value, so the result does not depend on which four
    // bytes of the 64-bit word come first in memory.
    const uint32_t narrow = static_cast<uint32_t>(bits);
    std::memcpy(&value, &narrow, 4);
  } else value = static_cast<S>(bits);
  return value;
}

// The values that conjugation must treat exactly, then pseudo-random ones.
template <class S>
std::vector<S> specials() {
  // -32768 and -32767 both conjugate to 32767, the first by saturation and the second by ordinary
  // negation.
  if constexpr (std::is_same_v<S, int16_t>) return {INT16_MIN, INT16_MAX, 0, -1, 1, INT16_MIN + 1};
  else if constexpr (std::is_same_v<S, double>)
    return {0.0, -0.0, from_bits<double>(0x7FF0000000000000ull), from_bits<double>(0xFFF0000000000000ull),
            from_bits<double>(0x7FF8000000012345ull), from_bits<double>(0x7FF0000000000001ull),
            from_bits<double>(0xFFF80000DEAD0000ull), 5e-324};
  else
    return {0.0f, -0.0f, from_bits<float>(0x7F800000u), from_bits<float>(0xFF800000u), from_bits<float>(0x7FC01234u),
            from_bits<float>(0x7F800001u), from_bits<float>(0xFFC0BEEFu), 1e-45f};
}

// Returns the same data for the same seed, so a failing length can be repeated. The count is in
// components, twice the number of complex elements for interleaved data. Component 1 takes the
// first special value, so even one complex element has -32768 or +0.0 as its imaginary part.
template <class S>
std::vector<S> sample(int64_t components, uint64_t seed) {
  const std::vector<S> special = specials<S>();
  std::vector<S> values(components);
  for (int64_t i = 0; i < components; ++i) {
    // A linear congruential step modulo 2^64. The low bits of such a sequence repeat after short
    // periods, so the next line takes the top 16.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 0 to 65535, and subtracting 32768 maps that onto the whole int16_t range.
    const int64_t v = static_cast<int64_t>(seed >> 48) - 32768;
    // Every third component is special, so both parts meet each value.
    values[i] = i % 3 == 1 ? special[(i / 3) % special.size()] : static_cast<S>(std::is_same_v<S, int16_t> ? v : v / 7.0);
  }
  return values;
}

// Compares by memcmp, since == would call 0.0 and -0.0 equal and would fail on two identical NaNs.
// got must hold at least want.size() components; where is written only on a mismatch.
template <class S>
bool same_bits(const S* got, const std::vector<S>& want, std::string* where) {
  for (size_t i = 0; i < want.size(); ++i)
    if (std::memcmp(got + i, &want[i], sizeof(S)) != 0) {
      *where = "component " + std::to_string(i);
      return false;
    }
  return true;
}

// Complex element counts, starting at 1; the zero length has its own check in the extend test.
std::vector<int64_t> lengths() {
  std::vector<int64_t> all;
  for (int64_t n = 1; n <= 70; ++n) all.push_back(n);
  for (int64_t n : {127, 128, 129, 255, 256, 257, 1000, 1001}) all.push_back(n);
  return all;
}

// The buffer's residue must be a multiple of sizeof(S) for the pointer to be aligned for S. The
// callers step their residues accordingly.
template <class S>
S* at(ByteBuffer& buffer) {
  return reinterpret_cast<S*>(buffer.data());
}

// copy and flip use separate arrays. in_place calls the two-argument kernel, while
// copy_onto_source calls the three-argument one with the same pointer twice.
enum class Mode { copy, in_place, copy_onto_source, flip };

// Expects interleaved real and imaginary parts, so in.size() is even. For flip, (1,2) (3,4) (5,6)
// becomes (5,-6) (3,-4) (1,-2): element 0 is read from n - 1 - 0 = 2.
template <class S>
std::vector<S> expected(Mode mode, const std::vector<S>& in) {
  std::vector<S> out(in.size());
  const int64_t n = static_cast<int64_t>(in.size()) / 2;
  for (int64_t k = 0; k < n; ++k) {
    const int64_t from = mode == Mode::flip ? n - 1 - k : k;
    out[2 * k] = in[2 * from];
    out[2 * k + 1] = conj_part(in[2 * from + 1]);
  }
  return out;
}

// The mode must match the symbol's real signature, because the looked-up address is an untyped
// pointer and the cast in check_conjugation cannot detect a mismatch.
struct Kernel {
  Mode mode;
  std::string name;
};

// One row per kernel and mode; every length, every destination offset that
// is a multiple of the component size (half-element offsets included), the
// source aligned and one component off.
template <class S>
void check_conjugation(const Build& b, const std::vector<Kernel>& kernels) {
  using copy_fn = void(const S*, S*, uint32_t);
  using in_place_fn = void(S*, uint32_t);
  for (const Kernel& kernel : kernels) {
    void* function = find_build_symbol("dft", b.tag, kernel.name);
    // A missing symbol ends only this check_conjugation call; the calls for the other component
    // types still run.
    ASSERT_NE(function, nullptr) << kernel.name << " " << b.tag;
    for (int64_t n : lengths()) {
      const std::vector<S> in = sample<S>(2 * n, static_cast<uint64_t>(n));
      const std::vector<S> want = expected(kernel.mode, in);
      const int64_t bytes = 2 * n * static_cast<int64_t>(sizeof(S));
      // Gives 8 offsets for double, 16 for float and 32 for int16_t.
      for (int dst_residue = 0; dst_residue < 64; dst_residue += sizeof(S)) {
        for (int src_residue : {0, static_cast<int>(sizeof(S))}) {
          // The single-array modes never pass source to the kernel, so a second source offset
          // would only repeat the same case.
          if (kernel.mode != Mode::copy && kernel.mode != Mode::flip && src_residue != 0) continue;
          SCOPED_TRACE(kernel.name + " " + std::string(b.tag) + " N=" + std::to_string(n) +
                       " dst%64=" + std::to_string(dst_residue) + " src%64=" + std::to_string(src_residue));
          ByteBuffer destination(bytes, dst_residue);
          ByteBuffer source(bytes, src_residue);
          std::memcpy(source.data(), in.data(), static_cast<size_t>(bytes));
          S* result = at<S>(destination);
          switch (kernel.mode) {
            case Mode::copy:
            case Mode::flip:
              reinterpret_cast<copy_fn*>(function)(at<S>(source), result, static_cast<uint32_t>(n));
              ASSERT_EQ(std::memcmp(source.data(), in.data(), static_cast<size_t>(bytes)), 0) << "source changed";
              break;
            case Mode::in_place:
              // Here the destination array is also the input, so it is loaded before the call and
              // dst_residue sets the alignment of both reads and writes.
              std::memcpy(result, in.data(), static_cast<size_t>(bytes));
              reinterpret_cast<in_place_fn*>(function)(result, static_cast<uint32_t>(n));
              break;
            case Mode::copy_onto_source:
              std::memcpy(result, in.data(), static_cast<size_t>(bytes));
              reinterpret_cast<copy_fn*>(function)(result, result, static_cast<uint32_t>(n));
              break;
          }
          std::string where;
          ASSERT_TRUE(same_bits(result, want, &where)) << where;
          ASSERT_TRUE(destination.guards_intact());
          ASSERT_TRUE(source.guards_intact());
        }
      }
    }
  }
}

// The same symbol appears under both copy and copy_onto_source where it must also accept src ==
// dst. The flips are listed only with separate arrays.
TEST(ConjugationKernels, EveryKernelLengthAndOffset) {
  for_each_build([](const Build& b) {
    check_conjugation<double>(b, {{Mode::copy, "ownsConj_64fc_Y8"},
                                  {Mode::copy, "ownsConj_64fc_M7"},
                                  {Mode::copy_onto_source, "ownsConj_64fc_Y8"},
                                  {Mode::copy_onto_source, "ownsConj_64fc_M7"},
                                  {Mode::in_place, "ownsConj_64fc_I_Y8"},
                                  {Mode::in_place, "ownsConj_64fc_I_M7"},
                                  {Mode::flip, "ownsConjFlip_64fc_M7"}});
    check_conjugation<float>(b, {{Mode::copy, "ownsConj_32fc_M7"},
                                 {Mode::copy_onto_source, "ownsConj_32fc_M7"},
                                 {Mode::in_place, "ownsConj_32fc_I_M7"},
                                 {Mode::flip, "ownsConjFlip_32fc_M7"}});
    check_conjugation<int16_t>(b, {{Mode::copy, "ownsConj_16sc_M7"},
                                   {Mode::copy_onto_source, "ownsConj_16sc_M7"},
                                   {Mode::in_place, "ownsConj_16sc_I_M7"},
                                   {Mode::flip, "ownsConjFlip_16sc_M7"}});
  });
}

// The saturation and sign cases by value, in a vector block and in the
// scalar tail of every kernel that conjugates 16-bit or float data.
TEST(ConjugationKernels, ImaginaryPartValues) {
  for_each_build([](const Build& b) {
    auto conj16 = build_symbol<void(const int16_t*, int16_t*, uint32_t)>("dft", b.tag, "ownsConj_16sc_M7");
    auto flip16 = build_symbol<void(const int16_t*, int16_t*, uint32_t)>("dft", b.tag, "ownsConjFlip_16sc_M7");
    auto conj64 = build_symbol<void(const double*, double*, uint32_t)>("dft", b.tag, "ownsConj_64fc_Y8");
    auto conj32 = build_symbol<void(const float*, float*, uint32_t)>("dft", b.tag, "ownsConj_32fc_M7");
    ASSERT_TRUE(conj16 && flip16 && conj64 && conj32) << b.tag;
    // 67 leaves three elements after a multiple of 64, enough for each of the three imaginary
    // values to appear once in the remainder.
    for (uint32_t n : {1u, 3u, 64u, 67u}) {
      std::vector<int16_t> in16(2 * n), out16(2 * n), flipped(2 * n);
      const int16_t ims[3] = {INT16_MIN, INT16_MAX, 0};
      // Each real part is -32768, which must come through unchanged; a kernel that negated the
      // wrong component would turn it into 32767.
      for (uint32_t k = 0; k < n; ++k) in16[2 * k] = INT16_MIN, in16[2 * k + 1] = ims[k % 3];
      conj16(in16.data(), out16.data(), n);
      flip16(in16.data(), flipped.data(), n);
      // Indexed like ims: -32768 saturates to 32767, 32767 becomes -32767, and 0 stays 0.
      const int16_t want[3] = {INT16_MAX, -INT16_MAX, 0};
      for (uint32_t k = 0; k < n; ++k) {
        EXPECT_EQ(out16[2 * k], INT16_MIN) << b.tag << " n=" << n;
        EXPECT_EQ(out16[2 * k + 1], want[k % 3]) << b.tag << " n=" << n << " k=" << k;
        // Element k of the input lands at n - 1 - k, so for n = 67 the first imaginary part is
        // looked for at component 133.
        EXPECT_EQ(flipped[2 * (n - 1 - k) + 1], want[k % 3]) << b.tag << " flip n=" << n << " k=" << k;
      }
      std::vector<double> in64(2 * n, 0.0), out64(2 * n);
      std::vector<float> in32(2 * n, 0.0f), out32(2 * n);
      conj64(in64.data(), out64.data(), n);
      conj32(in32.data(), out32.data(), n);
      for (uint32_t k = 0; k < n; ++k) {
        // The sign bit is tested because 0.0 == -0.0 holds. Computing 0 - x would leave +0.0 in
        // the imaginary part and fail here, while the real part must keep its positive sign.
        EXPECT_TRUE(std::signbit(out64[2 * k + 1]) && !std::signbit(out64[2 * k])) << b.tag << " n=" << n;
        EXPECT_TRUE(std::signbit(out32[2 * k + 1]) && !std::signbit(out32[2 * k])) << b.tag << " n=" << n;
      }
    }
  });
}

// In place twice restores every bit, NaN payloads included.
TEST(ConjugationKernels, TwiceInPlaceRestores) {
  for_each_build([](const Build& b) {
    for (const char* name : {"ownsConj_64fc_I_Y8", "ownsConj_64fc_I_M7"}) {
      auto conj = build_symbol<void(double*, uint32_t)>("dft", b.tag, name);
      ASSERT_NE(conj, nullptr) << name << " " << b.tag;
      // 37 elements are 74 components, 25 of them special, so each of the eight special doubles
      // occurs at least three times.
      const std::vector<double> in = sample<double>(2 * 37, 11);
      std::vector<double> data = in;
      // Two sign flips cancel exactly for doubles. Saturated 16-bit data has no such property:
      // -32768 goes to 32767 and then to -32767.
      conj(data.data(), 37);
      conj(data.data(), 37);
      std::string where;
      EXPECT_TRUE(same_bits(data.data(), in, &where)) << name << " " << b.tag << " " << where;
    }
  });
}

// copy[j] = src[j], mirror[len - 1 - j] = conj src[j]: separate arrays at
// every offset, and the in-place form with the copy one component above
// src, which must give the same result.
TEST(ConjugationKernels, ExtendSeparateAndShiftedByOneComponent) {
  for_each_build([](const Build& b) {
    auto extend = build_symbol<void(const int16_t*, int16_t*, int16_t*, uint32_t)>("dft", b.tag, "ownsConjExtend_16sc_M7");
    ASSERT_NE(extend, nullptr) << b.tag;
    {
      ByteBuffer source(8, 0), copy(8, 0), mirror(8, 0);
      // With length 0 both outputs must keep their initial 0x5A bytes.
      extend(at<int16_t>(source), at<int16_t>(copy), at<int16_t>(mirror), 0);
      for (ByteBuffer* buffer : {&copy, &mirror})
        for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer->data()[i], 0x5A) << b.tag << " len 0 wrote";
    }
    for (int64_t n : lengths()) {
      const std::vector<int16_t> in = sample<int16_t>(2 * n, static_cast<uint64_t>(n) + 99);
      // The mirror has the same definition as a flip, so expected serves for it too.
      std::vector<int16_t> mirrored = expected(Mode::flip, in);
      const int64_t bytes = 4 * n;
      for (int residue = 0; residue < 64; residue += 2) {
        SCOPED_TRACE(std::string(b.tag) + " N=" + std::to_string(n) + " offset " + std::to_string(residue));
        // The three arrays start at different residues; the modulo wraps the sums, so at residue
        // 62 the source starts at 0 and the mirror at 2.
        ByteBuffer source(bytes, (residue + 2) % 64), copy(bytes, residue), mirror(bytes, (residue + 4) % 64);
        std::memcpy(source.data(), in.data(), static_cast<size_t>(bytes));
        extend(at<int16_t>(source), at<int16_t>(copy), at<int16_t>(mirror), static_cast<uint32_t>(n));
        std::string where;
        ASSERT_TRUE(same_bits(at<int16_t>(copy), in, &where)) << "copy " << where;
        ASSERT_TRUE(same_bits(at<int16_t>(mirror), mirrored, &where)) << "mirror " << where;
        ASSERT_EQ(std::memcmp(source.data(), in.data(), static_cast<size_t>(bytes)), 0);
        ASSERT_TRUE(source.guards_intact() && copy.guards_intact() && mirror.guards_intact());
        // One array: src at component 1, copy at component 2, the mirror
        // past the end of the source.
        ByteBuffer shared(2 + 2 * bytes + 2, residue);
        // For n = 3 the source fills components 1 to 6, the copy 2 to 7 and the mirror 8 to 13: 14
        // components, or the 28 bytes allocated.
        int16_t* base = at<int16_t>(shared);
        std::memcpy(base + 1, in.data(), static_cast<size_t>(bytes));
        // Storing the first copied element at components 2 and 3 overwrites the source's second
        // real part, so the kernel has to load source data before a store reaches it. The source
        // is destroyed by the call, hence only the two outputs are compared.
        extend(base + 1, base + 2, base + 2 + 2 * n, static_cast<uint32_t>(n));
        ASSERT_TRUE(same_bits(base + 2, in, &where)) << "shifted copy " << where;
        ASSERT_TRUE(same_bits(base + 2 + 2 * n, mirrored, &where)) << "shifted mirror " << where;
        ASSERT_TRUE(shared.guards_intact());
      }
    }
  });
}

// Converts split arrays to interleaved pairs and feeds that result to the reverse conversion, so
// the second half must give back the original re and im bits.
TEST(ConjugationKernels, SplitAndInterleavedComplexDouble) {
  for_each_build([](const Build& b) {
    auto to_complex = build_symbol<void(const double*, const double*, double*, uint32_t)>("dft", b.tag, "ownsRealToCplx_64f_Y8");
    auto to_real = build_symbol<void(const double*, double*, double*, uint32_t)>("dft", b.tag, "ownsCplxToReal_64fc_Y8");
    ASSERT_TRUE(to_complex && to_real) << b.tag;
    for (int64_t n : lengths()) {
      // The seeds change only the pseudo-random values; special values sit at the same indices in
      // both arrays.
      const std::vector<double> re = sample<double>(n, static_cast<uint64_t>(n)), im = sample<double>(n, static_cast<uint64_t>(n) + 7);
      std::vector<double> pairs(2 * n);
      for (int64_t k = 0; k < n; ++k) pairs[2 * k] = re[k], pairs[2 * k + 1] = im[k];
      for (int residue = 0; residue < 64; residue += 8) {
        SCOPED_TRACE(std::string(b.tag) + " N=" + std::to_string(n) + " offset " + std::to_string(residue));
        ByteBuffer real(8 * n, residue), imaginary(8 * n, (residue + 8) % 64), complex(16 * n, residue);
        std::memcpy(real.data(), re.data(), static_cast<size_t>(8 * n));
        std::memcpy(imaginary.data(), im.data(), static_cast<size_t>(8 * n));
        to_complex(at<double>(real), at<double>(imaginary), at<double>(complex), static_cast<uint32_t>(n));
        std::string where;
        ASSERT_TRUE(same_bits(at<double>(complex), pairs, &where)) << "to complex " << where;
        ASSERT_TRUE(complex.guards_intact());
        ByteBuffer real_out(8 * n, (residue + 24) % 64), imaginary_out(8 * n, residue);
        // The input was just shown equal to pairs, so a mismatch from here on belongs to to_real
        // and not to to_complex.
        to_real(at<double>(complex), at<double>(real_out), at<double>(imaginary_out), static_cast<uint32_t>(n));
        ASSERT_TRUE(same_bits(at<double>(real_out), re, &where)) << "real parts " << where;
        ASSERT_TRUE(same_bits(at<double>(imaginary_out), im, &where)) << "imaginary parts " << where;
        ASSERT_TRUE(real_out.guards_intact() && imaginary_out.guards_intact() && real.guards_intact() &&
                    imaginary.guards_intact());
      }
    }
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
