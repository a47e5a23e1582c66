// In-place matrix operation AB := alpha * op(AB), read with one leading
// dimension and written with another. A dense square (or, for 'T', a
// square with equal leading dimensions) is handled across its diagonal;
// every other shape by the cycle-following and line-moving routines.
#include "trans/scale_line.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

// Carries an in-place call from the exported complex entry points to a routine picked by shape and
// operation character, and holds the square routines themselves. An entry point passes its element
// type's table of function pointers to in_place, which tests the shape and calls a square slot or,
// by way of by_ordering, a mipt slot. The square slots lead back to exported functions further
// down, and square_transpose reads the same table again for its parallel and tiled routines.
template <class T>
struct in_place_family {
  void (*square_t)(uint64_t, T*, uint64_t, T);
  // No leading dimension here or in the next two: in_place calls them for dense squares, where it
  // equals n.
  void (*square_c)(uint64_t, T*, T);
  void (*square_r)(uint64_t, T*, T);
  void (*square_n)(uint64_t, T*, T);
  void (*mipt_t)(uint64_t, uint64_t, T*, uint64_t, uint64_t, T);
  void (*mipt_c)(uint64_t, uint64_t, T*, uint64_t, uint64_t, T);
  void (*mipt_n)(uint64_t, uint64_t, T*, uint64_t, uint64_t, T);
  void (*mipt_r)(uint64_t, uint64_t, T*, uint64_t, uint64_t, T);
  // A nonzero result means the transposition is done, whereas tiles below reports that with zero;
  // square_transpose tests the two accordingly.
  int32_t (*square_t_par)(uint64_t, T*, uint64_t, void (*)(uint64_t, T*, uint64_t, int32_t, int32_t));
  void (*square_t_team)(uint64_t, T*, uint64_t, int32_t, int32_t);
  int32_t (*tiles)(T*, uint64_t, uint64_t);
};

// The initialisers match the fields by position. The mipt slots share one type, as do square_c,
// square_r and square_n, so a swapped pair would still compile and run the wrong operation. Note
// that n and r stand in opposite order in the two groups.
const in_place_family<nxr_complex_double> complex_double = {
    NXR_TRANS(nxr_zimatcopy_square_t), NXR_TRANS(nxr_zimatcopy_square_c),
    NXR_TRANS(nxr_zimatcopy_square_r), NXR_TRANS(nxr_zimatcopy_square_n),
    NXR_TRANS(nxr_zimatcopy_mipt_t),   NXR_TRANS(nxr_zimatcopy_mipt_c),
    NXR_TRANS(nxr_zimatcopy_mipt_n),   NXR_TRANS(nxr_zimatcopy_mipt_r),
    nxr_trans_nxr_zimatcopy_square_t_par, NXR_TRANS(nxr_zimatcopy_square_t_team),
    NXR_TRANS(zsqtrans)};
const in_place_family<nxr_complex_float> complex_single = {
    NXR_TRANS(nxr_cimatcopy_square_t), NXR_TRANS(nxr_cimatcopy_square_c),
    NXR_TRANS(nxr_cimatcopy_square_r), NXR_TRANS(nxr_cimatcopy_square_n),
    NXR_TRANS(nxr_cimatcopy_mipt_t),   NXR_TRANS(nxr_cimatcopy_mipt_c),
    NXR_TRANS(nxr_cimatcopy_mipt_n),   NXR_TRANS(nxr_cimatcopy_mipt_r),
    nxr_trans_nxr_cimatcopy_square_t_par, NXR_TRANS(nxr_cimatcopy_square_t_team),
    NXR_TRANS(csqtrans)};

template <class T>
using non_square_fn = void(uint64_t, uint64_t, T*, uint64_t, uint64_t, T);

// The ordering matters only when no square routine applies.
template <class T>
void by_ordering(non_square_fn<T>* routine, char ordering, uint64_t rows, uint64_t cols, T* ab,
                 uint64_t lda, uint64_t ldb, T alpha) {
  // The sizes handed on count stored lines first. A column-major 3 x 5 matrix is five lines of
  // three elements, so it goes in as 5 and 3, while lda and ldb, being distances between lines,
  // stay as they are. An unknown character leaves the matrix untouched.
  switch (fold(ordering)) {
    case 'R': routine(rows, cols, ab, lda, ldb, alpha); break;
    case 'C': routine(cols, rows, ab, lda, ldb, alpha); break;
    default: break;
  }
}

