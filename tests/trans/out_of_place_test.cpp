// Out-of-place copy and transposition of every element type in every
// build: each ordering and operation over a table of shapes, leading
// dimensions and strides against the reference loop, the blocked paths at
// the pitch geometries that pick each block height and store mode, and
// the public entry points on both sides of their size test.
#include <gtest/gtest.h>

#include "out_of_place_check.h"
#include "service/service.h"

namespace nxr::test::trans {
namespace {

template <class T>
class OutOfPlace : public ::testing::Test {};
using ElementTypes = ::testing::Types<float, double, nxr_complex_float, nxr_complex_double>;
TYPED_TEST_SUITE(OutOfPlace, ElementTypes);

template <class T>
std::string routine_name(std::string_view suffix) {
  return std::string("nxr_") + letter<T>() + "omatcopy" + std::string(suffix);
}

template <class T>
std::vector<T> alphas() {
  if constexpr (is_complex<T>)
    return {make<T>(1, 0), make<T>(0, 0), make<T>(-2.5, 0), make<T>(0.75, -1.25),
            make<T>(1, -0.0)};
  else
    return {make<T>(1), make<T>(0), make<T>(-2.5)};
}

const std::pair<std::uint64_t, std::uint64_t> shapes[] = {
    {1, 1}, {1, 37}, {37, 1}, {2, 3}, {3, 5}, {4, 4}, {5, 5},   {6, 3},    {7, 16},
    {16, 7}, {8, 8}, {9, 9}, {13, 21}, {21, 13}, {17, 17}, {31, 64}, {67, 45}, {130, 129}};

// Every operation, ordering, alpha and leading dimension over the shapes,
// with unit and larger strides: the recursive, strip and blocked paths all
// meet the same reference.
TYPED_TEST(OutOfPlace, EveryOperationMatchesTheReference) {
  using T = TypeParam;
  for_each_build_copy<two_stride_fn<T>>(routine_name<T>("2_seq"), [](std::string_view tag,
                                                                       two_stride_fn<T>* routine) {
    Random random;
    SCOPED_TRACE(random.describe());
    const bool fused = build_fuses(tag);
    const std::pair<std::uint64_t, std::uint64_t> strides[] = {{1, 1}, {2, 1}, {1, 3}};
    for (const auto& [rows, cols] : shapes) {
      // A smoke run leaves out the largest shape, most of this test's
      // work, whose paths the others reach (the same library instructions
      // run under emulation).
      if (smoke_run() && rows * cols > 10000) continue;
      for (char ordering : {'R', 'C'})
        for (char trans : {'N', 'T', 'R', 'C'})
          for (const T& alpha : alphas<T>())
            for (std::uint64_t extra : {0, 3})
              for (const auto& [stridea, strideb] : strides) {
                if (extra && (stridea != 1 || strideb != 1)) continue;
                CopyCase c{ordering, trans, rows, cols, 0, 0, stridea, strideb};
                complete(c);
                c.lda += extra;
                c.ldb += extra;
                check_two_stride<T>(routine, c, alpha, fused, random);
                if (::testing::Test::HasFailure()) return;
              }
    }
  });
}

// Lower-case characters act as upper-case ones; anything else, and an
// empty matrix with any characters, leaves B untouched.
TYPED_TEST(OutOfPlace, CharactersAndEmptyMatrices) {
  using T = TypeParam;
  for_each_build_copy<two_stride_fn<T>>(routine_name<T>("2_seq"), [](std::string_view tag,
                                                                       two_stride_fn<T>* routine) {
    Random random;
    const bool fused = build_fuses(tag);
    for (char ordering : {'r', 'c'})
      for (char trans : {'n', 't', 'r', 'c'})
        check_two_stride<T>(routine, {ordering, trans, 6, 9, 0, 0}, make<T>(0.5, 2), fused,
                            random);
    GuardedBuffer<T> a(64), b(64);
    const std::vector<T> untouched(b.begin(), b.end());
    const T one = make<T>(1);
    routine('X', 'T', 8, 8, one, a.data(), 8, 1, b.data(), 8, 1);
    routine('T', 'T', 8, 8, one, a.data(), 8, 1, b.data(), 8, 1);
    routine('R', 'X', 8, 8, one, a.data(), 8, 1, b.data(), 8, 1);
    routine('R', 'T', 0, 8, one, a.data(), 8, 1, b.data(), 8, 1);
    EXPECT_TRUE(same_array(b.data(), untouched));
    EXPECT_TRUE(b.guards_intact());
  });
}

// The geometries that choose each row block height, store mode and
// column block of the unit-stride transposition, plus an unaligned B.
TYPED_TEST(OutOfPlace, BlockedTransposeGeometries) {
  using T = TypeParam;
  const CopyCase cases[] = {
      {'R', 'T', 21, 13, 0, 0},          {'R', 'T', 21, 13, 0, 0, 1, 1, true},
      {'R', 'T', 200, 300, 0, 0},        {'R', 'T', 300, 200, 0, 0, 1, 1, true},
      {'R', 'T', 60, 40, 1024, 1024},    {'R', 'T', 20, 30, 2048, 512},
      {'R', 'T', 12, 10, 4096, 256},     {'R', 'T', 40, 40, 512, 512},
      {'R', 'T', 64, 40, 2048, 2048},    {'R', 'T', 65, 37, 2048, 2049},
      {'R', 'T', 64, 70, 1024, 2048},    {'R', 'T', 50, 40, 8192, 8192},
      {'R', 'T', 50, 40, 8200, 8192},    {'R', 'T', 50, 40, 8196, 8192},
      {'R', 'T', 6, 8, 65536, 65536},    {'C', 'T', 33, 1100, 40, 0},
      {'R', 'T', 1, 1000, 0, 7},         {'R', 'T', 1000, 1, 3, 0},
      {'R', 'T', 4, 600, 0, 0},          {'R', 'T', 70, 3000, 3000, 72},
  };
  for_each_build_copy<two_stride_fn<T>>(routine_name<T>("2_seq"), [&](std::string_view tag,
                                                                       two_stride_fn<T>* routine) {
    Random random;
    SCOPED_TRACE(random.describe());
    for (const CopyCase& c : cases) {
      check_two_stride<T>(routine, c, make<T>(1), build_fuses(tag), random);
      // lda 0: every A row is the same row (the recursive path).
      if (c.rows > 1) {
        CopyCase repeated = c;
        repeated.zero_lda = true;
        check_two_stride<T>(routine, repeated, make<T>(1), build_fuses(tag), random);
      }
    }
  });
}

template <class T>
using entry_fn = void(char, char, std::uint64_t, std::uint64_t, T, const T*, std::uint64_t, T*,
                      std::uint64_t);

// The build a dispatch stub reaches in this run.
std::string_view dispatched_build() {
  if (auto forced = forced_build()) return forced->tag;
  return find_build(nxr_serv_cpu_detect())->tag;
}

// The public entry points: small or thin matrices stay in the build, big
// ones go through the threading layer and the dispatch stub, and both
// give the reference result.
TYPED_TEST(OutOfPlace, EntryPointsOnBothSidesOfTheSizeTest) {
  using T = TypeParam;
  const CopyCase cases[] = {{'R', 'T', 17, 17, 0, 0},  {'R', 'N', 46, 46, 0, 0},
                            {'C', 'C', 46, 46, 0, 0},  {'R', 'T', 16, 3000, 0, 0},
                            {'R', 'R', 90, 100, 0, 0}, {'C', 'T', 200, 33, 210, 40},
                            {'R', 'N', 5, 0, 0, 0}};
  for_each_build_copy<entry_fn<T>>(routine_name<T>(""), [&](std::string_view tag,
                                                             entry_fn<T>* entry) {
    Random random;
    SCOPED_TRACE(random.describe());
    for (const CopyCase& c : cases) {
      const bool direct = c.rows <= 16 || c.cols <= 16 || c.rows * sizeof(T) * c.cols <= 32768;
      const bool fused = build_fuses(direct ? tag : dispatched_build());
      for (const T& alpha : alphas<T>())
        check_copy<T>(c, alpha, fused, random,
                      [&](const T* a, std::uint64_t lda, std::uint64_t, T* b, std::uint64_t ldb,
                          std::uint64_t) { entry(c.ordering, c.trans, c.rows, c.cols, alpha, a, lda, b, ldb); });
    }
  });
}

}  // namespace
}  // namespace nxr::test::trans
