// Integer and complex 16-bit multiply kernels of every build that carries
// them, one mode each, against the 128-bit reference rule: every shift
// count of a mode's range, lengths around the block, peel and tail
// switches, destinations and sources at odd, 2-, 4- and 16-byte offsets,
// in place and out of place, constants at the type extremes; then the
// spelled-out cases of the edge lists, and the short-block routines of the
// avx2 build. The wide-vector builds have no such kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "byte_buffer.h"
#include "integer_reference.h"
#include "kit/builds.h"

namespace nxr::test::vecprim {
namespace {

// The largest count bounds the local result array in run_kernel_rows: 100 complex elements are 200
// values, and the array holds 256. A count above 128 would overrun it.
const std::vector<int64_t> lengths = {1, 2, 3, 4, 6, 7, 8, 11, 15, 16, 17, 22, 23, 24, 31, 32, 33, 39, 47, 48, 64, 65, 100};
// (destination, source) byte offsets from a 64-byte boundary.
const std::vector<std::pair<int, int>> offsets = {{0, 0}, {2, 0}, {4, 6}, {1, 3}, {30, 8}, {12, 12}, {8, 1}};

// The tests use this to skip the wide builds, whose missing names are checked in only one of them.
bool carries_kernels(const Build& b) { return b.tag != "avx512" && b.tag != "avx512_vor"; }

// Same count and seed give the same values, so a failing case can be repeated. Unsigned types see
// min and T(0) as the same extreme.
template <class T>
std::vector<T> sample(int64_t count, uint64_t seed) {
  std::vector<T> values(count);
  uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 17);
  const T extremes[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1), T(3)};
  for (auto& v : values) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top four bits pick an extreme for 0 to 4, about 5 values in 16, so products of two
    // extremes turn up often; otherwise the state from bit 13 up is cut to T.
    v = (state >> 60) < 5 ? extremes[state >> 60] : static_cast<T>(state >> 13);
  }
  return values;
}

enum class Operand { vector, constant };
// The first two modes fix the scale factor at 0 and 1, right and left take a positive shift count,
// and bound saturates each non-zero product. The scaled mode passes a signed scale factor and is
// judged by double_rule.
enum class Mode { plain, halving, right, left, bound, scaled };

// A kernel row: which name, the shape of its arguments, the mode and the
// shift counts to try (the scale factor is k, -k or the mode's own).
struct KernelRow {
  // The complete exported symbol, since run_kernel_rows looks it up as it stands.
  std::string name;
  int parts;  // 1 real, 2 complex
  Operand operand;
  bool in_place;
  Mode mode;
  // Modes that take no count leave both at 0, so the loop over k runs once.
  int k_low = 0, k_high = 0;
  // Constants to try (complex: (re, im) pairs); empty for vector rows.
  std::vector<std::pair<int, int>> constants = {};
};

// Turns a mode and its count into the scale factor of the reference rule, where positive divides
// and negative multiplies: left with k = 3 gives -3, so a product of 6 becomes 48.
int scale_factor(Mode mode, int k) {
  switch (mode) {
    case Mode::plain: return 0;
    case Mode::halving: return 1;
    case Mode::right: return k;
    case Mode::left: return -k;
    // Far enough below zero that any non-zero product leaves the range of the tested types, while
    // a zero product stays 0, which is what the bound kernels are expected to do.
    case Mode::bound: return -64;
    case Mode::scaled: return k;
  }
  return 0;
}
// Decides which function pointer type the symbol is cast to, so it must agree with the real
// signature of each mode.
bool takes_k(Mode mode) { return mode == Mode::right || mode == Mode::left || mode == Mode::scaled; }

// The 32-bit members' rule: the product rounded to a double, scaled
// exactly, clamped, converted to nearest even.
int32_t double_rule(int32_t a, int32_t b, int sf) {
  // The product can need 62 bits and a double keeps 53, so it may round here; the power of two
  // then scales it exactly. For (2^30 + 1)(2^30 + 4) the final 4 is lost, so dividing by 2^31
  // gives a tie at 2^29 + 2.5, and the result is 2^29 + 2, not the 2^29 + 3 of exact arithmetic.
  double t = static_cast<double>(a) * static_cast<double>(b) * std::ldexp(1.0, -sf);
  // The clamp must come before the cast, as converting a double outside the int32_t range is
  // undefined.
  t = std::fmin(std::fmax(t, -2147483648.0), 2147483647.0);
  // nearbyint follows the current rounding mode, which by default sends ties to even: 2.5 becomes
  // 2.
  return static_cast<int32_t>(std::nearbyint(t));
}

