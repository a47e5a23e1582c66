// The in-place square tile transposition of the large real backends (8 x 8
// single-complex and 4 x 4 double-complex tiles, tile rows dealt round-robin
// to the threads of a team): one tile, even and odd tile counts, every
// share of a team of 2 and 4 run in either order, and the refusals (a
// misaligned matrix, an order not a multiple of the tile, a tile count not
// a multiple of the team) that must leave the matrix as it was.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace nxr_avx2::square_tiles_probe {
int transpose_single(int64_t n, std::complex<float>* a, int nthr, int ithr);
int transpose_double(int64_t n, std::complex<double>* a, int nthr, int ithr);
}  // namespace nxr_avx2::square_tiles_probe

namespace {

using nxr_avx2::square_tiles_probe::transpose_double;
using nxr_avx2::square_tiles_probe::transpose_single;

template <class Real>
int transpose(int64_t n, std::complex<Real>* a, int nthr, int ithr) {
  if constexpr (sizeof(Real) == 8)
    return transpose_double(n, a, nthr, ithr);
  else
    return transpose_single(n, a, nthr, ithr);
}

// A 64-byte aligned n x n matrix, element (r, c) = r + i c, one element
// further on when shifted.
template <class Real>
struct Matrix {
  std::complex<Real>* storage;
  std::complex<Real>* a;
  int64_t n;
  Matrix(int64_t order, bool shifted) : n(order) {
    storage = static_cast<std::complex<Real>*>(
        ::operator new((order * order + 8) * sizeof(std::complex<Real>), std::align_val_t(64)));
    a = storage + (shifted ? 1 : 0);
    for (int64_t r = 0; r < n; ++r)
      for (int64_t c = 0; c < n; ++c) a[r * n + c] = {Real(r), Real(c)};
  }
  ~Matrix() { ::operator delete(storage, std::align_val_t(64)); }
  bool transposed() const {
    for (int64_t r = 0; r < n; ++r)
      for (int64_t c = 0; c < n; ++c)
        if (a[r * n + c] != std::complex<Real>(Real(c), Real(r))) return false;
    return true;
  }
  bool untouched() const {
    for (int64_t r = 0; r < n; ++r)
      for (int64_t c = 0; c < n; ++c)
        if (a[r * n + c] != std::complex<Real>(Real(r), Real(c))) return false;
    return true;
  }
};

template <class Real>
void expect_transposed(int64_t n, int nthr, bool reversed) {
  const std::string name = std::string(sizeof(Real) == 8 ? "double" : "single") + " n " +
                           std::to_string(n) + " team " + std::to_string(nthr) +
                           (reversed ? " last thread first" : "");
  Matrix<Real> m(n, false);
  for (int k = 0; k < nthr; ++k) EXPECT_EQ(transpose<Real>(n, m.a, nthr, reversed ? nthr - 1 - k : k), 1) << name;
  EXPECT_TRUE(m.transposed()) << name;
}

TEST(SquareTiles, TransposesEveryShape) {
  // One tile; even and odd tile counts (32 = 4 tiles, 40 = 5 in single;
  // 12 = 3, 16 = 4 in double); larger counts on teams.
  for (const int64_t n : {8, 32, 40, 104, 512}) expect_transposed<float>(n, 1, false);
  for (const int64_t n : {4, 12, 16, 52, 512}) expect_transposed<double>(n, 1, false);
  for (const bool reversed : {false, true}) {
    expect_transposed<float>(32, 2, reversed);
    expect_transposed<float>(512, 4, reversed);
    expect_transposed<double>(16, 2, reversed);
    expect_transposed<double>(512, 4, reversed);
  }
}

TEST(SquareTiles, RefusalsTouchNothing) {
  struct Refusal {
    const char* name;
    int64_t n;
    bool shifted;
    int nthr;
  };
  const Refusal refusals[] = {
      {"misaligned", 32, true, 1},
      {"order not a multiple of the tile", 36, false, 1},
      {"tile count not a multiple of the team", 40, false, 2},
  };
  for (const Refusal& refusal : refusals) {
    Matrix<float> single(refusal.n, refusal.shifted);
    EXPECT_EQ(transpose<float>(refusal.n, single.a, refusal.nthr, 0), 0) << refusal.name;
    EXPECT_TRUE(single.untouched()) << refusal.name;
    // The double tile is 4: 36 is a multiple of it, 38 is not; 12 tiles of
    // 48 do not split among 5.
    const int64_t n = refusal.n == 36 ? 38 : refusal.n == 40 ? 48 : refusal.n;
    const int nthr = refusal.nthr == 2 ? 5 : 1;
    Matrix<double> twice(n, refusal.shifted);
    EXPECT_EQ(transpose<double>(n, twice.a, nthr, 0), 0) << refusal.name;
    EXPECT_TRUE(twice.untouched()) << refusal.name;
  }
}

}  // namespace
