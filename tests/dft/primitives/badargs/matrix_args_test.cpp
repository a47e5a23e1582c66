// The matrix copy and transposition routines with the arguments that must
// write nothing (zero rows or columns, ordering and operation characters
// they do not know) and with odd leading dimensions and element strides,
// for every element type and operation. The routines answer no status: the
// table checks that B (or AB) holds exactly the expected values at the
// result positions, keeps every other element bit for bit, and that nothing
// lands outside the smallest array that spans the positions. Values are
// small integers and alpha is 1 or 2, so every build's result is exact.
#include <gtest/gtest.h>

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

struct MatrixCase {
  std::string what;
  char ordering, trans;
  uint64_t rows, cols, lda, stridea, ldb, strideb;
  bool writes;  // false: B must come back untouched
};

// Odd shapes: leading dimensions with gaps and element strides of 2 and 3,
// both orderings, every operation in both cases of letter.
std::vector<MatrixCase> out_of_place_cases() {
  std::vector<MatrixCase> cases = {
      {"zero rows", 'R', 'N', 0, 5, 5, 1, 5, 1, false},
      {"zero columns", 'C', 'T', 4, 0, 4, 1, 4, 1, false},
      {"unknown ordering", 'X', 'N', 3, 3, 3, 1, 3, 1, false},
      {"NUL ordering", '\0', 'T', 3, 3, 3, 1, 3, 1, false},
      {"unknown operation", 'R', 'Q', 3, 3, 3, 1, 3, 1, false},
      {"NUL operation", 'C', '\0', 3, 3, 3, 1, 3, 1, false},
  };
  for (const char ordering : {'R', 'C', 'r', 'c'})
    for (const char trans : {'N', 'T', 'R', 'C', 'n', 't', 'r', 'c'}) {
      const std::string tag = std::string(1, ordering) + trans;
      cases.push_back({tag + " 5x3 lda 17 stride 3, ldb 19 stride 2", ordering, trans, 5, 3, 17, 3, 19, 2, true});
      cases.push_back({tag + " 1x7 unit strides", ordering, trans, 1, 7, 7, 1, 7, 1, true});
      cases.push_back({tag + " 7x1 unit strides", ordering, trans, 7, 1, 1, 1, 7, 1, true});
    }
  return cases;
}

template <class T> T element(std::size_t k) {
  if constexpr (std::is_floating_point_v<T>) return T(int(k % 23) - 11);
  else return T(typename T::value_type(int(k % 23) - 11), typename T::value_type(int(k % 17) - 8));
}
template <class T> T apply(T alpha, T value, bool conjugate) {
  if constexpr (std::is_floating_point_v<T>) return alpha * value;
  else return alpha * (conjugate ? std::conj(value) : value);
}
template <class T> bool same_bits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

template <class T> const char* letter() {
  if constexpr (std::is_same_v<T, float>) return "s";
  else if constexpr (std::is_same_v<T, double>) return "d";
  else if constexpr (std::is_same_v<T, std::complex<float>>) return "c";
  else return "z";
}