// A and B are the two source types and D the destination. The symbol is looked up once per row as
// a plain address and cast at each call to the signature that the row's operand, in_place and mode
// imply.
template <class A, class B, class D>
void run_kernel_rows(const Build& build, const std::vector<KernelRow>& rows) {
  for (const KernelRow& row : rows) {
    void* symbol = find_build_symbol("dft", build.tag, row.name);
    ASSERT_NE(symbol, nullptr) << row.name << " " << build.tag;
    const bool with_k = takes_k(row.mode);
    std::vector<std::pair<int, int>> constants = row.constants;
    // Vector rows have no constants; one dummy pair makes the innermost loop run exactly once.
    if (row.operand == Operand::vector) constants = {{0, 0}};
    for (int k = row.k_low; k <= row.k_high; ++k) {
      // Only the reference uses sf; the kernel receives k itself, or no count at all.
      const int sf = scale_factor(row.mode, k);
      // Each length is tried with each pair of offsets and each constant, because the peel before
      // the aligned blocks depends on the address and the length together.
      for (int64_t n : lengths)
        for (auto [dst_offset, src_offset] : offsets)
          for (auto [c_re, c_im] : constants) {
            const int64_t values = row.parts * n;
            // Mixes in the case parameters so that data changes between cases; y uses the next
            // seed and so differs from x.
            const uint64_t seed = static_cast<uint64_t>(n * 131 + k * 7 + dst_offset + c_re);
            const std::vector<A> x = sample<A>(values, seed);
            const std::vector<B> y = sample<B>(values, seed + 1);
            // An in-place call writes to this buffer, so it must then take the destination offset
            // for the destination alignments to be exercised.
            ByteBuffer a(values * sizeof(A), row.in_place ? dst_offset : src_offset);
            // Out of place, the second source sits 4 bytes further on than the first, so the two
            // differ in alignment: with a source offset of 12 they start at 12 and 16.
            ByteBuffer b(values * sizeof(B), row.in_place && row.operand == Operand::vector ? src_offset : (src_offset + 4) % 64);
            ByteBuffer out(values * sizeof(D), dst_offset);
            // Byte copies, because the buffers can start at odd addresses where a typed store
            // through A* would be misaligned.
            std::memcpy(a.data(), x.data(), values * sizeof(A));
            std::memcpy(b.data(), y.data(), values * sizeof(B));
            auto* pa = reinterpret_cast<A*>(a.data());
            auto* pb = reinterpret_cast<B*>(b.data());
            auto* pd = reinterpret_cast<D*>(out.data());
            const int len = static_cast<int>(n);
            // Complex constants travel as one word, real part low.
            const int word = row.parts == 2 ? static_cast<int>(static_cast<uint16_t>(c_re) | (static_cast<uint32_t>(static_cast<uint16_t>(c_im)) << 16))
                                            : c_re;
            // Constant forms in place take the constant first, then the array; the out-of-place
            // form below takes source, constant, destination. The shift count, where there is one,
            // comes last.
            if (row.operand == Operand::constant && row.in_place) {
              if (with_k) reinterpret_cast<void (*)(int, A*, int, int)>(symbol)(word, pa, len, k);
              else reinterpret_cast<void (*)(int, A*, int)>(symbol)(word, pa, len);
            } else if (row.operand == Operand::constant) {
              // The constant is passed as a full int, so the kernel has to narrow it itself.
              if (with_k) reinterpret_cast<void (*)(const A*, int, D*, int, int)>(symbol)(pa, word, pd, len, k);
              else reinterpret_cast<void (*)(const A*, int, D*, int)>(symbol)(pa, word, pd, len);
            } else if (row.in_place) {
              // (src, srcDst): the product lands in a.
              if (with_k) reinterpret_cast<void (*)(const B*, A*, int, int)>(symbol)(pb, pa, len, k);
              else reinterpret_cast<void (*)(const B*, A*, int)>(symbol)(pb, pa, len);
            } else {
              if (with_k) reinterpret_cast<void (*)(const A*, const B*, D*, int, int)>(symbol)(pa, pb, pd, len, k);
              else reinterpret_cast<void (*)(const A*, const B*, D*, int)>(symbol)(pa, pb, pd, len);
            }
            // Copied out by bytes, as the destination may be misaligned for D. For an in-place row
            // this reads A values as D, so such rows need both types to be the same.
            D result_values[256];
            std::memcpy(result_values, row.in_place ? a.data() : out.data(), values * sizeof(D));
            for (int64_t i = 0; i < values; ++i) {
              wide p;
              if (row.parts == 1) {
                // The reference narrows the constant as the kernels do: 0x1FF counts as 255 for
                // bytes, and 0x12345 as 0x2345 = 9029 for 16-bit data.
                const wide other = row.operand == Operand::constant
                                       ? (sizeof(B) == 1 ? wide{static_cast<uint8_t>(c_re)} : wide{static_cast<int16_t>(c_re)})
                                       : wide{y[i]};
                p = wide{x[i]} * other;
              } else {
                // Two values make one element: i = 5 belongs to element 2 and, being odd, is its
                // imaginary part.
                const int64_t e = i / 2;
                const wide ar = x[2 * e], ai = x[2 * e + 1];
                const wide br = row.operand == Operand::constant ? wide{c_re} : wide{y[2 * e]};
                const wide bi = row.operand == Operand::constant ? wide{c_im} : wide{y[2 * e + 1]};
                // For (100, -200) times (3, 4) this gives 300 + 800 = 1100 and 400 - 600 = -200.
                // The wide type holds the sum of two products without overflow, so it is rounded
                // and clamped only once.
                p = i % 2 == 0 ? ar * br - ai * bi : ar * bi + ai * br;
              }
              // Members with 32-bit sources follow double_rule even in plain mode. The 16-bit
              // sources with 32-bit results don't, since A is then int16_t, and they use the exact
              // rule.
              const D want = row.mode == Mode::scaled || (sizeof(D) == 4 && std::is_same_v<A, int32_t>)
                                 ? static_cast<D>(double_rule(static_cast<int32_t>(x[i]), static_cast<int32_t>(y[i]), sf))
                                 : reference_rule<D>(p, sf);
              ASSERT_EQ(wide{result_values[i]}, wide{want})
                  << row.name << " " << build.tag << " n=" << n << " k=" << k << " offsets=" << dst_offset << "/"
                  << src_offset << " constant=(" << c_re << ", " << c_im << ") i=" << i << " x=" << int64_t(x[i]);
            }
            // In an in-place call the separate output buffer takes no part, but its guards are
            // checked all the same.
            ASSERT_TRUE(a.guards_intact() && b.guards_intact() && out.guards_intact())
                << row.name << " " << build.tag << " n=" << n;
          }
    }
  }
}

