// Out-of-place transposition by recursive halving, for any strides: the
// cache-oblivious path of every transposing variant when strides are not
// one or alpha is not one, and of the SSE2 and SSSE3 builds always.
// Halving the longer side until both are at most 4 keeps the lines a leaf
// reads and the lines it writes in cache whatever the sizes.
#ifndef NXR_TRANS_RECURSIVE_H
#define NXR_TRANS_RECURSIVE_H

#include "trans/elements.h"

namespace NXR_BUILD_NS {
namespace trans {

// B[j * ldb + i * strideb] = value(A[i * lda + j * stridea]) for a leaf of
// at most 4 x 4, the columns of each row in pairs and then the odd one.
template <class T, class Value>
inline void transpose_leaf(uint64_t rows, uint64_t cols, const T* a, uint64_t lda,
                           uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb,
                           const Value& value) {
  for (uint64_t i = 0; i < rows; ++i) {
    const T* line = a + i * lda;
    T* column = b + i * strideb;
    uint64_t j = 0;
    for (; j + 2 <= cols; j += 2) {
      const T first = value(line[j * stridea]);
      const T second = value(line[(j + 1) * stridea]);
      column[j * ldb] = first;
      column[(j + 1) * ldb] = second;
    }
    if (j < cols) column[j * ldb] = value(line[j * stridea]);
  }
}

// The helper recurses on the first half and loops on the second.
template <class T, class Value>
void transpose_recursive_helper(uint64_t rows, uint64_t cols, const T* a, uint64_t lda,
                                uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb,
                                const Value& value) {
  while (rows > 4 || cols > 4) {
    if (rows > cols) {
      const uint64_t half = rows / 2;
      transpose_recursive_helper(half, cols, a, lda, stridea, b, ldb, strideb, value);
      a += half * lda;
      b += half * strideb;
      rows -= half;
    } else {
      const uint64_t half = cols / 2;
      transpose_recursive_helper(rows, half, a, lda, stridea, b, ldb, strideb, value);
      a += half * stridea;
      b += half * ldb;
      cols -= half;
    }
  }
  transpose_leaf(rows, cols, a, lda, stridea, b, ldb, strideb, value);
}

// The entry makes the first split itself and hands both halves over.
template <class T, class Value>
void transpose_recursive(uint64_t rows, uint64_t cols, const T* a, uint64_t lda,
                         uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb,
                         const Value& value) {
  if (rows == 0 || cols == 0) return;
  if (rows <= 4 && cols <= 4) {
    transpose_leaf(rows, cols, a, lda, stridea, b, ldb, strideb, value);
  } else if (rows > cols) {
    const uint64_t half = rows / 2;
    transpose_recursive_helper(half, cols, a, lda, stridea, b, ldb, strideb, value);
    transpose_recursive_helper(rows - half, cols, a + half * lda, lda, stridea,
                               b + half * strideb, ldb, strideb, value);
  } else {
    const uint64_t half = cols / 2;
    transpose_recursive_helper(rows, half, a, lda, stridea, b, ldb, strideb, value);
    transpose_recursive_helper(rows, cols - half, a + half * stridea, lda, stridea,
                               b + half * ldb, ldb, strideb, value);
  }
}

// The two value families: scaled, and alpha one (a plain move, or only a
// sign flip when conjugating, so bits such as NaN payloads survive).
template <class T, bool conjugated>
struct scaled_value {
  T alpha;
  T operator()(T x) const {
    if constexpr (conjugated) return scale(alpha, conjugate(x));
    else return scale(alpha, x);
  }
};
template <class T, bool conjugated>
struct unit_value {
  T operator()(T x) const {
    if constexpr (conjugated) return conjugate(x);
    else return x;
  }
};

// The recursive transposition of a whole matrix, choosing the family by
// alpha.
template <class T, bool conjugated>
void transpose_by_halves(uint64_t rows, uint64_t cols, T alpha, const T* a, uint64_t lda,
                         uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb) {
  if (is_one(alpha))
    transpose_recursive(rows, cols, a, lda, stridea, b, ldb, strideb,
                        unit_value<T, conjugated>{});
  else
    transpose_recursive(rows, cols, a, lda, stridea, b, ldb, strideb,
                        scaled_value<T, conjugated>{alpha});
}

}  // namespace trans
}  // namespace NXR_BUILD_NS

#endif
