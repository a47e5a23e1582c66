// The twiddle table of the compact twiddle codelets (compact_twid.h), built
// once by the backends at commit and by the tests. For a pass of radix N
// over the columns of a transform of length n, columns in groups of L
// (lanes: 2 doubles or 4 floats per 256-bit vector, twice that per 512-bit
// one), and per group the legs m = 1..N-1 in order, one record of two
// vectors: the cosine of each column's angle a = 2 pi c m / n in both parts
// of the column, then (-sin a, +sin a). A group takes 2 (N - 1) vectors, so
// 32 (N - 1) bytes per double column and 16 (N - 1) per single column,
// whatever the width. Every lane of the last group is filled, the columns
// past the range with their own angles.
//
// The values are those of the backends' plans: the quotient c m / n is
// formed in the table's precision, the angle and its cosine and sine in
// double with the math library's functions, and rounded once to the
// table's precision.
#ifndef NXR_DFT_CODELETS_COMPACT_TWID_TABLE_H
#define NXR_DFT_CODELETS_COMPACT_TWID_TABLE_H

#include <cmath>
#include <cstdint>

namespace nxr::compact_twid {

// Elements of T in the table of `columns` columns.
template <class T>
constexpr std::int64_t table_elements(int radix, std::int64_t columns, int lanes) {
  return (columns + lanes - 1) / lanes * (radix - 1) * 4 * lanes;
}

template <class T>
void fill_table(T* table, std::int64_t n, int radix, std::int64_t columns, int lanes) {
  const std::int64_t groups = (columns + lanes - 1) / lanes;
  for (std::int64_t g = 0; g < groups; ++g)
    for (int m = 1; m < radix; ++m) {
      T* record = table + (g * (radix - 1) + (m - 1)) * 4 * lanes;
      for (int l = 0; l < lanes; ++l) {
        const std::int64_t cm = (g * lanes + l) * m;
        // The quotient rounds in the table's precision: a single table
        // holds the twiddles of the float nearest c m / n.
        const double q = double(T(cm) / T(n));
        const double c = std::cos(q * 6.283185307179586), s = std::sin(q * -6.283185307179586);
        record[2 * l] = record[2 * l + 1] = T(c);
        record[2 * lanes + 2 * l] = T(s);
        record[2 * lanes + 2 * l + 1] = T(-s);
      }
    }
}

}  // namespace nxr::compact_twid

#endif