// The five modes of a family in both forms: (suffix, mode, k range).
struct ModeRange {
  // Appended to the type name to form the symbol, so it carries its own leading underscore; the
  // plain mode has an empty one.
  std::string suffix;
  Mode mode;
  int k_low, k_high;
};

// Names are put together here, for example ownsMul_16s_PosSfs and, in place, ownsMul_16s_I_PosSfs.
// Families whose source and destination types differ must pass false for in_place_too, because one
// array can't serve as both.
std::vector<KernelRow> vector_rows(const std::string& type, int parts, const std::vector<ModeRange>& modes, bool in_place_too) {
  std::vector<KernelRow> rows;
  for (const auto& m : modes) {
    rows.push_back({"ownsMul_" + type + m.suffix, parts, Operand::vector, false, m.mode, m.k_low, m.k_high});
    if (in_place_too) rows.push_back({"ownsMul_" + type + "_I" + m.suffix, parts, Operand::vector, true, m.mode, m.k_low, m.k_high});
  }
  return rows;
}

// For real constants only, hence parts fixed at 1, and each mode yields both forms. The complex
// constant rows are written out in their own test because their names don't follow this pattern.
std::vector<KernelRow> constant_rows(const std::string& type, const std::vector<ModeRange>& modes,
                                     const std::vector<std::pair<int, int>>& constants) {
  std::vector<KernelRow> rows;
  for (const auto& m : modes) {
    rows.push_back({"ownsMulC_" + type + m.suffix, 1, Operand::constant, false, m.mode, m.k_low, m.k_high, constants});
    rows.push_back({"ownsMulC_" + type + "_I" + m.suffix, 1, Operand::constant, true, m.mode, m.k_low, m.k_high, constants});
  }
  return rows;
}

// At a shift of 16 the largest product, 65025, still rounds to 1; at 17 it would give 0. At a left
// shift of 7 a product of 1 gives 128, and one step further each non-zero product saturates.
const std::vector<ModeRange> modes_8u = {{"", Mode::plain, 0, 0}, {"_1Sfs", Mode::halving, 0, 0}, {"_PosSfs", Mode::right, 2, 16},
                                         {"_NegSfs", Mode::left, 1, 7}, {"_Bound", Mode::bound, 0, 0}};
