// One out-of-place case: B := alpha * op(A) through a two-stride routine
// (or an entry point with unit strides), checked bit for bit over the whole
// of B against the reference loop, with A left untouched and the guard
// zones around both intact.
#ifndef NXR_TESTS_TRANS_OUT_OF_PLACE_CHECK_H
#define NXR_TESTS_TRANS_OUT_OF_PLACE_CHECK_H

#include "kit/guarded_buffer.h"
#include "reference.h"

namespace nxr::test::trans {

// One case as the caller writes it. rows and cols go to the routine unchanged, while complete()
// turns them into lines and elements per line for the check.
struct CopyCase {
  char ordering;
  char trans;
  std::uint64_t rows, cols;
  std::uint64_t lda, ldb;  // 0: the smallest the layout allows
  std::uint64_t stridea = 1, strideb = 1;
  bool misaligned_b = false;
  // Needs its own flag because 0 in lda already asks for the smallest value.
  bool zero_lda = false;  // every A line is line 0
};

inline std::string describe(const CopyCase& c) {
  std::ostringstream text;
  text << "ordering " << c.ordering << " trans " << c.trans << " rows " << c.rows << " cols "
       << c.cols << " lda " << c.lda << " ldb " << c.ldb << " stridea " << c.stridea
       << " strideb " << c.strideb << (c.misaligned_b ? " misaligned B" : "")
       << (c.zero_lda ? " lda 0" : "");
  return text.str();
}

// An imaginary part of -0.0 compares equal to 0, so 1 - 0i counts as one too.
template <class T>
bool is_one(T alpha) {
  if constexpr (is_complex<T>) return alpha.real == 1 && alpha.imag == 0;
  else return alpha == 1;
}

template <class T>
using two_stride_fn = void(char, char, std::uint64_t, std::uint64_t, T, const T*, std::uint64_t,
                           std::uint64_t, T*, std::uint64_t, std::uint64_t);

// Fills in the smallest leading dimensions; returns (lines, elements).
inline std::pair<std::uint64_t, std::uint64_t> complete(CopyCase& c) {
  // Clearing bit 0x20 folds lower case to upper: 'c' (0x63) becomes 'C' (0x43).
  const char ordering = char(c.ordering & 0xDF);
  const char trans = char(c.trans & 0xDF);
  // Column-major is treated as row-major with the sizes swapped: 'C' with 200 rows and 33 cols
  // gives 33 lines of 200 elements.
  const std::uint64_t m = ordering == 'C' ? c.cols : c.rows;
  const std::uint64_t n = ordering == 'C' ? c.rows : c.cols;
  const bool transposed = trans == 'T' || trans == 'C';
  // Nonzero values are kept, so a test may call this, pad lda and ldb, and let check_copy call it
  // again.
  if (c.zero_lda) c.lda = 0;
  else if (c.lda == 0) c.lda = n * c.stridea;
  if (c.ldb == 0) c.ldb = (transposed ? m : n) * c.strideb;
  return {m, n};
}

// The value the library writes for element x.
template <class T>
T expected_value(bool fused, char trans, bool dense, T alpha, T x) {
  // Moving and multiplying by one are kept apart because the comparison is bitwise, and a complex
  // product with one can turn -0 into +0. Transposes move whenever alpha is one, plain copies only
  // when dense, and a complex 'R' always multiplies.
  switch (char(trans & 0xDF)) {
    case 'T':
      return is_one(alpha) ? x : scale(fused, alpha, x);
    case 'C':
      return is_one(alpha) ? conjugate(x) : scale(fused, alpha, conjugate(x));
    case 'R':
      if constexpr (is_complex<T>) return scale(fused, alpha, conjugate(x));
      [[fallthrough]];
    default:
      return (is_one(alpha) && dense) ? x : scale(fused, alpha, x);
  }
}

// call(a, lda, stridea, b, ldb, strideb) runs the routine under test.
template <class T, class Call>
void check_copy(CopyCase c, T alpha, bool fused, Random& random, const Call& call) {
  const auto [m, n] = complete(c);
  SCOPED_TRACE(describe(c) + " alpha " + show(alpha));
  const char trans = char(c.trans & 0xDF);
  const bool transposed = trans == 'T' || trans == 'C';
  // The size ends at the last element used, without padding after the last line: 3 lines of 5 with
  // lda 8 need 2*8+4+1 = 21. An empty matrix gets 1, since m - 1 or n - 1 would wrap around.
  const std::uint64_t a_size = m && n ? (m - 1) * c.lda + (n - 1) * c.stridea + 1 : 1;
  const std::uint64_t b_size = !(m && n) ? 1
                               : transposed ? (n - 1) * c.ldb + (m - 1) * c.strideb + 1
                                            : (m - 1) * c.ldb + (n - 1) * c.strideb + 1;
  const bool dense = c.stridea == 1 && c.strideb == 1 && c.lda == n && c.ldb == n;
  // Must agree with expected_value: NaNs go into A only where values are moved, as the bits of a
  // NaN that went through arithmetic are not dependable.
  const bool moves = is_one(alpha) && (transposed || (dense && (trans == 'N' || !is_complex<T>)));
  GuardedBuffer<T> a(a_size);
  const std::vector<T> a_values =
      random_values<T>(random, a_size, moves ? Specials::zeros_and_nans : Specials::zeros);
  a.assign(a_values);
  GuardedBuffer<T> b(b_size, {.alignment = c.misaligned_b ? Alignment::misaligned
                                                           : Alignment::aligned});
  // Starting from B's own contents makes the gaps between strides and the line padding part of the
  // check.
  std::vector<T> expected(b.begin(), b.end());
  for (std::uint64_t i = 0; i < m; ++i) {
    for (std::uint64_t j = 0; j < n; ++j) {
      const T x = a_values[i * c.lda + j * c.stridea];
      const std::uint64_t at = transposed ? j * c.ldb + i * c.strideb : i * c.ldb + j * c.strideb;
      expected[at] = expected_value(fused, trans, dense, alpha, x);
    }
  }
  call(a.data(), c.lda, c.stridea, b.data(), c.ldb, c.strideb);
  EXPECT_TRUE(same_array(b.data(), expected));
  EXPECT_TRUE(same_array(a.data(), a_values)) << "A was written";
  EXPECT_TRUE(a.guards_intact());
  EXPECT_TRUE(b.guards_intact());
}

template <class T>
void check_two_stride(two_stride_fn<T>* routine, const CopyCase& c, T alpha, bool fused,
                      Random& random) {
  check_copy<T>(c, alpha, fused, random,
                [&](const T* a, std::uint64_t lda, std::uint64_t stridea, T* b, std::uint64_t ldb,
                    std::uint64_t strideb) {
                  // lda and ldb must come from the parameters: c is still the caller's case, where
                  // they may be 0, and check_copy completed only its own copy.
                  routine(c.ordering, c.trans, c.rows, c.cols, alpha, a, lda, stridea, b, ldb,
                          strideb);
                });
}

}  // namespace nxr::test::trans

#endif