template <class T> void out_of_place(const Build& build, const MatrixCase& c, T alpha, bool two_stride) {
  const std::string name = std::string("nxr_") + letter<T>() + (two_stride ? "omatcopy2_seq" : "omatcopy");
  const std::string line = row_name(build, name, c.what + " alpha " + std::to_string(double(std::real(alpha))));
  const bool ordering_known = (c.ordering & 0xDF) == 'R' || (c.ordering & 0xDF) == 'C';
  const uint64_t m = (c.ordering & 0xDF) == 'C' ? c.cols : c.rows, n = (c.ordering & 0xDF) == 'C' ? c.rows : c.cols;
  const char op = char(c.trans & 0xDF);
  const bool transposed = op == 'T' || op == 'C';
  const bool conjugate = op == 'R' || op == 'C';
  const uint64_t stridea = two_stride ? c.stridea : 1, strideb = two_stride ? c.strideb : 1;
  // The smallest arrays spanning every position (one element when empty).
  const std::size_t a_count = std::size_t(m && n ? (m - 1) * c.lda + (n - 1) * stridea + 1 : 1);
  const std::size_t b_count = std::size_t(
      m && n ? (transposed ? (n - 1) * c.ldb + (m - 1) * strideb : (m - 1) * c.ldb + (n - 1) * strideb) + 1 : 1);
  GuardedBuffer<T> a(a_count, {Interior::zero, Alignment::misaligned});
  for (std::size_t k = 0; k < a_count; ++k) a[k] = element<T>(k);
  const std::vector<T> kept(a.begin(), a.end());
  GuardedBuffer<T> b(b_count, {Interior::never_written, Alignment::misaligned});
  const std::vector<T> before(b.begin(), b.end());

  if (two_stride) {
    using Fn = void(char, char, uint64_t, uint64_t, T, const T*, uint64_t, uint64_t, T*, uint64_t, uint64_t);
    auto fn = routine<Fn>(build, "trans", name);
    if (!fn) return;
    fn(c.ordering, c.trans, c.rows, c.cols, alpha, a.data(), c.lda, stridea, b.data(), c.ldb, strideb);
  } else {
    using Fn = void(char, char, uint64_t, uint64_t, T, const T*, uint64_t, T*, uint64_t);
    auto fn = routine<Fn>(build, "trans", name);
    if (!fn) return;
    fn(c.ordering, c.trans, c.rows, c.cols, alpha, a.data(), c.lda, b.data(), c.ldb);
  }
  EXPECT_TRUE(a.guards_intact()) << line;
  EXPECT_TRUE(std::memcmp(kept.data(), a.data(), a_count * sizeof(T)) == 0) << line << ": A written";
  EXPECT_TRUE(b.guards_intact()) << line;
  std::vector<T> want = before;
  std::vector<bool> result(b_count, false);
  if (c.writes && ordering_known)
    for (uint64_t i = 0; i < m; ++i)
      for (uint64_t j = 0; j < n; ++j) {
        const std::size_t to = std::size_t(transposed ? j * c.ldb + i * strideb : i * c.ldb + j * strideb);
        want[to] = apply(alpha, kept[std::size_t(i * c.lda + j * stridea)], conjugate);
        result[to] = true;
      }
  std::size_t wrong = 0, first = b_count;
  for (std::size_t k = 0; k < b_count; ++k)
    if (result[k] ? !(want[k] == b[k]) : !same_bits(want[k], b[k])) {
      ++wrong;
      first = std::min(first, k);
    }
  EXPECT_EQ(wrong, 0u) << line << ": first wrong element of B at " << first;
}

template <class T> void out_of_place_table(const Build& build) {
  for (const MatrixCase& c : out_of_place_cases())
    for (const bool two_stride : {false, true}) {
      if (!two_stride && (c.stridea != 1 || c.strideb != 1)) {
        // The public entry has unit strides: keep the case's leading dimensions.
        MatrixCase unit = c;
        unit.stridea = unit.strideb = 1;
        out_of_place<T>(build, unit, T(2), false);
        out_of_place<T>(build, unit, T(1), false);
        continue;
      }
      out_of_place<T>(build, c, T(2), two_stride);
      out_of_place<T>(build, c, T(1), two_stride);
    }
}

TEST(MatrixArguments, OutOfPlaceCopiesAndTransposes) {
  for_each_build([&](const Build& build) {
    out_of_place_table<float>(build);
    out_of_place_table<double>(build);
    out_of_place_table<std::complex<float>>(build);
    out_of_place_table<std::complex<double>>(build);
  });
}

// Large enough for the public entry to leave through the threading layer
// and the dispatch stub (more than 16 rows and columns and 32 KiB).
TEST(MatrixArguments, OutOfPlaceThroughTheDispatchStub) {
  const MatrixCase large = {"70x67 lda 71 ldb 73", 'R', 'T', 70, 67, 71, 1, 73, 1, true};
  for_each_build([&](const Build& build) {
    out_of_place<std::complex<double>>(build, large, {2, 0}, false);
    out_of_place<float>(build, {"150x130 lda 131 ldb 151", 'C', 'N', 150, 130, 151, 1, 151, 1, true}, 2, false);
  });
}

}  // namespace
}  // namespace nxr::test::badargs