// The largest product is 2^30, so a shift of 30 still gives 1 and 31 would be a tie that goes to
// 0. The bound mode must stay last: the constant tests take it with back() and drop it with end()
// - 1.
const std::vector<ModeRange> modes_16s = {{"", Mode::plain, 0, 0}, {"_1Sfs", Mode::halving, 0, 0}, {"_PosSfs", Mode::right, 2, 30},
                                          {"_NegSfs", Mode::left, 1, 15}, {"_Bound", Mode::bound, 0, 0}};

TEST(IntegerMultiplyKernels, EveryModeOfEveryBuild) {
  for_each_build([](const Build& b) {
    if (!carries_kernels(b)) {
      // One name from each of several families must be absent in the wide builds, so that a build
      // which gains them doesn't go untested.
      for (const char* name : {"ownsMul_16s", "ownsMulC_8u", "ownsMul_32s_Sfs", "ownsMul_16sc", "ownsMulC_16sc_I_Ovf"})
        EXPECT_EQ(find_build_symbol("dft", b.tag, name), nullptr) << name << " " << b.tag;
      return;
    }
    run_kernel_rows<uint8_t, uint8_t, uint8_t>(b, vector_rows("8u", 1, modes_8u, true));
    run_kernel_rows<int16_t, int16_t, int16_t>(b, vector_rows("16s", 1, modes_16s, true));
    // The right shift reaches 31, one more than for 16s, as 65535 * -32768 is just short of -2^31
    // and still rounds to -1 there. No in-place form is asked for, because the types differ.
    run_kernel_rows<uint16_t, int16_t, int16_t>(
        b, vector_rows("16u16s", 1, {{"", Mode::plain, 0, 0}, {"_1Sfs", Mode::halving, 0, 0}, {"_PosSfs", Mode::right, 2, 31},
                                     {"_NegSfs", Mode::left, 1, 15}, {"_Bound", Mode::bound, 0, 0}}, false));
    // Left shift and bound modes aren't in this table. The largest product, 2^30, fits in 32 bits,
    // so the plain mode has nothing to clamp.
    run_kernel_rows<int16_t, int16_t, int32_t>(
        b, vector_rows("16s32s", 1, {{"", Mode::plain, 0, 0}, {"_1Sfs", Mode::halving, 0, 0}, {"_PosSfs", Mode::right, 2, 30}}, false));
    // 255 * 255 = 65025 fits in 16 bits, so no scaling mode is listed.
    run_kernel_rows<uint8_t, uint8_t, uint16_t>(b, vector_rows("8u16u", 1, {{"", Mode::plain, 0, 0}}, false));
    run_kernel_rows<int32_t, int32_t, int32_t>(b, vector_rows("32s", 1, {{"", Mode::plain, 0, 0}}, true));
    // Two ranges under one name leave out 0, which the plain kernel covers. The upper end is 62
    // because the largest product, 2^62, gives 1 there and would give 0 at 63.
    run_kernel_rows<int32_t, int32_t, int32_t>(b, vector_rows("32s", 1, {{"_Sfs", Mode::scaled, -31, -1}, {"_Sfs", Mode::scaled, 1, 62}}, true));
    // Byte constants: only the low 8 bits count.
    run_kernel_rows<uint8_t, uint8_t, uint8_t>(
        b, constant_rows("8u", {modes_8u.begin(), modes_8u.end() - 1}, {{0, 0}, {1, 0}, {3, 0}, {37, 0}, {255, 0}, {0x1FF, 0}}));
    // Bound needs a non-zero constant.
    run_kernel_rows<int16_t, int16_t, int16_t>(
        b, constant_rows("16s", {modes_16s.begin(), modes_16s.end() - 1},
                         {{0, 0}, {1, 0}, {-1, 0}, {-3, 0}, {12345, 0}, {-32768, 0}, {32767, 0}, {0x12345, 0}}));
    // The bound mode runs apart from the others so that it never receives the zero constant of
    // their list.
    run_kernel_rows<int16_t, int16_t, int16_t>(b, constant_rows("16s", {modes_16s.back()}, {{1, 0}, {-3, 0}, {-32768, 0}, {32767, 0}}));
  });
}

