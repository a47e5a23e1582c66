// Two-dimensional real transforms in the packed formats CCS, PACK and PERM:
// the rows are packed in the format, then the DC column (frequency 0 of the
// rows) and, for an even row length, the Nyquist column are packed down the
// column in the same format, and every other column pair holds the complex
// values X[k1][k0] for k1 = 0 .. rows-1.
//
// With `columns` = N0 reals per row (the last, fastest length) and `rows` =
// N1, the array has row_length N0+2 and N1+2 rows for CCS, N0 and N1 for PACK
// and PERM. Not every element of a CCS array is defined: the interior columns
// and the imaginary slots of the DC and Nyquist values hold nothing in the
// two extra rows, so the packed image carries a mask of the defined elements.
#ifndef NXR_TESTS_KIT_PACKED_2D_H
#define NXR_TESTS_KIT_PACKED_2D_H

#include <vector>

#include "kit/packed_real.h"

namespace nxr::test {

struct PackedImage {
  std::size_t rows = 0;
  std::size_t row_length = 0;        // reals per row
  std::vector<long double> values;   // rows x row_length, row by row
  std::vector<bool> defined;         // false where the layout holds nothing
};

// Shape of the packed array of a rows x columns real transform.
std::size_t packed_rows(PackedFormat format, std::size_t rows);
std::size_t packed_row_length(PackedFormat format, std::size_t columns);

// Packs the conjugate-even half (rows x (columns/2+1) complex values, as
// naive_real_forward_md gives it) of a rows x columns real transform.
PackedImage pack_spectrum_2d(std::span<const LongComplex> half, std::size_t rows,
                             std::size_t columns, PackedFormat format);

// The conjugate-even half held by a packed array (row by row, row_length
// reals per row); reads only defined elements.
std::vector<LongComplex> unpack_spectrum_2d(std::span<const long double> packed, std::size_t rows,
                                            std::size_t columns, PackedFormat format);

// Values at the defined positions of an image, and of a result buffer of T
// read as rows of `row_stride` elements with `element_stride` (in the same
// order), so that the two can be compared with the error measure.
std::vector<long double> defined_values(const PackedImage& image);
template <class T>
std::vector<long double> defined_values(const T* data, const PackedImage& image,
                                        std::ptrdiff_t row_stride, std::ptrdiff_t element_stride = 1);

}  // namespace nxr::test

#endif
