// Block copies of the real column passes: k neighbouring complex columns of
// m strided rows to k contiguous work columns and back. Each complex value
// moves as one 128-bit lane (double), or two rows of two single complex
// values move together through a 2 x 2 complex transpose, so every row is
// read and written in runs of 2k reals.
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/compute/real_columns_copies.h"

using std::int64_t;

namespace NXR_BUILD_NS::real_columns {
namespace {

namespace simd = NXR_BUILD_NS::simd;

// Every m >= 1 is copied: a column of one row is still a column, and
// skipping it would hand stale work memory to the kernel and write it back.
template <int K>
void copy_double(const double* source, const int64_t* stride, const int64_t* rows, double* work) {
  // Both values arrive by pointer and are read once, before the loop. The stride s counts doubles,
  // not complex elements, while m also fixes the layout of the work block: column t starts 2 * m *
  // t doubles in, with no gap between columns.
  const int64_t m = *rows, s = *stride;
  // Rows form the outer loop so that each source row is read in one run of 2K doubles; it is the
  // writes that jump from column to column.
  for (int64_t i = 0; i < m; ++i) {
    const double* row = source + i * s;
    // With m = 4, the element of row 1 and column 2 is read at source + s + 4 and stored at work +
    // 2 * 4 * 2 + 2, that is work + 18.
    for (int t = 0; t < K; ++t)
      simd::store(work + 2 * m * t + 2 * i, simd::load<simd::f64x2>(row + 2 * t));
  }
}

// Undoes copy_double once the kernel has transformed the work columns. Only the first 2K doubles
// of each destination row are written, so whatever lies between two runs keeps its value. The node
// goes unused; it is accepted because the back copies are called through a table with the column
// node as last argument.
template <int K>
void back_double(double* destination, const int64_t* stride, const int64_t* rows,
                 const double* work, dfti_descriptor*) {
  // This m has to be the one used for the copy in and for the kernel calls, because it sets where
  // each column begins in the work block.
  const int64_t m = *rows, s = *stride;
  for (int64_t i = 0; i < m; ++i) {
    double* row = destination + i * s;
    // With m = 3, row 1 of column 1 comes from work + 2 * 3 * 1 + 2 = work + 8 and goes to
    // destination + s + 2.
    for (int t = 0; t < K; ++t)
      simd::store(row + 2 * t, simd::load<simd::f64x2>(work + 2 * m * t + 2 * i));
  }
}

// Moves one complex value, 8 bytes, where a four-float vector would reach past the block or the
// column. Going through memcpy asks for no alignment, but the two places must not overlap.
inline void move_pair(float* to, const float* from) { std::memcpy(to, from, 2 * sizeof(float)); }

// Works on tiles of two rows by two columns. An odd K leaves one column for each pair of rows, and
// an odd m leaves one last row; both are moved one complex value at a time, so any K and any m
// from 1 up are copied in full.
template <int K>
void copy_single(const float* source, const int64_t* stride, const int64_t* rows, float* work) {
  const int64_t m = *rows, s = *stride;
  int64_t i = 0;
  // With m = 5 this runs for i = 0 and 2 and leaves row 4 to the tail; with m = 1 it does not run
  // and the tail does all the work.
  for (; i + 1 < m; i += 2) {
    const float* row0 = source + i * s;
    const float* row1 = row0 + s;
    int t = 0;
    // With K = 5 the vector steps take t = 0 and 2, and column 4 is left over.
    for (; t + 1 < K; t += 2) {
      // Before the transpose each vector holds columns t and t + 1 of a single row.
      simd::f32x4 v[2] = {simd::load<simd::f32x4>(row0 + 2 * t),
                          simd::load<simd::f32x4>(row1 + 2 * t)};
      // Afterwards v[0] holds rows i and i + 1 of column t, and v[1] the same rows of column t +
      // 1, which are neighbours in the work block.
      simd::transpose_complex(v);
      // Each store fills two successive elements of one column, and i + 1 < m keeps it inside that
      // column. With m = 5, i = 2 and t = 2 the two stores start at work + 24 and work + 34.
      simd::store(work + 2 * m * t + 2 * i, v[0]);
      simd::store(work + 2 * m * (t + 1) + 2 * i, v[1]);
    }
    // Here t is K - 1. A four-float load would read beyond the 2K reals of the block in each row.
    if (t < K) {
      move_pair(work + 2 * m * t + 2 * i, row0 + 2 * t);
      // The extra 2 floats step to row i + 1 of the same column.
      move_pair(work + 2 * m * t + 2 * i + 2, row1 + 2 * t);
    }
  }
  // The last row of an odd m has no partner. A vector store here would spill into the next column:
  // with m = 5, row 4 of column 0 fills floats 8 and 9, and floats 10 and 11 already hold row 0 of
  // column 1.
  if (i < m)
    for (int t = 0; t < K; ++t) move_pair(work + 2 * m * t + 2 * i, source + i * s + 2 * t);
}

// Undoes copy_single with the same tiles and the same two leftovers. As in back_double, the node
// is unused and reals outside the 2K of each row are left alone.
template <int K>
void back_single(float* destination, const int64_t* stride, const int64_t* rows,
                 const float* work, dfti_descriptor*) {
  const int64_t m = *rows, s = *stride;
  int64_t i = 0;
  for (; i + 1 < m; i += 2) {
    float* row0 = destination + i * s;
    float* row1 = row0 + s;
    int t = 0;
    for (; t + 1 < K; t += 2) {
      // Here each vector starts as two successive rows of one column, the form in which
      // copy_single stored them.
      simd::f32x4 v[2] = {simd::load<simd::f32x4>(work + 2 * m * t + 2 * i),
                          simd::load<simd::f32x4>(work + 2 * m * (t + 1) + 2 * i)};
      // A 2 x 2 transpose is its own inverse, so the same call turns column pairs back into row
      // pairs.
      simd::transpose_complex(v);
      simd::store(row0 + 2 * t, v[0]);
      simd::store(row1 + 2 * t, v[1]);
    }
    // A vector store for the last odd column would overwrite two reals to the right of the block
    // in both rows.
    if (t < K) {
      move_pair(row0 + 2 * t, work + 2 * m * t + 2 * i);
      move_pair(row1 + 2 * t, work + 2 * m * t + 2 * i + 2);
    }
  }
  // With an odd m there is no second row to write to, so the last one goes out value by value.
  if (i < m)
    for (int t = 0; t < K; ++t) move_pair(destination + i * s + 2 * t, work + 2 * m * t + 2 * i);
}

}  // namespace
}  // namespace NXR_BUILD_NS::real_columns