TEST(ComplexMultiplyKernels, EveryModeOfEveryBuild) {
  for_each_build([](const Build& b) {
    if (!carries_kernels(b)) return;
    // The right shift goes up to 31, since the two products of an imaginary part can add up to
    // 2^31, which still gives 1 there.
    const std::vector<ModeRange> modes = {{"", Mode::plain, 0, 0}, {"_1Sfs", Mode::halving, 0, 0}, {"_PosSfs", Mode::right, 2, 31},
                                          {"_NegSfs", Mode::left, 1, 15}, {"_Bound", Mode::bound, 0, 0}};
    run_kernel_rows<int16_t, int16_t, int16_t>(b, vector_rows("16sc", 2, modes, true));
    // Constants: the plain set never sees an imaginary part of -32768, the
    // Ovf set only that.
    const std::vector<std::pair<int, int>> plain = {{0, 0}, {1, 0}, {0, 1}, {-32768, 0}, {-32768, 32767}, {32767, -32767}, {3, 4}, {-1234, 5678}};
    // An imaginary part of -32768 has no 16-bit negative, which sets these constants apart: for x
    // = (0, 1) and the constant (0, -32768) the real part is +32768 and must clamp to 32767.
    const std::vector<std::pair<int, int>> ovf = {{-32768, -32768}, {0, -32768}, {1, -32768}, {32767, -32768}, {-5, -32768}};
    // Runs in step with modes: entry m names the kernels for modes[m], and a different order would
    // judge a kernel by the wrong scale factor. The Ovf names have to be listed, because the
    // marker falls inside some suffixes.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"", "_Ovf"}, {"_1Sfs", "_1OvfSfs"}, {"_PosSfs", "_PosOvfSfs"}, {"_NegSfs", "_NegOvfSfs"}, {"_Bound", "_BoundOvf"}};
    for (size_t m = 0; m < modes.size(); ++m) {
      // The regular kernel gets the plain constants and its Ovf partner, in the next call, the
      // others.
      run_kernel_rows<int16_t, int16_t, int16_t>(
          b, {{"ownsMulC_16sc_I" + names[m].first, 2, Operand::constant, true, modes[m].mode, modes[m].k_low, modes[m].k_high, plain}});
      run_kernel_rows<int16_t, int16_t, int16_t>(
          b, {{"ownsMulC_16sc_I" + names[m].second, 2, Operand::constant, true, modes[m].mode, modes[m].k_low, modes[m].k_high, ovf}});
    }
  });
}

// The cases the edge lists spell out, one kernel call each: sources, shift
// count, expected destination.
struct Spelled {
  // The runners read this name to choose the signature, so its spelling decides how the kernel is
  // called.
  const char* name;
  std::vector<int> a, b;  // b: second vector, or {val} / {re, im} for constants
  // Ignored for kernels that take no shift count; those cases put 0 here.
  int k;
  std::vector<int> want;
};

