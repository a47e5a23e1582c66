// The 512-bit natural-order and bit-reversed-input cores of the avx512
// builds (interleaved and split, single and double) against the oracle for every order the FFT
// spec hands them, in every placement that picks a different working
// array; all placements, and the split and interleaved forms, agree bit
// for bit; avx512 and avx512_vor agree bit for bit; and the core twiddle
// tables have the sections, offsets and values of their layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kit/error_measure.h"
#include "tests/dft/fft/core_support.h"

namespace nxr::test::fft {
namespace {

// Runs the 512-bit FFT cores on known inputs, holds the interleaved results to an error bound
// against a reference spectrum, then compares results bit for bit. Within one order and direction,
// the first placement's result becomes the yardstick for the later placements and for the split
// form. One set of tables per order serves both directions, while data, destination and work
// buffers are new for each call and have their guards checked after it. The last part calls the
// table builder directly and checks section values, end pointers and refused orders. Builds
// without a 512-bit core return early.
template <class T>
int lowest_order() {
  return sizeof(T) == 4 ? 8 : 7;
}
// Top order of the natural-order tests, N = 65536; the bit-reversed tests have their own limit of
// 17.
constexpr int kHighestOrder = 16;

enum class Placement { aligned_destination, misaligned_destination, in_place, misaligned_in_place, misaligned_source };

struct PlacementCase {
  Placement placement;
  const char* name;
};

// The order of entries matters: all_cores takes the first result as its bit reference and names it
// in the failure text, and builds_agree picks placements[1] by index.
constexpr PlacementCase placements[] = {
    {Placement::aligned_destination, "out of place, aligned destination, no work buffer"},
    {Placement::misaligned_destination, "out of place, destination misaligned by one value"},
    {Placement::in_place, "in place, aligned"},
    {Placement::misaligned_in_place, "in place, misaligned by one value"},
    {Placement::misaligned_source, "source misaligned by one value"},
};

// Arguments are source, destination, length in complex values, twiddles, bit-reversal table and
// work buffer, which may be null.
template <class T>
using Interleaved = void(const T*, T*, std::int32_t, const T*, const std::int32_t*, T*);
// Same order as the interleaved form, with real and imaginary arrays passed separately: both
// sources, then both destinations.
template <class T>
using Split = void(const T*, const T*, T*, T*, std::int32_t, const T*, const std::int32_t*, T*);

template <class T>
std::string interleaved_name(int sign) {
  return std::string("kvqs_cFft") + (sign < 0 ? "Fwd" : "Inv") + "CoreNorm_" + suffix<T>() + "c";
}
// Unlike the interleaved name, this one says crFft and has no trailing c after the type suffix.
template <class T>
std::string split_name(int sign) {
  return std::string("kvqs_crFft") + (sign < 0 ? "Fwd" : "Inv") + "CoreNorm_" + suffix<T>();
}

// Makes one call in the given placement, checks it against the reference and returns a copy of the
// output for bit comparison. The result is empty when the build has no such entry.
template <class T>
std::vector<std::complex<T>> run_interleaved(const Build& build, int order, int sign,
                                             const PlacementCase& place, const CoreTables<T>& tables,
                                             const std::string& label) {
  auto* core = entry<Interleaved<T>>(build, interleaved_name<T>(sign));
  if (!core) return {};
  const std::size_t count = std::size_t{1} << order;
  const Spectrum<T>& reference = spectrum<T>(order, sign);
  // In place the output is the source buffer, so a misaligned in-place call is made by shifting
  // the source, not the destination.
  const bool misaligned_source = place.placement == Placement::misaligned_source ||
                                 place.placement == Placement::misaligned_in_place;
  GuardedBuffer<std::complex<T>> source(
      count, {Interior::zero, misaligned_source ? Alignment::misaligned : Alignment::aligned});
  GuardedBuffer<std::complex<T>> destination(
      count, {Interior::never_written, place.placement == Placement::misaligned_destination
                                           ? Alignment::misaligned
                                           : Alignment::aligned});
  GuardedBuffer<std::complex<T>> work(count, {Interior::never_written});
  source.assign(reference.input);
  const bool in_place =
      place.placement == Placement::in_place || place.placement == Placement::misaligned_in_place;
  std::complex<T>* output = in_place ? source.data() : destination.data();
  // Only the two fully aligned placements pass null. A misaligned source still gets a work buffer
  // although its destination is aligned.
  T* work_pointer = place.placement == Placement::aligned_destination || place.placement == Placement::in_place
                        ? nullptr
                        : reinterpret_cast<T*>(work.data());
  // std::complex<T> stores real and imaginary part side by side, so the cast gives the core 2 *
  // count scalars, while the length argument stays count.
  core(reinterpret_cast<const T*>(source.data()), reinterpret_cast<T*>(output),
       static_cast<std::int32_t>(count), tables.twiddles.data(), tables.bitrev.data(), work_pointer);
  // Copied out because the guarded buffers end with this function.
  std::vector<std::complex<T>> got(output, output + count);
  expect_within_bound<T>(label, got, reference.output, count);
  EXPECT_TRUE(source.guards_intact());
  EXPECT_TRUE(destination.guards_intact());
  EXPECT_TRUE(work.guards_intact());
  EXPECT_TRUE(tables.twiddles.guards_intact());
  // In place the input is overwritten by design, so only out-of-place calls can be held to an
  // unchanged source.
  if (!in_place) {
    EXPECT_TRUE(std::equal(reference.input.begin(), reference.input.end(), source.begin()))
        << "source written by an out-of-place call";
  }
  return got;
}

// Split counterpart of run_interleaved. The misaligned flag shifts all four data arrays together,
// and the work buffer is passed in every case.
template <class T>
std::vector<std::complex<T>> run_split(const Build& build, int order, int sign, bool in_place,
                                       bool misaligned, const CoreTables<T>& tables,
                                       const std::string& label) {
  auto* core = entry<Split<T>>(build, split_name<T>(sign));
  if (!core) return {};
  const std::size_t count = std::size_t{1} << order;
  const Spectrum<T>& reference = spectrum<T>(order, sign);
  const GuardOptions options{Interior::never_written, misaligned ? Alignment::misaligned : Alignment::aligned};
  GuardedBuffer<T> source_re(count, options), source_im(count, options);
  GuardedBuffer<T> destination_re(count, options), destination_im(count, options);
  // The work buffer counts scalars here, so 2 * count gives the same room as count complex values
  // in run_interleaved.
  GuardedBuffer<T> work(2 * count, {Interior::never_written});
  for (std::size_t i = 0; i < count; ++i) {
    source_re[i] = reference.input[i].real();
    source_im[i] = reference.input[i].imag();
  }
  T* out_re = in_place ? source_re.data() : destination_re.data();
  T* out_im = in_place ? source_im.data() : destination_im.data();
  core(source_re.data(), source_im.data(), out_re, out_im, static_cast<std::int32_t>(count),
       tables.twiddles.data(), tables.bitrev.data(), work.data());
  // Joined back into complex values so that the caller can compare the bytes directly with an
  // interleaved result.
  std::vector<std::complex<T>> got(count);
  for (std::size_t i = 0; i < count; ++i) got[i] = {out_re[i], out_im[i]};
  expect_within_bound<T>(label, got, reference.output, count);
  for (auto* buffer : {&source_re, &source_im, &destination_re, &destination_im, &work})
    EXPECT_TRUE(buffer->guards_intact());
  return got;
}

// Compares bytes, not values, so +0 and -0 differ and NaNs with the same bits match. The size test
// comes first to keep memcmp within both vectors; two empty results count as equal.
template <class T>
bool same_bits(const std::vector<std::complex<T>>& a, const std::vector<std::complex<T>>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// Every placement, interleaved and split: oracle, guards, and bits equal
// to the aligned out-of-place interleaved result.
template <class T>
void all_cores(const Build& build) {
  if (!has_512_core(build.tag)) return;
  for (int order = lowest_order<T>(); order <= kHighestOrder; ++order) {
    // Forward and inverse cores read the same twiddles, so one build of the tables per order is
    // enough for both signs.
    CoreTables<T> tables(build, order);
    for (int sign : {-1, +1}) {
      const std::string base = std::string(build.tag) + " " + precision_name<T>() + " N=2^" +
                               std::to_string(order) + (sign < 0 ? " forward" : " inverse");
      // Starts empty for each direction, since forward and inverse results differ; the first
      // placement fills it.
      std::vector<std::complex<T>> first;
      for (const PlacementCase& place : placements) {
        const std::string label = base + " interleaved, " + place.name;
        SCOPED_TRACE(label);
        auto got = run_interleaved<T>(build, order, sign, place, tables, label);
        if (first.empty()) {
          first = got;
        } else {
          EXPECT_TRUE(same_bits(first, got)) << label << ": bits differ from the aligned out-of-place call";
        }
      }
      // Four split calls per direction, each compared with the interleaved yardstick and not
      // merely with one another.
      for (bool in_place : {false, true})
        for (bool misaligned : {false, true}) {
          const std::string label = base + " split" + (in_place ? ", in place" : ", out of place") +
                                    (misaligned ? ", misaligned" : "");
          SCOPED_TRACE(label);
          auto got = run_split<T>(build, order, sign, in_place, misaligned, tables, label);
          EXPECT_TRUE(same_bits(first, got)) << label << ": bits differ from the interleaved core";
        }
    }
  }
}

TEST(WideCore, Single) { for_each_build(all_cores<float>); }
TEST(WideCore, Double) { for_each_build(all_cores<double>); }

// The two 512-bit builds compile the same sources from foundation
// instructions only: their cores give the same bits.
template <class T>
void builds_agree() {
  const auto avx512 = find_build("avx512"), vor = find_build("avx512_vor");
  // GTEST_SKIP returns from this function, which keeps the dereferences below from running on a
  // build that was not found.
  if (!avx512 || !vor || !can_run(*avx512) || !can_run(*vor)) GTEST_SKIP() << "needs both avx512 builds";
  for (int order : {lowest_order<T>(), 10, 13, kHighestOrder})
    for (int sign : {-1, +1}) {
      const std::string label = std::string(precision_name<T>()) + " N=2^" + std::to_string(order) +
                                (sign < 0 ? " forward" : " inverse");
      SCOPED_TRACE(label);
      CoreTables<T> tables_a(*avx512, order), tables_v(*vor, order);
      // Tables are compared first, and a mismatch ends the test, so a later difference in the
      // results points to the cores and not to their twiddles.
      ASSERT_EQ(std::memcmp(tables_a.twiddles.data(), tables_v.twiddles.data(),
                            tables_a.twiddles.size() * sizeof(T)),
                0)
          << "twiddle tables differ";
      // placements[1] is the misaligned destination, a case that hands the core a work buffer.
      auto a = run_interleaved<T>(*avx512, order, sign, placements[1], tables_a, "avx512 " + label);
      auto v = run_interleaved<T>(*vor, order, sign, placements[1], tables_v, "avx512_vor " + label);
      EXPECT_TRUE(same_bits(a, v));
    }
}

TEST(WideCoreBuilds, SingleAgree) { builds_agree<float>(); }
TEST(WideCoreBuilds, DoubleAgree) { builds_agree<double>(); }

// ---- Bit-reversed-input cores -------------------------------------------

template <class T>
using Reversed = void(T*, std::int32_t, const T*, T*);
// Both reversed forms overwrite their input with the result. They take no bit-reversal table
// because the caller has already permuted the data.
template <class T>
using SplitReversed = void(T*, T*, std::int32_t, const T*, T*);

// The work flag says whether a buffer is passed; without it the core gets null.
struct ReversedPlacement {
  Alignment alignment;
  bool work;
  const char* name;
};

// Each placement picks a different working array: the data (aligned, or
// any address without a work buffer) or the work buffer.
constexpr ReversedPlacement reversed_placements[] = {
    {Alignment::aligned, false, "aligned, no work buffer"},
    {Alignment::aligned, true, "aligned, work buffer"},
    {Alignment::misaligned, true, "misaligned by one value, work buffer"},
    {Alignment::misaligned, false, "misaligned by one value, no work buffer"},
};

template <class T>
void reversed_cores(const Build& build) {
  if (!has_512_core(build.tag)) return;
  // Goes one order beyond the natural-order tests, up to N = 131072.
  for (int order = lowest_order<T>(); order <= 17; ++order) {
    CoreTables<T> tables(build, order);
    const std::size_t count = std::size_t{1} << order;
    for (int sign : {-1, +1}) {
      const char* direction = sign < 0 ? "Fwd" : "Inv";
      auto* core = entry<Reversed<T>>(build, std::string("kvqs_cFft") + direction + "Core_" + suffix<T>() + "c");
      auto* split = entry<SplitReversed<T>>(build, std::string("kvqs_crFft") + direction + "Core_" + suffix<T>());
      if (!core || !split) return;
      const Spectrum<T>& reference = spectrum<T>(order, sign);
      std::vector<std::complex<T>> reversed(count);
      // Only the input is permuted. The result is compared with reference.output as it stands, so
      // the core has to deliver natural order.
      for (std::size_t j = 0; j < count; ++j) reversed[j] = reference.input[reverse_index(j, order)];
      const std::string base = std::string(build.tag) + " " + precision_name<T>() + " N=2^" +
                               std::to_string(order) + (sign < 0 ? " forward" : " inverse") + " bit-reversed input";
      std::vector<std::complex<T>> first;
      for (const ReversedPlacement& place : reversed_placements) {
        const std::string label = base + ", " + place.name;
        SCOPED_TRACE(label);
        // The core works in place, so each placement needs a new buffer loaded again from the
        // permuted input.
        GuardedBuffer<std::complex<T>> data(count, {Interior::zero, place.alignment});
        GuardedBuffer<std::complex<T>> work(count, {Interior::never_written});
        data.assign(reversed);
        core(reinterpret_cast<T*>(data.data()), static_cast<std::int32_t>(count), tables.twiddles.data(),
             place.work ? reinterpret_cast<T*>(work.data()) : nullptr);
        std::vector<std::complex<T>> got(data.begin(), data.end());
        expect_within_bound<T>(label, got, reference.output, count);
        EXPECT_TRUE(data.guards_intact());
        EXPECT_TRUE(work.guards_intact());
        if (first.empty())
          first = got;
        else
          EXPECT_TRUE(same_bits(first, got)) << label << ": bits differ from the aligned call";
      }
      const std::string label = base + ", split";
      SCOPED_TRACE(label);
      GuardedBuffer<T> re(count, {Interior::zero}), im(count, {Interior::zero});
      GuardedBuffer<T> work(2 * count, {Interior::never_written});
      for (std::size_t j = 0; j < count; ++j) {
        re[j] = reversed[j].real();
        im[j] = reversed[j].imag();
      }
      split(re.data(), im.data(), static_cast<std::int32_t>(count), tables.twiddles.data(), work.data());
      std::vector<std::complex<T>> got(count);
      for (std::size_t j = 0; j < count; ++j) got[j] = {re[j], im[j]};
      // The split result needs no error bound of its own: equal bits tie it to the interleaved
      // result, which was checked against the reference above.
      EXPECT_TRUE(same_bits(first, got)) << label << ": bits differ from the interleaved core";
      for (auto* buffer : {&re, &im, &work}) EXPECT_TRUE(buffer->guards_intact());
    }
  }
}

TEST(WideReversedCore, Single) { for_each_build(reversed_cores<float>); }
TEST(WideReversedCore, Double) { for_each_build(reversed_cores<double>); }

// ---- Twiddle tables ---------------------------------------------------

using namespace std::string_literals;

// Arguments are the order to build, a sine base table, that table's order and the destination. The
// return value is the end of the table, or the destination itself for a refused order.
template <class T>
using Builder = void*(int, const T*, int, void*);

// A section serves one stage: len values of k, each with radix - 1 complex twiddles for a span of
// radix * len. It fills (radix - 1) * len complex values from byte_offset on.
struct Section {
  int radix;
  long len;
  long byte_offset;
};

// Sections after the single-precision head by order, and the double ones.
const std::map<int, std::vector<Section>> single_sections = {
    {6, {{4, 16, 128}}},
    {8, {{4, 16, 128}, {4, 64, 512}}},
    {13, {{8, 16, 128}, {8, 128, 1024}, {8, 1024, 8192}}},
    {16, {{8, 16, 128}, {8, 128, 1024}, {8, 1024, 8192}, {8, 8192, 65536}}},
};
// Offsets are 16 bytes per complex value times the values before the section. For order 12, 7 * 8
// = 56 values precede the second section and 56 + 7 * 64 = 504 the third. There is no head, so the
// first section starts at 0.
const std::map<int, std::vector<Section>> double_sections = {
    {7, {{4, 8, 0}, {4, 32, 16 * 24}}},
    {12, {{8, 8, 0}, {8, 64, 16 * 56}, {8, 512, 16 * 504}}},
    {16, {{8, 8, 0}, {8, 64, 16 * 56}, {8, 512, 16 * 504}, {4, 4096, 16 * 4088}, {4, 16384, 16 * 16376}}},
};

// Walks a section as the core's layout stores it: for each group of lanes consecutive k, one
// record per leg i, holding lanes cosines and then lanes negated sines. A failed assertion leaves
// only this function, so the caller goes on to the next section.
template <class T>
void check_section_values(const T* table, const Section& section, const std::string& label) {
  constexpr long lanes = 64 / sizeof(T);
  const T* block = reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(table) + section.byte_offset);
  const long double two_pi = 6.283185307179586476925286766559L;
  const long double span = static_cast<long double>(section.radix * section.len);
  for (long b = 0; b < section.len / lanes; ++b)
    for (int i = 1; i < section.radix; ++i, block += 2 * lanes)
      for (long l = 0; l < lanes; ++l) {
        // With 16 float lanes, group b = 1 and lane l = 3 stand for k = 19.
        const long k = b * lanes + l;
        // In the float section {4, 16}, i = 2 and k = 8 give 2 pi * 16 / 64, a quarter turn:
        // cosine 0 at scalar 32 + 8 = 40 of the section and -1 at 32 + 16 + 8 = 56.
        const long double angle = two_pi * static_cast<long double>(i * k) / span;
        const long double tolerance = 2 * std::numeric_limits<T>::epsilon();
        ASSERT_NEAR(block[l], std::cos(angle), tolerance) << label << " cos i=" << i << " k=" << k;
        ASSERT_NEAR(block[lanes + l], -std::sin(angle), tolerance) << label << " -sin i=" << i << " k=" << k;
      }
}

template <class T>
void tables(const Build& build) {
  if (!has_512_core(build.tag)) return;
  auto* builder = entry<Builder<T>>(build, "kvqs_initTabTwd_L1_"s + suffix<T>());
  if (!builder) return;
  // Both arms are compiled for either T, so the casts are needed to give them one type.
  const T* fixed = sizeof(T) == 4 ? reinterpret_cast<const T*>(nxr_dft_fft_fix_twiddle_table_32f)
                                  : reinterpret_cast<const T*>(nxr_dft_fft_fix_twiddle_table_64f);
  // Orders the core cannot run write nothing and return the destination.
  for (int order : sizeof(T) == 4 ? std::vector<int>{0, 3, 5} : std::vector<int>{0, 3}) {
    GuardedBuffer<T> table(64, {Interior::zero});
    // Getting the destination back means that the table has length zero.
    EXPECT_EQ(builder(order, fixed, 10, table.data()), static_cast<void*>(table.data())) << "order " << order;
    for (T value : table) EXPECT_EQ(value, T{0}) << "order " << order << " wrote";
    EXPECT_TRUE(table.guards_intact());
  }
  if constexpr (sizeof(T) == 4) {
    // Order 4: only the head, 96 bytes of values and 32 zero bytes.
    GuardedBuffer<T> head(32, {Interior::never_written});
    // The end lies 8 * 2^4 = 128 bytes on, with the padding counted in.
    EXPECT_EQ(static_cast<unsigned char*>(builder(4, fixed, 10, head.data())),
              reinterpret_cast<unsigned char*>(head.data()) + 128);
    check_section_values<T>(head.data(), {4, 4, 0}, "head");
    // Floats 24 to 31 are bytes 96 to 127.
    for (int f = 24; f < 32; ++f) EXPECT_EQ(head[f], T{0}) << "head padding " << f;
    // Order 8 at 8 bytes past a 64-byte boundary: the result is rounded up.
    std::vector<unsigned char> raw(8 * 256 + 256);
    // Rounding up skips at most 63 bytes; with the 8-byte shift and the rounded end, at most 63 +
    // 2112 of the 2304 bytes are needed.
    unsigned char* boundary = reinterpret_cast<unsigned char*>((reinterpret_cast<std::uintptr_t>(raw.data()) + 63) & ~std::uintptr_t{63});
    // The values end at 8 + 8 * 256 = 2056 bytes past the boundary, and the next multiple of 64 is
    // 2112.
    EXPECT_EQ(static_cast<unsigned char*>(builder(8, fixed, 10, boundary + 8)), boundary + 2112);
  }
  for (const auto& [order, sections] : sizeof(T) == 4 ? single_sections : double_sections) {
    const std::string label = std::string(build.tag) + " " + precision_name<T>() + " order " + std::to_string(order);
    CoreTables<T> built(build, order);
    for (const Section& section : sections) check_section_values<T>(built.twiddles.data(), section, label);
    const Section& last = sections.back();
    // Single sections run to the full 8 N bytes, head included; double ones stop 8 complex values
    // short. For double order 7, 16 * 24 + 16 * 3 * 32 = 1920 = 16 * (128 - 8).
    EXPECT_EQ(last.byte_offset + static_cast<long>(2 * sizeof(T)) * (last.radix - 1) * last.len,
              static_cast<long>(2 * sizeof(T)) * ((1L << order) - (sizeof(T) == 4 ? 0 : 8)))
        << label << ": sections do not end where the table does";
    GuardedBuffer<T> table(std::size_t{2} << order, {Interior::zero});
    // The returned end is 2 N scalars on for both types, so for double order 7 it is 2048 bytes
    // although the sections end at 1920.
    EXPECT_EQ(static_cast<unsigned char*>(builder(order, built.base_table, built.base_order, table.data())),
              reinterpret_cast<unsigned char*>(table.data()) + (2 * sizeof(T) << order));
    EXPECT_TRUE(table.guards_intact()) << label;
  }
}

TEST(WideTables, Single) { for_each_build(tables<float>); }
TEST(WideTables, Double) { for_each_build(tables<double>); }

}  // namespace
}  // namespace nxr::test::fft