namespace columns = NXR_BUILD_NS::real_columns;

extern "C" {

// The functions from here on give each width its own C-linkage symbol, with K fixed at compile
// time. They only forward their arguments, and the tables at the end choose among them.
void NXR_DFT(dft_row_dcopy_1)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<1>(s, r, m, w);
}
void NXR_DFT(dft_row_dcopy_back_1)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<1>(d, r, m, w, node);
}
void NXR_DFT(dft_row_dcopy_2)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<2>(s, r, m, w);
}
void NXR_DFT(dft_row_dcopy_back_2)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<2>(d, r, m, w, node);
}
void NXR_DFT(dft_row_dcopy_3)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<3>(s, r, m, w);
}
void NXR_DFT(dft_row_dcopy_back_3)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<3>(d, r, m, w, node);
}
void NXR_DFT(dft_row_dcopy_4)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<4>(s, r, m, w);
}
void NXR_DFT(dft_row_dcopy_back_4)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<4>(d, r, m, w, node);
}
// Widths below 8 serve as remainders: 13 packed double columns go as a block of 8 and then one of
// 5.
void NXR_DFT(dft_row_dcopy_5)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<5>(s, r, m, w);
}
void NXR_DFT(dft_row_dcopy_back_5)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<5>(d, r, m, w, node);
}
void NXR_DFT(dft_row_dcopy_6)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<6>(s, r, m, w);
}
void NXR_DFT(dft_row_dcopy_back_6)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<6>(d, r, m, w, node);
}
void NXR_DFT(dft_row_dcopy_7)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<7>(s, r, m, w);
}
void NXR_DFT(dft_row_dcopy_back_7)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<7>(d, r, m, w, node);
}
void NXR_DFT(dft_row_dcopy_8)(const double* s, const int64_t* r, const int64_t* m, double* w) {
  columns::copy_double<8>(s, r, m, w);
}
// Eight double complex values make the full block, a run of 128 bytes in each row.
void NXR_DFT(dft_row_dcopy_back_8)(double* d, const int64_t* r, const int64_t* m, const double* w,
                                    dfti_descriptor* node) {
  columns::back_double<8>(d, r, m, w, node);
}
// With K = 1 the vector loop never runs, and every value goes through move_pair.
void NXR_DFT(dft_row_scopy_1)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<1>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_1)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<1>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_2)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<2>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_2)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<2>(d, r, m, w, node);
}
// The smallest width that uses both paths: columns 0 and 1 are transposed and column 2 is moved
// singly.
void NXR_DFT(dft_row_scopy_3)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<3>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_3)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<3>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_4)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<4>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_4)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<4>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_5)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<5>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_5)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<5>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_6)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<6>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_6)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<6>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_7)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<7>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_7)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<7>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_8)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<8>(s, r, m, w);
}
// Conjugate-even passes also come back through this function, although their copy in uses a
// different panel routine; the two must agree on columns placed 2 * m floats apart.
void NXR_DFT(dft_row_scopy_back_8)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<8>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_9)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<9>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_9)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<9>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_10)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<10>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_10)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<10>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_11)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<11>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_11)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<11>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_12)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<12>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_12)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<12>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_13)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<13>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_13)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<13>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_14)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<14>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_14)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<14>(d, r, m, w, node);
}
void NXR_DFT(dft_row_scopy_15)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<15>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_15)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<15>(d, r, m, w, node);
}
// The full single block: sixteen complex values, again 128 bytes a row, taken as eight transposes
// for each pair of rows.
void NXR_DFT(dft_row_scopy_16)(const float* s, const int64_t* r, const int64_t* m, float* w) {
  columns::copy_single<16>(s, r, m, w);
}
void NXR_DFT(dft_row_scopy_back_16)(float* d, const int64_t* r, const int64_t* m, const float* w,
                                    dfti_descriptor* node) {
  columns::back_single<16>(d, r, m, w, node);
}

}  // extern "C"