TEST(IntegerMultiplyKernels, SpelledOutCases) {
  // Ties go to even: halving 15, 5 and 7 gives 7.5, 2.5 and 3.5, hence 8, 2 and 4. At a shift of
  // 16 the limit is 32768: 181 * 181 = 32761 gives 0 and 182 * 181 = 32942 gives 1.
  const std::vector<Spelled> bytes = {
      {"ownsMul_8u_1Sfs", {3, 5, 7, 20}, {5, 1, 1, 30}, 0, {8, 2, 4, 255}},
      {"ownsMul_8u_PosSfs", {2, 2, 2}, {3, 5, 7}, 2, {2, 2, 4}},
      {"ownsMul_8u_PosSfs", {255, 181, 182}, {255, 181, 181}, 16, {1, 0, 1}},
      {"ownsMul_8u_NegSfs", {2, 1}, {3, 1}, 3, {48, 8}},
      {"ownsMul_8u_NegSfs", {2, 1}, {3, 1}, 6, {255, 64}},
      {"ownsMul_8u_NegSfs", {1}, {1}, 7, {128}},
      {"ownsMul_8u_Bound", {0, 1}, {200, 1}, 0, {0, 255}},
  };
  // The square of -32768 is 2^30, which becomes 16384 at a shift of 16 but 32768 at 15, so it
  // clamps. Negative ties go to even as well: -1.5 gives -2, -0.5 gives 0 and -2.5 gives -2.
  const std::vector<Spelled> shorts = {
      {"ownsMul_16s", {-32768}, {-32768}, 0, {32767}},
      {"ownsMul_16s_PosSfs", {-32768, -32768}, {-32768, 32767}, 30, {1, -1}},
      {"ownsMul_16s_PosSfs", {-32768}, {-32768}, 16, {16384}},
      {"ownsMul_16s_PosSfs", {-32768}, {-32768}, 15, {32767}},
      {"ownsMul_16s_1Sfs", {-3, -1, -5}, {1, 1, 1}, 0, {-2, 0, -2}},
      {"ownsMul_16s_NegSfs", {100, 200, -181}, {100, 200, 181}, 1, {20000, 32767, -32768}},
      {"ownsMul_16s_Bound", {1, -1, 0}, {1, 1, 5}, 0, {32767, -32768, 0}},
      {"ownsMulC_16s", {-32768}, {-1}, 0, {32767}},
      {"ownsMulC_16s_Bound", {4, -4, 0}, {-3}, 0, {-32768, 32767, 0}},
  };
  // 65535 * 32767 / 2^16 is a hair above 32766.5, so it must round up to 32767; dropping low bits
  // of the product would turn it into a tie and give 32766.
  const std::vector<Spelled> mixed = {
      {"ownsMul_16u16s", {65535}, {-32768}, 0, {-32768}},
      {"ownsMul_16u16s_PosSfs", {65535, 65535}, {-32768, 32767}, 31, {-1, 1}},
      {"ownsMul_16u16s_PosSfs", {65535}, {32767}, 16, {32767}},
      {"ownsMul_16u16s_Bound", {0, 7}, {-5, -5}, 0, {0, -32768}},
  };
  const std::vector<Spelled> wides = {
      {"ownsMul_16s32s", {-32768}, {-32768}, 0, {1 << 30}},
      {"ownsMul_16s32s_PosSfs", {-32768}, {-32768}, 30, {1}},
      {"ownsMul_16s32s_1Sfs", {-3}, {1}, 0, {-2}},
  };
  // 65536 * 65536 = 2^32 clamps, and so does -1 * INT32_MIN = 2^31, one past the maximum. The
  // first scaled case separates the double rule from exact rounding, which would end in 3 instead
  // of 2.
  const std::vector<Spelled> words = {
      {"ownsMul_32s", {65536, -65536, -1}, {65536, 65536, INT32_MIN}, 0, {INT32_MAX, INT32_MIN, INT32_MAX}},
      {"ownsMul_32s_Sfs", {(1 << 30) + 1}, {(1 << 30) + 4}, 31, {(1 << 29) + 2}},
      {"ownsMul_32s_Sfs", {3, 5}, {1, 1}, 1, {2, 2}},
      {"ownsMul_32s_Sfs", {1}, {1}, -31, {INT32_MAX}},
  };
  for_each_build([&](const Build& b) {
    if (!carries_kernels(b)) return;
    // The types can't be deduced from the case list, so each table names them at the call; they
    // must match what its kernels take.
    auto run = [&]<class A, class B, class D>(const std::vector<Spelled>& cases) {
      for (const Spelled& c : cases) {
        void* symbol = find_build_symbol("dft", b.tag, c.name);
        ASSERT_NE(symbol, nullptr) << c.name;
        const int n = static_cast<int>(c.a.size());
        std::vector<A> a(c.a.begin(), c.a.end());
        // For a constant case this array isn't passed; the call uses c.b[0] as an int.
        std::vector<B> second(c.b.begin(), c.b.end());
        std::vector<D> d(n);
        const std::string name = c.name;
        const bool constant = name.find("MulC") != std::string::npos;
        // The three patterns are all needed: _PosSfs and _NegSfs don't contain "_Sfs", and neither
        // does _1Sfs, which rightly gets no count.
        const bool with_k = name.find("Pos") != std::string::npos || name.find("Neg") != std::string::npos ||
                            name.find("_Sfs") != std::string::npos;
        if (constant) {
          if (with_k) reinterpret_cast<void (*)(const A*, int, D*, int, int)>(symbol)(a.data(), c.b[0], d.data(), n, c.k);
          else reinterpret_cast<void (*)(const A*, int, D*, int)>(symbol)(a.data(), c.b[0], d.data(), n);
        } else if (with_k) {
          reinterpret_cast<void (*)(const A*, const B*, D*, int, int)>(symbol)(a.data(), second.data(), d.data(), n, c.k);
        } else {
          reinterpret_cast<void (*)(const A*, const B*, D*, int)>(symbol)(a.data(), second.data(), d.data(), n);
        }
        // EXPECT keeps going, so one run shows all the wrong elements of a case.
        for (int i = 0; i < n; ++i) EXPECT_EQ(int64_t(d[i]), int64_t(c.want[i])) << c.name << " " << b.tag << " i=" << i;
      }
    };
    run.template operator()<uint8_t, uint8_t, uint8_t>(bytes);
    run.template operator()<int16_t, int16_t, int16_t>(shorts);
    run.template operator()<uint16_t, int16_t, int16_t>(mixed);
    run.template operator()<int16_t, int16_t, int32_t>(wides);
    run.template operator()<int32_t, int32_t, int32_t>(words);
    auto to_float = build_symbol<void(const int16_t*, const int16_t*, float*, int)>("dft", b.tag, "ownsMul_16s32f");
    ASSERT_NE(to_float, nullptr);
    const int16_t m[1] = {32767};
    float f[1];
    // 32767 squared is 1073676289, but floats of that size are 64 apart, so the nearest is one
    // less.
    to_float(m, m, f, 1);
    EXPECT_EQ(f[0], 1073676288.0f) << b.tag;  // 2^30 - 2^16 + 1 to nearest
  });
}