template <class T>
void in_place(const in_place_family<T>& family, char ordering, char trans, uint64_t rows,
              uint64_t cols, T alpha, T* ab, uint64_t lda, uint64_t ldb) {
  if (rows == 0 || cols == 0) return;
  // A 4 x 4 matrix with lda = ldb = 4 qualifies. With lda = ldb = 6 it does not, because the
  // square routines for 'N', 'R' and 'C' would take the gaps between lines for matrix elements.
  const bool dense_square = rows == cols && cols == lda && rows == ldb;
  switch (fold(trans)) {
    case 'N':
      if (dense_square) family.square_n(rows, ab, alpha);
      else by_ordering(family.mipt_n, ordering, rows, cols, ab, lda, ldb, alpha);
      break;
    case 'R':
      if (dense_square) family.square_r(rows, ab, alpha);
      else by_ordering(family.mipt_r, ordering, rows, cols, ab, lda, ldb, alpha);
      break;
    case 'C':
      if (dense_square) family.square_c(rows, ab, alpha);
      else by_ordering(family.mipt_c, ordering, rows, cols, ab, lda, ldb, alpha);
      break;
    case 'T':
      // square_t is given the leading dimension, so the 4 x 4 case with lda = ldb = 6 comes here.
      // Unequal leading dimensions would move the lines themselves, which a swap across the
      // diagonal cannot do.
      if (rows == cols && lda == ldb) family.square_t(rows, ab, lda, alpha);
      else by_ordering(family.mipt_t, ordering, rows, cols, ab, lda, ldb, alpha);
      break;
    default: break;
  }
}

// Swap across the diagonal, each element scaled once (the diagonal too).
template <class T, bool conjugated>
void swap_scaled(uint64_t n, T* ab, uint64_t lda, T alpha) {
  // The element is conjugated before the product, so alpha itself is not: alpha = i and x = 1 + 2i
  // give i * (1 - 2i) = 2 + i.
  auto value = [&](T x) { return scale(alpha, conjugated ? conjugate(x) : x); };
  for (uint64_t i = 0; i < n; ++i) {
    // Stopping at the diagonal visits each pair once; running j on to n would swap pairs back and
    // apply alpha twice.
    for (uint64_t j = 0; j <= i; ++j) {
      // Both elements are read before either is written, since each lands in the other's place.
      // With j == i they are the same element and both stores write the same result.
      const T p = ab[i * lda + j];
      const T q = ab[j * lda + i];
      ab[i * lda + j] = value(q);
      ab[j * lda + i] = value(p);
    }
  }
}

template <class T>
void square_transpose(const in_place_family<T>& family, uint64_t n, T* ab, uint64_t lda,
                      T alpha) {
  // Overlapping lines are no square matrix: refuse rather than scramble.
  if (n == 0 || lda < n) return;
  if (is_one(alpha)) {
    // Falling through is correct only if a routine that reports failure has left the matrix as it
    // was, because a second transposition would undo the first. A side of 64 still goes straight
    // to the tiles, 65 tries the parallel routine first.
    if (n > 64 && family.square_t_par(n, ab, lda, family.square_t_team)) return;
    if (family.tiles(ab, n, lda) == 0) return;
  }
  swap_scaled<T, false>(n, ab, lda, alpha);
}

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::trans;

extern "C" {

void NXR_TRANS(nxr_zimatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_double alpha, nxr_complex_double* ab, uint64_t lda,
                              uint64_t ldb) {
  in_place(complex_double, ordering, trans, rows, cols, alpha, ab, lda, ldb);
}
void NXR_TRANS(nxr_cimatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_float alpha, nxr_complex_float* ab, uint64_t lda,
                              uint64_t ldb) {
  in_place(complex_single, ordering, trans, rows, cols, alpha, ab, lda, ldb);
}

void NXR_TRANS(nxr_zimatcopy_square_t)(uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                       nxr_complex_double alpha) {
  square_transpose(complex_double, n, ab, lda, alpha);
}
void NXR_TRANS(nxr_cimatcopy_square_t)(uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                       nxr_complex_float alpha) {
  square_transpose(complex_single, n, ab, lda, alpha);
}

void NXR_TRANS(nxr_zimatcopy_square_c)(uint64_t n, nxr_complex_double* ab,
                                       nxr_complex_double alpha) {
  swap_scaled<nxr_complex_double, true>(n, ab, n, alpha);
}
void NXR_TRANS(nxr_cimatcopy_square_c)(uint64_t n, nxr_complex_float* ab,
                                       nxr_complex_float alpha) {
  swap_scaled<nxr_complex_float, true>(n, ab, n, alpha);
}

// Dense: the n * n elements are one line. No shortcut for alpha one.
void NXR_TRANS(nxr_zimatcopy_square_r)(uint64_t n, nxr_complex_double* ab,
                                       nxr_complex_double alpha) {
  // Source and destination are the same line, which works because scale_line writes results back
  // to the positions it has already read. With n = 0 its loops do not run.
  scale_line<nxr_complex_double, true>(n * n, alpha, ab, ab);
}
void NXR_TRANS(nxr_cimatcopy_square_r)(uint64_t n, nxr_complex_float* ab,
                                       nxr_complex_float alpha) {
  scale_line<nxr_complex_float, true>(n * n, alpha, ab, ab);
}
void NXR_TRANS(nxr_zimatcopy_square_n)(uint64_t n, nxr_complex_double* ab,
                                       nxr_complex_double alpha) {
  scale_line<nxr_complex_double, false>(n * n, alpha, ab, ab);
}
void NXR_TRANS(nxr_cimatcopy_square_n)(uint64_t n, nxr_complex_float* ab,
                                       nxr_complex_float alpha) {
  scale_line<nxr_complex_float, false>(n * n, alpha, ab, ab);
}

}  // extern "C"
