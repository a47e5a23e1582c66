// In-place operations that change the layout of a matrix that is not a
// dense square: the transpose by following the cycles of the position
// permutation, and the change of leading dimension. Neither uses memory
// beyond the array: the transpose re-walks a cycle to find out whether it
// starts at the current position instead of keeping visited marks.
#include "trans/scale_line.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

// Position p of the old layout holds element p mod lda of line p div lda;
// that element's final place is (p div lda) + ldb * (p mod lda). Over the
// positions 0 .. lda * ldb - 1 this is a permutation, and the walks below
// end only because it is one: a leading dimension below the line length
// (or a product that wraps) would break it, so such calls are refused.
template <class T, bool conjugated>
void cycle_transpose(uint64_t m, uint64_t n, T* ab, uint64_t lda, uint64_t ldb, T alpha) {
  if (m == 0 || n == 0) return;
  uint64_t positions;
  if (lda < n || ldb < m || __builtin_mul_overflow(lda, ldb, &positions)) return;
  auto next = [&](uint64_t p) { return p / lda + ldb * (p % lda); };
  auto is_data = [&](uint64_t p) { return p % lda < n && p / lda < m; };
  auto value = [&](T x) { return scale(alpha, conjugated ? conjugate(x) : x); };
  for (uint64_t i = 0; i < m; ++i) {
    for (uint64_t j = 0; j < n; ++j) {
      const uint64_t start = i * lda + j;
      // Leader test: the cycle is moved from its smallest data position.
      uint64_t h = next(start);
      while (h > start || h % lda >= n) h = next(h);
      if (h != start) continue;
      T carried = ab[start];
      bool carried_is_data = true;
      uint64_t current = next(start);
      for (;;) {
        const bool found_is_data = is_data(current);
        T found{};
        if (found_is_data) found = ab[current];
        if (carried_is_data) ab[current] = value(carried);
        carried = found;
        carried_is_data = found_is_data;
        if (current == start) break;
        current = next(current);
      }
    }
  }
}

// Moves line i from ab + i * lda to ab + i * ldb, scaling. Lines go in the
// direction that never overwrites a line not yet moved; a line that
// overlaps its own destination is moved one element at a time in that
// direction too, any other in whole registers.
template <class T, bool conjugated>
void change_leading_dimension(uint64_t m, uint64_t n, T* ab, uint64_t lda, uint64_t ldb,
                              T alpha) {
  if (m == 0 || n == 0) return;
  // Lines longer than either pitch would overlap each other.
  if (lda < n || ldb < n) return;
  auto value = [&](T x) { return scale(alpha, conjugated ? conjugate(x) : x); };
  auto move_line = [&](uint64_t i, bool upward) {
    T* from = ab + i * lda;
    T* to = ab + i * ldb;
    const bool overlap = from < to + n && to < from + n;
    if (!overlap && !conjugated) {
      scale_line<T, false>(n, alpha, from, to);
    } else if (upward) {
      for (uint64_t j = 0; j < n; ++j) to[j] = value(from[j]);
    } else {
      for (uint64_t j = n; j-- > 0;) to[j] = value(from[j]);
    }
  };
  if (lda < ldb) {
    for (uint64_t i = m; i-- > 0;) move_line(i, false);
  } else {
    for (uint64_t i = 0; i < m; ++i) move_line(i, true);
  }
}

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::trans;

extern "C" {

void NXR_TRANS(nxr_zimatcopy_mipt_t)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha) {
  cycle_transpose<nxr_complex_double, false>(m, n, ab, lda, ldb, alpha);
}
void NXR_TRANS(nxr_cimatcopy_mipt_t)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha) {
  cycle_transpose<nxr_complex_float, false>(m, n, ab, lda, ldb, alpha);
}
void NXR_TRANS(nxr_zimatcopy_mipt_c)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha) {
  cycle_transpose<nxr_complex_double, true>(m, n, ab, lda, ldb, alpha);
}
void NXR_TRANS(nxr_cimatcopy_mipt_c)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha) {
  cycle_transpose<nxr_complex_float, true>(m, n, ab, lda, ldb, alpha);
}
void NXR_TRANS(nxr_zimatcopy_mipt_n)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha) {
  change_leading_dimension<nxr_complex_double, false>(m, n, ab, lda, ldb, alpha);
}
void NXR_TRANS(nxr_cimatcopy_mipt_n)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha) {
  change_leading_dimension<nxr_complex_float, false>(m, n, ab, lda, ldb, alpha);
}
void NXR_TRANS(nxr_zimatcopy_mipt_r)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha) {
  change_leading_dimension<nxr_complex_double, true>(m, n, ab, lda, ldb, alpha);
}
void NXR_TRANS(nxr_cimatcopy_mipt_r)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha) {
  change_leading_dimension<nxr_complex_float, true>(m, n, ab, lda, ldb, alpha);
}

}  // extern "C"