TEST(ComplexMultiplyKernels, SpelledOutCases) {
  // (kernel, x, constant or y, k, result) with parts as (re, im).
  const std::vector<Spelled> cases = {
      {"ownsMulC_16sc_I_Ovf", {1, 0, 0, 1}, {0, -32768}, 0, {0, -32768, 32767, 0}},
      {"ownsMulC_16sc_I_Ovf", {-32768, -32768}, {-32768, -32768}, 0, {0, 32767}},
      {"ownsMulC_16sc_I_PosOvfSfs", {-32768, -32768}, {-32768, -32768}, 16, {0, 32767}},
      {"ownsMulC_16sc_I_PosOvfSfs", {-32768, -32768}, {-32768, -32768}, 17, {0, 16384}},
      {"ownsMulC_16sc_I_PosOvfSfs", {-32768, -32768}, {-32768, -32768}, 31, {0, 1}},
      {"ownsMulC_16sc_I_Ovf", {-32768, 32767}, {-32768, -32768}, 0, {32767, 32767}},
      {"ownsMulC_16sc_I_PosOvfSfs", {-32768, 32767}, {-32768, -32768}, 16, {32767, 0}},
      {"ownsMulC_16sc_I_PosOvfSfs", {-32768, 32767}, {-32768, -32768}, 17, {16384, 0}},
      {"ownsMulC_16sc_I_BoundOvf", {3, -4, 5, 5, 0, 0}, {-32768, -32768}, 0, {-32768, 32767, 0, -32768, 0, 0}},
      {"ownsMulC_16sc_I_NegOvfSfs", {3, -4, 5, 5}, {-32768, -32768}, 1, {-32768, 32767, 0, -32768}},
      {"ownsMulC_16sc_I_1Sfs", {3, 5, -3, -1}, {1, 0}, 0, {2, 2, -2, 0}},
      {"ownsMul_16sc", {100, -200}, {3, 4}, 0, {1100, -200}},
      {"ownsMul_16sc_NegSfs", {100, -200}, {3, 4}, 1, {2200, -400}},
      {"ownsMul_16sc_PosSfs", {1000, 2000}, {-30, 40}, 3, {-13750, -2500}},
      {"ownsMul_16sc_Bound", {1, 0, 1, 1, 1, 0}, {0, 1, 1, 1, -1, 0}, 0, {0, 32767, 0, 32767, -32768, 0}},
      {"ownsMul_16sc", {-32768, -32768}, {-32768, -32768}, 0, {0, 32767}},
      {"ownsMul_16sc_I", {-32768, -32768}, {-32768, -32768}, 0, {0, 32767}},
  };
  for_each_build([&](const Build& b) {
    if (!carries_kernels(b)) return;
    for (const Spelled& c : cases) {
      void* symbol = find_build_symbol("dft", b.tag, c.name);
      ASSERT_NE(symbol, nullptr) << c.name;
      const std::string name = c.name;
      const int n = static_cast<int>(c.a.size() / 2);
      // No bare _Sfs kernel appears in this table, so Pos and Neg are enough to find those that
      // take a count.
      const bool with_k = name.find("Pos") != std::string::npos || name.find("Neg") != std::string::npos;
      // Both factor orders: the products are the same.
      for (int swap = 0; swap < 2; ++swap) {
        // Rebuilt for each factor order, because the in-place kernels overwrite x.
        std::vector<int16_t> x(c.a.begin(), c.a.end()), y(c.b.begin(), c.b.end()), d(2 * n);
        if (name.find("MulC") != std::string::npos) {
          // A constant has no array to trade places with x, so these kernels run once.
          if (swap) break;
          // The real part goes through uint16_t so that a negative one doesn't spread its sign
          // over the imaginary half: (-32768, -32768) becomes 0x80008000.
          const int word = static_cast<int>(static_cast<uint16_t>(c.b[0]) | (static_cast<uint32_t>(static_cast<uint16_t>(c.b[1])) << 16));
          if (with_k) reinterpret_cast<void (*)(int, int16_t*, int, int)>(symbol)(word, x.data(), n, c.k);
          else reinterpret_cast<void (*)(int, int16_t*, int)>(symbol)(word, x.data(), n);
          // Moves the in-place result to where the shared comparison below looks for it.
          d = x;
        } else {
          if (swap) std::swap(x, y);
          if (name.find("_I") != std::string::npos) {
            // Called without a shift count, which fits ownsMul_16sc_I, the only in-place vector
            // kernel in the table; a shifted one would need a branch of its own.
            reinterpret_cast<void (*)(const int16_t*, int16_t*, int)>(symbol)(y.data(), x.data(), n);
            d = x;
          } else if (with_k) {
            reinterpret_cast<void (*)(const int16_t*, const int16_t*, int16_t*, int, int)>(symbol)(x.data(), y.data(), d.data(), n, c.k);
          } else {
            reinterpret_cast<void (*)(const int16_t*, const int16_t*, int16_t*, int)>(symbol)(x.data(), y.data(), d.data(), n);
          }
        }
        for (int i = 0; i < 2 * n; ++i)
          EXPECT_EQ(d[i], c.want[i]) << c.name << " " << b.tag << " k=" << c.k << " swap=" << swap << " i=" << i;
      }
    }
  });
}

