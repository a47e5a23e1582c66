// Integer additions with a scale factor, vector and constant, against the
// 128-bit reference rule: every wrapper of the avx2 build over every scale
// factor from well below the bound threshold to past the zero fill, at
// lengths across the block, peel and tail switches, misaligned, in place
// and out of place; every kernel of every build that carries it over its
// scale-factor range; the statuses; and the spelled-out cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "integer_reference.h"
#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::vecprim {
namespace {

// Counts are in elements, so a complex row covers twice as many values: 574 elements are 1148
// values. None of the counts is zero; the status test handles that case.
const std::vector<int64_t> lengths = {1, 2, 7, 8, 15, 16, 31, 33, 63, 64, 65, 100, 508, 509, 510, 572, 573, 574};

// Fills a vector from a linear congruential generator, so the same count and seed give the same
// values and a failure can be replayed from the n and sf in its message.
template <class T>
std::vector<T> sample(int64_t count, int seed) {
  std::vector<T> values(count);
  // The sum seed + 3 may be negative, as seeds here include n + sf with sf down to -70; the
  // product is taken modulo 2^64, so the start state is defined either way.
  uint64_t state = 0x2545F4914F6CDD1Dull * (seed + 3);
  // For unsigned T this list collapses: min equals T(0) and T(-1) equals max, which leaves 0, 1
  // and max as the distinct entries.
  const T extremes[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T(0), T(1), T(-1)};
  for (int64_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top four bits give 0 to 15; 0 to 4 index the extremes, so about 5 values in 16 are
    // extremes. The rest are cut from bit 17 upwards, since the low bits of such a generator
    // repeat with short periods.
    values[i] = (state >> 60) < 5 ? extremes[state >> 60] : static_cast<T>(state >> 17);
  }
  return values;
}

// True when the build is known, this machine can run it, and no other build has been forced for
// the run. The tests that look up avx2 symbols directly skip on false, so a run forced to another
// build doesn't touch avx2.
bool has_build(std::string_view tag) {
  const auto b = find_build(tag);
  return b && can_run(*b) && (!forced_build() || forced_build()->tag == tag);
}

// One table row: how to call a function on (a, b, dst, count, sf), where b
// is the second operand (a vector, or a constant in element 0 of b), and
// the values one call covers per element (2 for complex).
template <class S, class D>
struct Row {
  // Only used in failure messages; the function itself is already bound inside call.
  std::string name;
  int parts;           // 1 real, 2 complex
  bool constant;       // b holds the constant
  bool in_place;       // result lands in b's array (vector) or in a (constant)
  int sf_low, sf_high; // range the function accepts
  // The count is in elements, not values. The second operand is a non-const pointer because
  // in-place vector rows write through it; in-place constant rows instead cast away the const of
  // the first. The return value is a status, and rows for void kernels return 0.
  std::function<int(const S*, S*, D*, int, int)> call;
};

// Each case gets fresh buffers, one call, a value-by-value comparison and a guard check. A failed
// ASSERT leaves only this function, so the caller goes on with its next table.
template <class S, class D>
void run_rows(const Build& b, const std::vector<Row<S, D>>& rows, bool byte_zero_at_nine = false) {
  // The scale factor moves by one from -40 to 40 and by ten outside: -70, -60, -50, -40, -39 and
  // so on up to 40, 50, 60, 70. A row whose range lies within -40 to 40 is tested at each value.
  for (const auto& row : rows)
    for (int64_t n : lengths)
      for (int sf = row.sf_low; sf <= row.sf_high; sf += (sf < -40 || sf >= 40) ? 10 : 1)
        for (Alignment alignment : {Alignment::aligned, Alignment::misaligned}) {
          const int64_t values = row.parts * n;
          // The seeds depend on n and sf but not on the alignment, so the aligned and misaligned
          // runs of a case see the same operands. The expected values are later computed from x
          // and y, not from the buffers, which an in-place call overwrites.
          const auto x = sample<S>(values, static_cast<int>(n + sf)), y = sample<S>(values, static_cast<int>(3 * n - sf));
          GuardedBuffer<S> a(values, {Interior::zero, alignment, 0}), second(values, {Interior::zero, alignment, 0});
          GuardedBuffer<D> out(values, {Interior::zero, alignment, 0});
          a.assign(x);
          second.assign(y);
          const int status = row.call(a.data(), second.data(), out.data(), static_cast<int>(n), sf);
          // A non-zero status ends the run here, before stale output is compared.
          ASSERT_EQ(status, 0) << row.name << " " << b.tag << " n=" << n << " sf=" << sf;
          // In-place vector forms overwrite the second operand and in-place constant forms the
          // first, since a constant has no array to write to. The cast only matters to the
          // compiler when S and D are the same type, as in the tables here.
          const D* result = row.in_place ? reinterpret_cast<const D*>(row.constant ? a.data() : second.data()) : out.data();
          for (int64_t i = 0; i < values; ++i) {
            // For a real row i % 1 is 0, so each value meets y[0]. For a complex row even values
            // meet the real part y[0] and odd ones the imaginary part y[1].
            const wide other = row.constant ? wide{y[i % row.parts]} : wide{y[i]};
            // The sum is formed in the wide type, so it can't overflow before scaling. For bytes
            // 255 and 2 at sf = 9 it is 257, and 257 / 512 rounds to 1.
            D want = reference_rule<D>(wide{x[i]} + other, sf);
            // The byte constant wrappers clear the destination from sf = 9 on, where the general
            // rule could still give 1, as for 255 + 2.
            if (byte_zero_at_nine && sf >= 9) want = 0;
            ASSERT_EQ(wide{result[i]}, wide{want})
                << row.name << " " << b.tag << " n=" << n << " sf=" << sf << " i=" << i << " x=" << int64_t(x[i])
                << " y=" << int64_t(other);
          }
          // Checked on the sources too, so a store past either end of an operand is caught even
          // when the results are right.
          ASSERT_TRUE(a.guards_intact() && second.guards_intact() && out.guards_intact()) << row.name << " n=" << n;
        }
}

// Builds the out-of-place and in-place wrapper rows for one type suffix. Both lambdas capture the
// function pointers by value, so the rows stay usable after this function returns.
template <class T>
auto vector_rows(const Build& b, const std::string& suffix, int parts) {
  using sfs = int(const T*, const T*, T*, int, int);
  using isfs = int(const T*, T*, int, int);
  auto out_of_place = build_symbol<sfs>("dft", b.tag, "kvqsAdd_" + suffix + "_Sfs");
  auto in_place = build_symbol<isfs>("dft", b.tag, "kvqsAdd_" + suffix + "_ISfs");
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_TRUE(out_of_place && in_place) << suffix;
  return std::vector<Row<T, T>>{
      {"kvqsAdd_" + suffix + "_Sfs", parts, false, false, -70, 70,
       [=](const T* a, T* b2, T* d, int n, int sf) { return out_of_place(a, b2, d, n, sf); }},
      {"kvqsAdd_" + suffix + "_ISfs", parts, false, true, -70, 70,
       [=](const T* a, T* b2, T*, int n, int sf) { return in_place(a, b2, n, sf); }}};
}

// Word is the type in which the constant is passed. It equals T for real data; a complex constant
// travels as one integer holding both parts, uint32_t for two 16-bit parts and uint64_t for two
// 32-bit ones.
template <class T, class Word = T>
auto constant_rows(const Build& b, const std::string& suffix, int parts) {
  using sfs = int(const T*, Word, T*, int, int);
  using isfs = int(Word, T*, int, int);
  auto out_of_place = build_symbol<sfs>("dft", b.tag, "kvqsAddC_" + suffix + "_Sfs");
  auto in_place = build_symbol<isfs>("dft", b.tag, "kvqsAddC_" + suffix + "_ISfs");
  EXPECT_TRUE(out_of_place && in_place) << suffix;
  // Copies the first bytes of the second operand into a Word. memcpy is needed because the buffer
  // may be misaligned for Word and holds values of another type. For complex data the first value,
  // the real part, ends up in the low half on x86.
  auto word = [](const T* b2) {
    Word w;
    std::memcpy(&w, b2, sizeof w);
    return w;
  };
  // The in-place row drops the const that the shared call signature puts on the first array, as
  // that array is both source and destination. The constant and in_place flags together make
  // run_rows read the result from there.
  return std::vector<Row<T, T>>{
      {"kvqsAddC_" + suffix + "_Sfs", parts, true, false, -70, 70,
       [=](const T* a, T* b2, T* d, int n, int sf) { return out_of_place(a, word(b2), d, n, sf); }},
      {"kvqsAddC_" + suffix + "_ISfs", parts, true, true, -70, 70,
       [=](const T* a, T* b2, T*, int n, int sf) { return in_place(word(b2), const_cast<T*>(a), n, sf); }}};
}

TEST(IntegerAdd, WrappersOverEveryScaleFactor) {
  if (!has_build("avx2")) GTEST_SKIP() << "the wrappers exist in the avx2 build only";
  const Build b = *find_build("avx2");
  run_rows(b, vector_rows<uint8_t>(b, "8u", 1));
  run_rows(b, vector_rows<int16_t>(b, "16s", 1));
  run_rows(b, vector_rows<uint16_t>(b, "16u", 1));
  run_rows(b, vector_rows<int32_t>(b, "32s", 1));
  run_rows(b, vector_rows<int16_t>(b, "16sc", 2));
  run_rows(b, vector_rows<int32_t>(b, "32sc", 2));
  // The flag is set for this table alone; the byte vector wrappers keep the general rule at sf =
  // 9, where 257 / 512 gives 1.
  run_rows(b, constant_rows<uint8_t>(b, "8u", 1), true);
  run_rows(b, constant_rows<int16_t>(b, "16s", 1));
  run_rows(b, constant_rows<uint16_t>(b, "16u", 1));
  run_rows(b, constant_rows<int32_t>(b, "32s", 1));
  // A complex constant is two int16_t values in one uint32_t, so the Word type must be named here.
  run_rows(b, constant_rows<int16_t, uint32_t>(b, "16sc", 2));
  run_rows(b, constant_rows<int32_t, uint64_t>(b, "32sc", 2));
  // The forms without a scale factor.
  auto add16 = build_symbol<int(const int16_t*, const int16_t*, int16_t*, int)>("dft", b.tag, "kvqsAdd_16s");
  auto add16u = build_symbol<int(const uint16_t*, const uint16_t*, uint16_t*, int)>("dft", b.tag, "kvqsAdd_16u");
  auto widen = build_symbol<int(const uint8_t*, const uint8_t*, uint16_t*, int)>("dft", b.tag, "kvqsAdd_8u16u");
  auto addc16 = build_symbol<int(int16_t, int16_t*, int)>("dft", b.tag, "kvqsAddC_16s_I");
  ASSERT_TRUE(add16 && add16u && widen && addc16);
  // Covers both clamps and two plain sums: -32768 - 1 stays -32768, 32767 + 1 stays 32767, 5 + 6
  // is 11 and -7 + 7 is 0.
  const std::vector<int16_t> x = {-32768, 32767, 5, -7}, y = {-1, 1, 6, 7};
  std::vector<int16_t> d(4);
  ASSERT_EQ(add16(x.data(), y.data(), d.data(), 4), 0);
  EXPECT_EQ(d, (std::vector<int16_t>{-32768, 32767, 11, 0}));
  // 65535 + 2 must clamp to 65535 instead of wrapping to 1.
  const std::vector<uint16_t> ux = {65535, 3}, uy = {2, 4};
  std::vector<uint16_t> ud(2);
  ASSERT_EQ(add16u(ux.data(), uy.data(), ud.data(), 2), 0);
  EXPECT_EQ(ud, (std::vector<uint16_t>{65535, 7}));
  // The widening form has no need to clamp: the largest sum, 255 + 255 = 510, fits in 16 bits.
  const std::vector<uint8_t> bx = {255, 0}, by = {255, 3};
  ASSERT_EQ(widen(bx.data(), by.data(), ud.data(), 2), 0);
  EXPECT_EQ(ud, (std::vector<uint16_t>{510, 3}));
  // Works in place on the sums left in d by the add16 call above, so the order matters: -32768 - 3
  // clamps, 32767 - 3 is 32764, 11 - 3 is 8 and 0 - 3 is -3.
  ASSERT_EQ(addc16(-3, d.data(), 4), 0);
  EXPECT_EQ(d, (std::vector<int16_t>{-32768, 32764, 8, -3}));
}

TEST(IntegerAdd, StatusesComeBeforeAnyWrite) {
  if (!has_build("avx2")) GTEST_SKIP() << "the wrappers exist in the avx2 build only";
  auto add8 = build_symbol<int(const uint8_t*, const uint8_t*, uint8_t*, int, int)>("dft", "avx2", "kvqsAdd_8u_Sfs");
  auto add16sc = build_symbol<int(const int16_t*, const int16_t*, int16_t*, int, int)>("dft", "avx2", "kvqsAdd_16sc_Sfs");
  auto addc32 = build_symbol<int(const int32_t*, int32_t, int32_t*, int, int)>("dft", "avx2", "kvqsAddC_32s_Sfs");
  std::vector<uint8_t> bytes(4, 7);
  // Null pointer and zero length together: -8 wins, so the real vector form checks pointers before
  // the length. The next call, with valid pointers, gets -6 for the length.
  EXPECT_EQ(add8(bytes.data(), nullptr, bytes.data(), 0, 99), -8);
  EXPECT_EQ(add8(bytes.data(), bytes.data(), bytes.data(), 0, 99), -6);
  EXPECT_EQ(add16sc(nullptr, nullptr, nullptr, 0, 0), -6);  // complex: length first
  // With a valid length the same null pointers now give -8.
  EXPECT_EQ(add16sc(nullptr, nullptr, nullptr, 1, 0), -8);
  // The real constant form has the pointer-first order too, unlike the complex form above.
  EXPECT_EQ(addc32(nullptr, 0, nullptr, 0, 0), -8);
  // The four bytes serve only as a non-null int32_t address; a length of -1 must be refused before
  // anything is read or written.
  EXPECT_EQ(addc32(reinterpret_cast<int32_t*>(bytes.data()), 0, reinterpret_cast<int32_t*>(bytes.data()), -1, 40), -6);
  for (uint8_t v : bytes) EXPECT_EQ(v, 7);
}

// Kernels: each called within its mode's scale-factor range, in every build
// that carries it.
TEST(IntegerAdd, KernelsOfEveryBuild) {
  for_each_build([](const Build& b) {
    if (b.tag == "avx512" || b.tag == "avx512_vor") {
      // The wide builds must not export this kernel; if one appears, this check fails and points
      // to the table that then needs to cover it.
      EXPECT_EQ(find_build_symbol("dft", b.tag, "ownsAdd_8u"), nullptr);
      return;
    }
    const bool avx2 = b.tag == "avx2";
    // S and D appear in no parameter type, so they can't be deduced; that is why the calls below
    // spell out operator() with its template arguments.
    auto kernels = [&]<class S, class D>(const std::string& suffix, std::vector<std::pair<std::string, std::pair<int, int>>> modes) {
      std::vector<Row<S, D>> rows;
      for (const auto& [mode, range] : modes) {
        const std::string name = "ownsAdd_" + suffix + mode;
        const std::string in_place_name = "ownsAdd_" + suffix + "_I" + mode;
        // Only these two modes take a shift count as a last argument. The others have their
        // scaling fixed and need a function pointer type with one parameter less.
        const bool shifted = mode == "_PosSfs" || mode == "_NegSfs";
        // The left-shift kernels expect a positive count while the row carries the negative scale
        // factor, so sf = -7 is passed as 7.
        const int sign = mode == "_NegSfs" ? -1 : 1;
        if (shifted) {
          auto f = build_symbol<void(const S*, const S*, D*, int, int)>("dft", b.tag, name);
          auto g = build_symbol<void(const S*, D*, int, int)>("dft", b.tag, in_place_name);
          ASSERT_TRUE(f && g) << name << " " << b.tag;
          // The kernel returns void; the comma expression supplies the 0 that run_rows expects as
          // a status.
          rows.push_back({name, 1, false, false, range.first, range.second,
                          [=](const S* a, S* b2, D* d, int n, int sf) { return f(a, b2, d, n, sign * sf), 0; }});
          rows.push_back({in_place_name, 1, false, true, range.first, range.second,
                          [=](const S* a, S* b2, D*, int n, int sf) { return g(a, reinterpret_cast<D*>(b2), n, sign * sf), 0; }});
        } else {
          auto f = build_symbol<void(const S*, const S*, D*, int)>("dft", b.tag, name);
          auto g = build_symbol<void(const S*, D*, int)>("dft", b.tag, in_place_name);
          ASSERT_TRUE(f && g) << name << " " << b.tag;
          rows.push_back({name, 1, false, false, range.first, range.second,
                          [=](const S* a, S* b2, D* d, int n, int) { return f(a, b2, d, n), 0; }});
          rows.push_back({in_place_name, 1, false, true, range.first, range.second,
                          [=](const S* a, S* b2, D*, int n, int) { return g(a, reinterpret_cast<D*>(b2), n), 0; }});
        }
      }
      run_rows(b, rows);
    };
    // The ranges follow from the largest sum, 510. At sf = 9, 510 / 512 still rounds to 1, while
    // at 10 each sum would give 0. At -7 a sum of 1 gives 128; at -8 it gives 256, so each
    // non-zero sum saturates, which is the bound mode.
    kernels.template operator()<uint8_t, uint8_t>("8u", {{"", {0, 0}}, {"_1Sfs", {1, 1}}, {"_PosSfs", {2, 9}},
                                                       {"_NegSfs", {-7, -1}}, {"_Bound", {-8, -8}}});
    // The lowest sum is -65536: at sf = 16 it gives -1, and at 17 exactly one half, which rounds
    // to even 0. At -15 a sum of -1 still gives -32768 without clamping.
    kernels.template operator()<int16_t, int16_t>("16s", {{"", {0, 0}}, {"_1Sfs", {1, 1}}, {"_PosSfs", {1, 16}},
                                                        {"_NegSfs", {-15, -1}}, {"_Bound", {-16, -16}}});
    // The avx2 build has no such symbols checked here; its 32-bit path is covered through the
    // wrappers.
    if (!avx2)
      kernels.template operator()<int32_t, int32_t>("32s", {{"", {0, 0}}, {"_1Sfs", {1, 1}}, {"_PosSfs", {2, 32}},
                                                          {"_NegSfs", {-30, -1}}});
  });
}

// Constant kernels of every build that carries them, and the kernels that
// pick their own mode, over their scale-factor ranges: each vector path
// (peel, blocks, tail) of each build's width against the reference.
template <class T, class Word = T>
std::vector<Row<T, T>> constant_kernel_rows(const Build& b, const std::string& suffix, int parts,
                                            const std::vector<std::tuple<std::string, int, int>>& modes,
                                            bool in_place_forms) {
  // One out-of-place row per mode, plus an in-place row where in_place_forms says the build has
  // them.
  std::vector<Row<T, T>> rows;
  const auto word = [](const T* b2) {
    Word w;
    std::memcpy(&w, b2, sizeof w);
    return w;
  };
  for (const auto& [mode, low, high] : modes) {
    const std::string name = "ownsAddC_" + suffix + mode, in_place_name = "ownsAddC_" + suffix + "_I" + mode;
    const bool shifted = mode == "_PosSfs" || mode == "_NegSfs";
    // As with the vector kernels, a left shift is passed as a positive count.
    const int sign = mode == "_NegSfs" ? -1 : 1;
    if (shifted) {
      auto f = build_symbol<void(const T*, Word, T*, int, int)>("dft", b.tag, name);
      EXPECT_TRUE(f) << name << " " << b.tag;
      rows.push_back({name, parts, true, false, low, high,
                      [=](const T* a, T* b2, T* d, int n, int sf) { return f(a, word(b2), d, n, sign * sf), 0; }});
      if (in_place_forms) {
        auto g = build_symbol<void(Word, T*, int, int)>("dft", b.tag, in_place_name);
        EXPECT_TRUE(g) << in_place_name << " " << b.tag;
        rows.push_back({in_place_name, parts, true, true, low, high, [=](const T* a, T* b2, T*, int n, int sf) {
                          return g(word(b2), const_cast<T*>(a), n, sign * sf), 0;
                        }});
      }
    } else {
      auto f = build_symbol<void(const T*, Word, T*, int)>("dft", b.tag, name);
      EXPECT_TRUE(f) << name << " " << b.tag;
      rows.push_back({name, parts, true, false, low, high,
                      [=](const T* a, T* b2, T* d, int n, int) { return f(a, word(b2), d, n), 0; }});
      // The bound mode has no in-place row even when the other modes do, so its name isn't looked
      // up.
      if (in_place_forms && mode != "_Bound") {
        auto g = build_symbol<void(Word, T*, int)>("dft", b.tag, in_place_name);
        EXPECT_TRUE(g) << in_place_name << " " << b.tag;
        rows.push_back({in_place_name, parts, true, true, low, high,
                        [=](const T* a, T* b2, T*, int n, int) { return g(word(b2), const_cast<T*>(a), n), 0; }});
      }
    }
  }
  return rows;
}

TEST(IntegerAdd, ConstantAndSelfRoutingKernelsOfEveryBuild) {
  for_each_build([](const Build& b) {
    if (b.tag == "avx512" || b.tag == "avx512_vor") return;
    const bool avx2 = b.tag == "avx2";
    using modes = std::vector<std::tuple<std::string, int, int>>;
    // Byte kernels: in place in every build (the multiplies use them).
    run_rows(b, constant_kernel_rows<uint8_t>(b, "8u", 1, {{"", 0, 0}, {"_1Sfs", 1, 1}, {"_PosSfs", 2, 8}, {"_NegSfs", -7, -1}}, true));
    // The in-place forms of this table are asked for only outside the avx2 build.
    modes sixteen = {{"", 0, 0}, {"_1Sfs", 1, 1}, {"_PosSfs", 1, 16}, {"_NegSfs", -15, -1}, {"_Bound", -16, -16}};
    run_rows(b, constant_kernel_rows<int16_t>(b, "16s", 1, sixteen, !avx2));
    modes complex16 = {{"", 0, 0}, {"_PosSfs", 1, 16}, {"_NegSfs", -15, -1}, {"_Bound", -16, -16}};
    // In the avx2 build sf = 1 is still covered, because the _PosSfs range above starts at 1.
    if (!avx2) complex16.push_back({"_1Sfs", 1, 1});
    run_rows(b, constant_kernel_rows<int16_t, uint32_t>(b, "16sc", 2, complex16, !avx2));
    if (!avx2) {
      const modes wide = {{"", 0, 0}, {"_1Sfs", 1, 1}, {"_PosSfs", 2, 32}, {"_NegSfs", -30, -1}};
      run_rows(b, constant_kernel_rows<int32_t>(b, "32s", 1, wide, true));
      run_rows(b, constant_kernel_rows<int32_t, uint64_t>(b, "32sc", 2, wide, true));
    }
    // The unsigned 16-bit kernels choose their mode from sf themselves.
    auto add16u = build_symbol<void(const uint16_t*, const uint16_t*, uint16_t*, int, int)>("dft", b.tag, "ownps_Add_16u_Sfs");
    auto addc16u = build_symbol<void(const uint16_t*, uint16_t, uint16_t*, int, int)>("dft", b.tag, "ownps_AddC_16u_Sfs");
    ASSERT_TRUE(add16u && addc16u) << b.tag;
    // One range crosses every switch the kernels make: at -16 and below each non-zero sum
    // saturates, and at 17 the largest sum, 131070, still rounds to 1.
    run_rows(b, std::vector<Row<uint16_t, uint16_t>>{
                    {"ownps_Add_16u_Sfs", 1, false, false, -20, 17,
                     [=](const uint16_t* a, uint16_t* b2, uint16_t* d, int n, int sf) { return add16u(a, b2, d, n, sf), 0; }},
                    {"ownps_AddC_16u_Sfs", 1, true, false, -20, 17,
                     [=](const uint16_t* a, uint16_t* b2, uint16_t* d, int n, int sf) { return addc16u(a, b2[0], d, n, sf), 0; }}});
    if (avx2) return;
    // Widening members of the avx and SSE builds.
    auto widen = build_symbol<void(const uint8_t*, const uint8_t*, uint16_t*, int)>("dft", b.tag, "ownsAdd_8u16u");
    auto accumulate = build_symbol<void(const int16_t*, int32_t*, int)>("dft", b.tag, "ownsAdd_16s32s_I");
    ASSERT_TRUE(widen && accumulate) << b.tag;
    for (int64_t n : lengths) {
      const auto x = sample<uint8_t>(n, 5), y = sample<uint8_t>(n, 6);
      const auto p = sample<int16_t>(n, 7);
      const auto q = sample<int32_t>(n, 8);
      std::vector<uint16_t> wide_sum(n);
      // Starts as a copy of q because the kernel adds into its destination; q itself stays
      // unchanged for the reference below.
      std::vector<int32_t> accumulated = q;
      widen(x.data(), y.data(), wide_sum.data(), static_cast<int>(n));
      accumulate(p.data(), accumulated.data(), static_cast<int>(n));
      for (int64_t i = 0; i < n; ++i) {
        ASSERT_EQ(wide_sum[i], x[i] + y[i]) << b.tag << " n=" << n << " i=" << i;
        // Scale factor 0 leaves just the clamp to 32 bits, which matters as q contains the type's
        // extremes.
        ASSERT_EQ(accumulated[i], reference_rule<int32_t>(wide{p[i]} + wide{q[i]}, 0)) << b.tag << " n=" << n << " i=" << i;
      }
    }
  });
}

// The cases the description spells out.
TEST(IntegerAdd, SpelledOutCases) {
  if (!has_build("avx2")) GTEST_SKIP() << "the wrappers exist in the avx2 build only";
  auto addc8 = build_symbol<int(const uint8_t*, uint8_t, uint8_t*, int, int)>("dft", "avx2", "kvqsAddC_8u_Sfs");
  auto add8 = build_symbol<int(const uint8_t*, const uint8_t*, uint8_t*, int, int)>("dft", "avx2", "kvqsAdd_8u_Sfs");
  // With y the sums are 257, 0 and 256, the last being exactly half of 512.
  uint8_t x[3] = {255, 0, 128}, y[3] = {2, 0, 128}, d[3];
  ASSERT_EQ(add8(x, y, d, 3, 9), 0);
  EXPECT_EQ(d[0], 1);  // 257 / 512 rounds up
  EXPECT_EQ(d[2], 0);  // exactly one half, to even
  // The same operands 255 and 2 gave 1 through the vector form just above.
  ASSERT_EQ(addc8(x, 2, d, 3, 9), 0);
  EXPECT_EQ(d[0], 0);  // the constant form clears from sf = 9 on
  // At sf = -8 a sum of 255 saturates, but a sum of 0 must stay 0.
  ASSERT_EQ(addc8(x, 0, d, 3, -8), 0);
  EXPECT_EQ(d[0], 255);
  EXPECT_EQ(d[1], 0);
  // 0 + 1 = 1 becomes 256 and clamps to 255, the smallest sum that saturates.
  ASSERT_EQ(addc8(x, 1, d, 3, -8), 0);
  EXPECT_EQ(d[1], 255);
}

}  // namespace
}  // namespace nxr::test::vecprim
