// The large FFT of the avx512 builds through its exported entries: every
// placement (out of place, in place, misaligned arrays, split with the
// real array in place) against the oracle, all placements and the split
// form bit for bit equal, the scale flags, the size figures of its block
// table, its table values, and the two 512-bit builds bit for bit equal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kit/error_measure.h"
#include "tests/dft/fft/core_support.h"
#include "tests/dft/fft/large/large_support.h"

namespace nxr::test {
namespace {

using fft::precision_name;
using fft::spectrum;

// The misaligned case shifts both buffers. In split_real_in_place only the real output lands on
// its source, while the imaginary output goes to an array of its own.
enum class Layout { out_of_place, in_place, misaligned, split, split_real_in_place };

struct LayoutCase {
  Layout layout;
  const char* name;
};

// The order matters: every_layout takes the first entry as the reference for bit equality, and
// scaling picks entries 0 and 3 by index as one interleaved and one split case.
constexpr LayoutCase layouts[] = {
    {Layout::out_of_place, "interleaved, out of place"},
    {Layout::in_place, "interleaved, in place"},
    {Layout::misaligned, "interleaved, source and destination misaligned by one value"},
    {Layout::split, "split, out of place"},
    {Layout::split_real_in_place, "split, real array in place, imaginary array copied"},
};

// Runs one transform in the given layout and returns the result interleaved, so that callers can
// compare layouts directly. The guard and source checks are non-fatal, so a result comes back even
// when one of them fails.
template <class T>
std::vector<std::complex<T>> run(const Build& build, LargeSpec<T>& spec, int order, bool inverse,
                                 const LayoutCase& c) {
  const std::size_t count = std::size_t{1} << order;
  const auto& input = spectrum<T>(order, inverse ? 1 : -1).input;
  std::vector<std::complex<T>> got(count);
  if (c.layout == Layout::split || c.layout == Layout::split_real_in_place) {
    // All four buffers exist in both split layouts. With the real array in place out_re is not
    // passed to the transform, but its guards are still checked below.
    GuardedBuffer<T> re(count), im(count), out_re(count, {Interior::never_written}),
        out_im(count, {Interior::never_written});
    for (std::size_t j = 0; j < count; ++j) {
      re[j] = input[j].real();
      im[j] = input[j].imag();
    }
    T* dst_re = c.layout == Layout::split ? out_re.data() : re.data();
    run_split<T>(build, spec, re.data(), im.data(), dst_re, out_im.data(), order, inverse, {});
    for (std::size_t j = 0; j < count; ++j) got[j] = {dst_re[j], out_im[j]};
    // Only the fully out-of-place form can demand an unchanged source, because the other one
    // overwrites re with its output.
    if (c.layout == Layout::split) {
      bool untouched = true;
      for (std::size_t j = 0; j < count; ++j)
        untouched = untouched && re[j] == input[j].real() && im[j] == input[j].imag();
      EXPECT_TRUE(untouched) << "source written";
    }
    for (auto* buffer : {&re, &im, &out_re, &out_im}) EXPECT_TRUE(buffer->guards_intact());
    return got;
  }
  const Alignment alignment = c.layout == Layout::misaligned ? Alignment::misaligned : Alignment::aligned;
  // Both buffers are always allocated, and for an in-place run the destination simply stays
  // unused. The casts below rely on std::complex<T> being laid out as two consecutive T values,
  // real part first.
  GuardedBuffer<std::complex<T>> source(count, {Interior::zero, alignment});
  GuardedBuffer<std::complex<T>> destination(count, {Interior::never_written, alignment});
  source.assign(input);
  std::complex<T>* out = c.layout == Layout::in_place ? source.data() : destination.data();
  run_complex<T>(build, spec, reinterpret_cast<const T*>(source.data()), reinterpret_cast<T*>(out), order,
                 inverse, {});
  got.assign(out, out + count);
  if (c.layout != Layout::in_place) {
    EXPECT_TRUE(std::equal(input.begin(), input.end(), source.begin())) << "source written";
  }
  EXPECT_TRUE(source.guards_intact());
  EXPECT_TRUE(destination.guards_intact());
  return got;
}

// Compares bytes, not values, so 0 and -0 count as different, and NaNs match only if their bits
// do. The size test comes first so that memcmp never reads past the shorter vector.
template <class T>
bool same_bits(const std::vector<std::complex<T>>& a, const std::vector<std::complex<T>>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// A four-byte T is float, which starts at order 18; double starts at 17.
template <class T>
std::vector<int> orders() {
  return sizeof(T) == 4 ? std::vector<int>{18, 19, 20} : std::vector<int>{17, 18, 19, 21};
}

// Checks each layout twice: against the oracle within the error bound, and bit for bit against the
// first layout's result. One spec serves all layouts of an order and direction. Builds without the
// 512-bit large transform return early without checking anything.
template <class T>
void every_layout(const Build& build) {
  if (!build_has_512_large(build)) return;
  for (int order : orders<T>())
    for (bool inverse : {false, true}) {
      const std::string base = std::string(build.tag) + " " + precision_name<T>() + " N=2^" +
                               std::to_string(order) + (inverse ? " inverse" : " forward");
      LargeSpec<T> spec = make_spec<T>(build, order, 0, 0, T{1}, {});
      // The oracle takes the exponent's sign: -1 is forward, 1 is inverse.
      const auto& reference = spectrum<T>(order, inverse ? 1 : -1).output;
      std::vector<std::complex<T>> first;
      for (const LayoutCase& c : layouts) {
        const std::string label = base + ", " + c.name;
        SCOPED_TRACE(label);
        auto got = run<T>(build, spec, order, inverse, c);
        expect_within_bound<T>(label, got, reference, got.size());
        // An empty vector marks that no layout has run yet. This works because a result is never
        // empty: the smallest order gives 2^17 values.
        if (first.empty())
          first = got;
        else
          EXPECT_TRUE(same_bits(first, got)) << label << ": bits differ from the out-of-place call";
      }
    }
}

TEST(WideLarge, SingleEveryLayout) { for_each_build(every_layout<float>); }
TEST(WideLarge, DoubleEveryLayout) { for_each_build(every_layout<double>); }

// The direction's own flag scales by the factor; the other direction's
// flag alone leaves the result unscaled.
template <class T>
void scaling(const Build& build) {
  if (!build_has_512_large(build)) return;
  const int order = sizeof(T) == 4 ? 18 : 17;
  const std::size_t count = std::size_t{1} << order;
  // The factor is a power of two, 2^-18 for float and 2^-17 for double, so the conversion to T is
  // exact and adds no error of its own.
  const T factor = static_cast<T>(1.0L / count);
  for (bool inverse : {false, true})
    for (bool own_flag : {true, false}) {
      const std::string label = std::string(build.tag) + " " + precision_name<T>() + " N=2^" +
                                std::to_string(order) + (inverse ? " inverse" : " forward") +
                                (own_flag ? ", own direction scaled" : ", other direction scaled");
      SCOPED_TRACE(label);
      // Exactly one flag is set per case. A forward run with own_flag gives false != true, so the
      // forward flag is set; an inverse run with own_flag gives true != true, so the inverse flag
      // is set. Without own_flag the choice flips.
      const bool forward_flag = inverse != own_flag;
      LargeSpec<T> spec = make_spec<T>(build, order, forward_flag, !forward_flag, factor, {});
      for (const LayoutCase& c : {layouts[0], layouts[3]}) {
        auto got = run<T>(build, spec, order, inverse, c);
        // A copy is needed because the expected values are scaled in place below, while the
        // oracle's spectrum is read again by other cases.
        std::vector<LongComplex> want = spectrum<T>(order, inverse ? 1 : -1).output;
        if (own_flag)
          for (auto& value : want) value *= static_cast<long double>(factor);
        expect_within_bound<T>(label + ", " + c.name, got, want, count);
      }
    }
}

TEST(WideLarge, SingleScaling) { for_each_build(scaling<float>); }
TEST(WideLarge, DoubleScaling) { for_each_build(scaling<double>); }

// Work bytes of every order of the block table; the initialisation bytes
// of the one- and two-level double extremes; table bytes by the size rule.
TEST(WideLarge, SizeQueryGivesTheBlockTableFigures) {
  for_each_build([](const Build& build) {
    if (!build_has_512_large(build)) return;
    using Sizes = void(int, int32_t*, int32_t*, int32_t*);
    // The two exported names differ in more than the precision suffix: the single one says
    // getSizes, the double one getSize.
    auto* single = build_symbol<Sizes>("dft", build.tag, "kvqs_getSizesTwd_Large_32f");
    auto* twin = build_symbol<Sizes>("dft", build.tag, "kvqs_getSizeTwd_Large_64f");
    ASSERT_TRUE(single && twin);
    // The work size doesn't grow steadily with the order. For double it climbs to 1048576 bytes at
    // order 25 and falls back to 32768 at 26, so each order has its own expected figure.
    const std::map<int, int32_t> double_work = {{17, 16384},  {18, 32768},  {19, 32768},   {20, 32768},
                                                {21, 131072}, {22, 262144}, {23, 262144},  {24, 524288},
                                                {25, 1048576}, {26, 32768}};
    const std::map<int, int32_t> single_work = {{18, 8192},   {19, 32768},  {20, 32768},  {21, 32768},
                                                {22, 32768},  {23, 65536},  {24, 131072}, {25, 262144},
                                                {26, 524288}, {27, 1048576}};
    for (const auto& [order, work] : double_work) {
      int32_t table = 0, init = 0, got = 0;
      twin(order, &table, &init, &got);
      EXPECT_EQ(got, work) << "double order " << order;
    }
    for (const auto& [order, work] : single_work) {
      int32_t table = 0, init = 0, got = 0;
      single(order, &table, &init, &got);
      EXPECT_EQ(got, work) << "single order " << order;
    }
    int32_t table = 0, init = 0, work = 0;
    twin(17, &table, &init, &work);
    EXPECT_EQ(init, 16704);
    // Bit-reversal table, leaf core table of 512 values, column core table
    // of 256 values, column twiddles of 2^17 values.
    EXPECT_EQ(table, 131136 + 8256 + 4160 + 16 * 131072);
    twin(26, &table, &init, &work);
    EXPECT_EQ(init, 50048);
    // The largest table area fits its 32-bit field.
    single(27, &table, &init, &work);
    // A total beyond the signed 32-bit range would typically show up as a negative number and fail
    // this comparison.
    EXPECT_GT(table, int32_t{1} << 30);
  });
}

// The column twiddles: entry 0 is (1, -0); the entry of row 1 and column
// R/2 is W_N^(N/4) = (0, -1) exactly.
template <class T>
void twiddle_values(const Build& build) {
  if (!build_has_512_large(build)) return;
  const int order = sizeof(T) == 4 ? 18 : 17;
  // With 256 rows the row length is 1024 for float (2^18 / 256) and 512 for double (2^17 / 256).
  const std::int64_t rows = 256, length = (std::int64_t{1} << order) / rows;
  LargeSpec<T> spec = make_spec<T>(build, order, 0, 0, T{1}, {});
  // The pointer is copied out of the header bytes with memcpy, which needs no aligned or typed
  // access to them.
  const T* column_twiddles = nullptr;
  // Depth 0's column table pointer: byte 112 of the 512-bit builds'
  // header, which keeps no alloc_base.
  std::memcpy(&column_twiddles, spec.spec() + 112, sizeof column_twiddles);
  ASSERT_NE(column_twiddles, nullptr);
  EXPECT_EQ(column_twiddles[0], T{1});
  EXPECT_EQ(column_twiddles[1], T{0});
  // The equality above can't tell -0 from 0, so the sign bit is tested separately.
  EXPECT_TRUE(std::signbit(column_twiddles[1]));
  // Columns are stored in groups of four, each group running through all 256 rows, so column
  // length / 2 opens group length / 8. For float that is group 128, and row 1 gives entry (128 *
  // 256 + 1) * 4 = 131076. The doubled index below reaches its real part, and the next value is
  // the imaginary part.
  const std::int64_t entry = (length / 8 * rows + 1) * 4;
  EXPECT_EQ(column_twiddles[2 * entry], T{0});
  EXPECT_EQ(column_twiddles[2 * entry + 1], T{-1});
}

TEST(WideLarge, SingleTwiddleValues) { for_each_build(twiddle_values<float>); }
TEST(WideLarge, DoubleTwiddleValues) { for_each_build(twiddle_values<double>); }

// Both 512-bit builds compile the same sources from foundation
// instructions: same bits.
template <class T>
void builds_agree() {
  // Looks both builds up by name instead of going through for_each_build, since the test needs the
  // two together and a processor able to run both.
  const auto avx512 = find_build("avx512"), vor = find_build("avx512_vor");
  if (!avx512 || !vor || !can_run(*avx512) || !can_run(*vor)) GTEST_SKIP() << "needs both avx512 builds";
  const int order = sizeof(T) == 4 ? 19 : 18;
  for (bool inverse : {false, true}) {
    // Each build makes its own spec, so a difference in the tables can show up in the comparison
    // as well as one in the transform.
    LargeSpec<T> a = make_spec<T>(*avx512, order, 0, 0, T{1}, {});
    LargeSpec<T> v = make_spec<T>(*vor, order, 0, 0, T{1}, {});
    EXPECT_TRUE(same_bits(run<T>(*avx512, a, order, inverse, layouts[0]), run<T>(*vor, v, order, inverse, layouts[0])))
        << precision_name<T>() << (inverse ? " inverse" : " forward");
  }
}

TEST(WideLargeBuilds, SingleAgree) { builds_agree<float>(); }
TEST(WideLargeBuilds, DoubleAgree) { builds_agree<double>(); }

}  // namespace
}  // namespace nxr::test