// The avx2 build's short-block routines: n <= 15 elements, nothing touched
// beyond them; the constant kernels through them at every start offset.
TEST(IntegerMultiplyKernels, ShortBlocksOfTheAvx2Build) {
  const auto avx2 = find_build("avx2");
  // Skips instead of passing silently when avx2 can't run or another build is forced.
  if (!avx2 || !can_run(*avx2) || (forced_build() && forced_build()->tag != "avx2")) GTEST_SKIP() << "avx2 not run";
  for_each_build([](const Build& b) {
    if (b.tag != "avx2") {
      // The short-block routine must exist in the avx2 build alone, so any other build that runs
      // has to lack it.
      EXPECT_EQ(find_build_symbol("dft", b.tag, "ownsMulC8_16s"), nullptr) << b.tag;
      return;
    }
    // The suffix stays empty because the pair already holds the full symbol; only the mode and the
    // k range are used.
    const std::vector<std::pair<const char*, ModeRange>> routines = {
        {"ownsMulC8_16s", {"", Mode::plain, 0, 0}},
        {"ownsMulC8_16s_1Sfs", {"", Mode::halving, 0, 0}},
        {"ownsMulC8_16s_PosSfs", {"", Mode::right, 2, 30}},
        {"ownsMulC8_16s_NegSfs", {"", Mode::left, 1, 15}}};
    for (const auto& [name, mode] : routines) {
      void* symbol = find_build_symbol("dft", b.tag, name);
      ASSERT_NE(symbol, nullptr) << name;
      for (int k = mode.k_low; k <= mode.k_high; ++k)
        for (int n = 1; n <= 15; ++n)
          for (int offset : {0, 2, 30, 34}) {
            const auto x = sample<int16_t>(n, n * 3 + k);
            // The destination starts 2 bytes after the source offset, so the two are never equally
            // aligned to 16 or 32 bytes. Both buffers are exactly n values long, so touching one
            // more element reaches a guard.
            ByteBuffer src(n * 2, offset), dst(n * 2, (offset + 2) % 64);
            std::memcpy(src.data(), x.data(), n * 2);
            auto* s = reinterpret_cast<const int16_t*>(src.data());
            auto* d = reinterpret_cast<int16_t*>(dst.data());
            // Plain and halving take no count, so takes_k picks between two signatures here too.
            if (takes_k(mode.mode)) reinterpret_cast<void (*)(const int16_t*, int, int16_t*, int, int)>(symbol)(s, -321, d, n, k);
            else reinterpret_cast<void (*)(const int16_t*, int, int16_t*, int)>(symbol)(s, -321, d, n);
            // Sized for the longest block, so the bound of the n loop can't grow without it.
            int16_t got[15];
            std::memcpy(got, dst.data(), n * 2);
            // The product with -321 is formed in the wide type before the rule scales it. For x =
            // 1 at k = 2 that is -321 / 4 = -80.25, which gives -80.
            for (int i = 0; i < n; ++i)
              ASSERT_EQ(got[i], reference_rule<int16_t>(wide{x[i]} * -321, scale_factor(mode.mode, k))) << name << " n=" << n;
            ASSERT_TRUE(src.guards_intact() && dst.guards_intact()) << name << " n=" << n << " offset=" << offset;
          }
    }
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
