// The in-place complex transposition routines, the tiled square transpose
// and the bulk byte copy with the arguments that must leave memory alone
// (zero sizes, unknown characters, NULL pointers, a count above the
// capacity, a tile layout the tiled routine refuses) and with odd leading
// dimensions. After an in-place call the array holds the result at every
// final position and its old bits everywhere else, and nothing lands
// outside the smallest array that holds both layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "build_under_test.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::badargs {
namespace {

// Each case is run against an array filled with known values, and the expected array is computed
// by a plain double loop from a copy of the old contents. An in-place call has one array with two
// layouts, lda before and ldb after, so positions outside the result must keep their old bits even
// where they held source data. The tiled transpose is checked the same way, with its status
// deciding between old and transposed contents. The byte copy returns nothing, so its refusals
// show only in the destination's marker bytes.
struct InPlaceCase {
  std::string what;
  char ordering, trans;
  uint64_t rows, cols, lda, ldb;
  bool writes;
};

// The refusal rows come first, then seven shapes for each of six operation letters, 47 cases in
// all. The shapes must keep lda at least n and ldb at least the length of a result line, otherwise
// lines would overlap and the expected array would depend on the write order.
std::vector<InPlaceCase> in_place_cases() {
  std::vector<InPlaceCase> cases = {
      {"zero rows", 'R', 'T', 0, 4, 4, 4, false},
      {"zero columns", 'C', 'N', 4, 0, 4, 4, false},
      {"unknown operation", 'R', 'X', 3, 5, 5, 3, false},
      {"unknown ordering, not square", 'Q', 'T', 3, 5, 5, 3, false},
      {"unknown ordering, not square, N", '\0', 'N', 3, 5, 7, 5, false},
  };
  for (const char trans : {'N', 'T', 'R', 'C', 't', 'c'}) {
    const std::string op(1, trans);
    const bool transposed = (trans & 0xDF) == 'T' || (trans & 0xDF) == 'C';
    // Lines of n elements with gaps in both layouts, both orderings; the
    // result lines are m long when transposed, n long otherwise.
    cases.push_back({"R" + op + " 5x3 lda 4 ldb 7", 'R', trans, 5, 3, 4, 7, true});
    // In column order a 5x3 matrix has m = 3 lines of n = 5 elements. Transposed lines are 3 long
    // and fit ldb 4 with a gap of one, but untransposed lines stay 5 long and need the wider ldb
    // 8.
    if (transposed)
      cases.push_back({"C" + op + " 5x3 lda 6 ldb 4", 'C', trans, 5, 3, 6, 4, true});
    else
      cases.push_back({"C" + op + " 5x3 lda 6 ldb 8", 'C', trans, 5, 3, 6, 8, true});
    cases.push_back({"R" + op + " 4x6 lda 9 ldb 6", 'R', trans, 4, 6, 9, 6, true});
    // Squares: dense, and (for the transpose) with a wider leading dimension
    // that the tiled routine refuses (6, 7) or takes (8, 9).
    cases.push_back({"R" + op + " 6x6 dense", 'R', trans, 6, 6, 6, 6, true});
    cases.push_back({"C" + op + " 6x6 lda 7", 'C', trans, 6, 6, 7, 7, true});
    cases.push_back({"R" + op + " 8x8 lda 9", 'R', trans, 8, 8, 9, 9, true});
    cases.push_back({"R" + op + " 1x1", 'R', trans, 1, 1, 1, 1, true});
  }
  return cases;
}

// The two parts repeat after 23 and 19 elements, so the pair repeats only after 437. The arrays of
// this file are shorter, so every element starts out distinct and a misplaced one can be told
// apart. Element 0 is (-11, -9) and element 23 is (-11, -5).
template <class T> T element(std::size_t k) {
  return T(typename T::value_type(int(k % 23) - 11), typename T::value_type(int(k % 19) - 9));
}
// Stricter than ==, since it tells -0 from +0. It is meant for elements that must not have been
// touched or only moved.
template <class T> bool same_bits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

template <class T> void in_place(const Build& build, const InPlaceCase& c, T alpha) {
  const std::string name = std::string("nxr_") + (sizeof(T) == 8 ? "c" : "z") + "imatcopy";
  const std::string line = row_name(build, name, c.what + " alpha " + std::to_string(double(alpha.real())));
  using Fn = void(char, char, uint64_t, uint64_t, T, T*, uint64_t, uint64_t);
  auto fn = routine<Fn>(build, "trans", name);
  if (!fn) return;
  // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so 't' and 'T' give the
  // same expectation. The routine itself still receives the letter as written.
  const char op = char(c.trans & 0xDF);
  const bool transposed = op == 'T' || op == 'C', conjugate = op == 'R' || op == 'C';
  // From here on the layout is m lines of n consecutive elements, whichever the ordering. Any
  // ordering other than 'C' is laid out as rows, which also gives the unknown orderings a sensible
  // array size.
  const uint64_t m = (c.ordering & 0xDF) == 'C' ? c.cols : c.rows, n = (c.ordering & 0xDF) == 'C' ? c.rows : c.cols;
  // The test for zero comes first because m - 1 would wrap around in unsigned arithmetic. An empty
  // matrix gets one element, so there is still something to find untouched.
  const std::size_t data_end = std::size_t(m && n ? (m - 1) * c.lda + n : 1);
  const std::size_t result_end =
      std::size_t(m && n ? (transposed ? (n - 1) * c.ldb + m : (m - 1) * c.ldb + n) : 1);
  // The array must hold both layouts. For "CT 5x3 lda 6 ldb 4" the source ends at 2 * 6 + 5 = 17
  // and the result at 4 * 4 + 3 = 19, so it has 19 elements.
  const std::size_t count = std::max(data_end, result_end);
  GuardedBuffer<T> array(count, {Interior::zero, Alignment::misaligned});
  for (std::size_t k = 0; k < count; ++k) array[k] = element<T>(k);
  std::vector<T> want(array.begin(), array.end());
  // The source values are read from this separate copy, as the loop below overwrites entries of
  // the expected array that later steps still need as input.
  const std::vector<T> old = want;
  std::vector<bool> result(count, false);
  if (c.writes)
    for (uint64_t i = 0; i < m; ++i)
      for (uint64_t j = 0; j < n; ++j) {
        // In the same CT case source element i = 2, j = 3 sits at 15 and goes to 3 * 4 + 2 = 14.
        // Position 15 itself falls in a gap of the result, so it stays unmarked and must keep its
        // old value.
        const std::size_t to = std::size_t(transposed ? j * c.ldb + i : i * c.ldb + j);
        const T value = old[std::size_t(i * c.lda + j)];
        want[to] = alpha * (conjugate ? std::conj(value) : value);
        result[to] = true;
      }
  fn(c.ordering, c.trans, c.rows, c.cols, alpha, array.data(), c.lda, c.ldb);
  EXPECT_TRUE(array.guards_intact()) << line;
  std::size_t wrong = 0, first = count;
  // Results are compared by value, because complex scaling may give a zero of either sign. All
  // other positions must match bit for bit, and in a case that writes nothing that is the whole
  // array.
  for (std::size_t k = 0; k < count; ++k)
    if (result[k] ? !(want[k] == array[k]) : !same_bits(want[k], array[k])) {
      ++wrong;
      first = std::min(first, k);
    }
  EXPECT_EQ(wrong, 0u) << line << ": first wrong element at " << first;
}

// Alpha 1 leaves the magnitudes alone, while alpha 2 also fails a path that moves the elements
// without scaling them.
TEST(MatrixArguments, InPlaceTransposes) {
  for_each_build([&](const Build& build) {
    for (const InPlaceCase& c : in_place_cases()) {
      in_place<std::complex<float>>(build, c, {1, 0});
      in_place<std::complex<float>>(build, c, {2, 0});
      in_place<std::complex<double>>(build, c, {1, 0});
      in_place<std::complex<double>>(build, c, {2, 0});
    }
  });
}

// The tiled square transpose refuses (6) when neither lda nor n is a
// multiple of the tile side, without touching the array.
template <class T> void refused_tiles(const Build& build, uint64_t n, uint64_t lda, int32_t status) {
  const std::string name = sizeof(T) == 8 ? "csqtrans" : "zsqtrans";
  const std::string line = row_name(build, name, "n " + std::to_string(n) + " lda " + std::to_string(lda));
  auto fn = routine<int32_t(T*, uint64_t, uint64_t)>(build, "trans", name);
  if (!fn) return;
  // The last line ends with its n-th element, so the guard begins right there: n 6 with lda 8
  // gives 5 * 8 + 6 = 46 elements.
  const std::size_t count = std::size_t((n - 1) * lda + n);
  GuardedBuffer<T> array(count, {Interior::zero, Alignment::misaligned});
  for (std::size_t k = 0; k < count; ++k) array[k] = element<T>(k);
  const std::vector<T> old(array.begin(), array.end());
  EXPECT_EQ(fn(array.data(), n, lda), status) << line;
  EXPECT_TRUE(array.guards_intact()) << line;
  // Walks the gaps between lines as well as the matrix, up to the end of the array, which has no
  // gap after the last line.
  for (uint64_t i = 0; i < n; ++i)
    for (uint64_t j = 0; j < lda && i * lda + j < count; ++j) {
      const std::size_t at = std::size_t(i * lda + j);
      // On success only columns below n are transposed. With n 6 and lda 8, element (1, 3) at 11
      // must hold what was at 3 * 8 + 1 = 25, while columns 6 and 7 keep their old bits, as
      // everything does after a refusal.
      const T want = status != 0 || j >= n ? old[at] : old[std::size_t(j * lda + i)];
      EXPECT_TRUE(same_bits(want, array[at])) << line << ": element " << i << ", " << j;
    }
}

// The accepted rows pass through lda alone: n 6 is refused with lda 7 but taken with lda 8, and n
// 9 is taken with lda 16 although 9 as an lda was refused.
TEST(MatrixArguments, TiledSquareTransposeRefusals) {
  for_each_build([&](const Build& build) {
    refused_tiles<std::complex<double>>(build, 6, 7, 6);
    refused_tiles<std::complex<double>>(build, 5, 9, 6);
    refused_tiles<std::complex<double>>(build, 6, 8, 0);
    refused_tiles<std::complex<float>>(build, 7, 9, 6);
    refused_tiles<std::complex<float>>(build, 12, 17, 6);
    refused_tiles<std::complex<float>>(build, 9, 16, 0);
  });
}

TEST(MatrixArguments, BulkByteCopy) {
  using Fn = void(void*, uint64_t, const void*, uint64_t);
  for_each_build([&](const Build& build) {
    auto copy = routine<Fn>(build, "trans", "nxr_unrollcopy");
    if (!copy) return;
    // The last field is the number of bytes that must arrive. A count one above the capacity, 600
    // against 599, copies nothing at all rather than the part that fits.
    const struct { const char* what; bool dst, src; uint64_t capacity, count, copied; } cases[] = {
        {"NULL destination", false, true, 600, 600, 0}, {"NULL source", true, false, 600, 600, 0},
        {"capacity 0", true, true, 0, 600, 0},         {"count 0", true, true, 600, 0, 0},
        {"count above capacity", true, true, 599, 600, 0}, {"31 bytes", true, true, 31, 31, 31},
        {"600 bytes", true, true, 600, 600, 600},      {"1023 of 1100", true, true, 1100, 1023, 1023},
    };
    for (const auto& c : cases) {
      const std::string line = row_name(build, "nxr_unrollcopy", c.what);
      GuardedBuffer<unsigned char> source(1100, {Interior::zero, Alignment::misaligned});
      // Since 7 is odd, the bytes run through all 256 values before repeating, so a copy shifted
      // by fewer than 256 bytes does not match. The 1100 bytes cover the largest count used.
      for (std::size_t k = 0; k < source.size(); ++k) source[k] = static_cast<unsigned char>(k * 7 + 1);
      // Capacity 0 still gets one byte of memory, so the pointer passed is valid and the zero
      // capacity is the only reason to refuse.
      GuardedBuffer<unsigned char> destination(std::size_t(std::max<uint64_t>(c.capacity, 1)),
                                               {Interior::never_written, Alignment::misaligned});
      copy(c.dst ? destination.data() : nullptr, c.capacity, c.src ? source.data() : nullptr, c.count);
      EXPECT_TRUE(destination.guards_intact()) << line;
      std::size_t beyond = 0;
      // Starts at the first byte that must not be written: the whole destination in a refused
      // case, and the last 77 bytes for 1023 of 1100.
      for (std::size_t k = std::size_t(c.copied); k < destination.size(); ++k)
        beyond += destination[k] != marker_byte ? 1 : 0;
      EXPECT_EQ(beyond, 0u) << line << ": bytes written past the count";
      EXPECT_TRUE(std::memcmp(source.data(), destination.data(), c.copied) == 0) << line;
    }
  });
}

}  // namespace
}  // namespace nxr::test::badargs
