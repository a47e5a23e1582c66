// In-place transposition of single and double complex matrices in every
// build: squares across the tile sizes and the large-matrix order,
// non-square shapes by cycle following, changes of leading dimension,
// both orderings, against the reference loop over the whole array; the
// leading dimensions no routine can serve are refused (the array is left
// as it was and the call returns); the tiled routine, its strip kernel and
// per-thread worker.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/guarded_buffer.h"
#include "out_of_place_check.h"

namespace nxr::test::trans {
namespace {

template <class T>
class InPlace : public ::testing::Test {};
using ComplexTypes = ::testing::Types<nxr_complex_float, nxr_complex_double>;
TYPED_TEST_SUITE(InPlace, ComplexTypes);

template <class T>
using in_place_fn = void(char, char, std::uint64_t, std::uint64_t, T, T*, std::uint64_t,
                         std::uint64_t);

struct InPlaceCase {
  char ordering;
  char trans;
  std::uint64_t rows, cols, lda, ldb;
};

std::string describe(const InPlaceCase& c) {
  std::ostringstream text;
  text << "ordering " << c.ordering << " trans " << c.trans << " rows " << c.rows << " cols "
       << c.cols << " lda " << c.lda << " ldb " << c.ldb;
  return text.str();
}

template <class T>
constexpr std::uint64_t tile_side = 64 / sizeof(T);

// Elements an array needs for both layouts of the case.
std::uint64_t array_size(std::uint64_t m, std::uint64_t n, std::uint64_t lda, std::uint64_t ldb,
                         bool transposed) {
  const std::uint64_t before = (m - 1) * lda + n;
  const std::uint64_t after = transposed ? (n - 1) * ldb + m : (m - 1) * ldb + n;
  return std::max(before, after);
}

template <class T>
void check_in_place(in_place_fn<T>* routine, const InPlaceCase& c, T alpha, bool fused,
                    Random& random) {
  SCOPED_TRACE(describe(c) + " alpha " + show(alpha));
  const char trans = char(c.trans & 0xDF);
  const bool column_major = char(c.ordering & 0xDF) == 'C';
  const std::uint64_t m = column_major ? c.cols : c.rows;
  const std::uint64_t n = column_major ? c.rows : c.cols;
  const bool transposed = trans == 'T' || trans == 'C';
  const std::uint64_t size = array_size(m, n, c.lda, c.ldb, transposed);
  // A square 'T' with alpha one moves bits when whole tiles can be used;
  // every other path multiplies, by one too.
  const bool square_t = trans == 'T' && c.rows == c.cols && c.lda == c.ldb;
  const bool tiles = c.lda % tile_side<T> == 0 || c.rows % tile_side<T> == 0;
  const bool moves = square_t && is_one(alpha) && tiles;
  const std::vector<T> initial =
      random_values<T>(random, size, moves ? Specials::zeros_and_nans : Specials::zeros);
  GuardedBuffer<T> ab(size);
  ab.assign(initial);
  std::vector<T> expected = initial;
  for (std::uint64_t i = 0; i < m; ++i) {
    for (std::uint64_t j = 0; j < n; ++j) {
      T x = initial[i * c.lda + j];
      if (trans == 'R' || trans == 'C') x = conjugate(x);
      const std::uint64_t at = transposed ? j * c.ldb + i : i * c.ldb + j;
      expected[at] = moves ? x : scale(fused, alpha, x);
    }
  }
  routine(c.ordering, c.trans, c.rows, c.cols, alpha, ab.data(), c.lda, c.ldb);
  EXPECT_TRUE(same_array(ab.data(), expected));
  EXPECT_TRUE(ab.guards_intact());
}

template <class T>
std::string entry_name() {
  return std::string("nxr_") + (std::is_same_v<T, nxr_complex_float> ? 'c' : 'z') + "imatcopy";
}

template <class T>
std::vector<T> alphas() {
  return {make<T>(1, 0), make<T>(0, 0), make<T>(0.75, -1.25)};
}

// Squares on every path: below, at and above one tile, the tiled routine's
// refusal (no whole tiles), remainders, and the large-matrix order.
TYPED_TEST(InPlace, Squares) {
  using T = TypeParam;
  const std::uint64_t orders[] = {1, 3, 4, 6, 8, 13, 16, 64, 65, 128, 132, 182, 200};
  for_each_build_copy<in_place_fn<T>>(entry_name<T>(), [&](std::string_view tag,
                                                           in_place_fn<T>* routine) {
    Random random;
    SCOPED_TRACE(random.describe());
    for (std::uint64_t n : orders) {
      // A smoke run leaves out two large orders whose paths the others
      // reach (the same library instructions run under emulation).
      if (smoke_run() && (n == 132 || n == 182)) continue;
      for (std::uint64_t extra : {0, 2, 5})
        for (char trans : {'T', 'C', 'N', 'R', 't'})
          for (const T& alpha : alphas<T>()) {
            const std::uint64_t ld = n + extra;
            check_in_place<T>(routine, {'R', trans, n, n, ld, ld}, alpha, build_fuses(tag), random);
            if (::testing::Test::HasFailure()) return;
          }
    }
  });
}

// Non-square shapes: the cycle-following transposes and the line moves,
// both orderings, dense and padded leading dimensions.
TYPED_TEST(InPlace, NonSquareShapes) {
  using T = TypeParam;
  const InPlaceCase shapes[] = {
      {'R', 'T', 3, 5, 5, 3},     {'R', 'T', 5, 3, 3, 5},    {'R', 'T', 7, 13, 15, 9},
      {'R', 'T', 1, 10, 10, 1},   {'R', 'T', 10, 1, 1, 10},  {'C', 'T', 64, 48, 64, 48},
      {'C', 'T', 30, 70, 33, 75}, {'R', 'T', 40, 41, 41, 40}, {'R', 'T', 6, 6, 6, 9},
      {'R', 'N', 3, 4, 4, 6},     {'R', 'N', 3, 4, 6, 4},    {'C', 'N', 9, 5, 11, 9},
      {'R', 'N', 37, 20, 20, 23}, {'R', 'N', 8, 8, 8, 8},    {'R', 'N', 5, 5, 6, 6},
      {'R', 'N', 100, 40, 40, 40},
  };
  for_each_build_copy<in_place_fn<T>>(entry_name<T>(), [&](std::string_view tag,
                                                           in_place_fn<T>* routine) {
    Random random;
    SCOPED_TRACE(random.describe());
    for (InPlaceCase c : shapes) {
      const bool transposing = c.trans == 'T';
      for (char trans : transposing ? std::vector<char>{'T', 'C', 'c'}
                                    : std::vector<char>{'N', 'R', 'r'})
        for (const T& alpha : alphas<T>()) {
          c.trans = trans;
          check_in_place<T>(routine, c, alpha, build_fuses(tag), random);
          if (::testing::Test::HasFailure()) return;
        }
    }
  });
}

// Leading dimensions that no layout can have: the call returns and leaves
// the array as it was. Unknown characters and empty matrices do nothing.
TYPED_TEST(InPlace, RefusedLeadingDimensionsAndCharacters) {
  using T = TypeParam;
  const InPlaceCase refused[] = {
      {'R', 'T', 4, 6, 5, 4},   // lda below the line length
      {'R', 'T', 6, 4, 4, 5},   // ldb below the number of lines
      {'C', 'C', 4, 6, 3, 6},   // column-major: lda below the column length
      {'R', 'N', 3, 6, 6, 4},   // line moves onto overlapping lines
      {'R', 'R', 3, 6, 4, 6},
      {'R', 'T', 8, 8, 6, 6},   // a square whose lines overlap
      {'X', 'T', 3, 5, 5, 3},   // unknown ordering on a non-square path
      {'R', 'Q', 4, 4, 4, 4},   // unknown operation
      {'R', 'T', 0, 4, 4, 4},   // empty
  };
  for_each_build_copy<in_place_fn<T>>(entry_name<T>(), [&](std::string_view,
                                                           in_place_fn<T>* routine) {
    Random random;
    for (const InPlaceCase& c : refused) {
      SCOPED_TRACE(describe(c));
      const std::vector<T> initial = random_values<T>(random, 128, Specials::none);
      GuardedBuffer<T> ab(128);
      ab.assign(initial);
      routine(c.ordering, c.trans, c.rows, c.cols, make<T>(1, 0), ab.data(), c.lda, c.ldb);
      EXPECT_TRUE(same_array(ab.data(), initial));
      EXPECT_TRUE(ab.guards_intact());
    }
  });
}

template <class T>
using tiles_fn = std::int32_t(T*, std::uint64_t, std::uint64_t);
template <class T>
using team_fn = void(std::uint64_t, T*, std::uint64_t, std::int32_t, std::int32_t);
template <class T>
using team_status_fn = void(T*, std::uint64_t, std::uint64_t, std::int32_t, std::int32_t,
                            std::int32_t*);

template <class T>
std::string tiled_name(std::string_view suffix) {
  return std::string(1, std::is_same_v<T, nxr_complex_float> ? 'c' : 'z') + "sqtrans" +
         std::string(suffix);
}

// The transposed square as moves only, over an array of side ld.
template <class T>
std::vector<T> transposed_square(const std::vector<T>& initial, std::uint64_t n,
                                 std::uint64_t ld, std::uint64_t up_to) {
  std::vector<T> expected = initial;
  for (std::uint64_t i = 0; i < up_to; ++i)
    for (std::uint64_t j = 0; j < up_to; ++j) expected[j * ld + i] = initial[i * ld + j];
  (void)n;
  return expected;
}

// The tiled routine refuses (6, array untouched) when neither the order
// nor the leading dimension is a whole number of tiles, or when lines
// overlap; otherwise it transposes without scaling.
TYPED_TEST(InPlace, TiledSquareTranspose) {
  using T = TypeParam;
  constexpr std::uint64_t t = tile_side<T>;
  for_each_build_copy<tiles_fn<T>>(tiled_name<T>(""), [&](std::string_view, tiles_fn<T>* tiles) {
    Random random;
    const std::pair<std::uint64_t, std::uint64_t> accepted[] = {
        {t, t}, {t + 2, 2 * t}, {3 * t, 3 * t + 1}, {1, t}, {2 * t + 3, 4 * t}};
    for (const auto& [n, ld] : accepted) {
      SCOPED_TRACE("n " + std::to_string(n) + " lda " + std::to_string(ld));
      const std::vector<T> initial = random_values<T>(random, n * ld, Specials::zeros_and_nans);
      GuardedBuffer<T> ab(n * ld);
      ab.assign(initial);
      EXPECT_EQ(tiles(ab.data(), n, ld), 0);
      EXPECT_TRUE(same_array(ab.data(), transposed_square(initial, n, ld, n)));
      EXPECT_TRUE(ab.guards_intact());
    }
    const std::pair<std::uint64_t, std::uint64_t> refused[] = {{t + 2, t + 2}, {2 * t, t}};
    for (const auto& [n, ld] : refused) {
      SCOPED_TRACE("refused n " + std::to_string(n) + " lda " + std::to_string(ld));
      const std::vector<T> initial = random_values<T>(random, n * n, Specials::zeros_and_nans);
      GuardedBuffer<T> ab(n * n);
      ab.assign(initial);
      EXPECT_EQ(tiles(ab.data(), n, ld), 6);
      EXPECT_TRUE(same_array(ab.data(), initial));
    }
  });
}

// The per-thread worker, run for every thread index of a few team sizes,
// transposes every whole tile exactly once and leaves the lines past the
// last whole tile alone; the idle team entry only answers 6.
TYPED_TEST(InPlace, TeamWorkerCoversEveryTilePairOnce) {
  using T = TypeParam;
  constexpr std::uint64_t t = tile_side<T>;
  const std::string prefix = std::string("nxr_") + (std::is_same_v<T, nxr_complex_float> ? 'c' : 'z');
  for_each_build_copy<team_fn<T>>(prefix + "imatcopy_square_t_team", [&](std::string_view tag,
                                                                          team_fn<T>* worker) {
    Random random;
    for (std::uint64_t tiles : {1, 2, 5, 8}) {
      for (std::uint64_t remainder : {std::uint64_t(0), t - 1}) {
        const std::uint64_t n = tiles * t + remainder;
        const std::uint64_t ld = n + 3;
        for (std::int32_t team : {1, 3, 4}) {
          SCOPED_TRACE("n " + std::to_string(n) + " team " + std::to_string(team));
          const std::vector<T> initial = random_values<T>(random, n * ld, Specials::zeros_and_nans);
          GuardedBuffer<T> ab(n * ld);
          ab.assign(initial);
          for (std::int32_t k = 0; k < team; ++k) worker(n, ab.data(), ld, k, team);
          EXPECT_TRUE(same_array(ab.data(), transposed_square(initial, n, ld, tiles * t)));
        }
      }
    }
    auto* idle = build_symbol<team_status_fn<T>>("trans", tag, tiled_name<T>("_team"));
    ASSERT_NE(idle, nullptr);
    std::int32_t status = 0;
    T element = make<T>(1, 2);
    idle(&element, 1, 1, 0, 1, &status);
    EXPECT_EQ(status, 6);
    EXPECT_TRUE(same_bits(element, make<T>(1, 2)));
  });
  EXPECT_EQ(nxr_trans_nxr_zimatcopy_square_t_par(8, nullptr, 8, nullptr), 0);
  EXPECT_EQ(nxr_trans_nxr_cimatcopy_square_t_par(8, nullptr, 8, nullptr), 0);
}

}  // namespace
}  // namespace nxr::test::trans
