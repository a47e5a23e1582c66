// The folds of the real direct kernels, shared by both forms of the
// kernels (direct_kernels.cpp, and direct_kernels_wide.cpp in the 512-bit
// builds): input points j and N - j become a sum and a difference once,
// before the blocks of outputs, and the outputs that need no dot product
// (k = 0, and N/2 for even N) are written here. Both forms keep these
// operations in this order, so they give the same bits.
#ifndef NXR_DFT_PRIMITIVES_DIRECT_FOLDS_H
#define NXR_DFT_PRIMITIVES_DIRECT_FOLDS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/element_access.h"

namespace NXR_BUILD_NS {
namespace direct_folds {

// Pairs (j, N - j) for j = 1 .. m.
inline int32_t fold_count(int32_t n) { return n % 2 == 1 ? (n - 1) / 2 : n / 2 - 1; }

// Forward real fold: records (s, d) of pair j at 2(j - 1); writes R(0) and,
// for even N, R(N/2) at Perm position 1. x0 and h (x(N/2), 0 for odd N)
// start the blocks' sums. False when N = 1 leaves nothing more to do.
template <class T>
inline bool real_forward(const T* src, T* dst, int32_t n, T* records, T& x0, T& h) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  x0 = read_element(src);
  h = even ? read_element(src + n / 2) : T(0);
  T total = even ? x0 + h : x0;
  T alternating = x0;
  for (int32_t j = 1; j <= m; ++j) {
    const T a = read_element(src + j), b = read_element(src + n - j);
    const T s = a + b;
    records[2 * (j - 1)] = s;
    records[2 * (j - 1) + 1] = a - b;
    total = total + s;
    if (even) alternating = s - alternating;
  }
  write_element(dst, total);
  if (n == 1) return false;
  if (even) write_element(dst + 1, n % 4 == 0 ? -(alternating - h) : alternating - h);
  return true;
}

// Inverse real fold from Perm order: records (2 Re, 2 Im) of R(j) at
// 2(j - 1); writes x(0) and, for even N, x(N/2). r0 and middle (R(N/2),
// 0 for odd N) start the blocks' sums. False when N = 1.
template <class T>
inline bool real_inverse(const T* src, T* dst, int32_t n, T* records, T& r0, T& middle) {
  const int32_t m = fold_count(n);
  const bool even = n % 2 == 0;
  const int32_t first = even ? 2 : 1;
  r0 = read_element(src);
  middle = even && n > 1 ? read_element(src + 1) : T(0);
  T total = even ? r0 + middle : r0;
  T alternating = r0;
  for (int32_t j = 1; j <= m; ++j) {
    const T re2 = T(2) * read_element(src + first + 2 * (j - 1));
    const T im2 = T(2) * read_element(src + first + 2 * (j - 1) + 1);
    records[2 * (j - 1)] = re2;
    records[2 * (j - 1) + 1] = im2;
    total = total + re2;
    if (even) alternating = re2 - alternating;
  }
  write_element(dst, total);
  if (n == 1) return false;
  if (even) write_element(dst + n / 2, n % 4 == 0 ? -(alternating - middle) : alternating - middle);
  return true;
}

}  // namespace direct_folds
}  // namespace NXR_BUILD_NS

#endif