namespace NXR_BUILD_NS::real_columns {

// Indexed by width - 1, so the order of the entries matters: a block of 5 columns takes entry 4.
// There is no bounds check; the width must lie in 1 to 8.
const double_copy_fn double_copies[8] = {
    NXR_DFT(dft_row_dcopy_1),
    NXR_DFT(dft_row_dcopy_2),
    NXR_DFT(dft_row_dcopy_3),
    NXR_DFT(dft_row_dcopy_4),
    NXR_DFT(dft_row_dcopy_5),
    NXR_DFT(dft_row_dcopy_6),
    NXR_DFT(dft_row_dcopy_7),
    NXR_DFT(dft_row_dcopy_8),
};
// Must stay in step with double_copies, since a packed block copied in at one width is written
// back at the same index. Conjugate-even blocks use only the entries for widths 1, 2, 4 and 8.
const double_back_fn double_back_copies[8] = {
    NXR_DFT(dft_row_dcopy_back_1),
    NXR_DFT(dft_row_dcopy_back_2),
    NXR_DFT(dft_row_dcopy_back_3),
    NXR_DFT(dft_row_dcopy_back_4),
    NXR_DFT(dft_row_dcopy_back_5),
    NXR_DFT(dft_row_dcopy_back_6),
    NXR_DFT(dft_row_dcopy_back_7),
    NXR_DFT(dft_row_dcopy_back_8),
};
// Sixteen entries, because a single complex value is half the size of a double one and the full
// block is twice as wide.
const single_copy_fn single_copies[16] = {
    NXR_DFT(dft_row_scopy_1),
    NXR_DFT(dft_row_scopy_2),
    NXR_DFT(dft_row_scopy_3),
    NXR_DFT(dft_row_scopy_4),
    NXR_DFT(dft_row_scopy_5),
    NXR_DFT(dft_row_scopy_6),
    NXR_DFT(dft_row_scopy_7),
    NXR_DFT(dft_row_scopy_8),
    NXR_DFT(dft_row_scopy_9),
    NXR_DFT(dft_row_scopy_10),
    NXR_DFT(dft_row_scopy_11),
    NXR_DFT(dft_row_scopy_12),
    NXR_DFT(dft_row_scopy_13),
    NXR_DFT(dft_row_scopy_14),
    NXR_DFT(dft_row_scopy_15),
    NXR_DFT(dft_row_scopy_16),
};
// Serves both storage kinds. Of 21 columns, packed storage writes blocks of 16 and 5, through
// entries 15 and 4, while conjugate-even storage writes 16, 4 and 1, through entries 15, 3 and 0.
const single_back_fn single_back_copies[16] = {
    NXR_DFT(dft_row_scopy_back_1),
    NXR_DFT(dft_row_scopy_back_2),
    NXR_DFT(dft_row_scopy_back_3),
    NXR_DFT(dft_row_scopy_back_4),
    NXR_DFT(dft_row_scopy_back_5),
    NXR_DFT(dft_row_scopy_back_6),
    NXR_DFT(dft_row_scopy_back_7),
    NXR_DFT(dft_row_scopy_back_8),
    NXR_DFT(dft_row_scopy_back_9),
    NXR_DFT(dft_row_scopy_back_10),
    NXR_DFT(dft_row_scopy_back_11),
    NXR_DFT(dft_row_scopy_back_12),
    NXR_DFT(dft_row_scopy_back_13),
    NXR_DFT(dft_row_scopy_back_14),
    NXR_DFT(dft_row_scopy_back_15),
    NXR_DFT(dft_row_scopy_back_16),
};

}  // namespace NXR_BUILD_NS::real_columns
